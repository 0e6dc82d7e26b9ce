#include <gtest/gtest.h>

#include "engine/voice/VoiceRenderConstants.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"
#include "support/TestHome.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

/** A processor on the default sound with a fixed voice seed and millisecond counter, prepared. */
struct RenderFixture
{
    explicit RenderFixture (double rate = testRate, int block = testBlock)
    {
        processor.engine.millisecondCounter = &driver::fixedMillisecondCounter;
        driver::resetToDefaultSound (processor);
        processor.prepareToPlay (rate, block);
    }

    void play (const std::vector<int>& notes, int position = 0, int blockSize = testBlock)
    {
        juce::MidiBuffer midi;
        for (const auto note : notes)
            midi.addEvent (driver::noteOnMessage (note), position);
        driver::renderBlock (processor, blockSize, midi);
    }

    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};

std::vector<int> chord (int count, int lowest = 36)
{
    std::vector<int> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (lowest + i * 3);
    return notes;
}
} // namespace

//==============================================================================
TEST (VoiceRendererUnison, EffectiveUnisonByModeAndLoad)
{
    struct Case
    {
        int unisonVoices;
        bool orvast;
        int activeVoices;
        int expected;
    };

    const std::vector<Case> cases {
        // The normal mode plays at most two copies.
        { 4, false, 1, 2 }, { 2, false, 1, 2 }, { 1, false, 1, 1 }, { 16, false, 9, 2 }, { 16, false, 13, 2 },
        // The Orvast mode plays them all up to 9 voices, two from 10, one from 14.
        { 16, true, 0, 16 }, { 16, true, 9, 16 }, { 16, true, 10, 2 }, { 16, true, 13, 2 }, { 16, true, 14, 1 },
        { 16, true, 32, 1 }, { 5, true, 9, 5 }, { 1, true, 12, 1 },
        // Economy in the normal mode too.
        { 4, false, 14, 1 },
        // Out-of-range records.
        { 0, true, 1, 1 }, { -3, false, 1, 1 }, { 40, true, 1, 16 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VoicePool::computeEffectiveUnison (c.unisonVoices, c.orvast, c.activeVoices), c.expected)
            << c.unisonVoices << " copies, " << (c.orvast ? "Orvast" : "normal") << ", " << c.activeVoices << " voices";
}

TEST (VoiceRendererUnison, CopiesSpreadInTwelfthsOfACent)
{
    struct Case
    {
        bool orvast;
        int unisonVoices;
        float spread;
        int expectedCopies;
    };

    const std::vector<Case> cases { { false, 4, 34.0f, 2 }, { false, 1, 34.0f, 1 }, { true, 16, 34.0f, 16 },
                                    { true, 3, 10.0f, 3 }, { false, 2, 0.0f, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.unisonVoices) + (c.orvast ? " copies, Orvast" : " copies, normal"));
        RenderFixture fixture;
        auto& processor = fixture.processor;
        processor.currentPatch.unisonVoices = c.unisonVoices;
        processor.currentPatch.osc1Fine = 3.0f;
        processor.currentPatch.osc2Fine = -5.0f;
        processor.currentPatch.osc2Coarse = 7;
        processor.engine.voicePool.noteOn (57, 0.8f, processor.currentPatch);
        auto& voice = processor.engine.voicePool.voices[0];
        ASSERT_TRUE (voice.active);

        MacroSnapshot snapshot;
        snapshot.orvastMode = c.orvast;
        snapshot.effectiveSpread = c.spread;
        snapshot.tone = 0.8f;
        const auto constants = processor.engine.voicePool.computeVoiceRenderConstants (snapshot, processor.currentPatch, 1, processor.engine.modulators.computeModulatorSetup (snapshot, processor.currentPatch));
        ASSERT_EQ (constants.unison, c.expectedCopies);

        // With every modulator at rest the pitch offset is 0.
        processor.engine.voicePool.runControlTick (voice, snapshot, processor.currentPatch, constants, ModulatorFrame {}, 0.0f);

        const auto base = voice.frequency * 2.0 * juce::MathConstants<double>::pi / testRate;
        for (int j = 0; j < SynthVoice::maxUnison; ++j)
        {
            if (j >= c.expectedCopies)
            {
                EXPECT_EQ (voice.osc1Increments[(size_t) j], 0.0) << "copy " << j << " is not played";
                continue;
            }

            const auto pos = c.expectedCopies >= 2 ? (double) j / (c.expectedCopies - 1) * 2.0 - 1.0 : 0.0;
            const auto semitones = pos * c.spread / 1200.0 + (double) voice.detuneCents / 100.0 + 0.03;
            const auto expected1 = std::pow (2.0, semitones / 12.0) * base;
            const auto expected2 = std::pow (2.0, (-0.05 + 7.0) / 12.0) * expected1 * std::pow (2.0, 0.3 * 4.0 / 12.0);
            EXPECT_NEAR (voice.osc1Increments[(size_t) j] / expected1, 1.0, 2.0e-6) << "copy " << j;
            EXPECT_NEAR (voice.osc2Increments[(size_t) j] / expected2, 1.0, 2.0e-6) << "copy " << j;
        }

        if (c.expectedCopies == 2 && c.spread == 34.0f)
        {
            // The outer copies sit 34/1200 semitone (about 2.83 cents) either side.
            const auto cents = 1200.0 * std::log2 (voice.osc1Increments[1] / voice.osc1Increments[0]) / 2.0;
            EXPECT_NEAR (cents, 2.8333, 1.0e-3);
        }
    }
}

