// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/PathNames.h"

#include "converter/platform/Paths.h"

namespace ortholume::converter::pathNames
{
std::string folderOf (const std::string& path)
{
    // A bare name has an empty parent path, which is reported as ".".
    const auto folder = platform::pathOf (path).parent_path();
    return folder.empty() ? std::string (".") : platform::nameOf (folder);
}

std::string nameOf (const std::string& path)
{
    return platform::nameOf (platform::pathOf (path).filename());
}

std::string stemOf (const std::string& path)
{
    return platform::nameOf (platform::pathOf (path).stem());
}

std::string extensionOf (const std::string& path)
{
    // extension() keeps the leading dot, which substr removes; no extension, or a hidden name such
    // as ".amb", gives empty.
    const auto extension = platform::nameOf (platform::pathOf (path).extension());
    return extension.empty() ? extension : extension.substr (1);
}
} // namespace ortholume::converter::pathNames
