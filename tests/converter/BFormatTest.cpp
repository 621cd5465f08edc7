// SPDX-License-Identifier: GPL-3.0-or-later
// The B-format (.amb) mark: read on input, written on FuMa output to a .amb name
// only; and the loudspeaker layouts that say a file is not B-format.
#include "ConverterTestSupport.h"

#include "converter/ConversionError.h"
#include "converter/files/Rf64FormatChunk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace ortholume::testing;

namespace
{
// Sixty-four identical frames in FuMa order W X Y Z (W 0.5, X 0.25, Y -0.25, Z 0.125); every value
// is a power of two, so 16- and 24-bit PCM hold it exactly and the checks below can compare for
// equality.
const std::vector<Frame> fumaFrames (64, Frame { 0.5f, 0.25f, -0.25f, 0.125f });
} // namespace

// The .amb mark alone sets the direction: the file is read as FuMa and converted to AmbiX without
// --to, and a .wav output name gets no mark.
TEST (BFormat, MarkedInputIsFumaAndGoesToAPlainAmbixFileWithoutTo)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.amb"), fumaFrames, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 48000, true);
    ASSERT_TRUE (readSoundFile (folder.path ("in.amb")).bFormat);

    const auto result = runConverter ({ "-o", folder.path ("out.wav"), folder.path ("in.amb") });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto out = readSoundFile (folder.path ("out.wav"));
    EXPECT_FALSE (out.bFormat);
    EXPECT_EQ (out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24); // plain WAVE_FORMAT_PCM: no speaker layout
    EXPECT_EQ (waveChannelMask (folder.path ("out.wav")), -1);
    // 0x20000000 is 2^29, a quarter of 2^31, the integer form of 0.25; FuMa Y at input index 2
    // lands at AmbiX index 1 and FuMa X at index 1 lands at index 3.
    EXPECT_EQ (out.integerFrames[10][1], -0x20000000); // AmbiX Y is FuMa Y (-0.25)
    EXPECT_EQ (out.integerFrames[10][3], 0x20000000); // AmbiX X is FuMa X (0.25)
}

// Asking for FuMa from a file already marked FuMa fails with exit code 2, and the folder check
// shows that no partial output was left behind.
TEST (BFormat, MarkedInputCannotBeConvertedAsAmbix)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.amb"), fumaFrames, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 48000, true);
    const auto result = runConverter ({ "--to", "fuma", "-o", folder.path ("out.wav"), folder.path ("in.amb") });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_NE (result.errors.find (folder.path ("in.amb") + ": is marked as B-format"), std::string::npos) << result.errors;
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.amb" });
}

// With neither a mark nor --to there is no direction to take, so the run fails with exit code 2
// and writes nothing.
TEST (BFormat, UnmarkedInputNeedsADirection)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto result = runConverter ({ "-o", folder.path ("out.wav"), folder.path ("in.wav") });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_NE (result.errors.find ("give --to ambix or --to fuma"), std::string::npos) << result.errors;
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.wav" });
}

