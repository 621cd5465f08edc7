// SPDX-License-Identifier: GPL-3.0-or-later
// The exact kernel by itself: every channel count and sample coding, and the conversion table.
#include "ConverterTestSupport.h"

#include "converter/kernel/AmbisonicOrders.h"
#include "converter/kernel/SampleKernel.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ortholume::converter;

namespace
{
/** One sample in a raw block, written and read by the file formats' rules, independently of the kernel. */
void storeRawSample (unsigned char* p, const SampleCoding& coding, double value)
{
    const int bytes = coding.bytes();
    std::uint64_t bits = 0;

    if (coding.type == SampleType::f32)
    {
        const auto single = (float) value;
        std::uint32_t word;
        std::memcpy (&word, &single, sizeof (word));
        bits = word;
    }
    else
    {
        bits = (std::uint64_t) (std::int64_t) value + (coding.type == SampleType::u8 ? 128u : 0u);
    }

    for (int b = 0; b < bytes; ++b)
        p[coding.bigEndian ? bytes - 1 - b : b] = (unsigned char) (bits >> (8 * b));
}

double loadRawSample (const unsigned char* p, const SampleCoding& coding)
{
    const int bytes = coding.bytes();
    std::uint64_t bits = 0;

    for (int b = 0; b < bytes; ++b)
        bits |= (std::uint64_t) p[coding.bigEndian ? bytes - 1 - b : b] << (8 * b);

    if (coding.type == SampleType::f32)
    {
        float single;
        const auto word = (std::uint32_t) bits;
        std::memcpy (&single, &word, sizeof (single));
        return single;
    }

    if (coding.type == SampleType::u8)
        return (double) bits - 128.0;

    const int unused = 64 - 8 * bytes;
    return (double) ((std::int64_t) (bits << unused) >> unused);
}
} // namespace

TEST (SampleKernelTables, AnyChannelCountAndCodingPermutesAndScalesByTable)
{
    struct Case
    {
        int format; // PCM subtype
        bool bigEndian;
        int numChannels;
    };

    // First order at every depth in both byte orders (whole frames move in one
    // shuffle there), and nine channels, as a second-order conversion has.
    const Case cases[] = { { SF_FORMAT_PCM_U8, false, 4 }, { SF_FORMAT_PCM_S8, false, 4 }, { SF_FORMAT_PCM_16, false, 4 }, { SF_FORMAT_PCM_16, true, 4 }, { SF_FORMAT_PCM_24, false, 4 }, { SF_FORMAT_PCM_24, true, 4 }, { SF_FORMAT_PCM_32, false, 4 }, { SF_FORMAT_PCM_32, true, 4 }, { SF_FORMAT_FLOAT, false, 4 }, { SF_FORMAT_FLOAT, true, 4 }, { SF_FORMAT_PCM_24, false, 9 } };

    for (const auto& test : cases)
    {
        const auto coding = *rawSampleCoding (SF_FORMAT_WAV | test.format, test.bigEndian);
        const int numChannels = test.numChannels, frameBytes = numChannels * coding.bytes();
        SCOPED_TRACE (std::to_string (coding.bytes()) + " bytes, " + (test.bigEndian ? "big" : "little") + "-endian, "
                      + std::to_string (numChannels) + " channels");

        // Four channels shuffled, one scaled from another place; nine reversed, some scaled.
        ChannelMap map;
        const double factors[] = { 1.0, std::sqrt (3.0) / 2.0, 1.0, std::sqrt (32.0 / 45.0), 1.0, -1.0, 1.0, 2.0, 1.0 };

        if (numChannels == 4)
            map = { { 3, 2, 0, 1 }, { 1.0, std::sqrt (2.0), 1.0, 1.0 } };
        else
            for (int c = 0; c < numChannels; ++c)
                map.source.push_back (numChannels - 1 - c), map.factor.push_back (factors[c]);

        // More than one of the kernel's chunks, and a tail shorter than any vector of frames.
        constexpr int numFrames = 301;
        const bool isFloat = coding.type == SampleType::f32;
        const double fullScale = isFloat ? 1.0 : std::ldexp (1.0, 8 * coding.bytes() - 1);
        // Every channel's NaN comes after its infinity, in the same vector lane: it must not wipe it from the peak.
        const double specials[] = { std::nan (""), HUGE_VAL, -0.0, std::nan (""), 1.0e-40, -3.0 };
        auto sampleOf = [&] (int frame, int channel) {
            const auto step = (double) ((frame * 7919 + channel * 104729) % 65536) / 65536.0; // 0 to 1
            if (isFloat)
                return (double) (float) (frame % 50 == channel ? specials[(frame / 50) % 6] : 4.0 * step - 2.0);
            return frame == channel ? (frame % 2 == 0 ? -fullScale : fullScale - 1) : std::floor (2.0 * fullScale * step - fullScale);
        };

        std::vector<unsigned char> input ((size_t) (numFrames * frameBytes)), output (input.size());

        for (int i = 0; i < numFrames; ++i)
            for (int c = 0; c < numChannels; ++c)
                storeRawSample (input.data() + i * frameBytes + c * coding.bytes(), coding, sampleOf (i, c));

        // Whole frames in vector registers (where the processor has them) and channel by channel, alike.
        for (const auto path : { SampleKernel::Path::fastest, SampleKernel::Path::columns })
        {
            SCOPED_TRACE (path == SampleKernel::Path::fastest ? "fastest" : "columns");
            const SampleKernel kernel (map, coding, coding, path);
            ASSERT_EQ (kernel.inputFrameBytes(), frameBytes);

            KernelStats stats;
            kernel.convert (input.data(), output.data(), numFrames, stats);
            std::uint64_t clipped = 0;
            std::vector<double> peaks ((size_t) numChannels, 0.0);

            for (int i = 0; i < numFrames; ++i)
            {
                for (int c = 0; c < numChannels; ++c)
                {
                    const auto in = sampleOf (i, map.source[(size_t) c]);
                    const auto factor = map.factor[(size_t) c];
                    const auto* const got = output.data() + i * frameBytes + c * coding.bytes();
                    const auto* const from = input.data() + i * frameBytes + map.source[(size_t) c] * coding.bytes();

                    if (! std::isnan (in))
                        peaks[(size_t) c] = std::max (peaks[(size_t) c], std::abs (in * factor) / fullScale);

                    if (factor == 1.0)
                    {
                        ASSERT_EQ (std::memcmp (got, from, (size_t) coding.bytes()), 0) << "frame " << i << ", channel " << c;
                    }
                    else if (isFloat)
                    {
                        const auto expected = (float) (in * factor);
                        ASSERT_TRUE (std::isnan (expected) ? std::isnan (loadRawSample (got, coding)) : loadRawSample (got, coding) == expected)
                            << "frame " << i << ", channel " << c;
                    }
                    else
                    {
                        const auto exact = std::nearbyint (in * factor);
                        clipped += exact > fullScale - 1 || exact < -fullScale ? 1 : 0;
                        ASSERT_EQ (loadRawSample (got, coding), std::clamp (exact, -fullScale, fullScale - 1))
                            << "frame " << i << ", channel " << c;
                    }
                }
            }

            EXPECT_EQ (stats.clippedSamples, clipped);
            EXPECT_EQ (clipped > 0, ! isFloat);
            ASSERT_EQ (stats.peaks.size(), (size_t) numChannels);

            // Measured before clipping, so a channel scaled past full scale shows it.
            for (int c = 0; c < numChannels; ++c)
                EXPECT_DOUBLE_EQ (stats.peaks[(size_t) c], peaks[(size_t) c]) << "channel " << c;
        }
    }
}

