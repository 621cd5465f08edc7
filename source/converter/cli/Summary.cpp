// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/cli/Summary.h"

#include "converter/Plural.h"
#include "converter/kernel/AmbisonicOrders.h"
#include "converter/kernel/ChannelMap.h"
#include "converter/files/SampleFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace ortholume::converter
{
namespace
{
std::string formatGain (float decibels)
{
    char text[32];
    // The "+" flag always prints a sign: 6 gives "+6.0 dB", -3 gives "-3.0 dB".
    std::snprintf (text, sizeof (text), "%+.1f dB", (double) decibels);
    return text;
}

/** What else the line should say of the audio: that it is copied exactly (the
    same convention, nothing changing the samples), or which axes are mirrored. */
std::string directionNote (const ConversionRequest& request, const ConversionReport& report)
{
    std::string text = report.sourceFoundBy.empty() ? std::string() : std::string (" (found by ") + report.sourceFoundBy + ")";
    // Only the sample-coding bits are compared, so 24-bit WAV to 24-bit AIFF counts as the same
    // samples even though the containers differ.
    const bool sameSamples = (report.inputFormat & SF_FORMAT_SUBMASK) == (report.outputFormat & SF_FORMAT_SUBMASK);

    // The exact-copy note needs all four conditions; any --gain, even 0 dB, rules it out because
    // only its presence is tested.
    if (report.from == report.to && report.mirrorAxes == 0 && ! request.gainDecibels.has_value() && sameSamples)
        text += " (the same convention: audio copied exactly)";

    if (report.mirrorAxes != 0)
    {
        text += ", mirrored";

        // The mirrorAxes bits are listed in x, y, z order: mirrorX together with mirrorZ gives ",
        // mirrored x z".
        for (const auto& [axis, name] : { std::pair { mirrorX, " x" }, std::pair { mirrorY, " y" }, std::pair { mirrorZ, " z" } })
            if ((report.mirrorAxes & axis) != 0)
                text += name;
    }

    return text;
}
} // namespace

std::string formatPeak (float peak)
{
    // The negated test also sends zero, negative values and NaN to "-inf dB"; a peak of 0.5 gives
    // 20·log10(0.5), printed "-6.0 dB".
    if (! (peak > 0.0f))
        return "-inf dB";

    char text[32];
    std::snprintf (text, sizeof (text), "%.1f dB", 20.0 * std::log10 ((double) peak));
    return text;
}

std::string formatSummary (const ConversionRequest& request, const ConversionReport& report)
{
    char duration[32];
    // A sample rate of 0 prints "0.00 s" instead of dividing by zero; 96000 frames at 48000 Hz
    // give "2.00 s".
    std::snprintf (duration, sizeof (duration), "%.2f s",
                   report.sampleRate > 0 ? (double) report.numFrames / report.sampleRate : 0.0);

    std::string text = request.inputPath + " -> " + request.outputPath + "\n";
    text += "  " + std::string (conventionName (report.from)) + " " + describeContainer (report.inputFormat, report.inputIsBFormat)
            + ", " + describeSampleFormat (report.inputFormat) + " -> " + conventionName (report.to) + " "
            + describeContainer (report.outputFormat, report.outputIsBFormat) + ", " + describeSampleFormat (report.outputFormat)
            + (report.promotedToRf64 ? " (RF64: over 4 GiB)" : "") + directionNote (request, report) + "\n";
    text += "  " + std::to_string (report.sampleRate) + " Hz, " + countOf (report.numFrames, "frame") + ", " + duration
            + (request.gainDecibels.has_value() ? ", gain " + formatGain (*request.gainDecibels) : std::string()) + "\n";
    text += "  peak";

    // There is one peak per output channel, labelled in the output's convention; a channel with no
    // recorded peak is shown as 0, that is "-inf dB".
    for (size_t c = 0; c < (size_t) report.numChannels; ++c)
        text += std::string ("  ") + channelLetter (report.to, (int) c) + " "
                + formatPeak (c < report.peaks.size() ? report.peaks[c] : 0.0f);

    return text + "\n";
}

std::string formatBatchLine (const ConversionRequest& request, const ConversionReport& report)
{
    char duration[32];
    std::snprintf (duration, sizeof (duration), "%.2f s",
                   report.sampleRate > 0 ? (double) report.numFrames / report.sampleRate : 0.0);

    float peak = 0.0f;

    // The batch line reports only the loudest channel's peak.
    for (auto channelPeak : report.peaks)
        peak = std::max (peak, channelPeak);

    return request.inputPath + " -> " + request.outputPath + ": " + conventionName (report.from) + " -> " + conventionName (report.to)
           + directionNote (request, report) + ", " + describeContainer (report.outputFormat, report.outputIsBFormat) + " "
           + describeSampleFormat (report.outputFormat) + ", " + duration + ", peak " + formatPeak (peak) + "\n";
}

std::string formatTally (int converted, int failed, int notConverted)
{
    // The interruption part appears only when something was left undone: (199, 1, 0) gives "199
    // converted, 1 failed\n".
    return std::to_string (converted) + " converted, " + std::to_string (failed) + " failed"
           + (notConverted > 0 ? ", " + std::to_string (notConverted) + " not converted (interrupted)" : std::string()) + "\n";
}

std::string formatClippingWarning (const ConversionRequest& request, const ConversionReport& report)
{
    if (report.clippedSamples == 0)
        return {};

    // FLAC holds no float samples: there, only a lower level keeps the peaks.
    const bool holdsFloat = (report.outputFormat & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC;

    return request.outputPath + ": " + countOf (report.clippedSamples, "sample") + " clipped at full scale; "
           + (holdsFloat ? "use --float, or lower the level with --gain (for example --gain -3)"
                         : "lower the level with --gain (for example --gain -3)");
}

std::string formatMetadataWarning (const ConversionRequest& request, const ConversionReport& report)
{
    // Names come from the input: a file of a thousand kinds gets a line, not a page.
    auto list = [] (const std::vector<std::string>& names, const char* quote) {
        // The count of names is capped: 30 names print the first 24 followed by " and 6 more".
        constexpr std::size_t mostNames = 24;
        std::string text;

        for (std::size_t i = 0; i < names.size() && i < mostNames; ++i)
            text += (i == 0 ? "" : ", ") + (quote + names[i] + quote);

        return names.size() > mostNames ? text + " and " + std::to_string (names.size() - mostNames) + " more" : text;
    };

    std::string warning;

    if (! report.metadataLeftOut.empty())
        warning = describeContainer (report.outputFormat, report.outputIsBFormat) + " cannot hold the input's "
                  + list (report.metadataLeftOut, "") + "; left out";

    if (! report.metadataNotCopied.empty())
        warning += (warning.empty() ? "the input's chunks " : "; its chunks ") + list (report.metadataNotCopied, "'")
                   + " are not copied";

    // The result is empty when nothing was lost, so callers can test it before printing.
    return warning.empty() ? warning : request.outputPath + ": " + warning;
}
} // namespace ortholume::converter
