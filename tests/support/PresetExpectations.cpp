/*
 * Checks preset records and host parameters against the values the parameters would round them to.
 * The settingAfterParameter overloads push a value through the parameter with the same id (to 0..1
 * and back), which snaps it to the step grid and clamps it to the range. The two expect functions
 * expand NIMBREL_PRESET_SETTINGS once per setting member, and the member's own name serves as the
 * parameter id. Each comparison picks an overload by the member's type. The file also defines the
 * expected parameter order and a sorted list of user preset names.
 */
#include "support/PresetExpectations.h"

#include "presets/PresetKeys.h"

#include <cmath>

namespace
{
const juce::RangedAudioParameter* findParameter (const NimbrelAudioProcessor& processor, const char* key)
{
    return processor.parameters.getParameter (key);
}

float tolerance (float value)
{
    // The tolerance is relative, with a floor of 1e-5. A value of 0.5 allows 1e-5, while 2000
    // allows 0.02.
    return 1.0e-5f * std::max (1.0f, std::abs (value));
}

void expectSetting (const NimbrelAudioProcessor& processor, const char* key, float source, float actual)
{
    // A value through a parameter may differ from its grid point by rounding; one without
    // a parameter must come through untouched.
    if (findParameter (processor, key) != nullptr)
    {
        const auto expected = settingAfterParameter (processor, key, source);
        EXPECT_NEAR (actual, expected, tolerance (expected)) << key;
    }
    else
    {
        EXPECT_EQ (actual, source) << key;
    }
}

// The template handles int, bool and int64 members. These must match exactly once passed through
// settingAfterParameter.
template <typename T>
void expectSetting (const NimbrelAudioProcessor& processor, const char* key, T source, T actual)
{
    EXPECT_EQ (actual, settingAfterParameter (processor, key, source)) << key;
}
} // namespace

float settingAfterParameter (const NimbrelAudioProcessor& processor, const char* key, float value)
{
    // Example: for a parameter with range 0..1 and step 0.001, 0.12345 comes back as 0.123, and
    // 1.5 comes back as 1.
    if (auto* parameter = findParameter (processor, key))
        return parameter->convertFrom0to1 (parameter->convertTo0to1 (value));

    return value;
}

int settingAfterParameter (const NimbrelAudioProcessor& processor, const char* key, int value)
{
    // A value that comes back as a float, such as 1.9999999, rounds to the nearest int, here 2.
    if (auto* parameter = findParameter (processor, key))
        return (int) std::lround (parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) value)));

    return value;
}

// bool and int64 settings are returned unchanged, whether or not a parameter has the same id.
bool settingAfterParameter (const NimbrelAudioProcessor&, const char*, bool value)
{
    return value;
}

juce::int64 settingAfterParameter (const NimbrelAudioProcessor&, const char*, juce::int64 value)
{
    return value;
}

void expectSettingsAfterParameters (const NimbrelAudioProcessor& processor,
                                    const PresetRecord& source,
                                    const PresetRecord& actual)
{
// The stringised member name is the key, so a setting only finds its parameter when the parameter
// id spells the member name exactly.
#define NIMBREL_EXPECT_SETTING(Kind, key) \
    expectSetting (processor, #key, source.key, actual.key);
    NIMBREL_PRESET_SETTINGS (NIMBREL_EXPECT_SETTING)
#undef NIMBREL_EXPECT_SETTING
}

void expectParametersHold (const NimbrelAudioProcessor& processor, const PresetRecord& source)
{
    // This is a generic lambda, so each setting's type picks its settingAfterParameter overload.
    // The result is cast to float, so a bool becomes 0 or 1. Settings with no raw parameter value
    // are skipped.
    const auto expectParameter = [&processor] (const char* key, auto value)
    {
        auto* raw = processor.parameters.getRawParameterValue (key);
        if (raw == nullptr)
            return;

        const auto expected = (float) settingAfterParameter (processor, key, value);
        EXPECT_NEAR (raw->load(), expected, tolerance (expected)) << key;
    };

#define NIMBREL_EXPECT_PARAMETER(Kind, key) expectParameter (#key, source.key);
    NIMBREL_PRESET_SETTINGS (NIMBREL_EXPECT_PARAMETER)
#undef NIMBREL_EXPECT_PARAMETER
}

// The parameter ids listed in the order a preset is expected to set them.
const std::vector<juce::String> presetParameterOrder {
    "aether", "drift", "tone", "motion", "depth", "width", "space", "air", "warmth",
    "chorusAmount", "ensembleAmount", "dimensionAmount", "reverbAmount", "sparkleAmount", "glowAmount",
    "waveType", "osc2WaveType", "osc2Coarse",
    "osc1Fine", "osc2Fine", "oscMix", "gain",
    "whiteNoiseMix", "pinkNoiseMix", "noiseColor", "noiseFilterCutoff",
    "unisonVoices", "unisonSpread",
    "attack", "decay", "sustain", "release",
    "velocityToAmp", "velocityToFilter",
    "cutoff", "resonance", "filterEnvAmount", "filterDrive", "filterKeyTrack",
    "delayTime", "delayFeedback", "delayMix",
    "chorusRate", "chorusDepth", "chorusMix",
    "reverbSize", "reverbDamp", "reverbMix",
    "lfo1Rate", "lfo1Depth", "lfo1Shape",
    "lfo2Rate", "lfo2Depth", "lfo2Shape",
    "lfo3Rate", "lfo3Depth", "lfo3Shape",
    "env2Attack", "env2Decay", "env2Sustain", "env2Release",
    "env3Attack", "env3Decay", "env3Sustain", "env3Release",
    "engine1Mode", "engine2Mode", "engine3Mode",
    "engine1Mix", "engine2Mix", "engine3Mix",
    "rnd1Rate", "rnd2Rate", "rnd3Rate",
    "rnd1Depth", "rnd2Depth", "rnd3Depth",
    "filter1Mode", "filter2Mode", "filter3Mode",
    "infinite", "breathe", "chorus", "ensemble", "dimension", "reverb", "delayEnabled",
    "filterBypass", "softClipEnabled", "lfo2Enabled",
};

juce::StringArray sortedUserPresetNames (const PresetLibrary& library)
{
    juce::StringArray names;
    for (const auto& preset : library.userPresets)
        names.add (preset.name);
    // false makes the sort case-sensitive and ordered by character code, so "Zed" sorts before
    // "alpha".
    names.sort (false);
    return names;
}
