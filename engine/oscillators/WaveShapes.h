#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

#include "engine/FastMath.h"

/** The soft waveforms of the normal mode, shared by the oscillators and the texture layers.

    Free functions of a phase in radians; the phase may lie outside 0..2π (the unison start
    phases can be negative), every shape is periodic in it. Values are single precision.
*/

/** The soft saw from the sine and cosine of its phase: the higher harmonics follow from
    the multiple-angle identities, one sine and cosine instead of four sines. */
inline float softSawFromSinCos (float s, float c) noexcept
{
    const auto s2 = 2.0f * s * c;
    const auto c2 = 1.0f - 2.0f * s * s;
    const auto s3 = s * (3.0f - 4.0f * s * s);
    const auto s4 = 2.0f * s2 * c2;
    return 0.58f * s + 0.12f * s2 + (0.16f / 3.0f) * s3 + 0.025f * s4;
}

/** A gentle four-harmonic ramp. */
inline float softSawShape (double phase) noexcept
{
    const auto t = (float) phase;
    return softSawFromSinCos (std::sin (t), std::cos (t));
}

/** -1 at phase 0, +1 at π. */
inline float triangleShape (double phase) noexcept
{
    const auto cycles = phase / juce::MathConstants<double>::twoPi;
    const auto fraction = (float) (cycles - std::floor (cycles));
    return 1.0f - 4.0f * std::abs (fraction - 0.5f);
}

/** A sine minus a shifted sine, driven into tanh: a rounded pulse whose width follows w. */
inline float pulseShape (double phase, float width) noexcept
{
    const auto t = (float) phase;
    return fastTanh ((std::sin (t) - 0.42f * std::sin (t + juce::MathConstants<float>::pi * width)) * 1.7f);
}

/** The blend behind "Morph": sine, triangle, soft saw and pulse weighted by the three factors. */
/** The sine and cosine of the morph pulse's shift for a warmth factor b: fixed while b is. */
struct MorphPulseShift
{
    explicit MorphPulseShift (float b) noexcept
        : angle (juce::MathConstants<float>::pi * (0.28f + 0.16f * b)), sine (std::sin (angle)), cosine (std::cos (angle))
    {
    }

    float angle, sine, cosine;
};

/** morphShape with its pulse shift worked out beforehand (the same value, for many calls). */
inline float morphShapeWithShift (double phase, float a, float b, float c, const MorphPulseShift& shift) noexcept
{
    const auto t = (float) phase;
    const auto s = std::sin (t);
    const auto co = std::cos (t);
    const auto l = juce::jlimit (0.0f, 1.0f, 0.74f * a);
    const auto m = juce::jlimit (0.0f, 1.0f, 0.72f * b);
    const auto k = juce::jlimit (0.0f, 1.0f, 0.58f * c);

    // The pulse's shifted sine by the angle-sum identity, from the sine and cosine above.
    const auto shifted = s * shift.cosine + co * shift.sine;
    const auto pulse = fastTanh ((s - 0.42f * shifted) * 1.7f);

    return fastTanh (0.86f
                     * ((0.62f - 0.2f * l) * s + (0.28f + 0.2f * m) * triangleShape (phase)
                        + (0.18f + 0.36f * l) * softSawFromSinCos (s, co) + 0.18f * k * pulse));
}

inline float morphShape (double phase, float a, float b, float c) noexcept
{
    return morphShapeWithShift (phase, a, b, c, MorphPulseShift (b));
}

/** One of the five shaped waves by number; a, b, c are the brightness, warmth and edge factors. */
inline float oscillatorShape (int shape, double phase, float a, float b, float c) noexcept
{
    if (shape <= 0)
        return morphShape (phase, a, b, c);

    switch (shape)
    {
        case 1:
            return softSawShape (phase) * (0.74f + 0.36f * a);
        case 2:
            return triangleShape (phase) * (0.82f + 0.22f * b);
        case 3:
            return pulseShape (phase, 0.31f + 0.15f * b) * (0.58f + 0.3f * c);
        default:
        {
            // sin θ from the half angle that the soft saw reads anyway.
            const auto half = (float) (phase / 2.0);
            const auto halfSin = std::sin (half);
            const auto halfCos = std::cos (half);
            return fastTanh (0.16f * triangleShape (2.0 * phase) + 0.42f * softSawFromSinCos (halfSin, halfCos)
                             + 0.52f * (2.0f * halfSin * halfCos));
        }
    }
}
