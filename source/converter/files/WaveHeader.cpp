// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/WaveHeader.h"

#include "converter/platform/Files.h"

#include <algorithm>
#include <cstring>

namespace ortholume::converter
{
namespace
{
constexpr int mostChunksWalked = 1000; // a damaged header must not keep us walking
// The largest value a 32-bit RIFF size field holds. In RF64 it marks the data size as kept in
// ds64.
constexpr std::uint64_t largestRiffSize = 0xFFFFFFFFu;
constexpr std::size_t ds64Bytes = 24; // RIFF size, data size and sample count, 64 bits each

std::uint64_t littleEndian (const std::uint8_t* bytes, int count) noexcept
{
    std::uint64_t value = 0;

    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];

    return value;
}

// Writes the lowest `size` bytes of value, least significant first; size must not exceed the
// 8-byte buffer. A value of 0x1234 with size 4 gives 34 12 00 00.
HeaderPatch littleEndianPatch (std::uint64_t offset, std::size_t size, std::uint64_t value) noexcept
{
    HeaderPatch patch { offset, size, {} };

    for (std::size_t i = 0; i < size; ++i)
        patch.bytes[i] = (std::uint8_t) (value >> (8 * i));

    return patch;
}

bool readAt (int descriptor, std::uint8_t* into, std::size_t count, std::uint64_t offset)
{
    return platform::readAt (descriptor, into, count, offset) == (long long) count;
}

/** Codings where a frame is a fixed number of bytes, so that the frames present follow from the bytes present. */
bool codesWholeFrames (const std::uint8_t* format, std::size_t size) noexcept
{
    // Accepts tags 1, 3, 6 and 7. In an extensible chunk the sub-format's first two bytes hold the
    // tag instead, and an extensible chunk shorter than the full size is refused.
    auto framed = [] (std::uint64_t tag) { return tag == 1 || tag == 3 || tag == 6 || tag == 7; };
    const auto tag = littleEndian (format, 2);

    if (tag == waveFormat::extensibleTag)
        return size >= waveFormat::extensibleBytes && framed (littleEndian (format + waveFormat::subFormatOffset, 2));

    return framed (tag);
}

/** After a data chunk that says it is empty: another chunk (a valid empty
    recording with its tags), or audio (one whose size was never written). */
bool chunkFollows (int descriptor, std::uint64_t position, std::uint64_t fileLength)
{
    std::array<std::uint8_t, 8> head {};

    if (! readAt (descriptor, head.data(), head.size(), position))
        return false;

    // The following bytes count as a chunk only if the name is four printable ASCII characters and
    // its size ends within the file. Anything else is taken for audio.
    for (int i = 0; i < 4; ++i)
        if (head[(size_t) i] < 0x20 || head[(size_t) i] > 0x7E)
            return false;

    return position + head.size() + littleEndian (head.data() + 4, 4) <= fileLength;
}
} // namespace

