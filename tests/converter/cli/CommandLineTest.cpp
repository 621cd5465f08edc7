// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's pieces: options, batch names and plans, the progress line.
#include "ConverterTestSupport.h"

#include "converter/ConversionError.h"
#include "converter/cli/Batch.h"
#include "converter/cli/CommandLine.h"
#include "converter/cli/ConversionPlan.h"
#include "converter/cli/ProgressBar.h"
#include "converter/files/OutputFormat.h"
#include "converter/probe/Inspection.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <array>
#include <cmath>
#include <sys/stat.h>

using namespace ortholume::converter;

// Exercises the command line from parsed arguments to the text it prints. Some tests write real
// sound files in a TemporaryFolder, because planning reads each input's header. The rest call pure
// functions with tables of cases: naming batch outputs, mapping format names to containers, sizing
// parallel jobs to memory, and drawing the progress line and JSON strings. A local describe helper
// flattens parsed Options into one line of words, so each parse outcome, or its UsageError text,
// compares as a single string.
TEST (BatchNames, KeepTheNameExceptAmbGoingToAmbix)
{
    // The boolean turns an .amb input of any case into .wav. A trailing slash on the folder is not
    // doubled. A dot in a folder name, as in "a.b/", is not taken for an extension, so a name
    // without one stays bare.
    EXPECT_EQ (batchOutputPath ("out", "rec/take.amb", true), "out/take.wav");
    EXPECT_EQ (batchOutputPath ("out/", "take.AMB", true), "out/take.wav");
    EXPECT_EQ (batchOutputPath ("out", "rec/take.wav", false), "out/take.wav");
    EXPECT_EQ (batchOutputPath ("out", "a.b/take", true), "out/take");
}

TEST (BatchNames, FormatReplacesTheExtension)
{
    // The extended form replaces only the last extension: "take.v2.WAV" keeps ".v2", and a name
    // without an extension gains one.
    EXPECT_EQ (batchOutputPath ("out", "rec/take.amb", true, "flac"), "out/take.flac");
    EXPECT_EQ (batchOutputPath ("out", "rec/take.v2.WAV", false, "caf"), "out/take.v2.caf");
    EXPECT_EQ (batchOutputPath ("out", "a.b/take", true, "w64"), "out/take.w64");
}

