#pragma once

#include "engine/NimbrelEngine.h"

/*  The voices rendered one after another, sample by sample, each step a function of the voice
    it works on (tests/oracle/): the reference the renderer's paths are held to in the tests.
    It is no part of the engine. An engine renders through it once its voice renderer is set:

        engine.voiceRendererForTests = &renderVoicesOneByOne;
*/

void renderVoicesOneByOne (NimbrelEngine& engine, juce::AudioBuffer<float>& view, const PresetRecord& patch,
                           const MacroSnapshot& snapshot, const VoiceRenderConstants& constants);

/** A voice's control path: pitch, unison increments, the cutoff and resonance smoothers and
    the coefficients of both state-variable filters. */
void runControlTick (const VoicePool& pool, SynthVoice& voice, const MacroSnapshot& snapshot, const PresetRecord& patch,
                     const VoiceRenderConstants& constants, const ModulatorFrame& modulators, float env2Value) noexcept;
