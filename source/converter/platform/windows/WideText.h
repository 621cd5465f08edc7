// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <string>

/** What the Windows files share: names between the converter's UTF-8 and
    Windows' UTF-16, and Windows' errors as errno. */
namespace ortholume::converter::platform::windows
{
std::wstring widen (const std::string& text);
std::string narrow (const std::wstring& text);

/** The name for the wide file functions: a path too long for MAX_PATH made
    absolute and given the \\?\ prefix, which lifts that limit. */
std::wstring systemPath (const std::string& path);

/** Sets errno from a Windows error code, so that std::strerror can word it. */
void setErrnoFrom (DWORD error) noexcept;
} // namespace ortholume::converter::platform::windows
