// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/InputFile.h"

#include "converter/kernel/AmbisonicOrders.h"
#include "converter/ConversionError.h"
#include "converter/Plural.h"
#include "converter/files/SampleFormat.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace ortholume::converter
{
namespace
{
/** Coded float formats; every other coding is integers at heart and reads exactly as such. */
bool readsAsDouble (int format) noexcept
{
    // Only the coding bits matter here: lossy and float codings are decoded as doubles, and every
    // other coding is read as integers.
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III: return true;
        default: return false;
    }
}
} // namespace

InputFile::InputFile (const std::string& path)
    : file (SoundFile::openForReading (path)),
      info (file.getInfo())
{
    // The B-format flag from the WAVEX header takes part in deciding which channel counts are
    // accepted.
    bFormat = sf_command (file.get(), SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;

    if (const auto problem = describeUnconvertibleChannels (info.channels, bFormat); ! problem.empty())
        throw ConversionError (problem);

    // The 16 KiB buffer starts zero-filled, so the log is NUL-terminated where libsndfile stopped
    // writing, and c_str() passes only that text.
    std::string log (16384, '\0');
    sf_command (file.get(), SFC_GET_LOG_INFO, log.data(), (int) log.size());

    if (headerLogShowsTruncation (log.c_str()))
        throw ConversionError ("is truncated or damaged: its header announces more audio than the file holds");

    // When rawSampleCoding names a plain coding, the file's bytes are copied as they are;
    // libsndfile's byte-swap answer is part of that decision.
    if (const auto plain = rawSampleCoding (info.format, sf_command (file.get(), SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE))
    {
        raw = true;
        coding = *plain;
    }
    else
    {
        // A FLAC sample of 16 or 24 bits arrives left-justified: said so, it can be copied into FLAC of its depth.
        const auto bits = integerBitsOf (info.format);
        // An unknown bit depth (0) falls back to 32-bit integer coding.
        coding = readsAsDouble (info.format) ? nativeDoubleCoding() : nativeIntCoding (bits > 0 ? bits : 32);
    }
}

int InputFile::read (unsigned char* block, int maxFrames)
{
    // The request is clamped to the frames the header announces, so a read at the end returns 0
    // instead of calling libsndfile.
    const auto wanted = (int) std::min<sf_count_t> (maxFrames, info.frames - framesRead);

    if (wanted <= 0)
        return 0;

    sf_count_t got = 0;

    if (raw)
        got = std::max<sf_count_t> (sf_read_raw (file.get(), block, (sf_count_t) wanted * getFrameBytes()), 0) / getFrameBytes();
    else if (coding.type == SampleType::f64)
        got = sf_readf_double (file.get(), reinterpret_cast<double*> (block), wanted);
    else
        got = sf_readf_int (file.get(), reinterpret_cast<int*> (block), wanted);

    // Any short read throws; sf_error tells a library error apart from audio that simply ends
    // before the announced length.
    if (got != wanted)
    {
        const auto reason = sf_error (file.get()) != SF_ERR_NO_ERROR ? std::string (sf_strerror (file.get()))
                                                                     : std::string ("the audio ends early");
        throw ConversionError ("is truncated or damaged after " + std::to_string (framesRead + got) + " of "
                               + countOf ((std::uint64_t) info.frames, "frame") + " (" + reason + ")");
    }

    framesRead += got;
    return (int) got;
}

bool headerLogShowsTruncation (const std::string& log)
{
    // Lines such as "data : 800 (should be 500)": declared size, then what the file holds.
    std::istringstream lines (log);
    std::string line;

    while (std::getline (lines, line))
    {
        const auto should = line.find ("(should be ");
        const auto colon = line.find (':');

        // Only lines with a colon before "(should be " are parsed, so the declared size is always
        // the number after that colon.
        if (should == std::string::npos || colon == std::string::npos || colon > should)
            continue;

        const auto declared = std::strtoull (line.c_str() + colon + 1, nullptr, 10);
        // The offset of 11 is the length of "(should be ". For "data : 800 (should be 500)", 800 >
        // 500 reports truncation; a declared size below the actual one does not.
        const auto actual = std::strtoull (line.c_str() + should + 11, nullptr, 10);

        if (declared > actual)
            return true;
    }

    return false;
}
} // namespace ortholume::converter
