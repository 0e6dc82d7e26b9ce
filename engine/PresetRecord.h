/*
 * Holds one sound as a plain aggregate whose default member initializers make a
 * default-constructed record a complete sound. Its readers take only the fields they need: the
 * effects chain, for one, reads the chorus, delay and reverb settings straight from the record on
 * every block and limits each itself.
 */
#pragma once

#include <juce_core/juce_core.h>

/** One complete sound as a plain value: a name, a category and 118 typed settings.

    Every member name is also the setting's key in a preset file; 90 of them are
    also ids of host parameters. The record checks nothing: values outside a
    parameter's range can be stored, and every user limits a value where it uses it.
*/
struct PresetRecord
{
    /* A default-constructed record carries this name and category, so it is a usable sound without
       any file. */
    juce::String name { "Ethereal Horizons" };
    juce::String category { "All Pads" };

    float aether = 0.35f;
    float drift = 0.25f;
    float tone = 0.5f;
    float motion = 0.5f;
    float depth = 0.5f;
    float width = 0.5f;
    float space = 0.5f;
    float air = 0.5f;
    float warmth = 0.5f;
    bool infinite = false;
    bool breathe = false;
    bool chorus = true;
    bool ensemble = false;
    bool dimension = false;
    bool reverb = true;
    float chorusAmount = 0.64f;
    float ensembleAmount = 0.0f;
    float dimensionAmount = 0.0f;
    float reverbAmount = 0.68f;
    float sparkleAmount = 0.22f;
    float glowAmount = 0.28f;
    juce::int64 seed = 1;
    int waveType = 0;
    int osc2WaveType = 2;
    int osc2Coarse = 0;
    float pulseWidth = 0.5f;
    bool pwmEnabled = false;
    float osc1Fine = 0.0f;
    float osc2Fine = 0.0f;
    float oscMix = 0.52f;
    float gain = 0.78f;
    bool softClipEnabled = true;
    float attack = 1.35f;
    float decay = 1.2f;
    float sustain = 0.86f;
    float release = 3.2f;
    float velocityToAmp = 0.0f;
    float velocityToFilter = 0.0f;
    float cutoff = 3200.0f;
    float resonance = 0.16f;
    float filterEnvAmount = 0.12f;
    float filterDrive = 0.24f;
    float filterKeyTrack = 0.25f;
    bool filterBypass = false;
    int filterMode = 0;
    int filterModel = 0;
    int filterSlope = 1;
    float glideTime = 0.0f;
    float whiteNoiseMix = 0.02f;
    float pinkNoiseMix = 0.04f;
    float noiseColor = 0.5f;
    float noiseFilterCutoff = 9000.0f;
    int unisonVoices = 4;
    float unisonSpread = 14.0f;
    float unisonPhaseWidth = 0.42f;
    bool unisonRandomPhaseEnabled = true;
    /* In Hz. The effects chain limits it to 0.03..0.95 for each block and to 0..99 when a patch is
       applied; a non-finite value becomes the lower limit in both. */
    float chorusRate = 0.16f;
    /* Added to fixed shares of the chorus, ensemble and dimension amounts, the sum limited to
       0.05..0.95: with a chorus amount of 0.64 alone this gives 0.14 × 0.64 + 0.44 ≈ 0.53. */
    float chorusDepth = 0.44f;
    /* Scaled by the chorus amount into the share of chorus copy mixed back: 0.64 × 0.26 ≈ 0.166,
       well under the 0.78 cap. */
    float chorusMix = 0.26f;
    /* While false, the delay lines are neither read nor written. */
    bool delayEnabled = false;
    /* In seconds, limited to 0.04..1.2: 0.46 s at 48 kHz gives 22080 samples on the left and
       21417.6 on the right. */
    float delayTime = 0.46f;
    /* Limited to 0.05..0.62, so even 0 still feeds back 5%. */
    float delayFeedback = 0.28f;
    /* Limited to 0..0.34; at 0.001 or below, the delay stage is skipped. */
    float delayMix = 0.12f;
    /* Limited to 0.18..0.98 for each block, and to 0..1 when a patch is applied. */
    float reverbSize = 0.78f;
    /* Limited to 0.12..0.88 for each block, and to 0..1 when a patch is applied. */
    float reverbDamp = 0.48f;
    /* Multiplied by the reverb amount and capped at 0.7: 0.68 × 0.32 ≈ 0.22. */
    float reverbMix = 0.32f;
    float lfo1Rate = 0.08f;
    float lfo1Depth = 0.1f;
    int lfo1Target = 4;
    int lfo1Shape = 0;
    bool lfo2Enabled = false;
    float lfo2Rate = 0.1f;
    float lfo2Depth = 0.03f;
    int lfo2Target = 0;
    int lfo2Shape = 0;
    float lfo3Rate = 0.16f;
    float lfo3Depth = 0.08f;
    int lfo3Shape = 0;
    int engine1Mode = 1;
    int engine2Mode = 2;
    int engine3Mode = 1;
    float engine1Mix = 0.44f;
    float engine2Mix = 0.34f;
    float engine3Mix = 0.22f;
    float rnd1Rate = 0.18f;
    float rnd2Rate = 0.1f;
    float rnd3Rate = 0.06f;
    float rnd1Depth = 0.2f;
    float rnd2Depth = 0.14f;
    float rnd3Depth = 0.1f;
    int filter1Mode = 3;
    int filter2Mode = 1;
    int filter3Mode = 2;
    float env2Attack = 0.35f;
    float env2Decay = 0.6f;
    float env2Sustain = 0.72f;
    float env2Release = 1.8f;
    float env3Attack = 1.2f;
    float env3Decay = 0.9f;
    float env3Sustain = 0.66f;
    float env3Release = 2.9f;
    int auraCharacter = 0;
    float auraAmount = 0.18f;
    float auraMorph = 0.18f;
    float auraRate = 0.045f;
    float harmonicGlowAmount = 0.12f;
    float harmonicTilt = 0.5f;
    float airTextureAmount = 0.14f;
    float airTextureColor = 0.44f;
    float env2Amount = 0.22f;
    float env2Rate = 0.26f;
    float env3Amount = 0.18f;
    float env3Rate = 0.15f;
    float internalMotion1 = 0.14f;
    float internalMotion2 = 0.1f;
    float internalMotion3 = 0.12f;
    float slowDriftAmount = 0.1f;
    float voiceVariation = 0.12f;
};
