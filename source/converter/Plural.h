// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace ortholume::converter
{
/** A count with its noun, as messages say it: "1 channel", "2 channels", "0 frames". */
inline std::string countOf (std::uint64_t count, const std::string& noun)
{
    return std::to_string (count) + " " + noun + (count == 1 ? "" : "s");
}
} // namespace ortholume::converter
