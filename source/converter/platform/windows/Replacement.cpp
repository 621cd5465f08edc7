// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Replacement.h"

#include "converter/platform/windows/WideText.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <random>

namespace ortholume::converter::platform
{
using namespace windows;

int createTemporaryFile (std::string& pattern, int suffixLength) noexcept
{
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int attempts = 100;
    if (pattern.size() < (std::size_t) suffixLength + 6
        || pattern.compare (pattern.size() - (std::size_t) suffixLength - 6, 6, "XXXXXX") != 0)
    {
        errno = EINVAL;
        return -1;
    }

    const auto unique = pattern.size() - (std::size_t) suffixLength - 6;

    thread_local std::mt19937 random { std::random_device {}() };
    std::uniform_int_distribution<int> letter (0, (int) sizeof (letters) - 2);

    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        for (std::size_t i = 0; i < 6; ++i)
            pattern[unique + i] = letters[letter (random)];

        // Hidden, the Windows way; only this process writes it until it is in place.
        const auto handle = CreateFileW (systemPath (pattern).c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_HIDDEN, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
        {
            if (const auto error = GetLastError(); error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            else
                setErrnoFrom (error);

            return -1;
        }

        const auto descriptor = _open_osfhandle ((intptr_t) handle, _O_RDWR | _O_BINARY);

        if (descriptor < 0)
        {
            CloseHandle (handle);
            DeleteFileW (systemPath (pattern).c_str());
        }

        return descriptor;
    }

    errno = EEXIST;
    return -1;
}

void adoptAttributes (int, const std::string&)
{
    // The new file takes its folder's inherited permissions, as any new file there does.
}

int moveIntoPlace (const std::string& from, const std::string& to, bool replacing) noexcept
{
    const auto source = systemPath (from);

    // Shown once it is in place; hidden, it would hide the output.
    SetFileAttributesW (source.c_str(), FILE_ATTRIBUTE_NORMAL);

    // One step on the same volume; without the replacing flag an existing target is an error.
    if (MoveFileExW (source.c_str(), systemPath (to).c_str(), MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0)))
        return 0;

    const auto error = GetLastError();
    SetFileAttributesW (source.c_str(), FILE_ATTRIBUTE_HIDDEN);
    setErrnoFrom (error);
    return -1;
}

void startWriteback (int) noexcept {}

void captureCreationMask() noexcept {}
} // namespace ortholume::converter::platform
