// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Memory.h"

#include <windows.h>

namespace ortholume::converter::platform
{
std::uint64_t availableMemoryBytes()
{
    MEMORYSTATUSEX status {};
    // dwLength must hold the structure's size before the call.
    status.dwLength = sizeof (status);
    // On failure the answer is 0.
    return GlobalMemoryStatusEx (&status) ? status.ullAvailPhys : 0;
}
} // namespace ortholume::converter::platform
