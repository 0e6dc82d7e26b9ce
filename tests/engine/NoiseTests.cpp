/*
 * Checks the xorshift generator and its mapping of a state onto [−1, 1], the pink filter, and
 * NoiseSource, which mixes white and pink noise through a lowpass and renders a hiss layer from
 * the same generator. Helper functions invert one xorshift step, so a test can choose the state
 * the generator will produce next. The NoiseSourceTest fixture sets the noise filter to a 9 kHz
 * lowpass at 48 kHz. Tests copy the generator, pink and filter states, rebuild the expected stream
 * from those pieces, and compare it sample for sample, or check that mixes switched off leave
 * every state untouched.
 */
#include <gtest/gtest.h>

#include "engine/noise/PinkNoise.h"
#include "engine/noise/Xorshift.h"
#include "engine/noise/NoiseSource.h"

namespace
{
// Inverts y = x ^ (x << shift). Each pass fixes another shift bits of x from the bottom up, so
// after ⌈32 / shift⌉ passes x is exact; shift 5 takes 7 passes.
juce::uint32 undoShiftLeft (juce::uint32 y, int shift)
{
    auto x = y;
    for (int i = 0; i < 32; i += shift)
        x = y ^ (x << shift);
    return x;
}

// The same inversion for a right shift, fixing bits from the top down. Shift 17 takes 2 passes.
juce::uint32 undoShiftRight (juce::uint32 y, int shift)
{
    auto x = y;
    for (int i = 0; i < 32; i += shift)
        x = y ^ (x >> shift);
    return x;
}

/** The state whose next state is the given one. */
juce::uint32 previousXorshiftState (juce::uint32 next)
{
    // Undoes the three shifts in reverse order, so the forward step is left 13, right 17, left 5.
    return undoShiftLeft (undoShiftRight (undoShiftLeft (next, 5), 17), 13);
}

TEST (Xorshift, StepsFromStateOne)
{
    juce::uint32 state = 1;
    const auto value = nextXorshiftBipolar (state);
    // Traced from 1: 1 ^ (1 << 13) = 0x2001. Shifting right by 17 gives 0, so nothing changes.
    // Then 0x2001 ^ 0x40020 = 0x42021 = 270369.
    EXPECT_EQ (state, 270369u);
    EXPECT_EQ (state, 0x42021u);
    EXPECT_FLOAT_EQ (value, 270369.0f / 8388607.5f - 1.0f);
    EXPECT_NEAR (value, -0.96777f, 1.0e-5f);
}

TEST (Xorshift, OutputMapsTheLow24BitsOntoTheFullRange)
{
    struct Case
    {
        juce::uint32 nextState;
        float expected;
    };

    // Each row names the state after the step. Its low 24 bits as a count c give c / 8388607.5 −
    // 1: 0xFFFFFF maps to 1, 0 maps to −1, and the middle two counts sit half a step on either
    // side of 0.
    const Case cases[] = {
        { 0x00FFFFFFu, 1.0f },
        { 0xABFFFFFFu, 1.0f }, // the high byte is ignored
        { 0x01000000u, -1.0f },
        { 0xFF000000u, -1.0f },
        { 0x00800000u, 8388608.0f / 8388607.5f - 1.0f },
        { 0x007FFFFFu, 8388607.0f / 8388607.5f - 1.0f },
    };

    for (const auto& c : cases)
    {
        // The step from the inverted state must land exactly on the chosen state, which also
        // checks the helpers.
        auto state = previousXorshiftState (c.nextState);
        const auto value = nextXorshiftBipolar (state);
        EXPECT_EQ (state, c.nextState);
        EXPECT_EQ (value, c.expected) << std::hex << c.nextState;
    }
}

// Runs about 16.7 million iterations. ASSERT stops at the first count whose result differs from
// the division by even one bit.
TEST (Xorshift, TheStreamsValueWithoutADivisionIsTheQuotientForEveryCount)
{
    // Every 24-bit count, and the high byte ignored: the product form must round as the
    // division does everywhere, or a seed's noise would drift from its stored sound.
    for (juce::uint32 count = 0; count < (1u << 24); ++count)
    {
        const auto expected = (float) count / 8388607.5f - 1.0f;
        ASSERT_EQ (NoiseSource::bipolarFromState (count), expected) << count;
        ASSERT_EQ (NoiseSource::bipolarFromState (count | 0xA5000000u), expected) << count;
    }
}

TEST (Xorshift, ZeroStateIsStuck)
{
    juce::uint32 state = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Every shift of 0 is 0, so the state never leaves 0 and the output stays at count 0,
        // which maps to −1.
        EXPECT_EQ (nextXorshiftBipolar (state), -1.0f);
        EXPECT_EQ (state, 0u);
    }
}