std::optional<DataChunkCorrection> findDataChunkCorrection (int descriptor)
{
    // Only a regular file of known size can be measured against its header; otherwise nothing is
    // corrected.
    const auto size = platform::regularFileSize (descriptor);

    if (! size.has_value())
        return std::nullopt;

    const auto fileLength = *size;
    std::array<std::uint8_t, 12> head {};

    if (! readAt (descriptor, head.data(), head.size(), 0) || std::memcmp (head.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;

    // BW64 is handled exactly as RF64.
    const bool rf64 = std::memcmp (head.data(), "RF64", 4) == 0 || std::memcmp (head.data(), "BW64", 4) == 0;

    if (! rf64 && std::memcmp (head.data(), "RIFF", 4) != 0)
        return std::nullopt;

    // Set only once ds64 has been read in full, so it must come before the data chunk to be used.
    std::optional<std::uint64_t> ds64At;
    std::array<std::uint8_t, ds64Bytes> ds64 {};
    std::uint64_t blockAlign = 0;
    std::uint64_t position = 12;

    for (int chunk = 0; chunk < mostChunksWalked; ++chunk)
    {
        std::array<std::uint8_t, 8> chunkHead {};

        if (! readAt (descriptor, chunkHead.data(), chunkHead.size(), position))
            return std::nullopt;

        const auto size = littleEndian (chunkHead.data() + 4, 4);
        const auto dataStart = position + chunkHead.size();

        if (rf64 && std::memcmp (chunkHead.data(), "ds64", 4) == 0 && size >= ds64Bytes
            && readAt (descriptor, ds64.data(), ds64.size(), dataStart))
            ds64At = dataStart;

        if (std::memcmp (chunkHead.data(), "fmt ", 4) == 0)
        {
            std::array<std::uint8_t, waveFormat::extensibleBytes> format {};
            const auto count = (std::size_t) std::min<std::uint64_t> (size, format.size());

            if (count < 16 || ! readAt (descriptor, format.data(), count, dataStart) || ! codesWholeFrames (format.data(), count))
                return std::nullopt;

            // Bytes per frame, used to round what the file holds down to whole frames.
            blockAlign = littleEndian (format.data() + waveFormat::blockAlignOffset, 2);
        }

        if (std::memcmp (chunkHead.data(), "data", 4) == 0)
        {
            // Without a fmt chunk before data, no frame size is known. A plain RIFF whose data
            // starts beyond 32-bit offsets cannot be described by its header.
            if (blockAlign == 0 || (! rf64 && dataStart > largestRiffSize))
                return std::nullopt;

            // RF64 keeps the real size in ds64 and 0xFFFFFFFF here.
            const bool sizeInDs64 = rf64 && size == largestRiffSize;

            if (sizeInDs64 && ! ds64At.has_value())
                return std::nullopt;

            const auto declared = sizeInDs64 ? littleEndian (ds64.data() + 8, 8) : size;
            const auto available = fileLength > dataStart ? fileLength - dataStart : 0;
            // Rounds down to whole frames: 1000 bytes left with blockAlign 6 give 996 bytes, or
            // 166 frames.
            auto held = available / blockAlign * blockAlign;

            // A plain RIFF's overall size (length minus 8) must fit 32 bits, so held is cut to the
            // whole frames that still fit.
            if (! rf64 && dataStart + held - 8 > largestRiffSize)
                held = (largestRiffSize + 8 - dataStart) / blockAlign * blockAlign;

            // A declared size of 0 with bytes after it means audio whose size was never written.
            // The exception is when a chunk header starts there, as in an empty recording followed
            // by tags.
            const bool unwritten = declared == 0 && held > 0 && ! chunkFollows (descriptor, dataStart, fileLength);

            // Nothing is corrected when the declared data fits in the file and is not an unwritten
            // zero.
            if (declared <= available && ! unwritten)
                return std::nullopt;

            DataChunkCorrection correction;
            // The presented file ends after the last whole frame, dropping any partial frame and
            // any later chunks.
            correction.length = dataStart + held;
            correction.frames = { declared / blockAlign, held / blockAlign };

            if (sizeInDs64)
            {
                // Example: data at 80 holding 960 bytes with blockAlign 4 gives length 1040, which
                // writes 1032, 960 and 240 into ds64.
                correction.patches.push_back (littleEndianPatch (*ds64At, 8, correction.length - 8));
                correction.patches.push_back (littleEndianPatch (*ds64At + 8, 8, held));
                correction.patches.push_back (littleEndianPatch (*ds64At + 16, 8, held / blockAlign));
            }
            else
            {
                // The data chunk's own size field follows its name. A plain RIFF's overall size at
                // offset 4 is updated too, and an RF64 updates its ds64 RIFF size when it has one.
                correction.patches.push_back (littleEndianPatch (position + 4, 4, held));

                if (rf64 && ds64At.has_value())
                    correction.patches.push_back (littleEndianPatch (*ds64At, 8, correction.length - 8));
                else if (! rf64)
                    correction.patches.push_back (littleEndianPatch (4, 4, correction.length - 8));
            }

            return correction;
        }

        // Chunks are padded to even lengths: a 7-byte chunk at 12 moves on to 28.
        position = dataStart + size + (size & 1u);

        if (position >= fileLength)
            return std::nullopt;
    }

    // Reached only when mostChunksWalked chunks pass without a data chunk.
    return std::nullopt;
}
} // namespace ortholume::converter
