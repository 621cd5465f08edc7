// SPDX-License-Identifier: GPL-3.0-or-later
// ortholume-convert: converts ambisonic files of orders 1 to 3 between FuMa and AmbiX,
// exactly (moved channels bit for bit, scaled ones rounded once from double),
// and tells which convention a file is in.
#include "converter/ConversionError.h"
#include "converter/cli/Batch.h"
#include "converter/cli/CommandLine.h"
#include "converter/cli/Console.h"
#include "converter/cli/ConversionPlan.h"
#include "converter/cli/Summary.h"
#include "converter/files/TemporaryOutput.h"
#include "converter/platform/Interruption.h"
#include "converter/platform/Terminal.h"
#include "converter/probe/Inspection.h"

#include <cstring>

using namespace ortholume::converter;

namespace
{
/** The exit status, unless standard output failed: a run whose report was lost did not succeed. */
int finish (int status)
{
    // Flushing standard output is the last step of every run that reaches here, so a write error
    // found only now still turns a successful status into exitSomeFilesFailed; a status that
    // already reports a failure is kept as it is.
    if (const auto error = console::finishOutput(); error != 0)
    {
        console::printError (std::string ("standard output: write error: ") + std::strerror (error));
        return status == exitSuccess ? exitSomeFilesFailed : status;
    }

    return status;
}

int inspectAll (const Options& options)
{
    // One failed input sets the status but does not stop the loop: every later input is still
    // inspected.
    int status = exitSuccess;

    // JSON goes out object by object, so that a long list shows as it is read.
    if (options.json)
        console::printOutput ("[");

    for (size_t i = 0; i < options.inputs.size(); ++i)
    {
        const auto& input = options.inputs[i];
        // The first object follows the "[" on a new line and each later one follows a comma, so
        // the array reads "[\n{...},\n{...}\n]" with no comma before the first object or after the
        // last.
        const auto separator = i > 0 ? ",\n" : "\n";

        try
        {
            // A non-empty description from describeStreamInput becomes an exception so it takes
            // the same path as a failed inspection: the message on stderr and, under --json, an
            // error object in the array.
            if (const auto problem = describeStreamInput (input); ! problem.empty())
                throw std::runtime_error (problem);

            const auto inspection = inspect (input);
            console::printOutput (options.json ? separator + formatInspectionJson (inspection) : formatInspection (inspection));
        }
        catch (const std::exception& error)
        {
            status = exitSomeFilesFailed;
            console::printError (input + ": " + error.what());

            // Under --json a failed input still gets its own element, so the array keeps one entry
            // per input, in the order given.
            if (options.json)
                console::printOutput (separator + formatInspectionErrorJson (input, error.what()));
        }
    }

    if (options.json)
        console::printOutput ("\n]\n");

    return status;
}

} // namespace

int main (int argc, char** argv)
{
    platform::setUpStandardStreams();

    Options options;
    ConversionPlan plan;

    try
    {
        // parseCommandLine and planConversions report bad usage by throwing UsageError, caught
        // below; help, version and inspection each return before any conversion is planned.
        options = parseCommandLine (platform::commandLineArguments (argc, argv));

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
            return finish (inspectAll (options));

        plan = planConversions (options);
    }
    catch (const UsageError& error)
    {
        console::printError (error.what());
        return exitUsageError;
    }

    // Existing outputs are all listed before any job starts, so at this stage either every planned
    // conversion runs or none does.
    if (! plan.existingOutputs.empty())
    {
        for (const auto& output : plan.existingOutputs)
            console::printError (output + ": exists already");

        console::printError ("nothing was converted: give --overwrite to replace existing outputs");
        return finish (exitSomeFilesFailed);
    }

    // The signal handlers, the creation mask and the replace setting are set up only after every
    // early exit, and before runConversions, which is the part that writes files.
    installSignalHandlers();
    TemporaryOutput::captureCreationMask();
    TemporaryOutput::setReplacesExisting (options.overwrite);

    const auto outcome = runConversions (plan, options);
    const auto& [converted, failures, interrupted] = outcome;
    // Jobs the loop never reached: with 10 planned, 6 converted, 1 failed and 1 interrupted, 2
    // were not started, and the tally prints "6 converted, 1 failed, 3 not converted
    // (interrupted)".
    const auto notStarted = (int) plan.conversions.size() - converted - failures - interrupted;
    const bool batch = ! options.outputDirectory.empty();

    if (batch && ! options.quiet)
        console::printOutput (formatTally (converted, failures, interrupted + notStarted));

    // An interruption decides the exit status even when some files also failed.
    if (interruptionRequested())
    {
        console::printError (describeInterruption() + "; unfinished outputs were removed");
        return finish (interruptedExitStatus());
    }

    return finish (failures > 0 ? exitSomeFilesFailed : exitSuccess);
}
