/*
 * Tests the noise source from its parts up: the xorshift step and its mapping onto -1 to 1, the
 * pink filter's bound, then the processor's nextPinkNoise and nextNoiseSample. Those two draw from
 * the shared noiseState, pinkState and noiseFilter according to the white and pink mixes and
 * noiseColor. The undo helpers invert one xorshift step, so a case can name the state it wants and
 * start from the state before it. Fixture cases inside a loop share one processor, so generator
 * and filter state carry on from case to case.
 */
#include <gtest/gtest.h>

#include "engine/noise/PinkNoise.h"
#include "engine/noise/Xorshift.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

namespace
{
// Inverts y = x ^ (x << shift): the low shift bits of y already equal those of x and each pass
// fixes shift more, so ceil(32 / shift) passes suffice, for example seven for a shift of 5.
juce::uint32 undoShiftLeft (juce::uint32 y, int shift)
{
    auto x = y;
    for (int i = 0; i < 32; i += shift)
        x = y ^ (x << shift);
    return x;
}

// The same inversion for a right shift, working from the top bits down; a shift of 17 takes two
// passes.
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
    // Undoes the shifts of 13, 17 and 5 in reverse order.
    return undoShiftLeft (undoShiftRight (undoShiftLeft (next, 5), 17), 13);
}

TEST (Xorshift, StepsFromStateOne)
{
    juce::uint32 state = 1;
    const auto value = nextXorshiftBipolar (state);
    // Starting from 1: shifting left by 13 gives 8193, shifting right by 17 leaves it unchanged,
    // and shifting left by 5 gives 8193 ^ 262176 = 270369.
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

    // Each row names the state after the step. 0x00FFFFFF gives 16777215 / 8388607.5 - 1 = 1, and
    // a state whose low 24 bits are zero gives -1.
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
        auto state = previousXorshiftState (c.nextState);
        const auto value = nextXorshiftBipolar (state);
        EXPECT_EQ (state, c.nextState);
        EXPECT_EQ (value, c.expected) << std::hex << c.nextState;
    }
}

TEST (Xorshift, ZeroStateIsStuck)
{
    // Zero shifts to zero, so the generator never leaves that state and returns -1 every time.
    juce::uint32 state = 0;
    for (int i = 0; i < 3; ++i)
    {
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
            std::array<float, 3> poles { p, -p * 0.5f, p };
            const auto y = nextPinkSample (poles, w);
            EXPECT_GE (y, -1.0f) << p << " " << w;
            EXPECT_LE (y, 1.0f) << p << " " << w;
        }

    // A long run from rest: bounded, and not stuck at the limits.
    std::array<float, 3> poles {};
    juce::uint32 state = 0x2468ACE1u;
    int clipped = 0;
    // With a seeded generator, fewer than 1 percent of these 48000 samples may sit exactly on ±1.
    for (int i = 0; i < 48000; ++i)
    {
        const auto y = nextPinkSample (poles, nextXorshiftBipolar (state));
        ASSERT_LE (std::abs (y), 1.0f);
        clipped += std::abs (y) == 1.0f ? 1 : 0;
    }
    EXPECT_LT (clipped, 480);
}

// home is declared first, so it is built before the processor and destroyed after it. SetUp gives
// each test the default record and a 9 kHz lowpass.
class NoiseSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.currentPatch = PresetRecord {};
        processor.noiseFilter.prepare ({ 48000.0, 256, 1 });
        processor.noiseFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        processor.noiseFilter.setCutoffFrequency (9000.0f);
        processor.noiseFilter.setResonance (0.7f);
    }

    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};

TEST_F (NoiseSourceTest, PinkNoiseAdvancesTheStateOnce)
{
    // Stepping a copy once means a pink sample must draw exactly one white value.
    auto expectedState = processor.noiseState;
    nextXorshiftBipolar (expectedState);

    const auto y = processor.nextPinkNoise();
    EXPECT_EQ (processor.noiseState, expectedState);
    EXPECT_NE (processor.pinkState[0], 0.0f);
    EXPECT_LE (std::abs (y), 1.0f);
}

