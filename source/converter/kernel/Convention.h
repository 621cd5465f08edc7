// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace ortholume::converter
{
enum class Convention
{
    fuma,
    ambix,
    n3d // ACN order, N3D: the AmbiX channel of degree l times sqrt(2l + 1)
};

inline const char* conventionName (Convention convention) noexcept
{
    return convention == Convention::fuma ? "FuMa" : (convention == Convention::ambix ? "AmbiX" : "N3D");
}

/** The other of FuMa and AmbiX (FuMa for N3D, whose direction is always given in full). */
inline Convention oppositeOf (Convention convention) noexcept
{
    return convention == Convention::fuma ? Convention::ambix : Convention::fuma;
}

struct Direction
{
    Convention from = Convention::fuma;
    Convention to = Convention::ambix;
};

/** The conventions in and out: those asked for; a B-format input is FuMa by
    definition and goes to AmbiX unless told otherwise; either of FuMa and AmbiX
    alone implies the other. Throws ConversionError when nothing settles it. */
Direction resolveDirection (std::optional<Convention> from, std::optional<Convention> to, bool inputIsBFormat);
} // namespace ortholume::converter
