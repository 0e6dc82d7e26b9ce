/*
 * Hosts the built plug-in through HostBench and checks what a host sees after loading. It checks
 * each parameter's text on factory preset 0 and that two parameters keep their defaults. It checks
 * that the preset renders audibly apart from the default parameters, and that the bench's state
 * restore reaches both the host's parameters and the sound. It also checks how the demo chord is
 * laid out. Each test takes fresh instances from load(), so tests share no plug-in state, while
 * rmsOfDifference and shortRender serve the render comparisons.
 */
#include "integration/HostedPlugin.h"

#include <cmath>

namespace
{
// Factory preset 0 ("Aurora Bloom") as a host shows it: the text of each of the 90
// parameters a preset sets, the preset's values on the parameters' steps.
const std::pair<const char*, const char*> firstPresetTexts[] = {
        { "Aether", "0.246" },
        { "Drift", "0.438" },
        { "Tone", "0.225" },
        { "Motion", "0.412" },
        { "Depth", "0.553" },
        { "Width", "0.944" },
        { "Space", "0.933" },
        { "Air", "0.411" },
        { "Warmth", "0.854" },
        { "Chorus Amount", "0.886" },
        { "Ensemble Amount", "0.441" },
        { "Dimension Amount", "0.642" },
        { "Reverb Amount", "1.000" },
        { "Sparkle Amount", "0.309" },
        { "Glow Amount", "0.357" },
        { "Wave Type", "Blend" },
        { "Osc2 Wave", "Saw" },
        { "Osc2 Coarse", "7" },
        { "Osc1 Fine", "-2.21" },
        { "Osc2 Fine", "4.97" },
        { "Osc Mix", "0.382" },
        { "Gain", "0.877" },
        { "White Mix", "0.0163" },
        { "Pink Mix", "0.0423" },
        { "Noise Color", "0.553" },
        { "Noise Cutoff", "10779" },
        { "Unison Voices", "4" },
        { "Unison Spread", "27.79" },
        { "Amp Attack", "2.114" },
        { "Amp Decay", "1.086" },
        { "Amp Sustain", "0.773" },
        { "Amp Release", "3.557" },
        { "Vel->Amp", "0.000" },
        { "Vel->Filter", "0.000" },
        { "Cutoff", "1354" },
        { "Resonance", "0.194" },
        { "Filter Env Amount", "0.306" },
        { "Filter Drive", "0.091" },
        { "Filter Keytrack", "0.386" },
        { "Delay Time", "0.460" },
        { "Delay Feedback", "0.280" },
        { "Delay Mix", "0.000" },
        { "Chorus Rate", "0.176" },
        { "Chorus Depth", "0.389" },
        { "Chorus Mix", "0.393" },
        { "Reverb Size", "0.815" },
        { "Reverb Damp", "0.718" },
        { "Reverb Mix", "0.506" },
        { "LFO1 Rate", "0.280" },
        { "LFO1 Depth", "0.137" },
        { "LFO1 Shape", "Saw" },
        { "LFO2 Enabled", "Off" },
        { "LFO2 Rate", "0.150" },
        { "LFO2 Depth", "0.000" },
        { "LFO2 Shape", "Triangle" },
        { "LFO3 Rate", "0.346" },
        { "LFO3 Depth", "0.226" },
        { "LFO3 Shape", "Sine" },
        { "ENV2 Attack", "0.473" },
        { "ENV2 Decay", "1.666" },
        { "ENV2 Sustain", "0.611" },
        { "ENV2 Release", "3.172" },
        { "ENV3 Attack", "1.473" },
        { "ENV3 Decay", "1.555" },
        { "ENV3 Sustain", "0.572" },
        { "ENV3 Release", "1.836" },
        { "ENG1 Mode", "Texture" },
        { "ENG2 Mode", "Modal" },
        { "ENG3 Mode", "Shimmer" },
        { "ENG1 Mix", "0.410" },
        { "ENG2 Mix", "0.387" },
        { "ENG3 Mix", "0.300" },
        { "RND1 Rate", "0.193" },
        { "RND2 Rate", "0.120" },
        { "RND3 Rate", "0.152" },
        { "RND1 Depth", "0.137" },
        { "RND2 Depth", "0.096" },
        { "RND3 Depth", "0.063" },
        { "FILT1 Mode", "SVF" },
        { "FILT2 Mode", "BP" },
        { "FILT3 Mode", "Ladder Tone" },
        { "Infinite", "Off" },
        { "Breathe", "Off" },
        { "Chorus", "On" },
        { "Ensemble", "On" },
        { "Dimension", "On" },
        { "Reverb", "On" },
        { "Delay Enabled", "Off" },
        { "Filter Bypass", "Off" },
        { "Soft Clip", "On" },
};

// Root-mean-square of the sample-by-sample difference over only the channels and samples both
// buffers have, ignoring any extra in the longer one. Example: one channel, {1, 0} against {0, 0}
// gives sqrt ((1 + 0) / 2), about 0.707.
float rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The sum is kept in double so that many small squared differences from a long render are not
    // lost to float rounding.
    double sum = 0.0;
    juce::int64 count = 0;

