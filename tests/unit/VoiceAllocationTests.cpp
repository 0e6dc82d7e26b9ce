/*
 * Checks how the processor hands notes to its voice pool. Free voices are taken in pool order, and
 * a note is dropped untouched when every voice is held. Otherwise the quietest released voice is
 * stolen and carries its last sample over, after silent released voices are retired. The tests
 * also cover the patch copy into the voice with its envelope values limited, the unison phase
 * fan-out, note-off on every voice of a note, and allocation. Each test works on the processor's
 * fields directly; tests with several cases call SetUp again before each case so that no case sees
 * another's voices.
 */
#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TestHome.h"

#include <cmath>
#include <vector>

namespace
{
class VoiceAllocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.currentPatch = PresetRecord {};
        for (auto& voice : processor.voices)
            voice.reset();
    }

    /** Holds notes 30, 31, … on the first count voices, each sounding at level 0.5. */
    void holdVoices (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            processor.noteOn (30 + i, 0.8f);
            // The level is set after each noteOn so that every voice is audible. Because free
            // voices are taken in pool order, voice i holds note 30 + i, which later checks rely
            // on.
            processor.voices[(size_t) i].level = 0.5f;
        }
    }

    static void expectSame (const juce::ADSR::Parameters& actual, const juce::ADSR::Parameters& expected,
                            const char* what)
    {
        EXPECT_EQ (actual.attack, expected.attack) << what;
        EXPECT_EQ (actual.decay, expected.decay) << what;
        EXPECT_EQ (actual.sustain, expected.sustain) << what;
        EXPECT_EQ (actual.release, expected.release) << what;
    }

    // Returns the pool index of the first active voice holding the note, or -1. An inactive voice
    // never matches, even if its note field still holds that note.
    int voiceIndexOf (int note) const
    {
        for (size_t i = 0; i < processor.voices.size(); ++i)
            if (processor.voices[i].active && processor.voices[i].note == note)
                return (int) i;
        return -1;
    }

    // Declared before the processor, so it is constructed before the processor and destroyed after
    // it.
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};

TEST_F (VoiceAllocationTest, FreeVoicesAreTakenInPoolOrder)
{
    processor.noteOn (60, 1.0f);
    processor.noteOn (64, 1.0f);
    EXPECT_EQ (voiceIndexOf (60), 0);
    EXPECT_EQ (voiceIndexOf (64), 1);

    // Freeing voice 0 while voice 1 still holds 64 shows that the search starts again at index 0
    // rather than after the last voice taken.
    processor.voices[0].reset();
    processor.noteOn (67, 1.0f);
    EXPECT_EQ (voiceIndexOf (67), 0);
}

TEST_F (VoiceAllocationTest, ANoteIsDroppedWhenEveryVoiceIsHeld)
{
    holdVoices (NimbrelAudioProcessor::numVoices);
    // With every voice held, the new note has nowhere to go. The seed and each voice's note,
    // phase, level and gate must come out as they went in.
    const auto seedBefore = processor.voiceRandom.getSeed();

    std::vector<SynthVoice> before (processor.voices.begin(), processor.voices.end());
    processor.noteOn (100, 1.0f);

    EXPECT_EQ (voiceIndexOf (100), -1);
    EXPECT_EQ (processor.voiceRandom.getSeed(), seedBefore) << "a dropped note must not draw";

    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (processor.voices[i].note, before[i].note) << i;
        EXPECT_EQ (processor.voices[i].corePhase, before[i].corePhase) << i;
        EXPECT_EQ (processor.voices[i].level, before[i].level) << i;
        EXPECT_TRUE (processor.voices[i].gate) << i;
    }
}

