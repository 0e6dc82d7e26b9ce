#pragma once

/*  The three engine layers of the normal mode for a register of voices: the recipes, their
    weights and blend.

    Only the lane kernels include this (see engine/simd/LaneArch.h).
*/

#include "engine/voice/LaneGroupRenderer.h"

namespace
{
inline Floats engineRecipe (int engine, int mode, Floats h, Floats w, Floats tri, Floats d, Floats sub) noexcept
{
    if (engine == 0)
    {
        switch (mode)
        {
            case 0:
                return Floats (0.9f) * h;
            case 1:
                return Floats (1.05f) * w;
            case 2:
                return Floats (0.95f) * tri;
            case 3:
                return Floats (0.92f) * (Floats (0.45f) * w + d);
            default:
                return Floats (0.38f) * h + Floats (0.52f) * w + Floats (0.2f) * tri;
        }
    }

    if (engine == 1)
    {
        switch (mode)
        {
            case 0:
                return Floats (0.72f) * h;
            case 1:
                return Floats (1.1f) * tri;
            case 2:
                return Floats (1.02f) * (Floats (0.36f) * d + Floats (0.64f) * tri);
            case 3:
                return Floats (0.82f) * tri + Floats (0.28f) * w;
            default:
                return Floats (0.26f) * sub + Floats (0.72f) * tri;
        }
    }

    switch (mode)
    {
        case 0:
            return Floats (1.16f) * d;
        case 1:
            return Floats (0.16f) * w + Floats (0.56f) * d;
        case 2:
            return Floats (0.32f) * w + Floats (0.52f) * d;
        case 3:
            return Floats (0.26f) * tri + Floats (0.48f) * d;
        default:
            return Floats (0.22f) * w + Floats (0.44f) * d + Floats (0.18f) * tri;
    }
}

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

    const auto e = clamp01 (voiceFloat (s.env3Smoothed));
    const auto w1 =
        clamp01 (Floats (0.03f * lfo1 + c.engineMixes[0] + 0.08f * k.rnd1Out[row]) + Floats (0.02f) * e);
    const auto w2 = clamp01 (Floats (0.03f * k.lfo2Value[row] + c.engineMixes[1] + 0.072f * k.rnd2Out[row]) +
                                  Floats (0.016f) * e);
    const auto w3 =
        clamp01 (Floats (0.03f * lfo3 + c.engineMixes[2] + 0.072f * k.rnd3Out[row]) + Floats (0.02f) * e);
    const auto n = xsimd::max (w1 + w2 + w3, Floats (0.0001f));

    return (w1 / n) * engineRecipe (0, c.engineModes[0], h, w, tri, d, sub) +
           (w2 / n) * engineRecipe (1, c.engineModes[1], h, w, tri, d, sub) +
           (w3 / n) * engineRecipe (2, c.engineModes[2], h, w, tri, d, sub);
}
} // namespace
