// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/MetadataChunks.h"

#include "converter/files/SoundFile.h"
#include "converter/platform/Files.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace ortholume::converter
{
namespace
{
// Every byte below comes from an untrusted file: these bound what one file can cost.
constexpr std::uint64_t largestChunkRead = 16u << 20;
// Caps the sum of all chunk data that Bytes::readData copies for one file at 64 MiB. Once the
// budget is used up, later chunks keep their offset and size but get no data.
constexpr std::uint64_t largestTotalRead = 64u << 20;
// Each walk stops after this many chunks, so a file made of endless tiny chunks ends the list
// instead of growing it further.
constexpr std::size_t mostChunks = 4096;
// readOggComments gives up after this many pages, whether or not it has gathered the two packets
// it looks for.
constexpr std::size_t mostOggPages = 1024;

// Bytes 4 to 15 of the W64 GUIDs that carry a RIFF chunk name in bytes 0 to 3.
constexpr std::array<std::uint8_t, 12> w64RiffFamilyTail { 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A };
// readChunkList compares this with the first 16 bytes of a file to recognise W64.
constexpr std::array<std::uint8_t, 16> w64RiffGuid { 'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00 };
constexpr std::uint64_t w64HeaderBytes = 40; // riff GUID, size, wave GUID

// Builds the value from count bytes with the last byte most significant, shifting in from the end:
// bytes 01 02 with count 2 give 0x0201. Counts up to 8 fit the result.
std::uint64_t littleEndian (const unsigned char* bytes, int count) noexcept
{
    std::uint64_t value = 0;

    for (int i = count; --i >= 0;)
        value = (value << 8) | bytes[i];

    return value;
}

// Does the same with the first byte most significant: bytes 01 02 give 0x0102.
std::uint64_t bigEndian (const unsigned char* bytes, int count) noexcept
{
    std::uint64_t value = 0;

    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];

    return value;
}

// Appends the count lowest bytes of value, lowest first, and drops higher bytes: 0x10203 with
// count 2 appends 03 02.
void appendLittleEndian (std::string& bytes, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back ((char) ((value >> (8 * i)) & 0xFF));
}

// Does the same with the highest of the count bytes first: 0x10203 with count 2 appends 02 03.
void appendBigEndian (std::string& bytes, std::uint64_t value, int count)
{
    for (int i = count; --i >= 0;)
        bytes.push_back ((char) ((value >> (8 * i)) & 0xFF));
}

/** Exact reads at offsets of an open file, never past its end, within the budget of one file. */
class Bytes final
{
public:
    explicit Bytes (int descriptor)
        : fileDescriptor (descriptor)
    {
        // A descriptor whose regular-file size is unavailable gives length 0. Every read then
        // fails, and each walk ends before its first chunk.
        length = platform::regularFileSize (descriptor).value_or (0);
    }

    std::uint64_t size() const noexcept { return length; }

    /** Bytes left from offset to the end of the file. */
    std::uint64_t after (std::uint64_t offset) const noexcept { return offset < length ? length - offset : 0; }

    // Refuses any count beyond what lies after offset before touching the file, and treats a short
    // read as failure. The caller gets either all the bytes or false.
    bool read (std::uint64_t offset, void* into, std::size_t count) const
    {
        if (count > after (offset))
            return false;

        return platform::readAt (fileDescriptor, into, count, offset) == (long long) count;
    }

    /** Fills the chunk's data when it is small enough and the file's budget allows. */
    void readData (FoundChunk& chunk, std::uint64_t dataOffset)
    {
        // The budget test subtracts spent from the limit rather than adding to spent, so it cannot
        // overflow. spent only grows after passing this test, so it never exceeds
        // largestTotalRead. With 60 MiB spent, a 5 MiB chunk is skipped: read stays false and data
        // stays empty.
        if (chunk.size > largestChunkRead || chunk.size > largestTotalRead - spent)
            return;

        chunk.data.resize ((std::size_t) chunk.size);
        chunk.read = read (dataOffset, chunk.data.data(), chunk.data.size());
        // The budget is charged even when the read fails.
        spent += chunk.size;

        // No partial bytes are left behind: data is empty whenever read is false.
        if (! chunk.read)
            chunk.data.clear();
    }

private:
    int fileDescriptor;
    std::uint64_t length = 0;
    std::uint64_t spent = 0;
};

std::string fourCharacters (const unsigned char* bytes)
{
    return std::string (reinterpret_cast<const char*> (bytes), 4);
}

/** RIFF, RIFX and RF64: a size that cannot be true for the data chunk (a
    recording cut off) leaves everything after it unknowable, so the walk ends there. */
void walkRiff (Bytes& file, ChunkList& list, bool bigEndianSizes)
{
    // Starts after the 12-byte header: the four-character tag, its size and WAVE.
    std::uint64_t position = 12;
    // Set from a ds64 chunk met earlier in the walk; it stays 0 when no readable ds64 came before
    // data.
    std::uint64_t rf64DataSize = 0;

    while (list.chunks.size() < mostChunks)
    {
        unsigned char header[8];

        if (! file.read (position, header, sizeof (header)))
            break;

        FoundChunk chunk { fourCharacters (header), position, bigEndianSizes ? bigEndian (header + 4, 4) : littleEndian (header + 4, 4), {}, false };
        const auto dataOffset = position + 8;

        if (chunk.id == "data")
        {
            // RF64 puts 0xFFFFFFFF in the 32-bit field and keeps the real size in ds64.
            if (list.container == Container::rf64 && chunk.size == 0xFFFFFFFFu)
                chunk.size = rf64DataSize;

            list.chunks.push_back (chunk);

            // The data chunk is listed even when the walk then stops. It stops on a size of 0, on
            // 0xFFFFFFFF still standing (plain RIFF, or RF64 without a usable ds64), or on a size
            // running past the end. Its bytes are never read.
            if (chunk.size == 0 || chunk.size == 0xFFFFFFFFu || chunk.size > file.after (dataOffset))
                break;
        }
        else
        {
            // Unlike data, any other chunk that overruns the file is left out of the list.
            if (chunk.size > file.after (dataOffset))
                break;

            file.readData (chunk, dataOffset);

            // The data size is ds64's second 8-byte field, at byte 8. It needs 16 bytes that were
            // actually read, so a ds64 over budget leaves rf64DataSize at 0.
            if (chunk.id == "ds64" && chunk.read && chunk.size >= 16)
                rf64DataSize = littleEndian (reinterpret_cast<const unsigned char*> (chunk.data.data()) + 8, 8);

            list.chunks.push_back (std::move (chunk));
        }

        // The size is taken from the list's last entry because chunk may have been moved into it.
        // Odd sizes are followed by a pad byte: a 5-byte chunk at offset 100 puts the next header
        // at 114.
        position = dataOffset + list.chunks.back().size + (list.chunks.back().size & 1u);
    }
}

// A GUID ending in the RIFF family's tail is named by its first four bytes. Any other GUID is
// named by its textual form.
std::string w64ChunkName (const unsigned char* guid)
{
    if (std::memcmp (guid + 4, w64RiffFamilyTail.data(), w64RiffFamilyTail.size()) == 0)
    {
        const auto name = fourCharacters (guid);
        // W64 writes the RIFF family's lists and filler in lower case.
        if (name == "list" || name == "junk")
            return name == "list" ? "LIST" : "JUNK";

        return name;
    }

    char text[40];
    // Prints the first three fields little-endian and the last eight bytes in order. The 36
    // characters and the terminator fit in text.
    std::snprintf (text, sizeof (text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", (unsigned) littleEndian (guid, 4),
                   (unsigned) littleEndian (guid + 4, 2), (unsigned) littleEndian (guid + 6, 2), guid[8], guid[9], guid[10],
                   guid[11], guid[12], guid[13], guid[14], guid[15]);
    return text;
}

void walkW64 (Bytes& file, ChunkList& list)
{
    std::uint64_t position = w64HeaderBytes;

    while (list.chunks.size() < mostChunks)
    {
        unsigned char header[24];

        if (! file.read (position, header, sizeof (header)))
            break;

        // W64 sizes count the 24-byte header, and chunks start on 8-byte boundaries.
        const auto size = littleEndian (header + 16, 8);
        const auto dataOffset = position + 24;

        // A size under 24 cannot hold its own header, and a size of 0 would leave position where
        // it is. Either one ends the walk.
        if (size < 24 || size - 24 > file.after (dataOffset))
            break;

        FoundChunk chunk { w64ChunkName (header), position, size - 24, {}, false };

        // Audio data is never copied; every other chunk is copied if it fits the budget.
        if (chunk.id != "data")
            file.readData (chunk, dataOffset);

        list.chunks.push_back (std::move (chunk));
        // Rounds the step up to a multiple of 8: a chunk of size 30 moves position by 32.
        position += (size + 7) & ~std::uint64_t { 7 };
    }
}

void walkAiff (Bytes& file, ChunkList& list)
{
    // Starts after FORM, its size, and AIFF or AIFC.
    std::uint64_t position = 12;

    while (list.chunks.size() < mostChunks)
    {
        unsigned char header[8];

        if (! file.read (position, header, sizeof (header)))
            break;

        FoundChunk chunk { fourCharacters (header), position, bigEndian (header + 4, 4), {}, false };
        const auto dataOffset = position + 8;

        if (chunk.size > file.after (dataOffset))
            break;

        // SSND holds the audio, so its bytes are left unread.
        if (chunk.id != "SSND")
            file.readData (chunk, dataOffset);

        // Computed before the move on the next line, since it reads chunk.size. AIFF pads odd data
        // as RIFF does.
        position = dataOffset + chunk.size + (chunk.size & 1u);
        list.chunks.push_back (std::move (chunk));
    }
}

void walkCaf (Bytes& file, ChunkList& list)
{
    std::uint64_t position = 8;

    while (list.chunks.size() < mostChunks)
    {
        unsigned char header[12];

        if (! file.read (position, header, sizeof (header)))
            break;

        // CAF sizes are 64-bit big-endian, and CAF chunks have no pad byte.
        FoundChunk chunk { fourCharacters (header), position, bigEndian (header + 4, 8), {}, false };
        const auto dataOffset = position + 12;

        // A data chunk of size -1 runs to the end of the file (a recording not finished).
        if (chunk.id == "data" && chunk.size == ~std::uint64_t { 0 })
        {
            // The size becomes everything after the header. No chunk can follow, so the walk
            // stops.
            chunk.size = file.after (dataOffset);
            list.chunks.push_back (chunk);
            break;
        }

        if (chunk.size > file.after (dataOffset))
            break;

        if (chunk.id != "data")
            file.readData (chunk, dataOffset);

        position = dataOffset + chunk.size;
        list.chunks.push_back (std::move (chunk));
    }
}

// Types with no name here get null, and walkFlac then calls them "block N".
const char* flacBlockName (int type)
{
    switch (type)
    {
        case 0: return "STREAMINFO";
        case flacBlock::padding: return "PADDING";
        case 2: return "APPLICATION";
        case 3: return "SEEKTABLE";
        case flacBlock::vorbisComment: return "VORBIS_COMMENT";
        case flacBlock::cueSheet: return "CUESHEET";
        case flacBlock::picture: return "PICTURE";
        default: return nullptr;
    }
}

/** Where a FLAC stream starts: after an ID3v2 tag that some taggers put first. */
std::uint64_t flacStart (const Bytes& file)
{
    unsigned char id3[10];

    // Without an ID3v2 tag, the stream is expected at offset 0.
    if (! file.read (0, id3, sizeof (id3)) || std::memcmp (id3, "ID3", 3) != 0)
        return 0;

    // Sizes in ID3v2 are 7 bits a byte; a footer (flag 0x10) adds ten bytes.
    const auto size = ((std::uint64_t) (id3[6] & 0x7F) << 21) | ((std::uint64_t) (id3[7] & 0x7F) << 14)
                      | ((std::uint64_t) (id3[8] & 0x7F) << 7) | (std::uint64_t) (id3[9] & 0x7F);
    // Size bytes 00 00 02 01 give 257, so the stream starts at 10 + 257 = 267, or at 277 with a
    // footer.
    return 10 + size + ((id3[5] & 0x10) != 0 ? 10 : 0);
}

// position is just past the fLaC marker.
void walkFlac (Bytes& file, ChunkList& list, std::uint64_t position)
{
    while (list.chunks.size() < mostChunks)
    {
        unsigned char header[4];

        if (! file.read (position, header, sizeof (header)))
            break;

        // The top bit flags the last block; the low seven bits are the type.
        const auto type = header[0] & 0x7F;
        const auto* name = flacBlockName (type);
        FoundChunk chunk { name != nullptr ? name : "block " + std::to_string (type), position, bigEndian (header + 1, 3), {}, false };
        const auto dataOffset = position + 4;

        // A block of type 127 ends the walk without being listed.
        if (type == 127 || chunk.size > file.after (dataOffset))
            break;

        // Nothing before the frames is audio, so every block that fits the budget is read.
        file.readData (chunk, dataOffset);
        position = dataOffset + chunk.size;
        list.chunks.push_back (std::move (chunk));

        // The last-block flag ends the walk after that block has been listed.
        if ((header[0] & 0x80) != 0)
            break;
    }
}

/** The comment header of an Ogg file's first stream (Vorbis, Opus or FLAC), as a
    Vorbis comment block: the second packet of the stream, stripped of its marker. */
void readOggComments (const Bytes& file, ChunkList& list)
{
    std::uint64_t position = 0;
    std::uint32_t serial = 0;
    // packets[0] gathers the identification header and packets[1] the comment header.
    std::string packets[2];
    int packet = 0;

    for (std::size_t page = 0; page < mostOggPages && packet < 2; ++page)
    {
        unsigned char header[27], lacing[255];

        // header[26] is the page's segment count. The lacing table after the 27-byte header gives
        // each segment's length.
        if (! file.read (position, header, sizeof (header)) || std::memcmp (header, "OggS", 4) != 0
            || ! file.read (position + 27, lacing, header[26]))
            return;

        const auto pageSerial = (std::uint32_t) littleEndian (header + 14, 4);
        std::string body;
        std::size_t bodySize = 0;

        // The body is the sum of the segment lengths, at most 255 × 255 bytes.
        for (int i = 0; i < header[26]; ++i)
            bodySize += lacing[i];

        body.resize (bodySize);

        if (! file.read (position + 27 + header[26], body.data(), bodySize))
            return;

        // The first page's serial picks the stream. Pages of other multiplexed streams are read
        // past but not gathered.
        if (page == 0)
            serial = pageSerial;

        if (pageSerial == serial)
        {
            std::size_t offset = 0;

            for (int i = 0; i < header[26] && packet < 2; ++i)
            {
                // Segments append to the current packet, and a segment shorter than 255 ends it.
                // Lengths 255, 255, 10 make one packet of 520 bytes.
                packets[packet].append (body, offset, lacing[i]);
                offset += lacing[i];

                // A packet that outgrows the per-chunk limit ends the search, however many pages
                // it spans.
                if (packets[packet].size() > largestChunkRead)
                    return;

                if (lacing[i] < 255)
                    ++packet;
            }
        }

        position += 27 + header[26] + bodySize;
    }

    // With fewer than two complete packets, no comments are listed.
    if (packet < 2)
        return;

    struct Codec
    {
        std::string identification, comments;
    };

    // Each codec's identification prefix and comment-header prefix. The second prefix is stripped
    // from the listed data.
    const Codec codecs[] = { { std::string ("\x01vorbis", 7), std::string ("\x03vorbis", 7) },
                             { "OpusHead", "OpusTags" },
                             { std::string ("\x7F"
                                            "FLAC",
                                            5),
                               std::string ("\x04", 1) } };

    for (const auto& codec : codecs)
        if (packets[0].compare (0, codec.identification.size(), codec.identification) == 0
            && packets[1].compare (0, codec.comments.size(), codec.comments) == 0)
        {
            // Ogg FLAC's comment packet is a metadata block: a marker byte and three of size.
            const auto skip = codec.comments.size() == 1 ? 4 : codec.comments.size();

            if (packets[1].size() >= skip)
                list.chunks.push_back ({ "comments", 0, packets[1].size() - skip, packets[1].substr (skip), true });

            return;
        }
}
} // namespace

ChunkList readChunkList (int fileDescriptor)
{
    Bytes file (fileDescriptor);
    ChunkList list;
    unsigned char start[16] {};

    // Files shorter than 16 bytes give an unknown container with no chunks.
    if (! file.read (0, start, sizeof (start)))
        return list;

    // Found before the tests, so the FLAC test can look past an ID3v2 tag.
    const auto flac = flacStart (file);
    unsigned char flacMarker[4] {};

    if (std::memcmp (start + 8, "WAVE", 4) == 0
        && (std::memcmp (start, "RIFF", 4) == 0 || std::memcmp (start, "RIFX", 4) == 0 || std::memcmp (start, "RF64", 4) == 0))
    {
        list.container = Container::riff;

        if (std::memcmp (start, "RF64", 4) == 0)
            list.container = Container::rf64;
        else if (std::memcmp (start, "RIFX", 4) == 0)
            list.container = Container::rifx;

        // RIFX shares walkRiff, with big-endian sizes.
        walkRiff (file, list, list.container == Container::rifx);
    }
    else if (std::memcmp (start, w64RiffGuid.data(), w64RiffGuid.size()) == 0)
    {
        list.container = Container::w64;
        walkW64 (file, list);
    }
    else if (std::memcmp (start, "FORM", 4) == 0 && (std::memcmp (start + 8, "AIFF", 4) == 0 || std::memcmp (start + 8, "AIFC", 4) == 0))
    {
        list.container = Container::aiff;
        walkAiff (file, list);
    }
    else if (std::memcmp (start, "caff", 4) == 0)
    {
        list.container = Container::caf;
        walkCaf (file, list);
    }
    else if (file.read (flac, flacMarker, 4) && std::memcmp (flacMarker, "fLaC", 4) == 0)
    {
        list.container = Container::flac;
        walkFlac (file, list, flac + 4);
    }
    else if (std::memcmp (start, "OggS", 4) == 0)
    {
        list.container = Container::ogg;
        readOggComments (file, list);
    }

    // A start that matches no container leaves it unknown with no chunks.
    return list;
}

ChunkList readChunkList (const std::string& path)
{
    const FileDescriptor file (platform::openForReading (path));
    // An unopenable path gives the same empty, unknown list as an unrecognised file.
    return file.isValid() ? readChunkList (file.get()) : ChunkList {};
}

std::uint64_t chunkHeaderBytes (Container container) noexcept
{
    // A CAF header has an 8-byte size after the four-character id; the others have a 4-byte one.
    return container == Container::caf ? 12 : 8;
}

std::string encodeChunk (Container container, const std::string& id, const std::string& data)
{
    // The id is cut or padded with spaces to exactly four characters: "abc" becomes "abc ".
    auto bytes = id.substr (0, 4);
    bytes.resize (4, ' ');

    if (container == Container::caf)
    {
        appendBigEndian (bytes, data.size(), 8);
        return bytes + data;
    }

    // AIFF's size is big-endian. Any other container here gets the RIFF family's little-endian
    // size.
    if (container == Container::aiff)
        appendBigEndian (bytes, data.size(), 4);
    else
        appendLittleEndian (bytes, data.size(), 4);

    bytes += data;

    // Odd data gets a zero pad byte that the size does not count: 5 bytes of data encode as 14
    // bytes.
    if ((data.size() & 1u) != 0)
        bytes.push_back ('\0');

    return bytes;
}

std::string encodeFillerChunk (Container container, std::uint64_t totalBytes)
{
    const auto header = chunkHeaderBytes (container);
    // The data is totalBytes less the header. For example, 20 bytes in WAV give JUNK holding 12
    // zero bytes.
    return encodeChunk (container, container == Container::caf ? "free" : "JUNK", std::string ((std::size_t) (totalBytes - header), '\0'));
}

std::string encodeFlacBlockHeader (int type, bool last, std::uint32_t size)
{
    // Only the low seven bits of the type are kept, and the top bit marks the last block.
    std::string bytes (1, (char) ((last ? 0x80 : 0) | (type & 0x7F)));
    // Only the low 24 bits of size are written; flacBlock::largestSize is the most that fits.
    appendBigEndian (bytes, size, 3);
    return bytes;
}

bool parseVorbisComments (const std::string& block, VorbisComments& parsed)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (block.data());
    std::size_t position = 0;

    // Reads a 4-byte little-endian length and then that many bytes. It fails when either would run
    // past the block.
    auto nextString = [&] (std::string& into) {
        // position never passes block.size(), so this difference cannot wrap.
        if (block.size() - position < 4)
            return false;

        const auto length = littleEndian (bytes + position, 4);
        position += 4;

        if (length > block.size() - position)
            return false;

        into.assign (block, position, (std::size_t) length);
        position += (std::size_t) length;
        return true;
    };

    // Cleared first. On false, parsed holds whatever this call read before the failure.
    parsed = {};

    if (! nextString (parsed.vendor) || block.size() - position < 4)
        return false;

    const auto count = littleEndian (bytes + position, 4);
    position += 4;

    // Each comment takes at least its four bytes of length: a count beyond that is a lie.
    if (count > (block.size() - position) / 4)
        return false;

    parsed.comments.resize ((std::size_t) count);

    for (auto& comment : parsed.comments)
        if (! nextString (comment))
            return false;

    // Bytes after the last comment are not checked.
    return true;
}

// Writes the layout that parseVorbisComments reads, with no packet marker in front.
std::string encodeVorbisComments (const VorbisComments& comments)
{
    std::string bytes;
    appendLittleEndian (bytes, comments.vendor.size(), 4);
    bytes += comments.vendor;
    appendLittleEndian (bytes, comments.comments.size(), 4);

    for (const auto& comment : comments.comments)
    {
        appendLittleEndian (bytes, comment.size(), 4);
        bytes += comment;
    }

    return bytes;
}
} // namespace ortholume::converter
