// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/kernel/FrameKernel.h"

#include "engine/ConversionMode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Only on x86-64 with GCC or Clang; create still checks at run time that the processor has AVX2
// and FMA before using any of the code below.
#define ORTHOLUME_FRAME_KERNEL 1
// Byte shuffles, four doubles at a time and exact products; used where the processor has them.
#define ORTHOLUME_FRAME_KERNEL_TARGET __attribute__ ((target ("avx2,fma")))
#else
// Without the vector code, create always returns nothing and convert is never reached with a
// function.
#define ORTHOLUME_FRAME_KERNEL 0
#endif

namespace ortholume::converter
{
namespace
{
// Every mask starts filled with this, so bytes no rule assigns come out zero and separate shuffles
// can be combined with OR.
constexpr unsigned char zeroByte = 0x80; // a shuffle index that yields 0
constexpr int wordBytes = 4; // a 32-bit lane

/** Whole frames in a vector: four of 8-bit samples, two of 16-bit, one of 24 or 32. */
constexpr int framesPerVector (SampleType type) noexcept
{
    // A 16-byte vector over four channels: 16-bit samples give 16 / 8 = 2 frames; 24-bit give 16 /
    // 12 = 1, leaving 4 bytes of the vector past the frame.
    return FrameKernel::vectorBytes / (firstOrderChannels * sampleBytes (type));
}

/** The lanes the moved channels are measured in: the sample's own width, or a
    32-bit lane with a 24-bit sample in its top three bytes. */
constexpr int laneBytes (SampleType type) noexcept
{
    // Packed 24-bit integers have no min or max instruction, so each is widened into a 32-bit lane
    // and compared there.
    return type == SampleType::s24 ? wordBytes : sampleBytes (type);
}

#if ORTHOLUME_FRAME_KERNEL
/** Widens each lane's running range of integer values to take in `lanes`. */
template <SampleType type>
ORTHOLUME_FRAME_KERNEL_TARGET inline void widenRange (__m128i& lowest, __m128i& highest, __m128i lanes) noexcept
{
    // u8 samples are stored offset from zero, so they compare unsigned; the others compare signed,
    // and s24's value in the top three bytes of a 32-bit lane orders the same as the sample.
    if constexpr (type == SampleType::u8)
    {
        lowest = _mm_min_epu8 (lowest, lanes);
        highest = _mm_max_epu8 (highest, lanes);
    }
    else if constexpr (type == SampleType::s8)
    {
        lowest = _mm_min_epi8 (lowest, lanes);
        highest = _mm_max_epi8 (highest, lanes);
    }
    else if constexpr (type == SampleType::s16)
    {
        lowest = _mm_min_epi16 (lowest, lanes);
        highest = _mm_max_epi16 (highest, lanes);
    }
    else
    {
        lowest = _mm_min_epi32 (lowest, lanes);
        highest = _mm_max_epi32 (highest, lanes);
    }
}

/** A measuring lane's value in the units its sample is stored in. */
template <SampleType type>
std::int32_t laneValue (const unsigned char* lane) noexcept
{
    if constexpr (type == SampleType::u8)
    {
        // Removes the offset so silence reads 0 and the peak below is a signed magnitude.
        return (std::int32_t) *lane - unsignedSampleOffset;
    }
    else if constexpr (type == SampleType::s8)
    {
        return (std::int32_t) (std::int8_t) *lane;
    }
    else if constexpr (type == SampleType::s16)
    {
        std::int16_t value;
        std::memcpy (&value, lane, sizeof (value));
        return value;
    }
    else
    {
        std::int32_t value;
        std::memcpy (&value, lane, sizeof (value));
        // The arithmetic shift drops the zero low byte the widening left and keeps the sign.
        return type == SampleType::s24 ? value >> 8 : value;
    }
}

/** What scaling a group's samples needs, set up once per call. */
struct ScaleConstants
{
    // All broadcast to four lanes: high and low are the factor's double-double, highest and lowest
    // the clipping range of the output's significant bits, shift the left justification into the
    // sample's width.
    __m256d high, low, magnitudeMask, signMask, rounding, half, one, highest, lowest;
    __m256d exponentBits, smallestNormalFloat, floatUnit;
    __m256i floatUnitsPerBinadeBits;
    __m128i shift;
};

/** The integer nearest estimate + correction, as nearestInteger of SampleKernel
    finds it (the doubt it flags cannot arise here). */
ORTHOLUME_FRAME_KERNEL_TARGET inline __m256d nearestIntegers (__m256d estimate, __m256d correction, const ScaleConstants& k) noexcept
{
    // Adding and taking away roundingConstant leaves the estimate rounded to an integer; fraction
    // is what that removed. The exact sum lies past the half-way point above when correction > 0.5
    // - fraction, below when correction < -0.5 - fraction. Example: estimate 2.4 gives nearest 2,
    // fraction 0.4; a correction of 0.2 exceeds 0.1, so the result is 3. Each mask is all ones or
    // zero, so ANDing it with 1.0 adds or takes away exactly one.
    const auto nearest = _mm256_sub_pd (_mm256_add_pd (estimate, k.rounding), k.rounding);
    const auto fraction = _mm256_sub_pd (estimate, nearest);
    const auto up = _mm256_cmp_pd (correction, _mm256_sub_pd (k.half, fraction), _CMP_GT_OQ);
    const auto down = _mm256_cmp_pd (correction, _mm256_sub_pd (_mm256_sub_pd (_mm256_setzero_pd(), k.half), fraction), _CMP_LT_OQ);
    return _mm256_sub_pd (_mm256_add_pd (nearest, _mm256_and_pd (up, k.one)), _mm256_and_pd (down, k.one));
}

/** The scaled channel of four frames, each sample in the top bytes of its lane,
    rounded from its exact product as SampleKernel's column loops round it (the
    estimate x * high, the correction its exact error plus x * low); each result
    in the low bytes of its lane, as the output stores it. */
template <SampleType type, bool corrected>
ORTHOLUME_FRAME_KERNEL_TARGET inline __m128i scaleFour (__m128i samples, const ScaleConstants& k, __m256d& largest,
                                                        __m256i& clippedCounts) noexcept
{
    __m256d x;

    if constexpr (type == SampleType::f32)
    {
        x = _mm256_cvtps_pd (_mm_castsi128_ps (samples));
    }
    else
    {
        __m128i values = samples;

        // u8 shifts logically down 24 bits, then removes the offset; the other integers shift
        // arithmetically, 16 bits for s16, restoring the sign. s32 already fills its lane.
        if constexpr (type == SampleType::u8)
            values = _mm_sub_epi32 (_mm_srli_epi32 (samples, 24), _mm_set1_epi32 (unsignedSampleOffset));
        else if constexpr (type != SampleType::s32)
            values = _mm_srai_epi32 (samples, 8 * (wordBytes - sampleBytes (type)));

        x = _mm256_cvtepi32_pd (values);
    }

    const auto estimate = _mm256_mul_pd (x, k.high);
    largest = _mm256_max_pd (_mm256_and_pd (estimate, k.magnitudeMask), largest); // a NaN leaves it alone

    // Uncorrected floats take one rounding from the double estimate straight to float.
    if constexpr (! corrected && type == SampleType::f32)
        return _mm_castps_si128 (_mm256_cvtpd_ps (estimate));

    // The fused multiply-subtract gives x * high - estimate exactly, the error of the rounded
    // product; x * low adds the low part of the factor.
    const auto correction = corrected ? _mm256_add_pd (_mm256_fmsub_pd (x, k.high, estimate), _mm256_mul_pd (x, k.low))
                                      : _mm256_setzero_pd();

    if constexpr (type == SampleType::f32)
    {
        // In units of the float grid at the estimate's binade, as nearestFloat does.
        const auto binade = _mm256_max_pd (_mm256_and_pd (estimate, k.exponentBits), k.smallestNormalFloat);
        // Subtracting the binade's bit pattern from floatUnitsPerBinadeBits in 64-bit integers
        // yields a power of two that scales estimate and correction into whole float units, so
        // nearestIntegers rounds at float precision; the binade is kept no smaller than the
        // smallest normal float so subnormals share its grid.
        const auto unitsPerBinade = _mm256_castsi256_pd (_mm256_sub_epi64 (k.floatUnitsPerBinadeBits, _mm256_castpd_si256 (binade)));
        const auto units = nearestIntegers (_mm256_mul_pd (estimate, unitsPerBinade), _mm256_mul_pd (correction, unitsPerBinade), k);
        const auto magnitude = _mm256_andnot_pd (k.signMask, _mm256_mul_pd (units, _mm256_mul_pd (binade, k.floatUnit)));
        // The units are turned back into a magnitude and the estimate's sign restored before
        // narrowing, which is then exact.
        return _mm_castps_si128 (_mm256_cvtpd_ps (_mm256_or_pd (magnitude, _mm256_and_pd (estimate, k.signMask))));
    }
    else
    {
        const auto rounded = corrected ? nearestIntegers (estimate, correction, k)
                                       : _mm256_sub_pd (_mm256_add_pd (estimate, k.rounding), k.rounding);

        // A clipped lane's mask is -1: taking it away counts one.
        const auto beyond = _mm256_or_pd (_mm256_cmp_pd (rounded, k.highest, _CMP_GT_OQ), _mm256_cmp_pd (rounded, k.lowest, _CMP_LT_OQ));
        clippedCounts = _mm256_sub_epi64 (clippedCounts, _mm256_castpd_si256 (beyond));

        // Left-justified where the type is wider than the significant bits.
        auto results = _mm_sll_epi32 (_mm256_cvttpd_epi32 (_mm256_min_pd (_mm256_max_pd (rounded, k.lowest), k.highest)), k.shift);

        // u8 output takes its offset back after clamping to the signed range.
        if constexpr (type == SampleType::u8)
            results = _mm_add_epi32 (results, _mm_set1_epi32 (unsignedSampleOffset));

        return results;
    }
}

// The layout's masks have no alignment, so they are loaded unaligned.
inline __m128i loadMask (const FrameKernel::Layout::Mask& mask) noexcept
{
    return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (mask.data()));
}

// For each group of four frames: the scaled channel's four samples are gathered into one vector
// and scaled together, then each vector's copied channels are shuffled into place, the scaled
// results ORed into their bytes, and the vector stored. The running ranges are reduced into peaks,
// and clipped is added to, only once all groups are done.
template <SampleType type, bool widen, bool scaled, bool corrected>
ORTHOLUME_FRAME_KERNEL_TARGET void convertGroups (const FrameKernel::Layout& layout, const unsigned char* input,
                                                  unsigned char* output, int numGroups, double* peaks,
                                                  std::uint64_t& clipped)
{
    // 16-bit samples: two frames a vector, so two 16-byte vectors a group and 32 bytes. 24-bit:
    // four vectors 12 bytes apart, each load reading 4 bytes past its frame.
    constexpr int vectorsPerGroup = FrameKernel::framesPerGroup / framesPerVector (type);
    constexpr int step = framesPerVector (type) * firstOrderChannels * sampleBytes (type);
    constexpr int groupBytes = vectorsPerGroup * step;

    const auto permute = loadMask (layout.permute);
    const auto widening = loadMask (layout.widen);
    __m128i gather[vectorsPerGroup], place[vectorsPerGroup];

    for (int v = 0; v < vectorsPerGroup; ++v)
    {
        gather[v] = loadMask (layout.gather[(size_t) v]);
        place[v] = loadMask (layout.place[(size_t) v]);
    }

    // highest and lowest are the range of a signed integer of layout.bits: 16 bits gives 32767 and
    // -32768. The shift is the sample width less those bits, 8 for 24 significant bits in a 32-bit
    // sample.
    const ScaleConstants constants { _mm256_set1_pd (layout.high),
                                     _mm256_set1_pd (layout.low),
                                     _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffff)),
                                     _mm256_set1_pd (-0.0),
                                     _mm256_set1_pd (roundingConstant),
                                     _mm256_set1_pd (0.5),
                                     _mm256_set1_pd (1.0),
                                     _mm256_set1_pd (std::ldexp (1.0, layout.bits - 1) - 1.0),
                                     _mm256_set1_pd (-std::ldexp (1.0, layout.bits - 1)),
                                     _mm256_castsi256_pd (_mm256_set1_epi64x ((long long) doubleExponentBits)),
                                     _mm256_set1_pd (smallestNormalFloat),
                                     _mm256_set1_pd (1.0 / (1 << floatFractionBits)),
                                     _mm256_set1_epi64x ((long long) floatUnitsPerBinadeBits),
                                     _mm_cvtsi32_si128 (8 * sampleBytes (type) - layout.bits) };

    // The moved channels: integers' lowest and highest values, floats' largest
    // magnitudes (the operands' order lets a NaN leave them alone).
    auto lowest = type == SampleType::u8 ? _mm_set1_epi8 (-1) : _mm_setzero_si128();
    // Signed ranges start at 0, which leaves the magnitude max (-lowest, highest) unchanged; u8
    // starts from its unsigned extremes, 255 and 0.
    auto highest = _mm_setzero_si128();
    auto largestMoved = _mm_setzero_ps();
    const auto floatMagnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

    // The scaled channel's largest magnitude before rounding, and its clipped samples.
    auto largestScaled = _mm256_setzero_pd();
    auto clippedCounts = _mm256_setzero_si256();

    for (int g = 0; g < numGroups; ++g)
    {
        const auto* const in = input + (std::size_t) g * groupBytes;
        auto* const out = output + (std::size_t) g * groupBytes;
        __m128i frames[vectorsPerGroup];

        for (int v = 0; v < vectorsPerGroup; ++v)
            frames[v] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + v * step));

        __m128i results = _mm_setzero_si128();

        if constexpr (scaled)
        {
            // Each gather mask takes from its vector only the scaled samples of the frames that
            // vector holds, zero elsewhere, so ORing across vectors puts all four in the top of
            // lanes 0 to 3.
            auto samples = _mm_shuffle_epi8 (frames[0], gather[0]);

            for (int v = 1; v < vectorsPerGroup; ++v)
                samples = _mm_or_si128 (samples, _mm_shuffle_epi8 (frames[v], gather[v]));

            results = scaleFour<type, corrected> (samples, constants, largestScaled, clippedCounts);
        }

        for (int v = 0; v < vectorsPerGroup; ++v)
        {
            // The permute mask leaves the scaled channel's bytes zero; place fills exactly those
            // from the low bytes of the results.
            auto moved = _mm_shuffle_epi8 (frames[v], permute);

            if constexpr (scaled)
                moved = _mm_or_si128 (moved, _mm_shuffle_epi8 (results, place[v]));

            // A 24-bit store's bytes past its frame are zero and are written again by the next
            // vector or group; after the last group they fall in frames outside the count convert
            // returns.
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + v * step), moved);

            // Big-endian and 24-bit output is rearranged into little-endian lanes with the sample
            // in the top bytes, so the integer min and max compare true values.
            const auto lanes = widen ? _mm_shuffle_epi8 (moved, widening) : moved;

            if constexpr (type == SampleType::f32)
            {
                largestMoved = _mm_max_ps (_mm_and_ps (_mm_castsi128_ps (lanes), floatMagnitude), largestMoved);
            }
            else
            {
                widenRange<type> (lowest, highest, lanes);
            }
        }
    }

    alignas (16) unsigned char low[FrameKernel::vectorBytes], high[FrameKernel::vectorBytes];
    alignas (16) float magnitudes[FrameKernel::vectorBytes / sizeof (float)];
    _mm_store_si128 (reinterpret_cast<__m128i*> (low), lowest);
    _mm_store_si128 (reinterpret_cast<__m128i*> (high), highest);
    _mm_store_ps (magnitudes, largestMoved);

    constexpr int bytes = laneBytes (type);

    // channelOfLane is -1 for lanes holding the scaled channel or nothing, such as the 4 bytes
    // past a 24-bit frame; those are left out.
    for (int lane = 0; lane < FrameKernel::vectorBytes / bytes; ++lane)
    {
        const auto channel = layout.channelOfLane[(size_t) lane];

        if (channel < 0)
            continue;

        double magnitude;

        if constexpr (type == SampleType::f32)
            magnitude = (double) magnitudes[lane];
        else
            magnitude = std::max (-(double) laneValue<type> (low + lane * bytes), (double) laneValue<type> (high + lane * bytes));

        peaks[channel] = std::max (peaks[channel], magnitude);
    }

    if constexpr (scaled)
    {
        alignas (32) double magnitudesScaled[FrameKernel::framesPerGroup];
        alignas (32) std::int64_t counts[FrameKernel::framesPerGroup];
        _mm256_store_pd (magnitudesScaled, largestScaled);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (counts), clippedCounts);

        // Each of the four frame lanes kept its own maximum and count; they are folded together
        // here.
        for (int j = 0; j < FrameKernel::framesPerGroup; ++j)
        {
            peaks[layout.scaledChannel] = std::max (peaks[layout.scaledChannel], magnitudesScaled[j]);
            clipped += (std::uint64_t) counts[j];
        }
    }
}

