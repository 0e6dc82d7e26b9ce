/*
 * Compares the processor's host parameters with hand-written tables. It checks their count, their
 * order against parameterIdStrings and their uniqueness. It then checks each float's range, step
 * and default, each choice's labels and default index, and each switch's default. Finally it
 * checks that a default PresetRecord holds the same value as every parameter that shares one of
 * its keys. Defaults are read as normalised values and mapped back through each parameter's own
 * range, so the tables are written in plain units.
 */
#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/RecordAccess.h"
#include "support/TestHome.h"

namespace
{
// One float row in plain units; every listed float is expected to be linear, since its skew is
// checked to be 1.
struct ParameterCase
{
    const char* id;
    const char* name;
    float minValue, maxValue, step, defaultValue;
};

// Rows whose range, step or default is easy to get wrong.
const ParameterCase floatCases[] = {
    { "aether", "Aether", 0.0f, 1.0f, 0.001f, 0.35f },
    // Declared as 7/11; JUCE snaps a float parameter's default onto its step grid.
    { "output", "Output", 0.0f, 1.0f, 0.001f, 0.636f },
    { "osc2Coarse", "Osc2 Coarse", -24.0f, 24.0f, 1.0f, 0.0f },
    { "osc1Fine", "Osc1 Fine", -12.0f, 12.0f, 0.01f, 0.0f },
    { "whiteNoiseMix", "White Mix", 0.0f, 1.0f, 0.0001f, 0.02f },
    { "pinkNoiseMix", "Pink Mix", 0.0f, 1.0f, 0.0001f, 0.04f },
    { "noiseFilterCutoff", "Noise Cutoff", 20.0f, 20000.0f, 1.0f, 9000.0f },
    { "unisonVoices", "Unison Voices", 1.0f, 16.0f, 1.0f, 4.0f },
    { "unisonSpread", "Unison Spread", 0.0f, 34.0f, 0.01f, 14.0f },
    { "attack", "Amp Attack", 0.001f, 12.0f, 0.001f, 1.35f },
    { "release", "Amp Release", 0.01f, 20.0f, 0.001f, 3.2f },
    { "velocityToAmp", "Vel->Amp", 0.0f, 1.0f, 0.001f, 0.0f },
    { "cutoff", "Cutoff", 20.0f, 20000.0f, 1.0f, 3200.0f },
    { "resonance", "Resonance", 0.01f, 2.0f, 0.001f, 0.16f },
    { "filterDrive", "Filter Drive", 0.0f, 5.0f, 0.001f, 0.24f },
    { "delayTime", "Delay Time", 0.02f, 1.2f, 0.001f, 0.46f },
    { "delayFeedback", "Delay Feedback", 0.0f, 0.9f, 0.001f, 0.28f },
    { "delayMix", "Delay Mix", 0.0f, 0.7f, 0.001f, 0.12f },
    { "chorusRate", "Chorus Rate", 0.01f, 1.2f, 0.001f, 0.16f },
    { "lfo1Rate", "LFO1 Rate", 0.001f, 20.0f, 0.001f, 0.08f },
    { "env2Release", "ENV2 Release", 0.001f, 30.0f, 0.001f, 1.8f },
    { "env3Attack", "ENV3 Attack", 0.02f, 24.0f, 0.001f, 1.2f },
    { "env3Decay", "ENV3 Decay", 0.03f, 24.0f, 0.001f, 0.9f },
    { "env3Release", "ENV3 Release", 0.08f, 30.0f, 0.001f, 2.9f },
    { "rnd1Rate", "RND1 Rate", 0.001f, 1.0f, 0.001f, 0.18f },
};

// Labels are listed in index order; defaultIndex is the plain default after rounding.
struct ChoiceCase
{
    const char* id;
    const char* name;
    std::vector<const char*> labels;
    int defaultIndex;
};

const std::vector<ChoiceCase> choiceCases = {
    { "waveType", "Wave Type", { "Morph", "Saw", "Tri", "Square", "Blend" }, 0 },
    { "osc2WaveType", "Osc2 Wave", { "Morph", "Saw", "Tri", "Square", "Blend" }, 2 },
    { "lfo1Shape", "LFO1 Shape", { "Sine", "Triangle", "Saw", "Stepped" }, 0 },
    { "lfo2Shape", "LFO2 Shape", { "Sine", "Triangle", "Saw", "Stepped" }, 0 },
    { "lfo3Shape", "LFO3 Shape", { "Sine", "Triangle", "Saw", "Stepped" }, 0 },
    { "engine1Mode", "ENG1 Mode", { "Osc", "Wavetable", "Harmonic", "Texture", "Hybrid" }, 1 },
    { "engine2Mode", "ENG2 Mode", { "Osc", "Modal", "Granular", "Harmonic", "Sub" }, 2 },
    { "engine3Mode", "ENG3 Mode", { "Utility", "Air", "Shimmer", "Aura", "Hybrid" }, 1 },
    { "filter1Mode", "FILT1 Mode", { "Off", "SVF", "Ladder", "Ripple" }, 3 },
    { "filter2Mode", "FILT2 Mode", { "Off", "LP12", "BP", "HP" }, 1 },
    { "filter3Mode", "FILT3 Mode", { "Off", "Clip", "Ladder Tone", "Allpass" }, 2 },
};

const std::vector<std::pair<const char*, bool>> boolDefaults = {
    { "lfo2Enabled", false }, { "infinite", false }, { "breathe", false }, { "chorus", true },
    { "ensemble", false },    { "dimension", false }, { "reverb", true },  { "delayEnabled", false },
    { "orvastMode", false },  { "filterBypass", false }, { "softClipEnabled", true },
};

// Maps the normalised default back into plain units. For example, cutoff's 3200 on a range of 20
// to 20000 is held as about 0.159 and comes back as 3200.
float defaultPlainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

class ParameterLayoutTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    NimbrelAudioProcessor processor;

