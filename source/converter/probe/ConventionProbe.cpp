// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/probe/ConventionProbe.h"

#include "converter/ConversionError.h"
#include "converter/Plural.h"
#include "converter/files/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ortholume::converter
{
namespace
{
// Probing reads a whole file up to this length, and beyond it this many stretches
// of a second each: a few per cent of a long conversion's reading.
constexpr double wholeFileSeconds = 20.0;
// The stretches are evenly spaced: the first starts at frame 0 and the last ends at the file's
// end.
constexpr int numStretches = 16;
constexpr double stretchSeconds = 1.0;
// Frames per sf_readf_double call; probeConvention sizes its buffer to this many frames of every
// channel.
constexpr sf_count_t framesPerRead = 4096;

/** The first-order energy ratio each convention gives. */
constexpr std::array<std::pair<SignalConvention, double>, 3> firstOrderRatios {
    { { SignalConvention::fuma, 2.0 }, { SignalConvention::sn3d, 1.0 }, { SignalConvention::n3d, 3.0 } }
};

std::string formatRatio (double ratio)
{
    // snprintf truncates rather than overrunning if a ratio ever needs more than 31 characters.
    char text[32];
    std::snprintf (text, sizeof (text), "%.2f", ratio);
    return text;
}

/** Reads up to `count` frames from where the file stands; false when it ends early. */
bool readInto (SNDFILE* file, sf_count_t count, std::vector<double>& buffer, SignalEnergy& energy)
{
    while (count > 0)
    {
        // Reads in chunks of at most framesPerRead so that each chunk fits the buffer.
        const auto wanted = std::min (count, framesPerRead);
        const auto got = sf_readf_double (file, buffer.data(), wanted);

        // A partial read still adds its frames before the early end is reported.
        if (got > 0)
            energy.add (buffer.data(), (std::size_t) got);

        // A short read means the file ended or failed, and either one stops reading.
        if (got != wanted)
            return false;

        count -= got;
    }

    return true;
}
} // namespace

const char* describeSignalConvention (SignalConvention convention) noexcept
{
    switch (convention)
    {
        case SignalConvention::fuma: return "FuMa";
        case SignalConvention::sn3d: return "AmbiX (SN3D)";
        case SignalConvention::n3d: return "N3D";
        // Breaks out to the final return, which also covers any value outside the enum.
        case SignalConvention::undetermined: break;
    }

    return "undetermined";
}

// An order of 0 from ambisonicOrderOf means the channel count is not a full-sphere one; add then
// ignores the data, and estimate says why.
SignalEnergy::SignalEnergy (int channels)
    : numChannels (channels),
      order (ambisonicOrderOf (channels))
{
}

void SignalEnergy::add (const double* interleaved, std::size_t numFrames) noexcept
{
    if (order == 0)
        return;

    // Channels of order n are (n+1)^2 - (2n+1) to (n+1)^2 - 1 in both FuMa and ACN order.
    for (std::size_t i = 0; i < numFrames; ++i)
    {
        // Frame i starts at i * numChannels in the interleaved data.
        const auto* frame = interleaved + i * (std::size_t) numChannels;
        int channel = 0;

        // `channel` carries on from one order to the next: order 1 sums channels 1 to 3, and order
        // 2 sums channels 4 to 8.
        for (int n = 0; n <= order; ++n)
        {
            double sum = 0.0;

            for (const int end = (n + 1) * (n + 1); channel < end; ++channel)
                sum += frame[channel] * frame[channel];

            energies[(std::size_t) n] += sum;
        }
    }

    frames += numFrames;
}

bool SignalEnergy::near (double ratio, double expected) noexcept
{
    // Accepts a ratio within a factor of `tolerance` either way: for an expected 2 that is about
    // 1.667 to 2.4.
    return ratio <= expected * tolerance && ratio >= expected / tolerance;
}

ConventionEstimate SignalEnergy::estimate() const
{
    ConventionEstimate result;
    result.order = order;
    result.framesAnalysed = frames;

    if (order == 0)
    {
        result.reason = "no full-sphere ambisonic order in " + countOf ((std::uint64_t) numChannels, "channel");
        return result;
    }

    if (frames < fewestFrames)
    {
        result.reason = "too short (" + countOf ((std::uint64_t) frames, "frame") + "; " + std::to_string (fewestFrames) + " needed)";
        return result;
    }

    double total = 0.0;

    for (auto energy : energies)
        total += energy;

    // Mean square over all orders, per frame, below the threshold counts as silent.
    if (total / (double) frames < quietestMeanSquare)
    {
        result.reason = "silent";
        return result;
    }

    // W alone silent would make every ratio huge or infinite, so no ratio is computed.
    if (energies[0] / (double) frames < quietestMeanSquare)
    {
        result.reason = "W is silent";
        return result;
    }

    // Index 0 stays 0, since W over W is never needed.
    for (int n = 1; n <= order; ++n)
        result.energyRatios[(size_t) n] = energies[(size_t) n] / energies[0];

    const auto ratio = result.energyRatios[1];

    // The bands 0.83–1.2, 1.67–2.4 and 2.5–3.6 do not overlap, so at most one convention matches.
    for (const auto& [convention, expected] : firstOrderRatios)
        if (near (ratio, expected))
            result.convention = convention;

    // Converted twice in the same direction, W is 3 dB off and the ratio halves or doubles.
    if (result.convention == SignalConvention::undetermined)
        result.reason = "first-order energy / W " + formatRatio (ratio) + " is near none of FuMa 2, SN3D 1, N3D 3"
                        + (near (ratio, 0.5)   ? " (0.5: AmbiX converted --to ambix once more?)"
                           : near (ratio, 4.0) ? " (4: FuMa converted --to fuma once more?)"
                                               : "");

    // `reason` stays empty only when a convention was found.
    return result;
}

ConventionEstimate probeConvention (const std::string& path)
{
    // Throws ConversionError when the file cannot be opened.
    const auto opened = SoundFile::openForReading (path);
    const auto& info = opened.getInfo();
    auto* const file = opened.get();
    SignalEnergy energy (info.channels);

    // Non-ambisonic or empty files read nothing, and the estimate gives the reason.
    if (ambisonicOrderOf (info.channels) > 0 && info.frames > 0)
    {
        std::vector<double> buffer ((size_t) (framesPerRead * info.channels));
        // Taking at least 1 keeps a zero or negative rate from making the stretches empty.
        const auto rate = (double) std::max (1, info.samplerate);
        const auto stretch = (sf_count_t) (stretchSeconds * rate);

        // Short files, and files that cannot seek, are read from the start for at most 20 seconds:
        // 960000 frames at 48000 Hz.
        if ((double) info.frames <= wholeFileSeconds * rate || ! info.seekable)
        {
            readInto (file, std::min (info.frames, (sf_count_t) (wholeFileSeconds * rate)), buffer, energy);
        }
        else
        {
            for (int k = 0; k < numStretches; ++k)
            {
                // start = (frames - stretch) * k / 15, so k = 0 gives 0 and k = 15 gives frames -
                // stretch; at 48000 Hz, 10 minutes gives about 1916800 frames between starts.
                const auto start = (info.frames - stretch) * k / (numStretches - 1);

                // A failed seek or a short read ends the sampling, and whatever energy was
                // gathered is still estimated.
                if (sf_seek (file, start, SEEK_SET) != start || ! readInto (file, stretch, buffer, energy))
                    break;
            }
        }
    }

    return energy.estimate();
}

SignalConvention signalConventionOf (Convention convention) noexcept
{
    // Every convention other than FuMa is taken as SN3D, the AmbiX normalisation.
    return convention == Convention::fuma ? SignalConvention::fuma : SignalConvention::sn3d;
}

std::string describeContradiction (const ConventionEstimate& estimate, Convention to, bool fromMark)
{
    // The input is taken to be in the opposite of the target convention.
    const auto assumed = signalConventionOf (oppositeOf (to));

    // No warning when the estimate is unclear or agrees; an N3D estimate always warns, since the
    // assumed convention is only ever FuMa or SN3D.
    if (estimate.convention == SignalConvention::undetermined || estimate.convention == assumed)
        return {};

    // Names what led to the assumed convention: the file's mark, or the --to option as given.
    const std::string cause = fromMark ? "its B-format mark" : std::string ("--to ") + (to == Convention::ambix ? "ambix" : "fuma");

    return std::string ("its signal looks like ") + describeSignalConvention (estimate.convention)
           + " (first-order energy / W " + formatRatio (estimate.energyRatios[1]) + "), but " + cause + " takes it to be "
           + conventionName (oppositeOf (to)) + "; converting anyway";
}
} // namespace ortholume::converter
