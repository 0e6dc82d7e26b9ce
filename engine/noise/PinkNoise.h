#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** One step of the three-pole pink-noise filter fed by the white sample w (-1..1).
    The poles spread the energy over the octaves; the result is limited to -1..1
    whatever state the poles hold. */
inline float nextPinkSample (std::array<float, 3>& poles, float w) noexcept
{
    poles[0] = 0.99765f * poles[0] + 0.099046f * w;
    poles[1] = 0.963f * poles[1] + 0.2965164f * w;
    poles[2] = 0.57f * poles[2] + 1.0526913f * w;
    return juce::jlimit (-1.0f, 1.0f, 0.2f * (poles[0] + poles[1] + poles[2] + 0.1848f * w));
}
