#pragma once

/*  The three engine layers of the normal mode for a register of voices: their sources, then
    the recipes, weights and blend of engine/layers/EngineRecipes.h.

    Only the lane kernels include this (see engine/simd/LaneArch.h).
*/

#include "engine/voice/LaneGroupRenderer.h"

#include "engine/layers/EngineRecipes.h"

namespace
{
/** The three engines' blend around the core h; their phases always advance. */
inline Floats LaneGroupRenderer::renderEngineLayers (int row, Floats h) noexcept
{
    const auto lfo1 = k.lfo1Value[row], lfo3 = k.lfo3Out[row];
    const auto phaseScale = broadcast (c.phaseScale);
    const auto frequency = voiceDouble (s.frequency);

    // Wavetable source.
    const auto morph = clamp01 (
        Floats ((0.08f * c.motionSoft + 0.14f) * lfo3 + 0.62f * c.aether + 0.11f * lfo1 * c.engineLfo1Depth) +
        Floats (0.1f) * voiceFloat (v.velocity) * Floats (c.engineVelocityToFilter) + Floats (0.22f));
    auto wavetablePhase = voiceDouble (s.wavetablePhase);
    advanceLanes (wavetablePhase,
                  voiceDouble (v.wavetableBase) * broadcast ((double) k.wavetableRatio[row]) * phaseScale);
    storeLanes (s.wavetablePhase, base, wavetablePhase);
    const auto w = readMorphLanes (t, wavetablePhase, morph) * Floats (c.wavetableLevel) * Floats (0.24f);

    // Three inharmonic sines.
    const auto driftA = voiceFloat (s.driftA), driftB = voiceFloat (s.driftB);
    const auto ratio = laneExp2Rounded (
        (Floats (2.4f) * driftA + Floats (14.0f * (c.tone - 0.5f)) + Floats ((0.08f * c.motionSoft + 0.06f) * lfo3)) /
        Floats (12.0f));
    const auto sineBase = frequency * toDoubles (ratio);
    auto sine0 = voiceDouble (s.sinePhase[0]), sine1 = voiceDouble (s.sinePhase[1]),
         sine2 = voiceDouble (s.sinePhase[2]);
    advanceLanes (sine0, sineBase * phaseScale);
    advanceLanes (sine1, toDoubles (Floats (0.022f) * driftA + Floats (1.507f)) * sineBase * phaseScale);
    advanceLanes (sine2, toDoubles (Floats (0.028f) * driftB + Floats (2.273f)) * sineBase * phaseScale);
    storeLanes (s.sinePhase[0], base, sine0);
    storeLanes (s.sinePhase[1], base, sine1);
    storeLanes (s.sinePhase[2], base, sine2);
    const auto tri = (Floats (0.64f) * laneSin (asFloats (sine0)) + Floats (0.24f) * laneSin (asFloats (sine1)) +
                      Floats (0.16f) * laneSin (asFloats (sine2))) *
                     Floats (c.threeSineLevel) * Floats (0.34f);

    // Slightly detuned sine (offset in cents).
    const auto cents = laneExp2Rounded (
        (Floats ((6.0f * c.motionSoft + 9.0f) * lfo3 + 34.0f * (c.tone - 0.5f)) + Floats (18.0f) * driftB) /
        Floats (1200.0f));
    auto detuned = voiceDouble (s.detunedPhase);
    advanceLanes (detuned, frequency * toDoubles (cents) * phaseScale);
    storeLanes (s.detunedPhase, base, detuned);
    const auto d = laneSin (asFloats (detuned)) * Floats (c.detunedLevel) * Floats (0.22f);

    // The sub layer owns this phase; the engines only read it.
    const auto sub = c.engineModes[1] == 4 ? laneSin (asFloats (voiceDouble (s.subPhase))) : Floats (0.0f);

    const EngineWeightModulation modulation{lfo1, k.lfo2Value[row], lfo3, k.rnd1Out[row], k.rnd2Out[row], k.rnd3Out[row]};
    const auto weights =
        computeEngineWeights ({c.engineMixes[0], c.engineMixes[1], c.engineMixes[2]}, modulation, voiceFloat (s.env3Smoothed));
    return blendEngineRecipes (c.engineModes, EngineSources<Floats>{h, w, tri, d, sub}, weights);
}
} // namespace
