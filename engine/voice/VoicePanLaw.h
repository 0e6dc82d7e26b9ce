#pragma once

/*  A voice's last steps before the mix: the DC blocker, the pan's target and its equal-power
    law, and the side signal, written once for a sample or a register of them.
*/

#include "engine/SampleOps.h"

#include <cmath>

namespace
{
/** One sample through the DC blocker, input and output its memories. */
template <typename T>
inline T blockDc (T x, T& input, T& output, float pole) noexcept
{
    const auto d = x - input + T (pole) * output;
    input = x;
    output = d;
    return d;
}

/** Where the pan heads, -0.86..0.86: the slow sway (sin of the voice's seed plus the slow
    LFO's angle) by the drift, the voice's spread (seed and offset) by the width, and the
    slow drift. */
template <typename T>
inline T panTarget (T sway, T spread, T slowDrift, float drift, float width, float slowDriftAmount) noexcept
{
    return limit (-0.86f, 0.86f,
                  T (0.18f * drift) * sway + spread * T (0.56f * width + 0.16f) +
                      T (0.08f) * slowDrift * T (slowDriftAmount));
}

/** The equal-power gains of a pan, -1 (left) .. 1 (right). */
template <typename T>
inline void equalPowerGains (T pan, T& left, T& right) noexcept
{
    using std::sqrt;
    left = sqrt ((T (1.0f) - pan) * T (0.5f));
    right = sqrt ((T (1.0f) + pan) * T (0.5f));
}

/** What the side signal follows before its level: in the Orvast mode the filtered voice by the
    slow LFO, in the normal mode mostly the texture sum. */
template <typename T>
inline T sideSignalBase (bool orvastMode, T y, T textureSum, float slowLfoOut) noexcept
{
    return orvastMode ? T (0.1f * slowLfoOut) * y : T (0.95f) * textureSum + T (0.06f * slowLfoOut) * y;
}
} // namespace
