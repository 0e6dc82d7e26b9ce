/*
 * Checks the shaping helpers, the LFO shape function, and the global and per-voice modulator steps
 * against values worked out by hand in each test. The ModulatorTest fixture gives every test a
 * default PresetRecord and a GlobalModulators at 48 kHz. Tests set phases, targets or generator
 * states directly, call one step, and compare the result with a value rebuilt in the test. Random
 * draws are predicted by stepping a copy of the same xorshift state with nextXorshiftBipolar, so
 * each check also pins how many times a step draws. The last test runs every per-stretch and
 * per-sample step under an allocation counter.
 */
#include <gtest/gtest.h>

#include "engine/modulators/LfoShape.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/noise/Xorshift.h"
#include "engine/filters/LadderFilter.h"
#include "engine/modulators/GlobalModulators.h"
#include "tests/oracle/GlobalModulatorSteps.h"
#include "tests/oracle/VoiceModulators.h"
#include "engine/noise/NoiseSource.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <set>

namespace
{
// Used to place phases at the crests, troughs and zero crossings of the sine.
constexpr double pi = juce::MathConstants<double>::pi;

TEST (UnitShaping, Table)
{
    // One row per input: the expected result of clamp01, toBipolar and smoothstep01 for that x.
    struct Case
    {
        float x, clamped, bipolar, smooth;
    };

    // The rows outside [0, 1] show that clamp01 and smoothstep01 limit their input while toBipolar
    // does not: 1.5 maps to 2 × 1.5 − 1 = 2. The 0.25 row is 3 × 0.0625 − 2 × 0.015625 = 0.15625.
    const Case cases[] = {
        { -0.5f, 0.0f, -2.0f, 0.0f },
        { 0.0f, 0.0f, -1.0f, 0.0f },
        { 0.25f, 0.25f, -0.5f, 0.15625f },
        { 0.5f, 0.5f, 0.0f, 0.5f },
        { 1.0f, 1.0f, 1.0f, 1.0f },
        { 1.5f, 1.0f, 2.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (clamp01 (c.x), c.clamped) << c.x;
        EXPECT_EQ (toBipolar (c.x), c.bipolar) << c.x;
        // Only the polynomial gets a few ulps of slack. The other two results must match bit for
        // bit.
        EXPECT_FLOAT_EQ (smoothstep01 (c.x), c.smooth) << c.x;
    }
}

TEST (LfoShape, Table)
{
    struct Case
    {
        double phase;
        int shape;
        float expected;
    };

    // Phases where the sine takes a chosen negative value, for the stepped levels.
    auto whereSineIs = [] (double s) { return pi + std::asin (-s); };

    // Shape 1 gives −1 at phase 0, 1 at π and 0 at both quarter points. Shape 2 gives −1 at 0, 0
    // at π and 0.5 at 1.5π. The whereSineIs rows work because sin(π + asin(−s)) = s. Each of those
    // rows therefore pins the stepped level for one sine value, for example −0.6 → −0.5.
    const Case cases[] = {
        { 0.5 * pi, 0, 1.0f },
        { 1.5 * pi, 0, -1.0f },
        { 0.5 * pi, -2, 1.0f }, // below 0 plays the sine
        { 0.0, 1, -1.0f },
        { pi, 1, 1.0f },
        { 0.5 * pi, 1, 0.0f },
        { 1.5 * pi, 1, 0.0f },
        { 0.0, 2, -1.0f },
        { pi, 2, 0.0f },
        { 1.5 * pi, 2, 0.5f },
        { 0.25 * pi, 3, 1.0f },
        { 0.0, 3, 1.0f },
        { 0.9 * pi, 7, 1.0f }, // above 3 plays the stepped wave
        { whereSineIs (-0.1), 3, 0.5f },
        { whereSineIs (-0.3), 3, 0.0f },
        { whereSineIs (-0.6), 3, -0.5f },
        { whereSineIs (-0.8), 3, -1.0f },
        { 1.5 * pi, 3, -1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (lfoShape (c.phase, c.shape), c.expected, 1.0e-6f) << "phase " << c.phase << " shape " << c.shape;
}

TEST (LfoShape, SteppedWaveHasFiveLevels)
{
    // A set keeps only distinct outputs, so the equality check fails on any extra level as well as
    // on a missing one.
    std::set<float> levels;
    for (int i = 0; i < 10000; ++i)
        levels.insert (lfoShape (juce::MathConstants<double>::twoPi * i / 10000.0, 3));

    EXPECT_EQ (levels, (std::set<float> { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f }));
}

TEST (LfoShape, StaysInRangeOverTheCycle)
{
    for (int shape = 0; shape < 4; ++shape)
        for (int i = 0; i <= 1000; ++i)
        {
            // The 0.9999 factor keeps the last sample just under 2π, so every phase stays inside
            // one cycle.
            const auto v = lfoShape (juce::MathConstants<double>::twoPi * i / 1000.0 * 0.9999, shape);
            ASSERT_GE (v, -1.0f) << shape;
            ASSERT_LE (v, 1.0f) << shape;
        }
}

// A default patch and a fresh modulator state at 48 kHz for each test.
class ModulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Several expected values below divide by 48000, so they must change together with this
        // rate.
        modulators.sampleRate = 48000.0;
    }

    PresetRecord patch;
    GlobalModulators modulators;
};

TEST_F (ModulatorTest, LfoRatesAndTheLfo3Clamp)
{
    struct Case
    {
        int lfo;
        float rate;
        double hz;
    };

    // LFO3's rate is limited to [0.001, 20] Hz: 50 gives 20, while 0 and −4 give 0.001.
    const Case cases[] = {
        { 1, 0.08f, 0.08 },
        { 1, 25.0f, 25.0 }, // LFO1 and LFO2 take their rates as they are
        { 2, 3.0f, 3.0 },
        { 3, 5.0f, 5.0 },
        { 3, 50.0f, 20.0 },
        { 3, 0.0f, 0.001 },
        { 3, -4.0f, 0.001 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "LFO" << c.lfo << " at " << c.rate);
        // Each case restarts all phases from 0, so the expected phase is just ten increments.
        modulators.lfo1Phase = modulators.lfo2Phase = modulators.lfo3Phase = 0.0;
        patch.lfo1Rate = patch.lfo2Rate = patch.lfo3Rate = c.rate;

        double* phase = c.lfo == 1 ? &modulators.lfo1Phase : c.lfo == 2 ? &modulators.lfo2Phase : &modulators.lfo3Phase;
        for (int i = 0; i < 10; ++i)
            c.lfo == 1 ? modulators.tickLfo1 (patch) : c.lfo == 2 ? modulators.tickLfo2 (patch) : modulators.tickLfo3 (patch);

        // Ten increments of hz × 2π / 48000, wrapped to one cycle. The hz value goes through float
        // first so that it rounds the way the float rate field does; 0.001 is not exact in float.
        EXPECT_NEAR (*phase, std::fmod (10.0 * (double) (float) c.hz * juce::MathConstants<double>::twoPi / 48000.0,
                                        juce::MathConstants<double>::twoPi),
                     1.0e-9);
    }
}

TEST_F (ModulatorTest, LfoSmoothingFollowsItsTimeConstant)
{
    struct Case
    {
        int lfo;
        double sampleRate;
        float k;
    };

    // Here k = 1 / (sampleRate × τ), with τ = 6, 8 and 3.5 ms. At 1 MHz, LFO1 would get 1 / 6000 ≈
    // 0.000167, which is raised to the 0.0002 floor, and LFO3 would get ≈ 0.000286, which is
    // raised to 0.0005. At 100 Hz, LFO3 would get ≈ 2.86, which is held at 1.
    const Case cases[] = {
        { 1, 48000.0, 1.0f / (48000.0f * 0.006f) },
        { 2, 48000.0, 1.0f / (48000.0f * 0.008f) },
        { 3, 48000.0, 1.0f / (48000.0f * 0.0035f) },
        { 1, 1.0e6, 0.0002f }, // floors
        { 3, 1.0e6, 0.0005f },
        { 3, 100.0, 1.0f }, // and the ceiling
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "LFO" << c.lfo << " at " << c.sampleRate);
        modulators.sampleRate = c.sampleRate;
        // A sine at its crest: the shape value is 1, so one tick from 0 moves by k.
        modulators.lfo1Phase = modulators.lfo2Phase = modulators.lfo3Phase = 0.5 * pi;
        modulators.lfo1Smoothed = modulators.lfo2Smoothed = modulators.lfo3Smoothed = 0.0f;

        const auto out = c.lfo == 1 ? modulators.tickLfo1 (patch) : c.lfo == 2 ? modulators.tickLfo2 (patch) : modulators.tickLfo3 (patch);
        const auto stored = c.lfo == 1 ? modulators.lfo1Smoothed : c.lfo == 2 ? modulators.lfo2Smoothed : modulators.lfo3Smoothed;
        EXPECT_FLOAT_EQ (out, c.k);
        // The tick returns exactly the value it stores as its smoothed state.
        EXPECT_EQ (out, stored);
    }
}

TEST_F (ModulatorTest, LfoPhasesStayWithinACycle)
{
    // At 20 Hz and 8 kHz the 5000 ticks cover 12.5 cycles, so the phase must wrap many times.
    patch.lfo1Rate = 20.0f;
    patch.lfo3Rate = 20.0f;
    modulators.sampleRate = 8000.0;
    for (int i = 0; i < 5000; ++i)
    {
        modulators.tickLfo1 (patch);
        modulators.tickLfo3 (patch);
        ASSERT_GE (modulators.lfo1Phase, 0.0);
        ASSERT_LT (modulators.lfo1Phase, juce::MathConstants<double>::twoPi);
        ASSERT_LT (modulators.lfo3Phase, juce::MathConstants<double>::twoPi);
    }
}

TEST_F (ModulatorTest, SlowLfoRateAndDepthFollowTheMacros)
{
    struct Case
    {
        bool orvast, infinite;
        float motionSoft, driftSoft, motionMod, driftMod;
        float rate, depth;
    };

    // Outside orvast mode the rate is 0.065 × driftSoft + 0.014 + 0.02 × motionSoft, and the depth
    // is 0.1 × driftSoft + 0.03 + 0.04 × motionSoft. The infinite row, with both soft values at 0,
    // expects 0.064 and 0.13. The orvast rows ignore the soft values (0.9 is passed) and use only
    // motionMod and driftMod.
    const Case cases[] = {
        { false, false, 0.5f, 0.2f, 0.0f, 0.0f, 0.065f * 0.2f + 0.014f + 0.02f * 0.5f, 0.1f * 0.2f + 0.03f + 0.04f * 0.5f },
        { false, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.014f + 0.05f, 0.03f + 0.1f },
        { true, false, 0.9f, 0.9f, 0.4f, 0.5f, 0.055f * 0.4f + 0.11f * 0.5f, 0.1f * 0.4f + 0.18f * 0.5f },
        { true, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.08f, 0.16f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "orvast " << c.orvast << " infinite " << c.infinite);
        MacroSnapshot snapshot;
        snapshot.orvastMode = c.orvast;
        snapshot.infinite = c.infinite;
        snapshot.motionMod = c.motionMod;
        snapshot.driftMod = c.driftMod;

        modulators.slowLfoPhase = 1.0;
        const auto out = tickSlowLfo (modulators, snapshot, c.motionSoft, c.driftSoft);

        const auto step = (double) c.rate * juce::MathConstants<double>::twoPi / 48000.0;
        // The phase advances by rate × 2π / 48000 per tick from the start value of 1.0.
        EXPECT_NEAR (modulators.slowLfoPhase, 1.0 + step, 1.0e-12);

        // The output is computed from the phase after this tick's advance, a pair of sines
        // weighted 0.32 and 0.68, times the depth.
        const auto phase = modulators.slowLfoPhase;
        const auto x = (float) (0.32 * std::sin (0.37 * phase + 1.4) + 0.68 * std::sin (phase));
        EXPECT_NEAR (out, x * c.depth, 1.0e-7f);
    }
}

TEST_F (ModulatorTest, RandomModulatorsGlideAndRedrawWhenClose)
{
    // RND1 is close to its target: it draws a new one, then glides by k1.
    modulators.rnd1Value = 0.3f;
    modulators.rnd1Target = 0.31f;
    // A copy of the generator, stepped once, predicts the target RND1 should draw.
    auto state = modulators.rnd1State;
    const auto newTarget = nextXorshiftBipolar (state);

    // RND2 is far from its target: no draw, just the glide.
    modulators.rnd2Value = -0.5f;
    modulators.rnd2Target = 0.5f;
    const auto rnd2State = modulators.rnd2State;

    modulators.tickRandomModulators (0.01f, 0.02f, 0.03f);

    // The equal states show RND1 drew exactly once and RND2 not at all.
    EXPECT_EQ (modulators.rnd1State, state);
    EXPECT_EQ (modulators.rnd1Target, newTarget);
    // The glide moves the value by (target − value) × rate after the new target is set. For RND2
    // that is −0.5 + (0.5 − (−0.5)) × 0.02 = −0.48.
    EXPECT_FLOAT_EQ (modulators.rnd1Value, 0.3f + (newTarget - 0.3f) * 0.01f);
    EXPECT_EQ (modulators.rnd2State, rnd2State);
    EXPECT_EQ (modulators.rnd2Target, 0.5f);
    EXPECT_FLOAT_EQ (modulators.rnd2Value, -0.5f + 1.0f * 0.02f);
}

TEST_F (ModulatorTest, ARandomTargetLandingCloseIsRedrawnNextSample)
{
    // The next two values RND3's generator will give, in order.
    auto state = modulators.rnd3State;
    const auto first = nextXorshiftBipolar (state);
    const auto second = nextXorshiftBipolar (state);

    // The value sits where the next draw lands, so that draw is within 0.02 at once.
    modulators.rnd3Value = first;
    modulators.rnd3Target = first; // close: draws `first`, which is close again

    // Zero rates keep the value fixed, so only the redraw rule moves the target.
    modulators.tickRandomModulators (0.0f, 0.0f, 0.0f);
    EXPECT_EQ (modulators.rnd3Target, first);
    modulators.tickRandomModulators (0.0f, 0.0f, 0.0f);
    // The first tick drew only once even though its new target was close again. The second tick
    // draws the next value.
    EXPECT_EQ (modulators.rnd3Target, second);
    EXPECT_EQ (modulators.rnd3State, state);
}

TEST_F (ModulatorTest, StretchSetupLimitsItsInputs)
{
    struct Case
    {
        float motion, drift, rnd1Rate, rnd1Depth, env2Rate, env3Rate;
        float motionSoft, driftSoft, k1, depth1;
    };

    // Motion passes unchanged up to 0.45 and rises at slope 0.2 above it, so 0.95 gives 0.55.
    // Drift passes up to 0.55 and rises at slope 0.4, so 1.0 gives 0.73. The RND1 rate is limited
    // to [0.001, 1] before the map × 0.0018 + 0.00009, and its depth to [0, 1].
    const Case cases[] = {
        { 0.45f, 0.55f, 0.18f, 0.2f, 0.26f, 0.15f, 0.45f, 0.55f, 0.18f * 0.0018f + 0.00009f, 0.2f },
        { 0.95f, 1.0f, 5.0f, 3.0f, 1.0f, 1.0f, 0.45f + 0.5f * 0.2f, 0.55f + 0.45f * 0.4f, 0.0018f + 0.00009f, 1.0f },
        { 0.2f, 0.1f, 0.0f, -1.0f, 0.0f, 0.0f, 0.2f, 0.1f, 0.001f * 0.0018f + 0.00009f, 0.0f },
    };

    for (const auto& c : cases)
    {
        MacroSnapshot snapshot;
        snapshot.motion = c.motion;
        snapshot.drift = c.drift;
        patch.rnd1Rate = c.rnd1Rate;
        patch.rnd1Depth = c.rnd1Depth;
        patch.env2Rate = c.env2Rate;
        patch.env3Rate = c.env3Rate;

        const auto setup = modulators.computeModulatorSetup (snapshot, patch);
        SCOPED_TRACE (c.motion);
        EXPECT_FLOAT_EQ (setup.motionSoft, c.motionSoft);
        EXPECT_FLOAT_EQ (setup.driftSoft, c.driftSoft);
        EXPECT_FLOAT_EQ (setup.rnd1Rate, c.k1);
        EXPECT_EQ (setup.rnd1Depth, c.depth1);
        // The ENV2 time in seconds scales with raw drift, not driftSoft. At env2Rate 1 it is just
        // 0.18 s.
        EXPECT_FLOAT_EQ (setup.env2FollowerRate,
                         1.0f / (((1.0f - c.env2Rate) * (1.2f * c.drift + 2.2f) + 0.18f) * 48000.0f));
        EXPECT_FLOAT_EQ (setup.env3FollowerRate, 1.0f / (48000.0f * ((1.0f - c.env3Rate) * 3.4f + 0.3f)));
    }

    // At absurdly low rates the follower coefficients stop at 1.
    modulators.sampleRate = 1.0;
    patch.env2Rate = 1.0f;
    patch.env3Rate = 1.0f;
    const auto setup = modulators.computeModulatorSetup (MacroSnapshot {}, patch);
    EXPECT_EQ (setup.env2FollowerRate, 1.0f);
    EXPECT_EQ (setup.env3FollowerRate, 1.0f);
}

TEST_F (ModulatorTest, ZeroDepthGivesZeroOutput)
{
    patch.rnd1Depth = 0.5f;
    patch.rnd2Depth = 0.0f;
    patch.rnd3Depth = -2.0f;
    modulators.rnd1Value = modulators.rnd2Value = modulators.rnd3Value = 0.7f;
    modulators.rnd1Target = modulators.rnd2Target = modulators.rnd3Target = -0.7f;

    // Default macros for the snapshot. Only the RND depths differ between the three generators.
    const auto snapshot = makeMacroSnapshot (MacroControls {}, patch);
    const auto setup = modulators.computeModulatorSetup (snapshot, patch);

    for (int i = 0; i < 100; ++i)
    {
        const auto frame = tickModulators (modulators, snapshot, setup, patch);
        // The generator value itself is nonzero, so a zero output can only come from the depth.
        // The −2 depth gives 0, which shows negative depths are limited to 0.
        ASSERT_NE (modulators.rnd2Value, 0.0f);
        EXPECT_EQ (frame.rnd2Out, 0.0f);
        EXPECT_EQ (frame.rnd3Out, 0.0f);
        EXPECT_EQ (frame.rnd1Out, modulators.rnd1Value * 0.5f);
    }
}

TEST_F (ModulatorTest, FrameCarriesTheTickedValues)
{
    patch.lfo3Depth = 0.5f;
    patch.internalMotion3 = 0.25f;
    modulators.lfo3Phase = 0.5 * pi;

    const auto snapshot = makeMacroSnapshot (MacroControls {}, patch);
    const auto setup = modulators.computeModulatorSetup (snapshot, patch);
    // With default macros, the LFO3 level is 0.45 × depth + 0.55 + 0.12 × internalMotion3.
    EXPECT_FLOAT_EQ (setup.lfo3Level, 0.45f * 0.5f + 0.55f + 0.12f * 0.25f);

    // One tickModulators call must tick every LFO and the slow LFO, and copy or scale their
    // smoothed values into the frame.
    const auto frame = tickModulators (modulators, snapshot, setup, patch);
    EXPECT_EQ (frame.lfo1Value, modulators.lfo1Smoothed);
    EXPECT_EQ (frame.lfo2Value, modulators.lfo2Smoothed);
    EXPECT_NE (modulators.lfo3Smoothed, 0.0f);
    EXPECT_EQ (frame.lfo3Out, setup.lfo3Level * modulators.lfo3Smoothed);
    EXPECT_NE (modulators.slowLfoPhase, 0.0);
}

TEST_F (ModulatorTest, GateFollowersFallSlowerThanTheyRise)
{
    struct Case
    {
        bool gate;
        float env2Step, env3Step; // change from 0.5 as a share of c2 and c3
    };

    // With the gate on, each follower moves (1 − 0.5) × its rate toward 1. With the gate off, it
    // moves toward 0 at 0.22 × c2 and 0.16 × c3.
    const Case cases[] = { { true, 0.5f, 0.5f }, { false, -0.5f * 0.22f, -0.5f * 0.16f } };
    const auto c2 = 0.01f, c3 = 0.004f;

    for (const auto& c : cases)
    {
        SynthVoice voice;
        voice.gate = c.gate;
        voice.env2Follower = 0.5f;
        voice.env3Follower = 0.5f;
        advanceGateFollowers (voice, c2, c3);
        EXPECT_FLOAT_EQ (voice.env2Follower, 0.5f + c.env2Step * c2) << c.gate;
        EXPECT_FLOAT_EQ (voice.env3Follower, 0.5f + c.env3Step * c3) << c.gate;
    }
}

TEST_F (ModulatorTest, Env3SmootherRisesTwiceAsFastAsItFalls)
{
    struct Case
    {
        float from, envelope, expected;
    };

    // The rise coefficient is 0.0036 and the fall coefficient 0.0018, each applied to the
    // difference from the envelope. Equal values leave the smoother where it is.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0036f },
        { 0.5f, 0.5f, 0.5f },
        { 1.0f, 0.0f, 1.0f - 0.0018f },
        { 1.0f, 3.0f, 1.0f + 2.0f * 0.0036f }, // the stored value is not limited
    };