TEST_F (NoiseSourceTest, EachMixDrawsOnlyWhenOn)
{
    struct Case
    {
        float white, pink;
        int draws;
    };

    // Each row gives the two mixes and the number of xorshift steps one sample must take. The
    // expectation starts from whatever state the previous row left.
    const Case cases[] = {
        { 0.5f, 0.0f, 1 },
        { 0.0f, 0.5f, 1 },
        { 0.5f, 0.5f, 2 },
        { 0.00001f, 0.3f, 1 }, // at the threshold a mix counts as off
    };

    for (const auto& c : cases)
    {
        processor.currentPatch.whiteNoiseMix = c.white;
        processor.currentPatch.pinkNoiseMix = c.pink;

        auto expectedState = processor.noiseState;
        for (int i = 0; i < c.draws; ++i)
            nextXorshiftBipolar (expectedState);

        processor.nextNoiseSample();
        EXPECT_EQ (processor.noiseState, expectedState) << c.white << " " << c.pink;
    }
}

TEST_F (NoiseSourceTest, BothMixesOffAdvanceNothing)
{
    // Runs with white on first, so the generator and the filter hold state worth comparing.
    processor.currentPatch.whiteNoiseMix = 0.5f;
    for (int i = 0; i < 64; ++i)
        processor.nextNoiseSample();

    const auto state = processor.noiseState;
    const auto pink = processor.pinkState;
    // A copy of the filter as it stands before the silent samples.
    auto twin = processor.noiseFilter;

    processor.currentPatch.whiteNoiseMix = 0.0f;
    // This value is at the threshold, so pink counts as off too.
    processor.currentPatch.pinkNoiseMix = 0.00001f;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (processor.nextNoiseSample(), 0.0f);

    EXPECT_EQ (processor.noiseState, state);
    EXPECT_EQ (processor.pinkState, pink);

    // The filter kept its state: it rings out exactly like an untouched copy.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor.noiseFilter.processSample (0, 0.0f), twin.processSample (0, 0.0f)) << i;
}

TEST_F (NoiseSourceTest, OutputIsLimitedEvenWithAnOversizedColour)
{
    processor.currentPatch.whiteNoiseMix = 1.0f;
    processor.currentPatch.pinkNoiseMix = 1.0f;
    processor.currentPatch.noiseColor = 40.0f; // preset files are not range-checked
    // A colour of 40, full mixes and a 20 kHz cutoff drive the level past ±1, so the limit must be
    // reached and never passed.
    processor.noiseFilter.setCutoffFrequency (20000.0f);

    bool reachedLimit = false;
    for (int i = 0; i < 4800; ++i)
    {
        const auto y = processor.nextNoiseSample();
        ASSERT_LE (std::abs (y), 1.0f);
        reachedLimit = reachedLimit || std::abs (y) == 1.0f;
    }
    EXPECT_TRUE (reachedLimit);
}

TEST_F (NoiseSourceTest, ColourScalesTheLevelIntoTheFilter)
{
    // Same generator state, colour 0 versus 1: the input gain goes from 0.25 to 1.75.
    processor.currentPatch.whiteNoiseMix = 0.2f;
    processor.currentPatch.pinkNoiseMix = 0.0f;

    const auto startState = processor.noiseState;
    const auto startFilter = processor.noiseFilter;

    processor.currentPatch.noiseColor = 0.0f;
    std::vector<float> low;
    for (int i = 0; i < 32; ++i)
        low.push_back (processor.nextNoiseSample());

    processor.noiseState = startState;
    processor.noiseFilter = startFilter;
    processor.currentPatch.noiseColor = 1.0f;
    // 1.75 / 0.25 = 7, and the filter is linear and restarted from the same state, so each sample
    // must be seven times its colour-0 value.
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (processor.nextNoiseSample(), low[(size_t) i] * 7.0f, 1.0e-5f) << i;
}
} // namespace
