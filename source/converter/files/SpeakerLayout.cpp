// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/SpeakerLayout.h"

#include "converter/files/SoundFile.h"
#include "converter/files/WaveHeader.h"
#include "converter/platform/Files.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace ortholume::converter
{
namespace
{
// Each step reads one chunk header. The walk also stops earlier at fmt or data, at a failed read,
// or at a W64 chunk with a foreign GUID.
constexpr int mostChunksWalked = 1000; // a damaged header must not keep us walking

// W64 names chunks by GUID; the first four bytes spell the RIFF name.
constexpr std::array<std::uint8_t, 12> w64GuidTail { 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A };
// Compared with bytes 4 to 15 of the file. Together with "riff" in bytes 0 to 3, it marks W64
// rather than a RIFF-family name.
constexpr std::array<std::uint8_t, 12> w64RiffGuidTail { 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00 };

// Builds the value least significant byte first, shifting in from the last byte: bytes 34 12 with
// count 2 give 0x1234. Count must be at most 8 for the result to fit.
std::uint64_t littleEndian (const std::uint8_t* bytes, int count) noexcept
{
    std::uint64_t value = 0;

    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];

    return value;
}

// True only when every requested byte arrived. A short read near the end of the file counts as
// failure, so callers never parse a half-filled buffer.
bool readAt (int descriptor, std::uint8_t* into, std::size_t count, std::uint64_t offset)
{
    return platform::readAt (descriptor, into, count, offset) == (long long) count;
}

// `size` is the number of format bytes read, at least 16 here. Mask and sub-format are read only
// when all extensible bytes are present, so a truncated extensible chunk reports extensible as
// false and keeps mask 0.
void parseFormat (const std::uint8_t* format, std::size_t size, WaveFormatChunk& result)
{
    result.found = true;
    result.formatTag = (std::uint16_t) littleEndian (format, 2);
    result.extensible = result.formatTag == waveFormat::extensibleTag && size >= waveFormat::extensibleBytes;

    if (result.extensible)
    {
        const auto& guidTail = waveFormat::bFormatGuidTail;
        result.channelMask = (std::uint32_t) littleEndian (format + waveFormat::channelMaskOffset, 4);
        // Skips the sub-format's first four bytes, which carry the sample coding, so PCM and float
        // B-format both match.
        result.ambisonicSubFormat = std::memcmp (format + waveFormat::subFormatOffset + 4, guidTail.data(), guidTail.size()) == 0;
    }
}

// `found` becomes true only once a fmt chunk with at least 16 data bytes is read. Reaching data, a
// damaged chunk or the walk limit first leaves the default result.
WaveFormatChunk walkChunks (int descriptor)
{
    WaveFormatChunk result;
    // Twenty-four bytes is enough for a W64 chunk header (GUID plus 8-byte size). The first read
    // also covers the RIFF name, size and WAVE.
    std::array<std::uint8_t, 24> head {};

    if (! readAt (descriptor, head.data(), head.size(), 0))
        return result;

    const bool riff = std::memcmp (head.data(), "RIFF", 4) == 0 || std::memcmp (head.data(), "RF64", 4) == 0
                      || std::memcmp (head.data(), "BW64", 4) == 0;
    const bool w64 = std::memcmp (head.data(), "riff", 4) == 0 && std::memcmp (head.data() + 4, w64RiffGuidTail.data(), 12) == 0;

    if (! (riff && std::memcmp (head.data() + 8, "WAVE", 4) == 0) && ! w64)
        return result;

    // RIFF: 4-byte names and sizes, padded to even. W64: 16-byte GUIDs and 8-byte
    // sizes that count the chunk header, padded to multiples of 8.
    const std::size_t headerBytes = w64 ? 24 : 8;
    // A W64 file's first chunk follows the 40 bytes of its file header. A RIFF file's first chunk
    // follows the name, size and WAVE, which take 12 bytes.
    std::uint64_t position = w64 ? 40 : 12;

    for (int chunk = 0; chunk < mostChunksWalked; ++chunk)
    {
        if (! readAt (descriptor, head.data(), headerBytes, position))
            break;

        // Chunk names below compare only the first four GUID bytes, so the other twelve must match
        // the shared tail. Any other GUID ends the walk.
        if (w64 && std::memcmp (head.data() + 4, w64GuidTail.data(), 12) != 0)
            break;

        const auto size = w64 ? littleEndian (head.data() + 16, 8) : littleEndian (head.data() + 4, 4);
        // W64 sizes include the 24-byte header, so a size of 64 leaves 40 data bytes. A size below
        // 24 gives 0.
        const auto dataBytes = w64 ? (size >= headerBytes ? size - headerBytes : 0) : size;

        if (std::memcmp (head.data(), "fmt ", 4) == 0)
        {
            std::array<std::uint8_t, waveFormat::extensibleBytes> format {};
            const auto count = (std::size_t) std::min<std::uint64_t> (dataBytes, format.size());

            if (count >= 16 && readAt (descriptor, format.data(), count, position + headerBytes))
                parseFormat (format.data(), count, result);

            break;
        }

        // The format chunk must come before data to be found. A W64 size smaller than its own
        // header would not move position past this chunk, so the walk stops.
        if (std::memcmp (head.data(), "data", 4) == 0 || (w64 && size < headerBytes))
            break;

        // For RIFF, a 5-byte chunk at 12 moves on to 12+8+5+1=26. For W64, a size of 61 rounds up
        // to 64.
        position += w64 ? (size + 7) / 8 * 8 : headerBytes + size + (size & 1u);
    }

    return result;
}

struct NamedLayout
{
    std::uint32_t mask;
    const char* name;
};

constexpr NamedLayout namedLayouts[] = {
    { 0x4, "mono" },
    { 0x3, "stereo" },
    { 0x33, "quad" },
    { 0x603, "quad, side" },
    { 0x107, "4.0" },
    { 0x3F, "5.1" },
    { 0x60F, "5.1, side" },
    { 0x63F, "7.1" },
    { 0x2D63F, "7.1.4" },
};

constexpr const char* maskSpeakerNames[] = { "FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC",
                                             "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR" };
} // namespace

