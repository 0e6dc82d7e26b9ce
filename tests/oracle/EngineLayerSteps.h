#pragma once

#include "engine/layers/EngineLayers.h"
#include "engine/layers/EngineRecipes.h"

/** The weights' modulators from a frame of them. */
inline EngineWeightModulation engineWeightModulation (const ModulatorFrame& m) noexcept
{
    return { m.lfo1Value, m.lfo2Value, m.lfo3Out, m.rnd1Out, m.rnd2Out, m.rnd3Out };
}

/** One voice, one sample: advances the wavetable, three-sine and detuned phases (always,
    whatever the modes) and returns the engine blend. */
float renderEngineLayers (SynthVoice& voice, const MacroSnapshot& snapshot, const EngineLayerSettings& settings,
                          double sampleRate, float h, const ModulatorFrame& modulators, float motionSoft);
