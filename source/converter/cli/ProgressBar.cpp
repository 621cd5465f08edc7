// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/cli/ProgressBar.h"

#include "converter/cli/Console.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace ortholume::converter
{
namespace
{
constexpr int barWidth = 30;
constexpr auto redrawInterval = std::chrono::milliseconds (200);
} // namespace

// thread is declared last, so it starts only after sample, numFiles, the mutex, the condition
// variable and stopping exist for run() to use.
ProgressBar::ProgressBar (std::function<State()> sampleState, int files)
    : sample (std::move (sampleState)),
      numFiles (files),
      thread ([this] { run(); })
{
}

ProgressBar::~ProgressBar()
{
    {
        // stopping is set under the mutex so run() cannot miss it between its check and its wait;
        // the notify ends the current 200 ms wait at once.
        const std::lock_guard<std::mutex> guard (mutex);
        stopping = true;
    }

    wake.notify_all();
    // Joining before the line is cleared means the thread cannot draw the bar again after it has
    // been erased.
    thread.join();
    console::showProgressLine ({});
}

std::string ProgressBar::render (std::uint64_t framesDone, std::uint64_t totalFrames, int filesDone, int files)
{
    // For 150 of 300 frames, the fraction is 0.5: 15 '#' and 15 '.', and "50" padded to " 50%". A
    // zero total gives an empty bar at 0%.
    const double fraction = totalFrames > 0 ? std::min (1.0, (double) framesDone / (double) totalFrames) : 0.0;
    const int filled = (int) (fraction * barWidth);

    std::string line = "[" + std::string ((size_t) filled, '#') + std::string ((size_t) (barWidth - filled), '.') + "] ";
    const auto percent = std::to_string ((int) (fraction * 100.0));
    line += std::string (3 - std::min<size_t> (3, percent.size()), ' ') + percent + "%  ";
    line += std::to_string (filesDone) + "/" + std::to_string (files) + (files == 1 ? " file" : " files");
    return line;
}

void ProgressBar::run()
{
    std::unique_lock<std::mutex> guard (mutex);

    while (! stopping)
    {
        const auto state = sample();
        console::showProgressLine (render (state.framesDone, state.totalFrames, state.filesDone, numFiles));
        // The predicate makes a spurious wakeup go back to waiting; sample() runs while the mutex
        // is held.
        wake.wait_for (guard, redrawInterval, [this] { return stopping; });
    }
}
} // namespace ortholume::converter
