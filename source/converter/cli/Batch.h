// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/cli/CommandLine.h"
#include "converter/cli/ConversionPlan.h"

namespace ortholume::converter
{
struct BatchOutcome
{
    int converted = 0;
    int failed = 0;
};

/** Converts the plan's files on --jobs threads (one per core by default), each
    taking the next file as it finishes one. Each file's summary, warnings and
    error are printed as it ends, and a progress bar runs on a terminal. Stops
    taking files once an interruption is requested. */
BatchOutcome runConversions (const ConversionPlan& plan, const Options& options);
} // namespace ortholume::converter
