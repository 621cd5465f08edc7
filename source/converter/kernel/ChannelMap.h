// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/kernel/Convention.h"

#include <optional>
#include <vector>

namespace ortholume::converter
{
/** A channel's factor held exactly: sqrt (squared / squaredOver) times scale, the
    root one of the weights of the conversion table (or their reciprocals) or 1,
    the scale any double (the gain, or a plain factor of its own). */
struct ExactFactor
{
    int squared = 1;
    int squaredOver = 1;
    double scale = 1.0;

    bool isOne() const noexcept { return squared == squaredOver && scale == 1.0; }
};

/** How each output channel of a file conversion is made: one input channel
    times a factor. A factor of exactly 1 with the same sample format in and out
    is a copy, bit for bit; any other product is rounded once, correctly, into the
    output format. Any channel count: a conversion is nothing but these two tables. */
struct ChannelMap
{
    std::vector<int> source; // input channel of each output channel
    std::vector<ExactFactor> factor; // applied to it

    int numChannels() const noexcept { return (int) source.size(); }
};

/** A full-sphere order's conversion to `to` (FuMa W X Y Z R S T U V K L M N O P Q,
    AmbiX in ACN order with SN3D): the channel table of AmbisonicOrders, its
    weight a factor on the way to AmbiX and its reciprocal on the way to FuMa
    (W: sqrt(2) and sqrt(1/2)), every channel times the gain if one is given (the
    double nearest 10^(dB / 20) as std::pow gives it). Empty for a channel count
    that is no full-sphere order from 1 to 3. */
ChannelMap ambisonicMap (Convention to, int numChannels, std::optional<float> gainDecibels);
} // namespace ortholume::converter
