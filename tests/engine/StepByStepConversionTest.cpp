// SPDX-License-Identifier: GPL-3.0-or-later
// The step-by-step path where the one-pass kernel cannot go: buffers with
// fewer channels than converted, and other counts of processed channels.
#include "EngineTestSupport.h"

#include "engine/ConversionKernel.h"
#include "engine/StepByStepConversion.h"

#include <gtest/gtest.h>

using namespace ortholume;
using namespace ortholume::testing;

namespace
{
struct WorkSpace
{
    std::vector<float> samples = std::vector<float> ((size_t) (5 * Stages::maxSamples), 0.0f);
    std::array<float*, 4> converted { samples.data(), samples.data() + Stages::maxSamples,
                                      samples.data() + 2 * Stages::maxSamples, samples.data() + 3 * Stages::maxSamples };

    StepByStepWorkSpace get() { return { converted.data(), samples.data() + 4 * Stages::maxSamples }; }
};
} // namespace

TEST (StepByStep, MissingInputsReadAsSilenceAndOnlyThePresentChannelsAreWritten)
{
    for (int numChannels = 1; numChannels <= 3; ++numChannels)
    {
        Stages stages;
        WorkSpace workSpace;
        const Signal input (numChannels, 300, numChannels);
        auto buffer = input;
        MeterPeaks peaks;

        processStepByStep (buffer.pointers().data(), numChannels, 0, 300, 4, 4, stages.states, workSpace.get(), peaks);

        for (int i = 0; i < 300; ++i)
        {
            ASSERT_EQ (buffer.channels[0][(size_t) i], input.channels[0][(size_t) i] * sqrtTwo) << i;

            if (numChannels >= 2)
            {
                ASSERT_EQ (buffer.channels[1][(size_t) i], numChannels >= 3 ? input.channels[2][(size_t) i] : 0.0f) << i;
            }

            if (numChannels >= 3)
            {
                ASSERT_EQ (buffer.channels[2][(size_t) i], 0.0f) << i; // from the missing input 3
            }
        }

        // Inputs measured before conversion, outputs after; nothing for what is not there.
        for (int slot = 0; slot < numMeterSlots; ++slot)
        {
            const int channel = slot % 4;
            EXPECT_EQ (peaks.measured[(size_t) slot], channel < numChannels) << numChannels << " channels, slot " << slot;

            if (channel < numChannels)
            {
                const auto& measured = slot < 4 ? input : buffer;
                EXPECT_EQ (peaks.peak[(size_t) slot], peakMagnitude (measured.channels[(size_t) channel].data(), 300))
                    << numChannels << " channels, slot " << slot;
            }
        }
    }
}

TEST (StepByStep, OutputSlotsAreNumberedOnFromTheProcessedInputs)
{
    // Two inputs processed, five outputs, six channels: only the first two
    // channels take converted samples, the first five the gain, and the six
    // channels' results fill the slots from 2 on.
    Stages stages;
    stages.setGain (0.5f);
    stages.settle();
    WorkSpace workSpace;
    const Signal input (6, 100, 7);
    auto buffer = input;
    MeterPeaks peaks;

    processStepByStep (buffer.pointers().data(), 6, 0, 100, 2, 5, stages.states, workSpace.get(), peaks);

    for (size_t i = 0; i < 100; ++i)
    {
        ASSERT_EQ (buffer.channels[0][i], (input.channels[0][i] * sqrtTwo) * 0.5f) << i;
        ASSERT_EQ (buffer.channels[1][i], input.channels[2][i] * 0.5f) << i;

        for (size_t c = 2; c < 5; ++c)
            ASSERT_EQ (buffer.channels[c][i], input.channels[c][i] * 0.5f) << c << ", " << i;

        ASSERT_EQ (buffer.channels[5][i], input.channels[5][i]) << i;
    }

    for (int slot = 0; slot < numMeterSlots; ++slot)
    {
        ASSERT_TRUE (peaks.measured[(size_t) slot]) << slot;
        const auto& measured = slot < 2 ? input.channels[(size_t) slot] : buffer.channels[(size_t) slot - 2];
        EXPECT_EQ (peaks.peak[(size_t) slot], peakMagnitude (measured.data(), 100)) << slot;
    }
}

TEST (StepByStep, PartOfABufferFromItsStartOn)
{
    Stages whole, part;
    WorkSpace workSpace;
    const Signal input (4, 1000, 3);
    auto a = input, b = input;
    MeterPeaks wholePeaks, partPeaks;

    for (auto* stages : { &whole, &part })
        stages->setMode (1);

    processStepByStep (a.pointers().data(), 4, 0, 1000, 4, 4, whole.states, workSpace.get(), wholePeaks);
    // The first 400 samples, then the rest from sample 400 on, of the same buffer.
    processStepByStep (b.pointers().data(), 4, 0, 400, 4, 4, part.states, workSpace.get(), partPeaks);
    processStepByStep (b.pointers().data(), 4, 400, 600, 4, 4, part.states, workSpace.get(), partPeaks);

    EXPECT_EQ (a.channels, b.channels);

    for (size_t s = 0; s < numSmoothedStages; ++s)
        EXPECT_EQ (bitsOf (whole.states[s].current), bitsOf (part.states[s].current)) << s;
}

TEST (StepByStep, EmptyBlockWithoutSampleStorageSettlesStagesAndMeasuresSilence)
{
    Stages stages;
    WorkSpace workSpace;
    stages.setMode (1);
    stages.states[2].current = 0.9999999f; // within the threshold of its target 1.0
    float* channels[4] = {};
    MeterPeaks peaks;

    processStepByStep (channels, 4, 0, 0, 4, 4, stages.states, workSpace.get(), peaks);

    EXPECT_EQ (bitsOf (stages.states[0].current), bitsOf (sqrtTwo)); // still gliding, not a step taken
    EXPECT_EQ (stages.states[1].current, 0.0f);
    EXPECT_EQ (stages.states[2].current, 1.0f);

    for (int slot = 0; slot < numMeterSlots; ++slot)
    {
        EXPECT_TRUE (peaks.measured[(size_t) slot]) << slot;
        EXPECT_EQ (peaks.peak[(size_t) slot], 0.0f) << slot;
    }
}
