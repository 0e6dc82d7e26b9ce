#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** Hyperbolic tangent for the per-sample path, within about 2e-7 of std::tanh everywhere.

    The C library's tanhf goes through expm1f, which is several times slower than expf;
    the audio path calls tanh a few dozen times per voice and sample. Small arguments use
    the Taylor series (exact to a unit in the last place below 1/16), larger ones
    1 − 2 / (e^{2|x|} + 1), whose absolute error stays near one float step of 1.
*/
inline float fastTanh (float x) noexcept
{
    const auto ax = std::abs (x);

    if (ax < 0.0625f)
    {
        const auto x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f))));
    }

    if (! (ax < 9.0f))
        return ax != ax ? x : std::copysign (1.0f, x); // NaN passes; beyond 9 tanh is 1 in float

    const auto t = 1.0f - 2.0f / (std::exp (2.0f * ax) + 1.0f);
    return std::copysign (t, x);
}

/** 2^x in double for |x| up to 16, as every SIMD width computes it (LaneMath.h's
    laneExp2Double is the same arithmetic, operation for operation, unfused): x is split into
    an integer k, rounded by adding and taking away 1.5 × 2^52, and a remainder whose power
    comes from a polynomial and a rational finish; 2^k goes straight into the exponent. */
inline double exp2Double (double a) noexcept
{
    constexpr double shifter = 6755399441055744.0;
    const auto shifted = a + shifter;
    const auto k = shifted - shifter;
    const auto x = (a - k) * 0.6931471805599453094172321214581765680755001343602553;
    const auto t = x * x;
    const auto coefficient = [] (std::uint64_t bits)
    {
        double value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    };
    const auto p = t * (t * (t * (t * coefficient (0x3e66376972bea4d0ull) + coefficient (0xbebbbd41c5d26bf1ull)) +
                             coefficient (0x3f11566aaf25de2cull)) +
                        coefficient (0xbf66c16c16bebd93ull)) +
                   coefficient (0x3fc555555555553eull);
    const auto c = x - t * p;
    const auto power = 1.0 + x + x * c / (2.0 - c);

    std::uint64_t shiftedBits, shifterBits;
    std::memcpy (&shiftedBits, &shifted, sizeof shifted);
    std::memcpy (&shifterBits, &shifter, sizeof shifter);
    const auto exponentBits = (shiftedBits - shifterBits + 1023u) << 52;
    double scale;
    std::memcpy (&scale, &exponentBits, sizeof scale);
    return power * scale;
}

/** 2^x rounded to float from exp2Double, for |x| up to 16: what steps a phase. The C library's
    exp2f rounds a few values the other way, and a step one unit apart on one path moves that
    phase's edges (a pulse's flip, a ramp's wrap) by a sample seconds later; every width takes
    this one. */
inline float exp2Rounded (float x) noexcept
{
    return (float) exp2Double ((double) x);
}

/** sin and cos of |x| up to 100 radians, within 2e-7, as every SIMD width computes them
    (LaneMath.h's laneSinCos is the same arithmetic, operation for operation): the angle
    reduced by multiples of π/2 in three parts, both polynomials on the reduced angle. For a
    sine that sets a phase step, where every width must take the same value. */
inline void polySinCos (float x, float& sine, float& cosine) noexcept
{
    // Rounded to the nearest, ties to even, as the lanes' conversion does: adding and taking
    // away 1.5 × 2^23 is exact for this range and needs no call to the C library's nearbyint.
    const auto scaled = x * 0.63661977236758134f; // 2 / π
    const auto q = (int) ((scaled + 12582912.0f) - 12582912.0f);
    const auto quadrant = (float) q;
    const auto r =
        ((x - quadrant * 1.5703125f) - quadrant * 4.83751296997070312e-4f) - quadrant * 7.54978995489188216e-8f;
    const auto r2 = r * r;

    const auto s = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const auto c = 1.0f - 0.5f * r2 +
                   r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));

    // Quadrant q: sin takes s, c, -s, -c and cos takes c, -s, -c, s.
    const auto sinePart = (q & 1) != 0 ? c : s;
    const auto cosinePart = (q & 1) != 0 ? s : c;
    sine = (q & 2) != 0 ? -sinePart : sinePart;
    cosine = ((q + 1) & 2) != 0 ? -cosinePart : cosinePart;
}

inline float polySin (float x) noexcept
{
    float sine, cosine;
    polySinCos (x, sine, cosine);
    return sine;
}
