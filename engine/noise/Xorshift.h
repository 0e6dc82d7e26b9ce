#pragma once

#include <juce_core/juce_core.h>

/** The per-sample random source: a 32-bit xorshift generator (shifts 13, 17, 5).

    Advances the state and maps its 24 low bits onto [-1, 1], both ends included.
    A state of 0 stays 0 for ever, so every seed must be non-zero.
*/
inline float nextXorshiftBipolar (juce::uint32& state) noexcept
{
    auto s = state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    state = s;
    return (float) (s & 0xFFFFFFu) / 8388607.5f - 1.0f;
}

/** A seed from a clock reading and a generator's own constant. A xorshift state of 0
    would stay 0 for ever: that one case falls back to the constant itself. */
inline juce::uint32 seedFromCounter (juce::uint32 counter, juce::uint32 constant) noexcept
{
    const auto seed = counter ^ constant;
    return seed != 0 ? seed : constant;
}
