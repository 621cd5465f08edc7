// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/Metadata.h"

#include "converter/ConversionError.h"
#include "converter/files/SoundFile.h"
#include "converter/platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace ortholume::converter
{
namespace
{
/** Containers whose chunks mean the same: an output of the family takes them as they are. */
enum class Family
{
    none,
    riff,
    rifx,
    aiff,
    caf,
    vorbis
};

Family familyOf (Container container) noexcept
{
    switch (container)
    {
        case Container::riff:
        case Container::rf64:
        case Container::w64: return Family::riff;
        case Container::rifx: return Family::rifx;
        case Container::aiff: return Family::aiff;
        case Container::caf: return Family::caf;
        case Container::flac:
        case Container::ogg: return Family::vorbis;
        case Container::unknown:
        default: return Family::none;
    }
}

/** The container libsndfile writes for a format; W64 counts as unknown, since
    libsndfile neither takes chunks nor strings for it. */
Container outputContainerOf (int sndfileFormat) noexcept
{
    switch (sndfileFormat & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: return Container::riff;
        case SF_FORMAT_RF64: return Container::rf64;
        case SF_FORMAT_AIFF: return Container::aiff;
        case SF_FORMAT_CAF: return Container::caf;
        case SF_FORMAT_FLAC: return Container::flac;
        default: return Container::unknown;
    }
}

// The chunk libsndfile is asked to reserve, replaced once it has written the header.
constexpr char reservedChunkId[] = "olmd";

// libsndfile drops a chunk of more than 50 KiB from the header it writes, without
// an error; the room reserved for the copied chunks stays below that.
constexpr std::size_t largestReservation = 48u << 10;

// FLAC's comment block holds under 16 MiB; comments and blocks are written into one.
constexpr std::size_t largestFlacMetadata = 8u << 20;

bool isAnyOf (const std::string& id, std::initializer_list<const char*> ids)
{
    return std::any_of (ids.begin(), ids.end(), [&] (const char* other) { return id == other; });
}

/** The chunks that describe the audio's coding or layout (written anew for the
    output), or hold nothing: never copied, never named. */
bool isStructural (Family family, const std::string& id)
{
    switch (family)
    {
        case Family::riff:
        case Family::rifx: return isAnyOf (id, { "fmt ", "data", "ds64", "fact", "PEAK", "levl", "JUNK", "PAD ", "FLLR" });
        case Family::aiff: return isAnyOf (id, { "COMM", "SSND", "FVER", "PEAK", "CHAN" });
        case Family::caf: return isAnyOf (id, { "desc", "data", "pakt", "kuki", "free", "chan", "peak", "ovvw" });
        case Family::vorbis: return isAnyOf (id, { "STREAMINFO", "PADDING", "SEEKTABLE" });
        case Family::none:
        default: return true;
    }
}

std::string listType (const FoundChunk& chunk)
{
    return chunk.id == "LIST" && chunk.data.size() >= 4 ? chunk.data.substr (0, 4) : std::string();
}

bool isKept (Family family, const FoundChunk& chunk)
{
    switch (family)
    {
        case Family::riff:
        case Family::rifx:
            return isAnyOf (chunk.id, { "bext", "iXML", "cue ", "smpl", "inst" })
                   || (chunk.id == "LIST" && (! chunk.read || isAnyOf (listType (chunk), { "INFO", "adtl" })));
        case Family::aiff:
            // libsndfile keeps its software tag in an application chunk of its own signature.
            return isAnyOf (chunk.id, { "NAME", "AUTH", "(c) ", "ANNO", "COMT", "MARK", "INST" })
                   || (chunk.id == "APPL" && chunk.data.compare (0, 4, "m3ga") == 0);
        case Family::caf: return chunk.id == "info";
        case Family::vorbis: return isAnyOf (chunk.id, { "PICTURE", "CUESHEET" });
        case Family::none:
        default: return false;
    }
}

/** An identifier from the file as it may be printed: no control characters, no escapes. */
std::string printable (const std::string& text)
{
    std::string shown;

    for (const auto c : text.substr (0, 64))
        shown.push_back (c >= 0x20 && c < 0x7F ? c : '?');

    return shown;
}

std::string untilNul (const std::string& text)
{
    return text.substr (0, text.find ('\0'));
}

std::uint32_t readUnsigned32 (const std::string& bytes, std::size_t offset, bool bigEndian)
{
    std::uint32_t value = 0;

    for (int i = 0; i < 4; ++i)
        value |= (std::uint32_t) (unsigned char) bytes[offset + (std::size_t) i] << (bigEndian ? 24 - 8 * i : 8 * i);

    return value;
}

/** The INFO list's tags: identifier and text as stored, pad bytes aside. */
std::vector<std::pair<std::string, std::string>> infoTags (const std::string& list, bool bigEndian)
{
    std::vector<std::pair<std::string, std::string>> tags;

    for (std::size_t position = 4; list.size() - position >= 8;)
    {
        const auto size = readUnsigned32 (list, position + 4, bigEndian);

        if (size > list.size() - position - 8)
            break;

        tags.emplace_back (list.substr (position, 4), list.substr (position + 8, size));
        position += 8 + size + (size & 1u);

        if (position > list.size())
            break;
    }

    return tags;
}

/** CAF's info chunk: a count, then that many pairs of NUL-terminated key and value. */
std::vector<std::pair<std::string, std::string>> cafInfo (const std::string& data)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t position = 4;

    auto nextString = [&] (std::string& into) {
        const auto end = data.find ('\0', position);

        if (end == std::string::npos)
            return false;

        into = data.substr (position, end - position);
        position = end + 1;
        return true;
    };

    for (auto count = data.size() >= 4 ? readUnsigned32 (data, 0, true) : 0u; count > 0; --count)
    {
        std::pair<std::string, std::string> entry;

        if (! nextString (entry.first) || ! nextString (entry.second))
            break;

        entries.push_back (std::move (entry));
    }

    return entries;
}

std::string lowerCase (std::string text)
{
    for (auto& c : text)
        c = (char) (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);

    return text;
}

/** The libsndfile string type that a tag of the family goes by, or 0. Names that
    libsndfile does not in fact carry are harmless here: the finished output is
    read back, and what it lacks is named. */
int stringTypeOf (Family family, const std::string& name)
{
    struct Names
    {
        int type;
        const char *riff, *aiff;
        std::initializer_list<const char*> others; // Vorbis comments and CAF keys, in lower case
    };

    static const Names names[] = {
        { SF_STR_TITLE, "INAM", "NAME", { "title" } },
        { SF_STR_COPYRIGHT, "ICOP", "(c) ", { "copyright" } },
        { SF_STR_SOFTWARE, "ISFT", "APPL", { "software", "encoder", "encoding application" } },
        { SF_STR_ARTIST, "IART", "AUTH", { "artist" } },
        { SF_STR_COMMENT, "ICMT", "ANNO", { "comment", "comments" } },
        { SF_STR_DATE, "ICRD", "", { "date", "recorded date", "year" } },
        { SF_STR_ALBUM, "IPRD", "", { "album" } },
        { SF_STR_LICENSE, "", "", { "license" } },
        { SF_STR_TRACKNUMBER, "ITRK", "", { "tracknumber", "track number" } },
        { SF_STR_GENRE, "IGNR", "", { "genre" } },
    };

    const auto lower = lowerCase (name);

    for (const auto& entry : names)
        if (((family == Family::riff || family == Family::rifx) && name == entry.riff) || (family == Family::aiff && name == entry.aiff)
            || ((family == Family::vorbis || family == Family::caf) && isAnyOf (lower, entry.others)))
            return entry.type;

    return 0;
}

/** One thing of an input to be found in its output: under its own key in an
    output of its family, or as the libsndfile string it goes by in another. */
struct Item
{
    std::string name;
    std::string key; // empty: cannot be found (a chunk too large to read)
    int stringType = 0;
    std::string text;
};

std::string familyKey (Family family)
{
    return std::to_string ((int) family) + " ";
}

void addTag (std::vector<Item>& items, Family family, const std::string& name, const std::string& key, const std::string& text)
{
    // Four-character identifiers say less than libsndfile's names; CAF's keys and Vorbis names say it themselves.
    const auto type = stringTypeOf (family, name);
    const auto cryptic = type != 0 && (family == Family::riff || family == Family::rifx || family == Family::aiff);
    items.push_back ({ cryptic ? metadataStringName (type) : printable (name), familyKey (family) + key, type, untilNul (text) });
}

const char* chunkItemName (const std::string& id)
{
    if (id == "cue ")
        return "cue points";

    if (id == "MARK")
        return "markers";

    if (id == "COMT")
        return "marker comments";

    if (id == "INST")
        return "instrument";

    if (id == "PICTURE")
        return "picture";

    if (id == "CUESHEET")
        return "cue sheet";

    return nullptr;
}

std::vector<Item> itemsOf (const Metadata& metadata)
{
    const auto family = familyOf (metadata.container);
    const auto key = familyKey (family);
    std::vector<Item> items;

    for (const auto& chunk : metadata.chunks)
    {
        // A chunk is the same with the pad byte that RF64 outputs count in its size, or without.
        auto data = chunk.data;

        if ((family == Family::riff || family == Family::rifx) && data.size() % 2 == 0 && ! data.empty() && data.back() == '\0')
            data.pop_back();

        const auto* name = chunkItemName (chunk.id);
        const Item item { name != nullptr ? name : printable (chunk.id), chunk.read ? key + chunk.id + data : std::string(), 0, {} };

        if (! chunk.read)
            items.push_back (item);
        else if (listType (chunk) == "INFO")
            for (const auto& [id, text] : infoTags (chunk.data, family == Family::rifx))
                addTag (items, family, id, "INFO " + id + "=" + text, text);
        else if (listType (chunk) == "adtl")
            items.push_back ({ "cue labels", item.key, 0, {} });
        else if (chunk.id == "info")
            for (const auto& [name, text] : cafInfo (chunk.data))
                addTag (items, family, name, "info " + name + '\0' + text, text);
        else if (family == Family::aiff && stringTypeOf (family, chunk.id) != 0)
            addTag (items, family, chunk.id, chunk.id + chunk.data, chunk.id == "APPL" ? chunk.data.substr (4) : chunk.data);
        else
            items.push_back (item);
    }

    for (const auto& comment : metadata.comments)
    {
        const auto equals = comment.find ('=');
        addTag (items, family, comment.substr (0, equals), comment, equals == std::string::npos ? std::string() : comment.substr (equals + 1));
    }

    // Strings libsndfile found elsewhere than in the chunks above still go into another family's output.
    for (const auto& [type, text] : metadata.strings)
        if (std::none_of (items.begin(), items.end(), [&, &type = type, &text = text] (const Item& item) {
                return item.stringType == type && item.text == text;
            }))
            items.push_back ({ metadataStringName (type), {}, type, text });

    return items;
}

/** libFLAC refuses a comment that is not UTF-8 (a Latin-1 WAV tag, say), and
    libsndfile then frees FLAC's comment block twice on closing: no such tag is
    handed to it. */
bool isUtf8 (const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        const auto length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2
                                          : (lead >> 4) == 0xE   ? 3
                                          : (lead >> 3) == 0x1E  ? 4
                                                                 : 0;

        if (length == 0 || text.size() - i < (std::size_t) length)
            return false;

        for (int k = 1; k < length; ++k)
            if (((unsigned char) text[i + (std::size_t) k] >> 6) != 0x2)
                return false;

        i += (std::size_t) length;
    }

    return true;
}

