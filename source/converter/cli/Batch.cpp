// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/cli/Batch.h"

#include "converter/ConversionError.h"
#include "converter/cli/Console.h"
#include "converter/cli/ProgressBar.h"
#include "converter/cli/Summary.h"
#include "converter/platform/Interruption.h"
#include "converter/platform/Memory.h"
#include "converter/platform/Terminal.h"
#include "converter/probe/ConventionProbe.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <thread>

namespace ortholume::converter
{
namespace
{
// One job per hardware thread. hardware_concurrency may return 0 when the count is unknown, so the
// max keeps at least one job.
int defaultJobs()
{
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

// Renders a byte count for the memory note. Below 1024 MiB it gives whole mebibytes ("512 MiB");
// from there it gives gibibytes to one decimal, so 1536 MiB gives "1.5 GiB".
std::string formatBytes (std::uint64_t bytes)
{
    char text[32];
    const auto mebibytes = (double) bytes / (1 << 20);

    if (mebibytes < 1024)
        std::snprintf (text, sizeof (text), "%.0f MiB", mebibytes);
    else
        std::snprintf (text, sizeof (text), "%.1f GiB", mebibytes / 1024);

    return text;
}

/** The jobs asked for, or fewer with a note when their buffers would not fit in memory. */
int jobsWithinMemory (const ConversionPlan& plan, int jobs, bool asked)
{
    std::vector<std::uint64_t> bufferBytes;

    for (const auto& planned : plan.conversions)
        bufferBytes.push_back (planned.bufferBytes);

    const auto available = platform::availableMemoryBytes();
    const auto fitting = jobsThatFit (jobs, bufferBytes, available);

    if (fitting < jobs)
    {
        // This repeats jobsThatFit's largest-first sort on this copy, so the note names the bytes
        // of the same largest files. jobs never exceeds the file count here, because
        // runConversions caps it first, so begin() + jobs stays in range.
        std::sort (bufferBytes.begin(), bufferBytes.end(), std::greater<>());
        const auto held = std::accumulate (bufferBytes.begin(), bufferBytes.begin() + jobs, std::uint64_t { 0 });

        console::printError ("running " + std::to_string (fitting) + " jobs at once, not "
                             + (asked ? std::to_string (jobs) : "one per core (" + std::to_string (jobs) + ")") + ": "
                             + std::to_string (jobs) + " would hold about " + formatBytes (held)
                             + " of buffers, over half of the " + formatBytes (available) + " of memory available");
    }

    return fitting;
}

/** The warning to give when the signal contradicts the direction asked for (or
    implied by a B-format mark), or nothing. Never stops the conversion. */
std::string contradictionWarning (const ConversionRequest& request, bool directionGiven)
{
    // The probe's warning speaks of FuMa taken for AmbiX and back.
    if (! request.target.has_value() || *request.target == Convention::n3d || request.source != oppositeOf (*request.target)
        || request.sourceFromSignal)
        return {};

    try
    {
        // Runs on the thread std::async started, reading the input apart from the conversion. Any
        // std::exception it throws is dropped, which leaves the unreadable file for the conversion
        // to report.
        const auto estimate = probeConvention (request.inputPath);

        // `! directionGiven` tells describeContradiction that the direction was implied rather
        // than asked for with --to.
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
    // std::cref passes the request by reference instead of copying it. The reference stays valid
    // because both paths below call get() before this function returns.
    auto contradiction = std::async (std::launch::async, contradictionWarning, std::cref (request), directionGiven);

    // get() waits for the probe to finish. Each path calls it exactly once, since a future's value
    // can be taken only once.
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
        // The warning is still printed when the conversion throws; the exception then goes on to
        // runConversions' handlers.
        warnOfContradiction();
        throw;
    }
}
} // namespace

BatchOutcome runConversions (const ConversionPlan& plan, const Options& options)
{
    const auto& conversions = plan.conversions;
    // An output directory makes this a batch: each file gets one line rather than a full summary.
    const bool batch = ! options.outputDirectory.empty();
    // The job count is the smallest of the file count, --jobs and one per core, then cut further
    // to fit memory. The last argument tells the note whether --jobs was given. Example: 3 files
    // with --jobs 8 give 3 jobs.
    const int numJobs = jobsWithinMemory (plan, std::min ((int) conversions.size(), options.jobs > 0 ? options.jobs : defaultJobs()),
                                          options.jobs > 0);

    // One set of counters per job: a failed file's unread frames must still count as done.
    std::vector<std::unique_ptr<ProgressCounters>> counters;

    // Each counter set is held through unique_ptr, so its address stays fixed while the vector
    // grows. The workers and the bar's sampler refer to these addresses.
    for (int j = 0; j < numJobs; ++j)
        counters.push_back (std::make_unique<ProgressCounters>());

    std::atomic<size_t> nextConversion { 0 };
    std::atomic<int> converted { 0 }, failures { 0 }, interrupted { 0 };
    std::atomic<std::uint64_t> framesSkipped { 0 };

    auto work = [&] (ProgressCounters& progress) {
        for (;;)
        {
            // The atomic post-increment hands each index to exactly one worker. An index past the
            // end only ends the loop.
            const auto index = nextConversion++;

            // An interruption keeps this worker from starting another file.
            if (index >= conversions.size() || interruptionRequested())
                return;

            const auto& request = conversions[index].request;
            const auto plannedFrames = conversions[index].numFrames;
            // A job's counters run on across the files it takes, so the frames read for this file
            // are the difference from this value.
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
                // A failure seen while an interruption is requested counts as interrupted, not
                // failed. A ConversionError's message is printed alone; other exceptions get the
                // input path put in front.
                ++(interruptionRequested() ? interrupted : failures);
                console::printError (error.what());
            }
            catch (const std::exception& error)
            {
                ++(interruptionRequested() ? interrupted : failures);
                console::printError (request.inputPath + ": " + error.what());
            }

            // Frames a failed or short file never read are added as skipped, so the bar still
            // reaches its total. Example: 1000 planned and 300 read gives 700 skipped.
            if (const auto read = progress.framesDone.load() - framesBefore; read < plannedFrames)
                framesSkipped += plannedFrames - read;

            // Counted whether or not the file converted.
            ++progress.filesDone;
        }
    };

