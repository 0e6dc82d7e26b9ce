/*
 * Checks the per-copy oscillator value functions for normal and orvast modes, and
 * renderOscillator, which averages up to SynthVoice::maxUnison copies of one oscillator, advances
 * their phases and steps a pulse-width smoother. The OscillatorRender fixture holds a patch, a
 * voice, a snapshot with fixed brightness, warmth and edge, and the unison count handed to each
 * render. setCopies fills every copy slot of one oscillator with the same phase and increment.
 * Tests compare renders with the copy functions and with smoothPulseWidth. The last test runs wave
 * indices outside 0–4 under an allocation counter.
 */
#include <gtest/gtest.h>

#include "tests/oracle/OscillatorCopy.h"
#include "tests/oracle/OscillatorRenderer.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <memory>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

TEST (OscillatorIndexMap, NormalModeLabelsPlayTheirOwnShapes)
{
    const float a = 0.7f, b = 0.2f, c = 0.45f, width = 0.3f;

    struct MapCase
    {
        int waveIndex;
        int shape; // the oscillatorShape it sounds; -1 for the pulse-width wave
    };

    // "Saw" plays the pulse shape and "Square" the soft saw; "Blend" is the PWM pulse.
    const MapCase cases[] = { { 0, 0 }, { 1, 3 }, { 2, 2 }, { 3, 1 }, { 4, -1 } };

    for (const auto& m : cases)
    {
        for (const auto phase : { 0.0, 0.7, 2.5, 4.4, -1.2 })
        {
            // The pulse wave's level is 0.62 + 0.12a + 0.12c, so b has no effect on it.
            const auto expected = m.shape >= 0 ? oscillatorShape (m.shape, phase, a, b, c)
                                               : pulseShape (phase, width) * (0.62f + 0.12f * a + 0.12f * c);
            // An exact match: the index map must pass its arguments through to the same shape
            // unchanged.
            EXPECT_EQ (normalModeCopyValue (m.waveIndex, phase, a, b, c, width), expected)
                << "index " << m.waveIndex << " phase " << phase;
        }
    }
}

TEST (OscillatorIndexMap, OrvastModePlaysGeometricWaves)
{
    struct OrvastCase
    {
        int waveIndex;
        double phase;
        float width;
        float expected;
    };

    // In orvast mode, index 2 gives −1 at 0, 0 at π/2 and 1 at π. Index 4 is high while the
    // fraction of the cycle is below the width: 0.25 against 0.3 gives 1, and 0.35 gives −1.
    const OrvastCase cases[] = {
        { 0, pi / 2.0, 0.5f, 1.0f },        { 0, 1.5 * pi, 0.5f, -1.0f },
        { 1, 0.3, 0.5f, 1.0f },             { 1, 3.5, 0.5f, -1.0f },  // "Saw" is a square
        { 1, -0.3, 0.5f, -1.0f },           // a negative start phase follows the sine's sign
        { 2, 0.0, 0.5f, -1.0f },            { 2, pi / 2.0, 0.5f, 0.0f }, { 2, pi, 0.5f, 1.0f },
        { 3, 0.0, 0.5f, -1.0f },            { 3, pi / 2.0, 0.5f, -0.5f }, { 3, pi, 0.5f, 0.0f }, // "Square" is a ramp
        { 4, 0.25 * twoPi, 0.3f, 1.0f },    { 4, 0.35 * twoPi, 0.3f, -1.0f },
        { 4, 0.04 * twoPi, 0.0f, 1.0f },    { 4, 0.06 * twoPi, 0.0f, -1.0f },  // width held at 0.05 or more
        { 4, 0.9 * twoPi, 1.0f, 1.0f },     { 4, 0.96 * twoPi, 1.0f, -1.0f },  // and at 0.95 or less
        { 5, 1.0, 0.5f, 0.0f },             { -1, 1.0, 0.5f, 0.0f },           // other indices are silent
    };

    for (const auto& c : cases)
        EXPECT_NEAR (orvastModeCopyValue (c.waveIndex, c.phase, c.width), c.expected, 1.0e-6f)
            << "index " << c.waveIndex << " phase " << c.phase << " width " << c.width;
}

