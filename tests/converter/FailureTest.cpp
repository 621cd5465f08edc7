// SPDX-License-Identifier: GPL-3.0-or-later
// Every way a conversion can fail: its message, its exit status, nothing left behind.
#include "ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ortholume::testing;

namespace
{
// Builds four-channel test audio. The first three channels hold constants, and the fourth steps
// from 0 up to 0.495 in steps of 0.005, repeating every 100 frames. For example, frame 150 gets 50
// / 200 = 0.25 there, so no channel is silent and the fourth one varies.
std::vector<Frame> someFrames (int numFrames)
{
    std::vector<Frame> frames ((size_t) numFrames);

    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = { 0.1f, 0.2f, -0.3f, (float) (i % 100) / 200.0f };

    return frames;
}

bool contains (const std::string& text, const std::string& part)
{
    return text.find (part) != std::string::npos;
}

/** The run failed with the status, named the file and gave the reason. */
void expectFailure (const RunResult& result, int exitCode, const std::string& file, const std::string& reason)
{
    // Usage mistakes are expected to exit with 2 and failures of a file with 1. The file name must
    // be followed by ": ", so the message has to start from the path and not just mention it
    // somewhere.
    EXPECT_EQ (result.exitCode, exitCode);
    EXPECT_TRUE (contains (result.errors, file + ": ")) << result.errors;
    EXPECT_TRUE (contains (result.errors, reason)) << result.errors;
    // A failed run must print nothing on standard output; everything goes to the error stream.
    EXPECT_EQ (result.output, "");
}
} // namespace

TEST (Failure, MissingInputIsReported)
{
    TemporaryFolder folder;
    // The output is aimed at the same folder as the missing input, so the emptiness check below
    // also catches a leftover output or temporary file.
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("nothing.wav") });
    expectFailure (result, 1, folder.path ("nothing.wav"), "No such file or directory");
    // entries() lists hidden names too, so a dot-named temporary left behind would fail this
    // check.
    EXPECT_TRUE (folder.entries().empty());
}

TEST (Failure, FolderAsInputIsReported)
{
    TemporaryFolder folder;
    ::mkdir (folder.path ("sub").c_str(), 0755);
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("sub") });
    // The folder itself must stay the only entry; no output file appears beside it.
    expectFailure (result, 1, folder.path ("sub"), "it is a folder");
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "sub" });

    // In a batch too, rather than its output name's missing extension.
    ::mkdir (folder.path ("out").c_str(), 0755);
    // A batch run with -d derives the output name from "sub", which has no extension. The folder
    // error must win over that naming error.
    const auto batch = runConverter ({ "-q", "--to", "ambix", "-d", folder.path ("out"), folder.path ("sub") });
    expectFailure (batch, 1, folder.path ("sub"), "it is a folder");
    EXPECT_TRUE (TemporaryFolder::entriesOf (folder.path ("out")).empty());
}

TEST (Failure, TruncatedInputIsReportedAndLeftAlone)
{
    // A WAV cut short is read as far as it goes (DamagedFileTest); other containers are refused.
    TemporaryFolder folder;
    // 5000 frames of four 24-bit channels make 60,000 bytes of audio. Cutting 1000 bytes removes
    // about 83 frames, so the header promises more audio than the file holds.
    writeSoundFile (folder.path ("in.aiff"), someFrames (5000), SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    auto bytes = readBytes (folder.path ("in.aiff"));
    bytes.resize (bytes.size() - 1000);
    writeBytes (folder.path ("in.aiff"), bytes);

    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("in.aiff") });
    expectFailure (result, 1, folder.path ("in.aiff"), "truncated");
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.aiff" });
    // The damaged input must not be repaired or rewritten; its bytes stay exactly as cut.
    EXPECT_EQ (readBytes (folder.path ("in.aiff")), bytes);
}

TEST (Failure, TruncatedFlacIsReported)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.flac"), someFrames (20000), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    auto bytes = readBytes (folder.path ("in.flac"));
    // Halving the FLAC file cuts off frames in the middle of the stream rather than damaging the
    // header.
    bytes.resize (bytes.size() / 2);
    writeBytes (folder.path ("in.flac"), bytes);

    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.flac"), folder.path ("in.flac") });
    expectFailure (result, 1, folder.path ("in.flac"), "truncated");
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.flac" });
}

