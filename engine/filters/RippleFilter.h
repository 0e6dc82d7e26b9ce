#pragma once

#include "engine/filters/AllPass.h"

#include <array>

/** The ripple: two first-order all-pass stages in series with smoothed feedback around
    them, whose difference from the input is mixed back onto the dry signal. */
struct RippleSettings
{
    float feedbackDepth = 0.0f;
    float feedbackSmoothing = 0.0f;
    float wetMix = 0.0f;
};

inline RippleSettings makeNormalModeRipple (float aether, float velocity) noexcept
{
    return { juce::jlimit (0.0f, 0.42f, 0.3f * aether + 0.14f + 0.06f * velocity), 0.09f,
             juce::jlimit (0.0f, 1.0f, 0.24f * aether + 0.1f) };
}

inline RippleSettings makeOrvastModeRipple (float aether, float velocity) noexcept
{
    return { juce::jlimit (0.0f, 0.88f, 0.56f * aether + 0.18f + 0.08f * velocity), 0.16f,
             juce::jlimit (0.0f, 1.0f, 0.42f * aether + 0.12f) };
}

/** One sample. states: stage 1 input and output memory, stage 2 input and output
    memory, then the feedback. The result is limited to -3..3. */
inline float processRipple (std::array<float, 5>& states, float x, float cutoffHz, const RippleSettings& settings) noexcept
{
    const auto a = juce::jlimit (0.06f, 0.94f, 0.7f * cutoffHz / 20000.0f + 0.18f);
    const auto u = settings.feedbackDepth * states[4] + x;
    const auto y1 = processFirstOrderAllpass (u, a, states[0], states[1]);
    const auto a2 = juce::jlimit (-0.98f, 0.98f, -0.82f * a);
    const auto y2 = processFirstOrderAllpass (y1, a2, states[2], states[3]);
    states[4] += (y2 - u - states[4]) * settings.feedbackSmoothing;
    return juce::jlimit (-3.0f, 3.0f, (y2 - u) * settings.wetMix + x);
}
