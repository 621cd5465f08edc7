// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/files/SoundFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ortholume::converter
{
/** What the RIFF family's format chunk says, where the converter reads or corrects it itself. */
namespace waveFormat
{
constexpr std::uint16_t extensibleTag = 0xFFFE;
constexpr std::size_t extensibleBytes = 40; // the format chunk's data
constexpr std::size_t blockAlignOffset = 12;
constexpr std::size_t channelMaskOffset = 20;
constexpr std::size_t subFormatOffset = 24;

/** Bytes 4 to 15 of the ambisonic B-format sub-format GUIDs; bytes 0 to 3 hold
    the sample coding (PCM or float), as in the plain family. */
constexpr std::array<std::uint8_t, 12> bFormatGuidTail { 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00 };
} // namespace waveFormat

/** Bytes that replace the file's own at an offset. */
struct HeaderPatch
{
    std::uint64_t offset = 0;
    std::size_t size = 0;
    std::array<std::uint8_t, 8> bytes {};
};

/** How to present a WAV, RF64 or .amb whose data chunk's size is 0 while audio
    follows, 0xFFFFFFFF, or past the end of the file, so that libsndfile reads the
    whole frames present: the sizes in the header patched, and the file ending
    after its last whole frame. */
struct DataChunkCorrection
{
    std::vector<HeaderPatch> patches;
    std::uint64_t length = 0;
    RecoveredLength frames;
};

/** Reads the header of the open file; nothing when it is not such a file, when
    its sizes agree with the file, or when its coding is not one of whole frames
    (PCM, float, A-law, mu-law). */
std::optional<DataChunkCorrection> findDataChunkCorrection (int fileDescriptor);
} // namespace ortholume::converter
