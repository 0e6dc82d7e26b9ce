/*
 * Tests of how VoicePool places notes on voices: free voices in pool order, dropping a note when
 * every voice is held, stealing the quietest released voice, retiring silent released voices,
 * carrying a stolen voice's last sample over, copying the patch into the voice with limits,
 * fanning out unison phases, and releasing on note-off without allocating. The fixture's SetUp
 * resets the patch and every voice. Looping tests call SetUp again so each case starts fresh.
 * holdVoices fills voices with audible held notes so that only what a case releases can be chosen.
 */
#include <gtest/gtest.h>

#include "engine/voice/VoicePool.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <vector>

namespace
{
class VoiceAllocationTest : public ::testing::Test
{
protected:
    // Resets the patch and the voices but not voiceRandom, so tests whose results depend on random
    // draws set the seed themselves.
    void SetUp() override
    {
        patch = PresetRecord {};
        for (auto& voice : pool.voices)
            voice.reset();
    }

    /** Holds notes 30, 31, … on the first count voices, each sounding at level 0.5. */
    void holdVoices (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Free voices are taken in pool order, so note 30 + i lands on voice i. The level of
            // 0.5 afterwards makes each held voice audible.
            pool.noteOn (30 + i, 0.8f, patch);
            pool.voices[(size_t) i].level = 0.5f;
        }
    }

    // Exact comparison of all four ADSR fields, with `what` naming which envelope failed.
    static void expectSame (const juce::ADSR::Parameters& actual, const juce::ADSR::Parameters& expected,
                            const char* what)
    {
        EXPECT_EQ (actual.attack, expected.attack) << what;
        EXPECT_EQ (actual.decay, expected.decay) << what;
        EXPECT_EQ (actual.sustain, expected.sustain) << what;
        EXPECT_EQ (actual.release, expected.release) << what;
    }

    // Index of the first active voice playing the note, or −1 if none; inactive voices with a
    // stale note are skipped.
    int voiceIndexOf (int note) const
    {
        for (size_t i = 0; i < pool.voices.size(); ++i)
            if (pool.voices[i].active && pool.voices[i].note == note)
                return (int) i;
        return -1;
    }

    PresetRecord patch;
    VoicePool pool;
};

TEST_F (VoiceAllocationTest, FreeVoicesAreTakenInPoolOrder)
{
    pool.noteOn (60, 1.0f, patch);
    pool.noteOn (64, 1.0f, patch);
    EXPECT_EQ (voiceIndexOf (60), 0);
    EXPECT_EQ (voiceIndexOf (64), 1);

    // Freeing voice 0 makes it the first free slot again, ahead of untouched voices later in the
    // pool.
    pool.voices[0].reset();
    pool.noteOn (67, 1.0f, patch);
    EXPECT_EQ (voiceIndexOf (67), 0);
}

