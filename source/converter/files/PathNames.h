// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ortholume::converter
{
/** The parts of a file's path, as the command line gives it. */
namespace pathNames
{
/** "a/b" for "a/b/take.wav", "/" for "/take.wav", "." for "take.wav". */
std::string folderOf (const std::string& path);

/** "take.wav" for "a/b/take.wav". */
std::string nameOf (const std::string& path);

/** "take" for "a/take.wav"; a hidden file's leading dot starts no extension (".amb" is a name). */
std::string stemOf (const std::string& path);

/** "wav" for "a/take.WAV" (as given: not lowered), or empty. */
std::string extensionOf (const std::string& path);
} // namespace pathNames
} // namespace ortholume::converter
