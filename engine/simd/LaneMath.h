#pragma once

/*  The vector maths of the lane renderer, one function per use, each with the input range the
    engine gives it (the tests check every function against std:: over that whole range).
    Only the lane kernels include this (see LaneArch.h).
*/

#include "engine/simd/LaneArch.h"

namespace
{
/** sin and cos of an angle in radians, |x| up to 1e4 (phases, their multiples and offsets). */
inline void laneSinCos (Floats x, Floats& sine, Floats& cosine) noexcept
{
    const auto both = xsimd::sincos (x);
    sine = both.first;
    cosine = both.second;
}

inline Floats laneSin (Floats x) noexcept
{
    return xsimd::sin (x);
}

/** tanh of any value; saturates to ±1 and passes NaN. */
inline Floats laneTanh (Floats x) noexcept
{
    return xsimd::tanh (x);
}

/** e^x for x from -88 to 88. */
inline Floats laneExp (Floats x) noexcept
{
    return xsimd::exp (x);
}

/** tan of 0 .. 0.49 π: a state-variable filter's warped cutoff. */
inline Floats laneTan (Floats x) noexcept
{
    return xsimd::tan (x);
}

/** x^y for x from 0 to 1 and y from 0.5 to 2 (0^y = 0). */
inline Floats lanePow (Floats x, Floats y) noexcept
{
    return xsimd::select (x > Floats (0.0f), xsimd::exp (y * xsimd::log (x)), Floats (0.0f));
}

/** 2^x rounded to float from a double-precision power, |x| up to 16. Where the result steps
    a phase, its rounding must be the C library's (rounded from double): an error of even half
    a unit, always the same way, would make the phase run away from the reference. */
inline Floats laneExp2Rounded (Floats x) noexcept
{
    const auto wide = toDoubles (x);
    return toFloats (xsimd::exp2 (wide.low), xsimd::exp2 (wide.high));
}
} // namespace
