// SPDX-License-Identifier: GPL-3.0-or-later
// The exact kernel by itself: every channel count and sample coding, and the conversion table.
#include "ConverterTestSupport.h"

#include "converter/kernel/AmbisonicOrders.h"
#include "converter/kernel/ChannelMap.h"
#include "converter/kernel/SampleKernel.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <tuple>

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
    else if (coding.type == SampleType::f64)
    {
        std::memcpy (&bits, &value, sizeof (bits));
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

    if (coding.type == SampleType::f64)
    {
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    if (coding.type == SampleType::u8)
        return (double) bits - 128.0;

    const int unused = 64 - 8 * bytes;
    return (double) ((std::int64_t) (bits << unused) >> unused);
}

std::string hexOf (double value)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%a", value);
    return text;
}

/** An unsigned integer of any length, 32-bit limbs from the lowest: just enough
    long arithmetic for exact references, independent of the kernel's own. */
class Natural
{
public:
    Natural() = default;

    explicit Natural (unsigned __int128 value)
    {
        for (; value != 0; value >>= 32)
            limbs.push_back ((std::uint32_t) value);
    }

    friend Natural operator* (const Natural& a, const Natural& b)
    {
        Natural result;
        result.limbs.assign (a.limbs.size() + b.limbs.size(), 0);

        for (size_t i = 0; i < a.limbs.size(); ++i)
        {
            std::uint64_t carry = 0;

            for (size_t j = 0; j < b.limbs.size(); ++j)
            {
                const auto sum = (std::uint64_t) a.limbs[i] * b.limbs[j] + result.limbs[i + j] + carry;
                result.limbs[i + j] = (std::uint32_t) sum;
                carry = sum >> 32;
            }

            result.limbs[i + b.limbs.size()] = (std::uint32_t) carry;
        }

        return result.trimmed();
    }

    friend Natural operator+ (const Natural& a, const Natural& b)
    {
        Natural result;
        std::uint64_t carry = 0;

        for (size_t i = 0; i < std::max (a.limbs.size(), b.limbs.size()) || carry != 0; ++i)
        {
            carry += (std::uint64_t) a.limb (i) + b.limb (i);
            result.limbs.push_back ((std::uint32_t) carry);
            carry >>= 32;
        }

        return result.trimmed();
    }

    friend Natural operator<< (const Natural& a, int bits)
    {
        Natural result;
        result.limbs.assign ((size_t) (bits / 32), 0);
        std::uint64_t carry = 0;

        for (const auto limb : a.limbs)
        {
            carry |= (std::uint64_t) limb << (bits % 32);
            result.limbs.push_back ((std::uint32_t) carry);
            carry >>= 32;
        }

        result.limbs.push_back ((std::uint32_t) carry);
        return result.trimmed();
    }

    friend Natural operator>> (const Natural& a, int bits)
    {
        Natural result;

        for (size_t i = (size_t) (bits / 32); i < a.limbs.size(); ++i)
            result.limbs.push_back ((std::uint32_t) ((((std::uint64_t) a.limb (i + 1) << 32) | a.limbs[i]) >> (bits % 32)));

        return result.trimmed();
    }

    /** This modulo 2^bits. */
    Natural lowBits (int bits) const { return *this - ((*this >> bits) << bits); }

    friend Natural operator- (const Natural& a, const Natural& b) // a >= b
    {
        Natural result;
        std::int64_t borrow = 0;

        for (size_t i = 0; i < a.limbs.size(); ++i)
        {
            borrow += (std::int64_t) a.limbs[i] - (std::int64_t) b.limb (i);
            result.limbs.push_back ((std::uint32_t) borrow);
            borrow = borrow < 0 ? -1 : 0;
        }

        return result.trimmed();
    }

    Natural dividedBy (std::uint32_t divisor) const
    {
        Natural result = *this;
        std::uint64_t remainder = 0;

        for (size_t i = limbs.size(); i-- > 0;)
        {
            remainder = (remainder << 32) | limbs[i];
            result.limbs[i] = (std::uint32_t) (remainder / divisor);
            remainder %= divisor;
        }

        return result.trimmed();
    }

