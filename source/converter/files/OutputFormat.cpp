// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/OutputFormat.h"

#include "converter/kernel/AmbisonicOrders.h"
#include "converter/ConversionError.h"
#include "converter/files/PathNames.h"
#include "converter/files/SampleFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace ortholume::converter
{
namespace
{
/** Format names, for --format and for output names' extensions alike, so that
    the two never disagree: the seven formats first, then other names in use. */
struct FormatName
{
    // Entries are matched against a lowered name, so each name here must be lower case; several
    // names may share one container.
    const char* name;
    // libsndfile container type bits, ORed later with a sample subtype.
    int container;
    const char* extension; // what --format NAME writes
};

// Order matters: the first numMainFormats entries are listed as the main names and the rest as
// aliases, and findFormat returns the first match.
constexpr FormatName formatNames[] = {
    { "wav", SF_FORMAT_WAV, "wav" },
    { "amb", SF_FORMAT_WAVEX, "amb" },
    { "w64", SF_FORMAT_W64, "w64" },
    { "rf64", SF_FORMAT_RF64, "rf64" },
    { "caf", SF_FORMAT_CAF, "caf" },
    { "aiff", SF_FORMAT_AIFF, "aiff" },
    { "flac", SF_FORMAT_FLAC, "flac" },
    { "wave", SF_FORMAT_WAV, "wav" },
    { "bwf", SF_FORMAT_WAV, "bwf" },
    { "aif", SF_FORMAT_AIFF, "aif" },
    { "aifc", SF_FORMAT_AIFF, "aifc" },
};

// Must equal the number of leading main entries in formatNames; describeFormatNames splits the
// list at this index.
constexpr size_t numMainFormats = 7;

std::string lowerCase (std::string text)
{
    // Each char goes to tolower through unsigned char, so bytes above 127 never reach it as
    // negative values.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// A linear search over formatNames on the lowered name; nullptr when nothing matches.
const FormatName* findFormat (const std::string& name)
{
    const auto lowered = lowerCase (name);

    for (const auto& format : formatNames)
        if (lowered == format.name)
            return &format;

    return nullptr;
}

// 0 means no known container; chooseOutputFormat tests for that value.
int containerForExtension (const std::string& extension)
{
    const auto* format = findFormat (extension);
    return format != nullptr ? format->container : 0;
}

/** "a", "a or b", "a, b or c". */
std::string listOf (const std::vector<std::string>& items, const std::string& lastJoin)
{
    std::string text;

    // For {"a", "b", "c"} with "or": i = 0 adds "a", i = 1 adds ", b", i = 2 adds " or c". One
    // item comes back alone, and none gives an empty string.
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : (i + 1 == items.size() ? " " + lastJoin + " " : ", ")) + items[i];

    return text;
}

// Used only to estimate the audio size; float, 32-bit and any other subtype, coded ones included,
// count as 4 bytes.
int bytesPerSample (int subtype) noexcept
{
    switch (subtype)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 4;
    }
}

// Asks libsndfile whether it accepts this container, subtype and channel count, probing with a
// fixed 48000 Hz rate.
bool canHold (int format, int numChannels)
{
    SF_INFO probe {};
    probe.format = format;
    probe.channels = numChannels;
    probe.samplerate = 48000;
    return sf_format_check (&probe) == SF_TRUE;
}

struct BitsChoice
{
    const char* name;
    int subtype;
};

// The names are the exact --bits spellings that subtypeForBits matches, and their order is the
// order in which adviceFor suggests them.
constexpr BitsChoice bitsChoices[] = { { "16", SF_FORMAT_PCM_16 }, { "24", SF_FORMAT_PCM_24 }, { "32", SF_FORMAT_PCM_32 }, { "float", SF_FORMAT_FLOAT }, { "double", SF_FORMAT_DOUBLE } };

/** What the container holds, and what to do instead. */
std::string adviceFor (int container, int numChannels, int subtype)
{
    // choices collects "--bits X" suggestions; integerBits and floatBits collect the widths for
    // the "holds" wording.
    std::vector<std::string> choices, integerBits, floatBits;

    for (const auto& choice : bitsChoices)
    {
        if (! canHold (container | choice.subtype, numChannels))
            continue;

        choices.push_back (std::string ("--bits ") + choice.name);
        const bool isFloat = choice.subtype == SF_FORMAT_FLOAT || choice.subtype == SF_FORMAT_DOUBLE;
        (isFloat ? floatBits : integerBits).push_back (choice.subtype == SF_FORMAT_DOUBLE ? "64" : isFloat ? "32"
                                                                                                           : choice.name);
    }

    // The container takes none of the five choices at this channel count.
    if (choices.empty())
        return "choose another output format";

    // "16- and 24-bit integers", "32- and 64-bit floats".
    auto held = [] (std::vector<std::string> bits, const std::string& kind) {
        // Every width but the last gets a hyphen: {"16", "24"} becomes "16-", "24", and then "16-
        // and 24-bit integers"; a lone {"32"} gives "32-bit floats".
        for (size_t i = 0; i + 1 < bits.size(); ++i)
            bits[i] += "-";

        return bits.empty() ? std::string() : listOf (bits, "and") + "-bit " + kind;
    };

    std::vector<std::string> holds;

    for (const auto& kind : { held (integerBits, "integers"), held (floatBits, "floats") })
        if (! kind.empty())
            holds.push_back (kind);

    // When a float was asked for and the container holds no float width, the advice names the
    // containers that do.
    const bool floatAsked = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;

    return "use " + listOf (choices, "or") + " (" + describeContainer (container, false) + " holds " + listOf (holds, "and")
           + " only), or " + (floatAsked && floatBits.empty() ? ".wav, .w64, .rf64 or .caf, which hold floats" : "another output format");
}
} // namespace

