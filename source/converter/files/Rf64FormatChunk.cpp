// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/Rf64FormatChunk.h"

#include "converter/ConversionError.h"
#include "converter/files/WaveHeader.h"
#include "converter/platform/Files.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace ortholume::converter
{
namespace
{
// Only this many leading bytes are searched, so a format or PEAK chunk lying beyond them is not
// seen.
constexpr std::size_t headerBytesExamined = 4096;
using namespace waveFormat;

std::uint32_t readLittleEndian32 (const std::uint8_t* bytes) noexcept
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16)
           | ((std::uint32_t) bytes[3] << 24);
}

[[noreturn]] void fail (const std::string& what)
{
    throw ConversionError ("could not finish the WAV header: " + what);
}
} // namespace

void rewriteRf64FormatChunk (int fileDescriptor, bool bFormat)
{
    std::array<std::uint8_t, headerBytesExamined> header {};
    const auto got = platform::readAt (fileDescriptor, header.data(), header.size(), 0);

    // RIFF is accepted as well as RF64 because float WAV is rewritten too; bytes 8 to 11 must read
    // WAVE.
    if (got < 12 || (std::memcmp (header.data(), "RF64", 4) != 0 && std::memcmp (header.data(), "RIFF", 4) != 0)
        || std::memcmp (header.data() + 8, "WAVE", 4) != 0)
        fail ("not a RIFF or RF64 file");

    std::size_t position = 12;
    bool formatDone = false;

    // Walks the chunks from byte 12 until "data" or the end of the buffer; each header is a
    // four-byte id and a little-endian 32-bit size.
    while (position + 8 <= (std::size_t) got && std::memcmp (header.data() + position, "data", 4) != 0)
    {
        const auto chunkSize = readLittleEndian32 (header.data() + position + 4);
        const auto dataStart = position + 8;

        if (std::memcmp (header.data() + position, "fmt ", 4) == 0)
        {
            // The whole extensible layout must lie within the bytes read, because it is edited in
            // the buffer and written back.
            if (chunkSize < extensibleBytes || dataStart + extensibleBytes > (std::size_t) got)
                fail ("unexpected format chunk");

            auto* const format = header.data() + dataStart;

            if ((std::uint16_t) (format[0] | (format[1] << 8)) != extensibleTag)
                fail ("format chunk is not extensible");

            // The speaker mask is cleared whether or not the file is B-format.
            std::memset (format + channelMaskOffset, 0, 4);

            // The first four bytes of the sub-format are kept as written, and only the tail after
            // them is replaced.
            if (bFormat)
                std::memcpy (format + subFormatOffset + 4, bFormatGuidTail.data(), bFormatGuidTail.size());

            // Only the format chunk's body is written back, at its own offset; the rest of the
            // file is untouched.
            if (! platform::writeAt (fileDescriptor, format, extensibleBytes, dataStart))
                fail (std::strerror (errno));

            formatDone = true;
        }
        else if (std::memcmp (header.data() + position, "PEAK", 4) == 0 && dataStart + chunkSize <= (std::size_t) got)
        {
            // libsndfile's RF64 writer keeps a PEAK chunk asked away, with the time
            // of writing and peaks of 0 (it measures none on the raw path): a lie,
            // and a file never the same twice. Blanked into filler of its size.
            auto* const chunk = header.data() + position;
            // Renaming the chunk keeps its size, so the offsets of every later chunk stay the
            // same.
            std::memcpy (chunk, "JUNK", 4);
            std::memset (chunk + 8, 0, chunkSize);

            if (! platform::writeAt (fileDescriptor, chunk, 8 + chunkSize, position))
                fail (std::strerror (errno));
        }

        // Odd-sized chunks carry a pad byte: a 13-byte chunk at position 12 moves the walk to 12 +
        // 8 + 13 + 1 = 34.
        position = dataStart + chunkSize + (chunkSize & 1u);
    }

    // The walk reached "data" or the end of the buffer without finding a format chunk.
    if (! formatDone)
        fail ("no format chunk");
}
} // namespace ortholume::converter
