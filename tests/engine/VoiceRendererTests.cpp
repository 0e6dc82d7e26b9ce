/*
 * Exercises the voice renderer inside a full engine: the unison copy count and gain by mode and
 * voice load, the per-copy pitch increments, the cutoff's key tracking and LFO2 scaling, the
 * filter cutoffs near Nyquist, the economy freeze at 14 voices, and empty renders. RenderFixture
 * pins the engine's millisecond counter and voice seed, prepares it for stereo, and renders with
 * macros and effect amounts taken from its default PresetRecord. Tests either call VoicePool's
 * static rules directly or start a note, run one runControlTick on voice 0 with a hand-built
 * MacroSnapshot, and read that voice's state.
 */
#include <gtest/gtest.h>

#include "engine/NimbrelEngine.h"
#include "support/BufferChecks.h"
#include "tests/oracle/VoiceByVoiceRenderer.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

// Replaces the engine's clock with a constant, so anything that reads it sees the same value on
// every run.
juce::uint32 fixedCounter() noexcept
{
    return 0x00C0FFEEu;
}

/** An engine on the default record with a fixed voice seed and millisecond counter,
    prepared, rendering whole blocks with the record's own macros and effect amounts. */
struct RenderFixture
{
    // The counter and the seed are set before prepare and before any note, so every later use sees
    // the fixed values. The engine is prepared with two channels.
    explicit RenderFixture (double rate = testRate, int block = testBlock)
    {
        engine.millisecondCounter = &fixedCounter;
        engine.voicePool.voiceRandom.setSeed (1);
        engine.prepare ({ rate, (juce::uint32) block, 2 }, patch);
    }

    MacroSnapshot snapshot() const
    {
        // Every macro comes from the patch's own fields, in MacroControls' member order.
        const MacroControls controls { patch.aether,     patch.drift,     patch.tone,  patch.motion,
                                       patch.depth,      patch.width,     patch.space, patch.air,
                                       patch.warmth,     patch.sparkleAmount,          patch.glowAmount,
                                       false,            patch.infinite,  patch.breathe };
        return makeMacroSnapshot (controls, patch);
    }

    VoiceRenderConstants constantsFor (const MacroSnapshot& s) const
    {
        // Mirrors the engine's own order: the modulator setup first, then the voice render
        // constants built from it.
        const auto setup = engine.modulators.computeModulatorSetup (s, patch);
        return engine.voicePool.computeVoiceRenderConstants (s, patch, 1, setup);
    }

    void noteOn (int note, float velocity) { engine.noteOn (note, velocity, patch); }

    // Each note is played at velocity 100/127, then one block is rendered so the notes are
    // sounding before a test reads them.
    void play (const std::vector<int>& notes)
    {
        for (const auto note : notes)
            noteOn (note, 100.0f / 127.0f);
        render (testBlock);
    }

    // Renders the whole buffer as one stretch, then applies effects with the patch's chorus and
    // reverb amounts and the two middle amounts at 0.
    juce::AudioBuffer<float> render (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        engine.renderStretch (buffer, 0, numSamples, patch, snapshot());
        engine.processEffects (buffer, patch, { patch.chorusAmount, 0.0f, 0.0f, patch.reverbAmount });
        return buffer;
    }

    PresetRecord patch;
    NimbrelEngine engine;
};

// Notes three semitones apart upward from lowest: chord (13) gives 36, 39, ..., 72.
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

    // Each row is unison copies, mode, active voices and the expected effective copy count. Copy
    // counts outside 1..16 are limited before any load rule applies.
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

    // A static rule, so no engine is needed.
    for (const auto& c : cases)
        EXPECT_EQ (VoicePool::computeEffectiveUnison (c.unisonVoices, c.orvast, c.activeVoices), c.expected)
            << c.unisonVoices << " copies, " << (c.orvast ? "Orvast" : "normal") << ", " << c.activeVoices << " voices";
}

