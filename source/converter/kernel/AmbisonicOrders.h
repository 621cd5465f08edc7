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

/** The weights of the conversion tables and their reciprocals (high and low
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
    // N3D: the SN3D channel of degree l times sqrt(2l + 1), and FuMa's weights times that
    { 3, 1, 0x1.bb67ae8584caap+0, 0x1.cec95d0b5c1e3p-54 }, // 1.73205080756887729352744634150587236694280525381038062805581
    { 1, 3, 0x1.279a74590331cp-1, 0x1.34863e0792bedp-55 }, // 0.577350269189625764509148780501957455647601751270126876018602
    { 5, 1, 0x1.1e3779b97f4a8p+1, -0x1.f506319fcfd19p-54 }, // 2.23606797749978969640917366873127623544061835961152572427090
    { 1, 5, 0x1.c9f25c5bfedd9p-2, 0x1.ab294a33804a5p-57 }, // 0.447213595499957939281834733746255247088123671922305144854179
    { 7, 1, 0x1.52a7fa9d2f8eap+1, -0x1.21c62b033c079p-53 }, // 2.64575131106459059050161575363926042571025918308245018036833
    { 1, 7, 0x1.83091e6a7f7e7p-2, -0x1.dd74c371692d3p-56 }, // 0.377964473009227227214516536234180060815751311868921454338333
    { 15, 4, 0x1.efbdeb14f4edap+0, -0x1.3a145fe1be078p-54 }, // 1.93649167310370844258963269989119980541646085264579541329379
    { 4, 15, 0x1.08654a2d4f6dbp-1, -0x1.fcd7aa9a877b8p-55 }, // 0.516397779494322251357235386637653281444389560705545443545010
    { 224, 45, 0x1.1d9477fa721fbp+1, -0x1.afa4a823fe5a6p-53 }, // 2.23109340409086812794179206876049997171417431812979253282984
    { 45, 224, 0x1.caf7c0d2808e5p-2, 0x1.251658705c7f0p-64 }, // 0.448210728500397614988306442384921869317579662124288678470281
    { 35, 9, 0x1.f8d6bc21a583cp+0, -0x1.0b490d57ca9aep-55 }, // 1.97202659436653868085577609718720568280516707693144677429324
    { 9, 35, 0x1.03a1a294f6094p-1, -0x1.7384a7c6bff7ep-56 }, // 0.507092552837109946505770996419567175578471534068086313389690
    { 35, 8, 0x1.0bbb307acafdbp+1, -0x1.52a97686f9d2dp-55 }, // 2.09165006633518886994543006446296872348203842324668049952798
    { 8, 35, 0x1.e990cdad55ed2p-2, 0x1.138251cdbc811p-57 }, // 0.478091443733757455987526871877249993938751639599241257034967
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

/** The degree l of ACN channel `acn` (l^2 + l + m). */
constexpr int degreeOfAcn (int acn) noexcept
{
    int degree = 0;

    while ((degree + 1) * (degree + 1) <= acn)
        ++degree;

    return degree;
}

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
