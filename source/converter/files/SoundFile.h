// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ortholume::converter
{
/** A file descriptor that closes itself. */
class FileDescriptor final
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor (int descriptor) noexcept
        : handle (descriptor)
    {}
    FileDescriptor (FileDescriptor&& other) noexcept
        : handle (other.release())
    {}
    FileDescriptor& operator= (FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int get() const noexcept { return handle; }
    bool isValid() const noexcept { return handle >= 0; }
    int release() noexcept;

private:
    int handle = -1;
};

/** What the header of a WAV, RF64 or .amb says of its data chunk against what the
    file holds, when the two disagree: a recorder that lost power leaves a size of
    0 or 0xFFFFFFFF, a copy cut short one past the end. */
struct RecoveredLength
{
    std::uint64_t headerFrames = 0;
    std::uint64_t heldFrames = 0;
};

/** "header says 0 frames, file holds 57600". */
std::string describeRecoveredLength (const RecoveredLength& length);

/** A libsndfile file that closes itself, with what it was opened from.

    Every open goes through here: when libsndfile cannot open a file, its only
    reason is a process-wide one that the next failing open overwrites, so the
    opens are serialised with the reading of that reason. */
class SoundFile final
{
public:
    SoundFile() = default;

    /** Opens for reading; throws ConversionError ("cannot be read: ...") with this
        file's own reason. A WAV, RF64 or .amb whose data chunk's size is 0,
        0xFFFFFFFF or past the end of the file is presented to libsndfile with the
        whole frames it holds, and says so in getRecoveredLength(). */
    static SoundFile openForReading (const std::string& path);

    /** The same, giving an empty SoundFile instead of throwing. */
    static SoundFile openForReadingIfPossible (const std::string& path);

    /** Opens a descriptor, which stays the caller's, for writing; throws
        ConversionError ("could not be created: ..."). */
    static SoundFile openForWriting (int fileDescriptor, SF_INFO& info);

    SNDFILE* get() const noexcept { return handle.get(); }
    explicit operator bool() const noexcept { return handle != nullptr; }
    const SF_INFO& getInfo() const noexcept { return info; }
    const std::optional<RecoveredLength>& getRecoveredLength() const noexcept { return recovered; }

    /** Closes now, returning libsndfile's result: for a file being written, that
        completes its header, which can fail. */
    int close() noexcept;

private:
    struct Closer
    {
        void operator() (SNDFILE* file) const noexcept { sf_close (file); }
    };

    struct CorrectedView;
    struct CorrectedViewDeleter
    {
        void operator() (CorrectedView* view) const noexcept;
    };

    static SoundFile open (const std::string& path, bool throwOnFailure);

    // Declared in this order so that libsndfile lets go of the view and the descriptor before they close.
    FileDescriptor descriptor;
    std::unique_ptr<CorrectedView, CorrectedViewDeleter> view;
    std::unique_ptr<SNDFILE, Closer> handle;
    SF_INFO info {};
    std::optional<RecoveredLength> recovered;
};
} // namespace ortholume::converter