    // Throwing on an unknown id makes a misspelt table row fail its test under its own name
    // instead of dereferencing null.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("missing parameter ") + id);
        return *p;
    }
};
} // namespace

TEST_F (ParameterLayoutTest, NinetyTwoDistinctParametersInTableOrder)
{
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), numHostParameters);

    std::set<juce::String> seen;
    for (int i = 0; i < list.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, juce::String (parameterIdStrings[i])) << "at index " << i;
        EXPECT_EQ (withId->getVersionHint(), 0);
        // insert reports false for an id already in the set, which flags duplicates.
        EXPECT_TRUE (seen.insert (withId->paramID).second) << "duplicate " << withId->paramID;
    }

    // The loop only compares the list with the table, so a reordered table would still pass it;
    // these lines pin the first, tenth and last ids by name.
    EXPECT_EQ (juce::String (parameterIdStrings[0]), "aether");
    EXPECT_EQ (juce::String (parameterIdStrings[9]), "output");
    EXPECT_EQ (juce::String (parameterIdStrings[91]), "softClipEnabled");
}

TEST_F (ParameterLayoutTest, FloatRangesStepsAndDefaults)
{
    for (const auto& c : floatCases)
    {
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&parameter (c.id));
        ASSERT_NE (p, nullptr);
        // A maximum length of 100 keeps names from being shortened before the comparison.
        EXPECT_EQ (p->getName (100), juce::String (c.name));
        EXPECT_FLOAT_EQ (p->range.start, c.minValue);
        EXPECT_FLOAT_EQ (p->range.end, c.maxValue);
        EXPECT_FLOAT_EQ (p->range.interval, c.step);
        EXPECT_FLOAT_EQ (p->range.skew, 1.0f);
        EXPECT_FALSE (p->range.symmetricSkew);
        // The tolerance is one millionth of the default, with a floor of 1e-6; cutoff's 3200
        // allows 0.0032.
        EXPECT_NEAR (defaultPlainValue (*p), c.defaultValue, 1.0e-6f * std::max (1.0f, c.defaultValue));
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getLabel(), juce::String());
    }
}

TEST_F (ParameterLayoutTest, ChoiceLabelsAndDefaults)
{
    for (const auto& c : choiceCases)
    {
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::AudioParameterChoice*> (&parameter (c.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), juce::String (c.name));
        ASSERT_EQ (p->choices.size(), (int) c.labels.size());
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ (p->choices[(int) i], juce::String (c.labels[i]));
        // A choice's default comes back as a plain float and is rounded to its label index.
        EXPECT_EQ (juce::roundToInt (defaultPlainValue (*p)), c.defaultIndex);
    }
}

TEST_F (ParameterLayoutTest, BoolDefaults)
{
    for (const auto& [id, expected] : boolDefaults)
    {
        SCOPED_TRACE (id);
        auto* p = dynamic_cast<juce::AudioParameterBool*> (&parameter (id));
        ASSERT_NE (p, nullptr);
        // A switch's default is normalised; a value of at least 0.5 is read as on.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue() >= 0.5f, expected);
    }
}

TEST_F (ParameterLayoutTest, DefaultRecordEqualsEverySharedParameterDefault)
{
    const PresetRecord record;
    int shared = 0;

    for (const auto& key : getAllPresetKeys())
    {
        auto* p = processor.parameters.getParameter (key);
        // Preset keys without a host parameter, such as seed and glideTime, are skipped and not
        // counted.
        if (p == nullptr)
            continue;

        ++shared;
        const auto expected = *getSettingByKey (record, key);
        // JUCE's raw values may differ from the record's literals by an ulp.
        EXPECT_NEAR (defaultPlainValue (*p), expected, std::abs (expected) * 1.0e-6 + 1.0e-7) << key;
    }

    // 90 of the 118 preset keys have a parameter; the other 28 are held only by the record.
    EXPECT_EQ (shared, 90);
    EXPECT_EQ (processor.parameters.getParameter ("seed"), nullptr);
    EXPECT_EQ (processor.parameters.getParameter ("glideTime"), nullptr);
}

// PresetRecord behaves as a plain value. Its defaults are spot-checked, and a copy can be changed,
// even to out-of-range values, without touching the original.
TEST (SoundRecord, DefaultValuesAndIndependentCopies)
{
    const PresetRecord record;
    EXPECT_EQ (record.name, "Ethereal Horizons");
    EXPECT_EQ (record.category, "All Pads");
    EXPECT_EQ (record.unisonVoices, 4);
    EXPECT_EQ (record.seed, 1);
    EXPECT_EQ (record.cutoff, 3200.0f);
    EXPECT_EQ (record.lfo1Target, 4);
    EXPECT_EQ (record.filter1Mode, 3);
    EXPECT_EQ (record.filterSlope, 1);
    EXPECT_EQ (record.auraRate, 0.045f);
    EXPECT_EQ (record.voiceVariation, 0.12f);
    EXPECT_EQ (getAllPresetKeys().size(), 118);

    auto copy = record;
    copy.name = "Changed";
    copy.unisonVoices = 40;
    copy.cutoff = -5.0f;
    EXPECT_EQ (record.name, "Ethereal Horizons");
    EXPECT_EQ (copy.unisonVoices, 40);
    EXPECT_EQ (copy.cutoff, -5.0f);
}
