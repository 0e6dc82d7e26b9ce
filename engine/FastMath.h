#pragma once

/*  The engine's own sine, tanh and powers of two, each one template on its sample type: a
    float (a double for exp2Double) or, inside a lane kernel, a register of them (see
    engine/simd/SampleMath.h). Each keeps its operations in one order, unfused, so that every
    SIMD width and the plain float give the same bits: what steps a phase (exp2Double,
    exp2Rounded) or sets a frequency (polySinCos) must, since a step one unit apart moves that
    phase's edges by a sample seconds later. The tests check every function against std:: over
    the input range given here.
*/

#include "engine/simd/SampleMath.h"

namespace
{
template <typename F>
inline auto nearestQuarterTurn (F x) noexcept
{
    return nearestInt (x * F (0.63661977236758134f)); // 2 / π
}

/** x less q quarter turns, in three parts (the first two exact in float for this range). */
template <typename F, typename I>
inline F lessQuarterTurns (F x, I q) noexcept
{
    const auto quadrant = toFloats (q);
    return ((x - quadrant * F (1.5703125f)) - quadrant * F (4.83751296997070312e-4f)) -
           quadrant * F (7.54978995489188216e-8f);
}

template <typename F>
inline F sinePolynomial (F r, F r2) noexcept
{
    return r + r * r2 * (F (-1.6666654611e-1f) + r2 * (F (8.3321608736e-3f) + r2 * F (-1.9515295891e-4f)));
}

template <typename F>
inline F cosinePolynomial (F r2) noexcept
{
    return F (1.0f) - F (0.5f) * r2 +
           r2 * r2 *
               (F (4.166664568298827e-2f) + r2 * (F (-1.388731625493765e-3f) + r2 * F (2.443315711809948e-5f)));
}

/** sin and cos of an angle in radians, |x| up to 100 (phases, their small multiples and
    offsets), within 2e-7. The library's sine also serves any angle at all, with tests and
    branches per call that the engine's angles never need: here the angle is reduced by
    multiples of π/2 in three parts (the first two exact in float for this range) and both
    polynomials are taken on the reduced angle. */
template <typename F>
inline void polySinCos (F x, F& sine, F& cosine) noexcept
{
    const auto q = nearestQuarterTurn (x);
    using I = decltype (q);
    const auto r = lessQuarterTurns (x, q);
    const auto r2 = r * r;
    const auto s = sinePolynomial (r, r2);
    const auto c = cosinePolynomial (r2);

    // Quadrant q: sin takes s, c, -s, -c and cos takes c, -s, -c, s.
    const auto swap = anyBitSet (q, 1);
    const auto sineNegative = anyBitSet (q, 2);
    const auto cosineNegative = anyBitSet (q + I (1), 2);
    const auto sinePart = select (swap, c, s);
    const auto cosinePart = select (swap, s, c);
    sine = select (sineNegative, -sinePart, sinePart);
    cosine = select (cosineNegative, -cosinePart, cosinePart);
}

/** polySinCos's sine. Where the type holds one value, only the polynomial its quadrant takes
    is worked out: the same value, at half the work. */
template <typename F>
inline F polySin (F x) noexcept
{
    if constexpr (holdsOneValue<F>)
    {
        const auto v = onlyValueOf (x);
        const auto q = nearestQuarterTurn (v);
        const auto r = lessQuarterTurns (v, q);
        const auto r2 = r * r;
        const auto part = (q & 1) != 0 ? cosinePolynomial (r2) : sinePolynomial (r, r2);
        return F ((q & 2) != 0 ? -part : part);
    }
    else
    {
        F sine, cosine;
        polySinCos (x, sine, cosine);
        return sine;
    }
}

/** e^x for x from 0 to 20 (tanh's argument range), within a unit in the last place: x is split
    into n ln 2 + r, |r| <= ln 2 / 2, and 2^n goes straight into the exponent. */
template <typename F>
inline F expSmall (F x) noexcept
{
    const auto n = nearestInt (x * F (1.44269504088896341f));
    using I = decltype (n);
    const auto nearest = toFloats (n);
    const auto r = (x - nearest * F (0.693359375f)) - nearest * F (-2.12194440e-4f);
    const auto p =
        F (1.0f) +
        r * (F (1.0f) + r * (F (0.5f) + r * (F (1.6666665459e-1f) +
                                             r * (F (4.1665795894e-2f) +
                                                  r * (F (8.3334519073e-3f) +
                                                       r * (F (1.3981999507e-3f) + r * F (1.9875691500e-4f)))))));
    return p * floatFromBits ((n + I (127)) << 23);
}

/** tanh of any value within 2e-7; saturates to ±1 and passes NaN. Below 0.625 its odd series,
    above it 1 - 2 / (e^{2|x|} + 1), as the library's tanh, without its branches per call.
    Where every lane takes the same side (most calls: a register of voices moves together),
    only that side is worked out. */
template <typename F>
inline F fastTanh (F x) noexcept
{
    const auto ax = absOf (x);
    const auto near = ax < F (0.625f); // false for NaN
    const auto x2 = x * x;
    const auto series = [&]
    {
        return x +
               x * x2 *
                   (F (-3.33332819422e-1f) +
                    x2 * (F (1.33314422036e-1f) +
                          x2 * (F (-5.37397155531e-2f) + x2 * (F (2.06390887954e-2f) + x2 * F (-5.70498872745e-3f)))));
    };

    if (all (near))
        return series();

    // From |x| = 10 on the result rounds to exactly 1; the limit keeps e^{2|x|} finite.
    const auto e = expSmall (minOf (ax + ax, F (20.0f)));
    const auto far = F (1.0f) - F (2.0f) / (e + F (1.0f));
    const auto signedFar = select (x < F (0.0f), -far, far);
    const auto result = none (near) ? signedFar : select (near, series(), signedFar);
    return select (isNaN (x), x, result); // NaN passes
}

/** 2^x in double for |x| up to 16: x is split into an integer k, rounded by adding and taking
    away 1.5 × 2^52 (halves to even), and a remainder whose power comes from a polynomial and a
    rational finish; 2^k goes straight into the exponent, from that sum's bits (no conversion
    to 64-bit integers, which SSE2 and AVX2 lack). */
template <typename D>
inline D exp2Double (D a) noexcept
{
    const D shifter (6755399441055744.0);
    const auto shifted = a + shifter;
    const auto k = shifted - shifter;
    const auto x = (a - k) * D (0.6931471805599453094172321214581765680755001343602553);
    const auto t = x * x;
    const auto p =
        t * (t * (t * (t * D (0x1.6376972bea4d0p-25) + D (-0x1.bbd41c5d26bf1p-20)) + D (0x1.1566aaf25de2cp-14)) +
             D (-0x1.6c16c16bebd93p-9)) +
        D (0x1.555555555553ep-3);
    const auto c = x - t * p;
    const auto power = D (1.0) + x + x * c / (D (2.0) - c);
    using Bits = decltype (bitsOf (a));
    return power * doubleFromBits ((bitsOf (shifted) - bitsOf (shifter) + Bits (1023)) << 52);
}

/** 2^x rounded to float from exp2Double, for |x| up to 16: what steps a phase. The C library's
    exp2f rounds a few values the other way. */
template <typename F>
inline F exp2Rounded (F x) noexcept
{
    return toFloats (eachHalf (toDoubles (x), [] (auto half) { return exp2Double (half); }));
}
} // namespace
