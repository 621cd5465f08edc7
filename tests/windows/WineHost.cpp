// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows host of our own for the cross-built plug-ins, run under wine. It
// loads the built files as a host does (LoadLibrary and the exported entry
// points) and links nothing of the plug-in or JUCE. Each check is one
// command-line case, so that CTest lists them by name.
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Steinberg
{
namespace Vst
{
// Gives Vst::IComponent::iid a definition in this file, which the createInstance call in
// vst3Factory needs.
DEF_CLASS_IID (IComponent)
}
} // namespace Steinberg

namespace
{
// Shared by every check. Each case function returns it, so a nonzero result means at least one
// check failed. main runs one case per process, so the count starts at zero for each case.
int failures = 0;

// Reports a failed condition with its source line and counts it, but does not stop the case: the
// checks after it still run.
void check (bool passed, const char* what, int line)
{
    if (! passed)
    {
        std::fprintf (stderr, "line %d: failed: %s\n", line, what);
        ++failures;
    }
}

// Prints the actual value through std::to_string, so Actual must be a number type; strings go
// through checkText instead.
template <typename Actual, typename Expected>
void checkEqual (const Actual& actual, const Expected& expected, const char* what, int line)
{
    if (! (actual == expected))
    {
        std::fprintf (stderr, "line %d: failed: %s (got %s)\n", line, what, std::to_string (actual).c_str());
        ++failures;
    }
}

void checkText (const std::string& actual, const std::string& expected, const char* what, int line)
{
    if (actual != expected)
    {
        std::fprintf (stderr, "line %d: failed: %s (got \"%s\")\n", line, what, actual.c_str());
        ++failures;
    }
}

// The macros pass the condition's own source text and line, so a failure message names the exact
// expression.
#define CHECK(condition) check ((condition), #condition, __LINE__)
#define CHECK_EQ(actual, expected) checkEqual ((actual), (expected), #actual " == " #expected, __LINE__)
#define CHECK_TEXT(actual, expected) checkText ((actual), (expected), #actual " == " #expected, __LINE__)

//==============================================================================
VstIntPtr VSTCALLBACK hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Answers the few host queries a plug-in may make during open and setup; every other opcode
    // gets 0. The sample rate and block size match what vst2ConvertsFumaToAmbix later sets.
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return 48000;
        case audioMasterGetBlockSize: return 256;
        case audioMasterGetCurrentProcessLevel: return 1;
        default: return 0;
    }
}

/** One VST2 instance of the library, opened and closed as a host does. */
struct Vst2Instance
{
    // Loads the library, calls its VSTPluginMain export with hostCallback, then opens the effect.
    // On any failure it prints why and leaves effect null, which every case checks before use.
    explicit Vst2Instance (const std::string& path)
    {
        module = LoadLibraryA (path.c_str());

        if (module == nullptr)
        {
            std::fprintf (stderr, "cannot load %s (error %lu)\n", path.c_str(), GetLastError());
            return;
        }

        using MainProc = AEffect*(VSTCALLBACK*) (audioMasterCallback);
        // The FARPROC is cast through void* to reach the entry point's own function type.
        auto entry = reinterpret_cast<MainProc> (reinterpret_cast<void*> (GetProcAddress (module, "VSTPluginMain")));

        if (entry == nullptr)
        {
            std::fprintf (stderr, "VSTPluginMain is not exported\n");
            return;
        }

        effect = entry (hostCallback);

        if (effect != nullptr)
            dispatch (effOpen);
    }

    // Closes the effect but never calls FreeLibrary, so the module stays loaded until the process
    // exits.
    ~Vst2Instance()
    {
        if (effect != nullptr)
            dispatch (effClose);

        // JUCE inside keeps process-wide state until the process ends: stay loaded.
    }

    // Forwards straight to the plug-in's dispatcher, so callers must make sure effect is not null
    // first.
    VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::string text (VstInt32 opcode)
    {
        // The zero fill means an opcode that writes nothing returns an empty string. The returned
        // string ends at the buffer's first zero byte.
        char buffer[256] {};
        dispatch (opcode, 0, 0, buffer);
        return buffer;
    }

