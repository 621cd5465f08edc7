// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/kernel/Convention.h"

#include "converter/ConversionError.h"

namespace ortholume::converter
{
namespace
{
// The spelling of a convention as the --from and --to options take it, for the error messages
// below; anything neither FuMa nor AmbiX is spelled as n3d.
const char* optionValueOf (Convention convention) noexcept
{
    return convention == Convention::fuma ? "fuma" : (convention == Convention::ambix ? "ambix" : "n3d");
}
} // namespace

// The checks run in this order: the B-format mark first, since it fixes the input as FuMa; then an
// explicit --from; last --to alone.
Direction resolveDirection (std::optional<Convention> from, std::optional<Convention> to, bool inputIsBFormat)
{
    if (inputIsBFormat)
    {
        // Converting FuMa as though it were anything else would scramble the channels silently.
        if (from.has_value() && *from != Convention::fuma)
            throw ConversionError (std::string ("is marked as B-format (.amb), which is FuMa; it cannot be read --from ")
                                   + optionValueOf (*from));

        // With only --to fuma, a FuMa input would go to FuMa, which is refused rather than read as
        // a request for a copy.
        if (! from.has_value() && to == Convention::fuma)
            throw ConversionError ("is marked as B-format (.amb), which is FuMa already; it can only go --to ambix");

        return { Convention::fuma, to.value_or (Convention::ambix) };
    }

    if (from.has_value())
    {
        if (! to.has_value() && *from == Convention::n3d)
            throw ConversionError ("is read --from n3d, which has no counterpart of its own: give --to ambix, fuma or n3d");

        // --from alone takes its opposite: --from ambix gives AmbiX to FuMa.
        return { *from, to.value_or (oppositeOf (*from)) };
    }

    if (! to.has_value())
        throw ConversionError ("is not marked as B-format, so its convention is unknown: give --to ambix or --to fuma");

    if (*to == Convention::n3d)
        throw ConversionError ("is not marked as B-format, so its convention is unknown: give --from with --to n3d");

    // --to alone infers the input as its opposite: --to ambix reads FuMa.
    return { oppositeOf (*to), *to };
}
} // namespace ortholume::converter