TEST (ConversionTable, TurnsPlaneWavesOfEachOrderIntoTheOtherConventionBothWays)
{
    using ortholume::testing::encodeUpTo;
    using ortholume::testing::Encoding;
    constexpr double degrees = 3.14159265358979323846 / 180.0;
    const std::pair<double, double> directions[] = { { 0, 0 }, { 90, 0 }, { -135, 30 }, { 45, -60 }, { 10, 90 }, { 200, 17 } };

    auto apply = [] (const std::vector<ChannelSource>& table, const std::vector<double>& input) {
        std::vector<double> output;

        for (const auto& source : table)
            output.push_back (source.divides ? input[(size_t) source.inputChannel] / source.weight
                                             : input[(size_t) source.inputChannel] * source.weight);

        return output;
    };

    for (int order = 1; order <= 3; ++order)
    {
        for (const auto& [azimuth, elevation] : directions)
        {
            const auto fuma = encodeUpTo (order, Encoding::fuma, azimuth * degrees, elevation * degrees);
            const auto ambix = encodeUpTo (order, Encoding::ambix, azimuth * degrees, elevation * degrees);
            const auto toAmbix = apply (conversionTable (Convention::ambix, order), fuma);
            const auto toFuma = apply (conversionTable (Convention::fuma, order), ambix);
            ASSERT_EQ (toAmbix.size(), ambix.size());
            ASSERT_EQ (toFuma.size(), fuma.size());

            for (size_t c = 0; c < ambix.size(); ++c)
            {
                EXPECT_NEAR (toAmbix[c], ambix[c], 1.0e-12) << "order " << order << ", ACN " << c << ", azimuth " << azimuth;
                EXPECT_NEAR (toFuma[c], fuma[c], 1.0e-12) << "order " << order << ", FuMa channel " << c << ", azimuth " << azimuth;
            }
        }
    }

    EXPECT_TRUE (conversionTable (Convention::ambix, 4).empty());
}