    HMODULE module = nullptr;
    AEffect* effect = nullptr;
};

// Checks the fixed AEffect fields and the name strings a host reads when it scans. It returns 1 at
// once if no effect was made, because every later check would dereference it.
int vst2Identity (const std::string& path)
{
    Vst2Instance instance (path);
    CHECK (instance.effect != nullptr);

    if (instance.effect == nullptr)
        return 1;

    const auto& effect = *instance.effect;
    CHECK_EQ (effect.magic, 0x56737450);
    CHECK_EQ (effect.uniqueID, 0x42664f6c); // 'BfOl'
    CHECK_EQ (effect.version, 100);
    CHECK_EQ (effect.numInputs, 4);
    CHECK_EQ (effect.numOutputs, 4);
    CHECK_EQ (effect.numPrograms, 1);
    CHECK_EQ (effect.numParams, 1);
    CHECK_EQ (effect.initialDelay, 0);
    // Editor, replacing process and chunk state must be present. Synth and double-precision
    // processing must be absent.
    CHECK ((effect.flags & effFlagsHasEditor) != 0);
    CHECK ((effect.flags & effFlagsCanReplacing) != 0);
    CHECK ((effect.flags & effFlagsProgramChunks) != 0);
    CHECK ((effect.flags & effFlagsIsSynth) == 0);
    CHECK ((effect.flags & effFlagsCanDoubleReplacing) == 0);

    CHECK_TEXT (instance.text (effGetEffectName), "Ortholume");
    CHECK_TEXT (instance.text (effGetProductString), "Ortholume");
    CHECK_TEXT (instance.text (effGetVendorString), "Brackenfold");
    CHECK_EQ (instance.dispatch (effGetVstVersion), 2400);
    CHECK_EQ (instance.dispatch (effGetPlugCategory), 5);
    return failures;
}

// Asks a new instance for its state chunk and compares it byte for byte with the default block: an
// 8-byte header, 63 bytes of XML text and one zero byte, 72 bytes in all.
int vst2NewInstanceState (const std::string& path)
{
    Vst2Instance instance (path);
    CHECK (instance.effect != nullptr);

    if (instance.effect == nullptr)
        return 1;

    void* data = nullptr;
    const auto size = instance.dispatch (effGetChunk, 0, 0, &data);
    CHECK_EQ (size, 72);
    CHECK (data != nullptr);

    // Returns before the comparison, which would otherwise read 72 bytes from a chunk that may be
    // shorter or missing.
    if (size != 72 || data == nullptr)
        return 1;

    const std::string expected = std::string ("\x56\x43\x32\x21"
                                              "\x3f\x00\x00\x00",
                                              8)
                                 + "<Root><Gain>0.9</Gain><idxInputConfig>0</idxInputConfig></Root>"
                                 + std::string (1, '\0');
    CHECK_TEXT (std::string (static_cast<const char*> (data), (size_t) size), expected);
    return failures;
}

