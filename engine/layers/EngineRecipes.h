#pragma once

/*  The normal mode's three engines: each one's recipes over the sources, their weights and
    their blend, written once for a sample or a register of them.
*/

#include "engine/SampleOps.h"

#include <array>

namespace
{
/** One sample's values of the sources the recipes mix. */
template <typename T>
struct EngineSources
{
    T h;         // the oscillator mix (or the economy sine)
    T wavetable; // W
    T threeSine; // T
    T detuned;   // D
    T sub;       // U, only read by engine 2's fifth recipe
};

/** Engine 0, 1 or 2's recipe; a mode outside 0..4 plays the nearest end. */
template <typename T>
inline T engineRecipe (int engine, int mode, const EngineSources<T>& s) noexcept
{
    mode = mode < 0 ? 0 : (mode > 4 ? 4 : mode);

    if (engine == 0)
    {
        switch (mode)
        {
            case 0:
                return T (0.9f) * s.h;
            case 1:
                return T (1.05f) * s.wavetable;
            case 2:
                return T (0.95f) * s.threeSine;
            case 3:
                return T (0.92f) * (T (0.45f) * s.wavetable + s.detuned);
            default:
                return T (0.38f) * s.h + T (0.52f) * s.wavetable + T (0.2f) * s.threeSine;
        }
    }

    if (engine == 1)
    {
        switch (mode)
        {
            case 0:
                return T (0.72f) * s.h;
            case 1:
                return T (1.1f) * s.threeSine;
            case 2:
                return T (1.02f) * (T (0.36f) * s.detuned + T (0.64f) * s.threeSine);
            case 3:
                return T (0.82f) * s.threeSine + T (0.28f) * s.wavetable;
            default:
                return T (0.26f) * s.sub + T (0.72f) * s.threeSine;
        }
    }

    switch (mode)
    {
        case 0:
            return T (1.16f) * s.detuned;
        case 1:
            return T (0.16f) * s.wavetable + T (0.56f) * s.detuned;
        case 2:
            return T (0.32f) * s.wavetable + T (0.52f) * s.detuned;
        case 3:
            return T (0.26f) * s.threeSine + T (0.48f) * s.detuned;
        default:
            return T (0.22f) * s.wavetable + T (0.44f) * s.detuned + T (0.18f) * s.threeSine;
    }
}

/** This sample's modulator values the weights read. */
struct EngineWeightModulation
{
    float lfo1Value = 0.0f, lfo2Value = 0.0f, lfo3Out = 0.0f;
    float rnd1Out = 0.0f, rnd2Out = 0.0f, rnd3Out = 0.0f;
};

template <typename T>
struct EngineWeights
{
    T w1, w2, w3;
};

/** The three weights from the mixes, nudged by the LFOs, the random modulators and the
    smoothed third envelope; each limited to 0..1. */
template <typename T>
inline EngineWeights<T> computeEngineWeights (const std::array<float, 3>& mixes, const EngineWeightModulation& m,
                                              T env3Smoothed) noexcept
{
    const auto e = clamp01 (env3Smoothed);
    return {clamp01 (T (0.03f * m.lfo1Value + mixes[0] + 0.08f * m.rnd1Out) + T (0.02f) * e),
            clamp01 (T (0.03f * m.lfo2Value + mixes[1] + 0.072f * m.rnd2Out) + T (0.016f) * e),
            clamp01 (T (0.03f * m.lfo3Out + mixes[2] + 0.072f * m.rnd3Out) + T (0.02f) * e)};
}

/** The weighted blend, normalised so the weights sum to 1 (a floor of 0.0001 on the sum
    keeps three silent weights from dividing by zero). */
template <typename T>
inline T blendEngines (T e1, T e2, T e3, const EngineWeights<T>& w) noexcept
{
    const auto sum = w.w1 + w.w2 + w.w3;
    const auto n = select (sum > T (0.0001f), sum, T (0.0001f));
    return (w.w1 / n) * e1 + (w.w2 / n) * e2 + (w.w3 / n) * e3;
}

/** The three engines' recipes, blended. */
template <typename T>
inline T blendEngineRecipes (const int* modes, const EngineSources<T>& sources, const EngineWeights<T>& w) noexcept
{
    return blendEngines (engineRecipe (0, modes[0], sources), engineRecipe (1, modes[1], sources),
                         engineRecipe (2, modes[2], sources), w);
}
} // namespace
