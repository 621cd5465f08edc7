// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/kernel/AmbisonicOrders.h"

#include "converter/Plural.h"

#include <iterator>
#include <utility>

namespace ortholume::converter
{
namespace
{
// Indexed by FuMa channel number: W is 0, Q is 15.
constexpr char fumaLetters[] = "WXYZRSTUVKLMNOPQ";

/** The FuMa-to-AmbiX weight of FuMa channel `fuma` (0 to 15), squared: numerator and denominator. */
std::pair<int, int> squaredWeightOfFumaChannel (int fuma) noexcept
{
    // Kept as an exact fraction rather than a double, so weightRoot can match it against its
    // table.
    switch (fuma)
    {
        case 0: return { 2, 1 }; // W
        case 5:
        case 6:
        case 7:
        case 8: return { 3, 4 }; // S T U V
        case 10:
        case 11: return { 32, 45 }; // L M
        case 12:
        case 13: return { 5, 9 }; // N O
        case 14:
        case 15: return { 5, 8 }; // P Q
        default: return { 1, 1 }; // X Y Z, R, K
    }
}
} // namespace

std::optional<SquareRoot> weightRoot (int numerator, int denominator) noexcept
{
    // Equal parts mean a weight of 1, which needs no table entry and gives a default SquareRoot. A
    // fraction with no entry gives nothing.
    if (numerator == denominator)
        return SquareRoot {};

    for (const auto& root : weightRoots)
        if (root.numerator == numerator && root.denominator == denominator)
            return root;

    return std::nullopt;
}

int ambisonicOrderOf (int numChannels) noexcept
{
    // Full-sphere order n has (n+1)² channels, so 9 channels give order 2. Any other count,
    // including 1, gives 0.
    for (int order = 1; order <= highestAmbisonicOrder; ++order)
        if (numChannels == (order + 1) * (order + 1))
            return order;

    return 0;
}

std::vector<ChannelSource> conversionTable (Convention to, int order)
{
    if (order < 1 || order > highestAmbisonicOrder)
        return {};

    const int numChannels = (order + 1) * (order + 1);
    std::vector<ChannelSource> table ((size_t) numChannels);

    for (int acn = 0; acn < numChannels; ++acn)
    {
        // fumaChannelOfAcn gives each ACN index its FuMa channel. Output to AmbiX fills the table
        // by ACN, and output to FuMa fills it by FuMa channel with the flag set.
        const int fuma = fumaChannelOfAcn[acn];
        const auto [squared, over] = squaredWeightOfFumaChannel (fuma);
        const double weight = weightRoot (squared, over)->high;

        if (to == Convention::ambix)
            table[(size_t) acn] = { fuma, squared, over, weight, false };
        else
            table[(size_t) fuma] = { acn, squared, over, weight, true };
    }

    return table;
}

char channelLetter (Convention convention, int channel) noexcept
{
    // Out-of-range channels give '?'. For AmbiX the ACN index is first turned into its FuMa
    // channel, so both conventions share one letter string.
    if (channel < 0 || channel >= (int) std::size (fumaChannelOfAcn))
        return '?';

    return fumaLetters[convention == Convention::fuma ? channel : fumaChannelOfAcn[channel]];
}

std::string fumaMixedOrderLayout (int numChannels)
{
    // The .amb format's mixed-order schemes: horizontal components to a higher
    // order than the vertical ones.
    switch (numChannels)
    {
        case 3: return "W X Y (first order horizontal)";
        case 5: return "W X Y U V (second order horizontal)";
        case 6: return "W X Y Z U V (second order horizontal, first order vertical)";
        case 7: return "W X Y U V P Q (third order horizontal)";
        case 8: return "W X Y Z U V P Q (third order horizontal, first order vertical)";
        case 11: return "W X Y Z R S T U V P Q (third order horizontal, second order vertical)";
        default: return {};
    }
}

std::string describeUnconvertibleChannels (int numChannels, bool bFormat)
{
    // A full-sphere count needs no explanation and returns empty.
    if (ambisonicOrderOf (numChannels) > 0)
        return {};

    const auto count = "has " + countOf ((std::uint64_t) numChannels, "channel");
    const std::string orders = "full-sphere orders 1, 2 and 3 (4, 9 and 16 channels) are converted";

    // Without the B-format mark only the supported orders are named. With it, a count matching a
    // mixed-order scheme is named: 5 channels give the second-order horizontal scheme.
    if (! bFormat)
        return count + "; only " + orders;

    if (const auto layout = fumaMixedOrderLayout (numChannels); ! layout.empty())
        return count + ": FuMa's mixed-order scheme " + layout + ", which is not converted; only " + orders;

    return count + ", which is no FuMa B-format scheme although it is marked as one; only " + orders;
}
} // namespace ortholume::converter
