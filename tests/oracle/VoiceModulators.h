#pragma once

#include "engine/EngineRateConstants.h"
#include "engine/voice/SynthVoice.h"

/** Per-voice modulator steps, once per active voice and sample: the gate followers before
    the envelopes advance, then the ENV3 smoother with this sample's ENV3 value, then the walks. */
void advanceGateFollowers (SynthVoice& voice, float env2Rate, float env3Rate) noexcept;
void advanceEnv3Smoother (SynthVoice& voice, float env3Value, const EngineRateConstants& rates = {}) noexcept;
void advanceDriftWalks (SynthVoice& voice, float motionSoft, const SampleRateScale& rate = {}) noexcept;
