// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"

#include "engine/ConversionKernel.h"
#include "engine/Smoothing.h"
#include "engine/StageValues.h"

#include <gtest/gtest.h>

using namespace ortholume;
using namespace ortholume::testing;

TEST (Smoothing, GlidesOnlyFartherThanTheThresholdFromTheTarget)
{
    EXPECT_FALSE (isGliding (1.0f, 1.0f));
    EXPECT_FALSE (isGliding (0.9999999f, 1.0f));
    EXPECT_FALSE (isGliding (0.0f, 5.0e-7f));
    EXPECT_TRUE (isGliding (0.0f, 2.0e-6f));
    EXPECT_TRUE (isGliding (0.99999404f, 1.0f));
}

TEST (Smoothing, OneStepIsTakenInDoublePrecisionAndStoredAsFloat)
{
    // Each step moves the value 0.5% of the way to the target, worked out in double and then
    // rounded to float: from 0 toward 1 that is 1 × 0.005, and the second case spells out target ×
    // 0.005 + current × 0.995 for the stage that glides from sqrtTwo down to inverseSqrtTwo.
    EXPECT_EQ (smoothingStep (0.0f, 1.0f), (float) 0.005);
    EXPECT_EQ (smoothingStep (sqrtTwo, inverseSqrtTwo), (float) ((double) inverseSqrtTwo * 0.005 + (double) sqrtTwo * 0.995));

    // Single precision stops a few units short of the target: the step no longer moves it.
    float current = 0.0f;

    // Ten thousand steps is more than enough for the float value to stall, because 0.5% of the
    // remaining gap rounds away once the gap is a few float units wide.
    for (int i = 0; i < 10000; ++i)
        current = smoothingStep (current, 1.0f);

    EXPECT_EQ (current, 0.99999404f);
    EXPECT_EQ (smoothingStep (current, 1.0f), current);
}

TEST (Smoothing, PreparedStagesStepOncePerSampleOrSnapToTheirTargets)
{
    Stages stages;
    stages.setMode (1);
    stages.states[2].current = 0.9999999f; // within the threshold of its target 1.0
    // One hundred samples are prepared: the two gliding stages get one step per sample, and stage
    // 2, already within the threshold, is snapped to its target at once.
    const auto values = prepareStages (stages.states, 100);

    ASSERT_TRUE (values[0].isGliding());
    ASSERT_TRUE (values[1].isGliding());
    EXPECT_FALSE (values[2].isGliding());
    // A snapped stage returns its target at any index, so any sample number would do here.
    EXPECT_EQ (values[2].at (57), 1.0f);
    EXPECT_EQ (stages.states[2].current, 1.0f);

    // The reference values start from the same values as the stages, and are stepped before they
    // are compared, so sample i holds the value after i + 1 steps.
    float w = sqrtTwo, mix = 0.0f;

    for (int i = 0; i < 100; ++i)
    {
        w = smoothingStep (w, inverseSqrtTwo);
        mix = smoothingStep (mix, 1.0f);
        // Bit patterns are compared rather than float equality, so any rounding difference between
        // the two paths fails the test.
        ASSERT_EQ (bitsOf (values[0].at (i)), bitsOf (w)) << i;
        ASSERT_EQ (bitsOf (values[1].at (i)), bitsOf (mix)) << i;
    }

    // After the block each stage's current value is its last sample, so the next block glides on
    // from there.
    EXPECT_EQ (bitsOf (stages.states[0].current), bitsOf (w));
    EXPECT_EQ (bitsOf (stages.states[1].current), bitsOf (mix));
}

TEST (Smoothing, StageThatStopsMovingFillsTheRestOfItsBlock)
{
    Stages stages;
    stages.setMode (1);
    float mix = 0.0f;
    int stoppedAt = -1;

    // The step index where smoothingStep first stops changing the value is found by stepping a
    // copy of stage 1 from 0 toward 1.
    for (int i = 0; i < 6000; ++i)
    {
        const float next = smoothingStep (mix, 1.0f);

        if (next == mix && stoppedAt < 0)
            stoppedAt = i;

        mix = next;
    }

    ASSERT_GT (stoppedAt, 0);
    const auto values = prepareStages (stages.states, 6000);

    // From the stalled index to the end of the block, every sample holds the stalled value.
    for (int i = stoppedAt; i < 6000; ++i)
        ASSERT_EQ (values[1].at (i), 0.99999404f) << i;

    EXPECT_EQ (stages.states[1].current, 0.99999404f);
    // Still farther than the threshold from 1: the next block glides again, and stays put.
    EXPECT_TRUE (prepareStages (stages.states, 10)[1].isGliding());
    EXPECT_EQ (stages.states[1].current, 0.99999404f);
}

TEST (Smoothing, OnePassKernelEndsItsStagesWhereThePreparedStagesDo)
{
    for (int size : { 0, 1, 17, 700, 5000, 8192 })
    {
        Stages kernel, prepared;

        for (auto* stages : { &kernel, &prepared })
        {
            stages->setMode (1);
            // A gain of 0.25 starts a glide in the gain stage too, so every smoothed stage is
            // compared while it moves.
            stages->setGain (0.25f);
        }

        for (int block = 0; block < 3; ++block)
        {
            Signal signal (4, size, size + block);
            ChannelPeaks inputPeaks {}, outputPeaks {};
            // The kernel advances its stages while it converts; the prepared copy only steps its
            // stages, and after each of three blocks their states must match bit for bit, so drift
            // that builds up across blocks shows.
            convertFourChannelsInPlace (signal.pointers().data(), size, kernel.states, inputPeaks, outputPeaks);
            prepareStages (prepared.states, size);

            for (size_t s = 0; s < numSmoothedStages; ++s)
                ASSERT_EQ (bitsOf (kernel.states[s].current), bitsOf (prepared.states[s].current))
                    << "blocks of " << size << ", block " << block << ", stage " << s;
        }
    }
}
