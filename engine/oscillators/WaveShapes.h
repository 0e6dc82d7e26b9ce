#pragma once

/*  The soft waveforms of the normal mode, shared by the oscillators and the texture layers: one
    template each on the phase's type (a double, or inside a lane kernel double lanes, see
    engine/simd/SampleMath.h), giving a float or a register of floats.

    The phase is in radians and may lie outside 0..2π (the unison start phases can be negative);
    every shape is periodic in it.
*/

#include "engine/FastMath.h"
#include "engine/Phase.h"

#include <algorithm>
#include <cmath>

constexpr float piFloat = 3.14159265358979f;

/** The sine and cosine of a pulse's shift, π × its width: worked out once while the width
    holds, the shifted sine then follows from the angle-sum identity. */
struct PulseShift
{
    static PulseShift ofWidth (float width) noexcept
    {
        const auto angle = piFloat * width;
        return {std::sin (angle), std::cos (angle)};
    }

    float sine = 0.0f, cosine = 1.0f;
};

/** The morph wave's pulse shift for a warmth factor b: fixed while b is. */
struct MorphPulseShift : PulseShift
{
    explicit MorphPulseShift (float b) noexcept : PulseShift (ofWidth (0.28f + 0.16f * b)) {}
};

/** The pulse shift of shape 3 for a warmth factor b. */
inline PulseShift shapePulseShift (float b) noexcept
{
    return PulseShift::ofWidth (0.31f + 0.15f * b);
}

namespace
{
/** Phases turn into cycles by this product rather than a division: within a unit in the last
    place of the double, far below what the float results can show. */
constexpr double cyclesPerRadian = 1.0 / twoPi;

/** The soft saw from the sine and cosine of its phase: the higher harmonics follow from
    the multiple-angle identities, one sine and cosine instead of four sines. */
template <typename F>
inline F softSawFromSinCos (F s, F c) noexcept
{
    const auto s2 = F (2.0f) * s * c;
    const auto c2 = F (1.0f) - F (2.0f) * s * s;
    const auto s3 = s * (F (3.0f) - F (4.0f) * s * s);
    const auto s4 = F (2.0f) * s2 * c2;
    return F (0.58f) * s + F (0.12f) * s2 + F (0.16f / 3.0f) * s3 + F (0.025f) * s4;
}

/** A gentle four-harmonic ramp. */
template <typename Phase>
inline FloatsOf<Phase> softSawShape (const Phase& phase) noexcept
{
    FloatsOf<Phase> s, c;
    polySinCos (toFloats (phase), s, c);
    return softSawFromSinCos (s, c);
}

/** -1 at phase 0, +1 at π. */
template <typename Phase>
inline FloatsOf<Phase> triangleShape (const Phase& phase) noexcept
{
    using F = FloatsOf<Phase>;
    const auto cycles = phase * cyclesPerRadian;
    const auto fraction = toFloats (cycles - floorOf (cycles));
    return F (1.0f) - F (4.0f) * absOf (fraction - F (0.5f));
}

/** A sine minus a shifted sine, driven into tanh: a rounded pulse, from the sine and cosine of
    its phase and of its shift. */
template <typename F>
inline F pulseFromSinCos (F s, F c, F shiftSin, F shiftCos) noexcept
{
    const auto shifted = s * shiftCos + c * shiftSin;
    return fastTanh ((s - F (0.42f) * shifted) * F (1.7f));
}

/** The pulse of a width that moves from sample to sample. */
template <typename Phase>
inline FloatsOf<Phase> pulseShape (const Phase& phase, FloatsOf<Phase> width) noexcept
{
    using F = FloatsOf<Phase>;
    const auto t = toFloats (phase);
    return fastTanh ((polySin (t) - F (0.42f) * polySin (t + F (piFloat) * width)) * F (1.7f));
}

/** The blend behind "Morph": sine, triangle, soft saw and pulse weighted by the brightness,
    warmth and edge factors a, b and c; shift is MorphPulseShift (b). */
template <typename Phase>
inline FloatsOf<Phase> morphShape (const Phase& phase, FloatsOf<Phase> a, float b, float c,
                                   const PulseShift& shift) noexcept
{
    using F = FloatsOf<Phase>;
    F s, co;
    polySinCos (toFloats (phase), s, co);
    const auto l = minOf (maxOf (F (0.74f) * a, F (0.0f)), F (1.0f));
    const auto m = std::min (std::max (0.72f * b, 0.0f), 1.0f);
    const auto k = std::min (std::max (0.58f * c, 0.0f), 1.0f);
    const auto pulse = pulseFromSinCos (s, co, F (shift.sine), F (shift.cosine));

    return fastTanh (F (0.86f) * ((F (0.62f) - F (0.2f) * l) * s + F (0.28f + 0.2f * m) * triangleShape (phase) +
                                  (F (0.18f) + F (0.36f) * l) * softSawFromSinCos (s, co) + F (0.18f * k) * pulse));
}

/** One of the five shaped waves by number (0 or below the morph wave, 4 or above the blend);
    a, b, c are the brightness, warmth and edge factors, and the pulse shifts those of
    shapePulseShift (b) and MorphPulseShift (b). */
template <typename Phase>
inline FloatsOf<Phase> oscillatorShape (int shape, const Phase& phase, FloatsOf<Phase> a, float b, float c,
                                        const PulseShift& pulseShift, const PulseShift& morphShift) noexcept
{
    using F = FloatsOf<Phase>;

    if (shape <= 0)
        return morphShape (phase, a, b, c, morphShift);

    switch (shape)
    {
        case 1:
            return softSawShape (phase) * (F (0.74f) + F (0.36f) * a);
        case 2:
            return triangleShape (phase) * F (0.82f + 0.22f * b);
        case 3:
        {
            F s, co;
            polySinCos (toFloats (phase), s, co);
            return pulseFromSinCos (s, co, F (pulseShift.sine), F (pulseShift.cosine)) * F (0.58f + 0.3f * c);
        }
        default:
        {
            // sin θ from the half angle that the soft saw reads anyway.
            const auto half = toFloats (phase * 0.5);
            F halfSin, halfCos;
            polySinCos (half, halfSin, halfCos);
            return fastTanh (F (0.16f) * triangleShape (phase * 2.0) +
                             F (0.42f) * softSawFromSinCos (halfSin, halfCos) +
                             F (0.52f) * (F (2.0f) * halfSin * halfCos));
        }
    }
}

/** The same with the shifts worked out here, for a call or two with these factors. */
template <typename Phase>
inline FloatsOf<Phase> oscillatorShape (int shape, const Phase& phase, FloatsOf<Phase> a, float b, float c) noexcept
{
    return oscillatorShape (shape, phase, a, b, c, shapePulseShift (b), MorphPulseShift (b));
}
} // namespace
