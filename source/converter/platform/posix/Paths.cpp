// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Paths.h"

namespace ortholume::converter::platform
{
// On POSIX a name's bytes are the path's bytes, so the name is used as it is.
std::filesystem::path pathOf (const std::string& name)
{
    return name;
}

std::string nameOf (const std::filesystem::path& path)
{
    // The path's native bytes come back unchanged.
    return path.string();
}

bool isSeparator (char character) noexcept
{
    // Only '/' separates here; a backslash is an ordinary character in a POSIX name.
    return character == '/';
}
} // namespace ortholume::converter::platform
