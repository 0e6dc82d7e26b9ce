#pragma once

/*  The small helpers the engine's pieces are written with, spelt once for a plain float or
    double and, through the same names, for a register of them: a piece templated on its
    sample type calls them unqualified, and the lane kernels' register types bring their own
    select (and min, max, abs) by argument-dependent lookup (see engine/simd/LaneArch.h).
*/

inline float select (bool condition, float a, float b) noexcept
{
    return condition ? a : b;
}

inline double select (bool condition, double a, double b) noexcept
{
    return condition ? a : b;
}

/** x limited to low..high, the lower limit tested first, as juce::jlimit does: a NaN passes
    through. */
template <typename T, typename Limit>
inline T limit (Limit low, Limit high, T x) noexcept
{
    const auto lowest = T (low), highest = T (high);
    return select (x < lowest, lowest, select (x > highest, highest, x));
}

/** x limited to 0..1. */
template <typename T>
inline T clamp01 (T x) noexcept
{
    return limit (0.0f, 1.0f, x);
}