    friend int compare (const Natural& a, const Natural& b)
    {
        if (a.limbs.size() != b.limbs.size())
            return a.limbs.size() < b.limbs.size() ? -1 : 1;

        for (size_t i = a.limbs.size(); i-- > 0;)
            if (a.limbs[i] != b.limbs[i])
                return a.limbs[i] < b.limbs[i] ? -1 : 1;

        return 0;
    }

    friend bool operator<(const Natural& a, const Natural& b) { return compare (a, b) < 0; }
    friend bool operator== (const Natural& a, const Natural& b) { return compare (a, b) == 0; }

    int bitLength() const
    {
        if (limbs.empty())
            return 0;

        int length = 32 * (int) limbs.size();

        for (auto top = limbs.back(); (top & 0x80000000u) == 0; top <<= 1)
            --length;

        return length;
    }

    bool isOdd() const { return ! limbs.empty() && (limbs[0] & 1) != 0; }

    /** The low 64 bits, for a value known to be that small. */
    std::uint64_t low64() const { return ((std::uint64_t) limb (1) << 32) | limb (0); }

    /** The largest integer whose square is at most n, found bit by bit. */
    static Natural squareRoot (const Natural& n)
    {
        Natural root;

        for (int bit = n.bitLength() / 2 + 1; bit >= 0; --bit)
        {
            const auto tried = root + (Natural (1) << bit);

            if (! (n < tried * tried))
                root = tried;
        }

        return root;
    }

private:
    std::vector<std::uint32_t> limbs;

    std::uint32_t limb (size_t i) const { return i < limbs.size() ? limbs[i] : 0u; }

    Natural trimmed()
    {
        while (! limbs.empty() && limbs.back() == 0)
            limbs.pop_back();

        return *this;
    }
};

/** The grids a product is rounded onto: integers (significant output units), floats, doubles. */
enum class Grid
{
    integers,
    floats,
    doubles
};

/** floor (sqrt (numerator / denominator) * 2^rootBits), and whether it is exact. */
struct Root
{
    Natural value;
    bool exact = false;
};

constexpr int rootBits = 256;

const Root& rootOf (std::int64_t numerator, std::int64_t denominator)
{
    static std::map<std::pair<std::int64_t, std::int64_t>, Root> roots;
    auto& root = roots[{ numerator, denominator }];

    if (root.value == Natural())
    {
        const auto square = (Natural ((unsigned __int128) numerator) << (2 * rootBits)).dividedBy ((std::uint32_t) denominator);
        root.value = Natural::squareRoot (square);
        root.exact = root.value * root.value * Natural ((unsigned __int128) denominator) == Natural ((unsigned __int128) numerator) << (2 * rootBits);
    }

    return root;
}

/** An exact factor: sqrt (numerator / denominator) * scale. */
struct ExactProduct
{
    std::int64_t numerator = 1, denominator = 1;
    double scale = 1.0;
};

/** x times the factor, rounded to nearest (ties to even) onto the grid, worked out
    in long arithmetic: the root to 256 bits, times the two mantissas exactly, and
    the rounding read off the bits of that; beyond the largest finite value of a
    float grid, infinity. Fails the test where the root's last bit leaves it open. */
