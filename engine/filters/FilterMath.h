#pragma once

/*  The lane maths the filter and mix templates call, for a plain float: the same polynomials
    as engine/simd/LaneMath.h's register forms, operation for operation, so a template on its
    sample type gives a float what one lane gives (e^x comes from the C library, within a unit
    in the last place of the lanes'). A kernel includes LaneMath.h before the templates, which
    then find both spellings by the same names. Once the lane maths take a float themselves,
    this goes.
*/

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
inline float laneExp (float x) noexcept
{
    return std::exp (x);
}

/** x^y for x from 0 to 1 and y from 0.5 to 2 (0^y = 0). */
inline float lanePow (float x, float y) noexcept
{
    return x > 0.0f ? std::exp (y * std::log (x)) : 0.0f;
}

/** tanh of any value, as the register form: its odd series below 0.625, above it
    1 - 2 / (e^{2|x|} + 1). */
inline float laneTanh (float x) noexcept
{
    if (std::isnan (x))
        return x;

    const auto ax = std::abs (x);
    const auto x2 = x * x;

    if (ax < 0.625f)
        return x + x * x2 *
                       (-3.33332819422e-1f +
                        x2 * (1.33314422036e-1f +
                              x2 * (-5.37397155531e-2f + x2 * (2.06390887954e-2f + x2 * -5.70498872745e-3f))));

    // From |x| = 10 on the result rounds to exactly 1; the limit keeps e^{2|x|} finite.
    const auto e = std::exp (std::fmin (ax + ax, 20.0f));
    const auto far = 1.0f - 2.0f / (e + 1.0f);
    return x < 0.0f ? -far : far;
}

/** tan of 0 .. 0.49 π, as the register form: above π/4 as 1 / tan of the complement. */
inline float laneTan (float x) noexcept
{
    const auto reflected = x > 0.78539816339744831f;
    const auto y = reflected ? (1.57079637050628662f - x) + -4.37113900018624283e-8f : x;
    const auto z = y * y;
    const auto t =
        y +
        y * z *
            (3.33331568548e-1f +
             z * (1.33387994085e-1f +
                  z * (5.34112807005e-2f + z * (2.44301354525e-2f + z * (3.11992232697e-3f + z * 9.38540185543e-3f)))));
    return reflected ? 1.0f / t : t;
}

//==============================================================================
// Table reads by a truncated position, as the registers' gather does them

inline int truncateToIndex (float position) noexcept
{
    return (int) position;
}

inline int lowerOf (int index, int highest) noexcept
{
    return index < highest ? index : highest;
}

inline float indexAsSample (int index) noexcept
{
    return (float) index;
}

inline float gather (const float* table, int index) noexcept
{
    return table[index];
}
} // namespace
