// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/cli/ConversionPlan.h"

#include "converter/kernel/AmbisonicOrders.h"
#include "converter/ConversionError.h"
#include "converter/files/OutputFormat.h"
#include "converter/files/PathNames.h"
#include "converter/files/SoundFile.h"
#include "converter/files/SpeakerLayout.h"
#include "converter/platform/Files.h"
#include "converter/platform/Paths.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace ortholume::converter
{
namespace
{
// The parts of an input's header that planOne needs: the libsndfile info, whether the WAVE header
// carries the B-format ambisonic mark, and any loudspeaker layout it declares.
struct Header
{
    SF_INFO info {};
    bool bFormat = false;
    std::string loudspeakers; // what the header declares, if anything
};

// Returns nothing when the file cannot be opened as sound, so the input is still planned and its
// conversion reports why.
std::optional<Header> readHeader (const std::string& path)
{
    const auto file = SoundFile::openForReadingIfPossible (path);

    if (! file)
        return std::nullopt;

    Header header;
    header.info = file.getInfo();
    // Only the answer SF_AMBISONIC_B_FORMAT counts as marked; any other answer leaves the input
    // unmarked.
    header.bFormat = sf_command (file.get(), SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;
    header.loudspeakers = describeDeclaredLoudspeakers (path, file.get(), header.info);
    return header;
}

/** The file an output that is a symbolic link stands for: its bytes are written
    there, so that the link stays a link. Empty for an output that is no link. */
std::string linkTarget (const std::string& output)
{
    if (! platform::isSymbolicLink (output))
        return {};

    std::error_code error;
    // Each call given an error_code overwrites it, so the checks below test the result of
    // canonical. read_symlink only supplies the text for the messages.
    const auto pointsTo = platform::nameOf (std::filesystem::read_symlink (platform::pathOf (output), error));
    // canonical follows every link in the chain, so a link to a link resolves to the final file.
    const auto target = std::filesystem::canonical (platform::pathOf (output), error);

    if (error == std::errc::no_such_file_or_directory)
        throw UsageError (output + ": is a symbolic link to " + pointsTo + ", which does not exist");

    if (error)
        throw UsageError (output + ": is a symbolic link to " + pointsTo + ", which cannot be followed: " + error.message());

    return platform::nameOf (target);
}

/** The output's folder exists, the output is not a folder, and its name fits the file system. */
void checkOutputPlace (const std::string& output)
{
    // A trailing separator or an existing folder makes the name a folder. back() assumes that the
    // output name is not empty.
    if (platform::isSeparator (output.back()) || platform::kindOf (output) == platform::FileKind::folder)
        throw UsageError (output + ": is a folder, not a name for the output file (a folder of outputs is --output-dir)");

    const auto folder = pathNames::folderOf (output);

    // For a missing folder, the message uses errno as the lookup left it. A folder path that
    // exists as something else reports ENOTDIR.
    if (const auto kind = platform::kindOf (folder); kind != platform::FileKind::folder)
        throw UsageError (output + ": cannot be written there: " + std::strerror (kind == platform::FileKind::missing ? errno : ENOTDIR));

    const auto longest = platform::longestName (folder);

    // The limit is that of the folder's file system, in platform::nameLengthUnit, so a name 300
    // long against a limit of 255 is refused before any audio is read.
    if (const auto length = platform::nameLength (pathNames::nameOf (output)); length > longest)
        throw UsageError (output + ": the name is too long for its file system (" + std::to_string (length) + " "
                          + platform::nameLengthUnit + "; at most " + std::to_string (longest) + ")");
}

/** Direction, name and format: whatever the header and the command line settle. */
PlannedConversion planOne (const Options& options, const std::string& input)
{
    // The request starts as a copy of the options; the header may then settle its source and
    // target, and the output name comes from --output or from batchOutputPath.
    PlannedConversion planned;
    auto& request = planned.request;
    request.inputPath = input;
    request.source = options.source;
    request.sourceFromSignal = options.sourceFromSignal;
    request.target = options.target;
    request.mirrorAxes = options.mirrorAxes;
    request.gainDecibels = options.gainDecibels;
    request.outputSubtype = options.outputSubtype;

    // This is refused before readHeader opens the input.
    if (const auto problem = describeStreamInput (input); ! problem.empty())
        throw UsageError (input + ": " + problem);

    // A folder has no sound to name an output after; its conversion says what it is.
    if (platform::kindOf (input) == platform::FileKind::folder)
    {
        // A folder is named as if it were going to AmbiX, with no --format, and none of the
        // header, place or format checks below apply to it.
        request.outputPath = options.outputFile.empty() ? batchOutputPath (options.outputDirectory, input, true) : options.outputFile;
        return planned;
    }

    const auto header = readHeader (input);

    // A declared loudspeaker layout stops the plan unless --ignore-speaker-layout is given,
    // whatever --from says.
    if (header.has_value() && ! header->loudspeakers.empty() && ! options.ignoreSpeakerLayout)
        throw UsageError (input + ": declares the loudspeaker layout " + header->loudspeakers
                          + ", not ambisonics; give --ignore-speaker-layout to convert it as B-format anyway");

    if (header.has_value())
    {
        try
        {
            // --from auto: the mark says FuMa now; the signal of any other is heard as it is converted.
            if (! options.sourceFromSignal || header->bFormat)
            {
                // Under --from auto, a marked input is taken to be FuMa.
                const auto source = options.sourceFromSignal ? std::optional (Convention::fuma) : options.source;
                const auto direction = resolveDirection (source, options.target, header->bFormat);
                request.source = direction.from;
                request.target = direction.to;
            }
        }
        catch (const ConversionError& error)
        {
            throw UsageError (input + ": " + error.what());
        }

        // A negative frame count is clamped to 0, so totalFrames only ever grows.
        planned.numFrames = (std::uint64_t) std::max<sf_count_t> (0, header->info.frames);
    }

    // An unsettled target counts as AmbiX, so the .amb name is kept only when the target is FuMa.
    const bool toAmbix = request.target.value_or (Convention::ambix) != Convention::fuma;
    request.outputPath = options.outputFile.empty()
                             ? batchOutputPath (options.outputDirectory, input, toAmbix, options.batchFormat)
                             : options.outputFile;

    checkOutputPlace (request.outputPath);

    // Only a batch name can lack an extension, and it does so when the input lacks one.
    if (options.outputFile.empty() && lowerCaseExtension (request.outputPath).empty())
        throw UsageError (request.outputPath + ": has no extension to tell its format, as " + input
                          + " has none; give --format (wav, flac...)");

    // The name and the combination of formats; an unreadable input checks the name
    // only, and one of a channel count that is not converted leaves the reason to
    // its conversion.
    const bool convertible = header.has_value() && ambisonicOrderOf (header->info.channels) > 0;

    try
    {
        // An unreadable input is checked as 16-bit PCM WAV, and an unconvertible channel count as
        // four channels, so that only the name and the format combination are tested.
        const auto format = chooseOutputFormat (request.outputPath, header.has_value() ? header->info.format : SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                                convertible ? header->info.channels : 4, request.target.value_or (Convention::fuma),
                                                request.outputSubtype, planned.numFrames);

        // The memory is estimated only for a channel count that is converted; otherwise it stays
        // 0, meaning unknown.
        if (convertible)
            planned.bufferBytes = conversionBufferBytes (header->info.channels, planned.numFrames, header->info.format,
                                                         format.sndfileFormat);
    }
    catch (const ConversionError& error)
    {
        throw UsageError (request.outputPath + ": " + error.what());
    }

    return planned;
}
} // namespace

ConversionPlan planConversions (const Options& options)
{
    // This is checked once, before any input is planned.
    if (! options.outputDirectory.empty())
    {
        if (platform::kindOf (options.outputDirectory) != platform::FileKind::folder)
            throw UsageError ("--output-dir " + options.outputDirectory + ": no such folder");
    }

    ConversionPlan plan;
    // These are the identities of the inputs, used to recognise an output that is the same file as
    // an input under another name.
    std::vector<platform::FileIdentity> inputFiles;

    for (const auto& input : options.inputs)
    {
        plan.conversions.push_back (planOne (options, input));
        plan.totalFrames += plan.conversions.back().numFrames;

        // An input whose identity cannot be found takes no part in the overwrite check.
        if (const auto identity = platform::identityOf (input))
            inputFiles.push_back (*identity);
    }

    std::map<std::string, std::string> inputsByOutput;

    // This second pass runs after every input is planned, so collisions are found across the whole
    // list.
    for (auto& planned : plan.conversions)
    {
        const auto& output = planned.request.outputPath;
        planned.request.writtenPath = linkTarget (output);

        // Collisions are keyed by the file actually written, so a link and the file it points to
        // count as one output.
        const auto& written = planned.request.writtenPath.empty() ? output : planned.request.writtenPath;

        // emplace keeps the first input for a name, so the message can name both inputs.
        if (const auto [other, isNew] = inputsByOutput.emplace (written, planned.request.inputPath); ! isNew)
            throw UsageError (output + ": both " + other->second + " and " + planned.request.inputPath
                              + " would be written here; convert them into different folders");

        // Only an existing output has an identity; a new output skips the input and overwrite
        // checks.
        const auto identity = platform::identityOf (output);

        if (! identity.has_value())
            continue;

        // This check comes before the --overwrite test, so an input is refused even with
        // --overwrite.
        for (const auto& input : inputFiles)
            if (*identity == input)
                throw UsageError (output + ": is an input file; refusing to overwrite an input");

        // Existing outputs are collected rather than thrown, so the plan lists every one of them.
        if (! options.overwrite)
            plan.existingOutputs.push_back (output);
    }

    return plan;
}

std::string describeStreamInput (const std::string& input)
{
    // Every kind other than a pipe, a device or a socket gives an empty answer.
    const auto found = platform::kindOf (input);
    const char* kind = found == platform::FileKind::pipe     ? "a pipe"
                       : found == platform::FileKind::device ? "a device"
                       : found == platform::FileKind::socket ? "a socket"
                                                             : nullptr;

    if (kind == nullptr)
        return {};

    return std::string ("is ") + kind + "; ortholume-convert reads only files, not pipes or devices (it needs the length first)";
}
} // namespace ortholume::converter
