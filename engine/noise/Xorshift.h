#pragma once

/*  The per-sample random source: a 32-bit xorshift generator (shifts 13, 17, 5), one template
    for a plain state and, inside a lane kernel, a register of states (see
    engine/simd/SampleMath.h).
*/

#include "engine/simd/SampleMath.h"

#include <cstdint>

namespace
{
/** Advances the state and maps its 24 low bits onto [-1, 1], both ends included. A state of 0
    stays 0 for ever, so every seed must be non-zero. */
template <typename U>
inline FloatsOf<U> nextXorshiftBipolar (U& state) noexcept
{
    using F = FloatsOf<U>;
    auto s = state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    state = s;
    return toFloats (s & U (0xFFFFFFu)) / F (8388607.5f) - F (1.0f);
}
} // namespace

/** A seed from a clock reading and a generator's own constant. A xorshift state of 0
    would stay 0 for ever: that one case falls back to the constant itself. */
inline std::uint32_t seedFromCounter (std::uint32_t counter, std::uint32_t constant) noexcept
{
    const auto seed = counter ^ constant;
    return seed != 0 ? seed : constant;
}