    {
        std::unique_ptr<ProgressBar> progressBar;

        // The bar is shown only on a terminal and without --quiet. Each time its sampler is
        // called, it sums every job's atomics plus the skipped frames.
        if (! options.quiet && platform::standardErrorIsTerminal())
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

        // Workers run jobs 1 to numJobs − 1, and this thread does job 0 itself, so numJobs threads
        // work in all.
        for (int j = 1; j < numJobs; ++j)
            workers.emplace_back (work, std::ref (*counters[(size_t) j]));

        work (*counters[0]);

        // Joining inside the block means the progress bar is destroyed only after every worker has
        // finished, and before the counts are read.
        for (auto& worker : workers)
            worker.join();
    }

    return { converted.load(), failures.load(), interrupted.load() };
}

// bufferBytes is taken by value, so sorting it leaves the caller's list as it was.
int jobsThatFit (int jobs, std::vector<std::uint64_t> bufferBytes, std::uint64_t availableBytes)
{
    if (availableBytes == 0)
        return jobs;

    // Largest first, because the worst case is the biggest files all being converted at once.
    std::sort (bufferBytes.begin(), bufferBytes.end(), std::greater<>());
    std::uint64_t held = 0;

    // The loop also stops at the file count, since jobs beyond the number of files hold no more
    // buffers.
    for (int job = 0; job < jobs && job < (int) bufferBytes.size(); ++job)
    {
        held += bufferBytes[(size_t) job];

        // `job` is the number of jobs that fitted before this one, and max keeps at least 1.
        // Example: with 8 GiB available (half is 4), buffers of 3, 2 and 1 GiB and 3 jobs, 3 fits
        // but 3 + 2 = 5 does not, so the answer is 1. A first buffer that alone exceeds half also
        // gives 1.
        if (held > availableBytes / 2)
            return std::max (1, job);
    }

    return jobs;
}
} // namespace ortholume::converter
