#pragma once

#include "engine/oscillators/MorphTableReads.h"

#include <array>

/** The four 256-point morph wavetables, in morph order, each normalised to a peak of 1. */
constexpr int wavetableSize = laneWavetableSize;
using Wavetable = std::array<float, wavetableSize>;
using MorphWavetableSet = std::array<Wavetable, 4>;

/** Computes the four tables from their formulas. Allocates nothing; used once per process. */
MorphWavetableSet buildMorphWavetables() noexcept;

/** The process-wide tables, built on the first call (thread-safe) and immutable afterwards.
    Touch it once off the audio thread (prepareToPlay) so no render pass ever builds them. */
const MorphWavetableSet& getMorphWavetables();

/** The tables in the layout the reads take (MorphTableReads.h). */
void fillLaneWavetables (LaneWavetables& tables) noexcept;

/** The process-wide tables in that layout, built on the first call like getMorphWavetables. */
const LaneWavetables& getLaneWavetables();

/** The morph read at a position counted in cycles (the granular layer reads by position). */
inline float lookupMorphBlendAtCycles (const MorphBlend<float>& blend, double cycles)
{
    return readMorphBlend (getLaneWavetables(), blend, cycles);
}

/** The morph read at a phase in radians, any phase; morph is limited to 0..1. */
inline float lookupMorphWavetable (double phase, float morph)
{
    return lookupMorphBlendAtCycles (morphBlend (morph), phase * (1.0 / twoPi));
}
