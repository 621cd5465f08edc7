// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/cli/CommandLine.h"
#include "converter/cli/FileConversion.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ortholume::converter
{
struct PlannedConversion
{
    ConversionRequest request;

    /** From the header; 0 when the header could not be read (the conversion
        itself then reports why). */
    std::uint64_t numFrames = 0;

    /** The memory its conversion's blocks take (conversionBufferBytes); 0 when unknown. */
    std::uint64_t bufferBytes = 0;
};

struct ConversionPlan
{
    std::vector<PlannedConversion> conversions;
    std::uint64_t totalFrames = 0;

    /** Outputs that exist already while --overwrite was not given: nothing may run. */
    std::vector<std::string> existingOutputs;
};

/** Reads every input's header and settles everything that can be settled before
    any audio is read: each file's direction and output name and format, output
    names that collide, name an input or a folder, are too long or sit in a folder
    that is missing. Throws UsageError for any such mistake. An input whose header
    cannot be read is still planned: its conversion fails with the reason. */
ConversionPlan planConversions (const Options& options);

/** What is wrong with an input that is a pipe, a device or a socket ("is a pipe;
    ortholume-convert reads only files, ..."), or empty for anything else. Such
    an input has no length to plan with, and opening a pipe waits for a writer. */
std::string describeStreamInput (const std::string& input);
} // namespace ortholume::converter
