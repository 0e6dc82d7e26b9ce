// A reopened project must sound as it was saved: a saved state restored into a new instance
// (same voice seed and clock) renders the very samples the saved instance renders, and
// shows the same preset name. Every factory preset, a generated one and a user preset file.

#include <gtest/gtest.h>

#include "presets/GeneratedPresets.h"
#include "presets/PresetFile.h"
#include "support/ProcessorDriver.h"
#include "support/TestHome.h"

#include <functional>

namespace
{
constexpr double renderRate = 48000.0;
constexpr int blockSize = 500;
constexpr int numBlocks = 6; // a sixteenth of a second
constexpr float tolerance = 1.0e-6f;

std::vector<float> renderChord (NimbrelAudioProcessor& processor)
{
    processor.prepareToPlay (renderRate, blockSize);

    std::vector<float> samples;
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (const auto note : { 48, 60, 67 })
                midi.addEvent (driver::noteOnMessage (note, 100), 3 * note - 140);

        const auto block = driver::renderBlock (processor, blockSize, midi);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            samples.insert (samples.end(), block.getReadPointer (ch), block.getReadPointer (ch) + blockSize);
    }

    return samples;
}

struct SoundCase
{
    juce::String what;
    std::function<void (NimbrelAudioProcessor&)> select;
};

class StateSound : public ::testing::Test
{
protected:
    /** Selects the sound in a new instance, saves its state, restores it into another new
        instance and renders the same chord through both. */
    void expectRestoredSoundMatches (const SoundCase& soundCase)
    {
        SCOPED_TRACE (soundCase.what.toStdString());

        NimbrelAudioProcessor saved;
        saved.engine.millisecondCounter = &driver::fixedMillisecondCounter;
        soundCase.select (saved);
        // Most pads swell in over seconds: a short attack, as a user might set, lets every
        // layer sound within the sixteenth of a second, so that any difference shows.
        saved.setFloatParameter ("attack", 0.005f);

        juce::MemoryBlock state;
        saved.getStateInformation (state);

        NimbrelAudioProcessor restored;
        restored.engine.millisecondCounter = &driver::fixedMillisecondCounter;
        restored.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (restored.getCurrentPresetName(), saved.getCurrentPresetName());
        EXPECT_EQ (restored.currentPresetCategory, saved.currentPresetCategory);
        EXPECT_EQ (restored.currentPresetIndex, saved.currentPresetIndex);

        const auto expected = renderChord (saved);
        const auto actual = renderChord (restored);
        ASSERT_EQ (actual.size(), expected.size());

        auto worst = 0.0f, loudest = 0.0f;
        size_t worstAt = 0;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            loudest = std::max (loudest, std::abs (expected[i]));
            if (const auto difference = std::abs (actual[i] - expected[i]); ! (difference <= worst))
            {
                worst = difference;
                worstAt = i;
            }
        }

        // A quiet render would prove little.
        EXPECT_GT (loudest, 1.0e-3f);
        EXPECT_LE (worst, tolerance) << "sample " << worstAt % (size_t) (numBlocks * blockSize) << " of channel "
                                     << worstAt / (size_t) (numBlocks * blockSize);
    }

    ScopedTempHome home;
};
} // namespace

TEST_F (StateSound, EveryFactoryPresetRestoresSampleExactWithItsName)
{
    const auto numFactory = [] {
        NimbrelAudioProcessor probe;
        return probe.getNumFactoryPresets();
    }();
    ASSERT_EQ (numFactory, 99);

    for (int i = 0; i < numFactory; ++i)
        expectRestoredSoundMatches ({ "factory preset " + juce::String (i), [i] (auto& p) { p.setCurrentPreset (i); } });
}

TEST_F (StateSound, GeneratedAndUserPresetsRestoreSampleExactWithTheirNames)
{
    expectRestoredSoundMatches ({ "inspired preset",
                                  [] (auto& p) { p.applyPreset (generateInspiredPreset (0x1d2c3b4aLL, 12)); } });

    // A user preset whose settings without a parameter are all off the factory presets'
    // road: only the state can bring them back, the new instance has no such preset file.
    auto user = generateInspiredPreset (0x600dcafeLL, 3);
    user.name = "Night Glass";
    user.category = "Mine";
    user.filterModel = 1;
    user.filterSlope = 2;
    user.glideTime = 0.35f;
    user.pwmEnabled = true;
    user.lfo1Target = 1 | 8;
    user.lfo2Target = 2 | 4;
    user.auraCharacter = 2;
    user.voiceVariation = 0.4f;

    const auto file = home.getFolder().getChildFile ("Night Glass.qvpreset");
    ASSERT_TRUE (PresetFile::writePresetFile (user, file));

    expectRestoredSoundMatches ({ "user preset", [&file] (auto& p) { ASSERT_TRUE (p.importPresetFile (file)); } });
}
