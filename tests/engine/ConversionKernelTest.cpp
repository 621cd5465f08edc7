// SPDX-License-Identifier: GPL-3.0-or-later
// The one-pass kernel on every instruction set, and the step-by-step path
// beside it, against the independent model of the conversion.
#include "EngineTestSupport.h"

#include "engine/ConversionKernel.h"
#include "engine/GainMapping.h"
#include "engine/StepByStepConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

using namespace ortholume;
using namespace ortholume::testing;

namespace
{
/** Room for the step-by-step path's converted channels and its silent input. */
struct WorkSpace
{
    // Five blocks of maxSamples floats: the first four hold the converted channels and the fifth
    // is the silent input.
    std::vector<float> samples = std::vector<float> ((size_t) (5 * Stages::maxSamples));
    std::array<float*, 4> converted { samples.data(), samples.data() + Stages::maxSamples,
                                      samples.data() + 2 * Stages::maxSamples, samples.data() + 3 * Stages::maxSamples };

    // The fifth block is zeroed again on each call, so every run starts from silence whatever the
    // last run left there.
    StepByStepWorkSpace get()
    {
        std::fill (samples.begin() + 4 * Stages::maxSamples, samples.end(), 0.0f);
        return { converted.data(), samples.data() + 4 * Stages::maxSamples };
    }
};

// Compares bit patterns, so +0 and -0, or two different NaNs, count as different. An ASSERT here
// returns from this helper only.
void expectBitIdentical (const reference::Block& expected, const Signal& actual, const char* what)
{
    for (size_t c = 0; c < 4; ++c)
        for (size_t i = 0; i < expected[c].size(); ++i)
            ASSERT_EQ (bitsOf (expected[c][i]), bitsOf (actual.channels[c][i]))
                << what << ": channel " << c << ", sample " << i;
}

// The states run W gain, then mix, then gain, in the same order as the model's three glides.
void expectStagesFollowTheModel (const Stages& stages, const reference::Engine& model, const char* what)
{
    EXPECT_EQ (bitsOf (model.w.current), bitsOf (stages.states[0].current)) << what;
    EXPECT_EQ (bitsOf (model.mix.current), bitsOf (stages.states[1].current)) << what;
    EXPECT_EQ (bitsOf (model.gain.current), bitsOf (stages.states[2].current)) << what;
}
} // namespace

namespace ortholume::testing
{
/** Runs every conversion in the test on one instruction set, or skips the test if this build or processor lacks it. */
class EngineOnEveryInstructionSet : public ::testing::TestWithParam<InstructionSet>
{
protected:
    void SetUp() override
    {
        if (! isAvailable (GetParam()))
            GTEST_SKIP() << getName (GetParam()) << " is not compiled in or this processor lacks it";

        // Later conversions in this test use only the chosen set, and TearDown restores the widest
        // set so other tests are unaffected.
        useInstructionSet (GetParam());
    }

    void TearDown() override { useWidestInstructionSet(); }
};
} // namespace ortholume::testing

