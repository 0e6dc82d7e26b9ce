#pragma once

#include "engine/filters/AllPass.h"

#include <array>
#include <cmath>

/** The ripple's two all-pass coefficients at a sample rate outside the tuned range, as a table
    over the first stage's coefficient a as the tuned rate gives it (0.06 to 0.94). Each stage
    keeps the corner it has at the tuned rate: a coefficient c puts the corner where
    tan (π f / rate) = (1 − c) / (1 + c), so its angle π/4 − atan (c) is divided by the ratio of
    the rates. Where that corner lies beyond what a stable stage reaches (|c| up to 0.98), the
    nearest one it does reach is taken. Read with linear steps between entries. */
struct RippleCoefficientTable
{
    static constexpr int size = 257;
    static constexpr float lowest = 0.06f, highest = 0.94f;
    static constexpr float positionScale = (float) (size - 1) / (highest - lowest);

    RippleCoefficientTable() = default;

    explicit RippleCoefficientTable (double ratio) noexcept
    {
        const auto pi = 3.14159265358979323846;
        const auto limit = std::atan (0.98);

        auto convert = [&] (double c)
        {
            const auto angle = (pi / 4.0 - std::atan (c)) / ratio;
            return (float) std::tan (juce::jlimit (-limit, limit, pi / 4.0 - angle));
        };

        for (int i = 0; i < size; ++i)
        {
            const auto a = (double) lowest + (double) i * (double) (highest - lowest) / (double) (size - 1);
            first[(size_t) i] = convert (a);
            second[(size_t) i] = convert (juce::jlimit (-0.98, 0.98, -0.82 * a));
        }
    }

    /** The two coefficients for a first-stage coefficient a, 0.06 to 0.94. */
    void lookUp (float a, float& firstOut, float& secondOut) const noexcept
    {
        const auto position = (a - lowest) * positionScale;
        const auto index = juce::jmin ((int) position, size - 2);
        const auto fraction = position - (float) index;
        firstOut = first[(size_t) index] + (first[(size_t) index + 1] - first[(size_t) index]) * fraction;
        secondOut = second[(size_t) index] + (second[(size_t) index + 1] - second[(size_t) index]) * fraction;
    }

    std::array<float, size> first {}, second {};
};

/** The ripple: two first-order all-pass stages in series with smoothed feedback around
    them, whose difference from the input is mixed back onto the dry signal. */
struct RippleSettings
{
    float feedbackDepth = 0.0f;
    float feedbackSmoothing = 0.0f;
    float wetMix = 0.0f;
    const RippleCoefficientTable* coefficients = nullptr; // outside the tuned rates only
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
    auto a = juce::jlimit (0.06f, 0.94f, 0.7f * cutoffHz / 20000.0f + 0.18f);
    auto a2 = juce::jlimit (-0.98f, 0.98f, -0.82f * a);
    if (settings.coefficients != nullptr)
        settings.coefficients->lookUp (a, a, a2);

    const auto u = settings.feedbackDepth * states[4] + x;
    const auto y1 = processFirstOrderAllpass (u, a, states[0], states[1]);
    const auto y2 = processFirstOrderAllpass (y1, a2, states[2], states[3]);
    states[4] += (y2 - u - states[4]) * settings.feedbackSmoothing;
    return juce::jlimit (-3.0f, 3.0f, (y2 - u) * settings.wetMix + x);
}