WaveFormatChunk readWaveFormatChunk (const std::string& path)
{
    // The descriptor closes when this returns, after the walk is done with it.
    const FileDescriptor descriptor (platform::openForReading (path));
    return descriptor.isValid() ? walkChunks (descriptor.get()) : WaveFormatChunk {};
}

std::string describeDeclaredLoudspeakers (const std::string& path, SNDFILE* file, const SF_INFO& info)
{
    // A RIFF-family format chunk decides alone. A mask of 0, a non-extensible tag or a B-format
    // sub-format gives no speakers, and libsndfile's channel map is not consulted.
    if (const auto format = readWaveFormatChunk (path); format.found)
        return format.extensible && format.channelMask != 0 && ! format.ambisonicSubFormat ? describeSpeakerMask (format.channelMask)
                                                                                           : std::string();

    const auto container = info.format & SF_FORMAT_TYPEMASK;

    // Other containers, FLAC among them, are never asked for a channel map.
    if ((container != SF_FORMAT_CAF && container != SF_FORMAT_AIFF) || info.channels <= 0)
        return {};

    std::vector<int> map ((size_t) info.channels);

    // The byte size passed covers the whole vector, one int per channel.
    if (sf_command (file, SFC_GET_CHANNEL_MAP_INFO, map.data(), (int) (map.size() * sizeof (int))) != SF_TRUE)
        return {};

    auto speaker = [] (int position) {
        // Counts as a speaker any defined position outside the ambisonic W to Z range, which
        // libsndfile numbers consecutively.
        return position != SF_CHANNEL_MAP_INVALID && (position < SF_CHANNEL_MAP_AMBISONIC_B_W || position > SF_CHANNEL_MAP_AMBISONIC_B_Z);
    };

    // A map naming only ambisonic components or invalid positions declares no loudspeakers, so the
    // result is empty.
    return std::any_of (map.begin(), map.end(), speaker) ? describeChannelMap (map) : std::string();
}

