// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace ortholume::converter::platform
{
/** The command line's arguments after the program's name, in UTF-8. */
std::vector<std::string> commandLineArguments (int argc, char** argv);

/** Standard output and error write UTF-8 bytes as they are given. */
void setUpStandardStreams() noexcept;

/** Whether standard error is a terminal that shows a progress bar. */
bool standardErrorIsTerminal() noexcept;

/** What erases the progress line drawn on standard error, of the given width. */
std::string progressLineEraser (std::size_t shownCharacters);
} // namespace ortholume::converter::platform
