// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Replacement.h"

#include "converter/ConversionError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ortholume::converter::platform
{
namespace
{
mode_t creationMask = 022;
} // namespace

int createTemporaryFile (std::string& pattern, int suffixLength) noexcept
{
    return ::mkostemps (pattern.data(), suffixLength, O_CLOEXEC);
}

void adoptAttributes (int descriptor, const std::string& replacedPath)
{
    // mkstemp makes the file private. A new file should look like any other new
    // file; one that replaces another keeps that one's permissions, owner and
    // group (as far as we may give them), so that a private recording stays private.
    struct stat replaced
    {};

    const bool replaces = ! replacedPath.empty() && ::stat (replacedPath.c_str(), &replaced) == 0;

    if (replaces && ::fchown (descriptor, replaced.st_uid, replaced.st_gid) != 0)
    {
        if (errno != EPERM)
            throw ConversionError (std::string ("could not be given its owner: ") + std::strerror (errno));

        // Not ours to give away: the group if we belong to it, else the file stays ours.
        [[maybe_unused]] const auto groupGiven = ::fchown (descriptor, (uid_t) -1, replaced.st_gid);
    }

    // After fchown, which may clear the set-ID bits.
    if (::fchmod (descriptor, replaces ? replaced.st_mode & 07777 : 0666 & ~creationMask) != 0)
        throw ConversionError (std::string ("could not be given its permissions: ") + std::strerror (errno));
}

int moveIntoPlace (const std::string& fromPath, const std::string& toPath, bool replacing) noexcept
{
    const auto* from = fromPath.c_str();
    const auto* to = toPath.c_str();

    if (replacing)
        return ::rename (from, to);

    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL && errno != ENOSYS)
        return -1;

    // File systems without RENAME_NOREPLACE: a hard link also refuses an existing name.
    if (::link (from, to) == 0)
    {
        ::unlink (from); // the output is in place; this only drops its second name
        return 0;
    }

    if (errno == EEXIST)
        return -1;

    // Nor hard links (FAT): the check and the rename are then two steps.
    struct stat status
    {};

    if (::lstat (to, &status) == 0)
    {
        errno = EEXIST;
        return -1;
    }

    return ::rename (from, to);
}

void startWriteback (int descriptor) noexcept
{
    // Only a hint: should it fail, the rename does the same work later.
    ::sync_file_range (descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void captureCreationMask() noexcept
{
    // umask() can only be read by setting it, which is not safe once several jobs run.
    creationMask = ::umask (022);
    ::umask (creationMask);
}
} // namespace ortholume::converter::platform
