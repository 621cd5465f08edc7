// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace ortholume::converter::platform
{
/** The memory this process may still take, page cache that can be given back
    included; 0 when unknown. */
std::uint64_t availableMemoryBytes();
} // namespace ortholume::converter::platform