/** libsndfile names itself after a software tag it writes ("Lavf59.27.100 (libsndfile-1.2.0)"). */
bool sameString (int type, const std::string& wanted, const std::string& found)
{
    return found == wanted || (type == SF_STR_SOFTWARE && found == wanted + " (" + sf_version_string() + ")");
}

void writeAll (int fileDescriptor, const std::string& bytes, std::uint64_t offset)
{
    if (! platform::writeAt (fileDescriptor, bytes.data(), bytes.size(), offset))
        throw ConversionError (std::string ("could not write its metadata: ") + std::strerror (errno));
}

[[noreturn]] void failToFinish (const char* what)
{
    throw ConversionError (std::string ("could not write its metadata: ") + what);
}

/** Reserves room for the chunks in the header libsndfile writes. libsndfile
    rounds a chunk's size up to four bytes, counting the zeros it adds, which would
    change the chunks; it is given one chunk of zeros instead, which becomes the
    chunks and, if some bytes are left, a filler chunk. */
PendingMetadata reserveChunks (SNDFILE* file, Container container, const std::vector<FoundChunk>& chunks)
{
    PendingMetadata pending;
    pending.container = container;

    for (const auto& chunk : chunks)
    {
        // libsndfile's RF64 reader takes no pad byte after odd data: there, the size counts it.
        const auto odd = container == Container::rf64 && chunk.data.size() % 2 != 0;
        const auto bytes = encodeChunk (container, chunk.id, odd ? chunk.data + '\0' : chunk.data);

        // Room for a filler chunk stays, whatever the chunks' sizes.
        if (chunk.read && pending.chunks.size() + bytes.size() + 2 * chunkHeaderBytes (container) <= largestReservation)
            pending.chunks += bytes;
    }

    if (pending.chunks.empty())
        return {};

    // What is left of the room must be nothing, or enough for a filler chunk's header.
    const auto header = (std::size_t) chunkHeaderBytes (container);
    auto reserved = ((std::max (pending.chunks.size(), header) - header) + 3) & ~std::size_t { 3 };

    for (auto left = header + reserved - pending.chunks.size(); left != 0 && left < header; left += 4)
        reserved += 4;

    if (const auto left = header + reserved - pending.chunks.size(); left > 0)
        pending.chunks += encodeFillerChunk (container, left);

    pending.reservation.assign (reserved, '\0');
    SF_CHUNK_INFO info {};
    std::memcpy (info.id, reservedChunkId, 4);
    info.id_size = 4;
    info.datalen = (unsigned) reserved;
    info.data = pending.reservation.data();

    return sf_set_chunk (file, &info) == SF_ERR_NO_ERROR ? pending : PendingMetadata {};
}