TEST_F (VoiceAllocationTest, ANoteIsDroppedWhenEveryVoiceIsHeld)
{
    holdVoices (VoicePool::numVoices);
    // The seed is compared after the dropped note, which shows whether any random draw happened.
    const auto seedBefore = pool.voiceRandom.getSeed();

    // A copy of every voice, to show a dropped note changes none of them.
    std::vector<SynthVoice> before (pool.voices.begin(), pool.voices.end());
    pool.noteOn (100, 1.0f, patch);

    EXPECT_EQ (voiceIndexOf (100), -1);
    EXPECT_EQ (pool.voiceRandom.getSeed(), seedBefore) << "a dropped note must not draw";

    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (pool.voices[i].note, before[i].note) << i;
        EXPECT_EQ (pool.voices[i].corePhase, before[i].corePhase) << i;
        EXPECT_EQ (pool.voices[i].level, before[i].level) << i;
        EXPECT_TRUE (pool.voices[i].gate) << i;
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

    // A released voice is chosen over held ones, the lowest level wins, and ties go to the lowest
    // index. Levels compare by magnitude: |−0.05| < 0.1, so voice 3 wins. A voice with its gate
    // off but no released mark also counts.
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
        // Fresh voices for each case, then all refilled as held before the case releases its
        // chosen ones.
        SetUp();
        holdVoices (VoicePool::numVoices);

        for (const auto& g : c.letGo)
        {
            auto& voice = pool.voices[(size_t) g.index];
            // release() marks the voice released; the other branch only closes the gate, to test
            // that a closed gate alone is enough.
            if (g.releasedFlag)
                voice.release();
            else
                voice.gate = false;
            voice.level = g.level;
        }

        pool.noteOn (100, 1.0f, patch);
        EXPECT_EQ (voiceIndexOf (100), c.expected);

        // Every other voice keeps its note.
        for (int i = 0; i < VoicePool::numVoices; ++i)
        {
            if (i != c.expected)
            {
                // Notes were placed as 30 + index, so any changed note means a second voice was
                // touched.
                EXPECT_EQ (pool.voices[(size_t) i].note, 30 + i) << i;
            }
        }
    }
}

TEST_F (VoiceAllocationTest, SilentReleasedVoicesAreRetiredBeforeTheChoice)
{
    holdVoices (VoicePool::numVoices);

    // Voice 2 is released but still audible; voices 5 and 17 have died away.
    pool.voices[2].release();
    // Released but still at 0.3, so it must be kept.
    pool.voices[2].level = 0.3f;
    for (size_t i : { 5u, 17u })
    {
        pool.voices[i].release();
        // 0.0004 counts as silent and gets the voice retired; dcOutput is set so the test can show
        // that a retired voice carries nothing over.
        pool.voices[i].level = 0.0004f;
        pool.voices[i].dcOutput = 0.5f;
    }

    pool.noteOn (100, 1.0f, patch);

    // Voices 5 and 17 are both retired, and the lower index, 5, takes the note as a free voice.
    EXPECT_EQ (voiceIndexOf (100), 5) << "the retired voice counts as free";
    EXPECT_EQ (pool.voices[5].stealOffset, 0.0f) << "a free voice carries nothing over";
    EXPECT_FALSE (pool.voices[17].active) << "every silent released voice is retired";
    EXPECT_TRUE (pool.voices[2].active);
    EXPECT_EQ (pool.voices[2].note, 32);

    // A held voice is never retired, however quiet.
    pool.voices[8].level = 0.0f;
    pool.noteOn (101, 1.0f, patch);
    EXPECT_TRUE (pool.voices[8].active);
    EXPECT_EQ (pool.voices[8].note, 38);
}

TEST_F (VoiceAllocationTest, AStolenVoiceCarriesItsLastSampleOver)
{
    struct Case
    {
        float lastOutput;
        bool active;
        float expected;
    };

    // The carried-over sample is limited to ±0.08: 0.5 becomes 0.08 and −0.3 becomes −0.08, while
    // 0.05 passes unchanged. An inactive voice carries 0.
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
        holdVoices (VoicePool::numVoices);

        // Voice 4 is the only released voice, so the new note must land there.
        auto& voice = pool.voices[4];
        voice.release();
        voice.dcOutput = c.lastOutput;
        if (! c.active)
            voice.active = false;

        pool.noteOn (100, 1.0f, patch);
        ASSERT_EQ (voiceIndexOf (100), 4);
        EXPECT_EQ (voice.stealOffset, c.expected);
        // The last-sample field is cleared once it has moved into stealOffset.
        EXPECT_EQ (voice.dcOutput, 0.0f);
    }
}

