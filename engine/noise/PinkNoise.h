#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The three poles of the pink-noise filter and the white sample's gain into each. */
struct PinkNoiseFilter
{
    std::array<float, 3> poles{0.99765f, 0.963f, 0.57f};
    std::array<float, 3> gains{0.099046f, 0.2965164f, 1.0526913f};
};

/** One step of the three-pole pink-noise filter fed by the white sample w (-1..1).
    The poles spread the energy over the octaves; the result is limited to -1..1
    whatever state the poles hold. */
inline float nextPinkSample (std::array<float, 3>& state, float w, const PinkNoiseFilter& filter = {}) noexcept
{
    state[0] = filter.poles[0] * state[0] + filter.gains[0] * w;
    state[1] = filter.poles[1] * state[1] + filter.gains[1] * w;
    state[2] = filter.poles[2] * state[2] + filter.gains[2] * w;
    return juce::jlimit (-1.0f, 1.0f, 0.2f * (state[0] + state[1] + state[2] + 0.1848f * w));
}