//==============================================================================
class OscillatorRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        snapshot.oscBrightness = 0.55f;
        snapshot.oscWarmth = 0.35f;
        snapshot.oscEdge = 0.4f;
    }

    // Fills every maxUnison slot, including those beyond the count, so unplayed slots hold known
    // values.
    void setCopies (SynthVoice& v, int oscillator, double phase, double increment)
    {
        auto& phases = oscillator == 0 ? v.osc1Phases : v.osc2Phases;
        auto& increments = oscillator == 0 ? v.osc1Increments : v.osc2Increments;
        phases.fill (phase);
        increments.fill (increment);
    }

    PresetRecord patch;
    int unison = 1; // the stretch's copy count
    SynthVoice voice;
    MacroSnapshot snapshot;
};

TEST_F (OscillatorRender, OneCopyIsExactlyItsValueAndTheMeanOfIdenticalCopiesMatchesIt)
{
    for (const bool orvast : { false, true })
    {
        snapshot.orvastMode = orvast;

        for (int wave = 0; wave <= 4; ++wave)
        {
            patch.waveType = wave;

            SynthVoice single;
            setCopies (single, 0, 1.3, 0.05);
            unison = 1;
            const auto one = renderOscillator (single, 0, 0.0f, 0.0f, snapshot, patch, unison);

            // The width is read after the render. An exact match therefore requires the copy to
            // use the width the render had already stepped to. Brightness, warmth and edge go in
            // as a, b and c.
            const auto expected = orvast ? orvastModeCopyValue (wave, 1.3, single.pulseWidth)
                                         : normalModeCopyValue (wave, 1.3, 0.55f, 0.35f, 0.4f, single.pulseWidth);
            EXPECT_EQ (one, expected) << "mode " << orvast << " wave " << wave;

            for (const int copies : { 2, 3, 7, 16 })
            {
                SynthVoice many;
                setCopies (many, 0, 1.3, 0.05);
                unison = copies;
                // The copies are identical, so their mean differs from the single value only by
                // the rounding of the sum and the division.
                EXPECT_FLOAT_EQ (renderOscillator (many, 0, 0.0f, 0.0f, snapshot, patch, unison), one)
                    << "mode " << orvast << " wave " << wave << ", " << copies << " copies";
            }
        }
    }
}

TEST_F (OscillatorRender, MeanOfDifferentCopiesAndTheSecondOscillatorsOwnState)
{
    snapshot.orvastMode = true;
    patch.waveType = 0;     // sine
    patch.osc2WaveType = 3; // ramp
    unison = 2;

    voice.osc1Phases[0] = pi / 2.0;
    voice.osc1Phases[1] = 0.0;
    voice.osc2Phases[0] = 0.0;
    voice.osc2Phases[1] = pi;

    // Oscillator 1 plays sines: (sin π/2 + sin 0) / 2 = 0.5. Oscillator 2 plays ramps from its own
    // phases: (−1 + 0) / 2 = −0.5.
    EXPECT_NEAR (renderOscillator (voice, 0, 0.0f, 0.0f, snapshot, patch, unison), 0.5f, 1.0e-6f);
    EXPECT_NEAR (renderOscillator (voice, 1, 0.0f, 0.0f, snapshot, patch, unison), -0.5f, 1.0e-6f);
}

