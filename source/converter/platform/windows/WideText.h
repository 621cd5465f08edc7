// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <string>

/** Between the converter's UTF-8 and Windows' UTF-16. */
namespace ortholume::converter::platform::windows
{
std::wstring widen (const std::string& text);
std::string narrow (const std::wstring& text);

/** The name for the wide file functions: a path too long for MAX_PATH made
    absolute and given the \\?\ prefix, which lifts that limit. */
std::wstring systemPath (const std::string& path);

/** Sets errno from a Windows error code, so that std::strerror can word it. */
void setErrnoFrom (DWORD error) noexcept;

/** A file handle that closes itself. */
class Handle final
{
public:
    explicit Handle (HANDLE opened) noexcept
        : handle (opened)
    {}
    ~Handle()
    {
        if (isValid())
            CloseHandle (handle);
    }
    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;

    HANDLE get() const noexcept { return handle; }
    bool isValid() const noexcept { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

private:
    HANDLE handle;
};

/** Opens only to ask what the path is (a folder too); not followed by a read. */
HANDLE openForQuery (const std::string& path) noexcept;
} // namespace ortholume::converter::platform::windows
