// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's pieces: options, batch names and plans, the progress line.
#include "ConverterTestSupport.h"

#include "converter/cli/CommandLine.h"
#include "converter/cli/ConversionPlan.h"
#include "converter/cli/ProgressBar.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

using namespace ortholume::converter;

TEST (BatchNames, KeepTheNameExceptAmbGoingToAmbix)
{
    EXPECT_EQ (batchOutputPath ("out", "rec/take.amb", true), "out/take.wav");
    EXPECT_EQ (batchOutputPath ("out/", "take.AMB", true), "out/take.wav");
    EXPECT_EQ (batchOutputPath ("out", "rec/take.wav", false), "out/take.wav");
    EXPECT_EQ (batchOutputPath ("out", "a.b/take", true), "out/take");
}

TEST (BatchNames, FormatReplacesTheExtension)
{
    EXPECT_EQ (batchOutputPath ("out", "rec/take.amb", true, "flac"), "out/take.flac");
    EXPECT_EQ (batchOutputPath ("out", "rec/take.v2.WAV", false, "caf"), "out/take.v2.caf");
    EXPECT_EQ (batchOutputPath ("out", "a.b/take", true, "w64"), "out/take.w64");
}

TEST (BatchPlan, CountsTheFramesOfEveryHeaderBeforeAnyConversion)
{
    // So that the progress bar measures the whole batch from the start.
    ortholume::testing::TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    ortholume::testing::writeSoundFile (folder.path ("a.wav"), std::vector<ortholume::testing::Frame> (1000), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ortholume::testing::writeSoundFile (folder.path ("b.flac"), std::vector<ortholume::testing::Frame> (3000), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

    const auto plan = planConversions (parseCommandLine (
        { "--to", "ambix", "-d", folder.path ("out"), folder.path ("a.wav"), folder.path ("b.flac"), folder.path ("absent.wav") }));

    EXPECT_EQ (plan.totalFrames, 4000u);
    ASSERT_EQ (plan.conversions.size(), 3u);
    EXPECT_EQ (plan.conversions[0].numFrames, 1000u);
    EXPECT_EQ (plan.conversions[1].request.outputPath, folder.path ("out/b.flac"));
    EXPECT_EQ (plan.conversions[2].numFrames, 0u); // its conversion reports the missing file
    EXPECT_TRUE (plan.existingOutputs.empty());
}

TEST (CommandLineParsing, AcceptsAttachedValuesAndInputsAfterDoubleDash)
{
    const auto options = parseCommandLine ({ "--to=fuma", "--gain=-3.5", "-j", "2", "-o", "out.wav", "--", "-odd.wav" });
    EXPECT_EQ (options.target, Convention::fuma);
    EXPECT_FLOAT_EQ (*options.gainDecibels, -3.5f);
    EXPECT_EQ (options.jobs, 2);
    EXPECT_EQ (options.inputs, std::vector<std::string> { "-odd.wav" });
    EXPECT_EQ (options.outputSubtype, 0);

    EXPECT_EQ (parseCommandLine ({ "--to=fuma", "--bits=double", "-o", "out.wav", "in.wav" }).outputSubtype, SF_FORMAT_DOUBLE);
    EXPECT_EQ (parseCommandLine ({ "--to=fuma", "-b", "16", "-o", "out.wav", "in.wav" }).outputSubtype, SF_FORMAT_PCM_16);
    EXPECT_EQ (parseCommandLine ({ "--to=fuma", "--float", "-o", "out.wav", "in.wav" }).outputSubtype, SF_FORMAT_FLOAT);
}

TEST (ProgressLine, ShowsTheShareDoneAndFiles)
{
    EXPECT_EQ (ProgressBar::render (50, 100, 1, 2), "[###############...............]  50%  1/2 files");
    EXPECT_EQ (ProgressBar::render (0, 0, 0, 1), "[..............................]   0%  0/1 file");
    EXPECT_EQ (ProgressBar::render (100, 100, 1, 1), "[##############################] 100%  1/1 file");
}