TEST_F (OscillatorRender, AdvancesOnlyItsOwnCopiesWithFullWrap)
{
    unison = 3;
    voice.osc1Phases = {};
    voice.osc1Phases[0] = 1.0;
    voice.osc1Phases[1] = twoPi - 0.25;
    voice.osc1Phases[2] = 6.0;
    voice.osc1Phases[3] = 2.0; // beyond the copy count: not played, not advanced
    voice.osc1Increments.fill (0.25);
    voice.osc1Increments[2] = 3.0 * twoPi + 0.5; // a very high note at a low rate
    voice.osc2Phases.fill (0.5);
    voice.osc2Increments.fill (0.1);

    renderOscillator (voice, 0, 0.0f, 0.0f, snapshot, patch, unison);

    // The step is 1.0 + 0.25. Copy 1's step of 2π − 0.25 + 0.25 lands exactly on 2π and must wrap
    // to 0.
    EXPECT_DOUBLE_EQ (voice.osc1Phases[0], 1.25);
    EXPECT_EQ (voice.osc1Phases[1], 0.0) << "reaching exactly 2π wraps to 0";
    EXPECT_GE (voice.osc1Phases[2], 0.0);
    EXPECT_LT (voice.osc1Phases[2], twoPi) << "a step of several cycles still ends inside one";
    EXPECT_NEAR (voice.osc1Phases[2], std::fmod (6.5 + 3.0 * twoPi, twoPi), 1.0e-9);
    EXPECT_EQ (voice.osc1Phases[3], 2.0);
    // Rendering oscillator 1 leaves oscillator 2's phases untouched.
    EXPECT_EQ (voice.osc2Phases[0], 0.5);
}

TEST_F (OscillatorRender, UnisonCountFallsBackToThePatchAndIsLimited)
{
    struct CountCase
    {
        int effective;
        int patchVoices;
        int expectedCopies;
    };

    // A positive count is used as given. Zero or below falls back to the patch's unisonVoices, a
    // patch value of 0 gives one copy, and either source is limited to 16.
    const CountCase cases[] = { { 5, 9, 5 }, { 0, 9, 9 }, { -2, 3, 3 }, { 0, 0, 1 }, { 40, 1, 16 }, { 0, 99, 16 } };

    for (const auto& c : cases)
    {
        unison = c.effective;
        patch.unisonVoices = c.patchVoices;

        SynthVoice v;
        v.osc1Phases.fill (0.0);
        v.osc1Increments.fill (0.5);
        renderOscillator (v, 0, 0.0f, 0.0f, snapshot, patch, unison);

        // Each played copy advances from 0 by its 0.5 increment. The unplayed slots stay at 0.
        for (int j = 0; j < SynthVoice::maxUnison; ++j)
            EXPECT_EQ (v.osc1Phases[(size_t) j], j < c.expectedCopies ? 0.5 : 0.0)
                << "effective " << c.effective << ", patch " << c.patchVoices << ", copy " << j;
    }
}

//==============================================================================
TEST_F (OscillatorRender, PulseWidthSmootherSettlesAtItsClamp)
{
    // PWM is off, so the target is the patch width alone, and 0 is raised to 0.05.
    patch.waveType = 4;
    patch.pwmEnabled = false;
    patch.pulseWidth = 0.0f;
    unison = 1;
    setCopies (voice, 0, 0.0, 0.01);

    // 20000 renders, each with one copy, give the smoother enough steps to settle.
    for (int i = 0; i < 20000; ++i)
        renderOscillator (voice, 0, 1.0f, 1.0f, snapshot, patch, unison);
    EXPECT_NEAR (voice.pulseWidth, 0.05f, 1.0e-5f);

    patch.pulseWidth = 3.0f;
    for (int i = 0; i < 20000; ++i)
        renderOscillator (voice, 0, 1.0f, 1.0f, snapshot, patch, unison);
    // In single precision the last steps vanish below the rounding step near 0.95.
    EXPECT_NEAR (voice.pulseWidth, 0.95f, 2.0e-5f);
}