std::string describeSpeakerMask (std::uint32_t mask)
{
    std::string text;

    // Bit n names maskSpeakerNames[n], lowest bit first: 0x33 sets bits 0, 1, 4 and 5 and gives
    // "FL FR BL BR".
    for (std::size_t bit = 0; bit < std::size (maskSpeakerNames); ++bit)
        if ((mask & (1u << bit)) != 0)
            text += (text.empty() ? "" : " ") + std::string (maskSpeakerNames[bit]);

    // Bits from 18 up have no name here. For mask 0x40001 this appends " and reserved bits
    // 0x40000" to "FL".
    if (const auto unknown = mask & ~((1u << std::size (maskSpeakerNames)) - 1u); unknown != 0)
    {
        char hex[32];
        std::snprintf (hex, sizeof (hex), "0x%X", unknown);
        text += (text.empty() ? "reserved bits " : " and reserved bits ") + std::string (hex);
    }

    // A layout name is added only on an exact match. So 0x33 becomes "FL FR BL BR (quad)", while
    // 0x37, with FC added, gets no name.
    for (const auto& layout : namedLayouts)
        if (layout.mask == mask)
            text += std::string (" (") + layout.name + ")";

    return text;
}

std::string describeChannelMap (const std::vector<int>& map)
{
    // Positions this switch does not list, and invalid ones, print as "?" so each channel keeps
    // its place in the text.
    auto nameOf = [] (int position) -> std::string {
        switch (position)
        {
            case SF_CHANNEL_MAP_MONO: return "M";
            case SF_CHANNEL_MAP_LEFT: return "L";
            case SF_CHANNEL_MAP_RIGHT: return "R";
            case SF_CHANNEL_MAP_CENTER: return "C";
            case SF_CHANNEL_MAP_FRONT_LEFT: return "FL";
            case SF_CHANNEL_MAP_FRONT_RIGHT: return "FR";
            case SF_CHANNEL_MAP_FRONT_CENTER: return "FC";
            case SF_CHANNEL_MAP_REAR_CENTER: return "BC";
            case SF_CHANNEL_MAP_REAR_LEFT: return "BL";
            case SF_CHANNEL_MAP_REAR_RIGHT: return "BR";
            case SF_CHANNEL_MAP_LFE: return "LFE";
            case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: return "FLC";
            case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: return "FRC";
            case SF_CHANNEL_MAP_SIDE_LEFT: return "SL";
            case SF_CHANNEL_MAP_SIDE_RIGHT: return "SR";
            case SF_CHANNEL_MAP_TOP_CENTER: return "TC";
            case SF_CHANNEL_MAP_TOP_FRONT_LEFT: return "TFL";
            case SF_CHANNEL_MAP_TOP_FRONT_RIGHT: return "TFR";
            case SF_CHANNEL_MAP_TOP_FRONT_CENTER: return "TFC";
            case SF_CHANNEL_MAP_TOP_REAR_LEFT: return "TBL";
            case SF_CHANNEL_MAP_TOP_REAR_RIGHT: return "TBR";
            case SF_CHANNEL_MAP_TOP_REAR_CENTER: return "TBC";
            case SF_CHANNEL_MAP_AMBISONIC_B_W: return "W";
            case SF_CHANNEL_MAP_AMBISONIC_B_X: return "X";
            case SF_CHANNEL_MAP_AMBISONIC_B_Y: return "Y";
            case SF_CHANNEL_MAP_AMBISONIC_B_Z: return "Z";
            default: return "?";
        }
    };

    std::string text;

    // One name per channel in map order, separated by spaces; an empty map gives an empty string.
    for (auto position : map)
        text += (text.empty() ? "" : " ") + nameOf (position);

    return text;
}
} // namespace ortholume::converter
