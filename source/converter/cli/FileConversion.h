// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/kernel/Convention.h"

#include "engine/ConversionMode.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ortholume::converter
{
struct ConversionRequest
{
    std::string inputPath;
    std::string outputPath;

    /** The file that outputPath, a symbolic link, points to: written in place of
        the link, which stays. Empty when the output is no link. */
    std::string writtenPath;
    std::optional<Convention> source; // --from; without it, the mark or the other of --to
    bool sourceFromSignal = false; // --from auto, for an input without the B-format mark
    std::optional<Convention> target;
    std::optional<float> gainDecibels;
    unsigned mirrorAxes = 0; // MirrorAxis flags
    int outputSubtype = 0; // 0: the input's sample format
};

struct ConversionReport
{
    Convention from = Convention::fuma;
    Convention to = Convention::ambix;
    unsigned mirrorAxes = 0;

    /** With --from auto, what the input's convention was found by ("its B-format
        mark", "its signal, first-order energy / W 2.00"); empty otherwise. */
    std::string sourceFoundBy;
    bool inputIsBFormat = false;
    int inputFormat = 0;
    int outputFormat = 0;
    int numChannels = firstOrderChannels;
    bool outputIsBFormat = false;
    bool promotedToRf64 = false;
    int sampleRate = 0;
    std::uint64_t numFrames = 0;
    std::uint64_t clippedSamples = 0;

    /** What of the input's metadata the output's format cannot hold ("bext", "title", "IKEY", ...). */
    std::vector<std::string> metadataLeftOut;

    /** The input's chunks of other kinds, which are never copied ("abcd", "LIST/exif"). */
    std::vector<std::string> metadataNotCopied;

    /** Largest magnitude per output channel, in file order, after gain and before clipping. */
    std::vector<float> peaks;
};

/** Frames converted so far, for the progress display. */
struct ProgressCounters
{
    std::atomic<std::uint64_t> totalFrames { 0 };
    std::atomic<std::uint64_t> framesDone { 0 };
    std::atomic<int> filesDone { 0 };
};

/** Converts one file with the exact kernel into a temporary file that replaces
    the output only when everything succeeded. One thread reads, another
    converts and the calling thread writes. Throws ConversionError (with the file name
    and the reason) on any failure, including interruption by a signal; nothing
    is left behind then. */
ConversionReport convertFile (const ConversionRequest& request, ProgressCounters& progress);

/** The memory convertFile's blocks take for a file of these libsndfile formats,
    so that --jobs can be kept within the memory there is. */
std::uint64_t conversionBufferBytes (int numChannels, std::uint64_t numFrames, int inputFormat, int outputFormat);
} // namespace ortholume::converter
