// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/kernel/ChannelMap.h"

#include "converter/kernel/AmbisonicOrders.h"

#include <cmath>

namespace ortholume::converter
{
ChannelMap ambisonicMap (Convention to, int numChannels, std::optional<float> gainDecibels)
{
    const double gain = gainDecibels.has_value() ? std::pow (10.0, (double) *gainDecibels / 20.0) : 1.0;
    ChannelMap map;

    for (const auto& channel : conversionTable (to, ambisonicOrderOf (numChannels)))
    {
        // The reciprocal is a root of its own (sqrt(1/2), not 1 / sqrt(2) in double):
        // each way is rounded once from the exact product.
        map.source.push_back (channel.inputChannel);
        map.factor.push_back (channel.divides ? ExactFactor { channel.weightSquaredOver, channel.weightSquared, gain }
                                              : ExactFactor { channel.weightSquared, channel.weightSquaredOver, gain });
    }

    return map;
}
} // namespace ortholume::converter