//==============================================================================
TEST (VoiceRendererControlPath, CutoffFollowsKeyTrackAndLfo2WhateverItsSwitch)
{
    auto cutoffTargetFor = [] (int note, float keyTrack, float lfo2Value)
    {
        RenderFixture fixture;
        auto& processor = fixture.processor;
        processor.currentPatch.filterKeyTrack = keyTrack;
        processor.currentPatch.lfo2Enabled = false;
        processor.currentPatch.lfo2Depth = 0.0f;
        processor.currentPatch.velocityToFilter = 0.0f;
        processor.currentPatch.cutoff = 1000.0f;
        processor.engine.voicePool.noteOn (note, 1.0f, processor.currentPatch);
        auto& voice = processor.engine.voicePool.voices[0];
        voice.cutoffVariation = 0.0f;
        voice.env2Follower = 0.0f;
        voice.env3Smoothed = 0.0f;
        voice.cutoff = 20.0f;

        MacroSnapshot snapshot;
        const auto constants = processor.engine.voicePool.computeVoiceRenderConstants (snapshot, processor.currentPatch, 1, processor.engine.modulators.computeModulatorSetup (snapshot, processor.currentPatch));
        ModulatorFrame frame;
        frame.lfo2Value = lfo2Value;
        processor.engine.voicePool.runControlTick (voice, snapshot, processor.currentPatch, constants, frame, 0.0f);

        // One smoothing step from 20 Hz: the target is recovered from the step.
        return 20.0f + (voice.cutoff - 20.0f) / 0.0065f;
    };

    const auto centre = cutoffTargetFor (60, 1.0f, 0.0f);
    EXPECT_NEAR (cutoffTargetFor (72, 1.0f, 0.0f) / centre, 2.0, 1.0e-3);
    EXPECT_NEAR (cutoffTargetFor (48, 1.0f, 0.0f) / centre, 0.5, 1.0e-3);
    EXPECT_NEAR (cutoffTargetFor (72, 0.0f, 0.0f) / centre, 1.0, 1.0e-3);

    // LFO2 scales the cutoff by 0.65..1.5 even while switched off and at depth 0.
    EXPECT_NEAR (cutoffTargetFor (60, 1.0f, 1.0f) / centre, 1.35, 1.0e-3);
    EXPECT_NEAR (cutoffTargetFor (60, 1.0f, -1.0f) / centre, 0.65, 1.0e-3);
}

