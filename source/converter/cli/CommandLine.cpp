// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/cli/CommandLine.h"

#include "converter/ConversionError.h"
#include "converter/files/OutputFormat.h"
#include "converter/kernel/ChannelMap.h"
#include "converter/files/PathNames.h"
#include "converter/platform/Interruption.h"
#include "converter/platform/Paths.h"

#include "engine/GainMapping.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace ortholume::converter
{
namespace
{
// The plug-in's Gain parameter spans the same range.
constexpr float lowestGainDecibels = gainDecibelsAtZero;
// The accepted gain runs from the mapping's value at 0 up to one unit above it. parseGain's
// message states the range in numbers rather than taking it from these constants.
constexpr float highestGainDecibels = gainDecibelsAtZero + gainDecibelsPerUnit;
// This bound also appears as a number in parseJobs' message.
constexpr long mostJobs = 1024;

// strtof by itself would accept a leading number ("3dB" reads as 3), as well as "inf" and "nan".
// Requiring that the whole text is read, that errno shows no ERANGE and that the value is finite
// turns each of these into a usage error. errno is cleared first because strtof only ever sets it.
float parseGain (const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const auto value = std::strtof (text.c_str(), &end);

    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || ! std::isfinite (value))
        throw UsageError ("--gain needs a number of dB, not \"" + text + "\"");

    // The range is checked after parsing, so "10.0" passes and "10.5" is refused.
    if (value < lowestGainDecibels || value > highestGainDecibels)
        throw UsageError ("--gain must lie between -90 and +10 dB, the range of the Gain parameter");

    return value;
}

// Reads base 10 only. Trailing text ("2x"), overflow (ERANGE), 0, negatives and anything above
// 1024 are refused, so the cast to int below cannot overflow.
int parseJobs (const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const auto value = std::strtol (text.c_str(), &end, 10);

    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || value < 1 || value > mostJobs)
        throw UsageError ("--jobs needs a whole number from 1 to 1024, not \"" + text + "\"");

    return (int) value;
}

// Works on a copy. Each byte goes through unsigned char because std::tolower is undefined for
// negative values other than EOF.
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// Matching ignores case, so "AmbiX" and "FUMA" both match. apply handles "auto" for --from before
// this is called, which is why only --from's message lists it.
Convention parseConvention (const std::string& option, const std::string& text)
{
    if (lowerCase (text) == "ambix")
        return Convention::ambix;

    if (lowerCase (text) == "fuma")
        return Convention::fuma;

    if (lowerCase (text) == "n3d")
        return Convention::n3d;

    throw UsageError (option + " takes ambix, fuma" + (option == "--from" ? ", n3d or auto" : " or n3d") + ", not \"" + text + "\"");
}

// Returns one axis bit, which apply XORs into mirrorAxes. So "-m y -m y" leaves no mirroring, and
// "-m x -m y" sets two bits.
unsigned parseMirrorAxis (const std::string& text)
{
    if (lowerCase (text) == "x")
        return mirrorX;

    if (lowerCase (text) == "y")
        return mirrorY;

    if (lowerCase (text) == "z")
        return mirrorZ;

    throw UsageError ("--mirror takes x (front-back), y (left-right) or z (up-down), not \"" + text + "\"");
}

// formatExtensionFor gives an empty string for an unknown name. What gets stored is the extension
// it returns, not the name as typed.
std::string parseBatchFormat (const std::string& text)
{
    if (auto extension = formatExtensionFor (text); ! extension.empty())
        return extension;

    throw UsageError ("--format takes " + describeFormatNames ("") + ", not \"" + text + "\"");
}

// subtypeForBits answers 0 for an unknown name, which is also what outputSubtype holds when no
// --bits was given. The text is lower-cased first, so "FLOAT" is accepted.
int parseBits (const std::string& text)
{
    if (const auto subtype = subtypeForBits (lowerCase (text)); subtype != 0)
        return subtype;

    throw UsageError ("--bits takes 16, 24, 32, float or double, not \"" + text + "\"");
}

// There is one entry per option; apply switches on it to set the matching Options field.
enum class OptionId
{
    from,
    to,
    mirror,
    gain,
    bits,
    floatSamples,
    output,
    outputDirectory,
    format,
    overwrite,
    ignoreSpeakerLayout,
    inspect,
    json,
    jobs,
    quiet,
    help,
    version
};

