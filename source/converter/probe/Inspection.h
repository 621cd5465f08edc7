// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/files/SoundFile.h"
#include "converter/probe/ConventionProbe.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ortholume::converter
{
/** Everything --inspect finds out about one file, read once and then printed
    as text or as JSON. */
struct Inspection
{
    std::string path;
    std::string container; // "WAV", "B-format WAV (.amb)", "FLAC"...
    std::string sampleFormat; // "24-bit integer", "32-bit float"...
    int sampleRate = 0;
    std::uint64_t frames = 0;
    std::optional<RecoveredLength> recovered; // the header's length, when the recording was cut off
    int channels = 0;
    int order = 0; // 0: no full-sphere ambisonic order
    std::string mixedOrderLayout; // FuMa's mixed-order scheme of a marked file, or empty
    bool bFormat = false;
    std::string speakers; // the speaker layout, as the text says it
    std::optional<std::uint32_t> speakerMask; // a WAV extensible format chunk's mask
    std::string declaredLoudspeakers; // empty unless the header declares loudspeakers
    ConventionEstimate estimate;
    std::string verdict; // the estimate with the caveats that go with it

    /** Seconds of audio, or nothing when the rate is unknown. */
    std::optional<double> seconds() const;
    std::optional<double> secondsAnalysed() const;
};

/** Reads the file's header and probes its signal. Throws ConversionError when
    the file cannot be read. */
Inspection inspect (const std::string& path);

/** What --inspect prints for one file: container and sample format, rate and
    length, channels and the order they imply, the B-format mark, any speaker
    layout, and the convention the signal shows with the energy ratios behind it. */
std::string formatInspection (const Inspection& inspection);

/** The same, as one JSON object with the fields docs/converter.md lists. */
std::string formatInspectionJson (const Inspection& inspection);

/** A JSON object for a file that could not be inspected: its path and the error. */
std::string formatInspectionErrorJson (const std::string& path, const std::string& error);

/** `text` as a JSON string, quoted. Bytes that are not UTF-8 are read as
    Latin-1 and escaped (\u00XX), so that any file name gives valid JSON. */
std::string jsonString (const std::string& text);
} // namespace ortholume::converter