TEST (Failure, TwoChannelInputIsRefused)
{
    TemporaryFolder folder;
    writeSoundFileWithChannels (folder.path ("stereo.wav"), 2, 100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("stereo.wav") });
    // 4, 9 and 16 are (n + 1)² for orders 1 to 3; any other count is refused with this wording.
    expectFailure (result, 1, folder.path ("stereo.wav"),
                   "has 2 channels; only full-sphere orders 1, 2 and 3 (4, 9 and 16 channels) are converted");
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "stereo.wav" });

    // A .amb of another count is one of FuMa's mixed-order schemes, named as such.
    writeInterleaved (folder.path ("mixed.amb"), 6, std::vector<float> (600, 0.1f), SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, true);
    const auto mixed = runConverter ({ "-o", folder.path ("out.wav"), folder.path ("mixed.amb") });
    expectFailure (mixed, 1, folder.path ("mixed.amb"),
                   "has 6 channels: FuMa's mixed-order scheme W X Y Z U V (second order horizontal, first order vertical), "
                   "which is not converted");
    // entries() is sorted, which is why "mixed.amb" comes before "stereo.wav".
    EXPECT_EQ (folder.entries(), (std::vector<std::string> { "mixed.amb", "stereo.wav" }));

    // One channel and one frame are counted as such.
    writeSoundFileWithChannels (folder.path ("mono.wav"), 1, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // One channel must be worded in the singular ("1 channel"), not "1 channels".
    expectFailure (runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("mono.wav") }), 1,
                   folder.path ("mono.wav"), "has 1 channel; only");
    const auto inspected = runConverter ({ "--inspect", folder.path ("mono.wav") });
    // The length of one frame is also worded in the singular, with the duration rounded to two
    // decimals.
    EXPECT_TRUE (contains (inspected.output, "length      1 frame, 0.00 s\n")) << inspected.output;
    EXPECT_TRUE (contains (inspected.output, "undetermined: no full-sphere ambisonic order in 1 channel\n")) << inspected.output;
}

TEST (Failure, UnknownInputFormatIsReported)
{
    TemporaryFolder folder;
    // 4096 copies of one byte value carry no header that any format recognizes.
    writeBytes (folder.path ("noise.wav"), std::vector<std::uint8_t> (4096, 0x5A));
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("noise.wav") });
    expectFailure (result, 1, folder.path ("noise.wav"), "cannot be read");
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "noise.wav" });
    // --inspect reports an unreadable file with the same message and status as a conversion does.
    expectFailure (runConverter ({ "--inspect", folder.path ("noise.wav") }), 1, folder.path ("noise.wav"), "cannot be read");
}

TEST (Failure, UnknownOutputExtensionIsRefused)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), someFrames (100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.mp9"), folder.path ("in.wav") });
    // An unknown output extension is a mistake in the command, so the status is 2 and not 1. The
    // message names the output, not the input.
    expectFailure (result, 2, folder.path ("out.mp9"), "format is unknown");
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.wav" });
}

TEST (Failure, MissingOutputFolderIsReported)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), someFrames (100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("absent/out.wav"), folder.path ("in.wav") });
    // A missing output folder is also a usage mistake (status 2), found before any reading begins.
    expectFailure (result, 2, folder.path ("absent/out.wav"), "No such file or directory");
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.wav" });
}

TEST (Failure, FileInPlaceOfTheOutputFolderIsReported)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), someFrames (100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("in.wav/out.wav"), folder.path ("in.wav") });
    // A path that runs through a regular file as if it were a folder gets the system's "Not a
    // directory" reason.
    expectFailure (result, 2, folder.path ("in.wav/out.wav"), "Not a directory");
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.wav" });
}