template <SampleType type, bool widen>
FrameKernel::Function functionOf (bool scaled, bool corrected) noexcept
{
    if (! scaled)
        return convertGroups<type, widen, false, false>;

    return corrected ? convertGroups<type, widen, true, true> : convertGroups<type, widen, true, false>;
}

template <SampleType type>
FrameKernel::Function functionOf (bool widen, bool scaled, bool corrected) noexcept
{
    return widen ? functionOf<type, true> (scaled, corrected) : functionOf<type, false> (scaled, corrected);
}

// Picks one of the compiled variants; f64 has none, and create turns it away before asking.
FrameKernel::Function functionFor (SampleType type, bool widen, bool scaled, bool corrected) noexcept
{
    switch (type)
    {
        case SampleType::u8: return functionOf<SampleType::u8> (widen, scaled, corrected);
        case SampleType::s8: return functionOf<SampleType::s8> (widen, scaled, corrected);
        case SampleType::s16: return functionOf<SampleType::s16> (widen, scaled, corrected);
        case SampleType::s24: return functionOf<SampleType::s24> (widen, scaled, corrected);
        case SampleType::s32: return functionOf<SampleType::s32> (widen, scaled, corrected);
        case SampleType::f32: return functionOf<SampleType::f32> (widen, scaled, corrected);
        case SampleType::f64: return nullptr;
    }

    return nullptr;
}
#endif
} // namespace

