// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Terminal.h"

#include <unistd.h>

namespace ortholume::converter::platform
{
std::vector<std::string> commandLineArguments (int argc, char** argv)
{
    // Skips argv[0], the program's own name; an argc of 1 gives an empty list.
    return { argv + 1, argv + argc };
}

// Nothing to set up, since POSIX streams do no line-ending translation.
void setUpStandardStreams() noexcept {}

bool standardErrorIsTerminal() noexcept
{
    return ::isatty (STDERR_FILENO) != 0;
}

std::string progressLineEraser (std::size_t)
{
    // A carriage return, then the erase-to-end-of-line escape, so the width of what was shown is
    // not needed.
    return "\r\033[K";
}
} // namespace ortholume::converter::platform
