// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessorTestUtilities.h"

#include <gtest/gtest.h>

using namespace ortholume::testing;

namespace
{
// Every sample of all four channels holds the value, so each channel's peak is its magnitude.
juce::AudioBuffer<float> constantBlock (float value, int numSamples = 256)
{
    juce::AudioBuffer<float> buffer (4, numSamples);

    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

    return buffer;
}

float settle (VelloranAudioProcessor& processor, float value, int slot)
{
    // 300 blocks of 256 samples bring a meter that moves a tenth per block to its final level
    // within rounding.
    for (int b = 0; b < 300; ++b)
    {
        auto buffer = constantBlock (value);
        process (processor, buffer);
    }

    return processor.meterLevels[(size_t) slot].load();
}
} // namespace

TEST (Metering, OneBlockMovesEachSlotATenthOfTheWay)
{
    VelloranAudioProcessor processor;
    auto buffer = constantBlock (0.5f);
    buffer.setSample (2, 17, -0.75f); // the larger magnitude wins, whatever its sign
    process (processor, buffer);

    // Expected level after one block from zero: the peak in dB is clamped to -60…+10, mapped to
    // 0…1 by (level − 10) / 70 + 1, and a tenth of it is taken. A peak of 0.5 gives -6.02 dB, then
    // 0.771, then 0.0771.
    const auto x = [] (float peak) {
        const float level = juce::jlimit (-60.0f, 10.0f, 20.0f * std::log10 (peak));
        return (float) (((double) ((level - 10.0f) / 70.0f) + 1.0) * 0.1);
    };

    EXPECT_FLOAT_EQ (processor.meterLevels[0].load(), x (0.5f));
    EXPECT_FLOAT_EQ (processor.meterLevels[2].load(), x (0.75f));
    // Slots 4 onward are the outputs; output 1 comes from input 2, so it carries the -0.75 peak.
    EXPECT_FLOAT_EQ (processor.meterLevels[4].load(), x (0.5f * 1.41421353816986083984375f)); // W out
    EXPECT_FLOAT_EQ (processor.meterLevels[5].load(), x (0.75f)); // Y out
}

TEST (Metering, OutputMetersFollowTheGain)
{
    VelloranAudioProcessor processor;
    ortholume::setGainParameter (processor, 0.5f); // -40 dB
    const float in = settle (processor, 1.0f, 1);
    const float out = processor.meterLevels[7].load();

    // Settled, a 0 dB input reads 60/70. Output slot 7 carries input 1 times 0.01, which is -40 dB
    // and reads 20/70.
    EXPECT_NEAR (in, 60.0f / 70.0f, 1.0e-5f);
    EXPECT_NEAR (out, 20.0f / 70.0f, 1.0e-4f);
}
