#pragma once

#include <array>

#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/modulators/ModulatorValues.h"
#include "engine/voice/SynthVoice.h"

/** The three engines of the normal mode: each plays one of five recipes over the
    oscillator mix h and three extra sources of the voice (a morphing wavetable, three
    inharmonic sines, a slightly detuned sine, plus the sub-octave sine for one recipe),
    and the three are blended by weights that always sum to 1.
*/

/** The patch settings the engines read, limited to their working ranges. */
struct EngineLayerSettings
{
    std::array<int, 3> modes { 0, 0, 0 };           // 0..4 each
    std::array<float, 3> mixes { 0.0f, 0.0f, 0.0f }; // 0..1 each
    float lfo1Depth = 0.0f;
    float velocityToFilter = 0.0f;
    float internalMotion1 = 0.0f;
    float internalMotion2 = 0.0f;
};

EngineLayerSettings makeEngineLayerSettings (const PresetRecord& patch) noexcept;
