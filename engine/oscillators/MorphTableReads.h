#pragma once

/*  Reads across the four morph tables, one template on the sample type: a float (a double
    position) or, inside a lane kernel, a register of them (see engine/simd/SampleMath.h). Morph
    0, 1/3, 2/3 and 1 hit tables 0 to 3, cross-fading linearly between neighbours; each read
    interpolates linearly between entries and wraps from the last entry to the first. The
    tables are read in their quads layout (LaneWavetables), one load of four floats a read.
*/

#include "engine/Phase.h"
#include "engine/simd/SampleMath.h"
#include "engine/simd/VoiceLaneData.h"

namespace
{
/** The four floats of entry `entry` of the quads (the lanes' form reads one entry a lane). */
inline void loadQuads (const float* quads, std::int32_t entry, float& a, float& b, float& c, float& d) noexcept
{
    const auto* quad = quads + 4 * entry;
    a = quad[0];
    b = quad[1];
    c = quad[2];
    d = quad[3];
}

/** The pair of neighbouring tables a morph value cross-fades between, for reading one morph at
    several positions. */
template <typename F>
struct MorphBlend
{
    IntsOf<F> lower; // the first entry of the lower table
    F amount;
};

/** The blend of a morph position, limited to 0..1. */
template <typename F>
inline MorphBlend<F> morphBlend (F morph) noexcept
{
    using I = IntsOf<F>;
    const auto m = minOf (maxOf (morph, F (0.0f)), F (1.0f)) * F (3.0f);
    const auto k = minOf (maxOf (truncated (floorOf (m)), I (0)), I (3));
    return {k * I (laneWavetableSize), m - toFloats (k)};
}

/** A position already within one cycle (0 up to 1) needs no floor of its own. */
enum class Cycles
{
    any,
    withinOne
};

/** A linear read of both tables at a position in cycles. */
template <typename F, typename Position>
inline F readMorphBlend (const LaneWavetables& tables, const MorphBlend<F>& blend, const Position& cycles,
                         Cycles range = Cycles::any) noexcept
{
    const auto fractionOfCycle = range == Cycles::withinOne ? cycles : cycles - floorOf (cycles);
    const auto x = fractionOfCycle * (double) laneWavetableSize;

    // The entry below x, kept to the last entry (a position rounded up to a whole cycle reads
    // the last entry's end), and the fraction beyond it.
    const auto below = eachHalf (x,
                                 [] (auto half)
                                 {
                                     using D = decltype (half);
                                     return minOf (floorOf (half), D ((double) (laneWavetableSize - 1)));
                                 });
    const auto fraction = toFloats (x - below);

    F lowerValue, lowerStep, upperValue, upperStep;
    loadQuads (tables.quads, blend.lower + truncated (below), lowerValue, lowerStep, upperValue, upperStep);
    const auto u = lowerValue + lowerStep * fraction;
    const auto v = upperValue + upperStep * fraction;
    return u + (v - u) * blend.amount;
}

/** The read at a phase in radians from 0 to 2π. */
template <typename F, typename Phase>
inline F readMorph (const LaneWavetables& tables, const Phase& phase, F morph) noexcept
{
    // At most a rounding to a whole cycle, which reads the last entry's end, the first entry.
    return readMorphBlend (tables, morphBlend (morph), phase * (1.0 / twoPi), Cycles::withinOne);
}
} // namespace
