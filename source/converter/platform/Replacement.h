// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

/** How an output is written beside its target and then put in its place in one step. */
namespace ortholume::converter::platform
{
/** Creates a new file, private and hidden, from pattern, whose six X's before
    the last suffixLength characters are replaced to make the name unique.
    Returns its descriptor and puts its name in pattern; -1 with errno. */
int createTemporaryFile (std::string& pattern, int suffixLength) noexcept;

/** Gives the file what a file that replaces `replaced` (empty: a new file)
    should have of it: its permissions, owner and group where the system has
    them. Throws ConversionError. */
void adoptAttributes (int descriptor, const std::string& replaced);

/** Renames the closed file onto the target in one step, replacing a file there
    only when allowed (EEXIST otherwise); 0, or -1 with errno. */
int moveIntoPlace (const std::string& from, const std::string& to, bool replacing) noexcept;

/** A hint that what was written may go to the disk now; see TemporaryOutput. */
void startWriteback (int descriptor) noexcept;

/** Reads, once at start-up, what new files' permissions leave out. */
void captureCreationMask() noexcept;
} // namespace ortholume::converter::platform
