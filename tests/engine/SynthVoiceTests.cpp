/*
 * Tests SynthVoice's lifecycle: reset, start, release, envelope clamping, and the exact order of
 * random draws a start takes. scribble() starts a voice, overwrites its plain fields and releases
 * it, so reset and start can be shown to clear every field. The shared helpers
 * expectSameVoiceFields and expectSameEnvelopeSettings compare the result with a freshly
 * constructed voice. The draw-order test starts voice 0 through VoicePool::noteOn and recomputes
 * every drawn field from a second generator with the same seed. A ScopedAllocationCounter checks
 * that start, release and reset never touch the heap.
 */
#include <gtest/gtest.h>

#include "engine/Phase.h"
#include "engine/voice/SynthVoice.h"
#include "engine/voice/VoicePool.h"
#include "support/AllocationCounter.h"
#include "support/VoiceComparison.h"

#include <cmath>

namespace
{
constexpr double testRate = 48000.0;

void prepareFilters (SynthVoice& voice)
{
    // One channel at the test rate, with blocks of up to 256 samples.
    const juce::dsp::ProcessSpec spec { testRate, 256, 1 };
    voice.filter1.prepare (spec);
    voice.filter2.prepare (spec);
}

/** Gives every plain field of a voice a value away from its construction value. */
void scribble (SynthVoice& voice)
{
    PresetRecord patch;
    juce::Random random (99);
    // The voice is started first so the assignments below override what start set. Releasing it
    // last makes the gate and released flags differ from construction too.
    voice.start (60, 0.7f, testRate, random, patch);
    voice.cutoff = 900.0f;
    voice.resonance = 1.3f;
    voice.level = 0.4f;
    voice.startRamp = 0.5f;
    voice.stealOffset = 0.02f;
    voice.sideSignal = 0.1f;
    voice.textureSum = 0.2f;
    voice.dcInput = 0.3f;
    voice.dcOutput = 0.25f;
    voice.env2Follower = 0.6f;
    voice.env3Follower = 0.5f;
    voice.env3Smoothed = 0.4f;
    voice.pulseWidth = 0.3f;
    voice.flutterNoise = 0.1f;
    voice.ladderStages = { 0.1f, 0.2f, 0.3f, 0.4f };
    voice.rippleStates = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
    voice.airTextureState = { 0.1f, 0.2f };
    voice.airNoiseState = { 0.3f, 0.4f };
    voice.airDriftState = { 0.5f, 0.6f };
    voice.osc1Increments.fill (0.01);
    voice.osc2Increments.fill (0.02);
    voice.release();
}

TEST (SynthVoice, ResetRestoresEveryFieldButKeepsSettings)
{
    SynthVoice voice;
    prepareFilters (voice);
    scribble (voice);

    // These settings are captured before reset to show that reset keeps them.
    const auto ampSettings = voice.ampEnvelope.getParameters();
    const auto env3Settings = voice.env3.getParameters();
    const juce::ADSR::Parameters copy { 2.0f, 3.0f, 0.4f, 5.0f };
    // A distinct env2 copy proves reset leaves the stored settings alone rather than restoring
    // defaults.
    voice.env2Parameters = copy;

    voice.reset();

    SynthVoice expected;
    expected.grainMorphs = { 0.2f, 0.7f }; // a reset voice keeps neutral grain morphs
    expectSameVoiceFields (voice, expected);

    EXPECT_FALSE (voice.ampEnvelope.isActive());
    EXPECT_FALSE (voice.env2.isActive());
    EXPECT_FALSE (voice.env3.isActive());
    EXPECT_EQ (voice.ampEnvelope.getNextSample(), 0.0f);
    expectSameEnvelopeSettings (voice.ampEnvelope.getParameters(), ampSettings, "amp");
    expectSameEnvelopeSettings (voice.env3.getParameters(), env3Settings, "env3");
    expectSameEnvelopeSettings (voice.env2Parameters, copy, "env2 copy");
}

TEST (SynthVoice, ResetClearsFilterStateButKeepsItsSettings)
{
    SynthVoice voice;
    prepareFilters (voice);
    voice.filter1.setCutoffFrequency (500.0f);
    voice.filter1.setResonance (1.2f);

    // Thirty-two samples of 1.0 load the filter's internal state.
    for (int i = 0; i < 32; ++i)
        voice.filter1.processSample (0, 1.0f);

    voice.reset();

    VoiceFilter fresh; // a filter never run, with the same settings
    fresh.prepare ({ testRate, 256, 1 });
    fresh.setCutoffFrequency (500.0f);
    fresh.setResonance (1.2f);

    // The impulse responses are compared exactly over eight samples, so any state left over from
    // the run would show as a mismatch.
    for (int i = 0; i < 8; ++i)
    {
        const auto x = i == 0 ? 1.0f : 0.0f;
        EXPECT_EQ (voice.filter1.processSample (0, x), fresh.processSample (0, x)) << i;
    }
}

TEST (SynthVoice, StartSetsPitchStateAndClampsVelocity)
{
    struct Case
    {
        int note;
        float velocity;
        double frequency;
        float storedVelocity;
    };

    // The frequency follows 440 × 2^((note − 69) / 12): 81 gives 880 and 57 gives 220. Velocities
    // outside [0, 1] are clamped into it.
    const Case cases[] = {
        { 69, 0.5f, 440.0, 0.5f },
        { 81, 1.5f, 880.0, 1.0f },
        { 57, -0.2f, 220.0, 0.0f },
        { 0, 1.0f, 440.0 * std::pow (2.0, -69.0 / 12.0), 1.0f },
    };

    for (const auto& c : cases)
    {
        SynthVoice voice;
        // The voice is scribbled first, so start must actively clear the old note's state.
        scribble (voice);
        juce::Random random (5);
        voice.start (c.note, c.velocity, testRate, random, PresetRecord {});

        SCOPED_TRACE (c.note);
        EXPECT_EQ (voice.note, c.note);
        EXPECT_NEAR (voice.frequency, c.frequency, 1.0e-9 * c.frequency);
        EXPECT_EQ (voice.velocity, c.storedVelocity);
        EXPECT_TRUE (voice.active);
        EXPECT_TRUE (voice.gate);
        EXPECT_FALSE (voice.released);

        // The running state of the previous note is gone; only the ripple memory stays.
        for (auto v : { voice.startRamp, voice.stealOffset, voice.sideSignal, voice.textureSum, voice.dcInput,
                        voice.dcOutput, voice.level, voice.env2Follower, voice.env3Follower, voice.env3Smoothed,
                        voice.flutterNoise })
            EXPECT_EQ (v, 0.0f);

        EXPECT_EQ (voice.pulseWidth, 0.5f);
        EXPECT_EQ (voice.ladderStages, (std::array<float, 4> {}));
        EXPECT_EQ (voice.airTextureState, (std::array<float, 2> {}));
        EXPECT_EQ (voice.osc1Increments, (std::array<double, 16> {}));
        EXPECT_EQ (voice.osc2Increments, (std::array<double, 16> {}));
        // The ripple memory keeps the scribbled values across start.
        EXPECT_EQ (voice.rippleStates, (std::array<float, 5> { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }));
        // The pan is 0.04 times the spread seed drawn during this start.
        EXPECT_EQ (voice.pan, 0.04f * voice.spreadSeed);
        // The seed is drawn as nextInt(2147483646) + 1, so it lies in [1, 2147483646] and is never
        // the all-zero state.
        EXPECT_NE (voice.randomState, 0u);

        EXPECT_TRUE (voice.ampEnvelope.isActive());
        EXPECT_TRUE (voice.env2.isActive());
        EXPECT_TRUE (voice.env3.isActive());
    }
}

TEST (SynthVoice, ReleaseLetsTheEnvelopesDieAway)
{
    SynthVoice voice;
    juce::Random random (3);
    // Attack 1 ms, decay 0.1 s, sustain 0.8, release 0.1 s before the voice's release scale.
    voice.ampParameters = { 0.001f, 0.1f, 0.8f, 0.1f };
    voice.start (60, 1.0f, testRate, random, PresetRecord {});

    // Two thousand samples is about 42 ms, past the attack and into the decay.
    for (int i = 0; i < 2000; ++i)
        voice.ampEnvelope.getNextSample();

    voice.release();
    EXPECT_TRUE (voice.released);
    EXPECT_FALSE (voice.gate);
    EXPECT_TRUE (voice.active); // the renderer retires it once it is silent
    EXPECT_TRUE (voice.ampEnvelope.isActive());

    // The release time carries the voice's release scale and the 0.05 s floor.
    const auto releaseSamples = (int) std::ceil (voice.ampEnvelope.getParameters().release * testRate);
    float last = 1.0f;
    for (int i = 0; i < releaseSamples + 2; ++i)
    {
        const auto v = voice.ampEnvelope.getNextSample();
        EXPECT_LE (v, last);
        last = v;
    }

    EXPECT_FALSE (voice.ampEnvelope.isActive());
    EXPECT_EQ (last, 0.0f);
}

TEST (SynthVoice, EnvelopeSettingsAreClampedAtTheStart)
{
    struct Case
    {
        const char* what;
        juce::ADSR::Parameters amp, env2, env3;
        float variation;
    };

    // The long case pushes every time past its ceiling, and the short case drives them to or below
    // their floors.
    const Case cases[] = {
        { "ordinary", { 1.35f, 1.2f, 0.86f, 3.2f }, { 0.35f, 0.6f, 0.72f, 1.8f }, { 1.2f, 0.9f, 0.66f, 2.9f }, 0.12f },
        { "long", { 20.0f, 2.0f, 0.5f, 30.0f }, { 18.0f, 18.0f, 1.0f, 24.0f }, { 24.0f, 24.0f, 1.0f, 30.0f }, 1.0f },
        { "short", { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.001f, 0.001f, 0.0f, 0.01f }, { 0.02f, 0.03f, 0.0f, 0.08f }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SynthVoice voice;
        voice.ampParameters = c.amp;
        voice.env2Parameters = c.env2;
        voice.env3Parameters = c.env3;

        PresetRecord patch;
        patch.voiceVariation = c.variation;
        juce::Random random (17);
        voice.start (64, 1.0f, testRate, random, patch);

        const auto& amp = voice.ampEnvelope.getParameters();
        // The attack is scaled by attackScale and then clamped into [0.001, 12]; in the long case,
        // 20 × about 1 becomes 12.
        EXPECT_EQ (amp.attack, juce::jlimit (0.001f, 12.0f, c.amp.attack * voice.attackScale));
        EXPECT_EQ (amp.decay, c.amp.decay);
        EXPECT_EQ (amp.sustain, c.amp.sustain);
        // The release is clamped into [0.05, 18]: the short case's 0 becomes 0.05, and the long
        // case's 30 becomes 18.
        EXPECT_EQ (amp.release, juce::jlimit (0.05f, 18.0f, c.amp.release * voice.releaseScale));

        // ENV2 plays its own settings as the note-on copied them.
        expectSameEnvelopeSettings (voice.env2.getParameters(), c.env2, "env2");

        const auto& env3 = voice.env3.getParameters();
        // ENV3's attack grows by up to 18% with variation before clamping into [0.02, 16]; in the
        // long case, 24 × 1.18 = 28.32 becomes 16.
        EXPECT_EQ (env3.attack, juce::jlimit (0.02f, 16.0f, c.env3.attack * (1.0f + 0.18f * c.variation)));
        EXPECT_EQ (env3.decay, juce::jlimit (0.03f, 20.0f, c.env3.decay));
        EXPECT_EQ (env3.sustain, c.env3.sustain);
        // ENV3's release grows by up to 20% before clamping into [0.05, 22]; in the long case, 30
        // × 1.2 = 36 becomes 22.
        EXPECT_EQ (env3.release, juce::jlimit (0.05f, 22.0f, c.env3.release * (1.0f + 0.2f * c.variation)));
        EXPECT_LE (env3.release, 22.0f);
    }
}

/** Draws a voice start takes from its generator, in order:
    12 layer phases, 16 copies × (two phases and a spare), the xorshift seed, wobble,
    breathe and air-noise phases, grain position and two starts, two morphs, four walk
    values, the spread seed, seven variations, two slow-drift values. */
constexpr int drawsPerStart = 12 + 16 * 3 + 1 + 3 + 3 + 2 + 4 + 1 + 7 + 2;

TEST (SynthVoice, StartDrawsAreDeterminedBySeed)
{
    struct Case
    {
        juce::int64 seed;
        float voiceVariation;
        float aether;
    };

    const Case cases[] = {
        { 1, 0.12f, 0.35f },
        { 20261216, 0.0f, 0.0f },
        { -77, 1.0f, 1.0f },
        { 0x7fffffffffffll, 2.5f, 0.6f }, // variation above 1 acts as 1
    };

    PresetRecord patch;
    VoicePool pool;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seed);
        // Every voice is reset, so the note lands on voices[0], which the assertion below
        // requires.
        for (auto& v : pool.voices)
            v.reset();

        patch = PresetRecord {};
        patch.voiceVariation = c.voiceVariation;
        patch.aether = c.aether;
        patch.unisonRandomPhaseEnabled = true;
        pool.voiceRandom.setSeed (c.seed);
        pool.noteOn (62, 0.9f, patch);

        const auto& voice = pool.voices[0];
        ASSERT_TRUE (voice.active);

        // The test counts each draw as one generator step, so matching seeds after 83 plain draws
        // shows the start took exactly that many.
        juce::Random counted (c.seed);
        for (int i = 0; i < drawsPerStart; ++i)
            counted.nextInt();
        EXPECT_EQ (pool.voiceRandom.getSeed(), counted.getSeed());

        // A second generator from the same seed recomputes each field in draw order, so a swapped
        // or missing draw breaks the equality.
        juce::Random r (c.seed);
        auto d = [&r] { return juce::MathConstants<double>::twoPi * r.nextDouble(); };
        auto bipolar = [&r] { return 2.0f * r.nextFloat() - 1.0f; };
        // The variation is clamped into [0, 1], so 2.5 behaves as 1.
        const auto b = juce::jlimit (0.0f, 1.0f, c.voiceVariation);

        for (auto phase : { voice.corePhase, voice.glowPhase, voice.harmonicPhase, voice.subPhase, voice.wavetablePhase,
                            voice.partialPhase, voice.auraPhase, voice.auraLfoPhase, voice.sinePhases[0],
                            voice.sinePhases[1], voice.sinePhases[2], voice.detunedPhase })
            EXPECT_EQ (phase, d());

        for (size_t i = 0; i < 16; ++i)
        {
            EXPECT_EQ (voice.osc1Phases[i], d()) << i;
            EXPECT_EQ (voice.osc2Phases[i], d()) << i;
            // Each copy's third draw is a spare that the voice does not keep here.
            r.nextFloat();
        }

        EXPECT_EQ (voice.randomState, (juce::uint32) (r.nextInt (2147483646) + 1));
        EXPECT_EQ (voice.wobblePhase, d());
        EXPECT_EQ (voice.breathePhase, d());
        EXPECT_EQ (voice.airNoisePhase, d());
        EXPECT_EQ (voice.grainPosition, r.nextDouble());
        EXPECT_EQ (voice.grainStarts[0], r.nextFloat());
        EXPECT_EQ (voice.grainStarts[1], r.nextFloat());
        // The morphs are biased by aether. With aether 0.35 the first is 0.245 plus up to 0.25,
        // clamped into [0, 1].
        EXPECT_EQ (voice.grainMorphs[0], juce::jlimit (0.0f, 1.0f, 0.25f * r.nextFloat() + 0.7f * c.aether));
        EXPECT_EQ (voice.grainMorphs[1], juce::jlimit (0.0f, 1.0f, 0.25f * r.nextFloat() + 0.4f * c.aether + 0.35f));
        EXPECT_EQ (voice.driftA, bipolar());
        EXPECT_EQ (voice.driftATarget, bipolar());
        EXPECT_EQ (voice.driftB, bipolar());
        EXPECT_EQ (voice.driftBTarget, bipolar());
        EXPECT_EQ (voice.spreadSeed, bipolar());
        // The detune spread is 5 × b + 0.5 cents: ±0.5 at b = 0 and ±5.5 at b = 1.
        EXPECT_EQ (voice.detuneCents, bipolar() * (5.0f * b + 0.5f));
        EXPECT_EQ (voice.panOffset, bipolar() * (0.1f * b + 0.01f));
        EXPECT_EQ (voice.cutoffVariation, bipolar() * (0.055f * b + 0.005f));
        EXPECT_EQ (voice.attackScale, 1.0f + bipolar() * (0.12f * b + 0.015f));
        EXPECT_EQ (voice.releaseScale, 1.0f + bipolar() * (0.16f * b + 0.02f));
        EXPECT_EQ (voice.phaseVariation, bipolar() * (0.24f * b + 0.02f));
        EXPECT_EQ (voice.rateVariation, bipolar() * (0.18f * b + 0.01f));
        EXPECT_EQ (voice.slowDrift, bipolar());
        EXPECT_EQ (voice.slowDriftTarget, bipolar());

        // After the full recomputation both generators must be at the same point, which confirms
        // both the order and the count.
        EXPECT_EQ (r.getSeed(), pool.voiceRandom.getSeed());

        // With no variation the voice keeps only the small base spread.
        if (c.voiceVariation == 0.0f)
        {
            EXPECT_LE (std::abs (voice.detuneCents), 0.5f);
            EXPECT_LE (std::abs (voice.attackScale - 1.0f), 0.015f);
            EXPECT_LE (std::abs (voice.releaseScale - 1.0f), 0.02f);
        }
    }
}

TEST (SynthVoice, StartAndResetAllocateNothing)
{
    {
        // First the counter is shown to catch one plain global allocation, so a 0 below is
        // meaningful.
        ScopedAllocationCounter sanity;
        // A direct call: the compiler may drop a new-expression whose result goes unused.
        auto* probe = ::operator new (16);
        ::operator delete (probe);
        ASSERT_EQ (sanity.getAllocationCount(), 1u) << "the counting allocator is not in place";
    }

    SynthVoice voice;
    prepareFilters (voice);
    PresetRecord patch;
    juce::Random random (11);

    // The count spans a whole cycle on one voice, including a second start after the reset.
    ScopedAllocationCounter counter;
    voice.start (48, 0.8f, testRate, random, patch);
    voice.release();
    voice.reset();
    voice.start (50, 0.6f, testRate, random, patch);
    EXPECT_EQ (counter.getAllocationCount(), 0u);
}
} // namespace
