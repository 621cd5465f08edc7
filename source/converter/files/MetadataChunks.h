// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ortholume::converter
{
/** The containers whose chunks (or FLAC blocks, or Ogg comment header) the
    converter reads and writes itself, beside libsndfile. */
enum class Container
{
    unknown,
    riff, // WAV, .amb
    rifx, // big-endian WAV, numbers inside its chunks too
    rf64,
    w64,
    aiff,
    caf,
    flac,
    ogg
};

/** One chunk of a file, or one FLAC metadata block: where it lies and, unless it
    is the audio or too large to copy, the bytes it holds. */
struct FoundChunk
{
    /** Four characters ("LIST", "iXML"); a W64 chunk of the RIFF family as its
        RIFF name, another W64 chunk as its GUID; a FLAC block by its type
        ("VORBIS_COMMENT"); an Ogg stream's comment header as "comments". */
    std::string id;
    std::uint64_t offset = 0; // of its header
    std::uint64_t size = 0; // of its data
    std::string data;
    bool read = false;
};

struct ChunkList
{
    Container container = Container::unknown;
    std::vector<FoundChunk> chunks;
};

/** The chunks of an open file, in file order. Any bytes are accepted: a size that
    runs past the end, or a walk that no longer finds chunks, ends the list where
    the file stops making sense. The audio itself is never read. */
ChunkList readChunkList (int fileDescriptor);

/** The same for a file by name; an unknown container when it cannot be opened. */
ChunkList readChunkList (const std::string& path);

/** A chunk as it lies in a file of the container (riff, rf64, aiff or caf):
    header, data, and the RIFF family's and AIFF's pad byte after odd data. */
std::string encodeChunk (Container container, const std::string& id, const std::string& data);

/** Bytes of the header before a chunk's data in the container. */
std::uint64_t chunkHeaderBytes (Container container) noexcept;

/** A chunk of the size given (header included) that readers skip: "JUNK" in the
    RIFF family and AIFF, "free" in CAF. The size is at least chunkHeaderBytes. */
std::string encodeFillerChunk (Container container, std::uint64_t totalBytes);

/** A FLAC metadata block's header: type, last-block flag and 24-bit size. */
std::string encodeFlacBlockHeader (int type, bool last, std::uint32_t size);

/** FLAC's metadata block types that the converter names. */
namespace flacBlock
{
constexpr int padding = 1;
constexpr int vorbisComment = 4;
constexpr int cueSheet = 5;
constexpr int picture = 6;
constexpr std::uint32_t largestSize = (1u << 24) - 1;
} // namespace flacBlock

/** The vendor string and "NAME=value" comments of a Vorbis comment block
    (FLAC's, or an Ogg stream's without its packet marker). */
struct VorbisComments
{
    std::string vendor;
    std::vector<std::string> comments;
};

/** False for bytes that are not such a block. */
bool parseVorbisComments (const std::string& block, VorbisComments& parsed);
std::string encodeVorbisComments (const VorbisComments& comments);
} // namespace ortholume::converter