    for (const auto& c : cases)
    {
        SynthVoice voice;
        voice.env3Smoothed = c.from;
        advanceEnv3Smoother (voice, c.envelope);
        EXPECT_FLOAT_EQ (voice.env3Smoothed, c.expected) << c.from << " → " << c.envelope;
    }
}

TEST_F (ModulatorTest, DriftWalksDrawFromTheVoiceGenerator)
{
    SynthVoice voice;
    // A nonzero seed. A zero state would never change, so the draw would not show.
    voice.randomState = 12345u;
    voice.driftA = 0.2f;
    voice.driftATarget = 0.21f; // close: a new target is drawn
    voice.driftB = -0.4f;
    voice.driftBTarget = 0.6f; // far: kept

    auto state = voice.randomState;
    const auto newTarget = nextXorshiftBipolar (state);

    advanceDriftWalks (voice, 0.5f);

    // The glide rate for both walks is 0.0014 × motionSoft + 0.00055, which is 0.00125 here.
    const auto step = 0.0014f * 0.5f + 0.00055f;
    // The voice generator advanced exactly once: only driftA, 0.01 from its target, drew a new
    // one.
    EXPECT_EQ (voice.randomState, state);
    EXPECT_EQ (voice.driftATarget, newTarget);
    EXPECT_FLOAT_EQ (voice.driftA, 0.2f + (newTarget - 0.2f) * step);
    EXPECT_EQ (voice.driftBTarget, 0.6f);
    EXPECT_FLOAT_EQ (voice.driftB, -0.4f + 1.0f * step);
}

TEST_F (ModulatorTest, PerStretchAndPerSampleStepsAllocateNothing)
{
    NoiseSource noise;
    noise.prepare (48000.0, 256);
    SynthVoice voice;

    // The counter starts after prepare and the voice's construction, so only the setup and
    // per-sample calls below are counted.
    ScopedAllocationCounter counter;
    const auto snapshot = makeMacroSnapshot (MacroControls {}, patch);
    const auto setup = modulators.computeModulatorSetup (snapshot, patch);
    for (int i = 0; i < 64; ++i)
    {
        tickModulators (modulators, snapshot, setup, patch);
        advanceGateFollowers (voice, setup.env2FollowerRate, setup.env3FollowerRate);
        advanceEnv3Smoother (voice, 0.5f);
        advanceDriftWalks (voice, setup.motionSoft);
        noise.nextNoiseSample (patch);
        processLadder (voice.ladderStages, 0.1f, 1000.0f, 0.5f, 48000.0f);
    }
    EXPECT_EQ (counter.getAllocationCount(), 0u);
}
} // namespace