// Makes the setup calls a host makes (sample rate, block size, mains on, start process), runs one
// 256-sample block through processReplacing and checks each output sample exactly.
int vst2ConvertsFumaToAmbix (const std::string& path)
{
    Vst2Instance instance (path);
    CHECK (instance.effect != nullptr);

    if (instance.effect == nullptr)
        return 1;

    constexpr int numSamples = 256;
    instance.dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    instance.dispatch (effSetBlockSize, 0, numSamples);
    instance.dispatch (effMainsChanged, 0, 1);
    instance.dispatch (effStartProcess);

    // Outputs are filled with 7.0 beforehand, so a channel the plug-in leaves unwritten shows up
    // as wrong.
    std::vector<std::vector<float>> in (4, std::vector<float> (numSamples)), out (4, std::vector<float> (numSamples, 7.0f));
    // Each channel gets its own scale, one of them negative, so swapped channels cannot match by
    // chance.
    const float scales[] = { 0.70710677f, 0.6f, -0.45f, 0.3f };

    // The ramp is ((i*37 + c*11) mod 200 - 100) / 100 times the channel's scale. For channel 1,
    // sample 1: (37 + 11) mod 200 - 100 = -52, and -52 / 100 * 0.6 = -0.312.
    for (size_t c = 0; c < 4; ++c)
        for (size_t i = 0; i < (size_t) numSamples; ++i)
            in[c][i] = scales[c] * (float) (((int) (i * 37 + c * 11) % 200) - 100) / 100.0f;

    float* inputs[4];
    float* outputs[4];

    for (size_t c = 0; c < 4; ++c)
    {
        inputs[c] = in[c].data();
        outputs[c] = out[c].data();
    }

    instance.effect->processReplacing (instance.effect, inputs, outputs, numSamples);

    // FuMa W X Y Z in, AmbiX W Y Z X out, W raised by 3 dB.
    int wrongSamples = 0;

    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        // The comparison is exact: output 0 must be input 0 times the float nearest the square
        // root of two, and outputs 1, 2 and 3 must be inputs 2, 3 and 1 unchanged. Any gliding or
        // extra rounding fails it.
        if (out[0][i] != in[0][i] * 1.41421353816986083984375f || out[1][i] != in[2][i]
            || out[2][i] != in[3][i] || out[3][i] != in[1][i])
        {
            // Prints only the first wrong sample, so a broken run does not flood the log; the
            // count still covers every sample.
            if (wrongSamples++ == 0)
                std::fprintf (stderr, "sample %u: %g %g %g %g\n", (unsigned) i, out[0][i], out[1][i], out[2][i], out[3][i]);
        }
    }

    CHECK_EQ (wrongSamples, 0);
    // When the output is right, out[3][1] equals in[1][1], which is -0.312. A zero there would
    // mean the comparison passed on silence.
    CHECK (out[3][1] != 0.0f); // the input is not silence: the comparison above means something

    // Undoes the setup in reverse order before the destructor closes the effect.
    instance.dispatch (effStopProcess);
    instance.dispatch (effMainsChanged, 0, 0);
    return failures;
}

//==============================================================================
int vst3Factory (const std::string& path)
{
    using namespace Steinberg;

    // Loads the module directly, as a Windows host does, and never frees it.
    const auto module = LoadLibraryA (path.c_str());
    CHECK (module != nullptr);

    if (module == nullptr)
        return 1;

    // Windows hosts call InitDll first when the module has it.
    using InitProc = bool (*)();
    // InitDll is optional; when the module exports it, it must succeed before the factory is asked
    // for.
    if (auto init = reinterpret_cast<InitProc> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll"))))
        CHECK (init());

    using FactoryProc = IPluginFactory*(PLUGIN_API*) ();
    auto getFactory = reinterpret_cast<FactoryProc> (reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));
    CHECK (getFactory != nullptr);

    if (getFactory == nullptr)
        return 1;

    auto* factory = getFactory();
    CHECK (factory != nullptr);

    if (factory == nullptr)
        return 1;

    PFactoryInfo factoryInfo {};
    CHECK_EQ (factory->getFactoryInfo (&factoryInfo), kResultOk);
    CHECK_TEXT (factoryInfo.vendor, "Brackenfold");

    IPluginFactory2* factory2 = nullptr;
    // getClassInfo2 needs IPluginFactory2. If the query fails, factory2 stays null and every class
    // is skipped, so audioClasses stays 0 and the final count check fails.
    CHECK_EQ (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), kResultOk);

    // The audio class is the one hosts list; the controller class comes with it.
    int audioClasses = 0;

    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo2 info {};

        if (factory2 == nullptr || factory2->getClassInfo2 (i, &info) != kResultOk)
            continue;

        // Only audio classes are counted and checked; other classes, such as the controller, are
        // passed over.
        if (std::strcmp (info.category, "Audio Module Class") != 0)
            continue;

        ++audioClasses;
        CHECK_TEXT (info.name, "Ortholume");
        CHECK_TEXT (info.vendor, "Brackenfold");
        CHECK_TEXT (info.version, "1.0.0");
        CHECK_TEXT (info.subCategories, "Fx|Spatial");

        Vst::IComponent* component = nullptr;
        // If no component comes back, the failed check is recorded and the class is skipped.
        CHECK_EQ (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)), kResultOk);

        if (component == nullptr)
            continue;

        // Initialized without a host context, the component must still report its buses.
        CHECK_EQ (component->initialize (nullptr), kResultOk);

        // In both directions there must be exactly one audio bus of four channels, matching the
        // four inputs and outputs of the VST2 build.
        for (auto direction : { Vst::kInput, Vst::kOutput })
        {
            CHECK_EQ (component->getBusCount (Vst::kAudio, direction), 1);
            Vst::BusInfo bus {};
            CHECK_EQ (component->getBusInfo (Vst::kAudio, direction, 0, bus), kResultOk);
            CHECK_EQ (bus.channelCount, 4);
        }

        // terminate pairs with initialize, and release drops the reference that createInstance
        // handed out.
        component->terminate();
        component->release();
    }

    // Exactly one audio class must be exported.
    CHECK_EQ (audioClasses, 1);

    if (factory2 != nullptr)
        factory2->release();

    factory->release();
    return failures;
}

