// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged inputs as they turn up in practice: cut short while copying, with a
// header that lies about its chunks, empty, of the wrong width, or not audio at
// all. Each must be refused with a clear message and status 1, leave no output
// behind and leave the input exactly as it was. A WAV whose recorder never
// wrote its length, or whose copy was cut short, gives the frames it holds.
#include "ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

using namespace ortholume::testing;

namespace
{
// Runs the converter on inputs damaged in known ways. Each run checks the exit status, the message
// on standard error, standard output, what the folder holds afterwards and the input's bytes.
// Damaged bytes start as real libsndfile output that is written, read back and deleted; they are
// then cut short or have little-endian fields patched inside named RIFF chunks. One table of
// cases, each with the reason its message must contain, serves both a one-file test and a parallel
// batch test. Two more tests convert recordings whose header length is wrong or missing, expecting
// the frames actually present and an --inspect report of both counts.
struct DamagedFile
{
    // Shown by SCOPED_TRACE, so a failing check names the case.
    const char* name;
    // Builds the file's bytes; it takes the folder because valid sources are first written there
    // with libsndfile.
    std::function<std::vector<std::uint8_t> (const TemporaryFolder&)> bytes;
    // A substring the error for this file must contain, so a longer message still matches.
    const char* reason;
};

// Writes constant four-channel 16-bit frames and removes the written file after reading it. The
// test folder then holds only what the caller writes, which the folder-listing checks depend on.
std::vector<std::uint8_t> validWave (const TemporaryFolder& folder, int numFrames = 1000)
{
    std::vector<Frame> frames ((size_t) numFrames, Frame { 0.1f, -0.2f, 0.3f, -0.4f });
    writeSoundFile (folder.path ("source.wav"), frames, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    auto bytes = readBytes (folder.path ("source.wav"));
    std::remove (folder.path ("source.wav").c_str());
    return bytes;
}

// Keeps the first count bytes, the shape of a copy cut short.
std::vector<std::uint8_t> firstBytes (std::vector<std::uint8_t> bytes, size_t count)
{
    bytes.resize (count);
    return bytes;
}

/** Overwrites `width` little-endian bytes at `offset` from the start of the first
    chunk with the given id ("RIFF" is the file's own header). */
std::vector<std::uint8_t> withChunkField (std::vector<std::uint8_t> bytes, const char* id, size_t offset, std::uint64_t value,
                                          int width = 4)
{
    // Tries position 0 first, where only the file's own RIFF id stands. It then jumps to 12, past
    // the RIFF id, size and form type, and searches byte by byte from there. It stops where the
    // field would no longer fit in the bytes.
    for (size_t i = 0; i + offset + (size_t) width <= bytes.size(); i += (i == 0 ? 12 : 1))
    {
        if (std::memcmp (bytes.data() + i, id, 4) == 0)
        {
            // Stores the lowest byte first, as RIFF does; a width of 8 reaches 64-bit fields such
            // as those in ds64.
            for (int b = 0; b < width; ++b)
                bytes[i + offset + (size_t) b] = (std::uint8_t) (value >> (8 * b));

            return bytes;
        }
    }

    // A missing chunk fails the test, but the bytes come back unchanged so the case still runs.
    ADD_FAILURE() << "no " << id << " chunk";
    return bytes;
}

std::vector<std::uint8_t> withChunkSize (std::vector<std::uint8_t> bytes, const char* id, std::uint32_t size)
{
    // A chunk's size is the four bytes right after its id.
    return withChunkField (std::move (bytes), id, 4, size);
}

// 100 frames at a channel count the converter refuses, for the wrong-width cases.
std::vector<std::uint8_t> waveWithChannels (const TemporaryFolder& folder, int numChannels)
{
    writeSoundFileWithChannels (folder.path ("source.wav"), numChannels, 100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    auto bytes = readBytes (folder.path ("source.wav"));
    std::remove (folder.path ("source.wav").c_str());
    return bytes;
}

std::vector<std::uint8_t> textOf (const char* text)
{
    return std::vector<std::uint8_t> (text, text + std::strlen (text));
}

const std::vector<DamagedFile>& damagedFiles()
{
    // Cuts at 10, 30 and 40 bytes end the file inside its RIFF header, inside fmt and before the
    // data chunk. An fmt size far beyond the file makes the open fail. The last three inputs are
    // not audio at all.
    static const std::vector<DamagedFile> files {
        { "header cut inside RIFF", [] (auto& f) { return firstBytes (validWave (f), 10); }, "cannot be read: Format not recognised" },
        { "header cut inside fmt", [] (auto& f) { return firstBytes (validWave (f), 30); }, "cannot be read: Error in WAV file. No 'data' chunk" },
        { "header cut before data", [] (auto& f) { return firstBytes (validWave (f), 40); }, "No 'data' chunk" },
        { "fmt chunk claims more than the file",
          [] (auto& f) { return withChunkSize (validWave (f), "fmt ", 0x7ffffff0u); }, "cannot be read: Error in WAV file" },
        { "three channels", [] (auto& f) { return waveWithChannels (f, 3); }, "has 3 channels" },
        { "five channels", [] (auto& f) { return waveWithChannels (f, 5); }, "has 5 channels" },
        { "empty file", [] (auto&) { return std::vector<std::uint8_t>(); }, "cannot be read: Format not recognised" },
        { "text", [] (auto&) { return textOf ("Session notes: convert the ambience to AmbiX.\n"); }, "cannot be read: Format not recognised" },
        { "image", [] (auto&) { return std::vector<std::uint8_t> { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a,
                                                                   0, 0, 0, 13, 'I', 'H', 'D', 'R' }; },
          "cannot be read: Format not recognised" },
    };

    return files;
}
} // namespace

TEST (DamagedInput, EveryDamagedFileIsRefusedAndLeftAlone)
{
    for (const auto& damaged : damagedFiles())
    {
        SCOPED_TRACE (damaged.name);
        TemporaryFolder folder;
        // A fresh folder for each case lets entries() below prove that nothing else was written.
        const auto bytes = damaged.bytes (folder);
        writeBytes (folder.path ("in.wav"), bytes);

        const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("in.wav") });

        EXPECT_EQ (result.exitCode, 1);
        // The message must start with the input's path and a colon, so the user can tell which
        // file failed.
        EXPECT_NE (result.errors.find (folder.path ("in.wav") + ": "), std::string::npos) << result.errors;
        EXPECT_NE (result.errors.find (damaged.reason), std::string::npos) << result.errors;
        EXPECT_EQ (result.output, "");
        // Only the input remains: no out.wav and no partial or temporary file.
        EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.wav" });
        EXPECT_EQ (readBytes (folder.path ("in.wav")), bytes);
    }
}