    for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
    {
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        {
            const double d = (double) a.getSample (channel, i) - (double) b.getSample (channel, i);
            sum += d * d;
            ++count;
        }
    }

    // With no overlapping samples there is nothing to average, so the result is 0 rather than 0 /
    // 0.
    return count > 0 ? (float) std::sqrt (sum / (double) count) : 0.0f;
}

// The bench's default settings apart from a 1.5-second length. The chords below are made with the
// same length, so their note-offs, at three quarters of it (1.125 s), fall inside the render.
HostBench::RenderSettings shortRender()
{
    HostBench::RenderSettings settings;
    settings.seconds = 1.5;
    return settings;
}
} // namespace

// With no state restored, loading must leave the plug-in on preset 0: each listed parameter's
// text, formatted from its current normalized value, must equal the table's.
TEST_F (HostedPluginTest, LoadsOnTheFirstFactoryPreset)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& [name, text] : firstPresetTexts)
    {
        auto* parameter = HostBench::findParameter (*plugin, name);
        // ASSERT stops the test on a missing name, because the next line would dereference null.
        // Text mismatches use only EXPECT, so every wrong parameter is reported in one run.
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getText (parameter->getValue(), 1024), text) << name;
    }

    // No preset sets the output level or the synthesis mode.
    for (const auto* name : { "Output", "Orvast Mode" })
    {
        auto* parameter = HostBench::findParameter (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        // Compared on the normalized 0 to 1 scale, where 1e-6 allows only float rounding.
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-6f) << name;
    }
}

// Three separate instances are used. The first two both stay on preset 0 to measure how far two
// renders of one sound differ, and the third is reset to its defaults.
TEST_F (HostedPluginTest, FirstFactoryPresetSoundsUnlikeTheDefaultParameters)
{
    const auto chord = HostBench::makeDemoChord (shortRender().seconds);

    auto first = load();
    auto again = load();
    auto defaults = load();
    ASSERT_TRUE (first != nullptr && again != nullptr && defaults != nullptr);

    // Every parameter a preset sets back at its default, as a host's "reset" would do.
    for (const auto& [name, text] : firstPresetTexts)
    {
        juce::ignoreUnused (text);
        auto* parameter = HostBench::findParameter (*defaults, name);
        ASSERT_NE (parameter, nullptr) << name;
        // Each reset is bracketed by a change gesture, as a host brackets an edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        parameter->endChangeGesture();
    }

    const auto firstSound = HostBench::render (*first, shortRender(), chord);
    const auto sameSound = HostBench::render (*again, shortRender(), chord);
    const auto defaultSound = HostBench::render (*defaults, shortRender(), chord);

    // Silence from either render would make both differences tiny and leave the ratio check
    // meaningless.
    ASSERT_GT (firstSound.rms, 0.0f);
    ASSERT_GT (defaultSound.rms, 0.0f);

    // Two renders of the same preset differ only by the engine's free-running noise; the
    // default parameters give another sound altogether.
    const auto betweenRuns = rmsOfDifference (firstSound.audio, sameSound.audio);
    const auto betweenSounds = rmsOfDifference (firstSound.audio, defaultSound.audio);
    // Example: if two preset renders differ by an RMS of 0.01, the default sound must differ from
    // the preset by more than 0.03.
    EXPECT_GT (betweenSounds, 3.0f * betweenRuns);
}

