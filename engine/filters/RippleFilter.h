#pragma once

/*  The ripple: two first-order all-pass stages in series with smoothed feedback around them,
    whose difference from the input is mixed back onto the dry signal. Written once for a
    sample or a register of them (a kernel includes engine/simd/LaneMath.h first).
*/

#include "engine/SampleOps.h"
#include "engine/filters/FilterMath.h"
#include "engine/filters/RippleSettings.h"

#include <array>

namespace
{
/** First-order all-pass section: y = x1 − c·x + c·y1, with c kept inside ±0.98 so the
    section stays stable. x1 and y1 are the caller's input and output memories. */
template <typename T>
inline T processFirstOrderAllpass (T x, T c, T& x1, T& y1) noexcept
{
    c = limit (-0.98f, 0.98f, c);
    const auto y = x1 - c * x + c * y1;
    x1 = x;
    y1 = y;
    return y;
}

/** The feedback depth for the aether and a voice's velocity. */
template <typename T>
inline T rippleFeedbackDepth (const RippleShape& shape, float aether, T velocity) noexcept
{
    return limit (0.0f, shape.depthLimit,
                  T (shape.depthScale * aether + shape.depthOffset) + T (shape.velocityScale) * velocity);
}

/** The two coefficients the table gives a first-stage coefficient a, 0.06 to 0.94. */
template <typename T>
inline void lookUpRippleCoefficients (const RippleCoefficientTable& table, T a, T& first, T& second) noexcept
{
    using Table = RippleCoefficientTable;
    const auto position = (a - T (Table::lowest)) * T (Table::positionScale);
    const auto index = lowerOf (truncateToIndex (position), Table::size - 2);
    const auto fraction = position - indexAsSample (index);
    const auto next = index + decltype (index) (1);
    const auto firstLow = gather (table.first.data(), index), secondLow = gather (table.second.data(), index);
    first = firstLow + (gather (table.first.data(), next) - firstLow) * fraction;
    second = secondLow + (gather (table.second.data(), next) - secondLow) * fraction;
}

/** One sample. states: stage 1 input and output memory, stage 2 input and output memory,
    then the feedback. The result is limited to -3..3. */
template <typename T>
inline T processRipple (std::array<T, 5>& states, T x, T cutoffHz, T feedbackDepth,
                        const RippleSettings& settings) noexcept
{
    auto a = limit (0.06f, 0.94f, T (0.7f) * cutoffHz / T (20000.0f) + T (0.18f));
    auto a2 = limit (-0.98f, 0.98f, T (-0.82f) * a);

    if (settings.coefficients != nullptr)
        lookUpRippleCoefficients (*settings.coefficients, a, a, a2);

    const auto u = feedbackDepth * states[4] + x;
    const auto y1 = processFirstOrderAllpass (u, a, states[0], states[1]);
    const auto y2 = processFirstOrderAllpass (y1, a2, states[2], states[3]);
    states[4] = states[4] + (y2 - u - states[4]) * T (settings.feedbackSmoothing);
    return limit (-3.0f, 3.0f, (y2 - u) * T (settings.wetMix) + x);
}
} // namespace
