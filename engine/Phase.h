#pragma once

/*  The phase of a wave in radians, advanced and wrapped back below 2π: one template for a plain
    double and, inside a lane kernel, double lanes (see engine/simd/SampleMath.h). Where a phase
    wraps decides where a ramp jumps and a pulse flips, so every width wraps it alike.
*/

#include "engine/simd/SampleMath.h"

constexpr double twoPi = 6.283185307179586476925286766559;

namespace
{
/** A phase that an advance took to 2π or beyond, back below it. One subtraction covers every
    ordinary step; an increment of 2π or more (very high notes with transposition at low
    sample rates) wraps fully, so a phase can never run away. Negative start phases are left
    alone until they advance past 0. */
template <typename D>
inline D wrapPhase (D phase) noexcept
{
    const D cycle (twoPi);
    phase = select (phase >= cycle, phase - cycle, phase);

    if (any (phase >= cycle))
        phase = fmodWhereAtLeast (phase, twoPi);

    return phase;
}

/** Advances a phase in radians and wraps it back below 2π. */
template <typename Phase>
inline void advancePhase (Phase& phase, const typename SameAs<Phase>::type& increment) noexcept
{
    phase = eachHalf (phase + increment, [] (auto half) { return wrapPhase (half); });
}
} // namespace
