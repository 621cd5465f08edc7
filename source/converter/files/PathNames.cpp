// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/files/PathNames.h"

#include <filesystem>

namespace ortholume::converter::pathNames
{
std::string folderOf (const std::string& path)
{
    const auto folder = std::filesystem::path (path).parent_path();
    return folder.empty() ? std::string (".") : folder.string();
}

std::string nameOf (const std::string& path)
{
    return std::filesystem::path (path).filename().string();
}

std::string stemOf (const std::string& path)
{
    return std::filesystem::path (path).stem().string();
}

std::string extensionOf (const std::string& path)
{
    const auto extension = std::filesystem::path (path).extension().string();
    return extension.empty() ? extension : extension.substr (1);
}
} // namespace ortholume::converter::pathNames
