// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/windows/WideText.h"

#include <cerrno>

namespace ortholume::converter::platform::windows
{
std::wstring widen (const std::string& text)
{
    // Returns early because the Win32 converters fail on a length of zero.
    if (text.empty())
        return {};

    // With no buffer the call returns the number of UTF-16 units needed; because the length is
    // explicit, no terminating null is counted or written, and the second call fills the string.
    const auto length = MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), nullptr, 0);
    std::wstring wide ((size_t) length, L'\0');
    MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), wide.data(), length);
    return wide;
}

std::string narrow (const std::wstring& text)
{
    if (text.empty())
        return {};

    // Same two-call pattern: first the number of UTF-8 bytes, then the conversion into a string of
    // exactly that size.
    const auto length = WideCharToMultiByte (CP_UTF8, 0, text.data(), (int) text.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes ((size_t) length, '\0');
    WideCharToMultiByte (CP_UTF8, 0, text.data(), (int) text.size(), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

std::wstring systemPath (const std::string& path)
{
    auto wide = widen (path);

    // Room for a file name inside a folder that is itself near the limit.
    if (wide.size() < MAX_PATH - 12 || wide.rfind (L"\\\\?\\", 0) == 0)
        return wide;

    // The size this query returns includes the terminating null, while the second call returns the
    // length without it, so the resize trims that null.
    const auto length = GetFullPathNameW (wide.c_str(), 0, nullptr, nullptr);

    // When the path cannot be made absolute, the widened name is used as given.
    if (length == 0)
        return wide;

    std::wstring full ((size_t) length, L'\0');
    full.resize (GetFullPathNameW (wide.c_str(), length, full.data(), nullptr));

    // The prefix turns off the name's normalisation, which GetFullPathNameW has done.
    if (full.rfind (L"\\\\.\\", 0) == 0)
        return full;

    // A UNC path \\server\share becomes \\?\UNC\server\share: its two leading backslashes are
    // replaced.
    if (full.rfind (L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr (2);

    // A drive path such as C:\x becomes \\?\C:\x.
    return L"\\\\?\\" + full;
}

void setErrnoFrom (DWORD error) noexcept
{
    switch (error)
    {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE: errno = ENOENT; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: errno = EACCES; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
        case ERROR_DIRECTORY: errno = ENOTDIR; break;
        case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
        case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
        // Codes not listed become EIO, so strerror still has something to say.
        default: errno = EIO; break;
    }
}
} // namespace ortholume::converter::platform::windows
