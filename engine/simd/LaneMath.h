#pragma once

/*  The vector maths of the lane renderer, one function per use, each with the input range the
    engine gives it (the tests check every function against std:: over that whole range).
    Only the lane kernels include this (see LaneArch.h).
*/

#include "engine/simd/LaneArch.h"

#include <cstring>

namespace
{
/** sin and cos of an angle in radians, |x| up to 100 (phases, their small multiples and
    offsets), within 2e-7. The library's sine also serves any angle at all, with tests and
    branches per call that the engine's angles never need: here the angle is reduced by
    multiples of π/2 in three parts (the first two exact in float for this range) and both
    polynomials are taken on the reduced angle. polySinCos (FastMath.h) is the same arithmetic,
    to the bit. */
inline void laneSinCos (Floats x, Floats& sine, Floats& cosine) noexcept
{
    const auto q = xsimd::nearbyint_as_int (x * Floats (0.63661977236758134f)); // 2 / π
    const auto quadrant = xsimd::batch_cast<float> (q);
    const auto r = ((x - quadrant * Floats (1.5703125f)) - quadrant * Floats (4.83751296997070312e-4f)) -
                   quadrant * Floats (7.54978995489188216e-8f);
    const auto r2 = r * r;

    const auto s =
        r + r * r2 * (Floats (-1.6666654611e-1f) + r2 * (Floats (8.3321608736e-3f) + r2 * Floats (-1.9515295891e-4f)));
    const auto c = Floats (1.0f) - Floats (0.5f) * r2 +
                   r2 * r2 *
                       (Floats (4.166664568298827e-2f) +
                        r2 * (Floats (-1.388731625493765e-3f) + r2 * Floats (2.443315711809948e-5f)));

    // Quadrant q: sin takes s, c, -s, -c and cos takes c, -s, -c, s.
    const auto swap = xsimd::batch_cast<float> (q & Ints (1)) != Floats (0.0f);
    const auto sineNegative = xsimd::batch_cast<float> (q & Ints (2)) != Floats (0.0f);
    const auto cosineNegative = xsimd::batch_cast<float> ((q + Ints (1)) & Ints (2)) != Floats (0.0f);
    const auto sinePart = xsimd::select (swap, c, s);
    const auto cosinePart = xsimd::select (swap, s, c);
    sine = xsimd::select (sineNegative, -sinePart, sinePart);
    cosine = xsimd::select (cosineNegative, -cosinePart, cosinePart);
}

inline Floats laneSin (Floats x) noexcept
{
    Floats s, c;
    laneSinCos (x, s, c);
    return s;
}

/** e^x for x from 0 to 20 (tanh's argument range), within a unit in the last place: x is split
    into n ln 2 + r, |r| <= ln 2 / 2, and 2^n goes straight into the exponent. */
inline Floats laneExpSmall (Floats x) noexcept
{
    const auto ni = xsimd::nearbyint_as_int (x * Floats (1.44269504088896341f));
    const auto n = xsimd::batch_cast<float> (ni);
    const auto r = (x - n * Floats (0.693359375f)) - n * Floats (-2.12194440e-4f);
    const auto p =
        Floats (1.0f) +
        r * (Floats (1.0f) +
             r * (Floats (0.5f) + r * (Floats (1.6666665459e-1f) +
                                       r * (Floats (4.1665795894e-2f) +
                                            r * (Floats (8.3334519073e-3f) +
                                                 r * (Floats (1.3981999507e-3f) + r * Floats (1.9875691500e-4f)))))));
    const auto scale = xsimd::bitwise_cast<Floats> ((ni + Ints (127)) << 23);
    return p * scale;
}

/** tanh of any value; saturates to ±1 and passes NaN. Below 0.625 its odd series, above it
    1 - 2 / (e^{2|x|} + 1), as the library's tanh, without its branches per call. Where every
    lane takes the same side (most calls: a register of voices moves together), only that
    side is worked out. */
inline Floats laneTanh (Floats x) noexcept
{
    const auto ax = xsimd::abs (x);
    const auto near = ax < Floats (0.625f); // false for NaN
    const auto x2 = x * x;
    const auto series = [&]
    {
        return x + x * x2 *
                       (Floats (-3.33332819422e-1f) +
                        x2 * (Floats (1.33314422036e-1f) +
                              x2 * (Floats (-5.37397155531e-2f) +
                                    x2 * (Floats (2.06390887954e-2f) + x2 * Floats (-5.70498872745e-3f)))));
    };

    if (xsimd::all (near))
        return series();

    // From |x| = 10 on the result rounds to exactly 1; the limit keeps e^{2|x|} finite.
    const auto e = laneExpSmall (xsimd::min (ax + ax, Floats (20.0f)));
    const auto far = Floats (1.0f) - Floats (2.0f) / (e + Floats (1.0f));
    const auto signedFar = xsimd::select (x < Floats (0.0f), -far, far);
    const auto result = xsimd::none (near) ? signedFar : xsimd::select (near, series(), signedFar);
    return xsimd::select (xsimd::isnan (x), x, result); // NaN passes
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

/** 2^x in double for |x| up to 16: the library's own reduction, polynomial and rational
    finish, but the rounding to an integer by adding and taking away 1.5 × 2^52 and the scaling
    by 2^k from that sum's bits (the library goes through a conversion to 64-bit integers
    there, which SSE2 and AVX2 do not have), and its steps unfused: this is exp2Double
    (FastMath.h) operation for operation, so every width, the scalar one too, gets the same
    bits. */
inline Doubles laneExp2Double (Doubles a) noexcept
{
    using Longs = xsimd::batch<std::int64_t, LaneArch>;
    const Doubles shifter (6755399441055744.0);
    const auto shifted = a + shifter;
    const auto k = shifted - shifter; // a rounded to the nearest integer, halves to even
    const auto x = (a - k) * xsimd::constants::log_2<Doubles>();
    const auto t = x * x;
    const auto coefficient = [] (std::uint64_t bits)
    {
        double value;
        std::memcpy (&value, &bits, sizeof value);
        return Doubles (value);
    };
    const auto p = t * (t * (t * (t * coefficient (0x3e66376972bea4d0ull) + coefficient (0xbebbbd41c5d26bf1ull)) +
                             coefficient (0x3f11566aaf25de2cull)) +
                        coefficient (0xbf66c16c16bebd93ull)) +
                   coefficient (0x3fc555555555553eull);
    const auto c = x - t * p;
    const auto power = Doubles (1.0) + x + x * c / (Doubles (2.0) - c);
    const auto exponent = (xsimd::bitwise_cast<Longs> (shifted) - xsimd::bitwise_cast<Longs> (shifter) + Longs (1023))
                          << 52;
    return power * xsimd::bitwise_cast<Doubles> (exponent);
}

/** 2^x rounded to float from a double-precision power, |x| up to 16: exp2Rounded (FastMath.h)
    to the bit. Where the result steps a phase, every width must take the same value: a step
    one unit apart moves that phase's edges by a sample seconds later. */
inline Floats laneExp2Rounded (Floats x) noexcept
{
    const auto wide = toDoubles (x);

    if constexpr (oneDoubleRegister)
        return toFloats (laneExp2Double (wide.low), Doubles (0.0));
    else
        return toFloats (laneExp2Double (wide.low), laneExp2Double (wide.high));
}
} // namespace