// The stored parameters show the limits applied on copy: env2 attack 0 → 0.001, decay 30 → 18,
// sustain 1.5 → 1, release 40 → 24; env3 attack 0 → 0.02, decay 0 → 0.03, sustain −1 → 0, release
// 40 → 30.
TEST_F (VoiceAllocationTest, NoteOnCopiesThePatch)
{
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

    pool.noteOn (60, 1.0f, patch);
    const auto& voice = pool.voices[0];

    expectSame (voice.ampParameters, { 2.0f, 0.4f, 0.3f, 6.0f }, "amp copy");
    expectSame (voice.env2Parameters, { 0.001f, 18.0f, 1.0f, 24.0f }, "env2 copy");
    expectSame (voice.env3Parameters, { 0.02f, 0.03f, 0.0f, 30.0f }, "env3 copy");

    EXPECT_EQ (voice.env2.getParameters().sustain, 1.0f);
    // The env3 object itself ends up with a release of 22, not the 30 kept in env3Parameters.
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

    // Copies are spaced evenly from −0.5 to 0.5: four copies step by 1/3, giving −0.5, −1/6, 1/6,
    // 0.5. Zero or one copy sits at 0. Osc2 uses 1.37 times each osc1 phase.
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
        // First pass with random phases left on, to record what the same seed gives.
        patch.unisonVoices = c.unisonVoices;
        patch.unisonPhaseWidth = c.width;
        pool.voiceRandom.setSeed (42);
        pool.noteOn (60, 1.0f, patch);
        const auto randomPhases1 = pool.voices[0].osc1Phases;
        const auto randomPhases2 = pool.voices[0].osc2Phases;

        // Second pass from the same seed, now with random phases off.
        SetUp();
        patch.unisonVoices = c.unisonVoices;
        patch.unisonPhaseWidth = c.width;
        patch.unisonRandomPhaseEnabled = false;
        pool.voiceRandom.setSeed (42);
        pool.noteOn (60, 1.0f, patch);
        const auto& voice = pool.voices[0];

        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            const auto expected = c.positions[i] * juce::MathConstants<double>::twoPi * (double) c.width;
            EXPECT_NEAR (voice.osc1Phases[i], expected, 1.0e-12) << i;
            EXPECT_NEAR (voice.osc2Phases[i], 1.37 * expected, 1.0e-12) << i;
        }

        // 40 requested copies clamp to 16, with steps of 1/15; slots beyond the copy count must
        // match the random run.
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
    pool.noteOn (60, 1.0f, patch);
    pool.noteOn (62, 1.0f, patch);
    // Note 60 a second time takes voice 2, so two voices hold the same note.
    pool.noteOn (60, 1.0f, patch);
    pool.voices[0].level = 0.5f;
    pool.voices[2].level = 0.5f;

    pool.noteOff (60);
    EXPECT_TRUE (pool.voices[0].released);
    EXPECT_TRUE (pool.voices[2].released);
    EXPECT_FALSE (pool.voices[0].gate);
    EXPECT_TRUE (pool.voices[1].gate);
    EXPECT_FALSE (pool.voices[1].released);

    // A second note-off reaches voices already released, and inactive voices are left alone.
    pool.voices[3].note = 60;
    pool.noteOff (60);
    EXPECT_TRUE (pool.voices[0].released);
    EXPECT_FALSE (pool.voices[3].released);
}

TEST_F (VoiceAllocationTest, NoteHandlingAllocatesNothing)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 256, 1 };
    // The filters are prepared before counting starts, so their setup allocations are left out of
    // the count.
    for (auto& voice : pool.voices)
    {
        voice.filter1.prepare (spec);
        voice.filter2.prepare (spec);
    }

    ScopedAllocationCounter counter;
    // Every third note is released at once, so there is a mix of held and released voices to steal
    // from or drop against.
    for (int i = 0; i < 40; ++i) // past 32, so voices are stolen and notes dropped
    {
        pool.noteOn (20 + i, 0.5f, patch);
        if (i % 3 == 0)
            pool.noteOff (20 + i);
    }
    pool.noteOff (25);
    EXPECT_EQ (counter.getAllocationCount(), 0u);
}
} // namespace
