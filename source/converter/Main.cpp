// SPDX-License-Identifier: GPL-3.0-or-later
// ortholume-convert: converts first-order ambisonic files between FuMa and AmbiX,
// exactly (moved channels bit for bit, scaled ones rounded once from double),
// and tells which convention a file is in.
#include "CommandLine.h"
#include "Console.h"
#include "ConventionProbe.h"
#include "ConversionError.h"
#include "ConversionPlan.h"
#include "FileConversion.h"
#include "Inspection.h"
#include "Interruption.h"
#include "ProgressBar.h"
#include "Summary.h"
#include "TemporaryOutput.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace ortholume::converter;

namespace
{
int defaultJobs()
{
    // hardware_concurrency returns 0 when the count is unknown, and max keeps the default at one
    // job.
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

/** The exit status, unless standard output failed: a run whose report was lost did not succeed. */
int finish (int status)
{
    // An output error turns success into exitSomeFilesFailed, while a failing status passes
    // through unchanged.
    if (const auto error = console::finishOutput(); error != 0)
    {
        console::printError (std::string ("standard output: write error: ") + std::strerror (error));
        return status == exitSuccess ? exitSomeFilesFailed : status;
    }

    return status;
}

int inspect (const Options& options)
{
    int status = exitSuccess;

    for (const auto& input : options.inputs)
    {
        // Each input is inspected on its own. A failing file is reported and marks the status, but
        // the files after it are still inspected.
        try
        {
            console::printOutput (inspectFile (input));
        }
        catch (const std::exception& error)
        {
            status = exitSomeFilesFailed;
            console::printError (input + ": " + error.what());
        }
    }

    return status;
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

        // The last argument is true when the command line gave no direction, so the target was
        // implied by a B-format mark.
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
    // The request is passed by reference. That holds because both paths below call get before
    // returning, so the probe ends before the request can go.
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
        // On failure, the warning is still given before the error is rethrown for the caller to
        // report.
        warnOfContradiction();
        throw;
    }
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    ConversionPlan plan;

    try
    {
        // argv + 1 skips the program name.
        options = parseCommandLine ({ argv + 1, argv + argc });

        if (options.showHelp)
        {
            console::printOutput (helpText());
            return finish (exitSuccess);
        }

        if (options.showVersion)
        {
            console::printOutput (std::string ("ortholume-convert ") + ORTHOLUME_VERSION + "\n");
            return finish (exitSuccess);
        }

        if (options.inspect)
            return finish (inspect (options));

        plan = planConversions (options);
    }
    catch (const UsageError& error)
    {
        console::printError (error.what());
        return exitUsageError;
    }

    // Any existing output stops the whole run before a single file is converted, not only the file
    // it belongs to.
    if (! plan.existingOutputs.empty())
    {
        for (const auto& output : plan.existingOutputs)
            console::printError (output + ": exists already");

        console::printError ("nothing was converted: give --overwrite to replace existing outputs");
        return finish (exitSomeFilesFailed);
    }

    // The signal handlers and the output settings are set before any worker thread starts.
    installSignalHandlers();
    TemporaryOutput::captureCreationMask();
    TemporaryOutput::setReplacesExisting (options.overwrite);

    const auto& conversions = plan.conversions;
    const bool batch = ! options.outputDirectory.empty();
    // The job count never exceeds the number of files. With 3 files on 8 cores, 3 jobs run. A jobs
    // value of 0 or less falls back to defaultJobs.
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
            // The atomic increment hands each index to exactly one job. Each job overshoots once
            // on its way out, which the size check absorbs.
            const auto index = nextConversion++;

            // Interruption is checked only between files, so no new file starts after a signal.
            if (index >= conversions.size() || interruptionRequested())
                return;

            const auto& [request, plannedFrames] = conversions[index];
            // This job's counter is read before the file starts, so what this file read can be
            // found after it ends.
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
                // Other exceptions get the input path put in front, while a ConversionError's
                // message is printed as it stands.
                ++failures;
                console::printError (request.inputPath + ": " + error.what());
            }

            // Frames a file never read are added to framesSkipped so the bar still reaches its
            // total. For example, a failure after 400 of 1000 planned frames adds 600.
            if (const auto read = progress.framesDone.load() - framesBefore; read < plannedFrames)
                framesSkipped += plannedFrames - read;

            // filesDone counts failed files too.
            ++progress.filesDone;
        }
    };

    {
        // The block ends after every worker has joined, so the progress bar is destroyed before
        // the tally and the final messages are printed.
        std::unique_ptr<ProgressBar> progressBar;

        if (! options.quiet && ::isatty (STDERR_FILENO))
        {
            // The bar's sample adds up every job's counters plus the skipped frames.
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

        // Workers start at job 1 because this thread runs job 0 itself.
        for (int j = 1; j < numJobs; ++j)
            workers.emplace_back (work, std::ref (*counters[(size_t) j]));

        work (*counters[0]);

        for (auto& worker : workers)
            worker.join();
    }

    if (batch && ! options.quiet)
        console::printOutput (formatTally (converted, failures, (int) conversions.size() - converted - failures));

    if (interruptionRequested())
    {
        console::printError ("interrupted by signal " + std::to_string (interruptingSignal())
                             + "; unfinished outputs were removed");
        // The exit status is exitInterruptedBase plus the signal number.
        return finish (exitInterruptedBase + interruptingSignal());
    }

    return finish (failures > 0 ? exitSomeFilesFailed : exitSuccess);
}