TEST (Failure, ReadOnlyOutputFolderIsReported)
{
    TemporaryFolder folder;
    ::chmod (folder.getPath().c_str(), 0755);
    ::mkdir (folder.path ("locked").c_str(), 0755);
    ::chmod (folder.path ("locked").c_str(), 0555);
    writeSoundFile (folder.path ("in.wav"), someFrames (100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ::chmod (folder.path ("in.wav").c_str(), 0644);
    // When the tests run as root, permissions are not enforced for root, so the run goes as
    // "nobody" to make the 0555 folder refuse the write.
    const auto result = runConverterUnprivileged ({ "--to", "ambix", "-o", folder.path ("locked/out.wav"), folder.path ("in.wav") });
    // Unlike a missing folder (status 2), a refused write counts as a failure of the file, so the
    // status is 1.
    expectFailure (result, 1, folder.path ("locked/out.wav"), "Permission denied");
    EXPECT_TRUE (TemporaryFolder::entriesOf (folder.path ("locked")).empty());
    ::chmod (folder.path ("locked").c_str(), 0755);
}

TEST (Failure, FullDiskLeavesNoPartialOutput)
{
    TemporaryFolder folder;
    // 100,000 frames × 4 channels × 3 bytes = 1,200,000 bytes, far more than the 256 KiB limit
    // used below.
    writeSoundFile (folder.path ("in.wav"), someFrames (100000), SF_FORMAT_WAV | SF_FORMAT_PCM_24); // 1.2 MB
    const auto before = readBytes (folder.path ("in.wav"));

    // A file-size limit makes writes fail as a full disk does.
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("in.wav") }, 256 * 1024);
    // When a write goes past the limit, it fails with the system's "File too large", and the
    // converter adds a hint about the disk.
    expectFailure (result, 1, folder.path ("out.wav"), "File too large");
    EXPECT_TRUE (contains (result.errors, "is the disk full")) << result.errors;
    // Only the input remains: the partly written output was removed after the failed write.
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.wav" });
    EXPECT_EQ (readBytes (folder.path ("in.wav")), before);
}