TEST (PinkNoise, StaysWithinRangeWhateverThePoles)
{
    const float poleValues[] = { 0.0f, 1.0f, -1.0f, 50.0f, -50.0f, 1.0e6f };
    const float inputs[] = { -1.0f, 0.0f, 1.0f };

    for (auto p : poleValues)
        for (auto w : inputs)
        {
            // Pole states far outside any settled range, including 1e6, must still give a limited
            // output.
            std::array<float, 3> poles { p, -p * 0.5f, p };
            const auto y = nextPinkSample (poles, w);
            EXPECT_GE (y, -1.0f) << p << " " << w;
            EXPECT_LE (y, 1.0f) << p << " " << w;
        }

    // A long run from rest: bounded, and not stuck at the limits.
    std::array<float, 3> poles {};
    juce::uint32 state = 0x2468ACE1u;
    int clipped = 0;
    for (int i = 0; i < 48000; ++i)
    {
        const auto y = nextPinkSample (poles, nextXorshiftBipolar (state));
        ASSERT_LE (std::abs (y), 1.0f);
        clipped += std::abs (y) == 1.0f ? 1 : 0;
    }
    // Fewer than 1 % of the 48000 samples may sit exactly at ±1.
    EXPECT_LT (clipped, 480);
}

class NoiseSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The spec is 48 kHz, a block of 256 and one channel.
        noise.noiseFilter.prepare ({ 48000.0, 256, 1 });
        noise.noiseFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        noise.noiseFilter.setCutoffFrequency (9000.0f);
        noise.noiseFilter.setResonance (0.7f);
    }

    PresetRecord patch;
    NoiseSource noise;
};

TEST_F (NoiseSourceTest, PinkNoiseAdvancesTheStateOnce)
{
    auto expectedState = noise.noiseState;
    nextXorshiftBipolar (expectedState);

    // One pink sample uses one draw and changes the first pole from its zero start.
    const auto y = noise.nextPinkNoise();
    EXPECT_EQ (noise.noiseState, expectedState);
    EXPECT_NE (noise.pinkState[0], 0.0f);
    EXPECT_LE (std::abs (y), 1.0f);
}

TEST_F (NoiseSourceTest, EachMixDrawsOnlyWhenOn)
{
    struct Case
    {
        float white, pink;
        int draws;
    };

    // The cases share one NoiseSource, so each case predicts its draws from the state the previous
    // case left.
    const Case cases[] = {
        { 0.5f, 0.0f, 1 },
        { 0.0f, 0.5f, 1 },
        { 0.5f, 0.5f, 2 },
        { 0.00001f, 0.3f, 1 }, // at the threshold a mix counts as off
    };

    for (const auto& c : cases)
    {
        patch.whiteNoiseMix = c.white;
        patch.pinkNoiseMix = c.pink;

        auto expectedState = noise.noiseState;
        for (int i = 0; i < c.draws; ++i)
            nextXorshiftBipolar (expectedState);

        noise.nextNoiseSample (patch);
        EXPECT_EQ (noise.noiseState, expectedState) << c.white << " " << c.pink;
    }
}

