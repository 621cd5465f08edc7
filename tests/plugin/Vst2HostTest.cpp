// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal VST2 host of our own: dlopen the built library, call VSTPluginMain
// and talk to the effect record through its dispatcher, as a VST2 host does.
// Nothing of JUCE is linked here; only our ABI header is shared.
#include <gtest/gtest.h>

#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using MainProc = AEffect* (*) (audioMasterCallback);

// What the test host answers to the version query, and what it was asked.
VstIntPtr hostVersion = 2400;
// Every opcode the plug-in sends to hostCallback, in order. SetUp clears it so that each test sees
// only its own calls.
std::vector<VstInt32> hostOpcodes;

// Answers with fixed values: the version from hostVersion, a rate of 48000, a block size of 256
// and a process level of 1. For audioMasterGetTime it returns 0, meaning that no time information
// is given.
VstIntPtr VSTCALLBACK hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    hostOpcodes.push_back (opcode);

    switch (opcode)
    {
        case audioMasterVersion: return hostVersion;
        case audioMasterGetSampleRate: return 48000;
        case audioMasterGetBlockSize: return 256;
        case audioMasterGetCurrentProcessLevel: return 1;
        case audioMasterGetTime: return 0;
        default: return 0;
    }
}

// Packs four characters with the first in the top byte; "ABCD" gives 0x41424344. Each character
// goes through unsigned char, so bytes above 0x7F do not sign-extend. The array size of 5 accepts
// only four-character literals.
constexpr VstInt32 fourCharCode (const char (&code)[5])
{
    return (VstInt32) (((unsigned) (unsigned char) code[0] << 24) | ((unsigned) (unsigned char) code[1] << 16)
                       | ((unsigned) (unsigned char) code[2] << 8) | (unsigned) (unsigned char) code[3]);
}

// SetUp loads the library and finds the entry point but does not create the effect. Each test
// calls open itself, so a test can change hostVersion first.
class Vst2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here rather than
        // in the middle of a test. RTLD_LOCAL keeps the library's symbols out of the global
        // namespace.
        library = dlopen (ORTHOLUME_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        entry = reinterpret_cast<MainProc> (dlsym (library, "VSTPluginMain"));
        ASSERT_NE (entry, nullptr) << "VSTPluginMain is not exported";
        // hostVersion and hostOpcodes are globals that outlive each test, and one test sets the
        // version to 0, so both are reset here.
        hostVersion = 2400;
        hostOpcodes.clear();
    }

    void TearDown() override
    {
        if (effect != nullptr)
            dispatch (effClose);

        // JUCE inside the library keeps process-wide state: stay loaded.
    }

    // Returns false when the entry point gives no effect; effOpen is sent only to an effect that
    // exists.
    bool open()
    {
        effect = entry (hostCallback);

        if (effect == nullptr)
            return false;

        dispatch (effOpen);
        return true;
    }

    // effect must be non-null, so this is only called after open has succeeded.
    VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::string text (VstInt32 opcode, VstInt32 index = 0)
    {
        // The buffer is zeroed, so an opcode that writes nothing reads back as an empty string.
        char buffer[256] {};
        dispatch (opcode, index, 0, buffer);
        return buffer;
    }

    VstIntPtr canDo (const char* query)
    {
        return dispatch (effCanDo, 0, 0, const_cast<char*> (query));
    }

    // kind is the effGetChunk index: 0 asks for the bank, 1 for the program. The bytes are copied
    // into a vector, and an answer with a size of 0 or less, or a null pointer, gives an empty
    // vector.
    std::vector<char> chunk (VstInt32 kind)
    {
        void* data = nullptr;
        const auto size = dispatch (effGetChunk, kind, 0, &data);

        if (size <= 0 || data == nullptr)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        return { bytes, bytes + size };
    }

    void resume (float sampleRate, VstIntPtr blockSize)
    {
        // The rate and block size are set before effMainsChanged switches processing on, so the
        // effect is running with these values when effStartProcess arrives.
        dispatch (effSetSampleRate, 0, 0, nullptr, sampleRate);
        dispatch (effSetBlockSize, 0, blockSize);
        dispatch (effMainsChanged, 0, 1);
        dispatch (effStartProcess);
    }

    void* library = nullptr;
    MainProc entry = nullptr;
    AEffect* effect = nullptr;
};

// Wraps a zero-initialised VstSpeakerArrangement with only type and numChannels set; the
// per-speaker entries stay zero.
struct Arrangement
{
    explicit Arrangement (VstInt32 type, VstInt32 numChannels)
    {
        value.type = type;
        value.numChannels = numChannels;
    }

