// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

/** What the converter asks of the operating system's files, in one place for
    each system (posix/, windows/). Paths are UTF-8 everywhere; descriptors are
    the C runtime's; failures set errno, so that std::strerror words them. */
namespace ortholume::converter::platform
{
/** What a path names, following symbolic links; errno says why when missing. */
enum class FileKind
{
    missing, // or not reachable
    regular,
    folder,
    pipe,
    device,
    socket,
    other
};

FileKind kindOf (const std::string& path) noexcept;

/** The same file whatever name reaches it. */
struct FileIdentity
{
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator== (const FileIdentity& other) const noexcept { return volume == other.volume && file == other.file; }
};

std::optional<FileIdentity> identityOf (const std::string& path) noexcept;

/** Whether the path itself is a symbolic link (not followed). */
bool isSymbolicLink (const std::string& path) noexcept;

/** Whether anything exists under the name (a dangling link does). */
bool exists (const std::string& path) noexcept;

/** A file name's length as the file system counts it (bytes; UTF-16 units on
    Windows), and the longest it allows in the folder. */
std::size_t nameLength (const std::string& name) noexcept;
std::size_t longestName (const std::string& folder) noexcept;
extern const char* const nameLengthUnit; // "bytes"

/** A descriptor for reading, not inherited by other programs, or -1. */
int openForReading (const std::string& path) noexcept;

int closeFile (int descriptor) noexcept;

/** The size of an open regular file; nothing for anything else. */
std::optional<std::uint64_t> regularFileSize (int descriptor) noexcept;

bool isFolder (int descriptor) noexcept;

/** Up to count bytes from offset, fewer only at the end of the file; -1 on an
    error. The descriptor's own position is not to be relied on afterwards. */
long long readAt (int descriptor, void* into, std::size_t count, std::uint64_t offset) noexcept;

/** All count bytes at offset, or false. */
bool writeAt (int descriptor, const void* from, std::size_t count, std::uint64_t offset) noexcept;

bool removeFile (const std::string& path) noexcept;

/** libsndfile's open for reading by name (its wide open on Windows). */
SNDFILE* openSoundFile (const std::string& path, SF_INFO& info) noexcept;
} // namespace ortholume::converter::platform