TEST_F (OscillatorRender, PulseWidthTargetFollowsTheRoutedLfos)
{
    struct WidthCase
    {
        const char* what;
        bool pwm;
        int lfo1Target;
        bool lfo2Enabled;
        int lfo2Target;
        float expectedTarget;
    };

    // pulseWidth 0.4, lfo1 0.8 at depth 0.5, lfo2 -0.6 at depth 0.4.
    const WidthCase cases[] = {
        { "no modulation", false, 2, true, 2, 0.4f },
        { "lfo1 routed", true, 2, false, 2, 0.4f + 0.8f * 0.5f * 0.25f },
        { "lfo1 routed among other bits", true, 1 | 2 | 4, false, 0, 0.4f + 0.8f * 0.5f * 0.25f },
        { "lfo1 not routed", true, 4, false, 0, 0.4f },
        { "lfo2 routed and on", true, 0, true, 2, 0.4f - 0.6f * 0.4f * 0.25f },
        { "lfo2 routed but off", true, 0, false, 2, 0.4f },
        { "both", true, 2, true, 2 | 8, 0.4f + 0.8f * 0.5f * 0.25f - 0.6f * 0.4f * 0.25f },
    };

    patch.waveType = 4;
    patch.pulseWidth = 0.4f;
    patch.lfo1Depth = 0.5f;
    patch.lfo2Depth = 0.4f;
    unison = 3;

    for (const auto& c : cases)
    {
        patch.pwmEnabled = c.pwm;
        patch.lfo1Target = c.lfo1Target;
        patch.lfo2Enabled = c.lfo2Enabled;
        patch.lfo2Target = c.lfo2Target;

        SynthVoice v;
        // The LFO values 0.8 and −0.6 enter as the render's arguments. A fresh voice's width
        // starts at 0.5.
        renderOscillator (v, 0, 0.8f, -0.6f, snapshot, patch, unison);

        // Three copies: three smoother steps from the start value 0.5.
        auto expected = 0.5f;
        for (int j = 0; j < 3; ++j)
            expected = smoothPulseWidth (expected, c.expectedTarget);
        EXPECT_NEAR (v.pulseWidth, expected, 1.0e-7f) << c.what;
    }
}

TEST_F (OscillatorRender, OnlyThePulseWidthWaveMovesTheSmoother)
{
    patch.pulseWidth = 0.1f;
    unison = 4;

    for (const bool orvast : { false, true })
    {
        snapshot.orvastMode = orvast;
        for (int wave = 0; wave <= 4; ++wave)
        {
            patch.waveType = wave;
            SynthVoice v;
            renderOscillator (v, 0, 0.0f, 0.0f, snapshot, patch, unison);
            // The smoother steps toward 0.1 only for wave 4. Every other wave leaves the voice's
            // width at its 0.5 start, in both modes.
            if (wave == 4)
                EXPECT_LT (v.pulseWidth, 0.5f) << "mode " << orvast;
            else
                EXPECT_EQ (v.pulseWidth, 0.5f) << "mode " << orvast << " wave " << wave;
        }
    }
}
TEST_F (OscillatorRender, AllocatesNothing)
{
    unison = 16;
    setCopies (voice, 0, 0.3, 0.07);
    setCopies (voice, 1, 1.1, 0.11);
    float sum = 0.0f;

    ScopedAllocationCounter counter;
    for (const bool orvast : { false, true })
    {
        snapshot.orvastMode = orvast;
        // Indices −1 and 5 are outside the five waves. Oscillator 2 takes 4 − wave, so both
        // oscillators cover the range.
        for (int wave = -1; wave <= 5; ++wave)
        {
            patch.waveType = wave;
            patch.osc2WaveType = 4 - wave;
            for (int i = 0; i < 64; ++i)
                sum += renderOscillator (voice, 0, 0.3f, -0.2f, snapshot, patch, unison)
                       + renderOscillator (voice, 1, 0.3f, -0.2f, snapshot, patch, unison);
        }
    }
    EXPECT_EQ (counter.getAllocationCount(), 0u);
    // The sum also checks that no render produced a NaN or an infinity.
    EXPECT_TRUE (std::isfinite (sum));
}
} // namespace