TEST_F (VoiceAllocationTest, TheQuietestReleasedVoiceIsStolen)
{
    struct LetGo
    {
        int index;
        float level;
        bool releasedFlag = true; // false: gate off without the released mark
    };

    struct Case
    {
        const char* what;
        std::vector<LetGo> letGo;
        int expected;
    };

    // Every voice is held at level 0.5 before each case, so only the listed voices are candidates.
    // By magnitude, voice 3 at -0.05 beats voice 9 at 0.1 because 0.05 < 0.1. In the tie, voices
    // 20, 3 and 9 all sit at 0.2 and voice 3 wins, though voice 20 is listed first.
    const Case cases[] = {
        { "a released voice before any held one", { { 7, 0.3f } }, 7 },
        { "equal levels take the lowest index", { { 20, 0.2f }, { 3, 0.2f }, { 9, 0.2f } }, 3 },
        { "a strictly quieter voice wins", { { 3, 0.2f }, { 9, 0.1f }, { 20, 0.1f } }, 9 },
        { "levels compare by magnitude", { { 3, -0.05f }, { 9, 0.1f } }, 3 },
        { "a voice whose gate is off counts as released", { { 11, 0.2f, false }, { 12, 0.3f } }, 11 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Called by hand so each case gets a fresh pool and the default patch.
        SetUp();
        holdVoices (NimbrelAudioProcessor::numVoices);

        for (const auto& g : c.letGo)
        {
            auto& voice = processor.voices[(size_t) g.index];
            if (g.releasedFlag)
                voice.release();
            else
                voice.gate = false;
            voice.level = g.level;
        }

        processor.noteOn (100, 1.0f);
        EXPECT_EQ (voiceIndexOf (100), c.expected);

        // Every other voice keeps its note.
        for (int i = 0; i < NimbrelAudioProcessor::numVoices; ++i)
        {
            if (i != c.expected)
            {
                EXPECT_EQ (processor.voices[(size_t) i].note, 30 + i) << i;
            }
        }
    }
}

TEST_F (VoiceAllocationTest, SilentReleasedVoicesAreRetiredBeforeTheChoice)
{
    holdVoices (NimbrelAudioProcessor::numVoices);

    // Voice 2 is released but still audible; voices 5 and 17 have died away.
    processor.voices[2].release();
    processor.voices[2].level = 0.3f;
    for (size_t i : { 5u, 17u })
    {
        processor.voices[i].release();
        // At 0.0004 these voices count as silent, while voice 2 at 0.3 does not. Their dcOutput of
        // 0.5 would show up as a carried-over offset if the voice were stolen rather than retired
        // first.
        processor.voices[i].level = 0.0004f;
        processor.voices[i].dcOutput = 0.5f;
    }

    processor.noteOn (100, 1.0f);

    EXPECT_EQ (voiceIndexOf (100), 5) << "the retired voice counts as free";
    EXPECT_EQ (processor.voices[5].stealOffset, 0.0f) << "a free voice carries nothing over";
    EXPECT_FALSE (processor.voices[17].active) << "every silent released voice is retired";
    EXPECT_TRUE (processor.voices[2].active);
    EXPECT_EQ (processor.voices[2].note, 32);

    // A held voice is never retired, however quiet.
    processor.voices[8].level = 0.0f;
    processor.noteOn (101, 1.0f);
    EXPECT_TRUE (processor.voices[8].active);
    EXPECT_EQ (processor.voices[8].note, 38);
}

TEST_F (VoiceAllocationTest, AStolenVoiceCarriesItsLastSampleOver)
{
    struct Case
    {
        float lastOutput;
        bool active;
        float expected;
    };

    // The carried sample is limited to ±0.08: 0.5 gives 0.08, -0.3 gives -0.08, and 0.05 passes
    // unchanged. An inactive voice counts as free, so its stale 0.5 carries nothing. In every case
    // dcOutput is cleared for the new note.
    const Case cases[] = {
        { 0.5f, true, 0.08f },
        { -0.3f, true, -0.08f },
        { 0.05f, true, 0.05f },
        { 0.5f, false, 0.0f }, // a free voice with a stale sample
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lastOutput);
        SetUp();
        holdVoices (NimbrelAudioProcessor::numVoices);

        // Voice 4 is the only released voice, so it is the one the new note must take.
        auto& voice = processor.voices[4];
        voice.release();
        voice.dcOutput = c.lastOutput;
        if (! c.active)
            voice.active = false;

        processor.noteOn (100, 1.0f);
        ASSERT_EQ (voiceIndexOf (100), 4);
        EXPECT_EQ (voice.stealOffset, c.expected);
        EXPECT_EQ (voice.dcOutput, 0.0f);
    }
}

TEST_F (VoiceAllocationTest, NoteOnCopiesThePatch)
{
    auto& patch = processor.currentPatch;
    patch.attack = 2.0f;
    patch.decay = 0.4f;
    patch.sustain = 0.3f;
    patch.release = 6.0f;
    patch.env2Attack = 0.0f;
    patch.env2Decay = 30.0f;
    patch.env2Sustain = 1.5f;
    patch.env2Release = 40.0f;
    patch.env3Attack = 0.0f;
    patch.env3Decay = 0.0f;
    patch.env3Sustain = -1.0f;
    patch.env3Release = 40.0f;
    patch.pulseWidth = 0.3f;
    patch.cutoff = 1234.0f;
    patch.resonance = 0.9f;

    processor.noteOn (60, 1.0f);
    const auto& voice = processor.voices[0];

    // The expected values show limits applied on the copy. The amp values pass through unchanged.
    // For env2, attack 0 becomes 0.001, decay 30 becomes 18, sustain 1.5 becomes 1.0 and release
    // 40 becomes 24. For env3, attack 0 becomes 0.02, decay 0 becomes 0.03, sustain -1 becomes 0
    // and release 40 becomes 30.
    expectSame (voice.ampParameters, { 2.0f, 0.4f, 0.3f, 6.0f }, "amp copy");
    expectSame (voice.env2Parameters, { 0.001f, 18.0f, 1.0f, 24.0f }, "env2 copy");
    expectSame (voice.env3Parameters, { 0.02f, 0.03f, 0.0f, 30.0f }, "env3 copy");

    // The envelope objects are checked as well. env2 holds the stored sustain of 1.0, but env3 is
    // expected to hold a release of 22 rather than the stored 30.
    EXPECT_EQ (voice.env2.getParameters().sustain, 1.0f);
    EXPECT_EQ (voice.env3.getParameters().release, 22.0f);
    EXPECT_EQ (voice.pulseWidth, 0.3f);
    EXPECT_EQ (voice.cutoff, 1234.0f);
    EXPECT_EQ (voice.resonance, 0.9f);
}