double correctlyRounded (double x, const ExactProduct& factor, Grid grid)
{
    const bool negative = std::signbit (x) != std::signbit (factor.scale);

    if (x == 0.0 || factor.scale == 0.0)
        return negative ? -0.0 : 0.0;

    int xExponent = 0, scaleExponent = 0;
    const auto xMantissa = (std::uint64_t) std::ldexp (std::frexp (std::abs (x), &xExponent), 53);
    const auto scaleMantissa = (std::uint64_t) std::ldexp (std::frexp (std::abs (factor.scale), &scaleExponent), 53);
    const auto& root = rootOf (factor.numerator, factor.denominator);

    // The product is low * 2^base exactly, or lies strictly between that and (low + slack) * 2^base.
    const auto mantissas = Natural (xMantissa) * Natural (scaleMantissa);
    const auto low = mantissas * root.value;
    const auto slack = root.exact ? Natural() : mantissas;
    const int base = xExponent - 53 + scaleExponent - 53 - rootBits;

    int unit = 0;

    if (grid != Grid::integers)
    {
        const int precision = grid == Grid::floats ? 24 : 53;
        const int smallestUnit = grid == Grid::floats ? -149 : -1074;
        unit = std::max (low.bitLength() - 1 + base - (precision - 1), smallestUnit);
    }

    const int shift = unit - base;
    const auto quotient = low >> shift;
    const auto remainder = low.lowBits (shift);
    const auto half = Natural (1) << (shift - 1);
    bool up = half < remainder || (remainder == half && (root.exact ? quotient.isOdd() : true));

    if (! root.exact && ! up && half < remainder + slack)
    {
        ADD_FAILURE() << "the reference cannot decide the rounding of " << x;
        return std::nan ("");
    }

    const auto rounded = std::ldexp ((double) (quotient + Natural (up ? 1u : 0u)).low64(), unit);
    const double largest = grid == Grid::floats ? std::ldexp (1.0, 128) : HUGE_VAL;
    const auto magnitude = rounded >= largest ? HUGE_VAL : rounded;
    return negative ? -magnitude : magnitude;
}

/** The convergents p / q of sqrt (a / b)'s continued fraction with q up to `largest`:
    for x = q, x * sqrt (a / b) comes within 1 / q of p, nearer than for any smaller x. */
std::vector<std::pair<std::uint64_t, std::uint64_t>> convergents (std::int64_t a, std::int64_t b, std::uint64_t largest)
{
    // sqrt (a / b) = (0 + sqrt (a * b)) / b, expanded as a quadratic irrational (P + sqrt d) / Q.
    const auto d = a * b;
    const auto rootOfD = (std::int64_t) Natural::squareRoot (Natural ((unsigned __int128) d)).low64();
    std::int64_t p = 0, q = b;
    unsigned __int128 h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> result;

    while (q != 0)
    {
        const auto term = (unsigned __int128) ((p + rootOfD) / q);
        std::tie (h0, h1) = std::pair (h1, term * h1 + h0);
        std::tie (k0, k1) = std::pair (k1, term * k1 + k0);

        if (k1 > largest)
            break;

        result.emplace_back ((std::uint64_t) h1, (std::uint64_t) k1);
        p = (std::int64_t) term * q - p;
        q = (d - p * p) / q;
    }

    return result;
}

/** The FuMa-to-AmbiX weight of FuMa channel `fuma`, squared, as a fraction. */
std::pair<std::int64_t, std::int64_t> squaredWeightOfFumaChannel (int fuma)
{
    switch (fuma)
    {
        case 0: return { 2, 1 }; // W
        case 5:
        case 6:
        case 7:
        case 8: return { 3, 4 }; // S T U V
        case 10:
        case 11: return { 32, 45 }; // L M
        case 12:
        case 13: return { 5, 9 }; // N O
        case 14:
        case 15: return { 5, 8 }; // P Q
        default: return { 1, 1 };
    }
}

int acnOfFumaChannel (int fuma)
{
    for (int acn = 0; acn < 16; ++acn)
        if (fumaChannelOfAcn[acn] == fuma)
            return acn;

    return -1;
}

/** The squared weight of ACN component `acn` into AmbiX: FuMa's table, N3D's 1 / (2l + 1). */
std::pair<std::int64_t, std::int64_t> squaredWeightIntoAmbix (Convention convention, int acn)
{
    if (convention == Convention::fuma)
        return squaredWeightOfFumaChannel (fumaChannelOfAcn[acn]);

    if (convention == Convention::n3d)
        return { 1, 2 * (std::int64_t) std::floor (std::sqrt ((double) acn)) + 1 };

    return { 1, 1 };
}

ortholume::testing::Encoding encodingOf (Convention convention)
{
    using ortholume::testing::Encoding;
    return convention == Convention::fuma ? Encoding::fuma : (convention == Convention::ambix ? Encoding::ambix : Encoding::n3d);
}