//==============================================================================
std::string versionString (const std::vector<char>& block, const char* name)
{
    char* value = nullptr;
    UINT length = 0;
    // The key names one entry in the StringFileInfo table under 040904B0.
    const auto key = std::string ("\\StringFileInfo\\040904B0\\") + name;

    // A missing entry returns "(missing)", so checkText reports a readable value instead of
    // reading a null pointer.
    if (! VerQueryValueA (block.data(), key.c_str(), reinterpret_cast<void**> (&value), &length) || value == nullptr)
        return "(missing)";

    return value;
}

int versionResource (const std::string& path)
{
    DWORD handle = 0;
    // Returns 0 when the file has no version resource; otherwise the size of the buffer that
    // GetFileVersionInfoA fills next.
    const auto size = GetFileVersionInfoSizeA (path.c_str(), &handle);
    CHECK (size > 0);

    if (size == 0)
        return 1;

    std::vector<char> block (size);
    CHECK (GetFileVersionInfoA (path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path "\\" selects the fixed VS_FIXEDFILEINFO part of the resource.
    CHECK (VerQueryValueA (block.data(), "\\", reinterpret_cast<void**> (&fixed), &length));

    if (fixed == nullptr)
        return 1;

    CHECK_EQ (fixed->dwSignature, 0xFEEF04BDu);
    CHECK_EQ (fixed->dwFileVersionMS, 0x00010000u); // 1.0
    CHECK_EQ (fixed->dwFileVersionLS, 0x00000000u); // .0.0
    CHECK_EQ (fixed->dwProductVersionMS, 0x00000000u);
    CHECK_EQ (fixed->dwProductVersionLS, 0x00000000u);

    CHECK_TEXT (versionString (block, "CompanyName"), "Brackenfold");
    CHECK_TEXT (versionString (block, "FileDescription"), "Ortholume");
    CHECK_TEXT (versionString (block, "FileVersion"), "1.0.0");
    CHECK_TEXT (versionString (block, "ProductName"), "Ortholume");
    CHECK_TEXT (versionString (block, "ProductVersion"), "1.0.0");
    return failures;
}
} // namespace

// Runs one named case against one file, so each CTest entry is a separate process with its own
// failure count.
int main (int argc, char** argv)
{
    const std::map<std::string, std::function<int (const std::string&)>> cases {
        { "vst2-identity", vst2Identity },
        { "vst2-new-instance-state", vst2NewInstanceState },
        { "vst2-converts-fuma-to-ambix", vst2ConvertsFumaToAmbix },
        { "vst3-factory", vst3Factory },
        { "version-resource", versionResource }
    };

    // argc must be 3: the program name, the case and the file. Any other count is handled as an
    // unknown case.
    const auto found = argc == 3 ? cases.find (argv[1]) : cases.end();

    if (found == cases.end())
    {
        std::fprintf (stderr, "usage: %s CASE FILE\n", argv[0]);
        // Usage errors exit with 2, which keeps them apart from the 1 of a case that ran and
        // failed.
        return 2;
    }

    const auto result = found->second (argv[2]);
    // Prints one result line; the exit code is 0 only when the case returned no failures.
    std::printf ("%s %s: %s\n", argv[1], argv[2], result == 0 ? "passed" : "FAILED");
    return result == 0 ? 0 : 1;
}