TEST (DamagedInput, EachFileOfABatchFailsForItsOwnReason)
{
    // libsndfile keeps the reason of a failed open in one place for the whole
    // process: with eight jobs at once, no file may be given another's reason.
    TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    // --quiet keeps anything but failure messages off standard error, so every line read below
    // must be one file's failure.
    std::vector<std::string> arguments { "--to", "ambix", "--jobs", "8", "--quiet", "--output-dir", folder.path ("out") };
    std::map<std::string, std::string> reasons;
    std::vector<std::string> converted;

    // Twenty rounds of nine damaged files and one good file give 200 inputs, 180 of them damaged.
    for (int copy = 0; copy < 20; ++copy)
    {
        for (size_t i = 0; i < damagedFiles().size(); ++i)
        {
            const auto name = "damaged-" + std::to_string (copy) + "-" + std::to_string (i) + ".wav";
            writeBytes (folder.path (name), damagedFiles()[i].bytes (folder));
            reasons[folder.path (name)] = damagedFiles()[i].reason;
            arguments.push_back (folder.path (name));
        }

        const auto good = "good-" + std::to_string (copy) + ".wav";
        // A good file in every round shows that the failures around it do not stop its conversion.
        writeBytes (folder.path (good), validWave (folder));
        converted.push_back (good);
        arguments.push_back (folder.path (good));
    }

    const auto result = runConverter (arguments);
    // Status 1 because some inputs failed, even though the good ones are still converted.
    EXPECT_EQ (result.exitCode, 1);

    std::istringstream lines (result.errors);
    std::string line;
    size_t failures = 0;
    const std::string prefix = "ortholume-convert: ";

    while (std::getline (lines, line))
    {
        // Each line is the prefix, a path ending in ".wav", ": " and the reason. The path is cut
        // at the first ".wav: "; end + 4 keeps ".wav" in it, so the path matches the keys of
        // reasons.
        const auto end = line.find (".wav: ");
        ASSERT_TRUE (line.rfind (prefix, 0) == 0 && end != std::string::npos) << line;
        const auto path = line.substr (prefix.size(), end + 4 - prefix.size());
        ASSERT_EQ (reasons.count (path), 1u) << line;
        EXPECT_NE (line.find (reasons[path]), std::string::npos) << line;
        ++failures;
    }

    // As many failure lines as damaged inputs, 180, each already matched to its own path and
    // reason.
    EXPECT_EQ (failures, reasons.size()) << result.errors;
    // Sorted first, since "good-10" sorts before "good-2" by name; no damaged file may leave
    // anything in out.
    std::sort (converted.begin(), converted.end());
    EXPECT_EQ (TemporaryFolder::entriesOf (folder.path ("out")), converted);
}

