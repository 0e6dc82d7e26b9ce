/*
 * Exercises the two-way link between the parameter tree and currentPatch.
 * updatePatchFromParameters copies host parameters into their record fields, converting floats,
 * integer steps, choice indices and switches. It leaves preset-only settings and the name
 * untouched. The getters fall back on unknown ids or non-finite raw values. The setters clamp and
 * snap through the parameter's range inside a single begin/end gesture. setPlain moves a parameter
 * the way a host does, through its normalised value.
 */
#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

#include <limits>

namespace
{
/** Records what the host would see of one parameter: gestures and values, in order. */
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    // Events are kept in arrival order: "begin", "end", or "value" followed by the new normalised
    // value.
    std::vector<juce::String> events;

    void parameterValueChanged (int, float newValue) override { events.push_back ("value " + juce::String (newValue)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
};

class PatchSyncTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    NimbrelAudioProcessor processor;

    // Dereferences without a check, so it is only given ids known to exist.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }

    void setPlain (const juce::String& id, float plain)
    {
        auto& p = parameter (id);
        // Converting through the parameter's range places, for example, cutoff 1234 at its
        // normalised position, and the raw value then reads back 1234.
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    // Reads the plain value the tree holds in its atomic for the engine.
    float raw (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }
};
} // namespace

TEST_F (PatchSyncTest, CopyConvertsEachKindIntoTheRecord)
{
    setPlain ("unisonVoices", 7.0f);
    setPlain ("osc2Coarse", -12.0f);
    // For choices and switches, the plain value is the label index or 0/1.
    setPlain ("waveType", 3.0f);   // "Square"
    setPlain ("filter3Mode", 0.0f); // "Off"
    setPlain ("cutoff", 1234.0f);
    setPlain ("lfo2Enabled", 1.0f);
    setPlain ("softClipEnabled", 0.0f);

    processor.updatePatchFromParameters();

    const auto& patch = processor.currentPatch;
    EXPECT_EQ (patch.unisonVoices, 7);
    EXPECT_EQ (patch.osc2Coarse, -12);
    EXPECT_EQ (patch.waveType, 3);
    EXPECT_EQ (patch.filter3Mode, 0);
    EXPECT_FLOAT_EQ (patch.cutoff, 1234.0f);
    EXPECT_TRUE (patch.lfo2Enabled);
    EXPECT_FALSE (patch.softClipEnabled);
}

TEST_F (PatchSyncTest, CopyLeavesPresetOnlySettingsNameAndDirectControlsAlone)
{
    auto& patch = processor.currentPatch;
    // These fields are set away from their defaults, so any overwrite by the copy would show.
    patch.seed = 987654321012345LL;
    patch.glideTime = 0.3f;
    patch.name = "Kept";
    patch.auraMorph = 0.77f;
    const auto before = patch;

    setPlain ("output", 0.1f);
    setPlain ("orvastMode", 1.0f);
    processor.updatePatchFromParameters();

    EXPECT_EQ (patch.seed, before.seed);
    EXPECT_EQ (patch.glideTime, before.glideTime);
    EXPECT_EQ (patch.name, "Kept");
    EXPECT_EQ (patch.auraMorph, before.auraMorph);
}

TEST_F (PatchSyncTest, BoolThresholdIsInclusive)
{
    // Exactly 0.5 reads as on and just below reads as off. Each fallback is the opposite of the
    // expected answer, so neither check can pass by falling back.
    setPlain ("tone", 0.5f);
    EXPECT_TRUE (processor.getBoolParameterValue ("tone", false));
    setPlain ("tone", 0.499f);
    EXPECT_FALSE (processor.getBoolParameterValue ("tone", true));

    setPlain ("reverb", 1.0f);
    EXPECT_TRUE (processor.getBoolParameterValue ("reverb", false));
}

TEST_F (PatchSyncTest, GettersFallBackForUnknownIds)
{
    EXPECT_FLOAT_EQ (processor.getFloatParameterValue ("noSuchParameter", 0.3f), 0.3f);
    EXPECT_TRUE (processor.getBoolParameterValue ("noSuchParameter", true));
    // A known id returns the live raw value, not the fallback of -1.
    EXPECT_FLOAT_EQ (processor.readRawParameter (ParamId::cutoff, -1.0f), raw ("cutoff"));
}

TEST_F (PatchSyncTest, SetterSnapsLimitsAndSendsOneGesture)
{
    struct Case
    {
        const char* id;
        float value;
        float expectedPlain;
    };
    // Cutoff clamps to 20 to 20000, and attack snaps 1.35049 onto its 0.001 grid at 1.35. Choices
    // and integer steps round, and filter2Mode's four labels cap 9 at index 3. whiteNoiseMix snaps
    // 0.12346 to 0.1235.
    const Case cases[] = {
        { "cutoff", 50000.0f, 20000.0f },    { "cutoff", -3.0f, 20.0f },
        { "attack", 1.35049f, 1.35f },        { "unisonVoices", 7.4f, 7.0f },
        { "waveType", 3.2f, 3.0f },           { "filter2Mode", 9.0f, 3.0f },
        { "osc2Coarse", -12.0f, -12.0f },     { "whiteNoiseMix", 0.12346f, 0.1235f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.value));
        GestureRecorder recorder;
        auto& p = parameter (c.id);
        // The recorder is local to the iteration, so it is removed before it goes out of scope.
        p.addListener (&recorder);
        processor.setFloatParameter (c.id, c.value);
        p.removeListener (&recorder);

        // One begin, at most one value and one end: two events when no value change is reported,
        // three otherwise.
        ASSERT_GE (recorder.events.size(), 2u);
        EXPECT_EQ (recorder.events.front(), "begin");
        EXPECT_EQ (recorder.events.back(), "end");
        EXPECT_LE (recorder.events.size(), 3u);
        // The tolerance is relative with a floor of 1e-4, for example 2 for 20000.
        EXPECT_NEAR (raw (c.id), c.expectedPlain, 1.0e-4f * std::max (1.0f, std::abs (c.expectedPlain)));
    }
}

