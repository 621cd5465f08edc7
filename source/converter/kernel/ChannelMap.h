// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/kernel/Convention.h"

#include <optional>
#include <vector>

namespace ortholume::converter
{
/** A channel's factor held exactly: sqrt (squared / squaredOver) times scale, the
    root one of weightRoots (a weight between two conventions) or 1, the scale any
    double (the gain, a mirror's sign, or a plain factor of its own). */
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

/** Axes a scene is mirrored along, any together: x front-back, y left-right, z up-down. */
enum MirrorAxis : unsigned
{
    mirrorX = 1,
    mirrorY = 2,
    mirrorZ = 4
};

/** Whether mirroring along `axes` negates the real spherical harmonic of degree
    l and order m: y those with m < 0; x those with odd m > 0 and even |m| of
    m < 0; z those with l + |m| odd. */
bool mirrorNegates (unsigned axes, int degree, int order) noexcept;

/** A full-sphere order's conversion from one convention to another (FuMa W X Y Z
    R S T U V K L M N O P Q, AmbiX in ACN order with SN3D, N3D in ACN order): each
    component moved to its place with one factor, the root of its squared weight
    into AmbiX over the target's (FuMa's table weights, N3D's 1 / (2l + 1)), so that
    any pair is one rounding; negated for each axis mirrored that flips it, and
    every channel times the gain if one is given (the double nearest 10^(dB / 20)
    as std::pow gives it). The same convention in and out with no gain and no
    mirror copies every channel. Empty for a channel count that is no
    full-sphere order from 1 to 3. */
ChannelMap ambisonicMap (Convention from, Convention to, int numChannels, std::optional<float> gainDecibels,
                         unsigned mirrorAxes = 0);
} // namespace ortholume::converter