/** libsndfile writes FLAC's comments only under its own ten names: it is given
    one comment long enough to hold them all, replaced once the file is closed. */
PendingMetadata reserveFlacComments (SNDFILE* file, const Metadata& metadata)
{
    PendingMetadata pending;
    pending.container = Container::flac;
    pending.comments = metadata.comments;
    std::size_t bytes = 0;

    for (const auto& comment : pending.comments)
        bytes += 4 + comment.size();

    for (const auto& chunk : metadata.chunks)
        if (chunk.read && (chunk.id == "PICTURE" || chunk.id == "CUESHEET"))
        {
            pending.flacBlocks.emplace_back (chunk.id == "PICTURE" ? flacBlock::picture : flacBlock::cueSheet, chunk.data);
            bytes += 4 + chunk.data.size();
        }

    if (bytes == 0 || bytes > largestFlacMetadata)
        return {};

    return sf_set_string (file, SF_STR_COMMENT, std::string (bytes, 'x').c_str()) == 0 ? pending : PendingMetadata {};
}

void finishFlac (int fileDescriptor, const PendingMetadata& pending)
{
    const auto list = readChunkList (fileDescriptor);
    const auto block = std::find_if (list.chunks.begin(), list.chunks.end(), [] (const FoundChunk& chunk) {
        return chunk.id == "VORBIS_COMMENT";
    });
    VorbisComments written;

    if (block == list.chunks.end() || ! block->read || ! parseVorbisComments (block->data, written))
        failToFinish ("no comment block");

    const auto wasLast = block + 1 == list.chunks.end();
    auto comments = encodeVorbisComments ({ written.vendor, pending.comments });
    auto blocks = encodeFlacBlockHeader (flacBlock::vorbisComment, false, (std::uint32_t) comments.size()) + comments;

    for (const auto& [type, data] : pending.flacBlocks)
        blocks += encodeFlacBlockHeader (type, false, (std::uint32_t) data.size()) + data;

    const auto room = 4 + block->size;

    if (blocks.size() + 4 > room)
        failToFinish ("no room for the comments");

    blocks += encodeFlacBlockHeader (flacBlock::padding, wasLast, (std::uint32_t) (room - blocks.size() - 4));
    blocks.resize ((std::size_t) room, '\0');
    writeAll (fileDescriptor, blocks, block->offset);
}
} // namespace

