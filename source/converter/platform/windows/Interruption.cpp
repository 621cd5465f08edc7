// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/platform/Interruption.h"

#include <windows.h>

#include <atomic>

namespace ortholume::converter
{
namespace
{
// What a console program stopped by Ctrl-C or Ctrl-Break ends with on Windows.
constexpr DWORD statusControlCExit = 0xC000013A;

// Set on the thread Windows starts for the event and read by every worker.
std::atomic<DWORD> receivedEvent { 0 };
std::atomic<bool> received { false };

BOOL WINAPI rememberEvent (DWORD event)
{
    if (! received.exchange (true))
        receivedEvent = event;

    // Closing the console ends the process as soon as this returns: waiting
    // here lets the jobs remove their files while main() finishes the run.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep (INFINITE);

    return TRUE;
}
} // namespace

void installSignalHandlers()
{
    SetConsoleCtrlHandler (rememberEvent, TRUE);
}

bool interruptionRequested() noexcept
{
    return received.load (std::memory_order_relaxed);
}

std::string describeInterruption()
{
    switch (receivedEvent.load())
    {
        case CTRL_C_EVENT: return "interrupted by Ctrl-C";
        case CTRL_BREAK_EVENT: return "interrupted by Ctrl-Break";
        default: return "interrupted by the console closing";
    }
}

int interruptedExitStatus() noexcept
{
    return (int) statusControlCExit;
}

std::string interruptedExitStatusHelp()
{
    return "  0xC000013A  interrupted by Ctrl-C, Ctrl-Break or the console closing (as Windows\n"
           "       reports a program stopped by Ctrl-C: -1073741510 in %ERRORLEVEL%);\n"
           "       unfinished outputs removed\n";
}
} // namespace ortholume::converter
