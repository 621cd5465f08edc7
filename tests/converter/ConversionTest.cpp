// SPDX-License-Identifier: GPL-3.0-or-later
// Files through the built converter: the numbers that come out.
#include "ConverterTestSupport.h"

#include "converter/files/MetadataChunks.h"
#include "engine/ConversionMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sys/stat.h>

using namespace ortholume::testing;

namespace
{
// Used to turn each direction's degrees into radians and to build the 1 kHz and reference sines at
// the 48 kHz rate that every generator here assumes.
constexpr double pi = 3.14159265358979323846;

// Uniform noise in [-level, level] in every channel of every frame. Seeding `std::mt19937` makes
// each seed give the same frames on every run, so a failure names a frame that can be found again.
std::vector<Frame> randomFrames (int numFrames, unsigned seed, float level = 0.7f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-level, level);
    std::vector<Frame> frames ((size_t) numFrames);

    for (auto& frame : frames)
        for (auto& value : frame)
            value = sample (random);

    return frames;
}

// Maps a float's bit pattern to an integer whose order follows the float's order. Positive floats
// keep their bits. Negative ones, whose sign bit makes `bits` negative, become the negation of
// their magnitude's bits: -1.0f (0xBF800000) maps to -0x3F800000. +0.0 and -0.0 both map to 0, so
// the equality checks below treat the two zeros as the same.
std::int32_t orderedBits (float value)
{
    std::int32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits : bits;
}

/** Distance in units in the last place between two floats. */
std::int64_t ulpDistance (float a, float b)
{
    // Both orderings are widened to 64 bits before subtracting, because values on opposite sides
    // of zero can differ by nearly 2^32. Neighbouring floats give 1; the smallest positive and the
    // smallest negative subnormal give 2.
    return std::llabs ((std::int64_t) orderedBits (a) - (std::int64_t) orderedBits (b));
}

// Runs the built converter and fails with its standard error shown whenever the exit code is not
// 0; used where a step only has to succeed and its messages are not checked.
void convert (const std::vector<std::string>& arguments)
{
    const auto result = runConverter (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.errors;
}

// A test direction in degrees; the generators convert it to radians before encoding.
struct Direction
{
    double azimuthDegrees, elevationDegrees;
};

// Six directions: front, one side, back, a raised rear diagonal, a lowered front diagonal and
// straight up, so that every first-order component and both signs of elevation get signal.
constexpr Direction directions[] = { { 0, 0 }, { 90, 0 }, { 180, 0 }, { -135, 30 }, { 45, -60 }, { 10, 90 } };

/** Consecutive stretches of a 1 kHz plane wave, one per direction. */
std::vector<Frame> planeWaves (Encoding encoding, double signalLevel = 0.5, int framesPerDirection = 480)
{
    std::vector<Frame> frames;

    for (const auto& direction : directions)
    {
        // Only the first four gains (order 1) are used below, whatever `encodeUpTo` returns beyond
        // them.
        const auto gains = encodeUpTo (1, encoding, direction.azimuthDegrees * pi / 180.0, direction.elevationDegrees * pi / 180.0);

        for (int i = 0; i < framesPerDirection; ++i)
        {
            // At i = 12 the phase is a quarter period, so s equals `signalLevel`, the peak the
            // gains scale.
            const auto s = signalLevel * std::sin (2.0 * pi * 1000.0 * i / 48000.0);
            frames.push_back ({ (float) (gains[0] * s), (float) (gains[1] * s), (float) (gains[2] * s), (float) (gains[3] * s) });
        }
    }

    return frames;
}

/** Stretches of a 1 kHz plane wave, one per direction, in every channel up to `order`, interleaved;
    each direction mirrored along the axes named in `mirror` ("x" front-back, "y" left-right, "z" up-down). */
std::vector<float> planeWavesUpTo (int order, Encoding encoding, int framesPerDirection, const std::string& mirror = {})
{
    std::vector<float> samples;

    for (auto direction : directions)
    {
        // Axes apply in the order written. For {-135, 30} and "xyz": x gives 315, y gives -315
        // (the same as 45), z gives elevation -30.
        for (const char axis : mirror)
        {
            // Only 'x' and 'y' are told apart; every other character flips the elevation, as 'z'
            // is meant to.
            if (axis == 'x')
                direction.azimuthDegrees = 180.0 - direction.azimuthDegrees;
            else if (axis == 'y')
                direction.azimuthDegrees = -direction.azimuthDegrees;
            else
                direction.elevationDegrees = -direction.elevationDegrees;
        }

        // The same encoding the converter's output is compared against, so input and expectation
        // are built from one formula.
        const auto gains = encodeUpTo (order, encoding, direction.azimuthDegrees * pi / 180.0, direction.elevationDegrees * pi / 180.0);

        // The inner loop writes one frame's channels one after another, which is the interleaved
        // layout `writeInterleaved` takes.
        for (int i = 0; i < framesPerDirection; ++i)
            for (auto gain : gains)
                samples.push_back ((float) (0.3 * gain * std::sin (2.0 * pi * 1000.0 * i / 48000.0)));
    }

    return samples;
}

/** A diffuse field: plane waves from random directions all over the sphere, each its own noise. */
std::vector<Frame> diffuseNoise (Encoding encoding, int numFrames, unsigned seed)
{
    constexpr int numSources = 40;
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    // Standard deviation 0.02 per source keeps the sum of forty sources at a modest level.
    std::normal_distribution<double> noise (0.0, 0.02);
    std::vector<std::vector<double>> gains;

    for (int k = 0; k < numSources; ++k)
        gains.push_back (encodeUpTo (1, encoding, pi * uniform (random), std::asin (uniform (random))));

    std::vector<Frame> frames ((size_t) numFrames);

    for (auto& frame : frames)
    {
        std::array<double, 4> sum {};

        for (const auto& source : gains)
        {
            // A fresh sample for each source on each frame keeps the sources uncorrelated with one
            // another.
            const auto s = noise (random);

            for (size_t c = 0; c < 4; ++c)
                sum[c] += source[c] * s;
        }

        frame = { (float) sum[0], (float) sum[1], (float) sum[2], (float) sum[3] };
    }

    return frames;
}

// The expectation is rebuilt with `planeWaves` defaults (480 frames per direction, peak 0.5 times
// `gain`), so `actual` must come from a file made with those same defaults. The first sample off
// by more than 1e-6 stops the check.
void expectPlaneWaves (const std::vector<Frame>& actual, Encoding encoding, double gain = 1.0)
{
    const auto expected = planeWaves (encoding, 0.5 * gain);
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
        for (size_t c = 0; c < 4; ++c)
            ASSERT_NEAR (actual[i][c], expected[i][c], 1.0e-6) << "frame " << i << ", channel " << c;
}

/** How much of each reference tone a channel holds (normalised correlation). */
double toneContent (const std::vector<Frame>& frames, size_t channel, double hz)
{
    double dot = 0.0, energy = 0.0;

    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto reference = std::sin (2.0 * pi * hz * (double) i / 48000.0);
        dot += frames[i][channel] * reference;
        energy += reference * reference;
    }

    return dot / energy;
}

// 4800 frames at 48 kHz hold 25, 50, 75 and 100 whole periods of these tones, which keeps
// `toneContent` of one tone in another's channel near 0.
constexpr double toneHz[] = { 250.0, 500.0, 750.0, 1000.0 };
// Distinct levels let a test tell from its amplitude which input channel a tone came from, and by
// what gain it was scaled.
constexpr float toneLevel[] = { 0.4f, 0.3f, 0.2f, 0.1f };

// Channel c carries only tone c at `toneLevel[c]`, so each channel's origin can be found in the
// converted file; the loudest peak is 0.4.
std::vector<Frame> channelTones()
{
    std::vector<Frame> frames (4800);

    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t c = 0; c < 4; ++c)
            frames[i][c] = toneLevel[c] * (float) std::sin (2.0 * pi * toneHz[c] * (double) i / 48000.0);

    return frames;
}
} // namespace