TEST_F (VoiceAllocationTest, UnisonPhasesFanOutWhenNotRandom)
{
    struct Case
    {
        int unisonVoices;
        float width;
        std::vector<double> positions; // copy phase = position × 2π × width
    };

    // Copy positions run evenly from -0.5 to 0.5. With 4 copies, i/3 - 0.5 gives -0.5, -1/6, 1/6
    // and 0.5, so at width 0.42 the first osc1 phase is -0.5 × 2π × 0.42 ≈ -1.319. One copy, or a
    // count of 0, sits at 0. A count of 40 is held to 16 copies, so the step is 1/15.
    const Case cases[] = {
        { 4, 0.42f, { -0.5, -1.0 / 6.0, 1.0 / 6.0, 0.5 } },
        { 2, 1.0f, { -0.5, 0.5 } },
        { 1, 0.42f, { 0.0 } },
        { 0, 0.42f, { 0.0 } },
        { 3, 0.25f, { -0.5, 0.0, 0.5 } },
        { 40, 0.1f, { -0.5, -0.5 + 1.0 / 15.0 } }, // clamped to 16 copies; first two checked
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.unisonVoices);

        // The same seed with random phases gives the phases the fan-out must leave alone.
        SetUp();
        processor.currentPatch.unisonVoices = c.unisonVoices;
        processor.currentPatch.unisonPhaseWidth = c.width;
        processor.voiceRandom.setSeed (42);
        processor.noteOn (60, 1.0f);
        const auto randomPhases1 = processor.voices[0].osc1Phases;
        const auto randomPhases2 = processor.voices[0].osc2Phases;

        SetUp();
        processor.currentPatch.unisonVoices = c.unisonVoices;
        processor.currentPatch.unisonPhaseWidth = c.width;
        processor.currentPatch.unisonRandomPhaseEnabled = false;
        processor.voiceRandom.setSeed (42);
        processor.noteOn (60, 1.0f);
        const auto& voice = processor.voices[0];

        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            const auto expected = c.positions[i] * juce::MathConstants<double>::twoPi * (double) c.width;
            EXPECT_NEAR (voice.osc1Phases[i], expected, 1.0e-12) << i;
            // Oscillator 2's phases are expected at 1.37 times oscillator 1's.
            EXPECT_NEAR (voice.osc2Phases[i], 1.37 * expected, 1.0e-12) << i;
        }

        // Slots past the copy count must keep what the random draw put there. For 40 copies the
        // clamp to 16 leaves no slots to check.
        const auto copies = (size_t) juce::jlimit (1, 16, c.unisonVoices);
        for (size_t i = copies; i < 16; ++i)
        {
            EXPECT_EQ (voice.osc1Phases[i], randomPhases1[i]) << i;
            EXPECT_EQ (voice.osc2Phases[i], randomPhases2[i]) << i;
        }
    }
}

TEST_F (VoiceAllocationTest, NoteOffReleasesEveryVoiceOfTheNote)
{
    processor.noteOn (60, 1.0f);
    processor.noteOn (62, 1.0f);
    // Note 60 is started twice, landing on voices 0 and 2 around note 62 on voice 1.
    processor.noteOn (60, 1.0f);
    processor.voices[0].level = 0.5f;
    processor.voices[2].level = 0.5f;

    processor.noteOff (60);
    EXPECT_TRUE (processor.voices[0].released);
    EXPECT_TRUE (processor.voices[2].released);
    EXPECT_FALSE (processor.voices[0].gate);
    EXPECT_TRUE (processor.voices[1].gate);
    EXPECT_FALSE (processor.voices[1].released);

    // A second note-off reaches voices already released, and inactive voices are left alone.
    processor.voices[3].note = 60;
    processor.noteOff (60);
    EXPECT_TRUE (processor.voices[0].released);
    EXPECT_FALSE (processor.voices[3].released);
}

TEST_F (VoiceAllocationTest, NoteHandlingAllocatesNothing)
{
    // The filters are prepared before the counter exists, so any allocation during preparation is
    // left out of the count.
    const juce::dsp::ProcessSpec spec { 48000.0, 256, 1 };
    for (auto& voice : processor.voices)
    {
        voice.filter1.prepare (spec);
        voice.filter2.prepare (spec);
    }

    ScopedAllocationCounter counter;
    for (int i = 0; i < 40; ++i) // past 32, so voices are stolen and notes dropped
    {
        processor.noteOn (20 + i, 0.5f);
        if (i % 3 == 0)
            processor.noteOff (20 + i);
    }
    processor.noteOff (25);
    EXPECT_EQ (counter.getAllocationCount(), 0u);
}
} // namespace