constexpr std::pair<Convention, Convention> conventionPairs[] = {
    { Convention::fuma, Convention::ambix },
    { Convention::ambix, Convention::fuma },
    { Convention::fuma, Convention::n3d },
    { Convention::n3d, Convention::fuma },
    { Convention::ambix, Convention::n3d },
    { Convention::n3d, Convention::ambix },
};
} // namespace

TEST (SampleKernelTables, AnyChannelCountAndCodingPermutesAndScalesByTable)
{
    struct Case
    {
        int format; // PCM subtype
        bool bigEndian;
        int numChannels;
        unsigned mirror = 0; // AmbiX mirrored along these axes instead
    };

    // First order at every depth in both byte orders (whole frames move in one
    // shuffle there), and nine channels, as a second-order conversion has; then
    // mirrors, whose negations take an integer's most negative value past full scale.
    constexpr unsigned everyAxis = mirrorX | mirrorY | mirrorZ;
    const Case cases[] = { { SF_FORMAT_PCM_U8, false, 4 }, { SF_FORMAT_PCM_S8, false, 4 }, { SF_FORMAT_PCM_16, false, 4 }, { SF_FORMAT_PCM_16, true, 4 }, { SF_FORMAT_PCM_24, false, 4 }, { SF_FORMAT_PCM_24, true, 4 }, { SF_FORMAT_PCM_32, false, 4 }, { SF_FORMAT_PCM_32, true, 4 }, { SF_FORMAT_FLOAT, false, 4 }, { SF_FORMAT_FLOAT, true, 4 }, { SF_FORMAT_PCM_24, false, 9 }, { SF_FORMAT_PCM_16, false, 4, everyAxis }, { SF_FORMAT_PCM_24, true, 4, mirrorZ }, { SF_FORMAT_FLOAT, false, 4, everyAxis }, { SF_FORMAT_PCM_32, false, 16, mirrorX } };

    for (const auto& test : cases)
    {
        const auto coding = *rawSampleCoding (SF_FORMAT_WAV | test.format, test.bigEndian);
        const int numChannels = test.numChannels, frameBytes = numChannels * coding.bytes();
        SCOPED_TRACE (std::to_string (coding.bytes()) + " bytes, " + (test.bigEndian ? "big" : "little") + "-endian, "
                      + std::to_string (numChannels) + " channels");

        // Four channels shuffled, one scaled from another place; nine reversed, some
        // scaled by roots, some by plain factors (-1/2: an integer's ties go to even).
        ChannelMap map;
        const ExactFactor one, factors[] = { one, { 3, 4, 1.0 }, one, { 32, 45, 1.0 }, one, { 1, 1, -0.5 }, one, { 1, 1, 2.0 }, one };

        if (test.mirror != 0)
            map = ambisonicMap (Convention::ambix, Convention::ambix, numChannels, std::nullopt, test.mirror);
        else if (numChannels == 4)
            map = { { 3, 2, 0, 1 }, { one, { 2, 1, 1.0 }, one, one } };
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
                    const auto& factor = map.factor[(size_t) c];
                    const ExactProduct exactFactor { factor.squared, factor.squaredOver, factor.scale };
                    const auto* const got = output.data() + i * frameBytes + c * coding.bytes();
                    const auto* const from = input.data() + i * frameBytes + map.source[(size_t) c] * coding.bytes();

                    if (! std::isnan (in))
                        peaks[(size_t) c] = std::max (peaks[(size_t) c], std::abs (in * std::sqrt ((double) factor.squared / factor.squaredOver) * factor.scale) / fullScale);

                    if (factor.isOne())
                    {
                        ASSERT_EQ (std::memcmp (got, from, (size_t) coding.bytes()), 0) << "frame " << i << ", channel " << c;
                    }
                    else if (isFloat)
                    {
                        const auto expected = std::isfinite (in) ? correctlyRounded (in, exactFactor, Grid::floats) : in * factor.scale;
                        const auto value = loadRawSample (got, coding);
                        ASSERT_TRUE (std::isnan (expected) ? std::isnan (value) : value == expected && std::signbit (value) == std::signbit (expected))
                            << "frame " << i << ", channel " << c;
                    }
                    else
                    {
                        const auto exact = correctlyRounded (in, exactFactor, Grid::integers);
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

            // The same mirror again gives back every sample bit for bit, but the clipped ones.
            if (test.mirror != 0)
            {
                std::vector<unsigned char> backAgain (input.size());
                kernel.convert (output.data(), backAgain.data(), numFrames, stats);

                for (int i = 0; i < numFrames; ++i)
                {
                    for (int c = 0; c < numChannels; ++c)
                    {
                        const auto in = sampleOf (i, c);
                        const auto* const back = backAgain.data() + i * frameBytes + c * coding.bytes();

                        if (! std::isnan (in) && in != -fullScale)
                        {
                            ASSERT_EQ (std::memcmp (back, input.data() + i * frameBytes + c * coding.bytes(), (size_t) coding.bytes()), 0)
                                << "frame " << i << ", channel " << c;
                        }
                    }
                }
            }
        }
    }
}

