/*
 * Builds the host parameter layout. Each helper wraps one value in a JUCE float, choice or switch
 * parameter and appends it to a list of owned pointers, and createParameterLayout calls them once
 * per parameter before handing the list to the value tree state. The id strings given here are the
 * keys everything else uses: the processor resolves its cached atomics by them, the string getters
 * and setters look them up, and a restored state matches its saved PARAM elements against them, so
 * a renamed id loses that value from old states. All ranges are linear, with no skew.
 */
#include "processor/ParameterLayout.h"

// Adds a range from minValue to maxValue on a grid of step counted from minValue. The host sees
// the normalised position on that range, while the tree and the raw atomic hold the plain value:
// cutoff at 3200 on 20..20000 sits at (3200 - 20) / 19980, about 0.159. Every id gets version hint
// 0.
void addFloatParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                        float minValue, float maxValue, float step, float defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                                 juce::NormalisableRange<float> (minValue, maxValue, step),
                                                                 defaultValue));
}

// The plain value is the index into labels, 0 to labels.size() - 1. Only that index is stored and
// read back (readChoiceIndex rounds the raw value), so reordering or inserting labels changes what
// every saved state means.
void addChoiceParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                         const juce::StringArray& labels, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, labels,
                                                                  defaultIndex));
}

// Plain and normalised values are both 0 or 1; the readers treat anything at 0.5 or above as on.
void addBoolParameter (ParameterList& list, const juce::String& id, const juce::String& name, bool defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue));
}