TEST (DamagedInput, CutOffRecordingsGiveTheWholeFramesTheyHold)
{
    constexpr int framesRecorded = 57600; // 1.2 s at 48 kHz
    constexpr std::uint64_t unset = 0xFFFFFFFFu;

    struct Recording
    {
        const char* name;
        const char* file; // .amb: marked, so no --to
        std::function<std::vector<std::uint8_t> (const std::vector<std::uint8_t>&)> damage;
        // headerFrames is what the damaged header claims and heldFrames what its data holds; a
        // difference between them is what marks a file damaged below.
        std::uint64_t headerFrames, heldFrames;
    };

    auto cut = [] (std::vector<std::uint8_t> bytes, size_t count) {
        bytes.resize (bytes.size() - count);
        return bytes;
    };

    // Drops all the sample data, at 8 bytes a frame for four 16-bit channels, and sets the data
    // size to 0. It then appends the given chunk and rewrites the RIFF size as the new length
    // minus the 8 bytes of RIFF id and size. The result is a consistent file with no frames.
    auto emptied = [&] (const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& after) {
        auto empty = withChunkSize (cut (bytes, 8 * framesRecorded), "data", 0);
        empty.insert (empty.end(), after.begin(), after.end());
        return withChunkField (empty, "RIFF", 4, empty.size() - 8);
    };

    // A recorder that lost power leaves the sizes it wrote when it started.
    const Recording recordings[] = {
        { "data size 0", "in.wav", [] (auto b) { return withChunkField (withChunkSize (b, "data", 0), "RIFF", 4, 36); }, 0, framesRecorded },
        { "data size unset", "in.wav", [] (auto b) { return withChunkField (withChunkSize (b, "data", unset), "RIFF", 4, unset); },
          unset / 8, framesRecorded },
        { "copy cut inside a frame", "in.wav", [&] (auto b) { return cut (b, 8 * 1000 + 3); }, framesRecorded, framesRecorded - 1001 },
        { "B-format data size 0", "in.amb", [] (auto b) { return withChunkSize (b, "data", 0); }, 0, framesRecorded },
        { "RF64 data size 0", "in.rf64", [] (auto b) { return withChunkField (b, "ds64", 16, 0, 8); }, 0, framesRecorded },
        // What is not damaged: a recording of no frames, alone or with tags after its data chunk.
        { "no frames", "empty.wav", [&] (auto b) { return emptied (b, {}); }, 0, 0 },
        { "no frames, then tags", "empty.wav", [&] (auto b) { return emptied (b, { 'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O' }); },
          0, 0 },
    };

    // The unset size gives 0xFFFFFFFF / 8 = 536,870,911 header frames. Cutting 8 × 1000 + 3 bytes
    // removes 1000 frames and 3 bytes of the one before, leaving 57,600 − 1001 = 56,599 whole
    // frames. The RF64 case zeroes the 8-byte field 16 bytes into ds64.
    for (const auto& recording : recordings)
    {
        SCOPED_TRACE (recording.name);
        TemporaryFolder folder;
        const std::string name = recording.file;
        // Only the .amb input is written marked and needs no --to; the WAV and RF64 inputs must be
        // told their convention.
        const bool marked = name == "in.amb";
        const int container = marked ? SF_FORMAT_WAVEX : name == "in.rf64" ? SF_FORMAT_RF64
                                                                           : SF_FORMAT_WAV;
        std::vector<Frame> frames ((size_t) framesRecorded, Frame { 0.125f, -0.25f, 0.375f, -0.5f });
        // The last frame differs from the rest, so the check below can tell which frame ended the
        // output.
        frames.back() = Frame { 0.5f, 0.25f, -0.125f, 0.0625f };
        writeSoundFile (folder.path ("source"), frames, container | SF_FORMAT_PCM_16, 48000, marked);
        // Each damage starts from the bytes of the same valid recording in its container.
        const auto bytes = recording.damage (readBytes (folder.path ("source")));
        std::remove (folder.path ("source").c_str());
        writeBytes (folder.path (name), bytes);

        std::vector<std::string> arguments { "-o", folder.path ("out.wav"), folder.path (name) };

        if (! marked)
            arguments.insert (arguments.begin(), { "--to", "ambix" });

        // libsndfile declares RF64's four channels quad.
        if (name == "in.rf64")
            arguments.insert (arguments.begin(), "--ignore-speaker-layout");

        const auto result = runConverter (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.errors;
        const auto said = " frames, file holds " + std::to_string (recording.heldFrames);
        const bool damaged = recording.headerFrames != recording.heldFrames;

        if (damaged)
            EXPECT_NE (result.errors.find (folder.path (name) + ": header says " + std::to_string (recording.headerFrames) + said),
                       std::string::npos)
                << result.errors;
        else
            EXPECT_EQ (result.errors, "");

        ASSERT_EQ ((std::uint64_t) readInterleaved (folder.path ("out.wav")).info.frames, recording.heldFrames);

        if (recording.heldFrames > 0)
        {
            // AmbiX Y Z X are FuMa Y Z X: the last frame present, whole.
            const auto last = readSoundFile (folder.path ("out.wav")).frames.back();
            // heldFrames − 1 picks the last whole frame; in the cut case it is a plain frame, not
            // the distinct final one, so the part-frame was dropped rather than padded. W is left
            // out.
            const auto& expected = frames[recording.heldFrames - 1];
            EXPECT_EQ ((std::array<float, 3> { last[1], last[2], last[3] }), (std::array<float, 3> { expected[2], expected[3], expected[1] }));
        }

        // The input must be unchanged by the conversion.
        EXPECT_EQ (readBytes (folder.path (name)), bytes);

        const auto inspected = runConverter ({ "--inspect", folder.path (name) });
        EXPECT_EQ (inspected.exitCode, 0) << inspected.errors;
        // --inspect puts the header's count in parentheses only for a damaged file; for the others
        // the text must be absent.
        EXPECT_EQ (inspected.output.find ("(header says " + std::to_string (recording.headerFrames) + said + ")\n") != std::string::npos,
                   damaged)
            << inspected.output;

        const auto json = runConverter ({ "--inspect", "--json", folder.path (name) });
        const auto parsed = parseJson (json.output);
        // The JSON report lists one item per input; this run inspects one file.
        const auto& file = parsed.items.at (0);
        EXPECT_EQ (file["frames"].number, (double) recording.heldFrames) << json.output;
        // header_frames is null when the header agrees with the data, and carries the header's
        // count only when they differ.
        EXPECT_EQ (file["header_frames"].isNull(), ! damaged) << json.output;

        if (damaged)
        {
            EXPECT_EQ (file["header_frames"].number, (double) recording.headerFrames) << json.output;
        }
    }
}

TEST (DamagedInput, FlacWithoutItsLengthIsCountedAndNoFramesGiveAValidFlac)
{
    // A FLAC written to a pipe leaves its length out, and so does a FLAC of no
    // frames: both read as the frames they hold.
    TemporaryFolder folder;
    // A WAV of no frames converted to FLAC must give a file that converts back, to FuMa, with 0
    // frames.
    writeSoundFile (folder.path ("empty.wav"), {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    auto empty = runConverter ({ "--to", "ambix", "-o", folder.path ("empty.flac"), folder.path ("empty.wav") });
    ASSERT_EQ (empty.exitCode, 0) << empty.errors;
    empty = runConverter ({ "--to", "fuma", "-o", folder.path ("back.wav"), folder.path ("empty.flac") });
    ASSERT_EQ (empty.exitCode, 0) << empty.errors;
    EXPECT_EQ (readInterleaved (folder.path ("back.wav")).info.frames, 0);

    const std::vector<Frame> frames (1000, Frame { 0.125f, -0.25f, 0.375f, -0.5f });
    writeSoundFile (folder.path ("source.flac"), frames, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    auto bytes = readBytes (folder.path ("source.flac"));
    // STREAMINFO's 36-bit sample count: the low half of byte 21 and bytes 22 to 25.
    ASSERT_GT (bytes.size(), 26u);
    // The mask keeps the high half of byte 21, which belongs to the bits-per-sample field, and
    // clears only the count's top bits.
    bytes[21] &= 0xf0;
    std::fill (bytes.begin() + 22, bytes.begin() + 26, 0);
    writeBytes (folder.path ("streamed.flac"), bytes);

    const auto streamed = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("streamed.flac") });
    ASSERT_EQ (streamed.exitCode, 0) << streamed.errors;
    // All 1000 frames come through although the header's count was zeroed.
    EXPECT_EQ (readInterleaved (folder.path ("out.wav")).info.frames, 1000);
}
