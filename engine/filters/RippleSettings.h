#pragma once

#include "engine/SampleOps.h"

#include <algorithm>
#include <array>
#include <cmath>

/** The ripple's two all-pass coefficients at a sample rate outside the tuned range, as a table
    over the first stage's coefficient a as the tuned rate gives it (0.06 to 0.94). Each stage
    keeps the corner it has at the tuned rate: a coefficient c puts the corner where
    tan (π f / rate) = (1 − c) / (1 + c), so its angle π/4 − atan (c) is divided by the ratio of
    the rates. Where that corner lies beyond what a stable stage reaches (|c| up to 0.98), the
    nearest one it does reach is taken. Read with linear steps between entries
    (lookUpRippleCoefficients, RippleFilter.h). */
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
            return (float) std::tan (std::clamp (pi / 4.0 - angle, -limit, limit));
        };

        for (int i = 0; i < size; ++i)
        {
            const auto a = (double) lowest + (double) i * (double) (highest - lowest) / (double) (size - 1);
            first[(size_t) i] = convert (a);
            second[(size_t) i] = convert (std::clamp (-0.82 * a, -0.98, 0.98));
        }
    }

    std::array<float, size> first{}, second{};
};

/** What sets the ripple apart in each mode: its feedback depth, limited to 0..depthLimit,
    grows with the aether and the velocity; its wet mix with the aether. */
struct RippleShape
{
    float depthLimit, depthScale, depthOffset, velocityScale;
    float mixScale, mixOffset;
};

inline constexpr RippleShape normalModeRipple{0.42f, 0.3f, 0.14f, 0.06f, 0.24f, 0.1f};
inline constexpr RippleShape orvastModeRipple{0.88f, 0.56f, 0.18f, 0.08f, 0.42f, 0.12f};

/** The wet mix for the aether, 0..1. */
inline float rippleWetMix (const RippleShape& shape, float aether) noexcept
{
    return clamp01 (shape.mixScale * aether + shape.mixOffset);
}

/** The ripple's settings for a stretch of samples: the feedback's smoothing at the running
    rate, the wet mix, and the coefficient table outside the tuned rates (null within them). */
struct RippleSettings
{
    float feedbackSmoothing = 0.0f;
    float wetMix = 0.0f;
    const RippleCoefficientTable* coefficients = nullptr;
};
