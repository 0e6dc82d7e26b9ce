#pragma once

#include <juce_core/juce_core.h>

/** First-order all-pass section: y = x1 − c·x + c·y1, with c kept inside ±0.98 so the
    section stays stable. x1 and y1 are the caller's input and output memories. */
inline float processFirstOrderAllpass (float x, float c, float& x1, float& y1) noexcept
{
    c = juce::jlimit (-0.98f, 0.98f, c);
    const auto y = x1 - c * x + c * y1;
    x1 = x;
    y1 = y;
    return y;
}