// A parameter's place here is its place in the host's list; moving a line reorders what hosts
// show, but the plug-in's own saved state is matched by id and stays readable.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    ParameterList list;
    // Matches the number of calls below; adding a parameter past it only regrows the vector.
    list.reserve (92);

    addFloatParameter (list, "aether", "Aether", 0.0f, 1.0f, 0.001f, 0.35f);
    addFloatParameter (list, "drift", "Drift", 0.0f, 1.0f, 0.001f, 0.25f);
    addFloatParameter (list, "tone", "Tone", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "motion", "Motion", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "depth", "Depth", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "width", "Width", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "space", "Space", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "air", "Air", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "warmth", "Warmth", 0.0f, 1.0f, 0.001f, 0.5f);
    // updatePatchFromParameters copies no patch field from this one; the processor keeps the
    // control's last value and the gain worked out from it.
    addFloatParameter (list, "output", "Output", 0.0f, 1.0f, 0.001f, 7.0f / 11.0f); // -3 dB
    // readEffectAmounts gives each of these four as 0 while its switch (chorus, ensemble,
    // dimension, reverb) is off, so the 0.64 default reaches the engine only because chorus starts
    // on.
    addFloatParameter (list, "chorusAmount", "Chorus Amount", 0.0f, 1.0f, 0.001f, 0.64f);
    addFloatParameter (list, "ensembleAmount", "Ensemble Amount", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "dimensionAmount", "Dimension Amount", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "reverbAmount", "Reverb Amount", 0.0f, 1.0f, 0.001f, 0.68f);
    addFloatParameter (list, "sparkleAmount", "Sparkle Amount", 0.0f, 1.0f, 0.001f, 0.22f);
    addFloatParameter (list, "glowAmount", "Glow Amount", 0.0f, 1.0f, 0.001f, 0.28f);
    addChoiceParameter (list, "waveType", "Wave Type", { "Morph", "Saw", "Tri", "Square", "Blend" }, 0);
    addChoiceParameter (list, "osc2WaveType", "Osc2 Wave", { "Morph", "Saw", "Tri", "Square", "Blend" }, 2);
    // Step 1 keeps the value whole, and updatePatchFromParameters still rounds it into an int
    // field, so a raw -3.0 becomes -3.
    addFloatParameter (list, "osc2Coarse", "Osc2 Coarse", -24.0f, 24.0f, 1.0f, 0.0f);
    addFloatParameter (list, "osc1Fine", "Osc1 Fine", -12.0f, 12.0f, 0.01f, 0.0f);
    addFloatParameter (list, "osc2Fine", "Osc2 Fine", -12.0f, 12.0f, 0.01f, 0.0f);
    addFloatParameter (list, "oscMix", "Osc Mix", 0.0f, 1.0f, 0.001f, 0.52f);
    addFloatParameter (list, "gain", "Gain", 0.0f, 1.0f, 0.001f, 0.78f);
    // The noise mixes use a 0.0001 grid, finer than the other 0..1 controls: setFloatParameter
    // keeps 0.0234 here, where a 0.001 grid would snap it to 0.023.
    addFloatParameter (list, "whiteNoiseMix", "White Mix", 0.0f, 1.0f, 0.0001f, 0.02f);
    addFloatParameter (list, "pinkNoiseMix", "Pink Mix", 0.0f, 1.0f, 0.0001f, 0.04f);
    addFloatParameter (list, "noiseColor", "Noise Color", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "noiseFilterCutoff", "Noise Cutoff", 20.0f, 20000.0f, 1.0f, 9000.0f);
    // Whole counts from 1 to 16; updatePatchFromParameters rounds and clamps again to 1..16 before
    // the int patch field takes it.
    addFloatParameter (list, "unisonVoices", "Unison Voices", 1.0f, 16.0f, 1.0f, 4.0f);
    addFloatParameter (list, "unisonSpread", "Unison Spread", 0.0f, 34.0f, 0.01f, 14.0f);
    addFloatParameter (list, "attack", "Amp Attack", 0.001f, 12.0f, 0.001f, 1.35f);
    addFloatParameter (list, "decay", "Amp Decay", 0.001f, 12.0f, 0.001f, 1.2f);
    addFloatParameter (list, "sustain", "Amp Sustain", 0.0f, 1.0f, 0.001f, 0.86f);
    addFloatParameter (list, "release", "Amp Release", 0.01f, 20.0f, 0.001f, 3.2f);
    addFloatParameter (list, "velocityToAmp", "Vel->Amp", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "velocityToFilter", "Vel->Filter", 0.0f, 1.0f, 0.001f, 0.0f);
    // Linear from 20 to 20000 in steps of 1, so half the host's normalised travel covers 20 to
    // 10010 and the other half 10010 to 20000.
    addFloatParameter (list, "cutoff", "Cutoff", 20.0f, 20000.0f, 1.0f, 3200.0f);
    addFloatParameter (list, "resonance", "Resonance", 0.01f, 2.0f, 0.001f, 0.16f);
    addFloatParameter (list, "filterEnvAmount", "Filter Env Amount", 0.0f, 1.0f, 0.001f, 0.12f);
    addFloatParameter (list, "filterDrive", "Filter Drive", 0.0f, 5.0f, 0.001f, 0.24f);
    addFloatParameter (list, "filterKeyTrack", "Filter Keytrack", 0.0f, 1.0f, 0.001f, 0.25f);
    addFloatParameter (list, "delayTime", "Delay Time", 0.02f, 1.2f, 0.001f, 0.46f);
    addFloatParameter (list, "delayFeedback", "Delay Feedback", 0.0f, 0.9f, 0.001f, 0.28f);
    addFloatParameter (list, "delayMix", "Delay Mix", 0.0f, 0.7f, 0.001f, 0.12f);
    addFloatParameter (list, "chorusRate", "Chorus Rate", 0.01f, 1.2f, 0.001f, 0.16f);
    addFloatParameter (list, "chorusDepth", "Chorus Depth", 0.0f, 1.0f, 0.001f, 0.44f);
    addFloatParameter (list, "chorusMix", "Chorus Mix", 0.0f, 1.0f, 0.001f, 0.26f);
    addFloatParameter (list, "reverbSize", "Reverb Size", 0.0f, 1.0f, 0.001f, 0.78f);
    addFloatParameter (list, "reverbDamp", "Reverb Damp", 0.0f, 1.0f, 0.001f, 0.48f);
    addFloatParameter (list, "reverbMix", "Reverb Mix", 0.0f, 1.0f, 0.001f, 0.32f);
    addFloatParameter (list, "lfo1Rate", "LFO1 Rate", 0.001f, 20.0f, 0.001f, 0.08f);
    addFloatParameter (list, "lfo1Depth", "LFO1 Depth", 0.0f, 1.0f, 0.001f, 0.1f);
    addChoiceParameter (list, "lfo1Shape", "LFO1 Shape", { "Sine", "Triangle", "Saw", "Stepped" }, 0);
    addBoolParameter (list, "lfo2Enabled", "LFO2 Enabled", false);
    addFloatParameter (list, "lfo2Rate", "LFO2 Rate", 0.001f, 20.0f, 0.001f, 0.1f);
    addFloatParameter (list, "lfo2Depth", "LFO2 Depth", 0.0f, 1.0f, 0.001f, 0.03f);
    addChoiceParameter (list, "lfo2Shape", "LFO2 Shape", { "Sine", "Triangle", "Saw", "Stepped" }, 0);
    addFloatParameter (list, "lfo3Rate", "LFO3 Rate", 0.001f, 20.0f, 0.001f, 0.16f);
    addFloatParameter (list, "lfo3Depth", "LFO3 Depth", 0.0f, 1.0f, 0.001f, 0.08f);
    addChoiceParameter (list, "lfo3Shape", "LFO3 Shape", { "Sine", "Triangle", "Saw", "Stepped" }, 0);
    addFloatParameter (list, "env2Attack", "ENV2 Attack", 0.001f, 24.0f, 0.001f, 0.35f);
    addFloatParameter (list, "env2Decay", "ENV2 Decay", 0.001f, 24.0f, 0.001f, 0.6f);
    addFloatParameter (list, "env2Sustain", "ENV2 Sustain", 0.0f, 1.0f, 0.001f, 0.72f);
    addFloatParameter (list, "env2Release", "ENV2 Release", 0.001f, 30.0f, 0.001f, 1.8f);
    addFloatParameter (list, "env3Attack", "ENV3 Attack", 0.02f, 24.0f, 0.001f, 1.2f);
    addFloatParameter (list, "env3Decay", "ENV3 Decay", 0.03f, 24.0f, 0.001f, 0.9f);
    addFloatParameter (list, "env3Sustain", "ENV3 Sustain", 0.0f, 1.0f, 0.001f, 0.66f);
    addFloatParameter (list, "env3Release", "ENV3 Release", 0.08f, 30.0f, 0.001f, 2.9f);
    // Each engine slot has its own label list, so one index means a different mode per slot: index
    // 1 is Wavetable for ENG1, Modal for ENG2 and Air for ENG3.
    addChoiceParameter (list, "engine1Mode", "ENG1 Mode", { "Osc", "Wavetable", "Harmonic", "Texture", "Hybrid" }, 1);
    addChoiceParameter (list, "engine2Mode", "ENG2 Mode", { "Osc", "Modal", "Granular", "Harmonic", "Sub" }, 2);
    addChoiceParameter (list, "engine3Mode", "ENG3 Mode", { "Utility", "Air", "Shimmer", "Aura", "Hybrid" }, 1);
    addFloatParameter (list, "engine1Mix", "ENG1 Mix", 0.0f, 1.0f, 0.001f, 0.44f);
    addFloatParameter (list, "engine2Mix", "ENG2 Mix", 0.0f, 1.0f, 0.001f, 0.34f);
    addFloatParameter (list, "engine3Mix", "ENG3 Mix", 0.0f, 1.0f, 0.001f, 0.22f);
    addFloatParameter (list, "rnd1Rate", "RND1 Rate", 0.001f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "rnd2Rate", "RND2 Rate", 0.001f, 1.0f, 0.001f, 0.1f);
    addFloatParameter (list, "rnd3Rate", "RND3 Rate", 0.001f, 1.0f, 0.001f, 0.06f);
    addFloatParameter (list, "rnd1Depth", "RND1 Depth", 0.0f, 1.0f, 0.001f, 0.2f);
    addFloatParameter (list, "rnd2Depth", "RND2 Depth", 0.0f, 1.0f, 0.001f, 0.14f);
    addFloatParameter (list, "rnd3Depth", "RND3 Depth", 0.0f, 1.0f, 0.001f, 0.1f);
    addChoiceParameter (list, "filter1Mode", "FILT1 Mode", { "Off", "SVF", "Ladder", "Ripple" }, 3);
    addChoiceParameter (list, "filter2Mode", "FILT2 Mode", { "Off", "LP12", "BP", "HP" }, 1);
    addChoiceParameter (list, "filter3Mode", "FILT3 Mode", { "Off", "Clip", "Ladder Tone", "Allpass" }, 2);
    // infinite and breathe reach both the patch and the macro snapshot; chorus to reverb gate the
    // effect amounts; orvastMode is read only by computeMacroSnapshot, with false as its fallback.
    addBoolParameter (list, "infinite", "Infinite", false);
    addBoolParameter (list, "breathe", "Breathe", false);
    addBoolParameter (list, "chorus", "Chorus", true);
    addBoolParameter (list, "ensemble", "Ensemble", false);
    addBoolParameter (list, "dimension", "Dimension", false);
    addBoolParameter (list, "reverb", "Reverb", true);
    addBoolParameter (list, "delayEnabled", "Delay Enabled", false);
    addBoolParameter (list, "orvastMode", "Orvast Mode", false);
    addBoolParameter (list, "filterBypass", "Filter Bypass", false);
    addBoolParameter (list, "softClipEnabled", "Soft Clip", true);
    // Ownership of every parameter moves from the list into the layout, in list order.
    return { list.begin(), list.end() };
}
