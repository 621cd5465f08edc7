// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Paths.h"

#include "converter/platform/windows/WideText.h"

namespace ortholume::converter::platform
{
// std::filesystem reads a narrow name in the ANSI code page; ours are UTF-8.
std::filesystem::path pathOf (const std::string& name)
{
    return windows::widen (name);
}

std::string nameOf (const std::filesystem::path& path)
{
    return windows::narrow (path.wstring());
}

bool isSeparator (char character) noexcept
{
    return character == '/' || character == '\\';
}
} // namespace ortholume::converter::platform