TEST_F (PatchSyncTest, BoolSetterSetsNormalisedExtremes)
{
    processor.setBoolParameter ("delayEnabled", true);
    EXPECT_EQ (parameter ("delayEnabled").getValue(), 1.0f);
    processor.setBoolParameter ("delayEnabled", false);
    EXPECT_EQ (parameter ("delayEnabled").getValue(), 0.0f);
}

TEST_F (PatchSyncTest, UnknownIdsAndNonFiniteValuesStartNoGesture)
{
    GestureRecorder recorder;
    auto& cutoff = parameter ("cutoff");
    cutoff.addListener (&recorder);
    const auto before = raw ("cutoff");

    processor.setFloatParameter ("noSuchParameter", 1.0f);
    processor.setBoolParameter ("noSuchParameter", true);
    // Unknown ids are refused before any gesture starts, and so are NaN and both infinities.
    processor.setFloatParameter ("cutoff", std::numeric_limits<float>::quiet_NaN());
    processor.setFloatParameter ("cutoff", std::numeric_limits<float>::infinity());
    processor.setFloatParameter ("cutoff", -std::numeric_limits<float>::infinity());

    cutoff.removeListener (&recorder);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (raw ("cutoff"), before);
}

TEST_F (PatchSyncTest, NonFiniteRawValueKeepsTheSettingAndReturnsTheFallback)
{
    // A host could hand JUCE anything; the engine must never see it.
    auto* rawCutoff = processor.parameters.getRawParameterValue ("cutoff");
    auto* rawReverb = processor.parameters.getRawParameterValue ("reverb");
    // These record values differ from the parameter defaults, so any write taken from the
    // non-finite raw values would show.
    processor.currentPatch.cutoff = 777.0f;
    processor.currentPatch.reverb = false;
    rawCutoff->store (std::numeric_limits<float>::quiet_NaN());
    rawReverb->store (std::numeric_limits<float>::infinity());

    processor.updatePatchFromParameters();

    EXPECT_EQ (processor.currentPatch.cutoff, 777.0f);
    EXPECT_FALSE (processor.currentPatch.reverb);
    EXPECT_EQ (processor.getFloatParameterValue ("cutoff", 1.5f), 1.5f);
    // Infinity would pass the 0.5 threshold, yet the getter returns the fallback false.
    EXPECT_FALSE (processor.getBoolParameterValue ("reverb", false));
    EXPECT_EQ (processor.readRawParameter (ParamId::cutoff, 2.5f), 2.5f);
}

TEST_F (PatchSyncTest, ChoiceIndexIsThePlainValueOfTheNormalisedOneAtEveryStep)
{
    // Normalised values as a host may send them: between the steps too, where the nearest
    // index is taken. The index read must be the one the parameter's own range gives.
    struct Case
    {
        const char* id;
        // A pointer to member lets one loop reach each choice's int field in the record.
        int PresetRecord::*setting;
    };

    const Case cases[] = {
        { "waveType", &PresetRecord::waveType },       { "osc2WaveType", &PresetRecord::osc2WaveType },
        { "lfo1Shape", &PresetRecord::lfo1Shape },     { "lfo2Shape", &PresetRecord::lfo2Shape },
        { "lfo3Shape", &PresetRecord::lfo3Shape },     { "engine1Mode", &PresetRecord::engine1Mode },
        { "engine2Mode", &PresetRecord::engine2Mode }, { "engine3Mode", &PresetRecord::engine3Mode },
        { "filter1Mode", &PresetRecord::filter1Mode }, { "filter2Mode", &PresetRecord::filter2Mode },
        { "filter3Mode", &PresetRecord::filter3Mode },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        const auto& range = p.getNormalisableRange();

        // Sends 201 normalised values from 0 to 1 in steps of 0.005. With waveType's five labels
        // the plain range is 0 to 4, so step 26 sends 0.13, which is plain 0.52 and index 1.
        for (int step = 0; step <= 200; ++step)
        {
            p.setValueNotifyingHost ((float) step / 200.0f);
            // -1 is not a valid index, so a copy that skips this field fails.
            processor.currentPatch.*c.setting = -1;
            processor.updatePatchFromParameters();

            // Built from what the parameter holds after the set, through its own range, rather
            // than from the value sent.
            const auto expected = juce::roundToInt (range.snapToLegalValue (range.convertFrom0to1 (p.getValue())));
            // ASSERT stops at the first wrong step instead of reporting up to 201 failures for
            // each choice.
            ASSERT_EQ (processor.currentPatch.*c.setting, expected) << c.id << " at " << step;
        }
    }
}
