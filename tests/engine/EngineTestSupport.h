// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ConversionMode.h"
#include "engine/StageValues.h"
#include "processor/ReferenceEngine.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ortholume::testing
{
inline std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

/** Channels of distinct, reproducible audio, so a wrong channel shows. */
struct Signal
{
    std::vector<std::vector<float>> channels;

    Signal (int numChannels, int numSamples, int seed)
        : channels ((size_t) numChannels, std::vector<float> ((size_t) numSamples))
    {
        auto state = (std::uint32_t) seed * 2654435761u + 12345u;

        for (int c = 0; c < numChannels; ++c)
        {
            for (auto& sample : channels[(size_t) c])
            {
                state = state * 1664525u + 1013904223u;
                const float unit = (float) (state >> 8) / 16777216.0f;
                sample = (unit * 2.0f - 1.0f) * (0.2f + 0.2f * (float) c);
            }
        }
    }

    int numSamples() const { return (int) channels[0].size(); }

    /** The channels as the engine takes them; valid while the signal is. */
    std::vector<float*> pointers()
    {
        std::vector<float*> result;

        for (auto& channel : channels)
            result.push_back (channel.data());

        return result;
    }

    reference::Block firstFour() const { return { channels[0], channels[1], channels[2], channels[3] }; }
};

/** The three smoothed stages where a new processor starts them (FuMa to AmbiX
    at unity gain), with room for a glide's per-sample values. */
struct Stages
{
    static constexpr int maxSamples = 8192;

    std::vector<float> storage = std::vector<float> ((size_t) (numSmoothedStages * maxSamples));
    std::array<StageState, numSmoothedStages> states { { { sqrtTwo, sqrtTwo, storage.data() },
                                                         { 0.0f, 0.0f, storage.data() + maxSamples },
                                                         { 1.0f, 1.0f, storage.data() + 2 * maxSamples } } };

    Stages() = default;
    Stages (const Stages&) = delete;

    void setMode (int mode)
    {
        const auto targets = targetsForMode (mode);
        states[0].target = targets.wGain;
        states[1].target = targets.mix;
    }

    void setGain (float linear) { states[2].target = linear; }

    void settle()
    {
        for (auto& state : states)
            state.current = state.target;
    }
};
} // namespace ortholume::testing
