// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/cli/Console.h"

#include "converter/platform/Terminal.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace ortholume::converter::console
{
namespace
{
// A single mutex serialises every write to stdout and stderr, together with the two counters
// below, so that text from parallel jobs and the progress line never mix within a line.
std::mutex lock;
// The width of the progress line now on stderr, so that the next print can first erase exactly
// that many characters.
std::size_t progressLineShown = 0; // characters
int outputError = 0;

void noteOutputResult (bool failed)
{
    // Only the first failure is kept. EIO is recorded when the failing call left errno at the zero
    // its caller set.
    if (failed && outputError == 0)
        outputError = errno != 0 ? errno : EIO;
}

void clearProgressLine()
{
    if (progressLineShown > 0)
    {
        std::fputs (platform::progressLineEraser (progressLineShown).c_str(), stderr);
        progressLineShown = 0;
    }
}
} // namespace

void printOutput (const std::string& text)
{
    const std::lock_guard<std::mutex> guard (lock);
    clearProgressLine();
    // stderr is flushed before stdout is written, so that the erasure reaches the terminal ahead
    // of the output text.
    std::fflush (stderr);
    errno = 0;
    noteOutputResult (std::fputs (text.c_str(), stdout) == EOF || std::fflush (stdout) == EOF);
}

void printError (const std::string& text)
{
    const std::lock_guard<std::mutex> guard (lock);
    clearProgressLine();
    std::fputs (("ortholume-convert: " + text + "\n").c_str(), stderr);
    std::fflush (stderr);
}

int finishOutput()
{
    const std::lock_guard<std::mutex> guard (lock);
    errno = 0;
    noteOutputResult (std::fflush (stdout) == EOF || std::ferror (stdout) != 0);
    return outputError;
}

void showProgressLine (const std::string& text)
{
    const std::lock_guard<std::mutex> guard (lock);
    clearProgressLine();

    if (! text.empty())
    {
        std::fputs (("\r" + text).c_str(), stderr);
        progressLineShown = text.size();
    }

    std::fflush (stderr);
}
} // namespace ortholume::converter::console
