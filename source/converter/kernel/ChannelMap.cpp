// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/kernel/ChannelMap.h"

#include "converter/kernel/AmbisonicOrders.h"

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>

namespace ortholume::converter
{
namespace
{
/** Where ACN channel `acn` lies in a file of the convention. */
int channelOf (Convention convention, int acn) noexcept
{
    return convention == Convention::fuma ? fumaChannelOfAcn[acn] : acn;
}

/** The squared weight taking the convention's channel `acn` into AmbiX, as a fraction. */
std::pair<int, int> squaredWeightIntoAmbix (Convention convention, const ChannelSource& fumaIntoAmbix, int acn) noexcept
{
    switch (convention)
    {
        case Convention::fuma: return { fumaIntoAmbix.weightSquared, fumaIntoAmbix.weightSquaredOver };
        case Convention::ambix: return { 1, 1 };
        case Convention::n3d: return { 1, 2 * degreeOfAcn (acn) + 1 };
    }

    return { 1, 1 };
}
} // namespace

bool mirrorNegates (unsigned axes, int degree, int order) noexcept
{
    const int size = std::abs (order);
    bool negated = false;

    if ((axes & mirrorY) != 0 && order < 0)
        negated = ! negated;

    if ((axes & mirrorX) != 0 && ((order > 0 && size % 2 == 1) || (order < 0 && size % 2 == 0)))
        negated = ! negated;

    if ((axes & mirrorZ) != 0 && (degree + size) % 2 == 1)
        negated = ! negated;

    return negated;
}

ChannelMap ambisonicMap (Convention from, Convention to, int numChannels, std::optional<float> gainDecibels, unsigned mirrorAxes)
{
    const double gain = gainDecibels.has_value() ? std::pow (10.0, (double) *gainDecibels / 20.0) : 1.0;
    const auto intoAmbix = conversionTable (Convention::ambix, ambisonicOrderOf (numChannels));
    ChannelMap map;
    map.source.resize (intoAmbix.size());
    map.factor.resize (intoAmbix.size());

    for (int acn = 0; acn < (int) intoAmbix.size(); ++acn)
    {
        // One root of the two weights' quotient (sqrt(2 * 3) for FuMa's X into N3D, not
        // sqrt(2) then sqrt(3)): each way is rounded once from the exact product.
        const auto [fromSquared, fromOver] = squaredWeightIntoAmbix (from, intoAmbix[(size_t) acn], acn);
        const auto [toSquared, toOver] = squaredWeightIntoAmbix (to, intoAmbix[(size_t) acn], acn);
        int squared = fromSquared * toOver, over = fromOver * toSquared;
        const int common = std::gcd (squared, over);
        squared /= common;
        over /= common;

        const int degree = degreeOfAcn (acn);
        const int order = acn - degree * degree - degree;
        const double sign = mirrorNegates (mirrorAxes, degree, order) ? -1.0 : 1.0;

        const auto out = (size_t) channelOf (to, acn);
        map.source[out] = channelOf (from, acn);
        map.factor[out] = ExactFactor { squared, over, sign * gain };
    }

    return map;
}
} // namespace ortholume::converter