// A row of the option table. Parsing finds the row by its long or short name, and give() then uses
// takesValue and setting to decide how the value is taken and whether a repeat is refused.
struct OptionSpec
{
    const char* longName;
    char shortName; // 0: none
    bool takesValue;
    OptionId id;

    /** The setting it gives, named for messages; options that give one setting may
        appear once. Flags and --mirror (nullptr) may repeat. */
    const char* setting;
};

// --float shares the setting "--bits", so "--bits 24 --float" is refused as --bits given twice. A
// new option needs a row here, a case in apply and a line in helpText.
constexpr OptionSpec optionSpecs[] = {
    { "--from", 0, true, OptionId::from, "--from" },
    { "--to", 't', true, OptionId::to, "--to" },
    { "--mirror", 'm', true, OptionId::mirror, nullptr },
    { "--gain", 'g', true, OptionId::gain, "--gain" },
    { "--bits", 'b', true, OptionId::bits, "--bits" },
    { "--float", 0, false, OptionId::floatSamples, "--bits" },
    { "--output", 'o', true, OptionId::output, "--output" },
    { "--output-dir", 'd', true, OptionId::outputDirectory, "--output-dir" },
    { "--format", 'f', true, OptionId::format, "--format" },
    { "--overwrite", 0, false, OptionId::overwrite, nullptr },
    { "--ignore-speaker-layout", 0, false, OptionId::ignoreSpeakerLayout, nullptr },
    { "--inspect", 'i', false, OptionId::inspect, nullptr },
    { "--json", 0, false, OptionId::json, nullptr },
    { "--jobs", 'j', true, OptionId::jobs, "--jobs" },
    { "--quiet", 'q', false, OptionId::quiet, nullptr },
    { "--help", 'h', false, OptionId::help, nullptr },
    { "--version", 0, false, OptionId::version, nullptr },
};

// Matches exactly the part before any "=", so an abbreviation such as "--out" is unknown.
const OptionSpec* findLongOption (const std::string& name)
{
    for (const auto& spec : optionSpecs)
        if (name == spec.longName)
            return &spec;

    return nullptr;
}

// Searches the table in order for the letter that follows the '-'.
const OptionSpec* findShortOption (char name)
{
    for (const auto& spec : optionSpecs)
        if (name == spec.shortName)
            return &spec;

    return nullptr;
}

void apply (Options& options, OptionId id, const std::string& value)
{
    switch (id)
    {
        case OptionId::from:
            // "auto" sets sourceFromSignal and leaves options.source unset. Both forms share the
            // "--from" setting, so "--from auto --from fuma" is refused as a repeat.
            if (lowerCase (value) == "auto")
                options.sourceFromSignal = true;
            else
                options.source = parseConvention ("--from", value);
            break;
        case OptionId::to: options.target = parseConvention ("--to", value); break;
        case OptionId::mirror: options.mirrorAxes ^= parseMirrorAxis (value); break;
        case OptionId::gain: options.gainDecibels = parseGain (value); break;
        case OptionId::bits: options.outputSubtype = parseBits (value); break;
        // Sets the same field as "--bits float".
        case OptionId::floatSamples: options.outputSubtype = subtypeForBits ("float"); break;
        case OptionId::output: options.outputFile = value; break;
        case OptionId::outputDirectory: options.outputDirectory = value; break;
        case OptionId::format: options.batchFormat = parseBatchFormat (value); break;
        case OptionId::overwrite: options.overwrite = true; break;
        case OptionId::ignoreSpeakerLayout: options.ignoreSpeakerLayout = true; break;
        case OptionId::inspect: options.inspect = true; break;
        case OptionId::json: options.json = true; break;
        case OptionId::jobs: options.jobs = parseJobs (value); break;
        case OptionId::quiet: options.quiet = true; break;
        case OptionId::help: options.showHelp = true; break;
        case OptionId::version: options.showVersion = true; break;
    }
}
} // namespace

