#pragma once

/*  The vector maths of the lane renderer that only the kernels take, one function per use, each
    with the input range the engine gives it (the tests check every function against std:: over
    that whole range); the maths the kernels share with plain floats (sin, tanh, powers of two)
    is engine/FastMath.h's. Only the lane kernels include this (see LaneArch.h).
*/

#include "engine/FastMath.h"

namespace
{
/** The register instantiations of engine/FastMath.h under the names the filters' and the
    engine layers' steps call them by. */
inline void laneSinCos (Floats x, Floats& sine, Floats& cosine) noexcept
{
    polySinCos (x, sine, cosine);
}

inline Floats laneSin (Floats x) noexcept
{
    return polySin (x);
}

inline Floats laneTanh (Floats x) noexcept
{
    return fastTanh (x);
}

inline Floats laneExp2Rounded (Floats x) noexcept
{
    return exp2Rounded (x);
}

/** e^x for x from -88 to 88. */
inline Floats laneExp (Floats x) noexcept
{
    return xsimd::exp (x);
}

/** tan of 0 .. 0.49 π: a state-variable filter's warped cutoff. Above π/4 as 1 / tan of the
    complement, which the two parts of π/2 give exactly; below it an odd polynomial. (The
    library's tangent would bring in its reduction for any angle, shared code that the
    kernels must not carry; see LaneArch.h.) */
inline Floats laneTan (Floats x) noexcept
{
    const auto reflected = x > Floats (0.78539816339744831f);
    const auto y =
        xsimd::select (reflected, (Floats (1.57079637050628662f) - x) + Floats (-4.37113900018624283e-8f), x);
    const auto z = y * y;
    const auto t = y + y * z *
                           (Floats (3.33331568548e-1f) +
                            z * (Floats (1.33387994085e-1f) +
                                 z * (Floats (5.34112807005e-2f) +
                                      z * (Floats (2.44301354525e-2f) +
                                           z * (Floats (3.11992232697e-3f) + z * Floats (9.38540185543e-3f))))));
    return xsimd::select (reflected, Floats (1.0f) / t, t);
}

/** x^y for x from 0 to 1 and y from 0.5 to 2 (0^y = 0). */
inline Floats lanePow (Floats x, Floats y) noexcept
{
    return xsimd::select (x > Floats (0.0f), xsimd::exp (y * xsimd::log (x)), Floats (0.0f));
}
} // namespace
