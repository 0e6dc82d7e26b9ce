#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

#include "engine/FastMath.h"
#include "engine/PresetRecord.h"
#include "engine/filters/RippleFilter.h"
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

/** The normal mode's second filter cutoff in Hz, before the Nyquist limit. */
inline float normalModeFilter2Cutoff (float env2Amount, float env2Value, float voiceCutoff, float aether,
                                      float lfo2Value, float rnd2Out) noexcept
{
    const auto movement = juce::jlimit (0.65f, 1.5f, 1.0f + 0.35f * lfo2Value + 0.12f * rnd2Out);
    return juce::jlimit (30.0f, 20000.0f,
                         ((1.55f * env2Amount + 0.75f) * env2Value + 0.52f) * voiceCutoff * (0.3f * aether + 0.8f)
                             * movement);
}

/** The third filter's "Clip". */
inline float softClipStage (float y) noexcept
{
    return fastTanh (1.18f * y) * 0.94f;
}

/** The drive-dependent saturation that ends the section in both modes. */
inline float voiceSaturation (float y, float driveNorm) noexcept
{
    return y + (fastTanh (y * (0.85f + 0.6f * driveNorm)) - y) * (0.15f + 0.4f * driveNorm);
}

/** Once per active voice and sample, outside the economy state: the mode's filter
    routing, then the drive saturation. Returns x unchanged while "filterBypass" is on. */
float processVoiceFilters (SynthVoice& voice, float x, const MacroSnapshot& snapshot, const VoiceFilterInputs& inputs,
                           const PresetRecord& patch, double sampleRate) noexcept;