TEST (VoiceRendererControlPath, FilterCoefficientsStayBelowNyquist)
{
    for (const auto orvast : { false, true })
    {
        SCOPED_TRACE (orvast ? "Orvast" : "normal");
        RenderFixture fixture (22050.0, 256);
        auto& processor = fixture.processor;
        processor.currentPatch.cutoff = 20000.0f;
        processor.engine.voicePool.noteOn (96, 1.0f, processor.currentPatch);
        auto& voice = processor.engine.voicePool.voices[0];
        voice.cutoff = 20000.0f;

        MacroSnapshot snapshot;
        snapshot.orvastMode = orvast;
        snapshot.aetherMod = 1.0f;
        snapshot.toneBipolar = 1.0f;
        const auto constants = processor.engine.voicePool.computeVoiceRenderConstants (snapshot, processor.currentPatch, 1, processor.engine.modulators.computeModulatorSetup (snapshot, processor.currentPatch));
        processor.engine.voicePool.runControlTick (voice, snapshot, processor.currentPatch, constants, ModulatorFrame {}, 1.0f);

        EXPECT_EQ (voice.cutoff, 20000.0f);
        EXPECT_LE (voice.filter1.getCutoffFrequency(), (float) (0.49 * 22050.0) + 0.01f);

        // Filter 2 takes the control cutoff in the Orvast mode; in the normal mode the filter
        // section sets its own, below Nyquist too.
        if (orvast)
        {
            EXPECT_LE (voice.filter2.getCutoffFrequency(), (float) (0.49 * 22050.0) + 0.01f);
        }

        juce::MidiBuffer midi;
        auto block = driver::renderBlock (processor, 256, midi);
        EXPECT_TRUE (driver::allFinite (block));
        EXPECT_LT (voice.filter2.getCutoffFrequency(), (float) (0.5 * 22050.0));
    }
}

//==============================================================================
TEST (VoiceRendererEconomy, FourteenVoicesFreezeTheFullPathThirteenDoNot)
{
    RenderFixture fixture;
    auto& processor = fixture.processor;
    fixture.play (chord (13));
    ASSERT_EQ (processor.engine.voicePool.countActiveVoices(), 13);

    struct Probe
    {
        double oscPhase, corePhase;
        float cutoff, textureSum;
        int unison;
    };

    auto probe = [&processor]
    {
        const auto& v = processor.engine.voicePool.voices[0];
        return Probe { v.osc1Phases[0], v.corePhase, v.cutoff, v.textureSum, processor.engine.voicePool.effectiveUnison };
    };

    // 13 voices: oscillators, filters and layers all move.
    auto before = probe();
    driver::renderBlock (processor, testBlock);
    auto after = probe();
    EXPECT_NE (after.oscPhase, before.oscPhase);
    EXPECT_NE (after.cutoff, before.cutoff);
    EXPECT_NE (after.textureSum, before.textureSum);
    EXPECT_EQ (after.unison, 2);

    // The 14th voice: from the next stretch on, plain sines only.
    fixture.play ({ 90 });
    ASSERT_EQ (processor.engine.voicePool.countActiveVoices(), 14);
    before = probe();
    driver::renderBlock (processor, testBlock);
    after = probe();
    EXPECT_EQ (after.oscPhase, before.oscPhase);
    EXPECT_EQ (after.cutoff, before.cutoff);
    EXPECT_NE (after.corePhase, before.corePhase);
    EXPECT_EQ (after.unison, 1);

    // Back below 14: the full path resumes.
    processor.engine.voicePool.voices[13].reset();
    ASSERT_EQ (processor.engine.voicePool.countActiveVoices(), 13);
    before = probe();
    driver::renderBlock (processor, testBlock);
    after = probe();
    EXPECT_NE (after.oscPhase, before.oscPhase);
    EXPECT_NE (after.cutoff, before.cutoff);
}