// A FuMa output whose name ends in .amb is written as extensible float WAV carrying the mark and a
// channel mask of 0.
TEST (BFormat, FumaOutputToAnAmbNameIsMarked)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto result = runConverter ({ "--to", "fuma", "-o", folder.path ("out.amb"), folder.path ("in.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto out = readSoundFile (folder.path ("out.amb"));
    EXPECT_TRUE (out.bFormat);
    EXPECT_EQ (out.info.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    EXPECT_EQ (waveChannelMask (folder.path ("out.amb")), 0);

    // And it reads back as FuMa: no --to needed to return to AmbiX.
    const auto back = runConverter ({ "-o", folder.path ("back.wav"), folder.path ("out.amb") });
    // The reverse run gives no --to: the mark written above is what selects AmbiX as the target.
    ASSERT_EQ (back.exitCode, 0) << back.errors;
    // The input was taken as AmbiX, so the way back returns it: Y, Z, X exactly, W to rounding.
    const auto returned = readSoundFile (folder.path ("back.wav")).frames[5];
    // EXPECT_FLOAT_EQ allows up to four units in the last place; Y, Z and X are only reordered, so
    // EXPECT_EQ holds them to the bit.
    EXPECT_FLOAT_EQ (returned[0], fumaFrames[5][0]);
    EXPECT_EQ (returned[1], fumaFrames[5][1]);
    EXPECT_EQ (returned[2], fumaFrames[5][2]);
    EXPECT_EQ (returned[3], fumaFrames[5][3]);
}

// The mark depends on the output name: the same FuMa conversion to a .wav name carries none.
TEST (BFormat, FumaOutputToAPlainNameIsNotMarked)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ (runConverter ({ "--to", "fuma", "-o", folder.path ("out.wav"), folder.path ("in.wav") }).exitCode, 0);
    EXPECT_FALSE (readSoundFile (folder.path ("out.wav")).bFormat);
}

// A .amb name means FuMa, so writing AmbiX under one is refused and no output file is created.
TEST (BFormat, AmbixOutputToAnAmbNameIsRefused)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.amb"), folder.path ("in.wav") });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_NE (result.errors.find (folder.path ("out.amb") + ": cannot be written as AmbiX to a .amb name"), std::string::npos)
        << result.errors;
    EXPECT_EQ (folder.entries(), std::vector<std::string> { "in.wav" });
}

// In batch mode a .amb input keeps its base name but gets a .wav extension in the output
// directory, since its AmbiX result may not carry the .amb name.
TEST (BFormat, BatchWritesAmbInputsAsWav)
{
    TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    writeSoundFile (folder.path ("take.amb"), fumaFrames, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 48000, true);
    const auto result = runConverter ({ "--output-dir", folder.path ("out"), folder.path ("take.amb") });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_EQ (TemporaryFolder::entriesOf (folder.path ("out")), std::vector<std::string> { "take.wav" });
}

// RF64 output gets a channel mask of 0 rather than the quad mask 0x33 that libsndfile would write
// by itself.
TEST (BFormat, Rf64OutputCarriesNoSpeakerLayout)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ (runConverter ({ "--to", "ambix", "-o", folder.path ("out.rf64"), folder.path ("in.wav") }).exitCode, 0);

    const auto out = readSoundFile (folder.path ("out.rf64"));
    EXPECT_EQ (out.info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    EXPECT_FALSE (out.bFormat);
    EXPECT_EQ (waveChannelMask (folder.path ("out.rf64")), 0); // libsndfile alone writes Quad (0x33)
}

TEST (BFormat, FloatWavOutputHasAnExtensibleHeaderWithoutSpeakerMask)
{
    // The short plain format chunk is what readers warn about for float WAV.
    TemporaryFolder folder;
    // Integer input is used so that --float alone decides the sample type of the output.
    writeSoundFile (folder.path ("in.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ (runConverter ({ "--to", "ambix", "--float", "-o", folder.path ("out.wav"), folder.path ("in.wav") }).exitCode, 0);

    const auto out = readSoundFile (folder.path ("out.wav"));
    // The float output is extensible WAV with a mask of 0, so it names no loudspeakers.
    EXPECT_EQ (out.info.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    EXPECT_FALSE (out.bFormat);
    EXPECT_EQ (waveChannelMask (folder.path ("out.wav")), 0);
    EXPECT_EQ (out.frames[3][3], 0.25f); // AmbiX X is FuMa X
}

TEST (BFormat, AmbixOutputShowsFfprobeNoSpeakerLayout)
{
    // A player that reads a layout such as "quad" decodes the channels as loudspeakers.
    // FLAC is not in the list: its format defines four channels as quad, and
    // FFmpeg rejects the mask of 0 that would say otherwise.
    if (std::system ("ffprobe -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe (Debian's ffmpeg) is not installed";

    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // third.wav has 16 channels, the count of third order ((3 + 1)^2), with 64 frames of 0.1 in
    // each.
    writeInterleaved (folder.path ("third.wav"), 16, std::vector<float> (16 * 64, 0.1f), SF_FORMAT_WAV | SF_FORMAT_PCM_24);

    // The input last: first and third order (FFmpeg knows sixteen-channel loudspeaker layouts too).
    const std::vector<std::vector<std::string>> outputs {
        { "out.wav", "in.wav" },
        { "--float", "float.wav", "in.wav" },
        { "out.w64", "in.wav" },
        { "out.rf64", "in.wav" },
        { "out.caf", "in.wav" },
        { "out.aiff", "in.wav" },
        { "16.wav", "third.wav" },
        { "--float", "16f.wav", "third.wav" },
        { "16.w64", "third.wav" },
        { "16.rf64", "third.wav" },
        { "16.caf", "third.wav" },
        { "16.aiff", "third.wav" },
    };

    // Each entry ends with the output name and the input, and anything before them is passed as an
    // extra option, so { "--float", "float.wav", "in.wav" } becomes --to ambix --float -o
    // float.wav in.wav with both paths inside the folder.
    for (const auto& output : outputs)
    {
        const auto& name = output[output.size() - 2];
        std::vector<std::string> arguments { "--to", "ambix" };
        arguments.insert (arguments.end(), output.begin(), output.end() - 2);
        arguments.insert (arguments.end(), { "-o", folder.path (name), folder.path (output.back()) });
        ASSERT_EQ (runConverter (arguments).exitCode, 0) << name;

        // ffprobe prints one line per audio stream, so a single stream whose layout it cannot name
        // reads exactly channel_layout=unknown; the path is single-quoted for the shell.
        const auto command = "ffprobe -v error -show_entries stream=channel_layout -of default=noprint_wrappers=1 '"
                             + folder.path (name) + "'";
        std::string shown;

        // If popen fails, shown stays empty and the comparison below fails for this output instead
        // of the loop stopping.
        if (auto* pipe = ::popen (command.c_str(), "r"))
        {
            char text[256];

            while (std::fgets (text, sizeof (text), pipe) != nullptr)
                shown += text;

            // pclose returns ffprobe's exit status, which must be 0; with -v error any message
            // goes to stderr, which is not captured into shown.
            EXPECT_EQ (::pclose (pipe), 0) << name;
        }

        EXPECT_EQ (shown, "channel_layout=unknown\n") << name;
    }
}

TEST (BFormat, Rf64HeaderCanBeMarkedAsBFormat)
{
    // What a .amb over 4 GiB becomes: RF64, which libsndfile cannot mark itself.
    TemporaryFolder folder;
    writeSoundFile (folder.path ("big.rf64"), fumaFrames, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
    // Written by libsndfile alone, the RF64 file carries the quad mask 0x33 and no mark, which the
    // rewrite has to change.
    ASSERT_EQ (waveChannelMask (folder.path ("big.rf64")), 0x33);
    ASSERT_FALSE (readSoundFile (folder.path ("big.rf64")).bFormat);

    const int descriptor = ::open (folder.path ("big.rf64").c_str(), O_RDWR);
    // The rewrite works through the open descriptor; the file is closed afterwards and read again
    // from disk.
    ortholume::converter::rewriteRf64FormatChunk (descriptor, true);
    ::close (descriptor);

    const auto marked = readSoundFile (folder.path ("big.rf64"));
    EXPECT_TRUE (marked.bFormat);
    EXPECT_EQ (marked.info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
    EXPECT_EQ (waveChannelMask (folder.path ("big.rf64")), 0);
    // Sample data survives the rewrite: frame 3, channel 2 is FuMa Y (-0.25), which reads back as
    // -0x20000000 in integer form.
    EXPECT_EQ (marked.integerFrames[3][2], -0x20000000);
}

TEST (BFormat, Rf64RewriteRefusesOtherFiles)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("plain.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto before = readBytes (folder.path ("plain.wav"));
    const int descriptor = ::open (folder.path ("plain.wav").c_str(), O_RDWR);
    // A file that is not RF64 makes the rewrite throw ConversionError, and the byte comparison
    // after it shows that the file was left unchanged.
    EXPECT_THROW (ortholume::converter::rewriteRf64FormatChunk (descriptor, true), ortholume::converter::ConversionError);
    ::close (descriptor);
    EXPECT_EQ (readBytes (folder.path ("plain.wav")), before);
}

TEST (BFormat, HeadersThatDeclareLoudspeakersAreRefusedUnlessTheLayoutIsIgnored)
{
    // A quad mix has four channels too; a header that names loudspeakers says what the file is.
    struct Case
    {
        // The name doubles as the input file name and the trace label.
        const char* name;
        int format;
        std::vector<int> channelMap; // empty: libsndfile's own choice
        const char* declared; // nullptr: converted as B-format
    };

    const std::vector<int> quad { SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT };
    const std::vector<int> wxyz { SF_CHANNEL_MAP_AMBISONIC_B_W, SF_CHANNEL_MAP_AMBISONIC_B_X, SF_CHANNEL_MAP_AMBISONIC_B_Y,
                                  SF_CHANNEL_MAP_AMBISONIC_B_Z };

    // Each case names the layout text the refusal must quote, or nullptr when the file must
    // convert; the quad CAF and AIFF set their channel map explicitly, while the WAV and RF64 get
    // theirs from libsndfile.
    const Case cases[] = {
        // libsndfile gives four channels of extensible WAV and RF64 the quad mask (0x33).
        { "quad.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, {}, "FL FR BL BR (quad)" },
        { "quad.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, {}, "FL FR BL BR (quad)" },
        { "quad.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, quad, "L R BL BR" },
        { "quad.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, quad, "L R BL BR" },
        { "wxyz.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, wxyz, nullptr },
        // FLAC's four channels are quad by definition, which says nothing of the file.
        { "take.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {}, nullptr },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        TemporaryFolder folder;
        const auto input = folder.path (test.name);

        {
            // The SF_INFO fields are frame count, sample rate, channels, format, sections and
            // seekable; for writing, only rate, channels and format are filled in.
            SF_INFO info { 0, 48000, 4, test.format, 0, 0 };
            // The unique_ptr closes the file with sf_close when this inner block ends, so the file
            // is complete before the converter opens it.
            const std::unique_ptr<SNDFILE, decltype (&sf_close)> file (sf_open (input.c_str(), SFM_WRITE, &info), sf_close);
            ASSERT_NE (file, nullptr);

            if (! test.channelMap.empty())
            {
                // The map is set before any audio is written; the size argument counts bytes, four
                // ints here.
                ASSERT_EQ (sf_command (file.get(), SFC_SET_CHANNEL_MAP_INFO, const_cast<int*> (test.channelMap.data()),
                                       (int) (test.channelMap.size() * sizeof (int))),
                           SF_TRUE);
            }

            const std::vector<float> samples (4 * 480, 0.25f);
            // 480 frames of four interleaved channels, all 0.25.
            ASSERT_EQ (sf_writef_float (file.get(), samples.data(), 480), 480);
        }

        // --inspect must print the line the case expects: a loudspeaker layout when one is
        // declared, first order otherwise.
        const auto inspected = runConverter ({ "--inspect", input });
        EXPECT_NE (inspected.output.find (test.declared != nullptr ? "  channels    4: loudspeaker layout, not ambisonics\n"
                                                                   : "  channels    4: first order\n"),
                   std::string::npos)
            << inspected.output;

        // Without --ignore-speaker-layout a declared layout ends the run with exit code 2, the
        // exact message and no output file; the same run with the option then succeeds and writes
        // out.wav.
        const auto refused = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), input });

        if (test.declared != nullptr)
        {
            EXPECT_EQ (refused.exitCode, 2);
            EXPECT_EQ (refused.errors, "ortholume-convert: " + input + ": declares the loudspeaker layout " + test.declared
                                           + ", not ambisonics; give --ignore-speaker-layout to convert it as B-format anyway\n");
            EXPECT_EQ (folder.entries(), std::vector<std::string> { test.name });

            const auto ignored = runConverter ({ "--to", "ambix", "--ignore-speaker-layout", "-o", folder.path ("out.wav"), input });
            EXPECT_EQ (ignored.exitCode, 0) << ignored.errors;
        }
        else
        {
            EXPECT_EQ (refused.exitCode, 0) << refused.errors;
        }

        // Whichever run succeeded, out.wav holds all 480 input frames.
        EXPECT_EQ (readSoundFile (folder.path ("out.wav")).frames.size(), 480u);
    }
}

// Each output is converted back in the other direction without --ignore-speaker-layout, which the
// test expects to succeed only because the header the converter wrote declares no loudspeaker
// layout.
TEST (BFormat, OwnOutputsDeclareNoLoudspeakers)
{
    // Whatever the converter writes, it reads again without --ignore-speaker-layout.
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), fumaFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    writeInterleaved (folder.path ("third.wav"), 16, std::vector<float> (16 * 64, 0.1f), SF_FORMAT_WAV | SF_FORMAT_PCM_24);

    const std::vector<std::vector<std::string>> conversions {
        { "ambix", "out.wav", "in.wav" },
        { "ambix", "--float", "float.wav", "in.wav" },
        { "fuma", "out.amb", "in.wav" },
        { "ambix", "out.w64", "in.wav" },
        { "ambix", "out.rf64", "in.wav" },
        { "ambix", "out.caf", "in.wav" },
        { "ambix", "out.aiff", "in.wav" },
        { "ambix", "out.flac", "in.wav" },
        { "ambix", "16.rf64", "third.wav" },
        { "fuma", "--float", "16.amb", "third.wav" },
    };

    for (const auto& conversion : conversions)
    {
        const auto& name = conversion[conversion.size() - 2];
        SCOPED_TRACE (name);
        // The first entry is the direction, the middle ones are extra options, and the last two
        // are the output name and the input, as in the ffprobe test above.
        std::vector<std::string> arguments { "--to", conversion.front() };
        arguments.insert (arguments.end(), conversion.begin() + 1, conversion.end() - 2);
        arguments.insert (arguments.end(), { "-o", folder.path (name), folder.path (conversion.back()) });
        ASSERT_EQ (runConverter (arguments).exitCode, 0);

        // The return trip runs in the opposite direction and passes --overwrite because every
        // entry reuses back.wav.
        const auto back = runConverter ({ "--to", conversion.front() == "ambix" ? "fuma" : "ambix", "--overwrite", "-o",
                                          folder.path ("back.wav"), folder.path (name) });
        EXPECT_EQ (back.exitCode, 0) << back.errors;
    }
}
