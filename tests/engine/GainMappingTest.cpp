// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"

#include "engine/GainMapping.h"

#include <gtest/gtest.h>

#include <utility>

using namespace ortholume;
using namespace ortholume::testing;

TEST (GainMapping, NormalisedValueMapsToLinearGain)
{
    const std::pair<float, float> table[] { { 0.0f, 3.1623e-5f }, { 0.5f, 0.01f }, { 0.9f, 1.0f }, { 1.0f, 3.1623f }, { 1.5f, 1000.0f }, { -0.1f, 0.0f } };

    // The tolerance is relative, so the silent case with a linear value of 0 must match exactly.
    for (const auto& [value, linear] : table)
        EXPECT_NEAR (gainParameterToLinear (value), linear, linear * 1.0e-4f) << value;

    // The default is unity exactly, and -100 dB and below silence exactly.
    EXPECT_EQ (bitsOf (gainParameterToLinear (defaultGainParameterValue)), bitsOf (1.0f));
    EXPECT_EQ (bitsOf (gainParameterToLinear (-0.1f)), 0u);
}

// With the same 100 dB per unit, 0 dB maps back to 0.9 exactly, and a round trip loses at most
// 1e-6.
TEST (GainMapping, NormalisedValueAndDecibelsBothWays)
{
    EXPECT_EQ (gainParameterToDecibels (0.0f), -90.0f);
    EXPECT_EQ (gainParameterToDecibels (1.0f), 10.0f);
    EXPECT_EQ (decibelsToGainParameter (0.0), 0.9f);
    EXPECT_EQ (decibelsToGainParameter (-90.0), 0.0f);

    for (float value : { 0.0f, 0.125f, 0.42f, 0.9f, 1.0f })
        EXPECT_NEAR (decibelsToGainParameter (gainParameterToDecibels (value)), value, 1.0e-6f) << value;
}

// -40 dB yields the float nearest 0.01. Exactly -100 dB is the silence floor, while -99.9 dB stays
// just above it.
TEST (GainMapping, LevelsInSinglePrecisionWithSilenceAtMinusOneHundred)
{
    EXPECT_EQ (bitsOf (decibelsToGain (-40.0f)), bitsOf (0.00999999977648258209228515625f));
    EXPECT_EQ (decibelsToGain (0.0f), 1.0f);
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0f);
    EXPECT_GT (decibelsToGain (-99.9f), 0.0f);

    EXPECT_EQ (gainToDecibels (1.0f), 0.0f);
    EXPECT_NEAR (gainToDecibels (0.01f), -40.0f, 1.0e-5f);

    // Zero, negatives and levels below -100 dB (1e-6 is -120 dB) all read as
    // minusInfinityDecibels.
    for (float quiet : { 0.0f, -0.0f, -1.0f, 1.0e-6f, 1.0e-30f })
        EXPECT_EQ (gainToDecibels (quiet), minusInfinityDecibels) << quiet;
}