Options parseCommandLine (const std::vector<std::string>& arguments)
{
    Options options;
    // Set by "--". Every later argument is an input, even one that starts with '-'.
    bool onlyInputsFollow = false;

    // Each setting as first given ("-o a.wav"), so that a second one is refused, not silently obeyed.
    std::map<std::string, std::string> settingsGiven;

    // Records each setting as it was written and refuses a second one; flags and --mirror have no
    // setting and may repeat. Example: "-o a.wav --output=b.wav" fails with "--output given twice
    // (-o a.wav, then --output=b.wav); give it once".
    auto give = [&] (const OptionSpec& spec, const std::string& value, const std::string& asWritten) {
        if (spec.setting != nullptr)
        {
            if (const auto [first, isNew] = settingsGiven.emplace (spec.setting, asWritten); ! isNew)
                throw UsageError (std::string (spec.setting) + " given twice (" + first->second + ", then " + asWritten
                                  + "); give it once");
        }

        apply (options, spec.id, value);
    };

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // An argument counts as an input here if it does not start with '-', if it is empty, or if
        // it is a lone "-". A lone "-" is refused later with its own message.
        if (onlyInputsFollow || argument.empty() || argument[0] != '-' || argument == "-")
        {
            options.inputs.push_back (argument);
            continue;
        }

        if (argument == "--")
        {
            onlyInputsFollow = true;
            continue;
        }

        // Takes the next argument as the value whatever it looks like, and advances i past it. So
        // "-o -q" writes to a file named -q.
        auto nextArgument = [&] (const std::string& name) -> std::string {
            if (i + 1 >= arguments.size())
                throw UsageError (name + " needs a value");

            return arguments[++i];
        };

        if (argument.rfind ("--", 0) == 0)
        {
            // "--jobs 2" or "--jobs=2".
            const auto equals = argument.find ('=');
            // With no '=', find gives npos, and substr keeps the whole argument as the name.
            const auto name = argument.substr (0, equals);
            const auto* spec = findLongOption (name);

            if (spec == nullptr)
                throw UsageError ("unknown option " + name + " (see --help)");

            // A flag given a value ("--quiet=1") is refused. "--jobs=" passes an empty value,
            // which parseJobs refuses.
            if (! spec->takesValue && equals != std::string::npos)
                throw UsageError (name + " takes no value");

            if (! spec->takesValue)
            {
                give (*spec, {}, name);
            }
            else if (equals != std::string::npos)
            {
                // asWritten keeps the whole "--jobs=2" for the duplicate message.
                give (*spec, argument.substr (equals + 1), argument);
            }
            else
            {
                const auto value = nextArgument (name);
                give (*spec, value, name + " " + value);
            }

            continue;
        }

        // Short options bundle as POSIX tools take them: "-qv" is "-q -v"; one that
        // takes a value takes the rest ("-j2", "-qj2"), or else the next argument.
        for (size_t position = 1; position < argument.size(); ++position)
        {
            // position starts at 1 to skip the leading '-'.
            const auto name = std::string ("-") + argument[position];
            const auto* spec = findShortOption (argument[position]);
            // The bundle is named in messages only when the argument holds more than one letter,
            // as in "-x (in -qx)".
            const auto within = argument.size() > 2 ? " (in " + argument + ")" : std::string();

            if (spec == nullptr)
                throw UsageError ("unknown option " + name + within + " (see --help)");

            if (! spec->takesValue)
            {
                give (*spec, {}, name);
                continue;
            }

            // The letters after a value-taking option are its value. So "-qj2" gives -q then -j 2,
            // and "-jq" passes "q" to --jobs.
            if (position + 1 < argument.size())
            {
                give (*spec, argument.substr (position + 1), name + argument.substr (position + 1));
            }
            else
            {
                const auto value = nextArgument (name + within);
                give (*spec, value, name + " " + value);
            }

            // The rest of the bundle was the value, so no more of its letters are read as options.
            break;
        }
    }

    // --help and --version return before any check below, so they work without inputs. Errors in
    // parsing still take precedence, since those were thrown above.
    if (options.showHelp || options.showVersion)
        return options;

    if (options.inputs.empty())
        throw UsageError ("no input file given (see --help)");

    // A pipe has no length to check the audio against, and no file to write beside.
    for (const auto& input : options.inputs)
        if (input == "-")
            throw UsageError ("reading from standard input is not supported: ortholume-convert reads only files, not pipes; name a file");

    // The output is finished in a temporary file and renamed into place.
    if (options.outputFile == "-")
        throw UsageError ("-o -: cannot write to standard output; name an output file");

    // This is checked before --inspect's own rule, so --json alone gets this message.
    if (options.json && ! options.inspect)
        throw UsageError ("--json is for --inspect: give both");

    if (options.inspect)
    {
        // --jobs and --quiet are not in this list, so --inspect accepts them. Here an
        // outputSubtype of 0 and an empty batchFormat mean the option was not given.
        if (! options.outputFile.empty() || ! options.outputDirectory.empty() || options.target.has_value()
            || options.source.has_value() || options.sourceFromSignal || options.mirrorAxes != 0 || options.gainDecibels.has_value() || options.outputSubtype != 0 || ! options.batchFormat.empty() || options.overwrite
            || options.ignoreSpeakerLayout)
            throw UsageError ("--inspect only reads: give it file names, without conversion options");

        // Inspection returns before the output checks, since it writes nothing.
        return options;
    }

    // Each file's own convention is found while it is converted; the output's must be known before.
    if (options.sourceFromSignal && ! options.target.has_value())
        throw UsageError ("--from auto needs --to ambix, fuma or n3d");

    // The output checks run in this order, so the first that applies decides the message: both
    // outputs given, neither given, -o with several inputs, then --format with -o.
    if (! options.outputFile.empty() && ! options.outputDirectory.empty())
        throw UsageError ("give either -o OUTPUT or --output-dir DIR, not both");

    if (options.outputFile.empty() && options.outputDirectory.empty())
        throw UsageError ("no output given: -o OUTPUT for one file, --output-dir DIR for several");

    if (! options.outputFile.empty() && options.inputs.size() > 1)
        throw UsageError ("-o names one output file; for several inputs use --output-dir DIR");

    if (! options.outputFile.empty() && ! options.batchFormat.empty())
        throw UsageError ("--format is for --output-dir; with -o the output name's extension gives the format");

    return options;
}