TEST (ConversionTable, HoldsEachRootAsTheNearestDoubleAndTheNearestDoubleOfWhatIsLeft)
{
    for (const auto& root : weightRoots)
    {
        SCOPED_TRACE ("sqrt (" + std::to_string (root.numerator) + " / " + std::to_string (root.denominator) + ")");

        // high: no further from the root than half its ulp (low is the rest).
        ASSERT_LE (std::abs (root.low), 0.5 * (std::nextafter (root.high, HUGE_VAL) - root.high));

        // low: high + low within half an ulp of low from the root, that is, with K
        // the sum in units u of that ulp, (2K - 1)^2 d u^2 / 4 <= n <= (2K + 1)^2 d u^2 / 4.
        int highExponent = 0, lowExponent = 0;
        const auto high = (std::uint64_t) std::ldexp (std::frexp (root.high, &highExponent), 53);
        const auto low = (std::uint64_t) std::ldexp (std::frexp (std::abs (root.low), &lowExponent), 53);
        const auto sumTimesTwo = Natural (high) << (highExponent - lowExponent + 1);
        const auto twiceLow = Natural (2 * low);
        const auto twiceSum = root.low > 0 ? sumTimesTwo + twiceLow : sumTimesTwo - twiceLow;
        const auto below = twiceSum - Natural (1u), above = twiceSum + Natural (1u);
        const auto numerator = Natural ((unsigned __int128) root.numerator) << (2 * (53 - lowExponent) + 2);
        const auto denominator = Natural ((unsigned __int128) root.denominator);
        EXPECT_FALSE (numerator < below * below * denominator);
        EXPECT_FALSE (above * above * denominator < numerator);
    }
}

TEST (ConversionTable, TurnsPlaneWavesOfEachOrderIntoEveryOtherConventionAndMirrorsThem)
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

            // Any pair in one step, and each mirror: the plane wave from the mirrored direction.
            const std::pair<unsigned, std::pair<double, double>> mirrors[] = {
                { 0u, { azimuth, elevation } },
                { mirrorX, { 180.0 - azimuth, elevation } },
                { mirrorY, { -azimuth, elevation } },
                { mirrorZ, { azimuth, -elevation } },
                { mirrorX | mirrorY | mirrorZ, { azimuth + 180.0, -elevation } },
            };

            for (const auto from : { Convention::fuma, Convention::ambix, Convention::n3d })
            {
                for (const auto to : { Convention::fuma, Convention::ambix, Convention::n3d })
                {
                    for (const auto& [axes, mirrored] : mirrors)
                    {
                        const auto input = encodeUpTo (order, encodingOf (from), azimuth * degrees, elevation * degrees);
                        const auto expected = encodeUpTo (order, encodingOf (to), mirrored.first * degrees, mirrored.second * degrees);
                        const auto map = ambisonicMap (from, to, (int) input.size(), std::nullopt, axes);
                        ASSERT_EQ (map.numChannels(), (int) expected.size());

                        for (size_t c = 0; c < expected.size(); ++c)
                        {
                            const auto& factor = map.factor[c];
                            const double got = input[(size_t) map.source[c]] * std::sqrt ((double) factor.squared / factor.squaredOver) * factor.scale;
                            EXPECT_NEAR (got, expected[c], 1.0e-12) << conventionName (from) << " to " << conventionName (to) << ", mirrored " << axes
                                                                    << ", order " << order << ", channel " << c << ", azimuth " << azimuth;
                        }
                    }
                }
            }
        }
    }

    EXPECT_TRUE (conversionTable (Convention::ambix, 4).empty());
}

