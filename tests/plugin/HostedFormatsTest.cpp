// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built plug-ins with JUCE's own plug-in hosting, as a host
// application would, and checks what comes out of them sample by sample.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Both values are handed to createInstanceFromDescription and prepareToPlay; the long-block test
// prepares with its own larger maximum instead of blockSize.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Scans the file or identifier with the given format and fails the test unless exactly one plug-in
// type is found. It then checks that type's name, maker and four-in, four-out channel counts, and
// creates an instance at the shared rate and block size. It returns null when the scan finds zero
// or several types or creation fails, so every caller must ASSERT on the result before using it.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);

    // With zero types there is nothing to create; with several, types[0] would not identify which
    // one was meant.
    if (types.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << fileOrIdentifier << ", found " << types.size();
        return {};
    }

    // These are EXPECT rather than ASSERT: a wrong name or count is reported, but the instance is
    // still created so the later checks also run.
    EXPECT_EQ (types[0]->name, "Ortholume");

    EXPECT_EQ (types[0]->manufacturerName, "Brackenfold");
    EXPECT_EQ (types[0]->numInputChannels, 4);
    EXPECT_EQ (types[0]->numOutputChannels, 4);

    juce::String error;
    // On failure, error holds the format's message, which is streamed into the failure report on
    // the next line.
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst2()
{
    juce::VSTPluginFormat format;
    return load (format, ORTHOLUME_VST2_LIBRARY);
}

/** The built bundle, or an installed copy named by ORTHOLUME_INSTALLED_VST3 (the packaging tests). */
juce::String vst3Bundle()
{
    // getenv gives null when the variable is unset, and then the freshly built bundle is loaded.
    const auto* installed = std::getenv ("ORTHOLUME_INSTALLED_VST3");
    return installed != nullptr ? juce::String (installed) : juce::String (ORTHOLUME_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    return load (format, vst3Bundle());
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    juce::LV2PluginFormat format;
    // LV2 plug-ins are found by URI rather than by file, so the format is first scanned over the
    // built folder; without this scan, load could not find the URI.
    format.searchPathsForPlugins (juce::FileSearchPath (ORTHOLUME_LV2_FOLDER), false, false);
    return load (format, ORTHOLUME_LV2_URI);
}

/** A plane wave in FuMa, different on every channel. */
juce::AudioBuffer<float> fumaBlock (int numSamples = blockSize)
{
    // Each of the four channels carries the same sine, stepping 0.05 radians per sample, times its
    // own gain, so any swapped channel changes the result. For example, at sample 10, s = sin(0.5)
    // ≈ 0.479, and channel 1 holds 0.6 × 0.479 ≈ 0.288.
    juce::AudioBuffer<float> buffer (4, numSamples);
    const float gains[] = { 0.70710677f, 0.6f, -0.45f, 0.3f };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = (float) std::sin (0.05 * i);

        for (int c = 0; c < 4; ++c)
            buffer.setSample (c, i, gains[c] * s);
    }

    return buffer;
}

void expectConvertsFumaToAmbix (juce::AudioPluginInstance& instance)
{
    EXPECT_EQ (instance.getTotalNumInputChannels(), 4);
    EXPECT_EQ (instance.getTotalNumOutputChannels(), 4);

    instance.prepareToPlay (sampleRate, blockSize);

    // Three runs over identical input: anything in the processing that changes after the first
    // block would show up in the second or third run.
    for (int run = 0; run < 3; ++run)
    {
        const auto input = fumaBlock();
        // processBlock works in place, so the copy is processed and input keeps the original for
        // the comparisons.
        auto buffer = input;
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            // The comparisons are exact float equality. Channel 0 must come out as exactly this
            // product, and channels 1, 2 and 3 must take the inputs of channels 2, 3 and 1
            // unchanged.
            ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i) * 1.41421353816986083984375f) << "sample " << i;
            ASSERT_EQ (buffer.getSample (1, i), input.getSample (2, i)) << "sample " << i;
            ASSERT_EQ (buffer.getSample (2, i), input.getSample (3, i)) << "sample " << i;
            ASSERT_EQ (buffer.getSample (3, i), input.getSample (1, i)) << "sample " << i;
        }
    }

    instance.releaseResources();
}

// Linear search by name, with each name fetched at up to 64 characters. It returns the first
// match, or null when no parameter has that name.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}