// The bench's state restore, which the long-render table relies on: a sound from a preset
// file and parameters by id reach what the host sees, and the sound is heard.
TEST_F (HostedPluginTest, TheBenchRestoresASoundAndParametersByIdAsAProjectWould)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    // The preset-0 sound before the restore, kept to show later that the restore changed what is
    // heard.
    const auto before = HostBench::render (*plugin, shortRender(), HostBench::makeDemoChord (1.5)).audio;

    // The sound's attributes and the values are keyed by parameter id, unlike the display names
    // the checks below look up.
    juce::XmlElement sound ("NIMBREL_PRESET");
    sound.setAttribute ("name", "Bench Sound");
    sound.setAttribute ("aether", "0.9");
    sound.setAttribute ("cutoff", "640");
    sound.setAttribute ("filterModel", "1"); // no host parameter: carried by the sound alone
    juce::StringPairArray values;
    values.set ("orvastMode", "1");
    values.set ("unisonVoices", "16");

    juce::String error;
    ASSERT_TRUE (HostBench::restoreState (*plugin, &sound, values, error)) << error;

    // The texts the host should show: Aether's 0.9 appears with three decimals, and orvastMode 1
    // appears as On.
    const std::pair<const char*, const char*> expected[] = {
        { "Aether", "0.900" }, { "Cutoff", "640" }, { "Orvast Mode", "On" }, { "Unison Voices", "16" }
    };
    for (const auto& [name, text] : expected)
    {
        auto* parameter = HostBench::findParameter (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getText (parameter->getValue(), 1024), text) << name;
    }

    const auto after = HostBench::render (*plugin, shortRender(), HostBench::makeDemoChord (1.5)).audio;
    // The restored sound must change the render, with the comparison's largest value above 0.01.
    EXPECT_GT (HostBench::compareAudio (before, after).largest, 0.01f);

    // An unknown id must make the restore fail, this time with no sound element, and the error
    // must name that id.
    values.set ("noSuchParameter", "1");
    EXPECT_FALSE (HostBench::restoreState (*plugin, nullptr, values, error));
    EXPECT_TRUE (error.contains ("noSuchParameter")) << error;
}

// For each count, including 1 and maxChordNotes, this checks that the chord holds one note-on and
// one note-off per note and starts at note 36. It also checks that every note-on sits at 0 and
// every note-off at 6 seconds, three quarters of the 8-second length.
TEST (HostBenchChord, TakesTheLowestNotesOfTheVoicingAndReleasesThemAtThreeQuarters)
{
    for (const auto count : { 1, 3, 8, 9, HostBench::maxChordNotes })
    {
        const auto chord = HostBench::makeDemoChord (8.0, count);
        ASSERT_EQ (chord.getNumEvents(), 2 * count);
        // Event 0 is note 36 whatever the count, so the notes are taken from the bottom of the
        // voicing.
        EXPECT_EQ (chord.getEventPointer (0)->message.getNoteNumber(), 36);

        for (int i = 0; i < chord.getNumEvents(); ++i)
        {
            const auto& message = chord.getEventPointer (i)->message;
            EXPECT_EQ (message.getTimeStamp(), message.isNoteOn() ? 0.0 : 6.0);
        }
    }
}
