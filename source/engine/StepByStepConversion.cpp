// SPDX-License-Identifier: GPL-3.0-or-later
#include "StepByStepConversion.h"

#include "ConversionKernel.h"

#include <algorithm>

namespace ortholume
{
void processStepByStep (float* const* channels, int numChannels, int start, int numSamples,
                        int inputsProcessed, int outputsProcessed,
                        std::array<StageState, numSmoothedStages>& stages,
                        const StepByStepWorkSpace& workSpace, MeterPeaks& peaks) noexcept
{
    // Steps any gliding stage into its storage and snaps the others to their targets; each value's
    // constant is then the stage's target.
    const auto values = prepareStages (stages, numSamples);
    const auto& w = values[0];
    const auto& mix = values[1];
    const auto& gain = values[2];

    // Every access stays within the buffer: inputs it does not have read as silence.
    std::array<const float*, firstOrderChannels> in {};

    for (int c = 0; c < firstOrderChannels; ++c)
        in[(size_t) c] = c < numChannels ? channels[c] + start : workSpace.silence;

    auto* const* converted = workSpace.converted;
    // Only read when the crossfade does not glide, where its constant is its target: exactly 0
    // permutes FuMa to AmbiX order, anything else the reverse.
    const bool fumaToAmbix = (mix.constant == 0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        // Results go to the work space, so later channels still read unconverted inputs; gain
        // comes in its own pass, keeping the rounding of (w * in0) * gain.
        converted[0][i] = w.at (i) * in[0][i];

        if (mix.isGliding())
        {
            const float m = mix.at (i);
            const float keep = 1.0f - m;
            converted[1][i] = keep * in[2][i] + m * in[3][i];
            converted[2][i] = keep * in[3][i] + m * in[1][i];
            converted[3][i] = keep * in[1][i] + m * in[2][i];
        }
        else
        {
            converted[1][i] = in[fumaToAmbix ? 2 : 3][i];
            converted[2][i] = in[fumaToAmbix ? 3 : 1][i];
            converted[3][i] = in[fumaToAmbix ? 1 : 2][i];
        }
    }

    // Input peaks are taken before the write-back, from the samples as they arrived.
    const int inputsPresent = std::min (inputsProcessed, numChannels);

    for (int slot = 0; slot < inputsPresent; ++slot)
        peaks.set (slot, peakMagnitude (channels[slot] + start, numSamples));

    // An empty block may come with no sample storage at all (null channels).
    if (numSamples > 0)
        for (int c = 0; c < inputsPresent; ++c)
            std::copy_n (converted[c], numSamples, channels[c] + start);

    const int outputsPresent = std::min (outputsProcessed, numChannels);

    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < outputsPresent; ++c)
            channels[c][start + i] *= gain.at (i);

    // Output slots count on from inputsProcessed: with 2, slots 2 to 7 read channels 0 to 5, as
    // far as the buffer has them.
    for (int slot = inputsProcessed; slot < numMeterSlots; ++slot)
        if (slot - inputsProcessed < numChannels)
            peaks.set (slot, peakMagnitude (channels[slot - inputsProcessed] + start, numSamples));
}
} // namespace ortholume
