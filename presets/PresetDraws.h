#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The draw operations every preset generator is built from. Each takes exactly one draw
    from the generator; all arithmetic is single precision, so a generated sound depends
    only on its seed and the order of the draws. */

/** lo + nextFloat() × (hi − lo), the difference taken in single precision. */
inline float randomRange (juce::Random& random, float lo, float hi) noexcept
{
    const float span = hi - lo;
    return lo + random.nextFloat() * span;
}

/** True with probability p. */
inline bool chance (juce::Random& random, float p) noexcept
{
    return random.nextFloat() < p;
}

/** Moves value by up to ±range and keeps it within lo..hi (the lower bound is tested first,
    so it wins when the limits cross). A value that is not a number, which only a damaged
    preset file can bring, becomes lo: the result is always within the limits. */
inline float jitter (juce::Random& random, float value, float range, float lo, float hi) noexcept
{
    const float r = random.nextFloat();
    const float x = (r * (2.0f * range) - range) + value;

    if (lo > x || std::isnan (x))
        return lo;

    if (hi < x)
        return hi;

    return x;
}

/** Exact single-precision helpers for the values derived from drawn settings. Kept in
    their own namespace so they never meet the engine's own shaping functions. */
namespace PresetMath
{
    /** Straight-line map of inLo..inHi onto outLo..outHi, not clamped, evaluated as
        ((x − inLo) × (outHi − outLo)) ÷ (inHi − inLo) + outLo. */
    inline float lin (float x, float inLo, float inHi, float outLo, float outHi) noexcept
    {
        const float outSpan = outHi - outLo;
        const float inSpan = inHi - inLo;
        const float scaled = (x - inLo) * outSpan;
        return scaled / inSpan + outLo;
    }

    inline float clamp01 (float x) noexcept
    {
        if (x < 0.0f)
            return 0.0f;

        if (x > 1.0f)
            return 1.0f;

        return x;
    }

    /** Limits x to lo..hi, testing the lower bound first. */
    inline float clampRange (float x, float lo, float hi) noexcept
    {
        if (x < lo)
            return lo;

        if (x > hi)
            return hi;

        return x;
    }
} // namespace PresetMath
