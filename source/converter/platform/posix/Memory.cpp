// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Memory.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace ortholume::converter::platform
{
std::uint64_t availableMemoryBytes()
{
    // MemAvailable counts the page cache that can be given back, and a
    // container's own limit may be lower.
    std::uint64_t available = 0;
    std::ifstream meminfo ("/proc/meminfo");
    std::string key, rest;
    std::uint64_t kibibytes = 0;

    while (available == 0 && meminfo >> key >> kibibytes && std::getline (meminfo, rest))
        if (key == "MemAvailable:")
            available = kibibytes * 1024;

    if (available == 0)
        if (const auto pages = ::sysconf (_SC_AVPHYS_PAGES), pageSize = ::sysconf (_SC_PAGESIZE); pages > 0 && pageSize > 0)
            available = (std::uint64_t) pages * (std::uint64_t) pageSize;

    std::uint64_t limit = 0, used = 0;

    if (std::ifstream ("/sys/fs/cgroup/memory.max") >> limit && std::ifstream ("/sys/fs/cgroup/memory.current") >> used)
        available = std::min (available, limit > used ? limit - used : 0);

    return available;
}
} // namespace ortholume::converter::platform
