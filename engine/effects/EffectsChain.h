#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/PresetRecord.h"

/** The four effect amounts of a block, each 0 while its switch is off. */
struct EffectAmounts
{
    float chorus = 0.0f;
    float ensemble = 0.0f;
    float dimension = 0.0f;
    float reverb = 0.0f;
};

/** Finishes every rendered block on channels 0 and 1: band saturation, chorus (with the
    ensemble and dimension), delay, reverb. Further channels are left alone. */
class EffectsChain
{
public:
    /** Sizes the scratch buffer and prepares the chorus, delay lines and reverb; clears their memories. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears every effect memory (saturation states, chorus, delay lines, reverb); keeps the settings. */
    void reset();
    /** Settings the chorus and reverb accept until the first block sets its own. */
    void applyPatch (const PresetRecord& patch);

    /** Finishes a rendered block in place. */
    void process (juce::AudioBuffer<float>& buffer, const PresetRecord& patch, const EffectAmounts& amounts) noexcept;

    void processBandSaturation (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void processModulationStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                 const EffectAmounts& amounts, const PresetRecord& patch) noexcept;
    void processDelayStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                            const PresetRecord& patch) noexcept;
    void processReverbStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                             const EffectAmounts& amounts, const PresetRecord& patch) noexcept;

    double sampleRate = 44100.0;
    int effectsChannels = 0; // channels the chorus and delay lines are prepared for; 0 until prepared

    float satLowLeft = 0.0f, satLowRight = 0.0f, satMidLeft = 0.0f, satMidRight = 0.0f;
    juce::dsp::Chorus<float> chorus;
    juce::dsp::DelayLine<float> delayLeft { 192000 };
    juce::dsp::DelayLine<float> delayRight { 192000 };
    juce::Reverb reverb;
    juce::Reverb::Parameters reverbParameters;
    juce::AudioBuffer<float> effectsBuffer;
};
