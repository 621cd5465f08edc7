// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/kernel/Convention.h"

#include <optional>
#include <string>
#include <vector>

namespace ortholume::converter
{
constexpr int highestAmbisonicOrder = 3;

/** The full-sphere order of a channel count (4, 9, 16 give 1, 2, 3), or 0. */
int ambisonicOrderOf (int numChannels) noexcept;

/** The square root of a ratio of small integers as an unevaluated sum of two
    doubles: high is the double nearest the root, low the double nearest what is
    left, so that high + low is within 2^-106 of it. */
struct SquareRoot
{
    int numerator = 1;
    int denominator = 1;
    double high = 1.0;
    double low = 0.0;
};

/** The weights of the conversion table and their reciprocals (high and low
    rounded from the root to 400 bits; after each, the root to 60 digits). */
inline constexpr SquareRoot weightRoots[] = {
    { 2, 1, 0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54 }, // 1.41421356237309504880168872420969807856967187537694807317668
    { 1, 2, 0x1.6a09e667f3bcdp-1, -0x1.bdd3413b26456p-55 }, // 0.707106781186547524400844362104849039284835937688474036588340
    { 3, 4, 0x1.bb67ae8584caap-1, 0x1.cec95d0b5c1e3p-55 }, // 0.866025403784438646763723170752936183471402626905190314027903
    { 4, 3, 0x1.279a74590331cp+0, 0x1.34863e0792bedp-54 }, // 1.15470053837925152901829756100391491129520350254025375203720
    { 32, 45, 0x1.afc19d8606169p-1, 0x1.2249b0f34d3a7p-56 }, // 0.843274042711567821866371611848724942325214703820057820495335
    { 45, 32, 0x1.2f9422c23c47ep+0, -0x1.27c85f29db65dp-56 }, // 1.18585412256314224949958507916226945014483317724695631007156
    { 5, 9, 0x1.7d9f4cf754635p-1, 0x1.d44d100807be8p-61 }, // 0.745355992499929898803057889577092078480206119870508574756966
    { 9, 5, 0x1.5775c544ff263p+0, -0x1.7f4210b2bf908p-56 }, // 1.34164078649987381784550420123876574126437101576691543456254
    { 5, 8, 0x1.94c583ada5b53p-1, -0x1.b7ed750df3ccap-55 }, // 0.790569415042094832999723386108179633429888784831304206714376
    { 8, 5, 0x1.43d136248490fp+0, -0x1.2648bb4986143p-55 }, // 1.26491106406735173279955741777308741348782205573008673074300
};

/** sqrt (numerator / denominator) from weightRoots, or 1 for a ratio of 1;
    nothing for any other ratio. */
std::optional<SquareRoot> weightRoot (int numerator, int denominator) noexcept;

/** Where one output channel comes from. */
struct ChannelSource
{
    int inputChannel = 0;

    /** The FuMa-to-AmbiX weight of the channel, sqrt (weightSquared / weightSquaredOver)
        exactly and `weight` as the double nearest it: the output is the input times
        it going to AmbiX, and the input divided by it going to FuMa, so that the
        way back undoes the way there. 1 for a channel that is only moved. */
    int weightSquared = 1;
    int weightSquaredOver = 1;
    double weight = 1.0;
    bool divides = false;
};

/** FuMa's channel order, W X Y Z R S T U V K L M N O P Q, by ACN: AmbiX channel i
    is FuMa channel fumaChannelOfAcn[i]. */
constexpr int fumaChannelOfAcn[] = { 0, 2, 3, 1, 8, 6, 4, 5, 7, 15, 13, 11, 9, 10, 12, 14 };

/** For each output channel of a conversion to `to` of a full-sphere order from 1
    to 3 ((order + 1)^2 channels), the input channel it takes and its weight:
    W sqrt2; X Y Z, R, K 1; S T U V sqrt3/2; L M sqrt(32/45); N O sqrt5/3;
    P Q sqrt(5/8) (FuMa to AmbiX ACN/SN3D). Empty for other orders. */
std::vector<ChannelSource> conversionTable (Convention to, int order);

/** The letter FuMa gives the component in channel `channel` of a file in the
    convention (AmbiX's are in ACN order: W Y Z X V T R S U ...). */
char channelLetter (Convention convention, int channel) noexcept;

/** FuMa's mixed-order schemes of a .amb file by channel count, such as "W X Y Z U V
    (second order horizontal, first order vertical)"; empty for the full-sphere
    orders and for counts that are no FuMa scheme. */
std::string fumaMixedOrderLayout (int numChannels);

/** Why a file of this many channels cannot be converted (its B-format mark
    makes it FuMa, so a mixed-order scheme is named); empty for orders 1 to 3. */
std::string describeUnconvertibleChannels (int numChannels, bool bFormat);
} // namespace ortholume::converter
