// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace ortholume::converter::platform
{
FileKind kindOf (const std::string& path) noexcept
{
    struct stat status
    {};

    // stat follows symbolic links, so a link reports its target's kind, and a dangling link is
    // missing with errno left as stat set it.
    if (::stat (path.c_str(), &status) != 0)
        return FileKind::missing;

    // Block devices match none of these tests and come back as other.
    return S_ISREG (status.st_mode)    ? FileKind::regular
           : S_ISDIR (status.st_mode)  ? FileKind::folder
           : S_ISFIFO (status.st_mode) ? FileKind::pipe
           : S_ISCHR (status.st_mode)  ? FileKind::device
           : S_ISSOCK (status.st_mode) ? FileKind::socket
                                       : FileKind::other;
}

std::optional<FileIdentity> identityOf (const std::string& path) noexcept
{
    struct stat status
    {};

    if (::stat (path.c_str(), &status) != 0)
        return std::nullopt;

    // The device and inode numbers together name the file, so two names reaching it (hard links,
    // or a link and its target) compare equal.
    return FileIdentity { (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino };
}

bool isSymbolicLink (const std::string& path) noexcept
{
    struct stat status
    {};

    // lstat looks at the link itself, not what it points to.
    return ::lstat (path.c_str(), &status) == 0 && S_ISLNK (status.st_mode);
}

bool exists (const std::string& path) noexcept
{
    struct stat status
    {};

    // lstat succeeds for a dangling link, so such a name still exists here although kindOf calls
    // it missing.
    return ::lstat (path.c_str(), &status) == 0;
}

const char* const nameLengthUnit = "bytes";

std::size_t nameLength (const std::string& name) noexcept
{
    return name.size();
}

std::size_t longestName (const std::string& folder) noexcept
{
    // pathconf gives -1 when the folder has no limit or cannot be asked; NAME_MAX then stands in.
    const auto longest = ::pathconf (folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? (std::size_t) longest : (std::size_t) NAME_MAX;
}

int openForReading (const std::string& path) noexcept
{
    // O_CLOEXEC closes the descriptor in any program this process starts with exec.
    return ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
}

int closeFile (int descriptor) noexcept
{
    return ::close (descriptor);
}

std::optional<std::uint64_t> regularFileSize (int descriptor) noexcept
{
    struct stat status
    {};

    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
        return std::nullopt;

    return (std::uint64_t) status.st_size;
}

bool isFolder (int descriptor) noexcept
{
    struct stat status
    {};

    return ::fstat (descriptor, &status) == 0 && S_ISDIR (status.st_mode);
}

long long readAt (int descriptor, void* into, std::size_t count, std::uint64_t offset) noexcept
{
    auto* bytes = static_cast<unsigned char*> (into);
    std::size_t got = 0;

    while (got < count)
    {
        // pread can return fewer bytes than asked or be interrupted by a signal, so the loop asks
        // again from offset + got until count is reached.
        const auto result = ::pread (descriptor, bytes + got, count - got, (off_t) (offset + got));

        if (result < 0 && errno == EINTR)
            continue;

        if (result < 0)
            return -1;

        // Zero means end of file: with count 4096 and 1000 bytes left after offset, the result is
        // 1000.
        if (result == 0)
            break;

        got += (std::size_t) result;
    }

    return (long long) got;
}

bool writeAt (int descriptor, const void* from, std::size_t count, std::uint64_t offset) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (from);

    for (std::size_t done = 0; done < count;)
    {
        const auto written = ::pwrite (descriptor, bytes + done, count - done, (off_t) (offset + done));

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            // A write of zero bytes gives no errno of its own, so EIO is set for strerror to word,
            // rather than looping forever.
            if (written == 0)
                errno = EIO;

            return false;
        }

        done += (std::size_t) written;
    }

    return true;
}

bool removeFile (const std::string& path) noexcept
{
    return ::unlink (path.c_str()) == 0;
}

SNDFILE* openSoundFile (const std::string& path, SF_INFO& info) noexcept
{
    return sf_open (path.c_str(), SFM_READ, &info);
}
} // namespace ortholume::converter::platform
