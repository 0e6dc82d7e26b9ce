/*
 * Checks what the processor reports to a host and the state construction leaves it in. It covers
 * fixed host-facing answers, a single program that ignores renaming and switching, and the
 * accepted output layouts. It also covers engine values before prepareToPlay, that destroying an
 * instance leaves no preset file, and how the NIMBREL_FIXED_CLOCK environment variable picks the
 * engine's millisecond counter. The last test renders two separately built instances with the
 * fixed clock and expects identical samples.
 */
#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

class ProcessorIdentityTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};

TEST_F (ProcessorIdentityTest, HostFacingConstants)
{
    EXPECT_EQ (processor.getName(), "Nimbrel");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // A synth layout: no input channels and one stereo output bus.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST_F (ProcessorIdentityTest, TailStaysZeroWithReverbAndDelay)
{
    processor.setBoolParameter ("reverb", true);
    processor.setFloatParameter ("reverbMix", 1.0f);
    processor.setBoolParameter ("delayEnabled", true);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

TEST_F (ProcessorIdentityTest, OneProgramNamedForTheProductWhateverTheIndex)
{
    // Exactly one program exists: any index reads back as the product name, and neither switching
    // to program 3 nor renaming changes what is reported.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (5), "Nimbrel");
    EXPECT_EQ (processor.getProgramName (0), "Nimbrel");
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Nimbrel");

    // A preset change leaves the program's name alone: hosts are never told of one.
    processor.setCurrentPreset (5);
    EXPECT_EQ (processor.getProgramName (0), "Nimbrel");
}

TEST_F (ProcessorIdentityTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    // Mono and stereo outputs are accepted; 5.1, quadraphonic and a disabled bus are rejected, and
    // so is a layout with no output bus at all.
    const std::vector<std::pair<Set, bool>> cases = {
        { Set::mono(), true },
        { Set::stereo(), true },
        { Set::create5point1(), false },
        { Set::quadraphonic(), false },
        { Set::disabled(), false },
    };

    for (const auto& [set, expected] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), expected) << set.getDescription();
    }

    juce::AudioProcessor::BusesLayout noOutput;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noOutput));
}

TEST_F (ProcessorIdentityTest, ConstructionValues)
{
    // Before prepareToPlay the engine runs at 44100 Hz and its effects buffer has no channels.
    EXPECT_EQ (processor.engine.getSampleRate(), 44100.0);
    EXPECT_EQ (processor.engine.voicePool.effectiveUnison, 4);
    EXPECT_EQ (processor.generatedPresetCounter, 1);
    // The preset start-up that ends construction sets the gain follower to preset 0's gain.
    ASSERT_FALSE (processor.presetLibrary.factoryPresets.empty());
    EXPECT_EQ (processor.engine.output.smoothedGain, processor.presetLibrary.factoryPresets.front().gain);
    EXPECT_EQ (processor.engine.effects.effectsBuffer.getNumChannels(), 0);
    // Applying preset 0 resets the engine, which re-seeds the generators (never to 0) and
    // sets the reverb from the preset, so their member defaults are not seen from outside.
    EXPECT_NE (processor.engine.noise.noiseState, 0u);
    EXPECT_NE (processor.engine.sparkle.sparkleState, 0u);
    EXPECT_NE (processor.engine.modulators.rnd1State, 0u);
    EXPECT_NE (processor.engine.modulators.rnd2State, 0u);
    EXPECT_NE (processor.engine.modulators.rnd3State, 0u);
    EXPECT_EQ (processor.engine.modeChange.fadeGain, 1.0f);
    EXPECT_FALSE (processor.engine.modeChange.modeSeen);
    // No note is held and no voice is active after construction, even though a preset was applied.
    for (auto count : processor.engine.voicePool.noteHoldCounts)
        EXPECT_EQ (count, 0);
    for (const auto& voice : processor.engine.voicePool.voices)
        EXPECT_FALSE (voice.active);
}

TEST (ProcessorLifecycle, DestructionWritesNoFile)
{
    ScopedTempHome home;
    const auto before = home.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size();
    {
        NimbrelAudioProcessor processor;
        const auto afterConstruction = home.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size();
        juce::ignoreUnused (afterConstruction);
    }
    // After construction and destruction, no file with the qvpreset extension may exist anywhere
    // below the temporary home.
    juce::Array<juce::File> files = home.getFolder().findChildFiles (juce::File::findFiles, true);
    for (const auto& f : files)
        EXPECT_FALSE (f.hasFileExtension ("qvpreset")) << f.getFullPathName();
    EXPECT_GE (before, 0);
}

TEST (ProcessorStartupClock, FixedOnlyWhenTheEnvironmentAsksForIt)
{
    struct Case
    {
        const char* value; // nullptr: the variable is not set
        bool fixed;
    };

    // Only the exact value "1" fixes the clock; unset, "0", an empty string and "yes" all keep the
    // real counter.
    const Case cases[] = { { nullptr, false }, { "0", false }, { "", false }, { "yes", false }, { "1", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value != nullptr ? c.value : "(unset)");
        // The variable is set before each processor is built, and each case gets a fresh home.
        ScopedEnvironmentVariable variable ("NIMBREL_FIXED_CLOCK", c.value);
        ScopedTempHome home;
        NimbrelAudioProcessor processor;

        if (c.fixed)
        {
            // The engine holds a plain function pointer, so the choice is checked by address, and
            // the fixed counter must return the expected constant.
            EXPECT_EQ (processor.engine.millisecondCounter, &NimbrelAudioProcessor::fixedMillisecondCounter);
            EXPECT_EQ (processor.engine.millisecondCounter(), 0x00C0FFEEu);
        }
        else
        {
            EXPECT_EQ (processor.engine.millisecondCounter, &juce::Time::getMillisecondCounter);
        }
    }
}

TEST (ProcessorStartupClock, FixedClockInstancesRenderAlike)
{
    // Two instances built apart, each with its own preset start-up and prepare: with the fixed
    // clock, nothing of the wall clock reaches the sound.
    ScopedEnvironmentVariable variable ("NIMBREL_FIXED_CLOCK", "1");
    // One left-channel render per instance: 8 blocks of 256 samples, 2048 in all.
    std::vector<float> renders[2];

    for (auto& render : renders)
    {
        ScopedTempHome home;
        NimbrelAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        juce::MidiBuffer midi;
        // The same buffer, with a note-on at sample 0, is handed to every block.
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);

        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            processor.processBlock (buffer, midi);
            render.insert (render.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        }

        // The pause lets the real millisecond counter move between the two instances, so any use
        // of it would show up as a difference.
        juce::Thread::sleep (3);
    }

    // Exact float equality: the two renders must match sample for sample.
    EXPECT_EQ (renders[0], renders[1]);
}
