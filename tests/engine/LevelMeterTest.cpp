// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"

#include "engine/ConversionKernel.h"
#include "engine/LevelMeter.h"
#include "engine/StepByStepConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ortholume;
using namespace ortholume::testing;

namespace
{
// The seeded audio is overwritten, so every sample in all four channels holds value.
Signal constantBlock (float value, int numSamples = 256)
{
    Signal signal (4, numSamples, 0);

    for (auto& channel : signal.channels)
        std::fill (channel.begin(), channel.end(), value);

    return signal;
}

/** The eight meter slots as the processor keeps them: the four inputs, then the four outputs. */
struct Meters
{
    // Default stages: FuMa to AmbiX at unity gain, already settled.
    Stages stages;
    std::array<float, numMeterSlots> levels {};

    // Each block moves all eight slots once, fed by the peaks that the conversion measures as it
    // runs.
    void process (Signal& block)
    {
        ChannelPeaks inputPeaks {}, outputPeaks {};
        convertFourChannelsInPlace (block.pointers().data(), block.numSamples(), stages.states, inputPeaks, outputPeaks);

        for (size_t c = 0; c < 4; ++c)
        {
            levels[c] = nextMeterLevel (levels[c], inputPeaks[c]);
            levels[4 + c] = nextMeterLevel (levels[4 + c], outputPeaks[c]);
        }
    }
};

// 300 blocks, each closing nine tenths of the remaining gap, leave about 0.9^300, roughly 2e-14,
// so the slot ends at its target.
float settle (Meters& meters, float value, int slot)
{
    for (int b = 0; b < 300; ++b)
    {
        auto buffer = constantBlock (value);
        meters.process (buffer);
    }

    return meters.levels[(size_t) slot];
}
} // namespace

TEST (Metering, LevelsHeadForTheirScalePoints)
{
    Meters meters;
    // The scale runs from -60 dB to +10 dB over 70 steps: 0 dB is 60/70, and levels beyond either
    // end are clamped.
    EXPECT_NEAR (settle (meters, 1.0f, 1), 60.0f / 70.0f, 1.0e-5f); // 0 dB
    EXPECT_NEAR (settle (meters, 10.0f, 1), 1.0f, 1.0e-5f); // +20 dB counts as +10
    EXPECT_NEAR (settle (meters, 0.0f, 1), 0.0f, 1.0e-5f); // silence
    EXPECT_NEAR (settle (meters, 0.0001f, 1), 0.0f, 1.0e-5f); // -80 dB counts as -60
}

TEST (Metering, NonFiniteAudioKeepsEverySlotFiniteWithinRange)
{
    const float nasty[] = { std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };

    for (auto value : nasty)
    {
        Meters meters;

        for (int b = 0; b < 50; ++b)
        {
            auto buffer = constantBlock (0.25f);
            // Each block puts the value in a different channel (b % 4) and sample (b), and b stays
            // under the 256 samples of a block.
            buffer.channels[(size_t) (b % 4)][(size_t) b] = value;
            meters.process (buffer);

            for (auto level : meters.levels)
            {
                ASSERT_TRUE (std::isfinite (level)) << value;
                ASSERT_GE (level, 0.0f);
                ASSERT_LE (level, 1.0f);
            }
        }
    }
}

TEST (LevelMeter, NonFinitePeakReadsAsTheTopOfTheScale)
{
    for (auto peak : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        // The expected values are worked out in double and then rounded to float, and must match
        // nextMeterLevel exactly.
        EXPECT_EQ (nextMeterLevel (0.0f, peak), (float) (1.0 * 0.1)) << peak;
        EXPECT_EQ (nextMeterLevel (1.0f, peak), (float) (1.0 * 0.1 + 1.0 * 0.9)) << peak;
    }
}

TEST (LevelMeter, OneBlockMovesTheSlotATenthOfTheWayFromWhereItWas)
{
    // Silence is the bottom of the scale: the slot keeps nine tenths of itself.
    for (auto slot : { 0.0f, 0.25f, 0.5f, 1.0f })
        EXPECT_EQ (nextMeterLevel (slot, 0.0f), (float) (0.0 * 0.1 + slot * 0.9)) << slot;

    // 0 dB is 60/70 of the way up; -20 dB 40/70.
    EXPECT_EQ (nextMeterLevel (0.5f, 1.0f), (float) (((double) ((0.0f - 10.0f) / 70.0f) + 1.0) * 0.1 + 0.5 * 0.9));
    // A peak of 0.1 is -20 dB, or 40/70 of the scale, and from 0 the slot moves a tenth of the way
    // there.
    EXPECT_NEAR (nextMeterLevel (0.0f, 0.1f), 40.0f / 70.0f * 0.1f, 1.0e-6f);
}