// Builds DIR/NAME for one input. --format replaces the extension. Otherwise a .amb going to AmbiX
// becomes .wav; the extension is compared lower-cased, so any case matches. Example:
// "rec/take.AMB" to AmbiX in "out" gives "out/" + stem + ".wav"; with format "flac" it gives stem
// + ".flac".
std::string batchOutputPath (const std::string& outputDirectory, const std::string& inputPath, bool toAmbix,
                             const std::string& format)
{
    auto name = pathNames::nameOf (inputPath);
    const auto extension = lowerCaseExtension (name);
    const auto stem = pathNames::stemOf (name);

    if (! format.empty())
        name = stem + "." + format;
    else if (toAmbix && extension == "amb")
        name = stem + ".wav";

    // A '/' is added only when the folder is non-empty and does not already end in a separator, so
    // "out" and "out/" give the same path.
    auto folder = outputDirectory;

    if (! folder.empty() && ! platform::isSeparator (folder.back()))
        folder += '/';

    return folder + name;
}

// This option list has to be kept in step by hand with optionSpecs and with the checks in
// parseCommandLine. The exit-status text for an interruption is appended from
// interruptedExitStatusHelp().
std::string helpText()
{
    return R"(Usage: ortholume-convert [--from C] --to ambix|fuma|n3d [OPTION...] -o OUTPUT INPUT
  or:  ortholume-convert [--from C] --to ambix|fuma|n3d [OPTION...] --output-dir DIR INPUT...
  or:  ortholume-convert --inspect [--json] INPUT...

Converts ambisonic files of order 1, 2 or 3 (4, 9 or 16 channels) between FuMa
(W X Y Z R S T U V K L M N O P Q; W at -3 dB), AmbiX (ACN order, SN3D) and N3D
(ACN order, each channel of order l sqrt(2l + 1) times AmbiX's), mirrors them,
and tells which convention a file is in. Channels that only move are copied bit
for bit; scaled ones (W, S to V, L to Q; every channel with --gain or into N3D)
are the exact product rounded once, correctly, into the output format, however
far apart the two conventions are.

Options:
  -t, --to ambix|fuma|n3d
                        the output convention; without --from, the input is
                        taken to be the other of FuMa and AmbiX. May be left
                        out for inputs marked as B-format (.amb), which are
                        FuMa and go to AmbiX (a .amb of any other count than 4,
                        9 or 16 channels is a mixed-order scheme, which is not
                        converted).
      --from ambix|fuma|n3d|auto
                        the input convention; alone, FuMa goes to AmbiX and
                        AmbiX to FuMa. The same convention in and out copies
                        the audio exactly (the line says so). auto (with --to):
                        each file's B-format mark, else the convention its
                        signal shows (as --inspect finds it); a file whose
                        signal tells none fails alone, the others go on
  -m, --mirror x|y|z    mirror the scene front-back (x), left-right (y) or
                        up-down (z): the components that change sign are
                        negated exactly (an integer's most negative value
                        becomes full scale, counted as clipped). May repeat
                        (the same axis twice cancels); with or without a
                        conversion (--from ambix --to ambix: mirror only)
  -g, --gain DB         output gain, -90 to +10 dB (default 0)
  -b, --bits B          output samples: 16, 24 or 32 (integer), float (32-bit) or
                        double (64-bit); default: the input's. FLAC holds 16 and
                        24 only, and at most 8 channels (first order). Integers
                        are rounded to nearest, not dithered.
      --float           the same as --bits float
  -o, --output FILE     the output file, for one input; its extension picks the
                        format: .wav .amb .w64 .rf64 .caf .aif .aiff .flac
  -d, --output-dir DIR  the folder for several inputs; each keeps its name
                        (a .amb going to AmbiX is written as .wav)
  -f, --format FORMAT   with --output-dir: write every output as wav, amb, w64,
                        rf64, caf, aiff or flac (any case; aif, wave, bwf too),
                        whatever the input
      --overwrite       replace outputs that exist already (without it, an
                        existing output stops the run before anything is read);
                        an output that is a symbolic link stays one, and the
                        file it points to is replaced
      --ignore-speaker-layout
                        convert inputs whose header declares loudspeakers (a
                        WAV speaker mask, a CAF or AIFF channel layout) as
                        B-format; without it they are refused
  -i, --inspect         convert nothing; for each file, print its format, length,
                        channels, B-format mark and speaker layout, and the
                        convention its signal shows (first-order energy over W's:
                        2 in FuMa, 1 in AmbiX/SN3D, 3 in N3D)
      --json            with --inspect: print one JSON array, an object per
                        file with the fields path, container, sample_format,
                        sample_rate, frames, seconds, header_frames (when cut
                        off), channels, order, mixed_order_layout, b_format,
                        speakers, speaker_mask, loudspeaker_layout,
                        loudspeakers, convention (fuma, ambix, n3d or null),
                        verdict, reason, energy_ratio (order 1 over W),
                        higher_order_energy_ratios (orders 2 and 3),
                        frames_analysed and seconds_analysed; null where
                        undetermined. A file that cannot be read gives path and
                        error only. Names that are not UTF-8 have their other
                        bytes escaped as \u00XX (read as Latin-1)
  -j, --jobs N          files converted at once (default: one per core; fewer,
                        with a note, when their buffers would not fit in memory)
  -q, --quiet           no progress bar and no summary; errors and warnings only
  -h, --help            this text
      --version         the version

Short options bundle and take values attached (-qj2, -oout.wav), long ones after
= (--jobs=2). An option with a value may be given once; flags may repeat.

FuMa written to a .amb name is marked as ambisonic B-format; everything else is
written as a plain file without a speaker layout. Metadata goes where the
output can hold it: between WAV, .amb and RF64 every tag, bext, iXML, cue point
and label, smpl and inst, byte for byte; FLAC and Ogg comments of any name into
FLAC; AIFF's and CAF's own chunks into their format; elsewhere the string tags
(title, artist, comment, date...). What an output cannot hold, and chunks of
unknown meaning, are named on stderr. A WAV, RF64 or .amb whose header gives
its audio a size of 0, none, or more than the file holds (a recording cut off)
is read up to its last whole frame, with a warning. WAV output too large for
WAV (over 4 GiB) is written as RF64. An input is never overwritten, and an
output appears only when its conversion succeeded. Every header is read before
any audio: mistakes they reveal (no --to for an unmarked file, AmbiX to a .amb
name, an unknown extension) stop the run with nothing converted. A conversion
whose input looks like the other convention (a file already in AmbiX sent
--to ambix) is warned about on stderr and done anyway.

With --output-dir, each file gets one line and the run ends with a tally
("199 converted, 1 failed").

Exit status:
  0    every file converted (or inspected)
  1    one or more files failed (the others were converted), an output exists
       already and --overwrite was not given, or standard output failed
  2    the command line was wrong; nothing was converted
)" + interruptedExitStatusHelp();
}
} // namespace ortholume::converter
