#pragma once

#include <cmath>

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