TEST (VoiceRendererUnison, VoiceGainMakesUpForTheCopiesTheLoadLeavesOut)
{
    struct Case
    {
        int unisonVoices;
        bool orvast;
        int activeVoices;
        float expected;
    };

    const auto root2 = std::sqrt (2.0f);
    // Worked values: 16 copies at 9 voices give 0.9 / 4 = 0.225. In the Orvast mode at 10 voices
    // they give 0.9 × 1.4142 / 16 ≈ 0.0795.
    const std::vector<Case> cases {
        // Nothing cut: 0.9 / sqrt (copies), in either mode.
        { 16, true, 9, 0.9f / 4.0f }, { 5, true, 9, 0.9f / std::sqrt (5.0f) }, { 1, true, 20, 0.9f },
        { 4, false, 1, 0.9f / root2 }, { 1, false, 12, 0.9f },
        // The normal mode keeps its own step to the economy state's single sine.
        { 4, false, 13, 0.9f / root2 }, { 4, false, 14, 0.9f }, { 16, false, 32, 0.9f },
        // The Orvast mode's two copies from 10 voices sound at the level of the copies wanted...
        { 16, true, 10, 0.9f * root2 / 16.0f }, { 16, true, 13, 0.9f * root2 / 16.0f },
        { 8, true, 12, 0.9f * root2 / 8.0f }, { 3, true, 10, 0.9f * root2 / 3.0f },
        // ... and from 14 the sine takes the normal mode's step from two copies.
        { 16, true, 14, 0.9f * 2.0f / 16.0f }, { 8, true, 32, 0.9f * 2.0f / 8.0f }, { 2, true, 14, 0.9f },
        // Out-of-range records as the copy count limits them.
        { 40, true, 10, 0.9f * root2 / 16.0f }, { 0, true, 14, 0.9f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (VoicePool::computeVoiceGain (c.unisonVoices, c.orvast, c.activeVoices), c.expected)
            << c.unisonVoices << " copies, " << (c.orvast ? "Orvast" : "normal") << ", " << c.activeVoices << " voices";

    // Where nothing is cut the gain is the one it always was, to the bit (the golden render).
    for (int copies = 1; copies <= SynthVoice::maxUnison; ++copies)
        EXPECT_EQ (VoicePool::computeVoiceGain (copies, true, 0), 0.9f / std::sqrt ((float) copies)) << copies;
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

    // Each row is mode, unison copies, spread and the effective copy count expected. The normal
    // mode at 4 copies plays 2.
    const std::vector<Case> cases { { false, 4, 34.0f, 2 }, { false, 1, 34.0f, 1 }, { true, 16, 34.0f, 16 },
                                    { true, 3, 10.0f, 3 }, { false, 2, 0.0f, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.unisonVoices) + (c.orvast ? " copies, Orvast" : " copies, normal"));
        RenderFixture fixture;
        fixture.patch.unisonVoices = c.unisonVoices;
        // The fine and coarse offsets give both oscillators known pitch terms for the expected
        // increments below.
        fixture.patch.osc1Fine = 3.0f;
        fixture.patch.osc2Fine = -5.0f;
        fixture.patch.osc2Coarse = 7;
        fixture.noteOn (57, 0.8f);
        auto& voice = fixture.engine.voicePool.voices[0];
        ASSERT_TRUE (voice.active);

        // A default snapshot with only the mode, the spread and tone overridden.
        MacroSnapshot snapshot;
        snapshot.orvastMode = c.orvast;
        snapshot.effectiveSpread = c.spread;
        snapshot.tone = 0.8f;
        const auto constants = fixture.constantsFor (snapshot);
        ASSERT_EQ (constants.unison, c.expectedCopies);

        // With every modulator at rest the pitch offset is 0.
        runControlTick (fixture.engine.voicePool, voice, snapshot, fixture.patch, constants, ModulatorFrame {}, 0.0f);

        // Radians per sample of the voice's frequency, before any detune.
        const auto base = voice.frequency * 2.0 * juce::MathConstants<double>::pi / testRate;
        for (int j = 0; j < SynthVoice::maxUnison; ++j)
        {
            // Copies beyond the effective count keep an increment of 0.
            if (j >= c.expectedCopies)
            {
                EXPECT_EQ (voice.osc1Increments[(size_t) j], 0.0) << "copy " << j << " is not played";
                continue;
            }

            // Copies spread evenly from -1 to +1: three copies sit at -1, 0 and 1, and a single
            // copy sits at 0.
            const auto pos = c.expectedCopies >= 2 ? (double) j / (c.expectedCopies - 1) * 2.0 - 1.0 : 0.0;
            // All terms are in semitones: the spread scaled by 1/1200, the voice's detune
            // converted from cents, and 0.03 for osc1Fine's 3.0 read as cents.
            const auto semitones = pos * c.spread / 1200.0 + (double) voice.detuneCents / 100.0 + 0.03;
            const auto expected1 = std::pow (2.0, semitones / 12.0) * base;
            // Oscillator 2 sits -5 cents plus 7 semitones from its oscillator 1 copy, times a
            // further 1.2-semitone factor.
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
    // Zeroes the voice state that would move the cutoff and starts it at 20 Hz, then runs one
    // control tick. The target is undone from the 0.0065 smoothing step: a cutoff of 26.5 after
    // the tick means a target of 20 + 6.5 / 0.0065 = 1020.
    auto cutoffTargetFor = [] (int note, float keyTrack, float lfo2Value)
    {
        RenderFixture fixture;
        fixture.patch.filterKeyTrack = keyTrack;
        fixture.patch.lfo2Enabled = false;
        fixture.patch.lfo2Depth = 0.0f;
        fixture.patch.velocityToFilter = 0.0f;
        fixture.patch.cutoff = 1000.0f;
        fixture.noteOn (note, 1.0f);
        auto& voice = fixture.engine.voicePool.voices[0];
        voice.cutoffVariation = 0.0f;
        voice.env2Follower = 0.0f;
        voice.env3Smoothed = 0.0f;
        voice.cutoff = 20.0f;

        MacroSnapshot snapshot;
        const auto constants = fixture.constantsFor (snapshot);
        ModulatorFrame frame;
        frame.lfo2Value = lfo2Value;
        runControlTick (fixture.engine.voicePool, voice, snapshot, fixture.patch, constants, frame, 0.0f);

        // One smoothing step from 20 Hz: the target is recovered from the step.
        return 20.0f + (voice.cutoff - 20.0f) / 0.0065f;
    };

    // Note 60 is the reference. With full key tracking an octave up doubles the target and an
    // octave down halves it; with no key tracking the note has no effect.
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
        // At 22050 Hz a 20 kHz cutoff is above Nyquist, and the filter limit is 0.49 × 22050 =
        // 10804.5 Hz.
        RenderFixture fixture (22050.0, 256);
        fixture.patch.cutoff = 20000.0f;
        fixture.noteOn (96, 1.0f);
        auto& voice = fixture.engine.voicePool.voices[0];
        voice.cutoff = 20000.0f;

        MacroSnapshot snapshot;
        snapshot.orvastMode = orvast;
        // aetherMod and toneBipolar are set to 1 for this check.
        snapshot.aetherMod = 1.0f;
        snapshot.toneBipolar = 1.0f;
        const auto constants = fixture.constantsFor (snapshot);
        runControlTick (fixture.engine.voicePool, voice, snapshot, fixture.patch, constants, ModulatorFrame {}, 1.0f);

        // The control cutoff itself stays at 20000; only the cutoff handed to the filter is
        // limited.
        EXPECT_EQ (voice.cutoff, 20000.0f);
        EXPECT_LE (voice.filter1.getCutoffFrequency(), (float) (0.49 * 22050.0) + 0.01f);

        // Filter 2 takes the control cutoff in the Orvast mode; in the normal mode the filter
        // section sets its own, below Nyquist too.
        if (orvast)
        {
            EXPECT_LE (voice.filter2.getCutoffFrequency(), (float) (0.49 * 22050.0) + 0.01f);
        }

        // A full render must stay finite and leave filter 2 below Nyquist in both modes.
        auto block = fixture.render (256);
        EXPECT_TRUE (allSamplesFinite (block));
        EXPECT_LT (voice.filter2.getCutoffFrequency(), (float) (0.5 * 22050.0));
    }
}

//==============================================================================
TEST (VoiceRendererEconomy, FourteenVoicesFreezeTheFullPathThirteenDoNot)
{
    // Thirteen notes from chord: one below the economy threshold.
    RenderFixture fixture;
    fixture.play (chord (13));
    ASSERT_EQ (fixture.engine.voicePool.countActiveVoices(), 13);

    struct Probe
    {
        double oscPhase, corePhase;
        float cutoff, textureSum;
        int unison;
    };

    // Reads voice 0's oscillator phase, core phase, cutoff and layer sum, along with the pool's
    // effective unison.
    auto probe = [&fixture]
    {
        const auto& v = fixture.engine.voicePool.voices[0];
        return Probe { v.osc1Phases[0], v.corePhase, v.cutoff, v.textureSum, fixture.engine.voicePool.effectiveUnison };
    };

    // 13 voices: oscillators, filters and layers all move.
    auto before = probe();
    fixture.render (testBlock);
    auto after = probe();
    EXPECT_NE (after.oscPhase, before.oscPhase);
    EXPECT_NE (after.cutoff, before.cutoff);
    EXPECT_NE (after.textureSum, before.textureSum);
    EXPECT_EQ (after.unison, 2);

    // The 14th voice: from the next stretch on, plain sines only.
    fixture.play ({ 90 });
    // The new note makes 14 active voices.
    ASSERT_EQ (fixture.engine.voicePool.countActiveVoices(), 14);
    before = probe();
    fixture.render (testBlock);
    after = probe();
    // At 14 voices the oscillator phase and the cutoff are frozen while the core sine's phase
    // still advances, and unison drops to 1.
    EXPECT_EQ (after.oscPhase, before.oscPhase);
    EXPECT_EQ (after.cutoff, before.cutoff);
    EXPECT_NE (after.corePhase, before.corePhase);
    EXPECT_EQ (after.unison, 1);

    // Back below 14: the full path resumes.
    fixture.engine.voicePool.voices[13].reset();
    // Resetting voice 13 brings the count back to 13, and the full path moves again.
    ASSERT_EQ (fixture.engine.voicePool.countActiveVoices(), 13);
    before = probe();
    fixture.render (testBlock);
    after = probe();
    EXPECT_NE (after.oscPhase, before.oscPhase);
    EXPECT_NE (after.cutoff, before.cutoff);
}

TEST (VoiceRendererStretches, EmptyViewAdvancesNothing)
{
    RenderFixture fixture;
    fixture.play ({ 60 });

    const auto lfoPhase = fixture.engine.modulators.lfo1Phase;
    const auto voicePhase = fixture.engine.voicePool.voices[0].osc1Phases[0];

    // Both a buffer with zero samples and one with zero channels must leave the LFO phase and the
    // voice phase exactly where they were.
    juce::AudioBuffer<float> empty (2, 0);
    fixture.engine.renderVoices (empty, fixture.patch, fixture.snapshot());
    juce::AudioBuffer<float> noChannels (0, 64);
    fixture.engine.renderVoices (noChannels, fixture.patch, fixture.snapshot());

    EXPECT_EQ (fixture.engine.modulators.lfo1Phase, lfoPhase);
    EXPECT_EQ (fixture.engine.voicePool.voices[0].osc1Phases[0], voicePhase);
}