// The match is exact and case-sensitive, so "Float" gives 0.
int subtypeForBits (const std::string& bits) noexcept
{
    for (const auto& choice : bitsChoices)
        if (bits == choice.name)
            return choice.subtype;

    return 0;
}

std::string lowerCaseExtension (const std::string& path)
{
    return lowerCase (pathNames::extensionOf (path));
}

// "wave" gives "wav" and "BWF" gives "bwf", because findFormat lowers the name first.
std::string formatExtensionFor (const std::string& name)
{
    const auto* format = findFormat (name);
    return format != nullptr ? format->extension : std::string();
}

// Entries before numMainFormats go to the main list and the rest follow "also".
std::string describeFormatNames (const std::string& prefix)
{
    std::vector<std::string> main, others;

    for (size_t i = 0; i < std::size (formatNames); ++i)
        (i < numMainFormats ? main : others).push_back (prefix + formatNames[i].name);

    return listOf (main, "or") + " (in any case; also " + listOf (others, "or") + ")";
}

OutputFormat chooseOutputFormat (const std::string& outputPath, int inputFormat, int numChannels,
                                 Convention outputConvention, int requestedSubtype, std::uint64_t numFrames)
{
    // The extension is lowered, so "TAKE.WAV" finds the wav entry.
    const auto extension = lowerCaseExtension (outputPath);
    int container = containerForExtension (extension);

    // Tested before container == 0, so a name with no extension gets its own message instead of
    // the unknown-format one.
    if (extension.empty())
        throw ConversionError ("has no extension to tell its format; end the name in " + describeFormatNames ("."));

    if (container == 0)
        throw ConversionError ("has an output name whose format is unknown (\"." + extension + "\"); use "
                               + describeFormatNames ("."));

    // FLAC's frame header counts at most eight channels.
    if (container == SF_FORMAT_FLAC && numChannels > 8)
        throw ConversionError ("cannot be written as FLAC: FLAC holds at most 8 channels, and the input has "
                               + std::to_string (numChannels)
                               + (ambisonicOrderOf (numChannels) == 2   ? " (second order)"
                                  : ambisonicOrderOf (numChannels) == 3 ? " (third order)"
                                                                        : "")
                               + "; use .wav, .w64, .rf64, .caf or .aiff");

    // Starts with bFormat, promotedToRf64 and rewriteRf64FormatChunk false; the steps below set
    // them.
    OutputFormat result;
    result.numChannels = numChannels;

    // WAVEX comes only from a .amb name in formatNames.
    if (container == SF_FORMAT_WAVEX)
    {
        // .amb is FuMa by definition; AmbiX inside it would be read back wrongly.
        if (outputConvention != Convention::fuma)
            throw ConversionError (std::string ("cannot be written as ") + conventionName (outputConvention)
                                   + " to a .amb name: .amb files are FuMa; use .wav");

        result.bFormat = true;
    }

    // With no --bits, the input's own subtype is kept; a 24-bit FLAC input gives PCM_24.
    int subtype = requestedSubtype != 0 ? requestedSubtype : (inputFormat & SF_FORMAT_SUBMASK);

    // WAV keeps 8-bit samples unsigned, AIFF signed: follow the container.
    if (subtype == SF_FORMAT_PCM_S8 && ! canHold (container | subtype, numChannels))
        subtype = SF_FORMAT_PCM_U8;
    else if (subtype == SF_FORMAT_PCM_U8 && ! canHold (container | subtype, numChannels))
        subtype = SF_FORMAT_PCM_S8;

    // Computed in 64 bits; 200,000,000 frames × 9 channels × 3 bytes = 5,400,000,000 bytes, which
    // is over the 4,293,918,719-byte limit.
    const auto audioBytes = numFrames * numChannels * (std::uint64_t) bytesPerSample (subtype);

    // W64, RF64, CAF and FLAC pass this test unchanged.
    if (audioBytes > largestClassicFileAudioBytes)
    {
        if (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX)
        {
            // A .amb name is promoted too; bFormat stays set, so the RF64 rewrite marks it as
            // B-format.
            container = SF_FORMAT_RF64;
            result.promotedToRf64 = true;
        }
        else if (container == SF_FORMAT_AIFF)
        {
            throw ConversionError ("is too large for AIFF (over 4 GiB of audio); use .w64, .rf64 or .caf");
        }
    }

    // Float in WAV needs an extensible format chunk (readers warn about the short
    // one libsndfile writes for plain WAV); its speaker mask is cleared afterwards.
    const bool floatWav = container == SF_FORMAT_WAV && (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE);

    // Switching to WAVEX makes the canHold check below and the written header use the extensible
    // form.
    if (floatWav)
        container = SF_FORMAT_WAVEX;

    // The final check runs after every substitution, so adviceFor sees the container actually
    // chosen.
    if (! canHold (container | subtype, numChannels))
        throw ConversionError ("cannot be written as " + describeSampleFormat (subtype) + " in "
                               + describeContainer (container, false) + "; " + adviceFor (container, numChannels, subtype));

    result.sndfileFormat = container | subtype;
    // A .amb name that stays WAVEX is not rewritten here; OutputFile marks it through libsndfile
    // instead.
    result.rewriteRf64FormatChunk = container == SF_FORMAT_RF64 || floatWav;
    return result;
}
} // namespace ortholume::converter
