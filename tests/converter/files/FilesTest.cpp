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

TEST (OutputFormatChoice, WavOverFourGibibytesBecomesRf64AndAmbKeepsItsMark)
{
    constexpr std::uint64_t framesOf5GiBIn24Bit = 5ull * 1024 * 1024 * 1024 / 12;

    const auto wav = chooseOutputFormat ("x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, 0, framesOf5GiBIn24Bit);
    EXPECT_EQ (wav.sndfileFormat, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
    EXPECT_TRUE (wav.promotedToRf64);
    EXPECT_TRUE (wav.rewriteRf64FormatChunk);
    EXPECT_FALSE (wav.bFormat);

    const auto amb = chooseOutputFormat ("x.amb", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::fuma, 0, framesOf5GiBIn24Bit);
    EXPECT_EQ (amb.sndfileFormat, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
    EXPECT_TRUE (amb.bFormat);

    EXPECT_THROW (chooseOutputFormat ("x.aiff", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, 0, framesOf5GiBIn24Bit),
                  ConversionError);
}

TEST (OutputFormatChoice, WavJustUnderTheLimitStaysWav)
{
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
    EXPECT_EQ (chooseOutputFormat ("x.caf", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, SF_FORMAT_FLOAT, 10).sndfileFormat,
               SF_FORMAT_CAF | SF_FORMAT_FLOAT);
}

TEST (OutputFormatChoice, FloatWavIsExtensibleWithItsSpeakerMaskCleared)
{
    const auto wav = chooseOutputFormat ("x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, Convention::ambix, SF_FORMAT_FLOAT, 10);
    EXPECT_EQ (wav.sndfileFormat, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    EXPECT_TRUE (wav.rewriteRf64FormatChunk);
    EXPECT_FALSE (wav.bFormat);

    // A .amb is marked by libsndfile itself, with no mask; integer WAV keeps the plain chunk.
    EXPECT_FALSE (chooseOutputFormat ("x.amb", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 4, Convention::fuma, 0, 10).rewriteRf64FormatChunk);
    EXPECT_EQ (chooseOutputFormat ("x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 4, Convention::ambix, 0, 10).sndfileFormat,
               SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}

TEST (TruncationLog, DeclaredSizesLargerThanTheFileAreTruncation)
{
    EXPECT_TRUE (headerLogShowsTruncation ("RIFF : 836 (should be 536)\nWAVE\ndata : 800 (should be 500)\n"));
    EXPECT_TRUE (headerLogShowsTruncation (" SSND : 8008 (should be 7008)\n"));
    // Extra bytes after the audio are not missing audio.
    EXPECT_FALSE (headerLogShowsTruncation ("RIFF : 536 (should be 836)\n"));
    EXPECT_FALSE (headerLogShowsTruncation ("fmt  : 16\ndata : 800\n"));
}

TEST (Metadata, TagsAndTimecodeReachEveryFormatThatHoldsThem)
{
    ortholume::testing::TemporaryFolder folder;
    const std::vector<short> silence (400);
    const std::vector<std::pair<int, std::string>> tags {
        { SF_STR_TITLE, "Dawn chorus" }, { SF_STR_ARTIST, "Field team" }, { SF_STR_COMMENT, "first-order mic" }, { SF_STR_DATE, "2021-05-02" }
    };
    constexpr std::uint32_t oneHourAt48k = 48000u * 3600u;
    const std::string history = "A=PCM,F=48000,W=24,M=quad,T=field recorder\r\n";

    {
        SF_INFO info { 0, 48000, 4, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0, 0 };
        SNDFILE* file = sf_open (folder.path ("source.wav").c_str(), SFM_WRITE, &info);
        SF_BROADCAST_INFO_VAR (256)
        bext {};
        std::strcpy (bext.description, "take 12");
        bext.time_reference_low = oneHourAt48k;
        bext.coding_history_size = (std::uint32_t) history.size();
        std::memcpy (bext.coding_history, history.data(), history.size());
        ASSERT_EQ (sf_command (file, SFC_SET_BROADCAST_INFO, &bext, (int) sizeof (bext)), SF_TRUE);

        for (const auto& [type, text] : tags)
            sf_set_string (file, type, text.c_str());

        sf_writef_short (file, silence.data(), 100);
        sf_close (file);
    }

    auto read = [] (const std::string& path) {
        SF_INFO info {};
        SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
        auto metadata = readMetadata (file);
        sf_close (file);
        return metadata;
    };

    const auto source = read (folder.path ("source.wav"));
    ASSERT_EQ (source.strings, tags);
    ASSERT_TRUE (source.hasBroadcastInfo);

    struct Case
    {
        const char* name;
        int format;
        std::vector<std::string> leftOut;
    };

    const Case cases[] = {
        { "out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {} },
        { "out.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, {} },
        { "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, { "bext" } },
        { "out.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, { "bext", "title", "artist", "comment", "date" } },
    };

    for (const auto& test : cases)
    {
        SF_INFO info { 0, 48000, 4, test.format, 0, 0 };
        SNDFILE* file = sf_open (folder.path (test.name).c_str(), SFM_WRITE, &info);
        ASSERT_NE (file, nullptr) << test.name;
        EXPECT_EQ (writeMetadata (file, source), test.leftOut) << test.name;
        sf_writef_short (file, silence.data(), 100);
        sf_close (file);

        const auto copy = read (folder.path (test.name));
        EXPECT_EQ (copy.strings.size(), test.leftOut.size() > 1 ? 0u : tags.size()) << test.name;
        EXPECT_EQ (copy.hasBroadcastInfo, test.leftOut.empty()) << test.name;

        if (copy.hasBroadcastInfo)
        {
            EXPECT_STREQ (copy.broadcastInfo.description, "take 12") << test.name;
            EXPECT_EQ (copy.broadcastInfo.time_reference_low, oneHourAt48k) << test.name;
            // libsndfile adds a line of its own to the history, as each step of processing should.
            EXPECT_EQ (std::string (copy.broadcastInfo.coding_history, copy.broadcastInfo.coding_history_size).rfind (history, 0), 0u)
                << test.name;
        }
    }

    // Through the converter, into headers it corrects afterwards (RF64, a marked
    // .amb), and into FLAC, which has no room for bext: said so, and converted.
    const std::pair<std::vector<std::string>, std::string> conversions[] = {
        { { "--to", "ambix", "-o", folder.path ("converted.rf64") }, "" },
        { { "--to", "fuma", "-o", folder.path ("converted.amb") }, "" },
        { { "--to", "ambix", "-o", folder.path ("converted.flac") },
          folder.path ("converted.flac") + ": FLAC cannot hold the input's bext; left out\n" },
        { { "--to", "ambix", "-o", folder.path ("converted.aiff") },
          folder.path ("converted.aiff") + ": AIFF cannot hold the input's bext, date; left out\n" },
    };

    for (auto [arguments, warning] : conversions)
    {
        const auto output = arguments.back();
        arguments.push_back (folder.path ("source.wav"));
        const auto result = ortholume::testing::runConverter (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.errors;
        EXPECT_EQ (result.errors, warning.empty() ? std::string() : "ortholume-convert: " + warning) << output;

        const auto copy = read (output);
        EXPECT_EQ (copy.strings.size(), warning.find ("date") == std::string::npos ? tags.size() : tags.size() - 1) << output;
        EXPECT_EQ (std::vector (copy.strings.begin(), copy.strings.begin() + 3), std::vector (tags.begin(), tags.begin() + 3)) << output;
        EXPECT_EQ (copy.hasBroadcastInfo, warning.empty()) << output;
        EXPECT_EQ (copy.broadcastInfo.time_reference_low, warning.empty() ? oneHourAt48k : 0u) << output;
    }

    EXPECT_EQ (ortholume::testing::waveChannelMask (folder.path ("converted.rf64")), 0);
    EXPECT_EQ (ortholume::testing::readSoundFile (folder.path ("converted.amb")).bFormat, true);
}

TEST (TemporaryOutputCommit, NeverReplacesAFileThatAppearedMeanwhileUnlessAllowed)
{
    // The batch checks for existing outputs before it starts; this is the file
    // that another program writes while the conversion runs.
    ortholume::testing::TemporaryFolder folder;
    const auto target = folder.path ("out.wav");
    const std::vector<std::uint8_t> theirs { 't', 'h', 'e', 'i', 'r', 's' };

    TemporaryOutput::setReplacesExisting (false);
    {
        TemporaryOutput output (target);
        ortholume::testing::writeBytes (target, theirs);
        EXPECT_THROW (output.commit(), ConversionError);
    }
    EXPECT_EQ (ortholume::testing::readBytes (target), theirs);
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "out.wav" });

    TemporaryOutput::setReplacesExisting (true);
    {
        TemporaryOutput output (target);
        output.commit();
    }
    EXPECT_TRUE (ortholume::testing::readBytes (target).empty());
}

TEST (OutputReplacement, KeepsTheModeOwnerAndGroupOfTheFileReplacedWhileANewFileFollowsTheUmask)
{
    using namespace ortholume::testing;
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), std::vector<Frame> (100, Frame { 0.5f, 0.25f, 0.125f, 0.0f }), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeBytes (folder.path ("private.wav"), { 'o', 'l', 'd' });
    ASSERT_EQ (::chmod (folder.path ("private.wav").c_str(), 0640), 0);

    // Only root can give a file away; anyone else keeps the mode alone.
    const auto* const nobody = ::getpwnam ("nobody");
    const bool givesAway = ::geteuid() == 0 && nobody != nullptr;

    if (givesAway)
    {
        ASSERT_EQ (::chown (folder.path ("private.wav").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    const auto mask = ::umask (077);
    const auto replaced = runConverter ({ "--to", "ambix", "--overwrite", "-o", folder.path ("private.wav"), folder.path ("in.wav") });
    const auto created = runConverter ({ "--to", "ambix", "-o", folder.path ("new.wav"), folder.path ("in.wav") });
    ::umask (mask);
    ASSERT_EQ (replaced.exitCode, 0) << replaced.errors;
    ASSERT_EQ (created.exitCode, 0) << created.errors;

    struct stat status
    {};

    ASSERT_EQ (::stat (folder.path ("private.wav").c_str(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0640u);
    EXPECT_EQ (readSoundFile (folder.path ("private.wav")).frames.size(), 100u);

    if (givesAway)
    {
        EXPECT_EQ (status.st_uid, nobody->pw_uid);
        EXPECT_EQ (status.st_gid, nobody->pw_gid);
    }

    ASSERT_EQ (::stat (folder.path ("new.wav").c_str(), &status), 0);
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

    const Case cases[] = {
        { "link to a file", true, false, 1 },
        { "link to a file, --overwrite", true, true, 0 },
        { "dangling link", false, false, 2 },
        { "dangling link, --overwrite", false, true, 2 },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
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

        ASSERT_EQ (::symlink (target.c_str(), link.c_str()), 0);

        std::vector<std::string> arguments { "--to", "ambix", "-o", link, folder.path ("in.wav") };

        if (test.overwrite)
            arguments.insert (arguments.begin(), "--overwrite");

        const auto result = runConverter (arguments);
        EXPECT_EQ (result.exitCode, test.exitCode) << result.errors;

        // Refused before any audio is read: no conversion's summary, the one reason.
        if (test.exitCode != 0)
        {
            const auto message = test.targetExists ? ": exists already\n" : ": is a symbolic link to " + target + ", which does not exist\n";
            EXPECT_EQ (result.output, "");
            EXPECT_EQ (result.errors.rfind ("ortholume-convert: " + link + message, 0), 0u) << result.errors;
        }

        char pointsTo[4096] {};
        ASSERT_GT (::readlink (link.c_str(), pointsTo, sizeof (pointsTo) - 1), 0);
        EXPECT_EQ (std::string (pointsTo), target);
        EXPECT_EQ (folder.entries(), (std::vector<std::string> { "in.wav", "out.wav", "takes" }));
        EXPECT_EQ (TemporaryFolder::entriesOf (folder.path ("takes")),
                   test.targetExists ? std::vector<std::string> { "take.wav" } : std::vector<std::string>());

        if (test.exitCode == 0)
        {
            EXPECT_EQ (readSoundFile (target).frames.size(), 100u);
            struct stat status
            {};
            ASSERT_EQ (::stat (target.c_str(), &status), 0);
            EXPECT_EQ (status.st_mode & 07777, 0640u);
        }
        else if (test.targetExists)
        {
            EXPECT_EQ (readBytes (target), old);
        }
    }
}
