// SPDX-License-Identifier: GPL-3.0-or-later
// Decisions about files the command line cannot reach cheaply: sizes over 4 GiB,
// header logs, metadata in every format, replacing an output (its permissions,
// and an output that is a symbolic link).
#include "ConverterTestSupport.h"

#include "converter/ConversionError.h"
#include "converter/files/InputFile.h"
#include "converter/files/Metadata.h"
#include "converter/files/OutputFormat.h"
#include "converter/files/TemporaryOutput.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

using namespace ortholume::converter;

// Each 24-bit frame of four channels takes 4 × 3 = 12 bytes, so this many frames make 5 GiB of
// audio, past the 4 GiB a classic RIFF size field can count.
TEST (OutputFormatChoice, WavOverFourGibibytesBecomesRf64AndAmbKeepsItsMark)
{
    constexpr std::uint64_t framesOf5GiBIn24Bit = 5ull * 1024 * 1024 * 1024 / 12;

    // The fifth argument is a requested sample format, 0 keeping the input's; the last is the
    // frame count that decides whether the size limit is passed.
    const auto wav = chooseOutputFormat ("x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, 0, framesOf5GiBIn24Bit);
    EXPECT_EQ (wav.sndfileFormat, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
    EXPECT_TRUE (wav.promotedToRf64);
    EXPECT_TRUE (wav.rewriteRf64FormatChunk);
    // A .wav output is not marked as B-format, even at RF64 size; only the .amb name below sets
    // the mark.
    EXPECT_FALSE (wav.bFormat);

    const auto amb = chooseOutputFormat ("x.amb", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::fuma, 0, framesOf5GiBIn24Bit);
    EXPECT_EQ (amb.sndfileFormat, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
    EXPECT_TRUE (amb.bFormat);

    // The same oversized audio in an AIFF name has no larger container to move into, so the choice
    // throws instead of producing a format.
    EXPECT_THROW (chooseOutputFormat ("x.aiff", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, 0, framesOf5GiBIn24Bit),
                  ConversionError);
}

TEST (OutputFormatChoice, WavJustUnderTheLimitStaysWav)
{
    // Integer division rounds down, so these frames hold at most the classic limit's bytes and
    // must stay plain WAV; the upper-case extension checks that the name match ignores case.
    const std::uint64_t frames = largestClassicFileAudioBytes / 12;
    const auto wav = chooseOutputFormat ("x.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, 0, frames);
    EXPECT_EQ (wav.sndfileFormat, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_FALSE (wav.rewriteRf64FormatChunk);
}

TEST (OutputFormatChoice, KeepsTheInputSampleFormatAcrossContainers)
{
    // Big-endian AIFF input, little-endian WAV output: only the sample format carries over.
    EXPECT_EQ (chooseOutputFormat ("x.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 4, Convention::ambix, 0, 10).sndfileFormat,
               SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // WAV holds 8-bit samples unsigned, AIFF signed.
    EXPECT_EQ (chooseOutputFormat ("x.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 4, Convention::ambix, 0, 10).sndfileFormat,
               SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    // A nonzero requested format replaces the input's 24-bit samples, giving float in CAF.
    EXPECT_EQ (chooseOutputFormat ("x.caf", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, SF_FORMAT_FLOAT, 10).sndfileFormat,
               SF_FORMAT_CAF | SF_FORMAT_FLOAT);
}

TEST (OutputFormatChoice, FloatWavIsExtensibleWithItsSpeakerMaskCleared)
{
    // An integer input with float requested: the output becomes the extensible WAV form, whose
    // format chunk is then rewritten to clear the speaker mask.
    const auto wav = chooseOutputFormat ("x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, Convention::ambix, SF_FORMAT_FLOAT, 10);
    EXPECT_EQ (wav.sndfileFormat, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    EXPECT_TRUE (wav.rewriteRf64FormatChunk);
    EXPECT_FALSE (wav.bFormat);

    // A .amb is marked by libsndfile itself, with no mask; integer WAV keeps the plain chunk.
    EXPECT_FALSE (chooseOutputFormat ("x.amb", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 4, Convention::fuma, 0, 10).rewriteRf64FormatChunk);
    // Plain integer WAV output keeps the input's 24-bit sample format unchanged.
    EXPECT_EQ (chooseOutputFormat ("x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, 0, 10).sndfileFormat,
               SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}

// Each log line reads "declared : N (should be M)"; only N larger than M, as 836 against 536,
// means the header claims audio the file does not hold.
TEST (TruncationLog, DeclaredSizesLargerThanTheFileAreTruncation)
{
    EXPECT_TRUE (headerLogShowsTruncation ("RIFF : 836 (should be 536)\nWAVE\ndata : 800 (should be 500)\n"));
    EXPECT_TRUE (headerLogShowsTruncation (" SSND : 8008 (should be 7008)\n"));
    // Extra bytes after the audio are not missing audio.
    EXPECT_FALSE (headerLogShowsTruncation ("RIFF : 536 (should be 836)\n"));
    // Lines with no "(should be …)" part report no mismatch at all.
    EXPECT_FALSE (headerLogShowsTruncation ("fmt  : 16\ndata : 800\n"));
}

TEST (Metadata, EveryChunkIsKeptInItsFamilyOrNamed)
{
    using namespace ortholume::testing;
    TemporaryFolder folder;

    // Writes the lowest byte first, so le (1, 2) gives the two bytes 01 00; the default width is
    // four bytes.
    auto le = [] (std::uint32_t value, int bytes = 4) {
        std::string text;

        for (int i = 0; i < bytes; ++i)
            text.push_back ((char) (value >> (8 * i)));

        return text;
    };
    // Highest byte first, the order AIFF and CAF chunks use.
    auto be = [] (std::uint32_t value, int bytes = 4) {
        std::string text;

        for (int i = bytes; --i >= 0;)
            text.push_back ((char) (value >> (8 * i)));

        return text;
    };
    // Builds a whole RIFF chunk (id, size, data) so each test line needs only the id and payload.
    auto riff = [] (const std::string& id, const std::string& data) { return chunkBytes (ChunkLayout::riff, id, data); };
    using namespace std::string_literals;

    // The RIFF family's chunks, odd sizes among them (a pad byte follows), the
    // cue labels after the audio as some editors leave them.
    constexpr std::uint32_t oneHourAt48k = 48000u * 3600u;
    // The 7 bytes of "take 12" plus 331 zeros put the number at byte 338, where the bext time
    // reference lies; the final check reads it back from fuma.amb.
    const auto bext = ("take 12"s + std::string (331, '\0') + le (oneHourAt48k) + std::string (260, '\0')
                       + "A=PCM,F=48000,W=24,M=quad,T=field recorder\r\n");
    const auto info = "INFO" + riff ("INAM", "Dawn chorus\0"s) + riff ("IART", "Field team\0"s) + riff ("ICMT", "first-order mic\0"s)
                      + riff ("ICRD", "2021-05-02\0"s) + riff ("IKEY", "birds; dawn\0"s) + riff ("ISFT", "Lavf59.27.100\0"s);
    const std::string ixml = "<BWFXML><PROJECT>Dawn</PROJECT></BWFXML>";
    // Each cue point is six little-endian words of 24 bytes, naming the "data" chunk and repeating
    // the frame as its sample offset.
    const auto cuePoint = [&] (std::uint32_t id, std::uint32_t frame) { return le (id) + le (frame) + "data" + le (0) + le (0) + le (frame); };
    // A count of two precedes the two points at frames 4800 and 9600.
    const auto cue = le (2) + cuePoint (1, 4800) + cuePoint (2, 9600);
    const auto labels = "adtl" + riff ("labl", le (1) + "Start\0"s) + riff ("note", le (2) + "wind\0"s)
                        + riff ("ltxt", le (1) + le (480) + "rgn " + std::string (8, '\0') + "Gust\0"s);
    const auto smpl = le (0) + le (0) + le (20833) + le (60) + le (0) + le (0) + le (0) + le (1) + le (0) + le (0) + le (0) + le (100)
                      + le (900) + le (0) + le (0);
    // Seven bytes, an odd size, so RIFF writes a pad byte after it.
    const auto inst = "\x3C\x00\x00\x00\x7F\x01\x7F"s;
    const std::pair<std::string, std::string> riffChunks[] = { { "bext", bext }, { "LIST", info }, { "iXML", ixml }, { "cue ", cue }, { "smpl", smpl }, { "inst", inst }, { "LIST", labels } };
    // The PEAK chunk describes the input's own samples, so the loop below expects it never to
    // reach an output, like the unknown 'abcd' chunk.
    const std::string unknown = "not ours", peaks = le (1) + le (0) + std::string (32, '\x01');
    std::vector<std::string> riffKept, rf64Kept;

    // libsndfile's RF64 reader does not skip a pad byte: in RF64 an odd chunk counts it.
    for (const auto& [id, data] : riffChunks)
    {
        // As WAV writes them: the size field gives the data's true length and chunkBytes adds any
        // pad byte.
        riffKept.push_back (riff (id, data));
        // For RF64 the pad byte becomes part of the data, so the 7-byte inst is stored with a size
        // of 8.
        rf64Kept.push_back (riff (id, data.size() % 2 != 0 ? data + '\0' : data));
    }

    // Four channels of 12000 frames, a quarter second at 48 kHz, all zero.
    const std::vector<short> silence (4 * 12000);

    auto writeSilence = [&] (const std::string& name, int format) {
        // The SF_INFO fields are frames, sample rate, channels, format, sections and seekable.
        SF_INFO fileInfo { 0, 48000, 4, format, 0, 0 };
        SNDFILE* file = sf_open (folder.path (name).c_str(), SFM_WRITE, &fileInfo);
        // Inside this void lambda a failed ASSERT returns only from the lambda, with the failure
        // recorded against the test.
        ASSERT_NE (file, nullptr) << name;
        sf_writef_short (file, silence.data(), 12000);
        sf_close (file);
    };

    writeSilence ("source.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // The unknown 'abcd' and the PEAK chunk sit among the six kept ones so each case can check
    // that they alone are dropped.
    insertChunks (folder.path ("source.wav"), riffKept[0] + riffKept[1] + riffKept[2] + riffKept[3] + riffKept[4] + riffKept[5]
                                                  + riff ("abcd", unknown) + riff ("PEAK", peaks));
    // The labels list goes in by a second call with the flag set, apart from the chunks written
    // before it.
    insertChunks (folder.path ("source.wav"), riffKept[6], true);

    // libsndfile writes no more than 50 KiB of a chunk into a header: more is named.
    // A Latin-1 tag cannot go into FLAC (libsndfile would crash on it).
    writeSilence ("large.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // A 64 KiB iXML passes the 50 KiB limit; it precedes the bext chunk, which WAV can still
    // carry, and the Latin-1 artist tag is what FLAC must refuse.
    insertChunks (folder.path ("large.wav"), riff ("iXML", std::string (64 << 10, 'x')) + riffKept[0]
                                                 + riff ("LIST", "INFO" + riff ("INAM", "Dawn chorus\0"s) + riff ("IART", "Caf\xE9 Ensemble\0"s)));

    // W64 names its lists in lower case.
    writeSilence ("source.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24);
    // W64 layout, with the unknown chunk first and then the same RIFF payloads.
    std::string w64Chunks = chunkBytes (ChunkLayout::w64, "abcd", unknown);

    for (const auto& [id, data] : riffChunks)
        w64Chunks += chunkBytes (ChunkLayout::w64, id == "LIST" ? "list" : id, data);

    insertChunks (folder.path ("source.w64"), w64Chunks);

    // AIFF sizes are big-endian; MARK holds one marker (count, id, position 4800) and a Pascal
    // string whose first byte is its length 5, and INST is 6 bytes with 14 zeros to fill 20.
    const std::vector<std::string> aiffKept { chunkBytes (ChunkLayout::aiff, "NAME", "Dawn chorus"),
                                              chunkBytes (ChunkLayout::aiff, "AUTH", "Field team"),
                                              chunkBytes (ChunkLayout::aiff, "ANNO", "first-order mic"),
                                              chunkBytes (ChunkLayout::aiff, "MARK", be (1, 2) + be (1, 2) + be (4800) + "\x05Start"),
                                              chunkBytes (ChunkLayout::aiff, "INST", "\x3C\x00\x00\x7F\x01\x7F"s + std::string (14, '\0')) };
    writeSilence ("source.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    insertChunks (folder.path ("source.aiff"), aiffKept[0] + aiffKept[1] + aiffKept[2] + aiffKept[3] + aiffKept[4]
                                                   + chunkBytes (ChunkLayout::aiff, "abcd", unknown));

    // A big-endian entry count of 4, then key and value pairs each ending in a zero byte; "\000"
    // is written in full so the date's digits are not taken into the octal escape.
    const auto cafInfo = chunkBytes (ChunkLayout::caf, "info", be (4) + "title\0Dawn chorus\0artist\0Field team\0"s + "recorded date\0002021-05-02\0location\0Bialowieza\0"s);
    writeSilence ("source.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16);
    insertChunks (folder.path ("source.caf"), cafInfo + chunkBytes (ChunkLayout::caf, "abcd", unknown));

    // Vorbis comments written into the FLAC input; commentsKept holds their encoded bytes to find
    // in a FLAC output.
    const std::vector<std::string> comments { "TITLE=Dawn chorus", "ARTIST=Field team", "DESCRIPTION=first-order mic",
                                              "LOCATION=Bialowieza", "DATE=2021-05-02" };
    std::vector<std::string> commentsKept;

    for (const auto& comment : comments)
        commentsKept.push_back (vorbisCommentBytes (comment));

    writeSilence ("source.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    setFlacComments (folder.path ("source.flac"), comments);

    // Only title and artist go into the Ogg input, and the Ogg-to-FLAC case expects exactly those
    // two comments and no warning.
    Tags oggTags;
    oggTags.strings = { { SF_STR_TITLE, "Dawn chorus" }, { SF_STR_ARTIST, "Field team" } };
    writeDoubleSoundFile (folder.path ("source.ogg"), std::vector<std::array<double, 4>> (12000), SF_FORMAT_OGG | SF_FORMAT_VORBIS, oggTags);

    // One conversion: input and output names in the folder, the exact warning, byte strings that
    // must appear unchanged and tags read back in order.
    struct Case
    {
        const char* input;
        const char* output;
        std::string warning; // after "OUTPUT: "
        std::vector<std::string> kept; // bytes found in the output as they are
        std::vector<std::pair<int, std::string>> strings = {}; // as libsndfile reads the output, where checked
    };

    const std::string notCopied = "the input's chunks 'abcd' are not copied";
    // The list of RIFF chunks with no home outside the RIFF family, shared by the FLAC, CAF, AIFF
    // and W64 cases.
    const std::string riffLeftOut = "bext, IKEY, iXML, cue points, smpl, inst, cue labels; left out; its chunks 'abcd' are not copied";
    // Compared with EXPECT_EQ as a whole vector, so this order must match the order readTags
    // returns.
    const std::vector<std::pair<int, std::string>> wavStrings { { SF_STR_TITLE, "Dawn chorus" },
                                                                { SF_STR_SOFTWARE, "Lavf59.27.100 (libsndfile-1.2.0)" },
                                                                { SF_STR_ARTIST, "Field team" },
                                                                { SF_STR_COMMENT, "first-order mic" },
                                                                { SF_STR_DATE, "2021-05-02" } };

    // Cases run in order: ambix.rf64 is written before it is read back, and several cases write
    // ambix.wav again under --overwrite. substr (6) drops "bext, " so AIFF can name the date after
    // bext; substr (12) drops "bext, IKEY, " for the W64 list.
    const Case cases[] = {
        // Within the RIFF family every chunk goes as it is; the unknown one is named.
        { "source.wav", "ambix.wav", notCopied, riffKept },
        { "source.wav", "fuma.amb", notCopied, riffKept },
        { "source.wav", "ambix.rf64", notCopied, rf64Kept },
        { "ambix.rf64", "back.wav", "", rf64Kept },
        { "source.w64", "ambix.wav", notCopied, riffKept },
        { "large.wav", "ambix-large.wav", "WAV cannot hold the input's iXML; left out", { riffKept[0] } },
        { "large.wav", "ambix-large.flac", "FLAC cannot hold the input's iXML, bext, artist; left out", {} },
        // Elsewhere the tags that libsndfile carries (the software tag with its
        // name added), and the rest named.
        { "source.wav", "ambix.flac", "FLAC cannot hold the input's " + riffLeftOut, {}, wavStrings },
        { "source.wav", "ambix.caf", "CAF cannot hold the input's " + riffLeftOut, {}, wavStrings },
        { "source.wav", "ambix.aiff", "AIFF cannot hold the input's bext, date, " + riffLeftOut.substr (6), {}, { wavStrings[0], wavStrings[1], wavStrings[2], wavStrings[3] } },
        { "source.wav", "ambix.w64", "W64 cannot hold the input's bext, title, artist, comment, date, IKEY, software, " + riffLeftOut.substr (12), {}, {} },
        { "source.aiff", "ambix.aiff", notCopied, aiffKept },
        { "source.aiff", "ambix.wav", "WAV cannot hold the input's markers, instrument; left out; its chunks 'abcd' are not copied", {}, { { SF_STR_TITLE, "Dawn chorus" }, { SF_STR_ARTIST, "Field team" }, { SF_STR_COMMENT, "first-order mic" } } },
        { "source.caf", "ambix.caf", notCopied, { cafInfo } },
        { "source.caf", "ambix.flac", "FLAC cannot hold the input's recorded date, location; left out; its chunks 'abcd' are not copied", {}, { { SF_STR_TITLE, "Dawn chorus" }, { SF_STR_ARTIST, "Field team" } } },
        { "source.flac", "ambix.flac", "", commentsKept },
        { "source.flac", "ambix.wav", "WAV cannot hold the input's DESCRIPTION, LOCATION; left out", {}, { { SF_STR_TITLE, "Dawn chorus" }, { SF_STR_ARTIST, "Field team" }, { SF_STR_DATE, "2021-05-02" } } },
        { "source.ogg", "ambix.flac", "", { vorbisCommentBytes ("TITLE=Dawn chorus"), vorbisCommentBytes ("ARTIST=Field team") } },
    };

    for (const auto& test : cases)
    {
        // Names the conversion in every failure message within this pass.
        SCOPED_TRACE (std::string (test.input) + " -> " + test.output);
        const auto output = folder.path (test.output);
        // Only the output named "fuma.amb" starts with 'f' and gets fuma; the rest are ambix.
        // --overwrite lets repeated output names be replaced.
        const auto result = runConverter ({ "--to", test.output[0] == 'f' ? "fuma" : "ambix", "--bits", "16", "--overwrite", "-o", output,
                                            folder.path (test.input) });
        ASSERT_EQ (result.exitCode, 0) << result.errors;
        EXPECT_EQ (readSoundFile (output).info.frames, 12000);
        // An empty warning means nothing on standard error; otherwise one line prefixed by the
        // program name and the output path.
        EXPECT_EQ (result.errors, test.warning.empty() ? "" : "ortholume-convert: " + output + ": " + test.warning + "\n");

        // On failure the first four bytes are shown, which is the chunk id for the chunks built
        // here.
        for (const auto& bytes : test.kept)
            EXPECT_TRUE (fileContains (output, bytes)) << bytes.substr (0, 4);

        // Cases with no strings listed skip the tag check entirely.
        if (! test.strings.empty())
        {
            EXPECT_EQ (readTags (output).strings, test.strings);
        }

        // A chunk of unknown meaning, or one that describes the input's audio, is never copied.
        EXPECT_FALSE (fileContains (output, unknown));
        EXPECT_FALSE (fileContains (output, peaks));
    }

    // The bext time reference survives into the .amb output, where libsndfile also sets the
    // B-format mark.
    EXPECT_EQ (readTags (folder.path ("fuma.amb")).timeReference, oneHourAt48k);
    EXPECT_EQ (readSoundFile (folder.path ("fuma.amb")).bFormat, true);
    // The extensible RF64 output has its speaker mask rewritten to zero.
    EXPECT_EQ (waveChannelMask (folder.path ("ambix.rf64")), 0);
}

TEST (TemporaryOutputCommit, NeverReplacesAFileThatAppearedMeanwhileUnlessAllowed)
{
    // The batch checks for existing outputs before it starts; this is the file
    // that another program writes while the conversion runs.
    ortholume::testing::TemporaryFolder folder;
    const auto target = folder.path ("out.wav");
    const std::vector<std::uint8_t> theirs { 't', 'h', 'e', 'i', 'r', 's' };

    // A process-wide setting read at commit time, so it must be set before commit() is called.
    TemporaryOutput::setReplacesExisting (false);
    {
        // The temporary output is made before the target exists, so the conflict arises only at
        // commit.
        TemporaryOutput output (target);
        ortholume::testing::writeBytes (target, theirs);
        // Another writer's file now stands at the target; without permission to replace, commit
        // throws.
        EXPECT_THROW (output.commit(), ConversionError);
    }
    EXPECT_EQ (ortholume::testing::readBytes (target), theirs);
    // Only the other writer's file remains, so the uncommitted temporary was removed when its
    // scope ended.
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "out.wav" });

    TemporaryOutput::setReplacesExisting (true);
    {
        TemporaryOutput output (target);
        // Nothing was written, so committing replaces their bytes with an empty file.
        output.commit();
    }
    EXPECT_TRUE (ortholume::testing::readBytes (target).empty());
}

TEST (OutputReplacement, KeepsTheModeOwnerAndGroupOfTheFileReplacedWhileANewFileFollowsTheUmask)
{
    using namespace ortholume::testing;
    TemporaryFolder folder;
    // A 100-frame, four-channel input that both conversions below read.
    writeSoundFile (folder.path ("in.wav"), std::vector<Frame> (100, Frame { 0.5f, 0.25f, 0.125f, 0.0f }), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeBytes (folder.path ("private.wav"), { 'o', 'l', 'd' });
    // A mode that the replacement must keep even though the umask below would clear the group
    // bits.
    ASSERT_EQ (::chmod (folder.path ("private.wav").c_str(), 0640), 0);

    // Only root can give a file away; anyone else keeps the mode alone.
    const auto* const nobody = ::getpwnam ("nobody");
    // chown succeeds only for root, so ownership is checked only when running as root with a
    // "nobody" account.
    const bool givesAway = ::geteuid() == 0 && nobody != nullptr;

    if (givesAway)
    {
        ASSERT_EQ (::chown (folder.path ("private.wav").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    // 077 clears every group and other bit for files created meanwhile; the old mask is put back
    // right after both runs.
    const auto mask = ::umask (077);
    const auto replaced = runConverter ({ "--to", "ambix", "--overwrite", "-o", folder.path ("private.wav"), folder.path ("in.wav") });
    // new.wav does not exist yet, so no --overwrite is needed.
    const auto created = runConverter ({ "--to", "ambix", "-o", folder.path ("new.wav"), folder.path ("in.wav") });
    ::umask (mask);
    ASSERT_EQ (replaced.exitCode, 0) << replaced.errors;
    ASSERT_EQ (created.exitCode, 0) << created.errors;

    struct stat status
    {};

    ASSERT_EQ (::stat (folder.path ("private.wav").c_str(), &status), 0);
    // The replaced file keeps 0640 despite the umask, and holds the new 100 frames instead of
    // "old".
    EXPECT_EQ (status.st_mode & 07777, 0640u);
    EXPECT_EQ (readSoundFile (folder.path ("private.wav")).frames.size(), 100u);

    if (givesAway)
    {
        EXPECT_EQ (status.st_uid, nobody->pw_uid);
        EXPECT_EQ (status.st_gid, nobody->pw_gid);
    }

    ASSERT_EQ (::stat (folder.path ("new.wav").c_str(), &status), 0);
    // The new file follows the umask and gets owner bits only, owned by the running user.
    EXPECT_EQ (status.st_mode & 07777, 0600u);
    EXPECT_EQ (status.st_uid, ::geteuid());
}

TEST (OutputReplacement, AnOutputThatIsALinkStaysOneAndItsTargetIsReplacedOrTheLinkIsRefused)
{
    using namespace ortholume::testing;

    struct Case
    {
        const char* name;
        bool targetExists, overwrite;
        int exitCode;
    };

    // Exit code 1 is the refusal of an existing output without --overwrite; 2 is a link to
    // nothing, refused even with --overwrite.
    const Case cases[] = {
        { "link to a file", true, false, 1 },
        { "link to a file, --overwrite", true, true, 0 },
        { "dangling link", false, false, 2 },
        { "dangling link, --overwrite", false, true, 2 },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        // A fresh folder per case, so one case's link and target cannot affect the next.
        TemporaryFolder folder;
        ::mkdir (folder.path ("takes").c_str(), 0755);
        const auto link = folder.path ("out.wav"), target = folder.path ("takes/take.wav");
        writeSoundFile (folder.path ("in.wav"), std::vector<Frame> (100, Frame { 0.5f, 0.25f, 0.125f, 0.0f }), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const std::vector<std::uint8_t> old { 'o', 'l', 'd' };

        if (test.targetExists)
        {
            writeBytes (target, old);
            ASSERT_EQ (::chmod (target.c_str(), 0640), 0);
        }

        // The link holds the target's absolute path, which readlink below must return unchanged.
        ASSERT_EQ (::symlink (target.c_str(), link.c_str()), 0);

        std::vector<std::string> arguments { "--to", "ambix", "-o", link, folder.path ("in.wav") };

        if (test.overwrite)
            arguments.insert (arguments.begin(), "--overwrite");

        const auto result = runConverter (arguments);
        EXPECT_EQ (result.exitCode, test.exitCode) << result.errors;

        // Refused before any audio is read: no conversion's summary, the one reason.
        if (test.exitCode != 0)
        {
            // The expected reason depends on whether the link's target exists.
            const auto message = test.targetExists ? ": exists already\n" : ": is a symbolic link to " + target + ", which does not exist\n";
            EXPECT_EQ (result.output, "");
            // rfind with position 0 returns 0 only when the errors text begins with this line.
            EXPECT_EQ (result.errors.rfind ("ortholume-convert: " + link + message, 0), 0u) << result.errors;
        }

        // readlink does not add a terminating zero; the zeroed buffer and the size less one keep
        // the last byte zero.
        char pointsTo[4096] {};
        ASSERT_GT (::readlink (link.c_str(), pointsTo, sizeof (pointsTo) - 1), 0);
        EXPECT_EQ (std::string (pointsTo), target);
        // The link is still a link, and no temporary file is left beside it.
        EXPECT_EQ (folder.entries(), (std::vector<std::string> { "in.wav", "out.wav", "takes" }));
        // A dangling link's target is never created, so "takes" stays empty.
        EXPECT_EQ (TemporaryFolder::entriesOf (folder.path ("takes")),
                   test.targetExists ? std::vector<std::string> { "take.wav" } : std::vector<std::string>());

        if (test.exitCode == 0)
        {
            EXPECT_EQ (readSoundFile (target).frames.size(), 100u);
            struct stat status
            {};
            ASSERT_EQ (::stat (target.c_str(), &status), 0);
            // The replaced target keeps the 0640 it had before conversion.
            EXPECT_EQ (status.st_mode & 07777, 0640u);
        }
        else if (test.targetExists)
        {
            // A refused conversion leaves the linked file's bytes as they were.
            EXPECT_EQ (readBytes (target), old);
        }
    }
}