TEST_F (NoiseSourceTest, StreamMatchesItsPiecesSampleForSample)
{
    // The generator, the pink filter and the noise filter as separate pieces, in the stream's
    // order: noise then hiss per call, at a rate whose pink poles are converted.
    NoiseSource converted;
    converted.prepare (96000.0, 256);
    converted.reset (0x1234u);
    patch.noiseFilterCutoff = 7000.0f;
    converted.applyPatch (patch, 96000.0);

    // Both the fixture's 48 kHz stream and a 96 kHz stream prepared with its own seed and patch
    // are checked.
    for (auto* stream : { &noise, &converted })
    {
        auto state = stream->noiseState;
        auto pinkPoles = stream->pinkState;
        auto filter = stream->noiseFilter;
        const auto rates = stream->rates;
        TextureGates gates;
        gates.hissOn = true;
        gates.hissLevel = 0.3f;
        patch.whiteNoiseMix = 0.4f;
        patch.pinkNoiseMix = 0.7f;
        patch.noiseColor = 0.6f;

        for (int i = 0; i < 20000; ++i)
        {
            // The noise sample: 0.4 white plus 0.7 pink. The sum is scaled by the colour gain 1.5
            // × 0.6 + 0.25 = 1.15 and the noise gain, filtered, then limited to ±1.
            auto x = 0.4f * nextXorshiftBipolar (state);
            x += 0.7f * nextPinkSample (pinkPoles, nextXorshiftBipolar (state), rates.pink);
            const auto noiseSample = juce::jlimit (
                -1.0f, 1.0f, filter.processSample (0, x * (1.5f * 0.6f + 0.25f) * rates.noiseGain));
            // The hiss then draws white before pink from the same generator and pink poles.
            // Reordering either call changes every later sample.
            const auto white = nextXorshiftBipolar (state);
            const auto pink = nextPinkSample (pinkPoles, nextXorshiftBipolar (state), rates.pink);
            const auto hiss = (0.44f * pink + 0.56f * white) * 0.3f * rates.noiseGain;

            ASSERT_EQ (stream->nextNoiseSample (patch), noiseSample) << i;
            ASSERT_EQ (stream->renderHissLayer (gates), hiss) << i;
        }

        EXPECT_EQ (stream->noiseState, state);
        EXPECT_EQ (stream->pinkState, pinkPoles);
    }

    // The converted stream's first pink pole differs from the default filter's, so the 96 kHz rate
    // did change the poles.
    EXPECT_NE (converted.rates.pink.poles[0], PinkNoiseFilter().poles[0]);
}

TEST_F (NoiseSourceTest, BothMixesOffAdvanceNothing)
{
    patch.whiteNoiseMix = 0.5f;
    for (int i = 0; i < 64; ++i)
        noise.nextNoiseSample (patch);

    const auto state = noise.noiseState;
    const auto pink = noise.pinkState;
    auto twin = noise.noiseFilter;

    patch.whiteNoiseMix = 0.0f;
    patch.pinkNoiseMix = 0.00001f;
    // A white mix of 0 and a pink mix at the threshold both count as off. The output is 0 without
    // drawing or filtering.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (noise.nextNoiseSample (patch), 0.0f);

    EXPECT_EQ (noise.noiseState, state);
    EXPECT_EQ (noise.pinkState, pink);

    // The filter kept its state: it rings out exactly like an untouched copy.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (noise.noiseFilter.processSample (0, 0.0f), twin.processSample (0, 0.0f)) << i;
}

TEST_F (NoiseSourceTest, OutputIsLimitedEvenWithAnOversizedColour)
{
    patch.whiteNoiseMix = 1.0f;
    patch.pinkNoiseMix = 1.0f;
    // A colour of 40 gives an input gain of 1.5 × 40 + 0.25 = 60.25, so only the final limit keeps
    // the output within ±1.
    patch.noiseColor = 40.0f; // preset files are not range-checked
    noise.noiseFilter.setCutoffFrequency (20000.0f);

    bool reachedLimit = false;
    for (int i = 0; i < 4800; ++i)
    {
        const auto y = noise.nextNoiseSample (patch);
        ASSERT_LE (std::abs (y), 1.0f);
        reachedLimit = reachedLimit || std::abs (y) == 1.0f;
    }
    // The limit must actually be reached, so the bound is shown to come from the limit.
    EXPECT_TRUE (reachedLimit);
}

TEST_F (NoiseSourceTest, ColourScalesTheLevelIntoTheFilter)
{
    // Same generator state, colour 0 versus 1: the input gain goes from 0.25 to 1.75.
    patch.whiteNoiseMix = 0.2f;
    patch.pinkNoiseMix = 0.0f;

    const auto startState = noise.noiseState;
    const auto startFilter = noise.noiseFilter;

    patch.noiseColor = 0.0f;
    std::vector<float> low;
    for (int i = 0; i < 32; ++i)
        low.push_back (noise.nextNoiseSample (patch));

    // Restoring the generator and the filter replays the same white samples through the same
    // filter state.
    noise.noiseState = startState;
    noise.noiseFilter = startFilter;
    patch.noiseColor = 1.0f;
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (noise.nextNoiseSample (patch), low[(size_t) i] * 7.0f, 1.0e-5f) << i;
}
} // namespace
