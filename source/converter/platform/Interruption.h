// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ortholume::converter
{
/** A request to stop (SIGINT, SIGTERM or SIGHUP; on Windows Ctrl-C, Ctrl-Break
    or the console closing) only raises a flag that the conversion loops poll
    between blocks, so every job can remove its temporary file before exiting.
    SIGXFSZ and SIGPIPE are ignored: a file-size limit or a closed pipe must turn
    into a failed write that is reported, not kill the process mid-file. */
void installSignalHandlers();

bool interruptionRequested() noexcept;

/** "interrupted by signal 2", "interrupted by Ctrl-C". */
std::string describeInterruption();

/** The exit status of an interrupted run, by the system's convention. */
int interruptedExitStatus() noexcept;

/** That convention, as the exit-status table of --help gives it. */
std::string interruptedExitStatusHelp();
} // namespace ortholume::converter