Metadata readMetadata (const std::string& path)
{
    Metadata metadata;

    if (const auto file = SoundFile::openForReadingIfPossible (path))
        for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type)
            if (const char* text = sf_get_string (file.get(), type); text != nullptr && *text != '\0')
                metadata.strings.emplace_back (type, text);

    auto list = readChunkList (path);
    const auto family = familyOf (list.container);
    metadata.container = list.container;

    for (auto& chunk : list.chunks)
    {
        if (family == Family::vorbis && (chunk.id == "VORBIS_COMMENT" || chunk.id == "comments"))
        {
            if (VorbisComments parsed; chunk.read && parseVorbisComments (chunk.data, parsed))
                metadata.comments.insert (metadata.comments.end(), parsed.comments.begin(), parsed.comments.end());
            else
                metadata.notCopied.push_back (printable (chunk.id));
        }
        else if (isKept (family, chunk))
        {
            metadata.chunks.push_back (std::move (chunk));
        }
        else if (! isStructural (family, chunk.id) && chunk.id != reservedChunkId)
        {
            const auto type = listType (chunk);
            const auto name = printable (type.empty() ? chunk.id : chunk.id + "/" + type);

            if (std::find (metadata.notCopied.begin(), metadata.notCopied.end(), name) == metadata.notCopied.end())
                metadata.notCopied.push_back (name);
        }
    }

    return metadata;
}