TEST (SampleKernelRounding, EveryScaledSampleIsTheExactProductRoundedOnceOntoTheOutputFormat)
{
    using Values = std::vector<double>;

    struct Case
    {
        int input, output; // WAV subtypes
        std::vector<int> orders; // 3 has every distinct factor; 1 goes through the whole-frame kernel too
        std::optional<float> gainDecibels;
        int numRandom;
    };

    const Case cases[] = {
        { SF_FORMAT_DOUBLE, SF_FORMAT_DOUBLE, { 1, 3 }, std::nullopt, 600 },
        { SF_FORMAT_DOUBLE, SF_FORMAT_DOUBLE, { 3 }, -6.0f, 300 },
        { SF_FORMAT_FLOAT, SF_FORMAT_FLOAT, { 1, 3 }, std::nullopt, 500 },
        { SF_FORMAT_DOUBLE, SF_FORMAT_FLOAT, { 3 }, std::nullopt, 300 },
        { SF_FORMAT_PCM_24, SF_FORMAT_DOUBLE, { 3 }, std::nullopt, 300 },
        { SF_FORMAT_PCM_32, SF_FORMAT_DOUBLE, { 3 }, std::nullopt, 300 },
        { SF_FORMAT_DOUBLE, SF_FORMAT_PCM_16, { 3 }, std::nullopt, 100 },
        { SF_FORMAT_DOUBLE, SF_FORMAT_PCM_24, { 3 }, std::nullopt, 100 },
        { SF_FORMAT_DOUBLE, SF_FORMAT_PCM_32, { 3 }, std::nullopt, 100 },
        { SF_FORMAT_PCM_24, SF_FORMAT_PCM_24, { 1, 3 }, std::nullopt, 100 },
        { SF_FORMAT_PCM_32, SF_FORMAT_PCM_32, { 1, 3 }, std::nullopt, 100 },
        { SF_FORMAT_PCM_32, SF_FORMAT_PCM_16, { 3 }, std::nullopt, 100 },
        { SF_FORMAT_PCM_24, SF_FORMAT_PCM_24, { 3 }, 3.5f, 300 },
    };

    for (const auto& test : cases)
    {
        const auto in = *rawSampleCoding (SF_FORMAT_WAV | test.input, false);
        const auto out = *rawSampleCoding (SF_FORMAT_WAV | test.output, false);
        const auto grid = out.isInteger() ? Grid::integers : (out.type == SampleType::f32 ? Grid::floats : Grid::doubles);
        const double inFullScale = in.isInteger() ? std::ldexp (1.0, 8 * in.bytes() - 1) : 1.0;
        const double outFullScale = out.isInteger() ? std::ldexp (1.0, 8 * out.bytes() - 1) : 1.0;
        const double gain = test.gainDecibels.has_value() ? std::pow (10.0, (double) *test.gainDecibels / 20.0) : 1.0;
        std::mt19937_64 random (8 * (std::uint64_t) test.input + (std::uint64_t) test.output);

        // What the input can hold: its own rounding of a value, and its longest mantissa.
        auto representable = [&] (double value) {
            if (in.type == SampleType::f64)
                return value;
            if (in.type == SampleType::f32)
                return (double) (float) value;
            return std::clamp (std::nearbyint (value), -inFullScale, inFullScale - 1.0) + 0.0; // no -0
        };
        const auto longestInput = in.type == SampleType::f64 ? 1ull << 53 : (in.type == SampleType::f32 ? 1ull << 24 : (std::uint64_t) inFullScale - 1);

        // Inputs for one output channel of factor sqrt (n / d) * 2^k * gain: random, at the
        // edges of the format, and where the product comes nearest a rounding boundary.
        auto inputsFor = [&] (const ExactProduct& factor) {
            const double nearFactor = std::sqrt ((double) factor.numerator / (double) factor.denominator) * factor.scale;
            const double largestInteger = outFullScale - 1.0;
            std::uniform_real_distribution<double> unit (-1.0, 1.0);
            std::uniform_int_distribution<int> exponent (-30, 30);
            Values values;

            // First, for a float input to a float output: zeros, the smallest and largest
            // magnitudes, and products at the edges of the output's subnormal and finite
            // ranges. (A chunk with a product beyond the double-double's range is settled
            // exactly as a whole, which would hide the others' rounding: these come
            // first, the nearest cases after the random ones.)
            if (grid != Grid::integers && ! in.isInteger())
            {
                const double tiniest = grid == Grid::floats ? std::ldexp (1.0, -149) : std::ldexp (1.0, -1074);
                const double smallestNormal = grid == Grid::floats ? FLT_MIN : DBL_MIN;
                const double largest = grid == Grid::floats ? FLT_MAX : DBL_MAX;
                values.insert (values.end(), { 0.0, -0.0, representable (tiniest), representable (3.0 * tiniest), -representable (smallestNormal), representable (largest) });

                for (int j = 1; j < 40; j += 2)
                {
                    values.push_back (representable (std::ldexp (j / nearFactor, grid == Grid::floats ? -150 : -1075)));
                    values.push_back (representable (smallestNormal / nearFactor * (1.0 + j * DBL_EPSILON)));
                    values.push_back (representable (largest / nearFactor * (1.0 - j * DBL_EPSILON)));
                }
            }

            for (int i = 0; i < test.numRandom; ++i)
            {
                if (grid == Grid::integers)
                    values.push_back (representable (unit (random) * std::min (largestInteger / nearFactor, inFullScale)));
                else if (in.isInteger())
                    values.push_back (representable (unit (random) * inFullScale));
                else
                    values.push_back (representable (std::ldexp (unit (random), exponent (random))));
            }

            if (grid == Grid::integers)
            {
                // Halfway between two output integers: x near (k + 1/2) / factor, or for an
                // integer input the x of a convergent p / x of 2 * factor with p odd.
                std::uniform_real_distribution<double> level (-largestInteger, largestInteger);

                if (in.isInteger())
                {
                    const int k = (int) std::round (std::log2 (factor.scale));
                    const auto powers = (std::int64_t) 1 << (2 * std::abs (k));
                    for (const auto& [p, q] : convergents (4 * factor.numerator * (k > 0 ? powers : 1),
                                                           factor.denominator * (k < 0 ? powers : 1), longestInput))
                        if (p % 2 == 1 && factor.scale == std::ldexp (1.0, k) && (double) q * nearFactor < largestInteger)
                            values.insert (values.end(), { (double) q, -(double) q });
                }
                else
                {
                    for (int i = 0; i < 100; ++i)
                    {
                        const auto x = representable ((std::floor (level (random)) + 0.5) / nearFactor);
                        values.insert (values.end(), { x, std::nextafter (x, 0.0), std::nextafter (x, 2.0 * x) });
                    }
                }

                return values;
            }

            if (in.isInteger())
                return values;

            // Convergents of factor * 2^s: x * factor within a hair of a short binary number,
            // which is a double, a float or a midpoint between two of them.
            for (int s = -3; s <= 3; ++s)
            {
                const auto powers = (std::int64_t) 1 << (2 * std::abs (s));
                for (const auto& [p, q] : convergents (factor.numerator * (s > 0 ? powers : 1), factor.denominator * (s < 0 ? powers : 1), longestInput))
                    if (factor.scale == 1.0 && p > 1)
                        values.push_back (representable (std::ldexp ((double) q, -s - 20)));
            }

            if (grid == Grid::floats && in.type == SampleType::f64)
            {
                // Halfway between two floats: the double product lands on the midpoint.
                for (int i = 0; i < 200; ++i)
                {
                    const auto below = (float) std::ldexp (unit (random), exponent (random));
                    const auto midpoint = 0.5 * ((double) below + (double) std::nextafter (below, 2.0f * below));
                    values.push_back (midpoint / nearFactor);
                }
            }

            // Past the largest double where the factor is under 1: not a case.
            values.erase (std::remove_if (values.begin(), values.end(), [] (double x) { return ! std::isfinite (x); }), values.end());
            return values;
        };

        for (const auto& [from, to] : conventionPairs)
        {
            for (const int order : test.orders)
            {
                const int numChannels = (order + 1) * (order + 1);
                SCOPED_TRACE (std::string (conventionName (from)) + " to " + conventionName (to) + ", order " + std::to_string (order) + ", "
                              + std::to_string (8 * in.bytes()) + (in.isInteger() ? "-bit integer" : "-bit float") + " to "
                              + std::to_string (8 * out.bytes()) + (out.isInteger() ? "-bit integer" : "-bit float")
                              + (test.gainDecibels.has_value() ? ", gain " + std::to_string (*test.gainDecibels) + " dB" : ""));
                const auto map = ambisonicMap (from, to, numChannels, test.gainDecibels);
                ASSERT_EQ (map.numChannels(), numChannels);

                std::vector<ExactProduct> factors;
                std::vector<Values> inputs;
                size_t numFrames = 0;

                for (int c = 0; c < numChannels; ++c)
                {
                    // Output channel c's component: into AmbiX from the input's convention, out of it into the output's.
                    const int acn = to == Convention::fuma ? acnOfFumaChannel (c) : c;
                    const auto [fromN, fromD] = squaredWeightIntoAmbix (from, acn);
                    const auto [toN, toD] = squaredWeightIntoAmbix (to, acn);
                    factors.push_back ({ fromN * toD, fromD * toN, gain * outFullScale / inFullScale });
                    inputs.push_back (inputsFor (factors.back()));
                    numFrames = std::max (numFrames, inputs.back().size());
                }

                const int frameBytes = numChannels * in.bytes(), outFrameBytes = numChannels * out.bytes();
                std::vector<unsigned char> input (numFrames * (size_t) frameBytes), output (numFrames * (size_t) outFrameBytes);

                for (size_t i = 0; i < numFrames; ++i)
                    for (int c = 0; c < numChannels; ++c)
                        storeRawSample (input.data() + i * (size_t) frameBytes + map.source[(size_t) c] * in.bytes(), in,
                                        i < inputs[(size_t) c].size() ? inputs[(size_t) c][i] : 0.0);

                for (const auto path : { SampleKernel::Path::fastest, SampleKernel::Path::columns })
                {
                    SCOPED_TRACE (path == SampleKernel::Path::fastest ? "fastest" : "columns");
                    const SampleKernel kernel (map, in, out, path);
                    KernelStats stats;
                    kernel.convert (input.data(), output.data(), (int) numFrames, stats);
                    EXPECT_EQ (stats.clippedSamples, 0u);
                    int wrong = 0;
                    std::string firstWrong;

                    for (int c = 0; c < numChannels; ++c)
                    {
                        for (size_t i = 0; i < inputs[(size_t) c].size(); ++i)
                        {
                            const auto x = inputs[(size_t) c][i];
                            const auto expected = correctlyRounded (x, factors[(size_t) c], grid);
                            const auto got = loadRawSample (output.data() + i * (size_t) outFrameBytes + c * out.bytes(), out);

                            if (! (got == expected && (out.isInteger() || std::signbit (got) == std::signbit (expected))))
                            {
                                if (wrong++ == 0)
                                    firstWrong = "channel " + std::to_string (c) + ": " + hexOf (x) + " gave " + hexOf (got) + ", not " + hexOf (expected);
                            }
                        }
                    }

                    EXPECT_EQ (wrong, 0) << firstWrong;
                }
            }
        }
    }
}
