#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

#include "engine/PresetRecord.h"
#include "engine/filters/FilterSectionSteps.h"
#include "engine/filters/RippleSettings.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/voice/SynthVoice.h"

/** The per-sample values the voice filter section reads besides the voice and the snapshot. */
struct VoiceFilterInputs
{
    float env2Value = 0.0f;         // this sample's ENV2 output
    float lfo2Value = 0.0f;         // smoothed LFO2
    float rnd2Out = 0.0f;           // RND2 after its depth
    float resonanceCeiling = 2.35f; // 1.65 with the ladder model selected, else 2.35
    float rippleNormalSmoothing = 0.09f, rippleOrvastSmoothing = 0.16f; // the ripple's feedback at the running rate
    const RippleCoefficientTable* rippleCoefficients = nullptr;           // the ripple's all-pass stages at that rate
};

/** Once per active voice and sample, outside the economy state: the mode's filter
    routing, then the drive saturation. Returns x unchanged while "filterBypass" is on. */
float processVoiceFilters (SynthVoice& voice, float x, const MacroSnapshot& snapshot, const VoiceFilterInputs& inputs,
                           const PresetRecord& patch, double sampleRate) noexcept;