PendingMetadata writeMetadata (SNDFILE* file, int sndfileFormat, const Metadata& metadata)
{
    const auto container = outputContainerOf (sndfileFormat);

    if (familyOf (container) == familyOf (metadata.container) && familyOf (container) != Family::none)
        return container == Container::flac ? reserveFlacComments (file, metadata) : reserveChunks (file, container, metadata.chunks);

    // libsndfile refuses the tags a format cannot hold; the finished file is compared with the input.
    for (const auto& [type, text] : metadata.strings)
        if (container != Container::flac || isUtf8 (text))
            sf_set_string (file, type, text.c_str());

    return {};
}

void finishMetadata (int fileDescriptor, const PendingMetadata& pending)
{
    if (pending.container == Container::flac)
        return finishFlac (fileDescriptor, pending);

    if (pending.chunks.empty())
        return;

    const auto list = readChunkList (fileDescriptor);
    const auto reserved = std::find_if (list.chunks.begin(), list.chunks.end(), [&] (const FoundChunk& chunk) {
        return chunk.id == reservedChunkId && chunk.size == pending.reservation.size();
    });

    if (reserved == list.chunks.end() || chunkHeaderBytes (pending.container) + reserved->size != pending.chunks.size())
        failToFinish ("its room in the header is missing");

    writeAll (fileDescriptor, pending.chunks, reserved->offset);
}

std::vector<std::string> missingMetadata (const Metadata& wanted, const Metadata& found)
{
    // Sets, not lists: a hostile file may hold a million comments.
    std::unordered_set<std::string> foundKeys, named;

    for (auto& item : itemsOf (found))
        foundKeys.insert (std::move (item.key));

    std::vector<std::string> missing;

    for (const auto& item : itemsOf (wanted))
    {
        const auto underItsKey = ! item.key.empty() && foundKeys.count (item.key) != 0;
        const auto asString = item.stringType != 0 && std::any_of (found.strings.begin(), found.strings.end(), [&] (const auto& string) {
                                  return string.first == item.stringType && sameString (item.stringType, item.text, string.second);
                              });

        if (! underItsKey && ! asString && named.insert (item.name).second)
            missing.push_back (item.name);
    }

    return missing;
}

const char* metadataStringName (int stringType) noexcept
{
    switch (stringType)
    {
        case SF_STR_TITLE: return "title";
        case SF_STR_COPYRIGHT: return "copyright";
        case SF_STR_SOFTWARE: return "software";
        case SF_STR_ARTIST: return "artist";
        case SF_STR_COMMENT: return "comment";
        case SF_STR_DATE: return "date";
        case SF_STR_ALBUM: return "album";
        case SF_STR_LICENSE: return "license";
        case SF_STR_TRACKNUMBER: return "track number";
        case SF_STR_GENRE: return "genre";
        default: return "tag";
    }
}
} // namespace ortholume::converter