// FuMa to AmbiX multiplies W by √2 and reorders W X Y Z to W Y Z X. The checks compare ordered bit
// patterns, so Y, Z and X must arrive bit for bit and W may differ by one ulp from the float
// product. The trip back restores W within one ulp and the others exactly.
TEST (RoundTrip, FloatFumaToAmbixAndBackKeepsXYZExactAndWWithinOneUlp)
{
    TemporaryFolder folder;
    const auto original = randomFrames (20000, 1); // several engine blocks and a partial one
    writeSoundFile (folder.path ("fuma.wav"), original, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // The second conversion reads the first one's output, so the back trip also tests the
    // converter reading a file it wrote itself.
    convert ({ "--to", "ambix", "-o", folder.path ("ambix.wav"), folder.path ("fuma.wav") });
    convert ({ "--to", "fuma", "-o", folder.path ("back.wav"), folder.path ("ambix.wav") });

    // On the way: W within one ulp of what the plug-in's settled engine makes, the rest only moved.
    const auto ambix = readSoundFile (folder.path ("ambix.wav"));
    // A frame count that changes here would mean the last, partial block was lost or padded.
    ASSERT_EQ (ambix.frames.size(), original.size());

    for (size_t i = 0; i < original.size(); ++i)
    {
        // The reference is the original times the same constant the plug-in uses, narrowed to
        // float; the converter may round differently by at most one step.
        ASSERT_LE (ulpDistance (ambix.frames[i][0], original[i][0] * ortholume::sqrtTwo), 1) << "W, frame " << i;
        // AmbiX channel 1 is Y, which FuMa stores in channel 2; likewise Z comes from 3 and X from
        // 1.
        ASSERT_EQ (orderedBits (ambix.frames[i][1]), orderedBits (original[i][2])) << "Y, frame " << i;
        ASSERT_EQ (orderedBits (ambix.frames[i][2]), orderedBits (original[i][3])) << "Z, frame " << i;
        ASSERT_EQ (orderedBits (ambix.frames[i][3]), orderedBits (original[i][1])) << "X, frame " << i;
    }

    const auto back = readSoundFile (folder.path ("back.wav"));
    ASSERT_EQ (back.frames.size(), original.size());
    EXPECT_EQ (back.info.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT); // float WAV is written extensible

    for (size_t i = 0; i < original.size(); ++i)
    {
        // Dividing by √2 and multiplying again can land one ulp away from where it started, so W
        // gets that much room.
        ASSERT_LE (ulpDistance (back.frames[i][0], original[i][0]), 1) << "W, frame " << i;

        // X, Y and Z are only moved in both directions, so nothing may change them.
        for (size_t c = 1; c < 4; ++c)
            ASSERT_EQ (orderedBits (back.frames[i][c]), orderedBits (original[i][c])) << "channel " << c << ", frame " << i;
    }
}

// The input is AmbiX this time, so W is first divided by √2 on the way to FuMa and then multiplied
// back.
TEST (RoundTrip, TwentyFourBitAmbixToFumaAndBackKeepsXYZExactAndWWithinOneStep)
{
    TemporaryFolder folder;
    // Seed 2 keeps this data apart from the float test's.
    const auto original = randomFrames (10000, 2, 0.6f);
    writeSoundFile (folder.path ("ambix.w64"), original, SF_FORMAT_W64 | SF_FORMAT_PCM_24);

    convert ({ "--to", "fuma", "-o", folder.path ("fuma.w64"), folder.path ("ambix.w64") });
    convert ({ "--to", "ambix", "-o", folder.path ("back.w64"), folder.path ("fuma.w64") });

    // Samples are quantised to 24 bits when the file is written, so the reference is what the
    // input file reads back as, not the floats in `original`.
    const auto input = readSoundFile (folder.path ("ambix.w64"));
    const auto back = readSoundFile (folder.path ("back.w64"));
    EXPECT_EQ (back.info.format, SF_FORMAT_W64 | SF_FORMAT_PCM_24);
    ASSERT_EQ (back.integerFrames.size(), input.integerFrames.size());

    // `integerFrames` hold each sample shifted into the top of a 32-bit integer, so one 24-bit
    // step is 256 in these units.
    constexpr int oneStep = 1 << 8; // one 24-bit step, left-justified

    for (size_t i = 0; i < input.integerFrames.size(); ++i)
    {
        // W is rounded to 24 bits in each direction, so the two roundings may leave it one step
        // from the start.
        ASSERT_LE (std::abs (back.integerFrames[i][0] - input.integerFrames[i][0]), oneStep) << "W, frame " << i;

        for (size_t c = 1; c < 4; ++c)
            ASSERT_EQ (back.integerFrames[i][c], input.integerFrames[i][c]) << "channel " << c << ", frame " << i;
    }
}

TEST (RoundTrip, HigherOrderIntegersComeBackExactWhereTheWeightAllowsAndElseWithinOneStep)
{
    // Rounding x times a weight under 1 loses what no way back can restore, so each
    // direction is exact only for channels whose first step scales up (or not at
    // all): FuMa there and back keeps W, X Y Z R K; AmbiX there and back keeps all but W.
    TemporaryFolder folder;
    // A fixed seed makes the same integers on every run.
    std::mt19937 random (13);
    // 0x580000 is 11/16 of the 24-bit full scale 0x800000; 11/16 × 1.34 is about 0.92, still under
    // full scale.
    std::uniform_int_distribution<int> sample (-0x580000, 0x580000); // 24-bit, room for the 1.34 of N and O

    for (const auto order : { 2, 3 })
    {
        // 9 channels for order 2 and 16 for order 3.
        const int numChannels = (order + 1) * (order + 1);
        // 3000 frames of interleaved samples.
        std::vector<int> samples ((size_t) (3000 * numChannels));

        for (auto& value : samples)
            value = sample (random) * 256;

        for (const auto from : { "fuma", "ambix" })
        {
            SCOPED_TRACE (std::string (from) + ", order " + std::to_string (order));
            // The opposite convention, so that each pass goes there and back again.
            const auto to = std::string (from) == "fuma" ? "ambix" : "fuma";
            // Both passes of an order start from the same integers, rewritten into a folder
            // emptied by the previous pass.
            writeInterleaved (folder.path ("in.wav"), numChannels, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
            convert ({ "--to", to, "-o", folder.path ("there.wav"), folder.path ("in.wav") });
            convert ({ "--to", from, "-o", folder.path ("back.wav"), folder.path ("there.wav") });
            const auto back = readInterleaved (folder.path ("back.wav"));
            ASSERT_EQ (back.integers.size(), samples.size());

            for (size_t i = 0; i < samples.size(); ++i)
            {
                // Position in the interleaved vector modulo the channel count gives the file
                // channel.
                const auto c = (int) (i % (size_t) numChannels);
                // In FuMa order WXYZRSTUVKLMNOPQ, indices 5 to 8 are S T U V and 10 and up are L
                // to Q, the channels the existing comment leaves out of what is kept. From AmbiX,
                // only W is divided on the first step.
                const bool scaledDown = std::string (from) == "fuma" ? (c >= 5 && c <= 8) || c >= 10 : c == 0;
                // The tolerance is 256, one 24-bit step, for a channel scaled down first and 0 for
                // every other channel, so a kept channel must come back bit for bit.
                ASSERT_LE (std::abs (back.integers[i] - samples[i]), scaledDown ? 256 : 0) << "channel " << c << ", frame " << i / numChannels;
            }

            // Removes the files so the next pass or order cannot read an earlier run's output.
            for (const auto* name : { "in.wav", "there.wav", "back.wav" })
                std::remove (folder.path (name).c_str());
        }
    }
}

namespace
{
// One file format to push there and back, with the depth the expected values are built at.
struct ExactCase
{
    // Used both for the file names and in the trace message.
    const char* extension;
    // Container and subtype flags as libsndfile takes them.
    int format;
    int bits; // 0: 64-bit float
};

// Every integer depth and float64, in each container that holds it; both byte orders, and FLAC's coded path.
constexpr ExactCase exactCases[] = {
    { "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8 },
    { "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8 },
    { "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 8 },
    { "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16 },
    { "caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 16 },
    { "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16 },
    { "w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 24 },
    { "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24 },
    { "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24 },
    { "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32 },
    { "caf", SF_FORMAT_CAF | SF_FORMAT_PCM_32, 32 },
    { "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 32 },
    { "wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 0 },
    { "w64", SF_FORMAT_W64 | SF_FORMAT_DOUBLE, 0 },
    { "caf", SF_FORMAT_CAF | SF_FORMAT_DOUBLE, 0 },
    { "aiff", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 0 },
};

// 70000 − 65536 = 4464 frames fall into a second, partial block.
constexpr int framesPastOneBlock = 70000; // the converter moves 65,536 frames at a time

/** Random FuMa samples as integers of the given depth: W low enough not to clip on
    its way to AmbiX, X, Y and Z over the full range, both extremes included. */
std::vector<std::array<long long, 4>> integerFumaFrames (int bits, unsigned seed)
{
    // For 8 bits these are 127 and -128; the shift is done on 64 bits, so 32 bits gives 2^31 − 1
    // and −2^31 without overflow.
    const long long highest = (1ll << (bits - 1)) - 1, lowest = -(1ll << (bits - 1));
    const auto loudestW = (long long) ((double) highest / std::sqrt (2.0));
    std::mt19937_64 random (seed);
    // X, Y and Z are drawn over the whole range, lowest and highest included.
    std::uniform_int_distribution<long long> w (-loudestW, loudestW), xyz (lowest, highest);
    std::vector<std::array<long long, 4>> frames (framesPastOneBlock);

    for (auto& frame : frames)
        frame = { w (random), xyz (random), xyz (random), xyz (random) };

    // The first two frames put every channel at an extreme whatever the random draws give, so the
    // full-scale cases are always present.
    frames[0] = { loudestW, highest, lowest, highest };
    frames[1] = { -loudestW, lowest, highest, lowest };
    return frames;
}

// Moves each `bits`-deep sample into the top of a 32-bit integer. The shift is done on the
// unsigned 64-bit pattern, so negative samples carry their two's-complement bits: -1 at 24 bits
// becomes 0xFFFFFF00, which is -256. Keeping the low 32 bits drops what moved past bit 31.
std::vector<std::array<int, 4>> leftJustified (const std::vector<std::array<long long, 4>>& frames, int bits)
{
    std::vector<std::array<int, 4>> result (frames.size());

    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t c = 0; c < 4; ++c)
            result[i][c] = (int) (std::uint32_t) ((std::uint64_t) frames[i][c] << (32 - bits));

    return result;
}

// The raw IEEE pattern. Equal results mean bit-for-bit equal, which tells -0.0 from +0.0. For two
// doubles of the same sign, the difference of their patterns is their distance in ulps.
std::uint64_t bitsOf (double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// Indexed by AmbiX channel; gives the FuMa channel it is copied from.
constexpr size_t fumaSourceOfAmbix[] = { 0, 2, 3, 1 }; // AmbiX W Y Z X from FuMa W X Y Z
} // namespace

// Each format in `exactCases` is written as FuMa with tags, taken to AmbiX and back. Integer and
// double samples must go through without any loss beyond the single rounding of W.
TEST (ExactConversion, IntegerAndDoubleFilesGoThereAndBackBitForBit)
{
    // Tags and timecode in the header move where the raw audio starts: both must survive.
    Tags tags;
    // One of each string tag the header can carry; all are expected back where the format holds
    // them.
    tags.strings = { { SF_STR_TITLE, "Dawn chorus" }, { SF_STR_ARTIST, "Field team" }, { SF_STR_COMMENT, "take 12, mic A" }, { SF_STR_DATE, "2021-05-02" } };
    // Asks for a broadcast-extension chunk, which holds the description and time reference.
    tags.hasBext = true;
    tags.description = "take 12";
    // 5 × 3600 × 48000 + 17 = 864,000,017 samples, too large for 32 bits, so the time reference's
    // full width is tested.
    tags.timeReference = 5ull * 3600 * 48000 + 17; // 05:00:00 and 17 samples

    for (const auto& exact : exactCases)
    {
        // Names the container and depth in every failure from this pass.
        SCOPED_TRACE (std::string (exact.extension) + ", " + (exact.bits > 0 ? std::to_string (exact.bits) + "-bit" : "double"));
        TemporaryFolder folder;
        const auto fuma = folder.path (std::string ("fuma.") + exact.extension);
        const auto ambix = folder.path (std::string ("ambix.") + exact.extension);
        const auto back = folder.path (std::string ("back.") + exact.extension);
        // Left empty for the double case, which keeps its own samples in `doubles`.
        const auto integers = exact.bits > 0 ? integerFumaFrames (exact.bits, 3) : std::vector<std::array<long long, 4>>();
        std::vector<std::array<double, 4>> doubles;

        if (exact.bits > 0)
        {
            // Written left-justified, the form the integer helpers use throughout.
            writeIntegerSoundFile (fuma, leftJustified (integers, exact.bits), exact.format, tags);
        }
        else
        {
            // Halving W keeps its AmbiX value, W × √2, under 1 in magnitude.
            std::mt19937_64 random (4);
            std::uniform_real_distribution<double> sample (-1.0, 1.0);
            doubles.resize (framesPastOneBlock);

            for (auto& frame : doubles)
                frame = { sample (random) / 2.0, sample (random), sample (random), sample (random) };

            writeDoubleSoundFile (fuma, doubles, exact.format, tags);
        }

        // Full scale in a channel that only moves is no clipping: nothing may be reported.
        const auto there = runConverter ({ "--to", "ambix", "-o", ambix, fuma });
        ASSERT_EQ (there.exitCode, 0) << there.errors;
        EXPECT_EQ (there.errors, "");
        const auto converted = readSoundFile (ambix);
        // Compared with the tags the input file really holds, since a container that cannot store
        // some tags drops them when the input is written.
        const auto kept = readTags (fuma);
        EXPECT_EQ (readTags (ambix), kept);

        // What the format holds: every tag and the timecode in WAV, tags in FLAC.
        if ((exact.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV || (exact.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        {
            EXPECT_EQ (kept.strings, tags.strings);
            // Only WAV can hold the broadcast-extension chunk; FLAC keeps the strings without it.
            EXPECT_EQ (kept.hasBext, (exact.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV);
        }

        // Float WAV output has an extensible format chunk.
        EXPECT_EQ (converted.info.format, exact.format == (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) ? SF_FORMAT_WAVEX | SF_FORMAT_DOUBLE
                                                                                             : exact.format);
        // Frame counts are checked before the per-frame loop indexes into both files.
        ASSERT_EQ (converted.info.frames, framesPastOneBlock);

        convert ({ "--to", "fuma", "-o", back, ambix });
        const auto returned = readSoundFile (back);
        ASSERT_EQ (returned.info.frames, framesPastOneBlock);
        // For the double case bits is 0 and the shift is never used.
        const auto shift = 32 - exact.bits;

        for (size_t i = 0; i < (size_t) framesPastOneBlock; ++i)
        {
            if (exact.bits > 0)
            {
                // W: x * sqrt(2) in double, rounded once; the rest moved bit for bit; back: the original.
                ASSERT_EQ (converted.integerFrames[i][0] >> shift, (long long) std::nearbyint ((double) integers[i][0] * std::sqrt (2.0))) << "frame " << i;

                for (size_t c = 1; c < 4; ++c)
                    ASSERT_EQ (converted.integerFrames[i][c] >> shift, integers[i][fumaSourceOfAmbix[c]]) << "frame " << i << ", channel " << c;

                for (size_t c = 0; c < 4; ++c)
                    ASSERT_EQ (returned.integerFrames[i][c] >> shift, integers[i][c]) << "back, frame " << i << ", channel " << c;
            }
            else
            {
                // Double stays double: W is the exact product rounded once (the kernel's tests say
                // which way), one ulp from the double one at most; there and back it may land one ulp away.
                ASSERT_LE (std::llabs ((long long) (bitsOf (converted.doubleFrames[i][0]) - bitsOf (doubles[i][0] * std::sqrt (2.0)))), 1) << "frame " << i;
                // `nextafter(|x|, 1.0) − |x|` is the spacing of doubles just above |x|, so
                // returned W may be at most one ulp from the original. |x| is at most 0.5 here, so
                // stepping towards 1.0 always steps up.
                ASSERT_LE (std::abs (returned.doubleFrames[i][0] - doubles[i][0]), std::nextafter (std::abs (doubles[i][0]), 1.0) - std::abs (doubles[i][0]))
                    << "frame " << i;

                for (size_t c = 1; c < 4; ++c)
                {
                    // Moved channels keep their exact bit patterns both ways, signed zeros
                    // included.
                    ASSERT_EQ (bitsOf (converted.doubleFrames[i][c]), bitsOf (doubles[i][fumaSourceOfAmbix[c]])) << "frame " << i;
                    ASSERT_EQ (bitsOf (returned.doubleFrames[i][c]), bitsOf (doubles[i][c])) << "back, frame " << i;
                }
            }
        }
    }
}

// The -6 dB gain and W's √2 must act as one factor on the original integer, rounded once. Rounding
// W × √2 first and then applying the gain would miss some of these exact expectations.
TEST (ExactConversion, GainScalesEveryChannelFromTheExactSample)
{
    TemporaryFolder folder;
    // 24-bit samples with seed 5, past one block.
    const auto integers = integerFumaFrames (24, 5);
    writeIntegerSoundFile (folder.path ("fuma.wav"), leftJustified (integers, 24), SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    convert ({ "--to", "ambix", "--gain", "-6", "-o", folder.path ("ambix.wav"), folder.path ("fuma.wav") });

    const auto out = readSoundFile (folder.path ("ambix.wav"));
    // 10^(-6/20) ≈ 0.5012.
    const double gain = std::pow (10.0, -6.0 / 20.0);
    const double factors[] = { std::sqrt (2.0) * gain, gain, gain, gain };
    ASSERT_EQ (out.integerFrames.size(), integers.size());

    for (size_t i = 0; i < integers.size(); ++i)
        for (size_t c = 0; c < 4; ++c)
            ASSERT_EQ (out.integerFrames[i][c] >> 8, (long long) std::nearbyint ((double) integers[i][fumaSourceOfAmbix[c]] * factors[c]))
                << "frame " << i << ", channel " << c;
}

// The output depth comes from `--bits`; each expected sample is the input's exact value, scaled
// and rounded once to that depth.
TEST (ExactConversion, BitsChoosesTheOutputSamplesRoundedOnce)
{
    // A source depth and the `--bits` value to request, with the subtype and depth the output must
    // then have.
    struct BitsCase
    {
        int inputBits;
        const char* bits;
        int outputSubtype;
        int outputBits; // 0: float, -1: double
    };

    // 24 to 16 narrows and may clip; 16 to 24 or 32 widens; float and double hold the exact value
    // to their precision.
    const BitsCase cases[] = {
        { 24, "16", SF_FORMAT_PCM_16, 16 },
        { 16, "24", SF_FORMAT_PCM_24, 24 },
        { 16, "32", SF_FORMAT_PCM_32, 32 },
        { 24, "float", SF_FORMAT_FLOAT, 0 },
        { 32, "double", SF_FORMAT_DOUBLE, -1 },
    };

    for (const auto& bitsCase : cases)
    {
        SCOPED_TRACE (std::to_string (bitsCase.inputBits) + "-bit to --bits " + bitsCase.bits);
        TemporaryFolder folder;
        const auto integers = integerFumaFrames (bitsCase.inputBits, 6);
        // 16, 24 and 32 are the only depths the cases use.
        const int inputSubtype = bitsCase.inputBits == 16 ? SF_FORMAT_PCM_16 : (bitsCase.inputBits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_32);
        writeIntegerSoundFile (folder.path ("fuma.wav"), leftJustified (integers, bitsCase.inputBits), SF_FORMAT_WAV | inputSubtype);

        // The output goes to W64 whatever the input container is, so the container comes from the
        // output name and the subtype from `--bits`.
        const auto result = runConverter ({ "--to", "ambix", "--bits", bitsCase.bits, "-o", folder.path ("out.w64"), folder.path ("fuma.wav") });
        ASSERT_EQ (result.exitCode, 0) << result.errors;
        const auto out = readSoundFile (folder.path ("out.w64"));
        // Container and subtype must both match.
        ASSERT_EQ (out.info.format, SF_FORMAT_W64 | bitsCase.outputSubtype);
        ASSERT_EQ (out.frames.size(), integers.size());
        // Counted here so the converter's reported number can be checked.
        long long clipped = 0;

        for (size_t i = 0; i < integers.size(); ++i)
        {
            for (size_t c = 0; c < 4; ++c)
            {
                // `ldexp(x, 1 − bits)` divides by 2^(bits − 1), mapping the integer to [-1, 1):
                // 0x400000 at 24 bits is 0.5. W also takes √2.
                const auto exact = std::ldexp ((double) integers[i][fumaSourceOfAmbix[c]], 1 - bitsCase.inputBits) * (c == 0 ? std::sqrt (2.0) : 1.0);

                if (bitsCase.outputBits > 0)
                {
                    // Fewer bits: a sample just under full scale rounds past it, and that is clipping.
                    const auto fullScale = 1ll << (bitsCase.outputBits - 1);
                    // For a 24-bit X at 0x7FFFFF, exact is 1 − 2^−23, and times 32768 it is about
                    // 32767.996, which rounds to 32768.
                    const auto rounded = (long long) std::nearbyint (std::ldexp (exact, bitsCase.outputBits - 1));
                    // Only the top is counted: the lowest input reaches exactly −1, which maps to
                    // −fullScale and fits.
                    clipped += rounded >= fullScale ? 1 : 0;
                    // A clipped sample must be held at the largest value the depth can hold.
                    ASSERT_EQ (out.integerFrames[i][c] >> (32 - bitsCase.outputBits), std::min (rounded, fullScale - 1))
                        << "frame " << i << ", channel " << c;
                }
                else if (bitsCase.outputBits == 0)
                {
                    // Narrowing the double to float is the one rounding allowed.
                    ASSERT_EQ (out.frames[i][c], (float) exact) << "frame " << i << ", channel " << c;
                }
                else
                {
                    // W rounded once from the exact product: one ulp from the double one at most.
                    ASSERT_LE (std::llabs ((long long) (bitsOf (out.doubleFrames[i][c]) - bitsOf (exact))), c == 0 ? 1 : 0) << "frame " << i << ", channel " << c;
                }
            }
        }

        // With nothing clipped the run must be silent; otherwise the message must name exactly the
        // count found here.
        if (clipped == 0)
            EXPECT_EQ (result.errors, "");
        else
            EXPECT_NE (result.errors.find (": " + std::to_string (clipped) + " samples clipped"), std::string::npos) << result.errors;
    }

    // FLAC holds integers only: the advice says which depths work.
    TemporaryFolder folder;
    // The input's content does not matter; only the refusal is checked.
    writeSoundFile (folder.path ("in.wav"), randomFrames (100, 7), SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto refused = runConverter ({ "--to", "ambix", "--bits", "float", "-o", folder.path ("out.flac"), folder.path ("in.wav") });
    // Exit code 2, unlike the 1 of a failed file elsewhere in this test.
    EXPECT_EQ (refused.exitCode, 2);
    EXPECT_NE (refused.errors.find ("cannot be written as 32-bit float in FLAC; use --bits 16 or --bits 24"), std::string::npos) << refused.errors;
}

// Every output channel is projected onto every tone. Its own source tone must appear at its
// expected level and the other three near 0, so a swapped channel or a channel leaking into
// another fails.
TEST (ChannelIdentity, EachFumaToneLandsInItsAmbixChannel)
{
    TemporaryFolder folder;
    // Float CAF, so no integer rounding adds error.
    writeSoundFile (folder.path ("tones.caf"), channelTones(), SF_FORMAT_CAF | SF_FORMAT_FLOAT);
    convert ({ "--to", "ambix", "-o", folder.path ("out.caf"), folder.path ("tones.caf") });
    const auto out = readSoundFile (folder.path ("out.caf")).frames;

    // FuMa W, X, Y, Z carry tones 0, 1, 2, 3; AmbiX is W, Y, Z, X, with W up 3 dB.
    const size_t sourceOf[] = { 0, 2, 3, 1 };
    // W's tone is 0.4 × √2 ≈ 0.566; the other levels move with their channels.
    const double levelOf[] = { toneLevel[0] * std::sqrt (2.0), toneLevel[2], toneLevel[3], toneLevel[1] };

    for (size_t channel = 0; channel < 4; ++channel)
        for (size_t tone = 0; tone < 4; ++tone)
            EXPECT_NEAR (toneContent (out, channel, toneHz[tone]), tone == sourceOf[channel] ? levelOf[channel] : 0.0, 1.0e-3)
                << "output channel " << channel << ", tone " << tone;
}

// 24-bit AIFF in and out, so the check also goes through integer samples in that container.
TEST (ChannelIdentity, EachAmbixToneLandsInItsFumaChannel)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("tones.aiff"), channelTones(), SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    convert ({ "--to", "fuma", "-o", folder.path ("out.aiff"), folder.path ("tones.aiff") });
    const auto out = readSoundFile (folder.path ("out.aiff")).frames;

    // AmbiX W, Y, Z, X carry tones 0, 1, 2, 3; FuMa is W, X, Y, Z, with W down 3 dB.
    const size_t sourceOf[] = { 0, 3, 1, 2 };
    // W's tone drops to 0.4 / √2 ≈ 0.283.
    const double levelOf[] = { toneLevel[0] / std::sqrt (2.0), toneLevel[3], toneLevel[1], toneLevel[2] };

    for (size_t channel = 0; channel < 4; ++channel)
        for (size_t tone = 0; tone < 4; ++tone)
            EXPECT_NEAR (toneContent (out, channel, toneHz[tone]), tone == sourceOf[channel] ? levelOf[channel] : 0.0, 1.0e-3)
                << "output channel " << channel << ", tone " << tone;
}

// The output must equal the same directions encoded directly as AmbiX, within 1e-6 per sample.
TEST (PlaneWave, FumaToAmbixAgreesWithTheEncodingFormulas)
{
    TemporaryFolder folder;
    // Float WAV keeps the comparison free of integer rounding.
    writeSoundFile (folder.path ("fuma.wav"), planeWaves (Encoding::fuma), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    convert ({ "--to", "ambix", "-o", folder.path ("ambix.wav"), folder.path ("fuma.wav") });
    expectPlaneWaves (readSoundFile (folder.path ("ambix.wav")).frames, Encoding::ambix);
}

// The same check in the other direction, through RF64.
TEST (PlaneWave, AmbixToFumaAgreesWithTheEncodingFormulas)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("ambix.rf64"), planeWaves (Encoding::ambix), SF_FORMAT_RF64 | SF_FORMAT_FLOAT);
    // libsndfile declares four RF64 channels quad: what a user of such a file says here.
    convert ({ "--to", "fuma", "--ignore-speaker-layout", "-o", folder.path ("fuma.rf64"), folder.path ("ambix.rf64") });
    expectPlaneWaves (readSoundFile (folder.path ("fuma.rf64")).frames, Encoding::fuma);

    // No PEAK chunk: libsndfile's would say 0 and carry the time of writing.
    const auto chunks = ortholume::converter::readChunkList (folder.path ("fuma.rf64")).chunks;
    // The `any_of` on "data" below shows the list was read at all, so this `none_of` cannot pass
    // on an empty list.
    EXPECT_TRUE (std::none_of (chunks.begin(), chunks.end(), [] (const auto& chunk) { return chunk.id == "PEAK"; }));
    EXPECT_TRUE (std::any_of (chunks.begin(), chunks.end(), [] (const auto& chunk) { return chunk.id == "data"; }));
}

TEST (PlaneWave, EveryOrderGoesBothWaysAsTheEncodingFormulasSay)
{
    // Plane waves encoded by the test's own formulas in one convention come out as
    // another's formulas, for each order, through the file converter.
    struct Case
    {
        int order;
        Encoding from, to;
        const char* input; // .amb: marked as B-format, so no --from
        const char* output; // .amb: FuMa, and marked
        std::string mirror = {}; // an axis a --mirror each
    };

    // The cases cover orders 1 to 3, all three conventions in both roles, every container the
    // inputs use, copies within one convention, and mirrors on each single axis and on all three
    // together.
    const Case cases[] = {
        { 1, Encoding::ambix, Encoding::fuma, "in.wav", "out.amb" },
        { 2, Encoding::fuma, Encoding::ambix, "in.amb", "out.caf" },
        { 2, Encoding::ambix, Encoding::fuma, "in.w64", "out.amb" },
        { 3, Encoding::fuma, Encoding::ambix, "in.amb", "out.rf64" },
        { 3, Encoding::fuma, Encoding::ambix, "in.aiff", "out.wav" },
        { 3, Encoding::ambix, Encoding::fuma, "in.caf", "out.amb" },
        { 1, Encoding::n3d, Encoding::fuma, "in.wav", "out.amb" },
        { 2, Encoding::fuma, Encoding::n3d, "in.amb", "out.wav" },
        { 3, Encoding::ambix, Encoding::n3d, "in.caf", "out.wav" },
        { 3, Encoding::n3d, Encoding::ambix, "in.w64", "out.caf" },
        { 2, Encoding::ambix, Encoding::ambix, "in.wav", "out.wav" },
        { 1, Encoding::fuma, Encoding::n3d, "in.wav", "out.wav", "y" },
        { 2, Encoding::n3d, Encoding::fuma, "in.wav", "out.amb", "z" },
        { 3, Encoding::ambix, Encoding::ambix, "in.wav", "out.wav", "x" },
        { 3, Encoding::fuma, Encoding::ambix, "in.amb", "out.wav", "xyz" },
    };
    // Every convention other than FuMa and AmbiX is named n3d.
    auto optionOf = [] (Encoding encoding) { return encoding == Encoding::fuma ? "fuma" : encoding == Encoding::ambix ? "ambix"
                                                                                                                      : "n3d"; };

    // The container comes from what follows the first '.', so names given to it must carry one
    // dot. "amb" means extensible WAV; an extension it does not know, such as wav, gets plain WAV.
    auto formatOf = [] (const std::string& name) {
        const auto extension = name.substr (name.find ('.') + 1);
        const int container = extension == "amb" ? SF_FORMAT_WAVEX : extension == "w64" ? SF_FORMAT_W64
                                                                 : extension == "caf"   ? SF_FORMAT_CAF
                                                                 : extension == "aiff"  ? SF_FORMAT_AIFF
                                                                                        : SF_FORMAT_WAV;
        // Inputs are always 32-bit float.
        return container | SF_FORMAT_FLOAT;
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE ("order " + std::to_string (test.order) + ", " + test.input + " -> " + test.output);
        TemporaryFolder folder;
        // 4, 9 or 16 channels.
        const int numChannels = (test.order + 1) * (test.order + 1);
        // A marked input states FuMa itself, so no `--from` is given for it.
        const bool marked = std::string (test.input).find (".amb") != std::string::npos;
        const auto to = test.to;
        // The input is encoded in the source convention without mirroring; the mirror is left to
        // the converter.
        writeInterleaved (folder.path (test.input), numChannels, planeWavesUpTo (test.order, test.from, 480), formatOf (test.input),
                          marked);

        // The output and input come last; each option below is put before them.
        std::vector<std::string> arguments { "-o", folder.path (test.output), folder.path (test.input) };

        // Each insert goes at the front, so later options come first. For "xyz" the final list
        // starts --mirror z --mirror y --mirror x.
        arguments.insert (arguments.begin(), { "--to", optionOf (to) });

        if (! marked)
            arguments.insert (arguments.begin(), { "--from", optionOf (test.from) });

        for (const char axis : test.mirror)
            arguments.insert (arguments.begin(), { "--mirror", std::string (1, axis) });

        const auto result = runConverter (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.errors;

        // The same convention in and out is the input's audio, said so; a mirror is named.
        const bool copy = test.from == to && test.mirror.empty();
        EXPECT_EQ (result.output.find ("(the same convention: audio copied exactly)") != std::string::npos, copy) << result.output;

        if (! test.mirror.empty())
        {
            // "xyz" must show as ", mirrored x y z".
            std::string named = ", mirrored";

            for (const char axis : test.mirror)
                named += std::string (" ") + axis;

            EXPECT_NE (result.output.find (named), std::string::npos) << result.output;
        }

        if (copy)
        {
            // A copy must be sample for sample, not just within the tolerance.
            EXPECT_EQ (readInterleaved (folder.path (test.output)).samples, readInterleaved (folder.path (test.input)).samples);
        }

        const auto out = readInterleaved (folder.path (test.output));
        ASSERT_EQ (out.info.channels, numChannels);
        // Only a .amb output may carry the B-format mark.
        EXPECT_EQ (out.bFormat, std::string (test.output).find (".amb") != std::string::npos);
        // The expectation mirrors the directions themselves before encoding them in the target
        // convention, so the converter's mirror must match a mirror of the sound field.
        const auto expected = planeWavesUpTo (test.order, to, 480, test.mirror);
        ASSERT_EQ (out.samples.size(), expected.size());

        // Reports the channel and frame of the first sample off by more than 1e-6.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR (out.samples[i], expected[i], 1.0e-6) << "channel " << i % (size_t) numChannels << ", frame " << i / numChannels;

        // The summary names each channel's component in file order.
        const std::string letters = to == Encoding::fuma ? "WXYZRSTUVKLMNOPQ" : "WYZXVTRSUQOMKLNP";
        // Each letter is searched from where the previous one was found, so the letters must
        // appear in file order after the peak label. A missing label leaves `npos`, and every
        // search then fails.
        auto at = result.output.find ("  peak");

        for (int c = 0; c < numChannels; ++c)
        {
            at = result.output.find (std::string ("  ") + letters[(size_t) c] + " ", at);
            ASSERT_NE (at, std::string::npos) << "channel " << c << "\n"
                                              << result.output;
        }
    }
}

// The expectation scales every channel by 10^(-6/20) ≈ 0.5012, W included.
TEST (PlaneWave, GainInDecibelsScalesEveryChannel)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("fuma.wav"), planeWaves (Encoding::fuma), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    convert ({ "--to", "ambix", "--gain", "-6", "-o", folder.path ("ambix.wav"), folder.path ("fuma.wav") });
    expectPlaneWaves (readSoundFile (folder.path ("ambix.wav")).frames, Encoding::ambix, std::pow (10.0, -6.0 / 20.0));
}

// The expectation is the unquantised plane wave, so the tolerance of one and a half 16-bit steps
// covers the rounding of both the input file and the output file.
TEST (PlaneWave, SixteenBitFlacIsConvertedWithinOneStep)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("fuma.flac"), planeWaves (Encoding::fuma), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    convert ({ "--to", "ambix", "-o", folder.path ("ambix.flac"), folder.path ("fuma.flac") });

    const auto out = readSoundFile (folder.path ("ambix.flac"));
    // Container and 16-bit depth carry through from the input when no option changes them.
    EXPECT_EQ (out.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const auto expected = planeWaves (Encoding::ambix);
    ASSERT_EQ (out.frames.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t c = 0; c < 4; ++c)
            ASSERT_NEAR (out.frames[i][c], expected[i][c], 1.5 / 32768.0) << "frame " << i << ", channel " << c;
}

namespace
{
// Unrelated channels of equal level give N3D's ratio too, and the verdict says so.
constexpr const char* n3dVerdict = "N3D, or not ambisonic at all (unrelated channels give the same ratio)";

// What `inspect` picks out of the report, with the whole text kept for failure messages.
struct Inspected
{
    std::string text;
    std::string estimate;
    // Stays −1 when the report has no first-order ratio, as the silent and short cases expect.
    double firstOrderRatio = -1.0;
};

// Runs `--inspect` on one file. The estimate is what follows the 14-character label "  estimate
// " up to the line's end, and the ratio is parsed after the 12-character "order 1 / W ". A failed
// run is reported without stopping, so the caller still sees the text.
Inspected inspect (const std::string& path)
{
    const auto result = runConverter ({ "--inspect", path });
    EXPECT_EQ (result.exitCode, 0) << result.errors;

    Inspected inspected;
    inspected.text = result.output;

    // If the line has no newline, the length wraps to a large value and `substr` takes the rest of
    // the output.
    if (const auto at = result.output.find ("  estimate    "); at != std::string::npos)
        inspected.estimate = result.output.substr (at + 14, result.output.find ('\n', at) - at - 14);

    if (const auto at = result.output.find ("order 1 / W "); at != std::string::npos)
        inspected.firstOrderRatio = std::strtod (result.output.c_str() + at + 12, nullptr);

    return inspected;
}
} // namespace

// Each case is written as float WAV and inspected. Its verdict must match, and its first-order
// energy over W must lie within the tolerance of 2 for FuMa, 1 for SN3D or 3 for N3D.
TEST (Inspection, FirstOrderEnergyNamesTheConventionOfPlaneWavesAndDiffuseFields)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        const char* estimate;
        double ratio, tolerance;
    };

    // Diffuse fields get looser tolerances than plane waves. The silent file (48000 frames) and
    // the short one (6 × 500 = 3000 frames, under 4096) must give no ratio at all.
    const Case cases[] = {
        { "fuma-waves", planeWaves (Encoding::fuma, 0.5, 1000), "FuMa", 2.0, 0.005 },
        { "ambix-waves", planeWaves (Encoding::ambix, 0.5, 1000), "AmbiX (SN3D)", 1.0, 0.005 },
        { "n3d-waves", planeWaves (Encoding::n3d, 0.5, 1000), n3dVerdict, 3.0, 0.005 },
        { "fuma-diffuse", diffuseNoise (Encoding::fuma, 24000, 5), "FuMa", 2.0, 0.1 },
        { "ambix-diffuse", diffuseNoise (Encoding::ambix, 24000, 6), "AmbiX (SN3D)", 1.0, 0.05 },
        { "n3d-diffuse", diffuseNoise (Encoding::n3d, 24000, 7), n3dVerdict, 3.0, 0.15 },
        { "silent", std::vector<Frame> (48000, Frame {}), "undetermined: silent", -1.0, 0.0 },
        { "short", planeWaves (Encoding::fuma, 0.5, 500), "undetermined: too short (3000 frames; 4096 needed)", -1.0, 0.0 },
    };

    TemporaryFolder folder;

    for (const auto& test : cases)
    {
        // One file per case, named after it, so a failure points to its file.
        const auto path = folder.path (std::string (test.name) + ".wav");
        writeSoundFile (path, test.frames, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const auto inspected = inspect (path);
        EXPECT_EQ (inspected.estimate, test.estimate) << inspected.text;
        EXPECT_NEAR (inspected.firstOrderRatio, test.ratio, test.tolerance) << inspected.text;
    }
}

// Each order from 1 up has its own energy ratio over W, which must fall between that order's
// bounds, next to the first-order verdict.
TEST (Inspection, HigherOrdersAreShownBesideTheFirstOrderVerdict)
{
    struct Case
    {
        int order;
        Encoding encoding;
        const char* estimate;
        // Index 0 is unused; order n's bounds are at n.
        double lowest[4], highest[4]; // the energy ratio of each order over W's
    };

    // SN3D gives 1 and N3D gives 2n + 1 (3, 5, 7) for each order. FuMa's orders 2 and 3 are given
    // bands up to 8/3 and 3.6 rather than a point.
    const Case cases[] = {
        { 2, Encoding::fuma, "FuMa", { 0, 1.995, 1.995 }, { 0, 2.005, 8.0 / 3.0 } },
        { 3, Encoding::fuma, "FuMa", { 0, 1.995, 1.995, 1.995 }, { 0, 2.005, 8.0 / 3.0, 3.6 } },
        { 2, Encoding::ambix, "AmbiX (SN3D)", { 0, 0.995, 0.995 }, { 0, 1.005, 1.005 } },
        { 3, Encoding::ambix, "AmbiX (SN3D)", { 0, 0.995, 0.995, 0.995 }, { 0, 1.005, 1.005, 1.005 } },
        { 3, Encoding::n3d, n3dVerdict, { 0, 2.995, 4.995, 6.995 }, { 0, 3.005, 5.005, 7.005 } },
    };

    TemporaryFolder folder;

    for (const auto& test : cases)
    {
        const int numChannels = (test.order + 1) * (test.order + 1);
        // The encoding's integer value keeps the file names apart for the same order.
        const auto path = folder.path ("order" + std::to_string (test.order) + "-" + std::to_string ((int) test.encoding) + ".wav");
        writeInterleaved (path, numChannels, planeWavesUpTo (test.order, test.encoding, 1000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);

        const auto inspected = inspect (path);
        EXPECT_EQ (inspected.estimate, test.estimate) << inspected.text;
        // The channel line must name the order: 9 channels as second order, 16 as third.
        EXPECT_NE (inspected.text.find ("  channels    " + std::to_string (numChannels) + (test.order == 2 ? ": second" : ": third")
                                        + " order\n"),
                   std::string::npos)
            << inspected.text;

        for (int n = 1; n <= test.order; ++n)
        {
            // The same 12-character offset as in `inspect` works because n is a single digit.
            const auto at = inspected.text.find ("order " + std::to_string (n) + " / W ");
            ASSERT_NE (at, std::string::npos) << inspected.text;
            const auto ratio = std::strtod (inspected.text.c_str() + at + 12, nullptr);
            EXPECT_GE (ratio, test.lowest[n]) << "order " << n << "\n"
                                              << inspected.text;
            EXPECT_LE (ratio, test.highest[n]) << "order " << n << "\n"
                                               << inspected.text;
        }
    }
}

// Each case's report must start with the file's path, give the length, and contain all of the
// case's lines.
TEST (Inspection, ReportsFormatLengthChannelsMarkAndSpeakers)
{
    struct Case
    {
        const char* name;
        int format;
        bool bFormat;
        std::vector<std::string> lines;
    };

    // The quad case has an extensible chunk with no B-format mark, where mask 0x33 is FL 0x1 + FR
    // 0x2 + BL 0x10 + BR 0x20, and it must be read as loudspeakers. The plain and CAF cases have
    // no mask at all.
    const Case cases[] = {
        { "marked.amb", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, true, { "  format      B-format WAV (.amb), 24-bit integer, 48000 Hz\n", "  B-format    marked (FuMa by definition)\n", "  speakers    none (extensible format chunk, mask 0)\n", "  channels    4: first order\n" } },
        { "quad.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, false, { "  format      WAV (extensible), 32-bit float, 48000 Hz\n", "  B-format    not marked\n", "  speakers    mask 0x33: FL FR BL BR (quad)\n", "  channels    4: loudspeaker layout, not ambisonics\n" } },
        { "plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false, { "  format      WAV, 16-bit integer, 48000 Hz\n", "  speakers    none (plain format chunk, no speaker mask)\n", "  channels    4: first order\n" } },
        { "take.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, false, { "  format      CAF, 16-bit integer, 48000 Hz\n", "  speakers    none\n", "  channels    4: first order\n" } },
    };

    TemporaryFolder folder;

    for (const auto& test : cases)
    {
        // All are 6000 frames at 48000 Hz, so they share one length line.
        writeSoundFile (folder.path (test.name), planeWaves (Encoding::fuma, 0.5, 1000), test.format, 48000, test.bFormat);
        const auto text = inspect (folder.path (test.name)).text;
        // `rfind` at position 0 succeeds only if the text begins with the path line.
        EXPECT_EQ (text.rfind (folder.path (test.name) + "\n", 0), 0u) << text;
        // 6000 / 48000 = 0.125 s, printed with two decimals as 0.12.
        EXPECT_NE (text.find ("  length      6000 frames, 0.12 s\n"), std::string::npos) << text;

        for (const auto& line : test.lines)
            EXPECT_NE (text.find (line), std::string::npos) << line << " in\n"
                                                            << text;
    }
}

// Five inputs in one JSON run: a marked FuMa file, a third-order AmbiX file, a file that is no
// sound file, a quad file and a mixed-order one. Each must get its own object, in argument order.
// The unreadable one gets only a path and an error, and it makes the run exit with 1.
TEST (Inspection, JsonGivesEveryFieldAndAnErrorForWhatCannotBeRead)
{
    TemporaryFolder folder;
    const auto fuma = folder.path ("fuma.amb");
    writeSoundFile (fuma, planeWaves (Encoding::fuma, 0.5, 1000), SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 48000, true);
    const auto ambix = folder.path ("ambix.wav");
    writeInterleaved (ambix, 16, planeWavesUpTo (3, Encoding::ambix, 1000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // A quote, a backslash, a control character, a letter in UTF-8, and a byte that is not UTF-8 (read as Latin-1).
    const auto unreadable = folder.path ("a\"b\\c\001d\303\251e\377.wav");
    // 4096 repeated bytes, with no header libsndfile could open.
    writeBytes (unreadable, std::vector<std::uint8_t> (4096, 0x5A));

    // Loudspeakers declared, and one of FuMa's mixed-order schemes: what is not ambisonics of an order.
    const auto quad = folder.path ("quad.wav");
    writeSoundFile (quad, planeWaves (Encoding::fuma, 0.5, 1000), SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    const auto mixed = folder.path ("mixed.amb");
    // Six constant channels with the B-format mark.
    writeInterleaved (mixed, 6, std::vector<float> (6 * 4800, 0.25f), SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, true);

    const auto result = runConverter ({ "--inspect", "--json", fuma, ambix, unreadable, quad, mixed });
    // One unreadable file out of five is enough for exit code 1.
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.errors.find (unreadable + ": cannot be read"), std::string::npos) << result.errors;

    const auto files = parseJson (result.output);
    ASSERT_EQ (files.kind, JsonValue::Kind::array) << result.output;
    // The unreadable file still takes its place, which keeps the objects aligned with the
    // arguments.
    ASSERT_EQ (files.items.size(), 5u) << result.output;

    // Every readable file must give these names in this order, with null for what does not apply.
    const std::vector<std::string> fields { "path", "container", "sample_format", "sample_rate", "frames", "seconds", "header_frames",
                                            "channels", "order", "mixed_order_layout", "b_format", "speakers", "speaker_mask",
                                            "loudspeaker_layout", "loudspeakers", "convention", "verdict", "reason", "energy_ratio",
                                            "higher_order_energy_ratios", "frames_analysed", "seconds_analysed" };

    // Checks the kind and the value separately, and keeps going after a failure, so one report
    // shows every wrong field.
    const auto expectString = [] (const JsonValue& value, const std::string& expected) {
        EXPECT_EQ (value.kind, JsonValue::Kind::string);
        EXPECT_EQ (value.string, expected);
    };

    // With the default tolerance of 0 the number must be exact.
    const auto expectNumber = [] (const JsonValue& value, double expected, double tolerance = 0.0) {
        EXPECT_EQ (value.kind, JsonValue::Kind::number);
        EXPECT_NEAR (value.number, expected, tolerance);
    };

    const auto expectBoolean = [] (const JsonValue& value, bool expected) {
        EXPECT_EQ (value.kind, JsonValue::Kind::boolean);
        EXPECT_EQ (value.boolean, expected);
    };

    {
        SCOPED_TRACE (result.output);
        // The marked FuMa file: 6000 frames, first order, mask 0 in its extensible chunk, and
        // convention and verdict both FuMa.
        const auto& file = files.items[0];
        EXPECT_EQ (file.names(), fields);
        expectString (file["path"], fuma);
        expectString (file["container"], "B-format WAV (.amb)");
        expectString (file["sample_format"], "24-bit integer");
        expectNumber (file["sample_rate"], 48000);
        expectNumber (file["frames"], 6000);
        expectNumber (file["seconds"], 0.125);
        // Null, not 0, for a file that declares no header frames.
        EXPECT_TRUE (file["header_frames"].isNull());
        expectNumber (file["channels"], 4);
        expectNumber (file["order"], 1);
        EXPECT_TRUE (file["mixed_order_layout"].isNull());
        expectBoolean (file["b_format"], true);
        expectString (file["speakers"], "none (extensible format chunk, mask 0)");
        // The marked file's chunk states a mask of 0, so the number 0 is given, unlike the plain
        // WAV's null.
        expectNumber (file["speaker_mask"], 0);
        expectBoolean (file["loudspeaker_layout"], false);
        EXPECT_TRUE (file["loudspeakers"].isNull());
        expectString (file["convention"], "fuma");
        expectString (file["verdict"], "FuMa");
        EXPECT_TRUE (file["reason"].isNull());
        expectNumber (file["energy_ratio"], 2.0, 0.005);
        // First order has no higher orders, so the array is present and empty.
        EXPECT_EQ (file["higher_order_energy_ratios"].kind, JsonValue::Kind::array);
        EXPECT_TRUE (file["higher_order_energy_ratios"].items.empty());
        expectNumber (file["frames_analysed"], 6000);
        expectNumber (file["seconds_analysed"], 0.125);
    }

    {
        SCOPED_TRACE (result.output);
        // The 16-channel AmbiX file.
        const auto& file = files.items[1];
        EXPECT_EQ (file.names(), fields);
        expectString (file["path"], ambix);
        expectString (file["container"], "WAV");
        expectString (file["sample_format"], "32-bit float");
        expectNumber (file["sample_rate"], 48000);
        expectNumber (file["frames"], 6000);
        expectNumber (file["seconds"], 0.125);
        EXPECT_TRUE (file["header_frames"].isNull());
        expectNumber (file["channels"], 16);
        expectNumber (file["order"], 3);
        EXPECT_TRUE (file["mixed_order_layout"].isNull());
        expectBoolean (file["b_format"], false);
        expectString (file["speakers"], "none (plain format chunk, no speaker mask)");
        // Null, because a plain format chunk has no mask.
        EXPECT_TRUE (file["speaker_mask"].isNull());
        expectBoolean (file["loudspeaker_layout"], false);
        EXPECT_TRUE (file["loudspeakers"].isNull());
        expectString (file["convention"], "ambix");
        expectString (file["verdict"], "AmbiX (SN3D)");
        EXPECT_TRUE (file["reason"].isNull());
        expectNumber (file["energy_ratio"], 1.0, 0.005);
        // Third order gives ratios for orders 2 and 3.
        ASSERT_EQ (file["higher_order_energy_ratios"].items.size(), 2u);
        expectNumber (file["higher_order_energy_ratios"].items[0], 1.0, 0.005);
        expectNumber (file["higher_order_energy_ratios"].items[1], 1.0, 0.005);
        expectNumber (file["frames_analysed"], 6000);
        expectNumber (file["seconds_analysed"], 0.125);
    }

    {
        SCOPED_TRACE (result.output);
        // The quad file keeps its first-order reading and FuMa convention beside its loudspeaker
        // fields.
        const auto& file = files.items[3];
        EXPECT_EQ (file.names(), fields);
        expectString (file["container"], "WAV (extensible)");
        expectNumber (file["order"], 1);
        expectString (file["speakers"], "mask 0x33: FL FR BL BR (quad)");
        expectNumber (file["speaker_mask"], 0x33);
        expectBoolean (file["loudspeaker_layout"], true);
        expectString (file["loudspeakers"], "FL FR BL BR (quad)");
        expectString (file["convention"], "fuma");
    }

    {
        SCOPED_TRACE (result.output);
        // Six channels form no full-sphere order, so the order, convention and ratio are null. The
        // layout is named instead, and the verdict and reason say why.
        const auto& file = files.items[4];
        EXPECT_EQ (file.names(), fields);
        expectNumber (file["channels"], 6);
        EXPECT_TRUE (file["order"].isNull());
        expectString (file["mixed_order_layout"], "W X Y Z U V (second order horizontal, first order vertical)");
        expectBoolean (file["b_format"], true);
        EXPECT_TRUE (file["convention"].isNull());
        expectString (file["verdict"], "undetermined: no full-sphere ambisonic order in 6 channels");
        expectString (file["reason"], "no full-sphere ambisonic order in 6 channels");
        EXPECT_TRUE (file["energy_ratio"].isNull());
        EXPECT_TRUE (file["higher_order_energy_ratios"].items.empty());
    }

    // The unreadable file's object in the third place.
    const auto& failed = files.items[2];
    EXPECT_EQ (failed.names(), (std::vector<std::string> { "path", "error" })) << result.output;
    // The stray byte 0xFF is read as Latin-1, U+00FF, and comes back re-encoded in UTF-8 as
    // \303\277; the rest of the name is unchanged.
    expectString (failed["path"], folder.path ("a\"b\\c\001d\303\251e\303\277.wav"));
    // The error text must begin with "cannot be read".
    EXPECT_EQ (failed["error"].string.rfind ("cannot be read", 0), 0u) << result.output;
    // Escaped as JSON must: the control character and the stray byte as \u00XX, the UTF-8 letter as it is.
    EXPECT_NE (result.output.find ("a\\\"b\\\\c\\u0001d\303\251e\\u00FF.wav\""), std::string::npos) << result.output;
}

// A FuMa file converted once reads as AmbiX. Converting it again is warned about and doubles W's
// energy, so the ratio falls from 1 to 0.5, which the inspection names. A correct conversion back
// raises no warning.
TEST (Inspection, FileConvertedOnceLooksAmbixAndConvertingItAgainIsWarnedAbout)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("fuma.wav"), planeWaves (Encoding::fuma, 0.5, 1000), SF_FORMAT_WAV | SF_FORMAT_PCM_24);

    // Run without `convert` so its standard error can be checked to be empty.
    const auto once = runConverter ({ "--to", "ambix", "-o", folder.path ("once.wav"), folder.path ("fuma.wav") });
    ASSERT_EQ (once.exitCode, 0) << once.errors;
    EXPECT_EQ (once.errors, "");
    EXPECT_EQ (inspect (folder.path ("once.wav")).estimate, "AmbiX (SN3D)");

    // Sent --to ambix again: converted, with a warning naming what the signal shows.
    const auto twice = runConverter ({ "--to", "ambix", "-o", folder.path ("twice.wav"), folder.path ("once.wav") });
    EXPECT_EQ (twice.exitCode, 0);
    EXPECT_NE (twice.errors.find (folder.path ("once.wav") + ": its signal looks like AmbiX (SN3D) (first-order energy / W 1.00), "
                                                             "but --to ambix takes it to be FuMa; converting anyway"),
               std::string::npos)
        << twice.errors;
    EXPECT_EQ (inspect (folder.path ("twice.wav")).estimate,
               "undetermined: first-order energy / W 0.50 is near none of FuMa 2, SN3D 1, N3D 3 "
               "(0.5: AmbiX converted --to ambix once more?)");

    // Nor is a direction taken from a B-format mark trusted blindly.
    writeSoundFile (folder.path ("mislabelled.amb"), planeWaves (Encoding::ambix, 0.5, 1000), SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 48000, true);
    // No `--from` or `--to`: the direction comes from the mark.
    const auto marked = runConverter ({ "-o", folder.path ("marked.wav"), folder.path ("mislabelled.amb") });
    EXPECT_EQ (marked.exitCode, 0);
    EXPECT_NE (marked.errors.find ("(first-order energy / W 1.00), but its B-format mark takes it to be FuMa; converting anyway"),
               std::string::npos)
        << marked.errors;

    // The right direction is not warned about.
    const auto back = runConverter ({ "--to", "fuma", "-o", folder.path ("back.wav"), folder.path ("once.wav") });
    EXPECT_EQ (back.exitCode, 0);
    EXPECT_EQ (back.errors, "");
}

// Clipping is counted when the output depth cannot hold a sample, and float output keeps the
// over-range value unclipped.
TEST (Clipping, IntegerOutputCountsClippedSamplesAndFloatOutputKeepsThem)
{
    TemporaryFolder folder;
    // FuMa W at 0.9 becomes 1.27 in AmbiX: every W sample of the second half clips in 16 bits.
    std::vector<Frame> frames (1000, Frame { 0.25f, 0.1f, 0.1f, 0.1f });

    for (size_t i = 500; i < frames.size(); ++i)
        frames[i][0] = 0.9f;

    // 16-bit, so the AmbiX output is 16-bit too and must clip.
    writeSoundFile (folder.path ("loud.wav"), frames, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    const auto clipped = runConverter ({ "--to", "ambix", "-o", folder.path ("clipped.wav"), folder.path ("loud.wav") });
    EXPECT_EQ (clipped.exitCode, 0);
    // 500 frames, each with one clipped W sample.
    EXPECT_NE (clipped.errors.find ("500 samples clipped"), std::string::npos) << clipped.errors;
    // The message must point to both ways out of clipping.
    EXPECT_NE (clipped.errors.find ("--float"), std::string::npos);
    EXPECT_NE (clipped.errors.find ("--gain"), std::string::npos);
    // The largest 16-bit sample, 32767, left-justified by 16 bits.
    EXPECT_EQ (readSoundFile (folder.path ("clipped.wav")).integerFrames[700][0], 0x7FFF0000);

    const auto kept = runConverter ({ "--to", "ambix", "--float", "-o", folder.path ("kept.wav"), folder.path ("loud.wav") });
    EXPECT_EQ (kept.exitCode, 0);
    EXPECT_EQ (kept.errors, "");
    const auto out = readSoundFile (folder.path ("kept.wav"));
    EXPECT_EQ (out.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    // 0.9 × √2 ≈ 1.273 survives in float; the 1e-4 tolerance covers the 16-bit rounding of the
    // input.
    EXPECT_NEAR (out.frames[700][0], 0.9 * std::sqrt (2.0), 1.0e-4);
}

// The summary names both files, both formats and each output channel's peak in AmbiX order.
TEST (Summary, NamesTheFilesDirectionsAndPeakPerChannel)
{
    TemporaryFolder folder;
    // 100 constant frames, so each channel's peak is its constant value.
    writeSoundFile (folder.path ("fuma.wav"), std::vector<Frame> (100, Frame { 0.5f, 0.25f, -0.125f, 0.0f }),
                    SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("ambix.wav"), folder.path ("fuma.wav") });

    ASSERT_EQ (result.exitCode, 0);
    // The header line shows the input and output paths.
    EXPECT_NE (result.output.find (folder.path ("fuma.wav") + " -> " + folder.path ("ambix.wav")), std::string::npos);
    EXPECT_NE (result.output.find ("FuMa WAV, 32-bit float -> AmbiX WAV (extensible), 32-bit float"), std::string::npos) << result.output;
    // 0.5 * sqrt2 = -3.0 dB; Y = -0.125 = -18.1 dB; Z silent; X = 0.25 = -12.0 dB.
    EXPECT_NE (result.output.find ("peak  W -3.0 dB  Y -18.1 dB  Z -inf dB  X -12.0 dB"), std::string::npos) << result.output;
    // Not a terminal: no progress bar.
    EXPECT_EQ (result.errors, "");
}

TEST (Batch, ConvertsEveryInputIntoTheFolderWithSeveralJobs)
{
    TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    // Three jobs for five files, so jobs run side by side and some run more than once.
    std::vector<std::string> arguments { "--to", "ambix", "--jobs", "3", "--output-dir", folder.path ("out") };

    for (int n = 0; n < 5; ++n)
    {
        const auto name = folder.path ("in" + std::to_string (n) + ".wav");
        // Lengths of 3000 to 7000 frames and seeds 10 to 14 make every file different.
        writeSoundFile (name, randomFrames (3000 + n * 1000, 10u + (unsigned) n), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        arguments.push_back (name);
    }

    const auto result = runConverter (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    // One line per file, in whatever order the jobs finish, then the tally.
    EXPECT_EQ (std::count (result.output.begin(), result.output.end(), '\n'), 6) << result.output;
    // Searching back from the second-to-last character skips the final newline and finds the one
    // before it, so the substring is exactly the last line.
    EXPECT_EQ (result.output.substr (result.output.rfind ('\n', result.output.size() - 2) + 1), "5 converted, 0 failed\n");

    for (int n = 0; n < 5; ++n)
    {
        const auto input = readSoundFile (folder.path ("in" + std::to_string (n) + ".wav"));
        const auto output = readSoundFile (folder.path ("out/in" + std::to_string (n) + ".wav"));
        ASSERT_EQ (output.frames.size(), input.frames.size());
        // Each file's line must name its input and output paths, the directions and the output
        // format.
        EXPECT_NE (result.output.find (folder.path ("in" + std::to_string (n) + ".wav") + " -> " + folder.path ("out/in")
                                       + std::to_string (n) + ".wav: FuMa -> AmbiX, WAV (extensible) 32-bit float, "),
                   std::string::npos)
            << result.output;

        for (size_t i = 0; i < input.frames.size(); ++i)
            ASSERT_EQ (output.frames[i][3], input.frames[i][1]) << "file " << n << ", frame " << i;
    }
}

// With `--from auto` each file's source is taken from its B-format mark when there is one, and
// else from its signal's energy ratio. The silent file cannot be judged, so it fails alone while
// the other four are converted.
TEST (Batch, FromAutoTakesEachFilesConventionFromItsMarkOrElseItsSignal)
{
    // FuMa marked and unmarked, SN3D and N3D plane waves, and a silent file that tells nothing.
    struct Input
    {
        const char* name;
        Encoding encoding;
        int order;
        const char* line; // what the file's line says of it
    };

    // Orders 1 to 3. The AmbiX input, already the target, must be copied exactly.
    const Input inputs[] = {
        { "marked.amb", Encoding::fuma, 1, "FuMa -> AmbiX (found by its B-format mark), " },
        { "fuma.wav", Encoding::fuma, 2, "FuMa -> AmbiX (found by its signal, first-order energy / W 2.00), " },
        { "sn3d.wav", Encoding::ambix, 3,
          "AmbiX -> AmbiX (found by its signal, first-order energy / W 1.00) (the same convention: audio copied exactly), " },
        { "n3d.wav", Encoding::n3d, 2, "N3D -> AmbiX (found by its signal, first-order energy / W 3.00), " },
    };

    TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    std::vector<std::string> arguments { "--from", "auto", "--to", "ambix", "--output-dir", folder.path ("out") };

    for (const auto& input : inputs)
    {
        const bool marked = std::string (input.name).find (".amb") != std::string::npos;
        // Only the marked file gets an extensible chunk and the mark.
        writeInterleaved (folder.path (input.name), (input.order + 1) * (input.order + 1), planeWavesUpTo (input.order, input.encoding, 1000),
                          (marked ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) | SF_FORMAT_FLOAT, marked);
        arguments.push_back (folder.path (input.name));
    }

    // 8000 frames of silence, long enough that only silence can be the reason given.
    writeInterleaved (folder.path ("silent.wav"), 4, std::vector<float> (4 * 8000, 0.0f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    arguments.push_back (folder.path ("silent.wav"));

    const auto result = runConverter (arguments);
    // One failed file makes the run exit with 1.
    EXPECT_EQ (result.exitCode, 1) << result.errors;
    EXPECT_NE (result.errors.find (folder.path ("silent.wav")
                                   + ": its convention cannot be told from its signal (silent); give --from fuma, ambix or n3d"),
               std::string::npos)
        << result.errors;
    EXPECT_EQ (result.output.substr (result.output.rfind ('\n', result.output.size() - 2) + 1), "4 converted, 1 failed\n");
    struct stat status
    {};
    // A file whose convention is not known gets no output at all.
    EXPECT_NE (::stat (folder.path ("out/silent.wav").c_str(), &status), 0);

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.name);
        // The stem runs to the first '.', and every output is a .wav in the output folder,
        // "marked.amb" included.
        const auto stem = std::string (input.name).substr (0, std::string (input.name).find ('.'));
        const auto output = folder.path ("out/" + stem + ".wav");
        EXPECT_NE (result.output.find (folder.path (input.name) + " -> " + output + ": " + input.line), std::string::npos) << result.output;

        // Every input, copied or converted, must equal the same directions encoded directly as
        // AmbiX.
        const auto converted = readInterleaved (output);
        const auto expected = planeWavesUpTo (input.order, Encoding::ambix, 1000);
        ASSERT_EQ (converted.samples.size(), expected.size());

        if (input.encoding == Encoding::ambix)
        {
            // The AmbiX input must come back sample for sample, not merely within the tolerance.
            EXPECT_EQ (converted.samples, readInterleaved (folder.path (input.name)).samples);
        }

        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR (converted.samples[i], expected[i], 1.0e-6) << "sample " << i;
    }
}

// `--format flac` replaces each input's extension and container. Each output keeps its input's
// depth, as the 24-bit AIFF shows.
TEST (Batch, FormatOptionWritesEveryOutputInThatFormat)
{
    TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    writeSoundFile (folder.path ("a.wav"), channelTones(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSoundFile (folder.path ("b.aiff"), channelTones(), SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    writeSoundFile (folder.path ("c.amb"), channelTones(), SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 48000, true);

    const auto result = runConverter ({ "--to", "ambix", "--format", "flac", "-d", folder.path ("out"), folder.path ("a.wav"),
                                        folder.path ("b.aiff"), folder.path ("c.amb") });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    // The folder must hold exactly the three outputs and nothing else.
    EXPECT_EQ (TemporaryFolder::entriesOf (folder.path ("out")), (std::vector<std::string> { "a.flac", "b.flac", "c.flac" }));
    EXPECT_EQ (readSoundFile (folder.path ("out/b.flac")).info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
}

// An output that is already there stops the whole batch before anything is written, and leaves
// that file as it was; `--overwrite` writes every output.
TEST (Batch, ExistingOutputStopsTheRunUnlessOverwriteIsGiven)
{
    TemporaryFolder folder;
    ::mkdir (folder.path ("out").c_str(), 0755);
    writeSoundFile (folder.path ("a.wav"), channelTones(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeSoundFile (folder.path ("b.wav"), channelTones(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Three bytes that no conversion could produce, so any change to them shows.
    writeBytes (folder.path ("out/b.wav"), { 'o', 'l', 'd' });
    const std::vector<std::string> arguments { "--to", "ambix", "-d", folder.path ("out"), folder.path ("a.wav"), folder.path ("b.wav") };

    const auto refused = runConverter (arguments);
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_NE (refused.errors.find (folder.path ("out/b.wav") + ": exists already"), std::string::npos) << refused.errors;
    EXPECT_NE (refused.errors.find ("nothing was converted: give --overwrite"), std::string::npos) << refused.errors;
    // a.wav is not written either, even though its name is free.
    EXPECT_EQ (TemporaryFolder::entriesOf (folder.path ("out")), std::vector<std::string> { "b.wav" });
    // The old file is untouched, byte for byte.
    EXPECT_EQ (readBytes (folder.path ("out/b.wav")), (std::vector<std::uint8_t> { 'o', 'l', 'd' }));

    auto replacing = arguments;
    // The same arguments with `--overwrite` added in front.
    replacing.insert (replacing.begin(), "--overwrite");
    const auto replaced = runConverter (replacing);
    ASSERT_EQ (replaced.exitCode, 0) << replaced.errors;
    EXPECT_EQ (TemporaryFolder::entriesOf (folder.path ("out")), (std::vector<std::string> { "a.wav", "b.wav" }));
    // The old three bytes were replaced by a full 4800-frame conversion.
    EXPECT_EQ (readSoundFile (folder.path ("out/b.wav")).frames.size(), channelTones().size());
}

TEST (Batch, OutputNameAtTheFileSystemLimitIsConverted)
{
    // The hidden temporary file beside it must not need a longer name than the output's.
    TemporaryFolder folder;
    // 251 + 4 = 255 bytes, the usual longest single name on common file systems.
    const auto longest = std::string (251, 'n') + ".wav";
    writeSoundFile (folder.path ("in.wav"), channelTones(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path (longest), folder.path ("in.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    // Only the input and the output remain; no temporary file is left behind.
    EXPECT_EQ (folder.entries(), (std::vector<std::string> { "in.wav", longest }));

    // One byte more is refused before converting, with exit code 2 and the name's length in the
    // message.
    const auto tooLong = runConverter ({ "--to", "ambix", "-o", folder.path ("n" + longest), folder.path ("in.wav") });
    EXPECT_EQ (tooLong.exitCode, 2);
    EXPECT_NE (tooLong.errors.find ("the name is too long for its file system (256 bytes; at most 255)"), std::string::npos)
        << tooLong.errors;
}

TEST (Batch, FailedWriteToStandardOutputFailsTheRun)
{
    TemporaryFolder folder;
    writeSoundFile (folder.path ("in.wav"), channelTones(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    // Writes to /dev/full fail with "No space left on device", so the summary cannot be written
    // and the run must fail even though the conversion itself succeeded.
    const auto result = runConverter ({ "--to", "ambix", "-o", folder.path ("out.wav"), folder.path ("in.wav") }, -1, "/dev/full");
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.errors.find ("standard output: write error: No space left on device"), std::string::npos) << result.errors;

    // `--help` must fail the same way when its text cannot be written.
    const auto help = runConverter ({ "--help" }, -1, "/dev/full");
    EXPECT_EQ (help.exitCode, 1);
}

// The bundled example carries the B-format mark, so without `--from` or `--to` it converts to
// unmarked AmbiX.
TEST (Example, BundledExampleConvertsToAmbix)
{
    TemporaryFolder folder;
    const auto result = runConverter ({ "-o", folder.path ("example.wav"), examplePath() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto input = readSoundFile (examplePath());
    const auto output = readSoundFile (folder.path ("example.wav"));
    EXPECT_TRUE (input.bFormat);
    EXPECT_FALSE (output.bFormat);
    // The bundled file must stay under a million bytes.
    EXPECT_LT (readBytes (examplePath()).size(), 1000000u);
    ASSERT_EQ (output.frames.size(), input.frames.size());

    // Only X, Y and Z are checked here, as exact moves; W is scaled and is left out.
    for (size_t i = 0; i < input.frames.size(); ++i)
    {
        ASSERT_EQ (output.integerFrames[i][1], input.integerFrames[i][2]);
        ASSERT_EQ (output.integerFrames[i][2], input.integerFrames[i][3]);
        ASSERT_EQ (output.integerFrames[i][3], input.integerFrames[i][1]);
    }
}