TEST_P (EngineOnEveryInstructionSet, BothPathsFollowTheModelBitForBitAndMeasureTheSamePeaks)
{
    Stages onePass, stepByStep;
    WorkSpace workSpace;
    reference::Engine model;

    struct Stretch
    {
        int mode;
        float gain; // the Gain parameter's normalised value
        bool settled; // jumped to the targets first
        bool extremes; // Inf and NaN in the input
        int rounding;
        std::vector<int> blockSizes;
    };

    // A settled permutation under a rounding mode other than the nearest, and
    // with a gain of 0 against Inf; glides that end inside blocks, chunks and
    // lanes; then mode 1 settled, whose crossfade stays short of 1.
    const Stretch stretches[] = {
        { 0, 0.42f, true, false, FE_UPWARD, { 1, 15, 17, 64, 700 } },
        { 0, -0.5f, true, true, FE_TONEAREST, { 0, 64, 700 } },
        { 0, 0.9f, false, true, FE_TONEAREST, { 8192, 3, 700 } },
        { 1, 0.5f, false, false, FE_TONEAREST, { 31, 100, 333, 512, 1000, 2048, 4096 } },
        { 1, -0.5f, false, true, FE_TONEAREST, { 8192, 47 } },
    };

    // The seed goes up for each block, so no two blocks, and no two stretches, carry the same
    // audio.
    int seed = 100;

    for (const auto& stretch : stretches)
    {
        const float gain = gainParameterToLinear (stretch.gain);

        // Both paths get identical targets, so any difference in output comes from the path and
        // not from its settings.
        for (auto* stages : { &onePass, &stepByStep })
        {
            stages->setMode (stretch.mode);
            stages->setGain (gain);

            if (stretch.settled)
                stages->settle();
        }

        // The model mirrors the stages: setting current to target matches what settle does for the
        // engine.
        model.setMode (stretch.mode);
        model.gain.target = gain;

        if (stretch.settled)
            for (auto* glide : { &model.w, &model.mix, &model.gain })
                glide->current = glide->target;

        for (auto size : stretch.blockSizes)
        {
            Signal a (4, size, seed++);

            // Guarded for size 0, where size - 1 would index before the start; at size 1 all three
            // values land on sample 0 of their channels.
            if (stretch.extremes && size > 0)
            {
                a.channels[0][(size_t) size / 2] = std::numeric_limits<float>::infinity();
                a.channels[2][(size_t) size / 3] = std::numeric_limits<float>::quiet_NaN();
                a.channels[3][(size_t) size - 1] = -std::numeric_limits<float>::infinity();
            }

            // A copy, so both paths convert the same input in place.
            auto b = a;
            ChannelPeaks inputPeaks {}, outputPeaks {};
            MeterPeaks peaks;

            // The rounding mode covers only the three conversions and is restored before the
            // comparisons and before the next stretch.
            std::fesetround (stretch.rounding);
            const auto expected = model.process (a.firstFour());
            convertFourChannelsInPlace (a.pointers().data(), size, onePass.states, inputPeaks, outputPeaks);
            processStepByStep (b.pointers().data(), 4, 0, size, 4, 4, stepByStep.states, workSpace.get(), peaks);
            std::fesetround (FE_TONEAREST);

            expectBitIdentical (expected, a, "one pass");
            expectBitIdentical (expected, b, "step by step");

            for (int c = 0; c < 4; ++c)
            {
                // The step-by-step path reports inputs in slots 0 to 3 and outputs in 4 to 7; each
                // must match the one-pass peaks exactly.
                ASSERT_TRUE (peaks.measured[(size_t) c] && peaks.measured[(size_t) (4 + c)]);
                ASSERT_EQ (inputPeaks[(size_t) c], peaks.peak[(size_t) c]) << "block of " << size << ", input " << c;
                ASSERT_EQ (outputPeaks[(size_t) c], peaks.peak[(size_t) (4 + c)]) << "block of " << size << ", output " << c;
            }
        }

        expectStagesFollowTheModel (onePass, model, "one pass");
        expectStagesFollowTheModel (stepByStep, model, "step by step");
    }

    // The mix state is left over from the last stretch, whose mode 1 glide settles just short of
    // 1.
    EXPECT_NE (onePass.states[1].current, 1.0f) << "mode 1 settled as a crossfade";
}

TEST_P (EngineOnEveryInstructionSet, ChangeToAmbixToFumaGlidesBitForBitAndSettlesShortOfOne)
{
    Stages stages;
    reference::Engine model;
    stages.setMode (1);
    model.setMode (1);

    // Odd block sizes as hosts deliver them, each at most the processor's part.
    int seed = 10;

    // Sizes include 0 and 1 as well as repeated blocks of 8192, so the glide crosses block edges
    // at many offsets.
    for (int size : { 64, 1, 0, 333, 512, 1024, 2048, 4096, 8192, 8192, 1, 1807, 8192 })
    {
        Signal signal (4, size, seed++);
        ChannelPeaks inputPeaks {}, outputPeaks {};
        const auto expected = model.process (signal.firstFour());
        convertFourChannelsInPlace (signal.pointers().data(), size, stages.states, inputPeaks, outputPeaks);
        expectBitIdentical (expected, signal, getName (GetParam()));
    }

    expectStagesFollowTheModel (stages, model, getName (GetParam()));
    EXPECT_FLOAT_EQ (stages.states[1].current, 0.99999404f);
    EXPECT_NE (stages.states[1].current, 1.0f);
}

// Names come from getName with hyphens removed, since gtest allows only letters, digits and
// underscores in parameter names.
INSTANTIATE_TEST_SUITE_P (Engine, EngineOnEveryInstructionSet, ::testing::ValuesIn (allInstructionSets),
                          [] (const auto& info) {
                              std::string name = getName (info.param);
                              name.erase (std::remove (name.begin(), name.end(), '-'), name.end());
                              return name;
                          });

TEST (InstructionSets, TheBaselineIsAlwaysThereAndTheWidestIsAvailable)
{
    EXPECT_TRUE (isAvailable (InstructionSet::baseline));
    EXPECT_TRUE (isAvailable (getWidestAvailable()));

    for (auto set : allInstructionSets)
    {
        if (isAvailable (set))
        {
            // Enum order ranks the sets, so no available set may rank above the widest one.
            EXPECT_LE ((int) set, (int) getWidestAvailable()) << getName (set);
        }
    }

    // Distinct names keep the parameterised test names unique.
    EXPECT_STRNE (getName (InstructionSet::avx2), getName (InstructionSet::avx512));
}

TEST (Peaks, LargestMagnitudeWithNaNCarryingNoLevel)
{
    const float samples[] = { 0.25f, std::numeric_limits<float>::quiet_NaN(), -0.75f, 0.5f };

    // The sign is dropped, so -0.75 gives the peak, and NaN neither wins nor stops the scan.
    EXPECT_EQ (peakMagnitude (samples, 4), 0.75f);
    EXPECT_EQ (peakMagnitude (samples, 2), 0.25f);
    // A block holding only NaN measures as silence.
    EXPECT_EQ (peakMagnitude (samples + 1, 1), 0.0f);
    EXPECT_EQ (peakMagnitude (nullptr, 0), 0.0f);
}