TEST (Failure, InterruptionRemovesTheUnfinishedOutput)
{
    TemporaryFolder folder;
    // Long enough that the conversion is still running when the signal arrives.
    writeSoundFile (folder.path ("in.wav"), someFrames (48000 * 60), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ::mkdir (folder.path ("out").c_str(), 0755);

    // A hard link gives a second input, with its own output name (out/next.wav), without copying
    // the data.
    ASSERT_EQ (::link (folder.path ("in.wav").c_str(), folder.path ("next.wav").c_str()), 0);

    // One job: the second file is never started.
    const auto errorsPath = folder.path ("errors.txt");
    const auto outputPath = folder.path ("output.txt");
    // Standard error and output go to files because this test waits for the child and signals it
    // itself, instead of letting runConverter capture them.
    const auto child = startConverter ({ "--to", "ambix", "-j1", "-d", folder.path ("out"), folder.path ("in.wav"), folder.path ("next.wav") },
                                       errorsPath, outputPath);

    // Wait for the temporary output to appear, then interrupt as Ctrl-C does.
    bool started = false;

    // The loop polls up to 20,000 times, 100 µs apart, until any entry in "out" has a nonzero
    // size, which means the temporary output is receiving audio. Once `started` is true, the `||`
    // keeps it true for the rest of the scan.
    for (int attempt = 0; attempt < 20000 && ! started; ++attempt)
    {
        struct stat status
        {};
        for (const auto& name : TemporaryFolder::entriesOf (folder.path ("out")))
            started = started || (::stat (folder.path ("out/" + name).c_str(), &status) == 0 && status.st_size > 0);

        if (! started)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    ASSERT_TRUE (started);
    ::kill (child, SIGINT);
    const auto exitCode = waitForExit (child);
    const auto errors = readBytes (errorsPath);
    const std::string text (errors.begin(), errors.end());

    EXPECT_EQ (exitCode, 130);
    // The message names the final output path, out/in.wav, even though the file on disk was a
    // temporary.
    EXPECT_TRUE (contains (text, folder.path ("out/in.wav") + ": was not finished: interrupted by signal 2")) << text;

    // Neither file failed: the tally tells them apart.
    const auto output = readBytes (outputPath);
    // The interrupted file and the one never started are both tallied as not converted, not as
    // failed.
    EXPECT_EQ (std::string (output.begin(), output.end()), "0 converted, 0 failed, 2 not converted (interrupted)\n");
    // The unfinished temporary was removed, and next.wav's output was never created.
    EXPECT_TRUE (TemporaryFolder::entriesOf (folder.path ("out")).empty());
}

TEST (Failure, OutputNamingTheInputIsRefused)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), someFrames (100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto before = readBytes (folder.path ("in.wav"));
    // alias.wav is the same file as in.wav, so the check must compare file identity and not just
    // names.
    ASSERT_EQ (::link (folder.path ("in.wav").c_str(), folder.path ("alias.wav").c_str()), 0);

    const auto direct = runConverter ({ "--to", "ambix", "-o", folder.path ("in.wav"), folder.path ("in.wav") });
    expectFailure (direct, 2, folder.path ("in.wav"), "refusing to overwrite an input");

    // The same file under another name is still the input.
    const auto linked = runConverter ({ "--to", "ambix", "-o", folder.path ("alias.wav"), folder.path ("in.wav") });
    expectFailure (linked, 2, folder.path ("alias.wav"), "refusing to overwrite an input");

    // A batch into the input's own folder would replace the inputs.
    const auto batch = runConverter ({ "--to", "ambix", "--output-dir", folder.getPath(), folder.path ("in.wav") });
    EXPECT_EQ (batch.exitCode, 2);
    EXPECT_EQ (readBytes (folder.path ("in.wav")), before);
}

TEST (Failure, OneBadFileInABatchFailsOnlyThatFile)
{
    TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    writeSoundFile (folder.path ("good.wav"), someFrames (1000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSoundFileWithChannels (folder.path ("bad.wav"), 6, 1000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // The bad file comes first, so its failure must not stop the good file that follows. The
    // overall status is still 1.
    const auto result = runConverter ({ "--to", "ambix", "--output-dir", folder.path ("out"), folder.path ("bad.wav"), folder.path ("good.wav") });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (contains (result.errors, folder.path ("bad.wav") + ": has 6 channels")) << result.errors;
    EXPECT_EQ (TemporaryFolder::entriesOf (folder.path ("out")), std::vector<std::string> { "good.wav" });
}

TEST (Failure, SameNameTwiceInABatchIsRefused)
{
    TemporaryFolder folder;
    ::mkdir (folder.path ("a").c_str(), 0755);
    ::mkdir (folder.path ("b").c_str(), 0755);
    ::mkdir (folder.path ("out").c_str(), 0755);
    writeSoundFile (folder.path ("a/x.wav"), someFrames (10), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSoundFile (folder.path ("b/x.wav"), someFrames (10), SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const auto result = runConverter ({ "--to", "ambix", "--output-dir", folder.path ("out"), folder.path ("a/x.wav"), folder.path ("b/x.wav") });
    // Both inputs map to out/x.wav. The clash is found while planning, so neither file is written.
    expectFailure (result, 2, folder.path ("out/x.wav"),
                   "both " + folder.path ("a/x.wav") + " and " + folder.path ("b/x.wav") + " would be written here");
    EXPECT_TRUE (TemporaryFolder::entriesOf (folder.path ("out")).empty());
}

TEST (Failure, MistakeInOneHeaderStopsTheBatchBeforeAnyConversion)
{
    TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    writeSoundFile (folder.path ("marked.amb"), someFrames (100), SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 48000, true);
    writeSoundFile (folder.path ("plain.wav"), someFrames (100), SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    // The marked file alone could go to AmbiX; the unmarked one has no direction.
    const auto result = runConverter ({ "-d", folder.path ("out"), folder.path ("marked.amb"), folder.path ("plain.wav") });
    // The whole batch is checked before any conversion, so even marked.amb, which could be
    // converted alone, leaves "out" empty.
    expectFailure (result, 2, folder.path ("plain.wav"), "is not marked as B-format, so its convention is unknown: give --to");
    EXPECT_TRUE (TemporaryFolder::entriesOf (folder.path ("out")).empty());
}

TEST (CommandLineUse, MistakesExitWithStatusTwo)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), someFrames (10), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // 90 floats over 9 channels make 10 frames of a second-order layout with no B-format mark.
    writeInterleaved (folder.path ("second.wav"), 9, std::vector<float> (90, 0.1f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSoundFile (folder.path ("float.wav"), someFrames (10), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // "take" has no extension, so no output format can be derived from its name in a batch.
    writeSoundFile (folder.path ("take"), someFrames (10), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Nothing ever writes to this FIFO, so the run would hang if the converter opened it for
    // reading. The refusal has to come from the file type instead.
    ASSERT_EQ (::mkfifo (folder.path ("fifo").c_str(), 0644), 0);
    const auto in = folder.path ("in.wav");
    const auto second = folder.path ("second.wav");
    const auto out = folder.path ("out.wav");
    const auto flac = folder.path ("out.flac");

    // Each case pairs its arguments with a piece of the expected error text; every case must exit
    // with status 2.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases {
        { { "--to", "ambix", in }, "no output given" },
        { { "--to", "ambix", "-o", out }, "no input file given" },
        { { "--to", "hoa", "-o", out, in }, "--to takes ambix, fuma or n3d" },
        { { "--from", "hoa", "--to", "ambix", "-o", out, in }, "--from takes ambix, fuma, n3d or auto" },
        { { "--from", "auto", "-o", out, in }, "--from auto needs --to ambix, fuma or n3d" },
        { { "--mirror", "w", "--to", "ambix", "-o", out, in }, "--mirror takes x (front-back), y (left-right) or z (up-down)" },
        { { "--from", "n3d", "-o", out, in }, "is read --from n3d, which has no counterpart of its own: give --to ambix, fuma or n3d" },
        { { "--to", "ambix", "--gain", "20", "-o", out, in }, "between -90 and +10 dB" },
        { { "--to", "ambix", "--gain", "loud", "-o", out, in }, "--gain needs a number" },
        { { "--to", "ambix", "--jobs", "0", "-o", out, in }, "--jobs needs a whole number" },
        { { "--to", "ambix", "--frobnicate", "-o", out, in }, "unknown option --frobnicate" },
        { { "--to", "ambix", "--bits", "12", "-o", out, in }, "--bits takes 16, 24, 32, float or double" },
        { { "--to", "ambix", "-o", out, in, in }, "for several inputs use --output-dir" },
        { { "--to", "ambix", "--output-dir", folder.path ("absent"), in }, "no such folder" },
        { { "--to", "ambix", "-o", out, "-" }, "standard input is not supported" },
        { { "--to", "ambix", "-o", out, folder.path ("fifo") }, "fifo: is a pipe; ortholume-convert reads only files, not pipes" },
        { { "--to", "ambix", "-o", out, "/dev/null" }, "/dev/null: is a device; ortholume-convert reads only files" },
        { { "--to", "ambix", "-o", "-", in }, "-o -: cannot write to standard output" },
        { { "--to", "ambix", "-o", folder.path ("noext"), in }, "noext: has no extension to tell its format; end the name in .wav" },
        { { "--to", "ambix", "-d", folder.getPath(), folder.path ("take") }, "has no extension to tell its format, as " + folder.path ("take") + " has none; give --format" },
        { { "--to", "ambix", "-o", out, "-o", folder.path ("other.wav"), in }, "--output given twice (-o " + out + ", then -o " },
        { { "--to", "ambix", "-b", "32", "-o", flac, in },
          "out.flac: cannot be written as 32-bit integer in FLAC; use --bits 16 or --bits 24 (FLAC holds 16- and 24-bit integers only), or another output format" },
        { { "--to", "ambix", "-o", flac, folder.path ("float.wav") },
          "out.flac: cannot be written as 32-bit float in FLAC; use --bits 16 or --bits 24 (FLAC holds 16- and 24-bit integers only), or .wav, .w64, .rf64 or .caf, which hold floats" },
        { { "--to", "ambix", "-o", folder.getPath(), in }, "is a folder, not a name for the output file" },
        { { "--to", "ambix", "--format", "flac", "-o", out, in }, "--format is for --output-dir" },
        { { "--to", "ambix", "--format", "mp3", "-d", folder.getPath(), in }, "--format takes wav, amb, w64, rf64, caf, aiff or flac" },
        { { "--to", "ambix", "--format", "amb", "-d", folder.getPath(), in }, "cannot be written as AmbiX to a .amb name" },
        { { "--inspect", "-o", out, in }, "--inspect only reads" },
        { { "--json", "--to", "ambix", "-o", out, in }, "--json is for --inspect" },
        { { "-o", out, second }, "is not marked as B-format, so its convention is unknown: give --to" },
        { { "--to", "ambix", "-o", folder.path ("out.flac"), second },
          "cannot be written as FLAC: FLAC holds at most 8 channels, and the input has 9 (second order)" },
    };

    for (const auto& [arguments, message] : cases)
    {
        const auto result = runConverter (arguments);
        EXPECT_EQ (result.exitCode, 2) << message;
        EXPECT_TRUE (contains (result.errors, message)) << result.errors;
    }

    // None of the refused commands may create a file; the folder holds only what the test made, in
    // sorted order.
    EXPECT_EQ (folder.entries(), (std::vector<std::string> { "fifo", "float.wav", "in.wav", "second.wav", "take" }));
}

TEST (CommandLineUse, HelpAndVersionSucceed)
{
    // Help is printed on standard output with status 0.
    const auto help = runConverter ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (contains (help.output, "--output-dir DIR")) << help.output;
    EXPECT_TRUE (contains (help.output, "Exit status:"));
    EXPECT_TRUE (contains (help.output, "--inspect"));

    const auto version = runConverter ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The expected line is built by pasting the version macro between adjacent string literals.
    EXPECT_EQ (version.output, "ortholume-convert " ORTHOLUME_PROJECT_VERSION "\n");
}