    VstSpeakerArrangement value {};
};

/** The saved state of a new processor, byte for byte. */
std::string defaultStateBlock()
{
    // The block is four fixed bytes, a four-byte little-endian length, the XML and a terminating
    // zero. This XML is 63 characters, so the length field is 63, and the whole block is 4 + 4 +
    // 63 + 1 = 72 bytes.
    const std::string xml = "<Root><Gain>0.9</Gain><idxInputConfig>0</idxInputConfig></Root>";
    std::string block ("\x56\x43\x32\x21", 4);
    block += std::string ("\x3f\x00\x00\x00", 4);
    block += xml;
    block += '\0';
    return block;
}
} // namespace

//==============================================================================
TEST_F (Vst2Host, EffectRecordAnnouncesIdentityChannelsAndFlags)
{
    ASSERT_TRUE (open());

    EXPECT_EQ (effect->magic, 0x56737450);
    EXPECT_EQ (effect->uniqueID, fourCharCode ("BfOl"));
    EXPECT_EQ (effect->uniqueID, 0x42664f6c);
    EXPECT_EQ (effect->version, 100);
    EXPECT_EQ (effect->numInputs, 4);
    EXPECT_EQ (effect->numOutputs, 4);
    EXPECT_EQ (effect->numPrograms, 1);
    // A single VST2 parameter: the bypass that the VST3 shows as a second parameter is reached
    // here through canDo "bypass" and effSetBypass.
    EXPECT_EQ (effect->numParams, 1);
    EXPECT_EQ (effect->initialDelay, 0);
    EXPECT_NE (effect->flags & effFlagsHasEditor, 0);
    EXPECT_NE (effect->flags & effFlagsCanReplacing, 0);
    EXPECT_NE (effect->flags & effFlagsProgramChunks, 0);
    EXPECT_EQ (effect->flags & effFlagsIsSynth, 0);
    EXPECT_EQ (effect->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_NE (effect->processReplacing, nullptr);
}

TEST_F (Vst2Host, QueriesAnswerNamesVersionsAndCategory)
{
    ASSERT_TRUE (open());

    EXPECT_EQ (text (effGetEffectName), "Ortholume");
    EXPECT_EQ (text (effGetProductString), "Ortholume");
    EXPECT_EQ (text (effGetVendorString), "Brackenfold");
    EXPECT_EQ (dispatch (effGetVstVersion), 2400);
    EXPECT_EQ (dispatch (effGetPlugCategory), 5);

    // JUCE's adapter answers the vendor version with the hex version
    // code itself; only the effect record's version field is configurable.
    EXPECT_EQ (dispatch (effGetVendorVersion), 0x10000);

    resume (48000.0f, 256);
    EXPECT_EQ (dispatch (effGetTailSize), 0);
}

TEST_F (Vst2Host, ParameterAndProgramRequestsReachTheProcessor)
{
    ASSERT_TRUE (open());

    EXPECT_EQ (text (effGetParamName, 0), "Gain");
    EXPECT_EQ (text (effGetParamDisplay, 0), "0.9");
    // Gain has no unit label, so the answer is an empty string.
    EXPECT_EQ (text (effGetParamLabel, 0), "");
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 0.9f);

    // A host-side change must show both in getParameter and in the display text.
    effect->setParameter (effect, 0, 0.25f);
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 0.25f);
    EXPECT_EQ (text (effGetParamDisplay, 0), "0.25");

    EXPECT_EQ (dispatch (effGetProgram), 0);
    EXPECT_EQ (text (effGetProgramName), "Default");
    EXPECT_EQ (text (effGetProgramNameIndexed, 0), "Default");

    // Index 1 lies beyond the single program, so the answer is 0 and the buffer stays empty.
    char beyond[64] {};
    EXPECT_EQ (dispatch (effGetProgramNameIndexed, 1, 0, beyond), 0);
    EXPECT_STREQ (beyond, "");
}