//==============================================================================
TEST (VoiceRendererStretches, NoteOnMidBlockLeavesEarlierSamplesSilent)
{
    RenderFixture fixture;
    auto& processor = fixture.processor;

    juce::MidiBuffer midi;
    midi.addEvent (driver::noteOnMessage (60, 127), 100);
    const auto block = driver::renderBlock (processor, testBlock, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (block.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;

        EXPECT_NE (block.getSample (ch, 100), 0.0f);
        EXPECT_GT (block.getMagnitude (ch, 100, testBlock - 100), 0.0f);
    }
}

TEST (VoiceRendererStretches, EventsAtOnePositionRenderNothingBetweenThem)
{
    // A note-off of a note nobody plays changes no voice: whether it comes before, after
    // or not at all beside a note-on at the same position, the audio is the same.
    auto render = [] (bool withOff, bool offFirst)
    {
        RenderFixture fixture;
        auto& processor = fixture.processor;
        fixture.play ({ 48 }, 0);

        juce::MidiBuffer midi;
        if (withOff && offFirst)
            midi.addEvent (driver::noteOffMessage (99), 201);
        midi.addEvent (driver::noteOnMessage (64), 201);
        if (withOff && ! offFirst)
            midi.addEvent (driver::noteOffMessage (99), 201);

        return driver::renderBlock (processor, testBlock, midi);
    };

    const auto reference = render (false, false);

    for (const auto offFirst : { false, true })
    {
        const auto other = render (true, offFirst);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < testBlock; ++i)
                ASSERT_EQ (other.getSample (ch, i), reference.getSample (ch, i)) << "sample " << i;
    }
}

TEST (VoiceRendererStretches, EmptyViewAdvancesNothing)
{
    RenderFixture fixture;
    auto& processor = fixture.processor;
    fixture.play ({ 60 });

    const auto lfoPhase = processor.engine.modulators.lfo1Phase;
    const auto voicePhase = processor.engine.voicePool.voices[0].osc1Phases[0];

    juce::AudioBuffer<float> empty (2, 0);
    processor.engine.renderVoices (empty, processor.currentPatch, processor.computeMacroSnapshot());
    juce::AudioBuffer<float> noChannels (0, 64);
    processor.engine.renderVoices (noChannels, processor.currentPatch, processor.computeMacroSnapshot());

    EXPECT_EQ (processor.engine.modulators.lfo1Phase, lfoPhase);
    EXPECT_EQ (processor.engine.voicePool.voices[0].osc1Phases[0], voicePhase);
}

//==============================================================================
TEST (VoiceRendererRetirement, HeldVoicesStayReleasedVoicesRetire)
{
    RenderFixture fixture;
    auto& processor = fixture.processor;
    processor.currentPatch.attack = 0.001f;
    processor.currentPatch.release = 0.05f;
    fixture.play ({ 60 });

    // Held at silence: the amp envelope still runs, so the voice stays.
    driver::setParameter (processor, "sustain", 0.0f);
    for (int b = 0; b < 20; ++b)
        driver::renderBlock (processor, testBlock);
    EXPECT_TRUE (processor.engine.voicePool.voices[0].active);

    juce::MidiBuffer midi;
    midi.addEvent (driver::noteOffMessage (60), 0);
    driver::renderBlock (processor, testBlock, midi);

    for (int b = 0; b < 400 && processor.engine.voicePool.voices[0].active; ++b)
        driver::renderBlock (processor, testBlock);

    EXPECT_FALSE (processor.engine.voicePool.voices[0].active);
    EXPECT_EQ (processor.engine.voicePool.voices[0].note, -1);
}

