// SPDX-License-Identifier: GPL-3.0-or-later
// The declarations of libsndfile's wide open need windows.h before sndfile.h.
#include "converter/platform/windows/WideText.h"

// Makes sndfile.h declare sf_wchar_open, which openSoundFile uses at the end of this file.
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include "converter/platform/Files.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

namespace ortholume::converter::platform
{
using namespace windows;

namespace
{
/** A file handle that closes itself. */
class Handle final
{
public:
    // Takes ownership of the handle; copying is deleted so that it is closed exactly once.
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
    // Both INVALID_HANDLE_VALUE, which CreateFileW returns on failure, and null mean no handle, so
    // the destructor never closes either.
    bool isValid() const noexcept { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

private:
    HANDLE handle;
};

/** Opened only to ask what the path is (a folder too); never read. */
HANDLE openForQuery (const std::string& path) noexcept
{
    // Zero access rights ask only for metadata, FILE_FLAG_BACKUP_SEMANTICS lets a folder open, and
    // full sharing blocks no other opener.
    return CreateFileW (systemPath (path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

HANDLE handleOf (int descriptor) noexcept
{
    // Borrows the OS handle behind a C runtime descriptor; the descriptor still owns it, so
    // callers must not close it.
    return (HANDLE) _get_osfhandle (descriptor);
}

bool queryInformation (HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) noexcept
{
    // Only disk files are asked for by-handle information; for a console or a pipe the second call
    // is never made.
    return GetFileType (handle) == FILE_TYPE_DISK && GetFileInformationByHandle (handle, &information) != 0;
}
} // namespace

// nameLength below counts in these units, since it returns the size of the widened name.
const char* const nameLengthUnit = "UTF-16 units";

FileKind kindOf (const std::string& path) noexcept
{
    // The Handle closes the query handle on every return.
    const Handle file (openForQuery (path));

    if (! file.isValid())
    {
        // errno keeps the reason, such as ENOENT or EACCES, while the kind still reads as missing.
        setErrnoFrom (GetLastError());
        return FileKind::missing;
    }

    switch (GetFileType (file.get()))
    {
        case FILE_TYPE_CHAR: return FileKind::device;
        case FILE_TYPE_PIPE: return FileKind::pipe;
        case FILE_TYPE_DISK: break;
        default: return FileKind::other;
    }

    BY_HANDLE_FILE_INFORMATION information {};

    // A disk handle whose information cannot be read counts as other, not regular.
    if (! queryInformation (file.get(), information))
        return FileKind::other;

    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::regular;
}

std::optional<FileIdentity> identityOf (const std::string& path) noexcept
{
    const Handle file (openForQuery (path));
    BY_HANDLE_FILE_INFORMATION information {};

    if (! file.isValid() || ! queryInformation (file.get(), information))
        return std::nullopt;

    // The volume serial together with the 64-bit file index names one file, whatever path reached
    // it.
    return FileIdentity { information.dwVolumeSerialNumber,
                          ((std::uint64_t) information.nFileIndexHigh << 32) | information.nFileIndexLow };
}

bool isSymbolicLink (const std::string&) noexcept
{
    // Links are rare on Windows and need rights to make; one is replaced as a file is.
    return false;
}

bool exists (const std::string& path) noexcept
{
    // Any attributes at all mean something is there, file or folder; a failure for any reason,
    // denial included, reads as absent.
    return GetFileAttributesW (systemPath (path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::size_t nameLength (const std::string& name) noexcept
{
    // Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as two.
    return widen (name).size();
}

std::size_t longestName (const std::string&) noexcept
{
    return 255; // NTFS, exFAT and FAT's long names alike
}

int openForReading (const std::string& path) noexcept
{
    // Shared for deleting too, so that nothing else is kept from replacing the file
    // while it is read; a folder opens (to be told apart), as on other systems.
    const auto handle = CreateFileW (systemPath (path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        setErrnoFrom (GetLastError());
        return -1;
    }

    // From here on the descriptor owns the handle, and closing it with closeFile also closes the
    // handle.
    const auto descriptor = _open_osfhandle ((intptr_t) handle, _O_RDONLY | _O_BINARY);

    // When the wrapping fails the handle is still ours, so it is closed here to avoid a leak.
    if (descriptor < 0)
        CloseHandle (handle);

    return descriptor;
}

int closeFile (int descriptor) noexcept
{
    return _close (descriptor);
}

std::optional<std::uint64_t> regularFileSize (int descriptor) noexcept
{
    BY_HANDLE_FILE_INFORMATION information {};

    // A folder gives nullopt, as do handles that are not disk files, such as pipes.
    if (! queryInformation (handleOf (descriptor), information) || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;

    return ((std::uint64_t) information.nFileSizeHigh << 32) | information.nFileSizeLow;
}

bool isFolder (int descriptor) noexcept
{
    BY_HANDLE_FILE_INFORMATION information {};
    return queryInformation (handleOf (descriptor), information) && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

long long readAt (int descriptor, void* into, std::size_t count, std::uint64_t offset) noexcept
{
    auto* bytes = static_cast<unsigned char*> (into);
    std::size_t got = 0;

    while (got < count)
    {
        // An offset in OVERLAPPED reads there whatever the handle's position.
        OVERLAPPED at {};
        // The offset is split into low and high words: offset 2^32 + 5 gives Offset 5 and
        // OffsetHigh 1.
        at.Offset = (DWORD) (offset + got);
        at.OffsetHigh = (DWORD) ((offset + got) >> 32);
        DWORD read = 0;
        // Each call asks for at most 2^30 bytes so that the count fits a DWORD; larger requests
        // take several turns of the loop.
        const auto wanted = (DWORD) std::min<std::size_t> (count - got, 1u << 30);

        if (! ReadFile (handleOf (descriptor), bytes + got, wanted, &read, &at))
        {
            // ERROR_HANDLE_EOF at or past the end is no error; read is then 0, and the loop ends
            // with what it has.
            if (const auto error = GetLastError(); error != ERROR_HANDLE_EOF)
            {
                setErrnoFrom (error);
                return -1;
            }
        }

        // A total below count therefore means the file ended, not that an error happened.
        if (read == 0)
            break;

        got += read;
    }

    return (long long) got;
}

bool writeAt (int descriptor, const void* from, std::size_t count, std::uint64_t offset) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (from);

    for (std::size_t done = 0; done < count;)
    {
        OVERLAPPED at {};
        at.Offset = (DWORD) (offset + done);
        at.OffsetHigh = (DWORD) ((offset + done) >> 32);
        DWORD written = 0;
        const auto wanted = (DWORD) std::min<std::size_t> (count - done, 1u << 30);

        // Zero bytes written also counts as failure, so the loop cannot spin without progress.
        if (! WriteFile (handleOf (descriptor), bytes + done, wanted, &written, &at) || written == 0)
        {
            setErrnoFrom (GetLastError());
            return false;
        }

        done += written;
    }

    return true;
}

bool removeFile (const std::string& path) noexcept
{
    return DeleteFileW (systemPath (path).c_str()) != 0;
}

SNDFILE* openSoundFile (const std::string& path, SF_INFO& info) noexcept
{
    // The wide name lets UTF-8 names outside the ANSI code page open, and systemPath adds the
    // long-path prefix when it is needed.
    return sf_wchar_open (systemPath (path).c_str(), SFM_READ, &info);
}
} // namespace ortholume::converter::platform