TEST (BatchPlan, CountsTheFramesOfEveryHeaderBeforeAnyConversion)
{
    // So that the progress bar measures the whole batch from the start.
    ortholume::testing::TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    // 1000 frames and 3000 frames in two different containers should add up to the 4000 checked
    // below.
    ortholume::testing::writeSoundFile (folder.path ("a.wav"), std::vector<ortholume::testing::Frame> (1000), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ortholume::testing::writeSoundFile (folder.path ("b.flac"), std::vector<ortholume::testing::Frame> (3000), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

    // absent.wav stays in the plan with 0 frames rather than being dropped, so its failure is
    // reported when its conversion runs; -d is the folder every output path is built in.
    const auto plan = planConversions (parseCommandLine (
        { "--to", "ambix", "-d", folder.path ("out"), folder.path ("a.wav"), folder.path ("b.flac"), folder.path ("absent.wav") }));

    EXPECT_EQ (plan.totalFrames, 4000u);
    ASSERT_EQ (plan.conversions.size(), 3u);
    EXPECT_EQ (plan.conversions[0].numFrames, 1000u);
    // With --to ambix only .amb inputs are renamed, so b.flac keeps its name and extension in the
    // output folder.
    EXPECT_EQ (plan.conversions[1].request.outputPath, folder.path ("out/b.flac"));
    EXPECT_EQ (plan.conversions[2].numFrames, 0u); // its conversion reports the missing file
    // The output folder was created empty, so no planned output collides with an existing file.
    EXPECT_TRUE (plan.existingOutputs.empty());
}

namespace
{
/** The options a command line gave, in a few words: "to=fuma bits=24 o=x.wav jobs=2 quiet in.wav". */
std::string describe (const Options& options)
{
    std::string text;
    // Separates words with single spaces, with no space before the first.
    auto add = [&] (const std::string& word) { text += (text.empty() ? "" : " ") + word; };

    if (options.target.has_value())
        add (std::string ("to=") + (*options.target == Convention::ambix ? "ambix" : "fuma"));
    if (options.gainDecibels.has_value())
        add ("gain=" + std::to_string ((int) std::lround (*options.gainDecibels * 10)) + "/10");
    // Only these three subtypes get a word; any other outputSubtype, such as 32-bit or double,
    // adds nothing to the description.
    for (const auto& [subtype, name] : { std::pair { SF_FORMAT_PCM_16, "16" }, { SF_FORMAT_PCM_24, "24" }, { SF_FORMAT_FLOAT, "float" } })
        if (options.outputSubtype == subtype)
            add (std::string ("bits=") + name);
    if (! options.outputFile.empty())
        add ("o=" + options.outputFile);
    if (! options.outputDirectory.empty())
        add ("d=" + options.outputDirectory);
    if (! options.batchFormat.empty())
        add ("f=" + options.batchFormat);
    // A jobs value of 0 counts as not given and prints nothing.
    if (options.jobs != 0)
        add ("jobs=" + std::to_string (options.jobs));
    if (options.quiet)
        add ("quiet");
    for (const auto& input : options.inputs)
        add (input);

    return text;
}
} // namespace

// The table covers several forms. Short options take values attached or separate, and flags
// cluster, as in -qj2. Long options take "=" or the next argument. Values such as FuMa and RF64
// match in any case, and -q may repeat. "--" ends the options, so "-odd.wav" is an input. Each
// value-taking option given twice is refused with both spellings named.
TEST (CommandLineParsing, TakesOptionsAsPosixToolsDo)
{
    // What the arguments give, or (after "error: ") what their refusal says.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases {
        { { "-j2", "-tambix", "-oout.wav", "-b24", "in.wav" }, "to=ambix bits=24 o=out.wav jobs=2 in.wav" },
        { { "-qj2", "--to=fuma", "-o", "o.wav", "in.wav" }, "to=fuma o=o.wav jobs=2 quiet in.wav" },
        { { "-qj", "3", "-t", "FuMa", "-o", "o.wav", "in.wav" }, "to=fuma o=o.wav jobs=3 quiet in.wav" },
        { { "-qq", "--quiet", "-t", "AMBIX", "-oo.wav", "in.wav" }, "to=ambix o=o.wav quiet in.wav" },
        { { "--jobs=4", "--gain=-3.5", "--bits=FLOAT", "--to", "ambix", "-o", "o.wav", "in.wav" },
          "to=ambix gain=-35/10 bits=float o=o.wav jobs=4 in.wav" },
        { { "-g-6", "--float", "-tfuma", "--output=o.wav", "--", "-odd.wav" }, "to=fuma gain=-60/10 bits=float o=o.wav -odd.wav" },
        { { "-dout", "-fWAV", "-tfuma", "a.wav", "b.wav" }, "to=fuma d=out f=wav a.wav b.wav" },
        { { "-d", "out", "-f", "aif", "-tfuma", "a.wav" }, "to=fuma d=out f=aif a.wav" },
        { { "-d", "out", "--format=Wave", "-tfuma", "a.wav" }, "to=fuma d=out f=wav a.wav" },
        { { "-d", "out", "-qfRF64", "-tfuma", "a.wav" }, "to=fuma d=out f=rf64 quiet a.wav" },
        { { "-o", "a.wav", "-oB.wav", "in.wav" }, "error: --output given twice (-o a.wav, then -oB.wav); give it once" },
        { { "--to=ambix", "-t", "fuma", "-o", "o.wav", "in.wav" }, "error: --to given twice (--to=ambix, then -t fuma)" },
        { { "--float", "--bits", "24", "-o", "o.wav", "in.wav" }, "error: --bits given twice (--float, then --bits 24)" },
        { { "-j2", "-qj3", "-o", "o.wav", "in.wav" }, "error: --jobs given twice (-j2, then -j3)" },
        { { "-qx", "-o", "o.wav", "in.wav" }, "error: unknown option -x (in -qx)" },
        { { "--frobnicate", "-o", "o.wav", "in.wav" }, "error: unknown option --frobnicate" },
        { { "-o", "o.wav", "in.wav", "-qj" }, "error: -j (in -qj) needs a value" },
        { { "-o", "o.wav", "in.wav", "--jobs" }, "error: --jobs needs a value" },
        { { "--quiet=yes", "-o", "o.wav", "in.wav" }, "error: --quiet takes no value" },
        { { "-f", "mp3", "-d", "out", "in.wav" }, "error: --format takes wav, amb, w64, rf64, caf, aiff or flac" },
        { { "-b", "12", "-o", "o.wav", "in.wav" }, "error: --bits takes 16, 24, 32, float or double" },
        { { "-t", "ambix", "-o", "-", "in.wav" }, "error: -o -: cannot write to standard output" },
    };

    for (const auto& [arguments, expected] : cases)
    {
        std::string outcome;

        try
        {
            // A successful parse is flattened by describe; a refusal becomes "error: " followed by
            // the UsageError message.
            outcome = describe (parseCommandLine (arguments));
        }
        catch (const UsageError& error)
        {
            outcome = std::string ("error: ") + error.what();
        }

        // Only a prefix is compared, so a refusal may carry further advice after the expected
        // text.
        EXPECT_EQ (outcome.substr (0, expected.size()), expected) << outcome;
    }
}

TEST (FormatNames, FormatOptionAndOutputExtensionsAgree)
{
    // Any case and the usual aliases, one table for both: a name --format takes is
    // an extension -o takes, for the same container.
    const std::vector<std::pair<std::string, int>> names {
        { "WAV", SF_FORMAT_WAV },
        { "wave", SF_FORMAT_WAV },
        { "bwf", SF_FORMAT_WAV },
        { "Amb", SF_FORMAT_WAVEX },
        { "W64", SF_FORMAT_W64 },
        { "rf64", SF_FORMAT_RF64 },
        { "CAF", SF_FORMAT_CAF },
        { "aif", SF_FORMAT_AIFF },
        { "AIFF", SF_FORMAT_AIFF },
        { "aifc", SF_FORMAT_AIFF },
        { "Flac", SF_FORMAT_FLAC },
    };

    // Asks for the container chosen for an output name, given a 4-channel 16-bit WAV source going
    // to FuMa; the type mask drops the subtype so only the container is compared.
    auto containerFor = [] (const std::string& outputName) {
        return chooseOutputFormat (outputName, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, Convention::fuma, 0, 100).sndfileFormat
               & SF_FORMAT_TYPEMASK;
    };

    for (const auto& [name, container] : names)
    {
        // An alias maps to one canonical extension. The alias and that extension, used as output
        // names, must both give the same container, and -f stores the canonical form in
        // batchFormat.
        const auto extension = formatExtensionFor (name);
        ASSERT_FALSE (extension.empty()) << name;
        EXPECT_EQ (containerFor ("out." + name), container) << name;
        EXPECT_EQ (containerFor ("out." + extension), container) << name;
        EXPECT_EQ (parseCommandLine ({ "-tfuma", "-dout", "-f", name, "in.wav" }).batchFormat, extension);
    }

    // An unknown name gives an empty extension for --format, but as an output name it throws
    // ConversionError.
    EXPECT_EQ (formatExtensionFor ("mp3"), "");
    EXPECT_THROW (containerFor ("out.mp3"), ConversionError);
}

TEST (JobsInMemory, EachFileHoldsItsBlocksAndTheLargestTogetherTakeHalfTheMemory)
{
    constexpr std::uint64_t mebibyte = 1 << 20;

    // Four blocks of 65,536 frames (or of the whole file, if shorter), input and output samples as held.
    const std::vector<std::pair<std::array<int, 4>, std::uint64_t>> buffers {
        { { 16, 1'000'000, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, SF_FORMAT_WAV | SF_FORMAT_DOUBLE }, 64 * mebibyte },
        { { 4, 1'000'000, SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_PCM_16 }, 4 * 65536 * 4 * 5 },
        { { 4, 1000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_CAF | SF_FORMAT_FLOAT }, 4 * 1000 * 4 * 8 },
        { { 9, 1'000'000, SF_FORMAT_OGG | SF_FORMAT_VORBIS, SF_FORMAT_FLAC | SF_FORMAT_PCM_24 }, 4 * 65536 * 9 * 12 },
        { { 4, 0, SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_16 }, 0 },
    };

    // Each expected size is 4 blocks × frames per block × channels × bytes per sample held for
    // input plus output. The 16-channel double file gives 4 × 65,536 × 16 × 16 = 64 MiB. The
    // 1000-frame file uses blocks of its own length, and a file of no frames needs nothing.
    for (const auto& [file, bytes] : buffers)
        EXPECT_EQ (conversionBufferBytes (file[0], (std::uint64_t) file[1], file[2], file[3]), bytes) << file[0] << " channels";

    // One scheduling question: how many of the requested jobs may run at once when the largest
    // buffers together may use only half of the available bytes.
    struct Case
    {
        int jobs;
        std::vector<std::uint64_t> bufferBytes;
        std::uint64_t available;
        int fitting;
    };

    // 1536 MiB halves to 768 MiB, room for exactly 12 buffers of 64 MiB; 1535 MiB halves to 767.5
    // MiB, so only 11 fit.
    const std::vector<Case> cases {
        { 40, std::vector<std::uint64_t> (40, 64 * mebibyte), 1536 * mebibyte, 12 }, // 12 x 64 MiB = 768 MiB, half
        { 40, std::vector<std::uint64_t> (40, 64 * mebibyte), 1535 * mebibyte, 11 },
        { 4, { 1 * mebibyte, 64 * mebibyte, 1 * mebibyte, 1 * mebibyte }, 134 * mebibyte, 4 }, // the large file once
        { 4, { 1 * mebibyte, 64 * mebibyte, 1 * mebibyte, 64 * mebibyte }, 200 * mebibyte, 1 },
        { 8, std::vector<std::uint64_t> (8, 64 * mebibyte), 16 * mebibyte, 1 }, // one job always runs
        { 8, std::vector<std::uint64_t> (8, 64 * mebibyte), 0, 8 }, // memory unknown
        { 2, { 0, 0 }, 1 * mebibyte, 2 }, // unreadable headers hold nothing yet
    };

    // The fourth case shows the largest buffers are counted first. Its two 64 MiB files need 128
    // MiB, more than half of 200 MiB, so one job runs although the 1 MiB files would fit beside
    // it.
    for (const auto& [jobs, bufferBytes, available, fitting] : cases)
        EXPECT_EQ (jobsThatFit (jobs, bufferBytes, available), fitting) << jobs << " jobs in " << available << " bytes";
}

TEST (ProgressLine, ShowsTheShareDoneAndFiles)
{
    // The bar is 30 cells, so 50 of 100 fills 15. The percentage is padded to three places, and
    // "file" is singular when the total is one. 0 of 0 shows as 0%.
    EXPECT_EQ (ProgressBar::render (50, 100, 1, 2), "[###############...............]  50%  1/2 files");
    EXPECT_EQ (ProgressBar::render (0, 0, 0, 1), "[..............................]   0%  0/1 file");
    EXPECT_EQ (ProgressBar::render (100, 100, 1, 1), "[##############################] 100%  1/1 file");
}

TEST (JsonStrings, EscapeWhatJsonMustAndReadBytesThatAreNotUtf8AsLatin1)
{
    const std::pair<std::string, std::string> cases[] = {
        { "plain take.wav", "\"plain take.wav\"" },
        { "say \"hi\"\\now", R"("say \"hi\"\\now")" },
        { std::string ("\0\t\n\x1f\x7f", 5), R"("\u0000\u0009\u000A\u001F\u007F")" },
        // Well-formed UTF-8 of two, three and four bytes stays as it is.
        { "\303\251\342\202\254\360\237\216\265", "\"\303\251\342\202\254\360\237\216\265\"" },
        // A stray byte, an overlong slash, a surrogate, a sequence cut short, and beyond U+10FFFF.
        { "\377", R"("\u00FF")" },
        { "\300\257", R"("\u00C0\u00AF")" },
        { "\355\240\200", R"("\u00ED\u00A0\u0080")" },
        { "\342\202.", R"("\u00E2\u0082.")" },
        { "\364\220\200\200", R"("\u00F4\u0090\u0080\u0080")" },
    };

    for (const auto& [text, json] : cases)
    {
        EXPECT_EQ (jsonString (text), json);
        // Parsing each result back shows it is a well-formed JSON string, not just equal to the
        // table's text.
        EXPECT_EQ (ortholume::testing::parseJson (json).kind, ortholume::testing::JsonValue::Kind::string) << json;
    }
}
