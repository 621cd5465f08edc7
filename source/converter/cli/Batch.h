// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/cli/CommandLine.h"
#include "converter/cli/ConversionPlan.h"

#include <cstdint>
#include <vector>

namespace ortholume::converter
{
struct BatchOutcome
{
    int converted = 0;
    int failed = 0;
    int interrupted = 0; // cut off by a signal: neither converted nor failed
};

/** Converts the plan's files on --jobs threads (one per core by default), each
    taking the next file as it finishes one. Each file's summary, warnings and
    error are printed as it ends, and a progress bar runs on a terminal. Stops
    taking files once an interruption is requested. */
BatchOutcome runConversions (const ConversionPlan& plan, const Options& options);

/** How many of `jobs` fit in memory when any job may hold any file's buffers
    (the bytes of each file's): the largest files' together may take half of the
    available bytes. At least one; all of them when the memory is unknown (0). */
int jobsThatFit (int jobs, std::vector<std::uint64_t> bufferBytes, std::uint64_t availableBytes);
} // namespace ortholume::converter