/** Found under its name with four ins and outs, at the default gain, and converting exactly. */
void expectLoadsAtTheDefaultGainAndConverts (const std::function<std::unique_ptr<juce::AudioPluginInstance>()>& loadFormat)
{
    // loadFormat is one of loadVst2, loadVst3 or loadLv2, so the same checks run against every
    // format.
    auto instance = loadFormat();
    ASSERT_NE (instance, nullptr);

    auto* gain = findParameter (*instance, "Gain");
    ASSERT_NE (gain, nullptr);
    // getValue is the host's normalised value, so 0.9 is the default as the host sees it.
    // EXPECT_FLOAT_EQ allows a few units of rounding.
    EXPECT_FLOAT_EQ (gain->getValue(), 0.9f);

    expectConvertsFumaToAmbix (*instance);
}
} // namespace

TEST (HostedFormats, Vst3LoadsAndConvertsFumaToAmbix) { expectLoadsAtTheDefaultGainAndConverts (loadVst3); }
TEST (HostedFormats, Lv2LoadsAndConvertsFumaToAmbix) { expectLoadsAtTheDefaultGainAndConverts (loadLv2); }

// The second instance starts at the default of 0.9, so reading 0.5 from it can only come from the
// state saved by the first.
TEST (HostedFormats, Vst3StateRoundTripsThroughTheHost)
{
    auto first = loadVst3();
    ASSERT_NE (first, nullptr);

    auto* gain = findParameter (*first, "Gain");
    ASSERT_NE (gain, nullptr);
    gain->setValueNotifyingHost (0.5f);

    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = loadVst3();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    auto* restored = findParameter (*second, "Gain");
    ASSERT_NE (restored, nullptr);
    EXPECT_FLOAT_EQ (restored->getValue(), 0.5f);
}

//==============================================================================
namespace
{
void processSilence (juce::AudioPluginInstance& instance, int numBlocks)
{
    // One buffer is reused for every block. It is cleared each time because processBlock writes
    // its output back into it.
    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < numBlocks; ++i)
    {
        buffer.clear();
        instance.processBlock (buffer, midi);
    }
}

/** After a restore the host must show the restored gain, and keep it: a host
    still holding the old value would send it back and undo the restore. */
void expectRestoredGainReachesTheHost (const std::function<std::unique_ptr<juce::AudioPluginInstance>()>& loadFormat)
{
    auto source = loadFormat();
    ASSERT_NE (source, nullptr);
    // The source is prepared and runs two blocks after the change, so the saved state follows
    // processing, as it would in a running host.
    source->prepareToPlay (sampleRate, blockSize);
    auto* sourceGain = findParameter (*source, "Gain");
    ASSERT_NE (sourceGain, nullptr);
    // 0.25 differs from the default 0.9, so a restore that did not happen cannot pass for one that
    // did.
    sourceGain->setValueNotifyingHost (0.25f);
    processSilence (*source, 2);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = loadFormat();
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (sampleRate, blockSize);
    // The second instance processes at its default before the restore, so the restore has to
    // replace a value the instance has already used.
    processSilence (*restored, 2);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    // Four more blocks after the restore: the gain must still read 0.25 after processing, not fall
    // back to the value held before.
    processSilence (*restored, 4);

    auto* gain = findParameter (*restored, "Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_FLOAT_EQ (gain->getValue(), 0.25f);
    EXPECT_EQ (gain->getText (gain->getValue(), 64), "0.25");

    // What the host saves next holds the restored gain, not the value it had before.
    juce::MemoryBlock saved;
    restored->getStateInformation (saved);

    // A third, fresh instance loads what the restored one saved, which proves that the saved state
    // itself carries 0.25.
    auto reloaded = loadFormat();
    ASSERT_NE (reloaded, nullptr);
    reloaded->prepareToPlay (sampleRate, blockSize);
    reloaded->setStateInformation (saved.getData(), (int) saved.getSize());
    processSilence (*reloaded, 2);

    auto* reloadedGain = findParameter (*reloaded, "Gain");
    ASSERT_NE (reloadedGain, nullptr);
    EXPECT_FLOAT_EQ (reloadedGain->getValue(), 0.25f);
}
} // namespace

TEST (HostedFormats, Vst3ShowsOnlyGainAndBypassWithTheirTexts)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // This reads the built bundle directly rather than through vst3Bundle, so these metadata
    // checks ignore ORTHOLUME_INSTALLED_VST3.
    format.findAllTypesForFile (types, ORTHOLUME_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->category, "Fx|Spatial");
    EXPECT_EQ (types[0]->version, "1.0.0");
    EXPECT_FALSE (types[0]->isInstrument);

    auto instance = loadVst3();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    // Exactly two parameters: Gain first, then the very object that getBypassParameter returns.
    ASSERT_EQ (parameters.size(), 2);
    EXPECT_EQ (parameters[0]->getName (64), "Gain");
    EXPECT_EQ (parameters[0]->getText (parameters[0]->getValue(), 64), "0.9");
    EXPECT_EQ (parameters[1], instance->getBypassParameter());

    // Only four in and four out: stereo, mono and 5.1 are refused.
    const auto layoutOf = [] (const juce::AudioChannelSet& set) {
        // Builds a layout with one input bus and one output bus, both set to the given channel
        // set.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return layout;
    };

    const auto current = instance->getBusesLayout();
    EXPECT_EQ (current.getMainInputChannels(), 4);
    EXPECT_EQ (current.getMainOutputChannels(), 4);
    // The layout the instance is already using must itself pass the check, or the refusals below
    // would prove nothing.
    EXPECT_TRUE (instance->checkBusesLayoutSupported (current));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1())));
}

