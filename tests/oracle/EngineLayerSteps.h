#pragma once

#include "engine/layers/EngineLayers.h"

/** One sample's values of the sources the recipes mix. */
struct EngineSources
{
    float h = 0.0f;         // the oscillator mix (or the economy sine)
    float wavetable = 0.0f; // W
    float threeSine = 0.0f; // T
    float detuned = 0.0f;   // D
    float sub = 0.0f;       // U, only read by engine 2's fifth recipe
};

/** The recipes of each engine; a mode outside 0..4 plays the nearest end. */
float engine1Recipe (int mode, const EngineSources& sources) noexcept;
float engine2Recipe (int mode, const EngineSources& sources) noexcept;
float engine3Recipe (int mode, const EngineSources& sources) noexcept;

struct EngineWeights
{
    float w1 = 0.0f, w2 = 0.0f, w3 = 0.0f;
};

/** The three weights from the mixes, nudged by the LFOs, the random modulators and the
    smoothed third envelope; each limited to 0..1. */
EngineWeights computeEngineWeights (const std::array<float, 3>& mixes, const ModulatorFrame& modulators, float env3Smoothed) noexcept;

/** The weighted blend, normalised so the weights sum to 1 (a floor of 0.0001 on the sum
    keeps three silent weights from dividing by zero). */
float blendEngines (float e1, float e2, float e3, const EngineWeights& weights) noexcept;

/** One voice, one sample: advances the wavetable, three-sine and detuned phases (always,
    whatever the modes) and returns the engine blend. */
float renderEngineLayers (SynthVoice& voice, const MacroSnapshot& snapshot, const EngineLayerSettings& settings,
                          double sampleRate, float h, const ModulatorFrame& modulators, float motionSoft);
