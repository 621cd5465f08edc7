// SPDX-License-Identifier: GPL-3.0-or-later
#include "LevelMeter.h"

#include "GainMapping.h"

namespace ortholume
{
// Starting at the ceiling makes a NaN or infinite peak read 1.
float nextMeterLevel (float slot, float peak) noexcept
{
    float level = meterCeilingDecibels;

    if (std::isfinite (peak))
    {
        const float decibels = gainToDecibels (peak);
        level = decibels < meterFloorDecibels ? meterFloorDecibels
                                              : (meterCeilingDecibels < decibels ? meterCeilingDecibels : decibels);
    }

    // Maps the clamped level onto -1..0: a peak of 1.0 (0 dB) gives -10/70, so the slot heads for
    // about 0.857.
    const float x = (level - meterCeilingDecibels) / meterRangeDecibels;
    return (float) (((double) x + 1.0) * meterNewWeight + (double) slot * meterOldWeight);
}
} // namespace ortholume