TEST (HostedFormats, Vst2LoadsAndConvertsFumaToAmbix) { expectLoadsAtTheDefaultGainAndConverts (loadVst2); }

TEST (HostedFormats, Vst2HostSeesTheRestoredGain) { expectRestoredGainReachesTheHost (loadVst2); }
TEST (HostedFormats, Vst3HostSeesTheRestoredGain) { expectRestoredGainReachesTheHost (loadVst3); }
TEST (HostedFormats, Lv2HostSeesTheRestoredGain) { expectRestoredGainReachesTheHost (loadLv2); }

//==============================================================================
namespace
{
/** A host's long block comes out bit for bit as the same audio handed over in
    blocks of at most 8192 samples, with the gain gliding from a new value at
    the start of each block. */
void expectLongBlocksProcessedAsTheirParts (const std::function<std::unique_ptr<juce::AudioPluginInstance>()>& loadFormat)
{
    // The sizes run past the 8192 limit in different ways: 8193 splits as 8192 + 1, 10000 as 8192
    // + 1808, 16384 as exactly 2 × 8192, and 20000 as 8192 + 8192 + 3616.
    constexpr int partLimit = 8192;
    constexpr int sizes[] = { 8193, 10000, 16384, 20000 };

    // Two instances of the same format: whole receives each block in one call, while parts
    // receives it cut into pieces.
    auto whole = loadFormat();
    auto parts = loadFormat();
    ASSERT_TRUE (whole != nullptr && parts != nullptr);

    for (auto* instance : { whole.get(), parts.get() })
    {
        // Both are prepared for the largest size, 20000, so no block handed over later exceeds the
        // prepared maximum.
        instance->prepareToPlay (sampleRate, sizes[3]);
        ASSERT_NE (findParameter (*instance, "Gain"), nullptr);
    }

    // Each size gets a new gain, in turn 0.5, 0.625, 0.75 and 0.875, set on both instances before
    // their blocks.
    float gain = 0.5f;

    for (int size : sizes)
    {
        for (auto* instance : { whole.get(), parts.get() })
            findParameter (*instance, "Gain")->setValueNotifyingHost (gain);

        gain += 0.125f;

        const auto input = fumaBlock (size);
        auto a = input, b = input;
        juce::MidiBuffer midi;
        whole->processBlock (a, midi);

        for (int start = 0; start < size; start += partLimit)
        {
            // This buffer refers into b's channel memory from offset start, so processing it in
            // place writes straight back into b.
            juce::AudioBuffer<float> part (b.getArrayOfWritePointers(), 4, start, juce::jmin (partLimit, size - start));
            parts->processBlock (part, midi);
        }

        // memcmp compares the bit patterns, which is stricter than ==: for instance, 0.0 against
        // -0.0 fails here.
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < size; ++i)
                ASSERT_EQ (0, std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)))
                    << size << " samples: channel " << c << ", sample " << i;

        // Converted to the end: the last sample is in AmbiX order.
        const auto last = size - 1;
        // Channel 1 must have changed: its input is 0.6·s while channel 2's is -0.45·s, so a
        // pass-through would fail.
        EXPECT_NE (a.getSample (1, last), input.getSample (1, last)) << size;
        // The two moved channels must carry the same factor at the last sample, which shows that
        // the conversion and the gain reach the very end of the block.
        EXPECT_FLOAT_EQ (a.getSample (1, last) / input.getSample (2, last), a.getSample (3, last) / input.getSample (1, last)) << size;
    }
}
} // namespace

TEST (HostedFormats, Vst2ProcessesALongBlockAsItsParts) { expectLongBlocksProcessedAsTheirParts (loadVst2); }
TEST (HostedFormats, Vst3ProcessesALongBlockAsItsParts) { expectLongBlocksProcessedAsTheirParts (loadVst3); }
TEST (HostedFormats, Lv2ProcessesALongBlockAsItsParts) { expectLongBlocksProcessedAsTheirParts (loadLv2); }