TEST_F (Vst2Host, PinsAnswerForFourChannelsAndRefuseTheFifth)
{
    ASSERT_TRUE (open());

    // Pins 0 to 3 must each answer, for input and for output alike.
    for (VstInt32 pin = 0; pin < 4; ++pin)
    {
        for (auto opcode : { effGetInputProperties, effGetOutputProperties })
        {
            VstPinProperties properties {};
            ASSERT_EQ (dispatch (opcode, pin, 0, &properties), 1) << "pin " << pin;

            // JUCE labels pins "<bus name> <zero-based index>" and always
            // reports them as speakers of the current layout.
            const auto expected = std::string (opcode == effGetInputProperties ? "Input " : "Output ")
                                  + std::to_string (pin);
            EXPECT_EQ (std::string (properties.label), expected);
            // JUCE copies the short label with room for one byte more
            // than the field; "Output n" fills all eight and ends in the next byte.
            EXPECT_EQ (std::string (properties.shortLabel, strnlen (properties.shortLabel, 8)), expected.substr (0, 8));
            EXPECT_EQ (properties.flags, kVstPinIsActive | kVstPinUseSpeaker);
            EXPECT_EQ (properties.arrangementType, kSpeakerArrUserDefined);
        }
    }

    // Index 4 is past the four channels, so both queries answer 0.
    VstPinProperties fifth {};
    EXPECT_EQ (dispatch (effGetInputProperties, 4, 0, &fifth), 0);
    EXPECT_EQ (dispatch (effGetOutputProperties, 4, 0, &fifth), 0);
}

TEST_F (Vst2Host, CapabilityAnswers)
{
    ASSERT_TRUE (open());

    // In VST2, canDo answers 1 for yes, -1 for no and 0 for don't know; an empty query counts as
    // unknown.
    for (auto* query : { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                         "receiveVstTimeInfo", "conformsToWindowRules", "bypass" })
        EXPECT_EQ (canDo (query), 1) << query;

    for (auto* query : { "sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents", "openCloseAnyThread" })
        EXPECT_EQ (canDo (query), -1) << query;

    for (auto* query : { "offline", "midiProgramNames", "noRealTime", "" })
        EXPECT_EQ (canDo (query), 0) << query;
}

TEST_F (Vst2Host, AnyFourByFourArrangementIsAcceptedAndOthersRefused)
{
    ASSERT_TRUE (open());

    // VST2 passes the input arrangement through value and the output arrangement through ptr. The
    // answer is 1 when the proposal is accepted and 0 when it is refused.
    const auto propose = [this] (VstInt32 inType, VstInt32 inChannels, VstInt32 outType, VstInt32 outChannels) {
        Arrangement in (inType, inChannels), out (outType, outChannels);
        return dispatch (effSetSpeakerArrangement, 0, (VstIntPtr) &in.value, &out.value);
    };

    EXPECT_EQ (propose (kSpeakerArrStereo, 2, kSpeakerArrStereo, 2), 0);
    EXPECT_EQ (propose (kSpeakerArrMono, 1, kSpeakerArrMono, 1), 0);
    EXPECT_EQ (propose (kSpeakerArr51, 6, kSpeakerArr51, 6), 0);
    // Four in with two out is refused as well: both sides must have four channels.
    EXPECT_EQ (propose (kSpeakerArr40Music, 4, kSpeakerArrStereo, 2), 0);

    const auto expectFourAndFour = [this] {
        // effGetSpeakerArrangement writes pointers into in and out, so no storage of the test's
        // own is needed.
        VstSpeakerArrangement* in = nullptr;
        VstSpeakerArrangement* out = nullptr;
        ASSERT_EQ (dispatch (effGetSpeakerArrangement, 0, (VstIntPtr) &in, &out), 1);
        EXPECT_EQ (in->numChannels, 4);
        EXPECT_EQ (out->numChannels, 4);
        EXPECT_EQ (effect->numInputs, 4);
        EXPECT_EQ (effect->numOutputs, 4);
    };

    // After four refusals, the layout and the effect record's channel counts must still be four
    // and four.
    expectFourAndFour();

    EXPECT_EQ (propose (kSpeakerArr40Music, 4, kSpeakerArr40Music, 4), 1);
    expectFourAndFour();

    VstPinProperties pin {};
    ASSERT_EQ (dispatch (effGetOutputProperties, 0, 0, &pin), 1);
    // The accepted type is remembered: the pin now reports it instead of the user-defined type it
    // had before.
    EXPECT_EQ (pin.arrangementType, kSpeakerArr40Music);
    EXPECT_NE (pin.flags & kVstPinUseSpeaker, 0);

    EXPECT_EQ (propose (kSpeakerArr40Cine, 4, kSpeakerArr40Cine, 4), 1);
    EXPECT_EQ (propose (kSpeakerArrUserDefined, 4, kSpeakerArrUserDefined, 4), 1);
    expectFourAndFour();
}

TEST_F (Vst2Host, BankAndProgramChunksHoldTheSameSavedState)
{
    ASSERT_TRUE (open());

    // The bank is asked for with index 0 and the program with index 1; both must give identical
    // bytes.
    const auto bank = chunk (0);
    const auto program = chunk (1);
    const auto expected = defaultStateBlock();

    ASSERT_EQ (bank.size(), 72u);
    EXPECT_EQ (std::string (bank.begin(), bank.end()), expected);
    EXPECT_EQ (bank, program);
}

