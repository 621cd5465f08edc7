// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/cli/Batch.h"

#include "converter/ConversionError.h"
#include "converter/cli/Console.h"
#include "converter/cli/Interruption.h"
#include "converter/cli/ProgressBar.h"
#include "converter/cli/Summary.h"
#include "converter/probe/ConventionProbe.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace ortholume::converter
{
namespace
{
int defaultJobs()
{
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

/** The warning to give when the signal contradicts the direction asked for (or
    implied by a B-format mark), or nothing. Never stops the conversion. */
std::string contradictionWarning (const ConversionRequest& request, bool directionGiven)
{
    if (! request.target.has_value())
        return {};

    try
    {
        const auto estimate = probeConvention (request.inputPath);

        if (const auto warning = describeContradiction (estimate, *request.target, ! directionGiven); ! warning.empty())
            return request.inputPath + ": " + warning;
    }
    catch (const std::exception&)
    {
        // An unreadable input is the conversion's to report.
    }

    return {};
}

/** Converts one file while its signal is measured on another thread: a warning
    stops nothing, so the conversion need not wait for it. The warning, if any,
    is given when the conversion ends, whether it succeeded or not. */
ConversionReport convertAndProbe (const ConversionRequest& request, bool directionGiven, ProgressCounters& progress)
{
    auto contradiction = std::async (std::launch::async, contradictionWarning, std::cref (request), directionGiven);

    auto warnOfContradiction = [&] {
        if (const auto warning = contradiction.get(); ! warning.empty())
            console::printError (warning);
    };

    try
    {
        auto report = convertFile (request, progress);
        warnOfContradiction();
        return report;
    }
    catch (...)
    {
        warnOfContradiction();
        throw;
    }
}
} // namespace

BatchOutcome runConversions (const ConversionPlan& plan, const Options& options)
{
    const auto& conversions = plan.conversions;
    const bool batch = ! options.outputDirectory.empty();
    const int numJobs = std::min ((int) conversions.size(), options.jobs > 0 ? options.jobs : defaultJobs());

    // One set of counters per job: a failed file's unread frames must still count as done.
    std::vector<std::unique_ptr<ProgressCounters>> counters;

    for (int j = 0; j < numJobs; ++j)
        counters.push_back (std::make_unique<ProgressCounters>());

    std::atomic<size_t> nextConversion { 0 };
    std::atomic<int> converted { 0 }, failures { 0 };
    std::atomic<std::uint64_t> framesSkipped { 0 };

    auto work = [&] (ProgressCounters& progress) {
        for (;;)
        {
            const auto index = nextConversion++;

            if (index >= conversions.size() || interruptionRequested())
                return;

            const auto& [request, plannedFrames] = conversions[index];
            const auto framesBefore = progress.framesDone.load();

            try
            {
                const auto report = convertAndProbe (request, options.target.has_value(), progress);
                ++converted;

                if (! options.quiet)
                    console::printOutput (batch ? formatBatchLine (request, report) : formatSummary (request, report));

                if (const auto warning = formatClippingWarning (request, report); ! warning.empty())
                    console::printError (warning);

                if (const auto warning = formatMetadataWarning (request, report); ! warning.empty())
                    console::printError (warning);
            }
            catch (const ConversionError& error)
            {
                ++failures;
                console::printError (error.what());
            }
            catch (const std::exception& error)
            {
                ++failures;
                console::printError (request.inputPath + ": " + error.what());
            }

            if (const auto read = progress.framesDone.load() - framesBefore; read < plannedFrames)
                framesSkipped += plannedFrames - read;

            ++progress.filesDone;
        }
    };

    {
        std::unique_ptr<ProgressBar> progressBar;

        if (! options.quiet && ::isatty (STDERR_FILENO))
        {
            auto sample = [&] {
                ProgressBar::State state;
                state.totalFrames = plan.totalFrames;
                state.framesDone = framesSkipped.load();

                for (const auto& job : counters)
                {
                    state.framesDone += job->framesDone.load();
                    state.filesDone += job->filesDone.load();
                }

                return state;
            };

            progressBar = std::make_unique<ProgressBar> (sample, (int) conversions.size());
        }

        std::vector<std::thread> workers;

        for (int j = 1; j < numJobs; ++j)
            workers.emplace_back (work, std::ref (*counters[(size_t) j]));

        work (*counters[0]);

        for (auto& worker : workers)
            worker.join();
    }

    return { converted.load(), failures.load() };
}
} // namespace ortholume::converter