//==============================================================================
TEST (VoiceRendererOutput, FiniteAtEverySampleRateInBothModes)
{
    for (const auto rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto orvast : { false, true })
        {
            SCOPED_TRACE (juce::String (rate) + (orvast ? " Hz, Orvast" : " Hz, normal"));
            ScopedTempHome home;
            NimbrelAudioProcessor processor;
            processor.engine.millisecondCounter = &driver::fixedMillisecondCounter;
            driver::resetToDefaultSound (processor);

            // A harsh corner: every macro up, resonant, bright, fast modulation.
            for (const auto* id : { "aether", "drift", "tone", "motion", "depth", "width", "space", "air", "warmth",
                                    "sparkleAmount", "glowAmount", "lfo1Depth", "lfo3Depth" })
                driver::setParameter (processor, id, 1.0f);
            driver::setParameter (processor, "cutoff", 20000.0f);
            driver::setParameter (processor, "resonance", 2.0f);
            driver::setParameter (processor, "filterDrive", 5.0f);
            driver::setParameter (processor, "unisonVoices", 16.0f);
            driver::setParameter (processor, "osc2Coarse", 24.0f);
            driver::setParameter (processor, "attack", 0.01f);
            driver::setParameter (processor, "orvastMode", orvast ? 1.0f : 0.0f);
            processor.currentPatch.filterModel = orvast ? 1 : 0;

            const auto blockSize = 1024;
            processor.prepareToPlay (rate, blockSize);

            juce::MidiBuffer midi;
            for (const auto note : { 24, 72, 108, 127 })
                midi.addEvent (driver::noteOnMessage (note, 127), 0);

            auto heard = 0.0f;
            const auto blocks = (int) (rate * 0.15) / blockSize;

            for (int b = 0; b < blocks; ++b)
            {
                auto block = driver::renderBlock (processor, blockSize, b == 0 ? midi : juce::MidiBuffer {});
                ASSERT_TRUE (driver::allFinite (block)) << "block " << b;
                heard = std::max (heard, driver::peak (block, 0, blockSize));
            }

            EXPECT_GT (heard, 0.01f);
        }
    }
}

TEST (VoiceRendererOutput, NoHeapAllocationInProcessBlockAfterWarmUp)
{
    for (const auto orvast : { false, true })
    {
        SCOPED_TRACE (orvast ? "Orvast" : "normal");
        RenderFixture fixture;
        auto& processor = fixture.processor;
        driver::setParameter (processor, "orvastMode", orvast ? 1.0f : 0.0f);
        driver::setParameter (processor, "unisonVoices", 16.0f);
        driver::setParameter (processor, "ensemble", 1.0f);
        driver::setParameter (processor, "dimension", 1.0f);
        driver::setParameter (processor, "ensembleAmount", 1.0f);
        driver::setParameter (processor, "dimensionAmount", 1.0f);
        processor.currentPatch.delayEnabled = true;
        processor.currentPatch.delayMix = 0.3f;

        juce::AudioBuffer<float> buffer (2, testBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        processor.processBlock (buffer, midi);

        // Notes in, a mode change, controllers, and 14 voices for the economy state.
        std::vector<juce::MidiBuffer> blocks (8);
        for (auto& b : blocks)
            b.ensureSize (4096);

        for (int i = 0; i < 8; ++i)
            blocks[0].addEvent (driver::noteOnMessage (40 + i * 5), i * 37);
        for (int i = 0; i < 8; ++i)
            blocks[2].addEvent (driver::noteOnMessage (80 + i), 10 + i);
        blocks[4].addEvent (driver::controllerMessage (123, 4), 300);
        blocks[5].addEvent (driver::noteOnMessage (61), 0);
        blocks[6].addEvent (driver::noteOffMessage (61), 511);

        ScopedAllocationCounter counter;

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            if (i == 3)
                processor.parameters.getParameter ("orvastMode")->setValueNotifyingHost (orvast ? 0.0f : 1.0f);

            const auto before = counter.getAllocationCount();
            processor.processBlock (buffer, blocks[i]);
            EXPECT_EQ (counter.getAllocationCount(), before) << "block " << i;
        }
    }
}
