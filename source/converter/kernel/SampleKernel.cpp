// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/kernel/SampleKernel.h"

#include "converter/kernel/AmbisonicOrders.h"
#include "converter/kernel/FrameKernel.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace ortholume::converter
{
namespace
{
constexpr bool machineIsBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// Short enough that a chunk of every channel stays in the first-level cache.
constexpr int chunkFrames = 256;

/** A condition as a bit, for combining without branches (& and | on bools read
    as slips of && and ||). */
constexpr unsigned bit (bool condition) noexcept
{
    return condition ? 1u : 0u;
}

template <typename Word>
inline Word byteSwapped (Word word) noexcept
{
    if constexpr (sizeof (Word) == 2)
        return __builtin_bswap16 (word);
    else if constexpr (sizeof (Word) == 4)
        return __builtin_bswap32 (word);
    else
        return __builtin_bswap64 (word);
}

template <int numBytes>
using WordOf = std::conditional_t<numBytes == 1, std::uint8_t,
                                  std::conditional_t<numBytes == 2, std::uint16_t, std::conditional_t<numBytes == 4, std::uint32_t, std::uint64_t>>>;

// Whole-word loads and stores (one instruction each, swapped when the file's
// byte order is not the machine's); 24-bit samples are put together from bytes.
template <int numBytes, bool big>
inline std::uint64_t loadBytes (const unsigned char* p) noexcept
{
    if constexpr (numBytes == 3)
    {
        return big ? ((std::uint64_t) p[0] << 16) | ((std::uint64_t) p[1] << 8) | p[2]
                   : ((std::uint64_t) p[2] << 16) | ((std::uint64_t) p[1] << 8) | p[0];
    }
    else
    {
        WordOf<numBytes> word;
        std::memcpy (&word, p, sizeof (word));

        if constexpr (numBytes > 1 && big != machineIsBigEndian)
            word = byteSwapped (word);

        return word;
    }
}

template <int numBytes, bool big>
inline void storeBytes (unsigned char* p, std::uint64_t value) noexcept
{
    if constexpr (numBytes == 3)
    {
        p[big ? 2 : 0] = (unsigned char) value;
        p[1] = (unsigned char) (value >> 8);
        p[big ? 0 : 2] = (unsigned char) (value >> 16);
    }
    else
    {
        auto word = (WordOf<numBytes>) value;

        if constexpr (numBytes > 1 && big != machineIsBigEndian)
            word = byteSwapped (word);

        std::memcpy (p, &word, sizeof (word));
    }
}

template <SampleType type>
constexpr int bytesOf() noexcept
{
    return sampleBytes (type);
}

/** An integer sample as a signed value of its storage width. */
template <SampleType type, bool big>
inline std::int32_t loadInteger (const unsigned char* p) noexcept
{
    constexpr int numBytes = bytesOf<type>();
    const auto bits = (std::uint32_t) loadBytes<numBytes, big> (p);

    if constexpr (type == SampleType::u8)
        return (std::int32_t) bits - unsignedSampleOffset;
    else
        return (std::int32_t) (bits << (32 - 8 * numBytes)) >> (32 - 8 * numBytes);
}

/** The same, for a sample followed by at least one more byte in the block: a
    24-bit sample is then one 4-byte load and a shift, not three loads. */
template <SampleType type, bool big>
inline std::int32_t loadIntegerWithByteAfter (const unsigned char* p) noexcept
{
    if constexpr (type == SampleType::s24)
    {
        const auto word = (std::uint32_t) loadBytes<4, big> (p);
        return big ? (std::int32_t) word >> 8 : (std::int32_t) (word << 8) >> 8;
    }
    else
    {
        return loadInteger<type, big> (p);
    }
}

template <SampleType type, bool big>
inline void storeInteger (unsigned char* p, std::int32_t value) noexcept
{
    if constexpr (type == SampleType::u8)
        storeBytes<1, big> (p, (std::uint64_t) (value + unsignedSampleOffset));
    else
        storeBytes<bytesOf<type>(), big> (p, (std::uint32_t) value);
}

template <SampleType type, bool big, bool byteAfter = false>
inline double loadValue (const unsigned char* p) noexcept
{
    if constexpr (type == SampleType::f32)
    {
        const auto bits = (std::uint32_t) loadBytes<4, big> (p);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return (double) value;
    }
    else if constexpr (type == SampleType::f64)
    {
        const auto bits = loadBytes<8, big> (p);
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
    else if constexpr (byteAfter)
    {
        return (double) loadIntegerWithByteAfter<type, big> (p);
    }
    else
    {
        return (double) loadInteger<type, big> (p);
    }
}

/** Where a channel's products are rounded: onto integers (significant output
    units), floats or doubles. */
enum class Grid
{
    integers,
    floats,
    doubles
};

Grid gridOf (SampleType type) noexcept
{
    return type == SampleType::f64 ? Grid::doubles : (type == SampleType::f32 ? Grid::floats : Grid::integers);
}

/** How one scaled channel's products are formed and rounded. The factor is held
    as high + low (within 2^-104 of it); x * high is split exactly into its double
    and the error of that, and the low part's product added to the error gives the
    correction: the product is estimate + correction within 2^-102 of it (the
    factor's error, and two roundings of terms under 3 * 2^-53 of it). */
struct Scaling
{
    double high = 1.0, low = 0.0;
    double highUpper = 1.0, highLower = 0.0; // high split into two halves of 26 bits

    /** Where |estimate| lies for the correction to be formed exactly enough (no
        underflow or overflow on the way); elsewhere it is left out (NaN), and the
        estimate rounded as it stands decides, unless outsideIsUnsure. */
    double smallestTrusted = 0.0, largestTrusted = 0.0;
    bool outsideIsUnsure = false;

    /** Corrections formed for every product (double outputs), not only for those
        near a rounding boundary. */
    bool correctedAhead = false;

    /** How near a rounding boundary estimate + correction must lie for its error to
        matter, in the units the boundary is found in; 0 where it cannot (an exact
        factor's correction has no error; for others see SampleKernel's constructor). */
    double doubt = 0.0;

    /** The factor exactly, from stored input units to significant output units. */
    ExactFactor exact;
};

/** Halves of 26 bits by Veltkamp's splitting: 2^27 + 1. */
constexpr double splitter = 134217729.0;

inline void split (double value, double& upper, double& lower) noexcept
{
    const double scaled = value * splitter;
    upper = scaled - (scaled - value);
    lower = value - upper;
}

inline std::uint64_t bitsOf (double value) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

inline double doubleOfBits (std::uint64_t bits) noexcept
{
    double value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** The power of two at or below |value| (a normal value; 0 for a subnormal one). */
inline double binadeOf (double value) noexcept
{
    return doubleOfBits (bitsOf (value) & doubleExponentBits);
}

constexpr double leftOut = std::numeric_limits<double>::quiet_NaN();

/** x * high rounded to double, and the correction: the exact error of that
    (Dekker's product, no fused multiply-add needed: an input of at most 26
    significant bits is one half already) plus x * low. */
template <bool splitInput>
inline void formProduct (double x, const Scaling& scaling, double& estimate, double& correction, std::uint64_t& unsure) noexcept
{
    const double product = x * scaling.high;
    double error;

    if constexpr (splitInput)
    {
        double upper, lower;
        split (x, upper, lower);
        error = ((upper * scaling.highUpper - product) + upper * scaling.highLower + lower * scaling.highUpper)
                + lower * scaling.highLower;
    }
    else
    {
        error = (x * scaling.highUpper - product) + x * scaling.highLower;
    }

    // Bitwise, not short-circuit: no branches in the loop.
    const double magnitude = std::abs (product);
    const bool trusted = bit (magnitude >= scaling.smallestTrusted) & bit (magnitude <= scaling.largestTrusted);
    estimate = product;
    correction = trusted ? error + x * scaling.low : leftOut;
    unsure |= bit (! trusted) & bit (scaling.outsideIsUnsure) & bit (std::abs (x) > 0.0) & bit (std::abs (x) < HUGE_VAL);
}

/** The integer nearest estimate + correction, ties to even. The estimate's own
    nearest integer and the distance to the halves either side are exact (the
    estimate lies within 1/2 of it, on a grid no finer than its own ulp), so
    only the correction's error can decide wrongly: that is flagged when the
    correction comes within doubt of either half. */
inline double nearestInteger (double estimate, double correction, double doubt, std::uint64_t& unsure) noexcept
{
    const double nearest = (estimate + roundingConstant) - roundingConstant;
    const double fraction = estimate - nearest;
    const double toHalfAbove = 0.5 - fraction;
    const double toHalfBelow = -0.5 - fraction;
    unsure |= bit (std::abs (correction - toHalfAbove) < doubt) | bit (std::abs (correction - toHalfBelow) < doubt);

    return nearest + (correction > toHalfAbove ? 1.0 : 0.0) - (correction < toHalfBelow ? 1.0 : 0.0);
}

/** The float nearest estimate + correction: both in units of the float grid at the
    estimate's binade, rounded there as an integer is (the product may cross into
    the next binade, where that grid rounds it as the float grid does), back by a
    power of two, exactly, with the estimate's sign (a product rounding to 0). */
inline double nearestFloat (double estimate, double correction, double doubt, std::uint64_t& unsure) noexcept
{
    const double binade = std::max (binadeOf (estimate), smallestNormalFloat);
    const double unitsPerBinade = doubleOfBits (floatUnitsPerBinadeBits - bitsOf (binade));
    const double units = nearestInteger (estimate * unitsPerBinade, correction * unitsPerBinade, doubt, unsure);
    return std::copysign (units * (binade * (1.0 / (1 << floatFractionBits))), estimate);
}

/** The double nearest estimate + correction: their sum rounded. That is the
    double nearest the product unless a midpoint between two doubles lies between
    the two, within 2^-102 of the product from estimate + correction; the sum's
    remainder (exact, by Fast2Sum) puts estimate + correction at most half an ulp
    from the sum, so the only midpoints within reach are half an ulp of the sum
    either side (a quarter below a power of two), and a remainder within doubt
    (relative to half an ulp) of either is flagged. An irrational product never
    lies on a midpoint; an exact factor's correction is exact, its ties broken as
    the sum's rounding breaks them. */
inline double nearestDouble (double estimate, double correction, double doubt, std::uint64_t& unsure) noexcept
{
    const double sum = estimate + correction;
    const double remainder = correction - (sum - estimate);
    const double halfUlp = binadeOf (sum) * 0x1p-53;
    const double size = std::abs (remainder);
    unsure |= bit (std::abs (size - halfUlp) < halfUlp * doubt) | bit (std::abs (size - 0.5 * halfUlp) < halfUlp * doubt);
    return correction == correction ? sum : estimate;
}

/** An unsigned integer of up to 256 bits, for the exact comparisons. */
class Wide
{
public:
    explicit Wide (std::uint64_t value) noexcept
        : limbs { (std::uint32_t) value, (std::uint32_t) (value >> 32) }
    {}

    /** This times `factor`; the product must fit. */
    Wide times (std::uint64_t factor) const noexcept
    {
        Wide product (0);
        const std::uint32_t halves[] = { (std::uint32_t) factor, (std::uint32_t) (factor >> 32) };

        for (int h = 0; h < 2; ++h)
        {
            std::uint64_t carry = 0;

            for (int i = 0; i + h < numLimbs; ++i)
            {
                carry += (std::uint64_t) limbs[(size_t) i] * halves[h] + product.limbs[(size_t) (i + h)];
                product.limbs[(size_t) (i + h)] = (std::uint32_t) carry;
                carry >>= 32;
            }
        }

        return product;
    }

    /** This times 2^bits; the result must fit. */
    Wide shiftedLeft (int bits) const noexcept
    {
        Wide shifted (0);

        for (int i = numLimbs - 1; i >= bits / 32; --i)
        {
            const int from = i - bits / 32;
            std::uint64_t pair = (std::uint64_t) limbs[(size_t) from] << 32;

            if (from > 0)
                pair |= limbs[(size_t) (from - 1)];

            shifted.limbs[(size_t) i] = (std::uint32_t) ((pair << (bits % 32)) >> 32);
        }

        return shifted;
    }

    int bitLength() const noexcept
    {
        for (int i = numLimbs - 1; i >= 0; --i)
            if (limbs[(size_t) i] != 0)
                return 32 * i + 32 - __builtin_clz (limbs[(size_t) i]);

        return 0;
    }

    friend int compare (const Wide& a, const Wide& b) noexcept
    {
        for (int i = numLimbs - 1; i >= 0; --i)
            if (a.limbs[(size_t) i] != b.limbs[(size_t) i])
                return a.limbs[(size_t) i] < b.limbs[(size_t) i] ? -1 : 1;

        return 0;
    }

private:
    static constexpr int numLimbs = 8;
    std::array<std::uint32_t, numLimbs> limbs {};
};

/** The sign of |x| * |factor| - m * 2^e, exactly (x finite and not 0). Squared,
    both sides are integers times powers of two: X^2 S^2 n 2^2a against d m^2 2^2e,
    for |x| = X 2^a' and |scale| = S 2^a'' with 53-bit X and S. */
int compareWithProduct (double x, const ExactFactor& factor, std::uint64_t m, int e) noexcept
{
    int xExponent = 0, scaleExponent = 0;
    const auto xMantissa = (std::uint64_t) std::ldexp (std::frexp (std::abs (x), &xExponent), 53);
    const auto scaleMantissa = (std::uint64_t) std::ldexp (std::frexp (std::abs (factor.scale), &scaleExponent), 53);
    const auto product = Wide (xMantissa).times (xMantissa).times (scaleMantissa).times (scaleMantissa).times ((std::uint64_t) factor.squared);
    const auto boundary = Wide (m).times (m).times ((std::uint64_t) factor.squaredOver);
    const int productExponent = 2 * (xExponent + scaleExponent - 106);
    const int boundaryExponent = 2 * e;

    // Aligned only when their top bits meet, so that neither grows past the other.
    const int productTop = product.bitLength() + productExponent;
    const int boundaryTop = boundary.bitLength() + boundaryExponent;

    if (productTop != boundaryTop)
        return productTop < boundaryTop ? -1 : 1;

    return productExponent >= boundaryExponent ? compare (product.shiftedLeft (productExponent - boundaryExponent), boundary)
                                               : compare (product, boundary.shiftedLeft (boundaryExponent - productExponent));
}

/** log2 of the distance from `value` (>= 0, on the grid) to the next point of the
    grid above it, or below it. */
int gapAboveExponent (double value, Grid grid) noexcept
{
    if (grid == Grid::integers)
        return 0;

    const int fractionBits = grid == Grid::floats ? floatFractionBits : 52;
    const int smallestExponent = grid == Grid::floats ? -126 : -1022;
    return (value == 0.0 ? smallestExponent : std::max (std::ilogb (value), smallestExponent)) - fractionBits;
}

int gapBelowExponent (double value, Grid grid) noexcept
{
    const int above = gapAboveExponent (value, grid);
    const bool powerOfTwo = grid != Grid::integers && value == std::ldexp (1.0, std::ilogb (value));
    const int smallestExponent = grid == Grid::floats ? -126 : -1022;
    return powerOfTwo && std::ilogb (value) > smallestExponent ? above - 1 : above;
}

/** x times the factor rounded to nearest, ties to even, onto the grid, decided by
    exact comparisons: from the estimate's own point of the grid, on past each
    midpoint the product lies beyond. */
double roundedExactly (double x, const Scaling& scaling, Grid grid) noexcept
{
    const double estimate = x * scaling.high;
    const double size = std::abs (estimate);

    // 0, infinity and NaN are the estimate; so are products far beyond any integer
    // output, or outside the floats' range either way.
    if (! (std::abs (x) > 0.0 && std::abs (x) < HUGE_VAL) || (grid == Grid::integers && size > 0x1p40)
        || (grid == Grid::floats && (size > 0x1p130 || size < 0x1p-160)))
        return estimate;

    const double floatsBeyond = 0x1p128;
    double point = grid == Grid::integers ? std::nearbyint (size)
                                          : (grid == Grid::floats ? std::min ((double) (float) size, floatsBeyond)
                                                                  : std::min (size, std::numeric_limits<double>::max()));

    auto isOdd = [&] (double value) { return ((std::uint64_t) std::ldexp (value, -gapAboveExponent (value, grid)) & 1) != 0; };

    while (point < (grid == Grid::floats ? floatsBeyond : HUGE_VAL))
    {
        const int gap = gapAboveExponent (point, grid);
        const auto side = compareWithProduct (x, scaling.exact, (std::uint64_t) std::ldexp (point, 1 - gap) + 1, gap - 1);

        if (side < 0 || (side == 0 && ! isOdd (point)))
            break;

        point += std::ldexp (1.0, gap);
    }

    while (point > 0.0 && point < HUGE_VAL)
    {
        const int gap = gapBelowExponent (point, grid);
        const auto side = compareWithProduct (x, scaling.exact, (std::uint64_t) std::ldexp (point, 1 - gap) - 1, gap - 1);

        if (side > 0 || (side == 0 && ! isOdd (point)))
            break;

        point -= std::ldexp (1.0, gap);
    }

    return std::copysign (point, estimate);
}

using DecodeFunction = double (*) (const unsigned char*, int, int, const Scaling&, double*, double*, bool&);
using EncodeFunction = std::uint64_t (*) (const double*, const double*, int, unsigned char*, int, int, bool, const Scaling&, bool&);
using CopyFunction = double (*) (const unsigned char*, int, unsigned char*, int, int);
using LoadFunction = double (*) (const unsigned char*);

/** Forms one column's products as estimates x * high, and beside them the samples
    themselves for integer and float outputs (which form a correction only for
    the rare product near a rounding boundary), or the corrections for double
    outputs (where most need one: formed in a loop of their own over contiguous
    values, free to run in vector registers). Returns the largest magnitude of
    the estimates (NaN carries none); sets `unsure` for a product the column
    loops cannot round alone. */
template <SampleType type, bool big>
double decodeColumn (const unsigned char* source, int stride, int numFrames, const Scaling& scaling, double* estimates,
                     double* others, bool& unsure)
{
    // The largest estimate is the largest sample's, rounding being monotonic.
    // Two running peaks, so that a comparison need not wait for the one before.
    double peakA = 0.0, peakB = 0.0;
    int i = 0;

    // Every frame but the block's last has a byte after it.
    for (; i + 2 < numFrames; i += 2)
    {
        const auto* const p = source + (std::size_t) i * (std::size_t) stride;
        others[i] = loadValue<type, big, true> (p);
        others[i + 1] = loadValue<type, big, true> (p + stride);
        peakA = std::max (peakA, std::abs (others[i]));
        peakB = std::max (peakB, std::abs (others[i + 1]));
    }

    for (; i < numFrames; ++i)
    {
        others[i] = loadValue<type, big> (source + (std::size_t) i * (std::size_t) stride);
        peakA = std::max (peakA, std::abs (others[i]));
    }

    if (scaling.correctedAhead)
    {
        // Inputs of more than 26 significant bits are split for the exact product.
        constexpr bool splitInput = type == SampleType::s32 || type == SampleType::f64;
        std::uint64_t outside = 0; // as wide as a double: a flag vector lanes can accumulate

        for (i = 0; i < numFrames; ++i)
            formProduct<splitInput> (others[i], scaling, estimates[i], others[i], outside);

        unsure = unsure || outside != 0;
    }
    else
    {
        for (i = 0; i < numFrames; ++i)
            estimates[i] = others[i] * scaling.high;
    }

    return std::max (peakA, peakB) * std::abs (scaling.high);
}

/** The correction of a product found near a rounding boundary, from its sample
    (NaN, left out, for a sample settled already). */
inline double correctionOf (double x, const Scaling& scaling, std::uint64_t& unsure) noexcept
{
    double estimate, correction;
    formProduct<true> (x, scaling, estimate, correction, unsure);
    return correction;
}

/** Half an integer from an estimate under 2^32 the correction (under 1.5 of its
    ulps, 2^-20) may decide; elsewhere the estimate's own rounding stands. Past
    2^32 every integer output clips, however it rounds. */
constexpr double nearHalf = 0.5 - 0x1p-19;

/** Where the low 29 bits of a double estimate are 1 and 28 0s, it lies on a float
    midpoint; within 4 of that, its correction (under 1.5 ulps) may decide. */
constexpr std::uint64_t floatMidpointBits = 0x10000000, belowFloatBits = 0x1fffffff;
constexpr std::uint64_t nearMidpointUlps = 4;

/** Rounds one column's products into the output; returns how many were clipped
    (integers) or are over full scale (floats, where counted). Sets `unsure` for a
    product whose rounding its correction leaves in doubt. */
template <SampleType type, bool big>
std::uint64_t encodeColumn (const double* estimates, const double* others, int numFrames, unsigned char* target, int stride,
                            int bits, bool countOverFullScale, const Scaling& scaling, bool& unsure)
{
    std::uint64_t clipped = 0;
    std::uint64_t inDoubt = 0;

    if constexpr (type == SampleType::f32 || type == SampleType::f64)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            auto* const p = target + (std::size_t) i * (std::size_t) stride;
            double value;

            if constexpr (type == SampleType::f32)
            {
                // Near a float midpoint, or among the subnormal floats (under 2^-126,
                // exponent fields 1 to 896): the correction decides.
                const auto estimateBits = bitsOf (estimates[i]);
                const bool nearMidpoint = (estimateBits & belowFloatBits) - (floatMidpointBits - nearMidpointUlps) <= 2 * nearMidpointUlps;
                const bool underNormalFloats = (estimateBits & doubleExponentBits) - (1ull << 52) < (std::uint64_t) (1023 - 127) << 52;
                auto single = (float) estimates[i];

                if (nearMidpoint || underNormalFloats)
                    single = (float) nearestFloat (estimates[i], correctionOf (others[i], scaling, inDoubt), scaling.doubt, inDoubt);

                std::uint32_t word;
                std::memcpy (&word, &single, sizeof (word));
                storeBytes<4, big> (p, word);
                value = single;
            }
            else
            {
                value = nearestDouble (estimates[i], others[i], scaling.doubt, inDoubt);
                storeBytes<8, big> (p, bitsOf (value));
            }

            if (countOverFullScale)
                clipped += std::abs (value) > 1.0 ? 1u : 0u;
        }
    }
    else
    {
        const double largest = std::ldexp (1.0, bits - 1) - 1.0;
        const double smallest = -std::ldexp (1.0, bits - 1);
        const int shift = 8 * bytesOf<type>() - bits;

        for (int i = 0; i < numFrames; ++i)
        {
            double rounded = (estimates[i] + roundingConstant) - roundingConstant;

            if (std::abs (estimates[i] - rounded) > nearHalf)
                rounded = nearestInteger (estimates[i], correctionOf (others[i], scaling, inDoubt), scaling.doubt, inDoubt);

            clipped += (std::uint64_t) (! (rounded >= smallest && rounded <= largest));

            // Written so that a NaN falls through both to 0.
            const double value = rounded > largest ? largest : (rounded >= smallest ? rounded : (rounded < smallest ? smallest : 0.0));

            // Left-justified when the type is wider than the significant bits.
            const auto stored = (std::int32_t) ((std::uint32_t) (std::int32_t) value << shift);
            storeInteger<type, big> (target + (std::size_t) i * (std::size_t) stride, stored);
        }
    }

    unsure = unsure || inDoubt != 0;
    return clipped;
}

/** Copies one column bit for bit; returns its largest magnitude in the units the
    samples are stored in (NaN carries none). */
template <SampleType type, bool big>
double copyColumn (const unsigned char* source, int sourceStride, unsigned char* target, int targetStride, int numFrames)
{
    constexpr int numBytes = bytesOf<type>();

    if constexpr (type == SampleType::f32 || type == SampleType::f64)
    {
        double peakA = 0.0, peakB = 0.0;
        int i = 0;

        for (; i + 1 < numFrames; i += 2)
        {
            const auto* const p = source + (std::size_t) i * (std::size_t) sourceStride;
            auto* const q = target + (std::size_t) i * (std::size_t) targetStride;
            std::memcpy (q, p, numBytes);
            std::memcpy (q + targetStride, p + sourceStride, numBytes);
            peakA = std::max (peakA, std::abs (loadValue<type, big> (p)));
            peakB = std::max (peakB, std::abs (loadValue<type, big> (p + sourceStride)));
        }

        for (; i < numFrames; ++i)
        {
            const auto* const p = source + (std::size_t) i * (std::size_t) sourceStride;
            std::memcpy (target + (std::size_t) i * (std::size_t) targetStride, p, numBytes);
            peakA = std::max (peakA, std::abs (loadValue<type, big> (p)));
        }

        return std::max (peakA, peakB);
    }
    else
    {
        // Two running ranges, so that a comparison need not wait for the one before.
        std::int32_t lowestA = 0, highestA = 0, lowestB = 0, highestB = 0;
        int i = 0;

        // Every frame but the block's last has a byte after it.
        for (; i + 2 < numFrames; i += 2)
        {
            const auto* const p = source + (std::size_t) i * (std::size_t) sourceStride;
            auto* const q = target + (std::size_t) i * (std::size_t) targetStride;
            std::memcpy (q, p, numBytes);
            std::memcpy (q + targetStride, p + sourceStride, numBytes);
            const auto a = loadIntegerWithByteAfter<type, big> (p);
            const auto b = loadIntegerWithByteAfter<type, big> (p + sourceStride);
            lowestA = std::min (lowestA, a);
            highestA = std::max (highestA, a);
            lowestB = std::min (lowestB, b);
            highestB = std::max (highestB, b);
        }

        for (; i < numFrames; ++i)
        {
            const auto* const p = source + (std::size_t) i * (std::size_t) sourceStride;
            std::memcpy (target + (std::size_t) i * (std::size_t) targetStride, p, numBytes);
            const auto a = loadInteger<type, big> (p);
            lowestA = std::min (lowestA, a);
            highestA = std::max (highestA, a);
        }

        return std::max (-(double) std::min (lowestA, lowestB), (double) std::max (highestA, highestB));
    }
}

struct ColumnFunctions
{
    DecodeFunction decode;
    EncodeFunction encode;
    CopyFunction copy;
    LoadFunction load;
};

template <SampleType type, bool big>
double loadSample (const unsigned char* p) noexcept
{
    return loadValue<type, big> (p);
}

template <SampleType type, bool big>
ColumnFunctions columnFunctions() noexcept
{
    return { decodeColumn<type, big>, encodeColumn<type, big>, copyColumn<type, big>, loadSample<type, big> };
}

template <SampleType type>
ColumnFunctions columnFunctions (bool big) noexcept
{
    return big ? columnFunctions<type, true>() : columnFunctions<type, false>();
}

ColumnFunctions columnFunctionsFor (const SampleCoding& coding) noexcept
{
    switch (coding.type)
    {
        case SampleType::u8: return columnFunctions<SampleType::u8> (coding.bigEndian);
        case SampleType::s8: return columnFunctions<SampleType::s8> (coding.bigEndian);
        case SampleType::s16: return columnFunctions<SampleType::s16> (coding.bigEndian);
        case SampleType::s24: return columnFunctions<SampleType::s24> (coding.bigEndian);
        case SampleType::s32: return columnFunctions<SampleType::s32> (coding.bigEndian);
        case SampleType::f32: return columnFunctions<SampleType::f32> (coding.bigEndian);
        case SampleType::f64: return columnFunctions<SampleType::f64> (coding.bigEndian);
    }

    return columnFunctions<SampleType::f64> (false);
}

/** What a stored value of 1.0 (full scale) reads as in the coding. */
double storedFullScale (const SampleCoding& coding) noexcept
{
    return coding.isInteger() ? std::ldexp (1.0, 8 * coding.bytes() - 1) : 1.0;
}

/** What full scale is before the left-justifying shift of an output. */
double significantFullScale (const SampleCoding& coding) noexcept
{
    return coding.isInteger() ? std::ldexp (1.0, coding.bits - 1) : 1.0;
}

/** A channel's scaling from its factor, in stored input units to significant
    output units (formatScale: a power of two); `decisive` where estimate +
    correction can never come within its error of a rounding boundary. */
Scaling scalingFor (const ExactFactor& factor, double formatScale, Grid grid, bool decisive)
{
    const auto root = weightRoot (factor.squared, factor.squaredOver);

    if (! root.has_value())
        throw std::invalid_argument ("a channel map's factor has a root the kernel does not hold");

    Scaling scaling;
    scaling.exact = { factor.squared, factor.squaredOver, factor.scale * formatScale };

    // (high + low) * scale as a sum of two doubles again: the product of the high
    // parts and its exact error, the low part's product added to that, renormalised.
    // Within 2^-104 of the factor: the root's 2^-106 and two roundings of 2^-106.
    const double scale = scaling.exact.scale;
    const double product = root->high * scale;
    const double rest = std::fma (root->high, scale, -product) + root->low * scale;
    scaling.high = product + rest;
    scaling.low = rest - (scaling.high - product);
    split (scaling.high, scaling.highUpper, scaling.highLower);

    // The estimate + correction is within 2^-102 of the product; the doubts are wider.
    const bool certain = root->low == 0.0 || decisive;

    switch (grid)
    {
        case Grid::integers:
            // Past 2^40 any integer output clips; the rounding matters below 2^32.
            scaling.largestTrusted = 0x1p40;
            scaling.doubt = certain ? 0.0 : 0x1p-66;
            break;
        case Grid::floats:
            // Products rounding to 0 or infinity either way; at most 2^25 units of the grid.
            scaling.smallestTrusted = 0x1p-200;
            scaling.largestTrusted = 0x1p200;
            scaling.doubt = certain ? 0.0 : 0x1p-76;
            break;
        case Grid::doubles:
            // Dekker's product is exact above 2^-969; subnormal and overflowing
            // products are left to the exact path. The doubt is relative to half an ulp.
            scaling.smallestTrusted = 0x1p-960;
            scaling.largestTrusted = 0x1p1000;
            scaling.outsideIsUnsure = true;
            scaling.correctedAhead = true;
            scaling.doubt = certain ? 0.0 : 0x1p-47;
            break;
    }

    // An input of 2^996 or more would overflow its split.
    scaling.largestTrusted = std::min (scaling.largestTrusted, 0x1p995 * std::abs (scaling.high));
    return scaling;
}
} // namespace

int SampleCoding::bytes() const noexcept
{
    return sampleBytes (type);
}

bool SampleCoding::sameLayout (const SampleCoding& other) const noexcept
{
    return type == other.type && (bytes() == 1 || bigEndian == other.bigEndian) && (! isInteger() || bits == other.bits);
}

std::optional<SampleCoding> rawSampleCoding (int sndfileFormat, bool needsEndSwap) noexcept
{
    SampleCoding coding;
    coding.bigEndian = needsEndSwap != machineIsBigEndian;

    switch (sndfileFormat & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_U8: coding.type = SampleType::u8; break;
        case SF_FORMAT_PCM_S8: coding.type = SampleType::s8; break;
        case SF_FORMAT_PCM_16: coding.type = SampleType::s16; break;
        case SF_FORMAT_PCM_24: coding.type = SampleType::s24; break;
        case SF_FORMAT_PCM_32: coding.type = SampleType::s32; break;
        case SF_FORMAT_FLOAT: coding.type = SampleType::f32; break;
        case SF_FORMAT_DOUBLE: coding.type = SampleType::f64; break;
        default: return std::nullopt;
    }

    // Containers whose audio is one plain block of these samples; FLAC reports PCM subtypes too.
    switch (sndfileFormat & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_W64:
        case SF_FORMAT_RF64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_CAF:
        case SF_FORMAT_AU: break;
        default: return std::nullopt;
    }

    coding.bits = 8 * coding.bytes();
    return coding;
}

SampleCoding nativeIntCoding (int bits) noexcept
{
    SampleCoding coding;
    coding.type = SampleType::s32;
    coding.bigEndian = machineIsBigEndian;
    coding.bits = bits;
    return coding;
}

SampleCoding nativeDoubleCoding() noexcept
{
    SampleCoding coding;
    coding.type = SampleType::f64;
    coding.bigEndian = machineIsBigEndian;
    return coding;
}

struct SampleKernel::Channel
{
    int sourceOffset = 0;
    int targetOffset = 0;
    bool copy = false;
    Scaling scaling;
    Grid grid = Grid::integers;
    double peakScale = 1.0; // from the measured units to full scale = 1
    int bits = 32;
    bool countOverFullScale = false;
    DecodeFunction decode = nullptr;
    EncodeFunction encode = nullptr;
    CopyFunction copyColumn = nullptr;
    LoadFunction load = nullptr;
};

SampleKernel::SampleKernel (ChannelMap map, SampleCoding input, SampleCoding output, Path path)
    : inputFrame (input.bytes() * map.numChannels()),
      outputFrame (output.bytes() * map.numChannels())
{
    if (map.factor.size() != map.source.size())
        throw std::invalid_argument ("a channel map needs one factor per output channel");

    const auto in = columnFunctionsFor (input);
    const auto out = columnFunctionsFor (output);

    // Powers of two only: exact.
    const double formatScale = significantFullScale (output) / storedFullScale (input);

    // Where estimate + correction can never come within its error of a rounding
    // boundary, no doubt need be checked: with no gain, from an input of at most 32
    // significant bits (integers, floats) to an output whose boundaries have at most
    // 34 (integers' halves, floats' midpoints). A product v = x sqrt(n/d) 2^k and a
    // boundary m, X 2^a and M 2^b with X < 2^32 and M < 2^34, have d (v^2 - m^2) =
    // n X^2 2^(2a + 2k) - d M^2 2^2b, a multiple of the smaller power of two and not 0
    // (the root is irrational), which keeps v over 1 / (2 max (n, d) max (X, M)^2),
    // 2^-75, of itself from m; estimate + correction is within 2^-102 of it.
    const bool narrowSamples = input.type != SampleType::f64 && output.type != SampleType::f64;
    auto isPowerOfTwo = [] (double value) {
        int exponent = 0;
        return std::abs (std::frexp (value, &exponent)) == 0.5;
    };

    for (int c = 0; c < map.numChannels(); ++c)
    {
        const auto source = map.source[(size_t) c];

        if (source < 0 || source >= map.numChannels())
            throw std::invalid_argument ("a channel map names a channel the file does not have");

        Channel channel;
        channel.sourceOffset = source * input.bytes();
        channel.targetOffset = c * output.bytes();
        channel.copy = map.factor[(size_t) c].isOne() && input.sameLayout (output) && ! output.countOverFullScale;
        channel.grid = gridOf (output.type);
        channel.scaling = scalingFor (map.factor[(size_t) c], formatScale, channel.grid,
                                      narrowSamples && isPowerOfTwo (map.factor[(size_t) c].scale));

        channel.bits = output.bits;
        channel.countOverFullScale = output.countOverFullScale;
        channel.decode = in.decode;
        channel.encode = out.encode;
        channel.copyColumn = in.copy;
        channel.load = in.load;
        channel.peakScale = channel.copy ? 1.0 / storedFullScale (input) : 1.0 / significantFullScale (output);
        channels.push_back (channel);
    }

    // The whole-frame loop has no exact path, so it takes only products that need
    // none (above, or exact factors); and where even x * high alone rounds as the
    // product does, it forms no correction: W's sqrt(2) or sqrt(1/2) with no gain, on
    // floats or on integers of at most 24 significant bits. x * high rounded is within
    // 2^-52.3 of the product (high is 2^-53.7 of it off); by the argument above with
    // n d = 2, a float product lies over 2^-51 of itself from a float midpoint, and for
    // an integer s, 4 v^2 - (2k + 1)^2 (8 s^2 or 2 s^2 less an odd square) is odd, so v
    // lies over 1 / (8 |v| + 4) > 2^-26.5 from any k + 1/2, where x * high is off by
    // under 2^-29.
    const bool plainProductRounds = input.isInteger() ? input.bits <= 24 : input.type == SampleType::f32;
    bool needsNoExactPath = true;

    for (const auto& channel : channels)
        needsNoExactPath = needsNoExactPath && (channel.copy || channel.scaling.doubt == 0.0);

    if (path == Path::fastest && input.sameLayout (output) && ! output.countOverFullScale && needsNoExactPath)
    {
        std::vector<FrameKernel::Channel> frameChannels;

        for (size_t c = 0; c < channels.size(); ++c)
        {
            const auto& factor = map.factor[c];
            const bool rootOfTwo = factor.squared * factor.squaredOver == 2 && factor.scale == 1.0;
            frameChannels.push_back ({ map.source[c], channels[c].copy, channels[c].scaling.high, channels[c].scaling.low,
                                       ! (rootOfTwo && plainProductRounds) });
        }

        if (auto whole = FrameKernel::create (frameChannels, input))
            frameKernel = std::make_unique<const FrameKernel> (*whole);
    }
}

SampleKernel::~SampleKernel() = default;

void SampleKernel::convert (const unsigned char* input, unsigned char* output, int numFrames, KernelStats& stats) const
{
    stats.peaks.resize (channels.size(), 0.0);

    // Whole frames first, where the coding allows; the frames left go channel by channel.
    int whole = 0;

    if (frameKernel != nullptr)
    {
        std::vector<double> peaks (channels.size(), 0.0);
        whole = frameKernel->convert (input, output, numFrames, peaks.data(), stats.clippedSamples);

        for (size_t c = 0; c < channels.size(); ++c)
            stats.peaks[c] = std::max (stats.peaks[c], peaks[c] * channels[c].peakScale);
    }

    // Each product's estimate, and its sample or its correction (see decodeColumn).
    double estimates[chunkFrames], others[chunkFrames];

    for (int start = whole; start < numFrames; start += chunkFrames)
    {
        const int frames = std::min (chunkFrames, numFrames - start);
        const auto* const in = input + (std::size_t) start * (std::size_t) inputFrame;
        auto* const out = output + (std::size_t) start * (std::size_t) outputFrame;

        for (size_t c = 0; c < channels.size(); ++c)
        {
            const auto& channel = channels[c];
            const auto* const source = in + channel.sourceOffset;
            auto* const target = out + channel.targetOffset;
            double peak;

            if (channel.copy)
            {
                peak = channel.copyColumn (source, inputFrame, target, outputFrame, frames);
            }
            else
            {
                bool unsure = false;
                peak = channel.decode (source, inputFrame, frames, channel.scaling, estimates, others, unsure);
                auto clipped = channel.encode (estimates, others, frames, target, outputFrame, channel.bits,
                                               channel.countOverFullScale, channel.scaling, unsure);

                // Rare: a product the double-double cannot round alone (near a rounding
                // boundary, or beyond its range). The chunk's column again, settled exactly;
                // with nothing left out, each is stored as it stands.
                if (unsure)
                {
                    for (int i = 0; i < frames; ++i)
                    {
                        const auto x = channel.load (source + (std::size_t) i * (std::size_t) inputFrame);
                        estimates[i] = roundedExactly (x, channel.scaling, channel.grid);
                        others[i] = leftOut;
                    }

                    clipped = channel.encode (estimates, others, frames, target, outputFrame, channel.bits,
                                              channel.countOverFullScale, channel.scaling, unsure);
                }

                stats.clippedSamples += clipped;
            }

            stats.peaks[c] = std::max (stats.peaks[c], peak * channel.peakScale);
        }
    }
}
} // namespace ortholume::converter
