/*
 * Tests the mute-then-fade that follows a mode change and the seeding of the engine's random
 * generators. ModeChangeFade must be prepared with a rate and latch the mode once before a change
 * starts the mute. After that, applyModeChangeMuteAndFade scales each block, carrying its
 * countdown and gain across blocks. NimbrelEngine takes its seeds from a replaceable millisecond
 * counter, which the tests set so that the expected states can be computed.
 */
#include <gtest/gtest.h>

#include "engine/NimbrelEngine.h"

#include <algorithm>
#include <vector>

namespace
{
// A constant counter so that seeds computed by prepare can be predicted.
juce::uint32 fixedCounter() noexcept
{
    return 0x00C0FFEEu;
}
} // namespace

//==============================================================================
TEST (ModeChangeFade, MuteThenLinearFadeAcrossBlocks)
{
    struct Case
    {
        double rate;
        int blockSize;
        int muteSamples;
        int fadeSamples;
    };

    // At 48 kHz and 44.1 kHz the mute is 576 and 529 samples and the fade 1920 and 1764; block
    // sizes of 7 and 100 do not divide these, so mute and fade end partway through a block.
    const std::vector<Case> cases {
        { 48000.0, 512, 576, 1920 }, { 48000.0, 64, 576, 1920 }, { 48000.0, 7, 576, 1920 },
        { 44100.0, 512, 529, 1764 }, { 44100.0, 100, 529, 1764 }, { 4000.0, 32, 64, 160 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize));
        ModeChangeFade fade;
        fade.prepare (c.rate);
        // The first call only latches the mode and reports no change; a different mode then
        // returns true and loads the mute countdown.
        ASSERT_FALSE (fade.followMode (false)); // the first block only latches the mode
        ASSERT_TRUE (fade.followMode (true));
        ASSERT_EQ (fade.muteSamplesRemaining, c.muteSamples);

        // Four extra blocks make sure the samples after the fade are seen at full gain.
        const auto total = c.muteSamples + c.fadeSamples + 4 * c.blockSize;
        std::vector<float> gains;

        while ((int) gains.size() < total)
        {
            // A fresh buffer of ones per block, so each output sample is the gain applied to it.
            juce::AudioBuffer<float> ones (2, c.blockSize);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, c.blockSize);

            fade.applyModeChangeMuteAndFade (ones);

            for (int i = 0; i < c.blockSize; ++i)
            {
                ASSERT_EQ (ones.getSample (0, i), ones.getSample (1, i));
                gains.push_back (ones.getSample (0, i));
            }
        }

        for (int i = 0; i < c.muteSamples; ++i)
            ASSERT_EQ (gains[(size_t) i], 0.0f) << "sample " << i;

        // Linear from 0 at the first unmuted sample; only the block in which the fade
        // completes may stretch its last part.
        const auto step = 1.0 / (double) c.fadeSamples;
        // Only the first fadeSamples - blockSize fade samples must lie on k/fadeSamples; at 48 kHz
        // with 512-sample blocks that is 1408 of the 1920.
        for (int k = 0; k < c.fadeSamples - c.blockSize; ++k)
            ASSERT_NEAR (gains[(size_t) (c.muteSamples + k)], k * step, 2.0e-4) << "fade sample " << k;

        // The gain never falls anywhere, including across block edges.
        for (size_t i = 1; i < gains.size(); ++i)
            ASSERT_GE (gains[i], gains[i - 1]) << "sample " << i;

        // From one block past the end of the fade, every sample is exactly 1.
        for (auto i = (size_t) (c.muteSamples + c.fadeSamples + c.blockSize); i < gains.size(); ++i)
            ASSERT_EQ (gains[i], 1.0f) << "sample " << i;

        EXPECT_EQ (fade.muteSamplesRemaining, 0);
        EXPECT_EQ (fade.fadeGain, 1.0f);
    }
}

//==============================================================================
TEST (EngineGenerators, ResetReseedsFromTheCounterAndNeverToZero)
{
    // Each generator with an accessor for its state and the constant its seed is XORed with.
    struct Generator
    {
        const char* name;
        juce::uint32 (*state) (const NimbrelEngine&);
        juce::uint32 constant;
    };

    const std::vector<Generator> generators {
        { "noise", [] (const NimbrelEngine& e) { return e.noise.noiseState; }, 0x2468ACE1u },
        { "sparkle", [] (const NimbrelEngine& e) { return e.sparkle.sparkleState; }, 0x13579BDFu },
        { "rnd1", [] (const NimbrelEngine& e) { return e.modulators.rnd1State; }, 0x1F2E3D4Cu },
        { "rnd2", [] (const NimbrelEngine& e) { return e.modulators.rnd2State; }, 0x5A697887u },
        { "rnd3", [] (const NimbrelEngine& e) { return e.modulators.rnd3State; }, 0x1234ABCDu }
    };

    // Static, so the lambda needs no capture while each loop pass changes what it returns.
    static juce::uint32 counterValue = 0;
    auto counter = []() noexcept { return counterValue; };

    // Ordinary counter values give counter XOR constant; a counter equal to a constant
    // would give 0, which would freeze that generator, so it gets the constant instead.
    std::vector<juce::uint32> counterValues { 0u, 12345u, 0xFFFFFFFFu };
    // Using each constant as the counter value makes the XOR zero for that generator, exercising
    // the fallback.
    for (const auto& g : generators)
        counterValues.push_back (g.constant);

    for (const auto value : counterValues)
    {
        counterValue = value;
        NimbrelEngine engine;
        engine.millisecondCounter = counter;
        engine.reset (PresetRecord {});

        for (const auto& g : generators)
        {
            SCOPED_TRACE (juce::String (g.name) + " with counter " + juce::String::toHexString ((juce::int64) value));
            // E.g. counter 12345 gives 12345 ^ constant; a counter equal to the constant gives the
            // constant itself.
            const auto expected = (value ^ g.constant) != 0 ? (value ^ g.constant) : g.constant;
            EXPECT_EQ (g.state (engine), expected);
            EXPECT_NE (g.state (engine), 0u);
        }
    }
}

TEST (EngineGenerators, PrepareReseedsOnlyTheRandomModulators)
{
    NimbrelEngine engine;
    engine.millisecondCounter = &fixedCounter;
    // Non-default values set first show which states prepare overwrites and which it keeps.
    engine.noise.noiseState = 777u;
    engine.sparkle.sparkleState = 888u;
    engine.modulators.lfo1Phase = 1.25;
    engine.modulators.rnd2Value = 0.5f;
    engine.modulators.lfo2Smoothed = 0.25f;

    // prepare keeps the noise, sparkle and LFO phase, reseeds the rnd states and zeroes rnd2Value
    // and lfo2Smoothed.
    engine.prepare ({ 48000.0, 512, 2 }, PresetRecord {});

    EXPECT_EQ (engine.noise.noiseState, 777u);
    EXPECT_EQ (engine.sparkle.sparkleState, 888u);
    EXPECT_EQ (engine.modulators.lfo1Phase, 1.25);
    // The fixed counter differs from both constants, so these are plain XORs with no zero
    // fallback.
    EXPECT_EQ (engine.modulators.rnd1State, fixedCounter() ^ 0x1F2E3D4Cu);
    EXPECT_EQ (engine.modulators.rnd3State, fixedCounter() ^ 0x1234ABCDu);
    EXPECT_EQ (engine.modulators.rnd2Value, 0.0f);
    EXPECT_EQ (engine.modulators.lfo2Smoothed, 0.0f);
}
