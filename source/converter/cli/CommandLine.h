// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/kernel/Convention.h"

#include <optional>
#include <string>
#include <vector>

namespace ortholume::converter
{
/** Exit statuses, as documented in --help. */
enum ExitStatus
{
    exitSuccess = 0,
    exitSomeFilesFailed = 1,
    exitUsageError = 2, // interrupted: interruptedExitStatus()
};

struct Options
{
    std::optional<Convention> source; // --from
    bool sourceFromSignal = false; // --from auto: each file's mark, else its signal
    std::optional<Convention> target;
    std::optional<float> gainDecibels;
    unsigned mirrorAxes = 0; // MirrorAxis flags of --mirror
    int outputSubtype = 0; // libsndfile sample subtype from --bits or --float; 0: the input's
    std::string outputFile;
    std::string outputDirectory;
    std::string batchFormat; // --format: the extension of every batch output, or empty
    bool overwrite = false;
    bool ignoreSpeakerLayout = false; // convert inputs whose header declares loudspeakers as B-format
    bool inspect = false;
    bool json = false; // --inspect prints JSON
    int jobs = 0; // 0: one per core
    bool quiet = false;
    bool showHelp = false;
    bool showVersion = false;
    std::vector<std::string> inputs;
};

/** Parses the arguments after the program name. Throws UsageError. */
Options parseCommandLine (const std::vector<std::string>& arguments);

std::string helpText();

/** Output path for an input in batch mode: the same name in the output folder,
    with the extension given by --format if any; without it, a B-format .amb going
    to AmbiX becomes .wav (.amb means FuMa). */
std::string batchOutputPath (const std::string& outputDirectory, const std::string& inputPath, bool toAmbix,
                             const std::string& format = {});
} // namespace ortholume::converter