// Nothing unless there are exactly firstOrderChannels channels, the samples are not f64, at most
// one channel is scaled, and the processor has AVX2 and FMA. Otherwise all masks are built once
// here, so convert only runs the chosen function over them.
std::optional<FrameKernel> FrameKernel::create (const std::vector<Channel>& channels, const SampleCoding& coding)
{
#if ORTHOLUME_FRAME_KERNEL
    const auto numScaled = std::count_if (channels.begin(), channels.end(), [] (const Channel& c) { return ! c.copy; });

    if ((int) channels.size() != firstOrderChannels || coding.type == SampleType::f64 || numScaled > 1
        || ! __builtin_cpu_supports ("avx2") || ! __builtin_cpu_supports ("fma"))
        return std::nullopt;

    const int bytes = coding.bytes();
    // Little-endian samples of 8, 16 or 32 bits already sit in their lanes as the x86 compares
    // read them.
    const bool widen = coding.type == SampleType::s24 || (bytes > 1 && coding.bigEndian);

    FrameKernel result;
    result.frameBytes = firstOrderChannels * bytes;
    result.framesInVector = framesPerVector (coding.type);
    const auto scaled = std::find_if (channels.begin(), channels.end(), [] (const Channel& c) { return ! c.copy; });
    result.function = functionFor (coding.type, widen, numScaled == 1, scaled != channels.end() && scaled->corrected);

    auto& layout = result.layout;
    // layout.scaledChannel must start below 0 for the check after the loops to skip the gather and
    // place masks when every channel is a copy.
    layout.permute.fill (zeroByte);
    layout.widen.fill (zeroByte);
    layout.channelOfLane.fill (-1);
    layout.bits = coding.bits;

    for (auto& mask : layout.gather)
        mask.fill (zeroByte);

    for (auto& mask : layout.place)
        mask.fill (zeroByte);

    // Byte b of a sample, counted in the file's order, from the lowest (x86 lanes are little-endian).
    auto significance = [&] (int b) { return coding.bigEndian ? bytes - 1 - b : b; };
    const int lane = laneBytes (coding.type);

    for (int k = 0; k < result.framesInVector; ++k)
    {
        for (int c = 0; c < firstOrderChannels; ++c)
        {
            const auto& channel = channels[(size_t) c];
            const int sample = k * firstOrderChannels + c;
            const int at = k * result.frameBytes;

            if (channel.copy)
            {
                layout.channelOfLane[(size_t) sample] = (signed char) c;
            }
            else
            {
                layout.scaledChannel = c;
                layout.high = channel.high;
                layout.low = channel.low;
            }

            for (int b = 0; b < bytes; ++b)
            {
                if (channel.copy)
                    layout.permute[(size_t) (at + c * bytes + b)] = (unsigned char) (at + channel.source * bytes + b);

                // The sample's bytes go to the top of its lane, most significant highest: a
                // little-endian 24-bit sample 0 takes lane bytes 1 to 3; a big-endian 16-bit
                // sample's first byte goes to lane byte 1.
                layout.widen[(size_t) (sample * lane + lane - bytes + significance (b))] = (unsigned char) (at + c * bytes + b);
            }
        }
    }

    // The scaled channel of each group's frame j: into the top of lane j, and back from its low bytes.
    if (layout.scaledChannel >= 0)
    {
        // Source and target of the scaled channel are the same in every frame, so only the frame's
        // offset varies with j.
        const int source = channels[(size_t) layout.scaledChannel].source;

        for (int j = 0; j < framesPerGroup; ++j)
        {
            const int v = j / result.framesInVector;
            const int at = (j % result.framesInVector) * result.frameBytes;

            for (int b = 0; b < bytes; ++b)
            {
                // Example: 16-bit little-endian, source 0, frame j = 1: it lies in vector 0 at
                // byte 8, so gather takes bytes 8 and 9 into lane bytes 6 and 7, and place takes
                // lane bytes 4 and 5 back into the scaled channel's bytes of that frame.
                layout.gather[(size_t) v][(size_t) (j * wordBytes + wordBytes - bytes + significance (b))] =
                    (unsigned char) (at + source * bytes + b);
                layout.place[(size_t) v][(size_t) (at + layout.scaledChannel * bytes + b)] =
                    (unsigned char) (j * wordBytes + significance (b));
            }
        }
    }

    return result;
#else
    (void) channels;
    (void) coding;
    return std::nullopt;
#endif
}

