// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/SoundFile.h"

#include "converter/ConversionError.h"
#include "converter/Plural.h"
#include "converter/files/WaveHeader.h"
#include "converter/platform/Files.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace ortholume::converter
{
namespace
{
/** libsndfile keeps the reason of a failed open in one variable for the whole
    process; whoever opens holds this until that reason is read. */
std::mutex openingMutex;

/** How many frames at a time a stream of unknown length is counted in. */
constexpr sf_count_t unknownLengthCountingFrames = 4096;
} // namespace

std::string describeRecoveredLength (const RecoveredLength& length)
{
    return "header says " + countOf (length.headerFrames, "frame") + ", file holds " + std::to_string (length.heldFrames);
}

FileDescriptor& FileDescriptor::operator= (FileDescriptor&& other) noexcept
{
    if (this != &other)
    {
        if (handle >= 0)
            platform::closeFile (handle);

        handle = other.release();
    }

    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (handle >= 0)
        platform::closeFile (handle);
}

int FileDescriptor::release() noexcept
{
    const auto released = handle;
    handle = -1;
    return released;
}

/** The file as libsndfile should have seen it: its bytes up to `length`, with
    the header's sizes replaced by what the file holds. */
struct SoundFile::CorrectedView
{
    int descriptor = -1;
    DataChunkCorrection correction;
    sf_count_t position = 0;

    static CorrectedView& of (void* user) { return *static_cast<CorrectedView*> (user); }

    static sf_count_t length (void* user) { return (sf_count_t) of (user).correction.length; }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& view = of (user);
        const auto base = whence == SEEK_CUR ? view.position : whence == SEEK_END ? length (user)
                                                                                  : 0;

        if (offset < -base)
            return -1;

        view.position = base + offset;
        return view.position;
    }

    static sf_count_t read (void* into, sf_count_t count, void* user)
    {
        auto& view = of (user);
        const auto end = length (user);

        if (count <= 0 || view.position >= end)
            return 0;

        const auto wanted = std::min (count, end - view.position);
        auto* const bytes = static_cast<std::uint8_t*> (into);
        const auto got = (sf_count_t) std::max (0ll, platform::readAt (view.descriptor, bytes, (size_t) wanted, (std::uint64_t) view.position));

        for (const auto& patch : view.correction.patches)
        {
            const auto from = std::max<sf_count_t> ((sf_count_t) patch.offset, view.position);
            const auto to = std::min<sf_count_t> ((sf_count_t) (patch.offset + patch.size), view.position + got);

            for (auto at = from; at < to; ++at)
                bytes[at - view.position] = patch.bytes[(size_t) (at - (sf_count_t) patch.offset)];
        }

        view.position += got;
        return got;
    }

    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }

    static sf_count_t tell (void* user) { return of (user).position; }
};

void SoundFile::CorrectedViewDeleter::operator() (CorrectedView* view) const noexcept
{
    delete view;
}

SoundFile SoundFile::open (const std::string& path, bool throwOnFailure)
{
    SoundFile file;

    auto fail = [&] (const std::string& reason) {
        if (throwOnFailure)
            throw ConversionError ("cannot be read: " + reason);

        return SoundFile();
    };

    // Opened here as well as by libsndfile, to read what libsndfile misreads;
    // if it cannot be opened here, libsndfile's attempt below gives the reason.
    file.descriptor = FileDescriptor (platform::openForReading (path));

    if (file.descriptor.isValid())
    {
        if (platform::isFolder (file.descriptor.get()))
            return fail ("it is a folder");

        if (auto correction = findDataChunkCorrection (file.descriptor.get()))
        {
            if (correction->frames.headerFrames != correction->frames.heldFrames)
                file.recovered = correction->frames;

            file.view.reset (new CorrectedView { file.descriptor.get(), std::move (*correction) });
        }
        else
        {
            file.descriptor = FileDescriptor();
        }
    }

    std::string reason;

    {
        const std::lock_guard lock (openingMutex);

        if (file.view != nullptr)
        {
            SF_VIRTUAL_IO io { CorrectedView::length, CorrectedView::seek, CorrectedView::read, CorrectedView::write,
                               CorrectedView::tell };
            file.handle.reset (sf_open_virtual (&io, SFM_READ, &file.info, file.view.get()));
        }
        else
        {
            file.handle.reset (platform::openSoundFile (path, file.info));
        }

        // libsndfile words this well ("Format not recognised.", "System error : ..."), without the file name.
        if (file.handle == nullptr)
            reason = sf_strerror (nullptr);
    }

    if (file.handle == nullptr)
        return fail (reason);

    // A FLAC or Ogg stream may leave its length out of its header (one written
    // to a pipe, or one of no frames), which libsndfile gives as SF_COUNT_MAX:
    // counted once by decoding, every reader sees the frames that are there.
    if (file.info.frames == SF_COUNT_MAX)
    {
        std::vector<int> block ((size_t) unknownLengthCountingFrames * (size_t) std::max (1, file.info.channels));
        sf_count_t frames = 0;

        for (sf_count_t got; (got = sf_readf_int (file.handle.get(), block.data(), unknownLengthCountingFrames)) > 0;)
            frames += got;

        // A stream of no frames has nothing to read again (and cannot seek).
        if (frames > 0 && sf_seek (file.handle.get(), 0, SEEK_SET) != 0)
            return fail ("its header does not say how long it is, and it cannot be read again from the start");

        file.info.frames = frames;
    }

    return file;
}

SoundFile SoundFile::openForReading (const std::string& path)
{
    return open (path, true);
}

SoundFile SoundFile::openForReadingIfPossible (const std::string& path)
{
    try
    {
        return open (path, false);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

SoundFile SoundFile::openForWriting (int fileDescriptor, SF_INFO& info)
{
    SoundFile file;
    std::string reason;

    {
        const std::lock_guard lock (openingMutex);
        file.handle.reset (sf_open_fd (fileDescriptor, SFM_WRITE, &info, SF_FALSE));

        if (file.handle == nullptr)
            reason = sf_strerror (nullptr);
    }

    if (file.handle == nullptr)
        throw ConversionError ("could not be created: " + reason);

    file.info = info;
    return file;
}

int SoundFile::close() noexcept
{
    return handle != nullptr ? sf_close (handle.release()) : 0;
}
} // namespace ortholume::converter
