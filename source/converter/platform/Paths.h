// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace ortholume::converter::platform
{
/** The path a UTF-8 name stands for, and back. */
std::filesystem::path pathOf (const std::string& name);
std::string nameOf (const std::filesystem::path& path);

/** '/' (and on Windows '\\'). */
bool isSeparator (char character) noexcept;
} // namespace ortholume::converter::platform