// Returns how many frames it converted, always a whole number of groups; the frames after them are
// left for the caller.
int FrameKernel::convert (const unsigned char* input, unsigned char* output, int numFrames, double* peaks,
                          std::uint64_t& clipped) const
{
    // A group's last vector may reach past its frames into the next: it must still lie within the block.
    const auto step = (std::int64_t) framesInVector * frameBytes;
    const auto groupBytes = (std::int64_t) framesPerGroup * frameBytes;
    // 24-bit: frames of 12 bytes, one a vector; the last load of a group starts at 36 and ends at
    // 52, so a group of 48 bytes needs 52 to be read.
    const auto lastVectorEnd = (framesPerGroup / framesInVector - 1) * step + vectorBytes;
    const auto blockBytes = (std::int64_t) numFrames * frameBytes;

    if (blockBytes < lastVectorEnd)
        return 0;

    // 24-bit with 9 frames: 108 bytes give (108 - 52) / 48 + 1 = 2 groups, 8 frames; with 8
    // frames, 96 bytes give 1, since a second group's last load would end at byte 100.
    const auto numGroups = (int) std::min<std::int64_t> ((blockBytes - lastVectorEnd) / groupBytes + 1, numFrames / framesPerGroup);

    if (numGroups > 0)
        function (layout, input, output, numGroups, peaks, clipped);

    return numGroups * framesPerGroup;
}
} // namespace ortholume::converter
