// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/probe/Inspection.h"

#include "converter/probe/ConventionProbe.h"
#include "converter/ConversionError.h"
#include "converter/Plural.h"
#include "converter/files/SampleFormat.h"
#include "converter/files/SoundFile.h"
#include "converter/files/SpeakerLayout.h"

#include <sndfile.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace ortholume::converter
{
namespace
{
// Indexed by order, so the empty entry at 0 lets an order of 1 to 3 pick its word directly.
constexpr const char* orderNames[] = { "", "first", "second", "third" };

// What each convention gives for the energy of order n over W's (n = 1 to 3).
constexpr const char* expectedRatios[] = {
    "",
    "FuMa 2, SN3D 1, N3D 3",
    "FuMa 2 to 2.67 by direction, SN3D 1, N3D 5",
    "FuMa 2 to 3.6 by direction, SN3D 1, N3D 7",
};

// One report row: two spaces, the label left-aligned in 12 columns, then the text and a newline;
// the 16-byte buffer holds labels up to 13 characters, and every label passed here has at most 8.
std::string line (const char* label, const std::string& text)
{
    char padded[16];
    std::snprintf (padded, sizeof (padded), "  %-12s", label);
    return padded + text + "\n";
}

std::string seconds (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.2f s", value);
    return text;
}

/** The speaker layout as the text says it, and a WAV extensible format chunk's mask. */
std::string describeSpeakers (const std::string& path, SNDFILE* file, int numChannels, std::optional<std::uint32_t>& mask)
{
    // The WAV format chunk, when found, wins over libsndfile's channel map; only an extensible
    // chunk fills the caller's mask.
    if (const auto format = readWaveFormatChunk (path); format.found)
    {
        if (! format.extensible)
            return "none (plain format chunk, no speaker mask)";

        // Set before the zero test, so a mask of 0 still reaches the caller as present.
        mask = format.channelMask;

        if (format.channelMask == 0)
            return "none (extensible format chunk, mask 0)";

        char hex[16];
        std::snprintf (hex, sizeof (hex), "0x%X", format.channelMask);
        return std::string ("mask ") + hex + ": " + describeSpeakerMask (format.channelMask);
    }

    // Without a format chunk, libsndfile is asked for a channel map, one int per channel; it
    // answers SF_TRUE only when the file carries one.
    std::vector<int> map ((size_t) numChannels);

    if (sf_command (file, SFC_GET_CHANNEL_MAP_INFO, map.data(), (int) (map.size() * sizeof (int))) == SF_TRUE)
        return "layout " + describeChannelMap (map);

    return "none";
}

// A declared loudspeaker layout overrides any order the channel count implies; the mixed-order
// layout is reported only when there is no full-sphere order.
std::string describeChannels (const Inspection& inspection)
{
    auto text = std::to_string (inspection.channels) + ": ";

    if (! inspection.declaredLoudspeakers.empty())
        return text + "loudspeaker layout, not ambisonics";

    if (inspection.order > 0)
        return text + orderNames[inspection.order] + " order";

    if (! inspection.mixedOrderLayout.empty())
        return text + "FuMa's mixed-order scheme " + inspection.mixedOrderLayout + ", which is not converted";

    return text + "no full-sphere ambisonic order";
}

// For example 96000 frames at 48000 Hz gives 2.0; a rate of 0 or below gives nothing rather than a
// division by it.
std::optional<double> secondsOf (std::uint64_t frames, int sampleRate)
{
    if (sampleRate <= 0)
        return std::nullopt;

    return (double) frames / sampleRate;
}
} // namespace

std::optional<double> Inspection::seconds() const
{
    return secondsOf (frames, sampleRate);
}

std::optional<double> Inspection::secondsAnalysed() const
{
    return secondsOf (estimate.framesAnalysed, sampleRate);
}

Inspection inspect (const std::string& path)
{
    const auto file = SoundFile::openForReading (path);
    const auto& info = file.getInfo();

    Inspection inspection;
    inspection.path = path;
    // Any answer but SF_AMBISONIC_B_FORMAT counts as unmarked.
    inspection.bFormat = sf_command (file.get(), SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;
    inspection.container = describeContainer (info.format, inspection.bFormat);
    inspection.sampleFormat = describeSampleFormat (info.format);
    inspection.sampleRate = info.samplerate;
    inspection.frames = (std::uint64_t) info.frames;
    inspection.recovered = file.getRecoveredLength();
    inspection.channels = info.channels;
    inspection.order = ambisonicOrderOf (info.channels);

    // Mixed-order schemes are looked up only for a marked file whose channel count gives no
    // full-sphere order; otherwise the field stays empty.
    if (inspection.bFormat && inspection.order == 0)
        inspection.mixedOrderLayout = fumaMixedOrderLayout (info.channels);

    inspection.speakers = describeSpeakers (path, file.get(), info.channels, inspection.speakerMask);
    inspection.declaredLoudspeakers = describeDeclaredLoudspeakers (path, file.get(), info);

    // The probe is given the path, not the open file; the estimate is stored in the inspection and
    // read back through this reference.
    const auto& estimate = inspection.estimate = probeConvention (path);

    // An undetermined estimate puts its reason in the verdict; a determined one starts with the
    // convention's name, and the caveats below are appended in turn.
    inspection.verdict = estimate.convention == SignalConvention::undetermined
                             ? "undetermined: " + estimate.reason
                             : std::string (describeSignalConvention (estimate.convention));

    // Four unrelated signals of equal level (test tones, raw capsules) give N3D's ratio too.
    if (estimate.convention == SignalConvention::n3d)
        inspection.verdict += ", or not ambisonic at all (unrelated channels give the same ratio)";

    // A determined non-FuMa estimate on a marked file is flagged; for N3D this follows the caveat
    // above, so both appear.
    if (inspection.bFormat && estimate.convention != SignalConvention::undetermined && estimate.convention != SignalConvention::fuma)
        inspection.verdict += ", although the B-format mark means FuMa";

    return inspection;
}

std::string formatInspection (const Inspection& inspection)
{
    // An unknown rate is taken as 1 Hz, so that the length still reads as a number.
    const auto rate = inspection.sampleRate > 0 ? (double) inspection.sampleRate : 1.0;
    const auto& estimate = inspection.estimate;

    std::string text = inspection.path + "\n";
    text += line ("format", inspection.container + ", " + inspection.sampleFormat + ", " + std::to_string (inspection.sampleRate) + " Hz");
    text += line ("length", countOf (inspection.frames, "frame") + ", " + seconds ((double) inspection.frames / rate)
                                + (inspection.recovered.has_value() ? " (" + describeRecoveredLength (*inspection.recovered) + ")" : ""));
    text += line ("channels", describeChannels (inspection));
    text += line ("B-format", inspection.bFormat ? "marked (FuMa by definition)" : "not marked");
    text += line ("speakers", inspection.speakers);

    // Rows appear only when a first-order ratio was measured (above 0), one per order up to the
    // estimate's; only the first row carries the label and the analysed duration.
    for (int n = 1; n <= estimate.order && estimate.energyRatios[1] > 0.0; ++n)
    {
        char ratio[32];
        std::snprintf (ratio, sizeof (ratio), "%.2f", estimate.energyRatios[(size_t) n]);
        text += line (n == 1 ? "energy" : "", "order " + std::to_string (n) + " / W " + ratio + "  (" + expectedRatios[n] + ")"
                                                  + (n == 1 ? ", over " + seconds ((double) estimate.framesAnalysed / rate) : ""));
    }

    return text + line ("estimate", inspection.verdict);
}
} // namespace ortholume::converter
