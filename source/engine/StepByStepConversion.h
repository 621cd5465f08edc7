// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ConversionMode.h"
#include "StageValues.h"

#include <array>
#include <cstddef>

namespace ortholume
{
/** The meters: the four inputs, then the four outputs. */
constexpr int numMeterSlots = 2 * firstOrderChannels;

/** A block's peak magnitudes by meter slot, and which slots the block measured. */
struct MeterPeaks
{
    std::array<float, numMeterSlots> peak {};
    std::array<bool, numMeterSlots> measured {};

    void set (int slot, float value) noexcept
    {
        peak[(std::size_t) slot] = value;
        measured[(std::size_t) slot] = true;
    }
};

/** Where the step-by-step conversion works: four channels that take the
    converted samples, and one of silence for the inputs a buffer lacks, each
    at least as long as the longest block converted. */
struct StepByStepWorkSpace
{
    float* const* converted;
    const float* silence;
};

/** The same conversion as convertFourChannelsInPlace, sample by sample, for a
    buffer that is not four converted channels: one with fewer channels than
    converted, or a count of processed inputs or outputs other than four.
    Samples from `start` to `start + numSamples` of each of the `numChannels`
    channels are used.

    The stages are prepared as prepareStages does (each state's `current`
    becomes the value its block ends on, and its storage takes the per-sample
    values of a glide). Inputs the buffer lacks read as silence; of the
    converted channels only the first `inputsProcessed` that the buffer has
    are written back, and the first `outputsProcessed` it has are multiplied
    by the gain. The input slots take the peaks of the inputs present before
    conversion; the output slots, numbered on from `inputsProcessed` (0 to 4),
    the peaks of the channels afterwards. Results are bit-identical to the
    one-pass kernel for the four channels it converts. */
void processStepByStep (float* const* channels, int numChannels, int start, int numSamples,
                        int inputsProcessed, int outputsProcessed,
                        std::array<StageState, numSmoothedStages>& stages,
                        const StepByStepWorkSpace& workSpace, MeterPeaks& peaks) noexcept;
} // namespace ortholume