TEST_F (Vst2Host, RestoringAChunkSetsGainAndDirection)
{
    ASSERT_TRUE (open());

    const std::string xml = "<Root><Gain>0.5</Gain><idxInputConfig>1</idxInputConfig></Root>";
    std::string block ("\x56\x43\x32\x21", 4);
    const auto length = (unsigned) xml.size();
    // Only the low byte of the length is written and the other three are zero, so this way of
    // building the block fits XML shorter than 256 characters. This XML is 63 characters, like the
    // default.
    block += std::string { (char) (length & 0xff), 0, 0, 0 };
    block += xml;
    block += '\0';

    // JUCE's adapter answers every restore with 0.
    EXPECT_EQ (dispatch (effSetChunk, 0, (VstIntPtr) block.size(), block.data()), 0);
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 0.5f);
    EXPECT_EQ (text (effGetParamDisplay, 0), "0.5");

    // Saving right after the restore gives back the same bytes, so idxInputConfig 1 is kept as
    // well, although no parameter shows it.
    const auto saved = chunk (0);
    EXPECT_EQ (std::string (saved.begin(), saved.end()), block);

    // A program chunk restores the same block.
    const auto original = defaultStateBlock();
    // The dispatcher takes a non-const pointer, hence the const_cast; index 1 restores as a
    // program chunk.
    dispatch (effSetChunk, 1, (VstIntPtr) original.size(), const_cast<char*> (original.data()));
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 0.9f);
    const auto programChunk = chunk (1);
    EXPECT_EQ (std::string (programChunk.begin(), programChunk.end()), original);

    // An empty restore leaves everything as it was.
    effect->setParameter (effect, 0, 0.3f);
    // A null pointer with a size of zero.
    EXPECT_EQ (dispatch (effSetChunk, 0, 0, nullptr), 0);
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 0.3f);
}

TEST_F (Vst2Host, ProcessReplacingConvertsFumaToAmbix)
{
    ASSERT_TRUE (open());
    constexpr int numSamples = 256;
    resume (48000.0f, numSamples);

    // Outputs start at 7.0, so any sample the effect leaves unwritten fails the comparison.
    std::vector<std::vector<float>> in (4, std::vector<float> (numSamples)), out (4, std::vector<float> (numSamples, 7.0f));
    const float gains[] = { 0.70710677f, 0.6f, -0.45f, 0.3f };

    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < numSamples; ++i)
            in[(size_t) c][(size_t) i] = gains[c] * (float) std::sin (0.05 * i + c);

    float* inputs[4];
    float* outputs[4];

    for (int c = 0; c < 4; ++c)
    {
        inputs[c] = in[(size_t) c].data();
        outputs[c] = out[(size_t) c].data();
    }

    for (int run = 0; run < 3; ++run)
    {
        effect->processReplacing (effect, inputs, outputs, numSamples);

        for (size_t i = 0; i < (size_t) numSamples; ++i)
        {
            ASSERT_EQ (out[0][i], in[0][i] * 1.41421353816986083984375f) << "sample " << i;
            ASSERT_EQ (out[1][i], in[2][i]) << "sample " << i;
            ASSERT_EQ (out[2][i], in[3][i]) << "sample " << i;
            ASSERT_EQ (out[3][i], in[1][i]) << "sample " << i;
        }
    }

    // The host's soft bypass passes the four channels through untouched.
    EXPECT_EQ (dispatch (effSetBypass, 0, 1), 1);
    // The same inputs processed again: with bypass on, each output must equal its input exactly.
    effect->processReplacing (effect, inputs, outputs, numSamples);

    for (size_t c = 0; c < 4; ++c)
        for (size_t i = 0; i < (size_t) numSamples; ++i)
            ASSERT_EQ (out[c][i], in[c][i]) << "channel " << c << " sample " << i;

    // Stops processing, then switches mains off, the reverse of the order used in resume.
    dispatch (effStopProcess);
    dispatch (effMainsChanged, 0, 0);
}

TEST_F (Vst2Host, HostAnsweringVersionZeroGetsNothing)
{
    // With 0 as the answer to the version query, the entry point must return null.
    hostVersion = 0;
    EXPECT_FALSE (open());

    // The version query is the only call made: no processor, no adapter.
    ASSERT_EQ (hostOpcodes.size(), 1u);
    EXPECT_EQ (hostOpcodes[0], audioMasterVersion);
}
