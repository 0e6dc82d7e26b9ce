/*
 * Tests the effects chain and its helper functions. The helpers checked are chorus and delay
 * setting limits, band-saturation coefficients and curve, and delay echoes traced sample by
 * sample. Chain-level tests cover mono and extra channels, switching stages on and off, overlong
 * blocks, an unprepared chain, reset, and the absence of allocation. ChainRig holds a chain
 * prepared at 48 kHz for 512-sample stereo blocks, with a default patch. EffectsChainTest gives
 * each test a fresh rig plus a deterministic signal and an exact sample comparison.
 */
#include <gtest/gtest.h>

#include "engine/effects/BandSaturation.h"
#include "engine/effects/EffectMix.h"
#include "engine/effects/EffectsChain.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <memory>

namespace
{
constexpr double testRate = 48000.0;
constexpr int preparedBlock = 512;

/** An effects chain with the patch and the effect amounts it is handed each block; the
    amounts start as the record's own switches give them (chorus and reverb on). */
struct ChainRig
{
    ChainRig() { chain.prepare ({ testRate, (juce::uint32) preparedBlock, 2 }); }

    void process (juce::AudioBuffer<float>& buffer) { chain.process (buffer, patch, amounts); }

    PresetRecord patch;
    // Relies on member order: patch is declared first, so its amounts exist before this
    // initialiser reads them. Ensemble and dimension start at zero.
    EffectAmounts amounts { patch.chorusAmount, 0.0f, 0.0f, patch.reverbAmount };
    EffectsChain chain;
};

class EffectsChainTest : public ::testing::Test
{
protected:
    /** Deterministic test signal, different on each channel. */
    static void fillSignal (juce::AudioBuffer<float>& buffer, int offset)
    {
        // Each channel's frequency is scaled by its number plus one. The offset lets a later block
        // continue the same waveform, for example fillSignal (a, 256) after a 256-sample first
        // block.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.4f * std::sin (0.013f * (float) (i + offset) * (float) (ch + 1)));
    }

    static bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        // Compares for exact equality, so a passing test means the outputs are bit-identical.
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return false;
        return true;
    }

    std::unique_ptr<ChainRig> rig = std::make_unique<ChainRig>();
};

TEST (EffectSettings, ChorusAndDelaySettingsAreLimited)
{
    // All inputs at their extremes, so every result is one of the limits; the all-zero call below
    // gives the floors.
    const auto wide = makeChorusSettings (1.0f, 1.0f, 1.0f, 3.0f, 0.9f);
    EXPECT_FLOAT_EQ (wide.rateHz, 0.95f);
    EXPECT_FLOAT_EQ (wide.depth, 0.95f);
    EXPECT_FLOAT_EQ (wide.centreDelayMs, 11.0f);
    EXPECT_FLOAT_EQ (wide.feedback, 0.19f);

    const auto still = makeChorusSettings (0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (still.rateHz, 0.03f);
    EXPECT_FLOAT_EQ (still.depth, 0.05f);
    EXPECT_FLOAT_EQ (still.centreDelayMs, 7.0f);
    EXPECT_FLOAT_EQ (still.feedback, 0.06f);

    struct DelayCase
    {
        double sampleRate;
        float seconds;
        float left, right;
    };

    // Right is 0.97 × left. For example, 0.5 s at 48 kHz gives 24000 and 23280. At 192 kHz, 1.2 s
    // would give 230400, so the cap of 191999 applies and right becomes 186239.03. NaN is treated
    // like 0 s.
    const DelayCase delays[] = {
        { 48000.0, 2.0f, 57600.0f, 55872.0f },   // used as 1.2 s
        { 48000.0, 0.5f, 24000.0f, 23280.0f },
        { 48000.0, 0.0f, 1920.0f, 1862.4f },     // used as 0.04 s
        { 192000.0, 1.2f, 191999.0f, 186239.03f }, // the lines' own length caps D
        { 48000.0, std::nanf (""), 1920.0f, 1862.4f },
    };

    for (const auto& d : delays)
    {
        const auto times = makeDelayTimes (d.sampleRate, d.seconds);
        EXPECT_FLOAT_EQ (times.left, d.left) << d.sampleRate << " Hz, " << d.seconds << " s";
        EXPECT_FLOAT_EQ (times.right, d.right) << d.sampleRate << " Hz, " << d.seconds << " s";
    }
}

TEST (BandSaturation, CurveAtChosenInputs)
{
    const auto k = makeBandSaturationCoefficients (48000.0);
    EXPECT_FLOAT_EQ (k.low, 160.0f / 48000.0f);
    EXPECT_FLOAT_EQ (k.mid, 2100.0f / 48000.0f);

    // At 1 kHz the same ratios would be 0.16 and 2.1, so 0.045 and 0.16 are the caps.
    const auto slow = makeBandSaturationCoefficients (1000.0);
    EXPECT_FLOAT_EQ (slow.low, 0.045f);
    EXPECT_FLOAT_EQ (slow.mid, 0.16f);

    // First sample of a unit step from rest at the widest coefficients.
    float low = 0.0f, mid = 0.0f;
    EXPECT_NEAR (processBandSaturationSample (1.0f, low, mid, slow), 0.9837766f, 1.0e-6f);

    // A held level settles into the low band: y = 0.34 × 0.98 tanh(1.12 x) + 0.66 x.
    for (const auto& [x, expected] : { std::pair { 0.5f, 0.4992581f }, std::pair { -2.0f, -1.6457321f } })
    {
        low = mid = 0.0f;
        float y = 0.0f;
        // 20000 samples at these coefficients is long enough for both band states to settle on the
        // held level.
        for (int i = 0; i < 20000; ++i)
            y = processBandSaturationSample (x, low, mid, slow);
        EXPECT_NEAR (y, expected, 1.0e-5f) << x;
    }
}

//==============================================================================
struct DelayImpulseCase
{
    const char* what;
    float seconds, mix, feedback;
    // delayLeft and delayRight are the sample positions where echoes are expected. usedMix and
    // usedFeedback are the values the stage applies after its limits.
    int delayLeft, delayRight;
    float usedMix, usedFeedback;
};

class DelayImpulse : public EffectsChainTest, public ::testing::WithParamInterface<DelayImpulseCase>
{
protected:
    /** Runs an impulse through the delay alone, in blocks, and returns both channels. */
    juce::AudioBuffer<float> run (int channels, float impulse, int totalSamples)
    {
        const auto& c = GetParam();
        auto& patch = rig->patch;
        patch.delayEnabled = true;
        patch.delayTime = c.seconds;
        patch.delayMix = c.mix;
        patch.delayFeedback = c.feedback;

        juce::AudioBuffer<float> out (channels, totalSamples);
        out.clear();
        out.setSample (0, 0, impulse);

        // The input goes through in prepared-size blocks, so every echo has to cross block
        // boundaries.
        for (int start = 0; start < totalSamples; start += preparedBlock)
        {
            const auto n = std::min (preparedBlock, totalSamples - start);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), channels, start, n);
            // Only the delay stage runs, so saturation, chorus and reverb cannot add any output.
            rig->chain.processDelayStage (view, n, channels, rig->patch);
        }
        return out;
    }

    static void expectOnlyAt (const juce::AudioBuffer<float>& out, int channel,
                              std::initializer_list<std::pair<int, float>> expected)
    {
        int found = 0;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto value = out.getSample (channel, i);
            bool wanted = false;
            for (const auto& [position, amplitude] : expected)
            {
                if (position == i)
                {
                    EXPECT_NEAR (value, amplitude, 2.0e-6f) << "channel " << channel << " sample " << i;
                    wanted = true;
                    ++found;
                }
            }
            // Every sample is checked: any non-zero sample not in the list fails, and each listed
            // position must be found.
            if (! wanted && value != 0.0f)
                ADD_FAILURE() << "unexpected output " << value << " on channel " << channel << " at sample " << i;
        }
        EXPECT_EQ (found, (int) expected.size());
    }
};

TEST_P (DelayImpulse, StereoEchoesAtDAndPointNineSevenD)
{
    const auto& c = GetParam();
    const auto x = 0.5f;
    // 2D + 1 samples are enough to hold the second left echo at 2D; the second right echo at 2 ×
    // 0.97D comes earlier.
    const auto out = run (2, x, 2 * c.delayLeft + 1);

    // For the half-second case: 0.3 × tanh(0.5) ≈ 0.139 at 24000, then 0.3 × tanh(0.5 × 0.462) ≈
    // 0.068 at 48000.
    const auto firstLeft = std::tanh (x);
    const auto firstRight = std::tanh (0.1f * x); // the cross-feed of the left input
    expectOnlyAt (out, 0, { { 0, x }, { c.delayLeft, c.usedMix * firstLeft },
                            { 2 * c.delayLeft, c.usedMix * std::tanh (c.usedFeedback * firstLeft) } });
    expectOnlyAt (out, 1, { { c.delayRight, c.usedMix * firstRight },
                            { 2 * c.delayRight, c.usedMix * std::tanh (c.usedFeedback * firstRight) } });
}

TEST_P (DelayImpulse, MonoFeedsItselfAsBothInputs)
{
    const auto& c = GetParam();
    const auto x = 0.5f;
    const auto out = run (1, x, 2 * c.delayLeft + 1);

    // A single channel feeds both line inputs, so the left line receives x + 0.1x = 0.55, and only
    // its echoes appear.
    const auto first = std::tanh (x + 0.1f * x);
    expectOnlyAt (out, 0, { { 0, x }, { c.delayLeft, c.usedMix * first },
                            { 2 * c.delayLeft, c.usedMix * std::tanh (c.usedFeedback * first) } });
}

INSTANTIATE_TEST_SUITE_P (
    AtFortyEightKilohertz, DelayImpulse,
    ::testing::Values (DelayImpulseCase { "half a second", 0.5f, 0.3f, 0.5f, 24000, 23280, 0.3f, 0.5f },
                       DelayImpulseCase { "mix and feedback capped", 0.1f, 0.5f, 0.9f, 4800, 4656, 0.34f, 0.62f },
                       DelayImpulseCase { "feedback floor", 0.25f, 0.2f, 0.0f, 12000, 11640, 0.2f, 0.05f },
                       DelayImpulseCase { "time capped at 1.2 s", 2.0f, 0.3f, 0.5f, 57600, 55872, 0.3f, 0.5f }));

TEST_F (EffectsChainTest, DelayKeepsItsMemoryWhileOff)
{
    auto& patch = rig->patch;
    patch.delayEnabled = true;
    patch.delayTime = 0.5f; // 24000 samples
    patch.delayMix = 0.3f;

    juce::AudioBuffer<float> block (1, 500);
    block.clear();
    block.setSample (0, 0, 0.5f);
    // 500 of the echo's 24000 samples of delay are consumed here.
    rig->chain.processDelayStage (block, 500, 1, rig->patch); // 500 samples of the echo's wait pass

    patch.delayEnabled = false;
    for (int i = 0; i < 100; ++i)
    {
        block.clear();
        rig->chain.processDelayStage (block, 500, 1, rig->patch);
        ASSERT_EQ (block.getMagnitude (0, 0, 500), 0.0f);
    }

    // While disabled, 50000 samples passed without moving the line. The echo therefore lands at
    // 24000 − 500 = 23500 into this block, at 0.3 × tanh(0.55).
    patch.delayEnabled = true;
    juce::AudioBuffer<float> rest (1, 24000);
    rest.clear();
    rig->chain.processDelayStage (rest, 24000, 1, rig->patch);

    EXPECT_NEAR (rest.getSample (0, 23500), 0.3f * std::tanh (0.55f), 1.0e-6f);
    EXPECT_EQ (rest.getMagnitude (0, 0, 23500), 0.0f);
}

//==============================================================================
TEST_F (EffectsChainTest, MonoBlocksGetOnlyTheDelay)
{
    // Ensemble is turned fully up to show that it too is skipped for a mono block.
    rig->amounts.ensemble = 1.0f;

    juce::AudioBuffer<float> block (1, 256), dry (1, 256);
    fillSignal (block, 0);
    dry.makeCopyOf (block);

    rig->patch.delayEnabled = false;
    rig->process (block);
    EXPECT_TRUE (sameSamples (block, dry, 0)) << "no saturation, chorus or reverb in mono";
}

TEST_F (EffectsChainTest, FurtherChannelsPassThrough)
{
    rig->patch.delayEnabled = true;
    juce::AudioBuffer<float> block (3, 256), dry (3, 256);
    fillSignal (block, 0);
    dry.makeCopyOf (block);

    rig->process (block);
    // Channel 0 must change, because the delay and the default chorus and reverb are on; channel 2
    // must come through unchanged.
    EXPECT_TRUE (sameSamples (block, dry, 2));
    EXPECT_FALSE (sameSamples (block, dry, 0));
}

TEST_F (EffectsChainTest, ReverbSwitchActsAtTheNextBlockAlone)
{
    // Reverb is the last stage: switching it off makes the block equal to one that never had it.
    auto withReverb = std::make_unique<ChainRig>();
    auto withoutReverb = std::make_unique<ChainRig>();
    withoutReverb->amounts.reverb = 0.0f;

    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    fillSignal (a, 0);
    fillSignal (b, 0);
    withReverb->process (a);
    withoutReverb->process (b);
    EXPECT_FALSE (sameSamples (a, b, 0)) << "the default reverb is audible";

    // Equality on the second block shows two things: switching reverb off leaves no tail, and the
    // stages before it hold the same state in both rigs.
    withReverb->amounts.reverb = 0.0f;
    fillSignal (a, 256);
    fillSignal (b, 256);
    withReverb->process (a);
    withoutReverb->process (b);
    EXPECT_TRUE (sameSamples (a, b, 0));
    EXPECT_TRUE (sameSamples (a, b, 1));
}

TEST_F (EffectsChainTest, EnsembleAloneRunsTheModulationStage)
{
    auto with = std::make_unique<ChainRig>();
    auto without = std::make_unique<ChainRig>();
    for (auto* p : { with.get(), without.get() })
    {
        // Chorus amount, chorus mix and reverb are all zero, so the ensemble amount is the only
        // difference between the rigs.
        p->amounts.chorus = 0.0f;
        p->amounts.reverb = 0.0f;
        p->patch.chorusMix = 0.0f;
    }
    with->amounts.ensemble = 1.0f;

    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    fillSignal (a, 0);
    fillSignal (b, 0);
    with->process (a);
    without->process (b);
    EXPECT_FALSE (sameSamples (a, b, 0));
    EXPECT_FALSE (sameSamples (a, b, 1));
}

TEST_F (EffectsChainTest, OverlongBlockSkipsOnlyTheStagesNeedingThePreparedSize)
{
    // A host that sends more than it announced: chorus and reverb sit out, saturation and delay run.
    auto everything = std::make_unique<ChainRig>();
    auto saturationAndDelay = std::make_unique<ChainRig>();
    for (auto* p : { everything.get(), saturationAndDelay.get() })
    {
        p->patch.delayEnabled = true;
        p->patch.delayTime = 0.04f;
        p->patch.delayMix = 0.3f;
    }
    everything->amounts.ensemble = everything->amounts.dimension = 0.5f;
    saturationAndDelay->amounts.chorus = 0.0f;
    saturationAndDelay->amounts.reverb = 0.0f;

    // 2048 samples, four times the prepared size.
    const int overlong = preparedBlock * 4;
    juce::AudioBuffer<float> a (2, overlong), b (2, overlong), dry (2, overlong);
    fillSignal (a, 0);
    fillSignal (b, 0);
    dry.makeCopyOf (a);
    everything->process (a);
    saturationAndDelay->process (b);

    EXPECT_TRUE (sameSamples (a, b, 0));
    EXPECT_TRUE (sameSamples (a, b, 1));
    EXPECT_FALSE (sameSamples (a, dry, 0));

    // The next block of the prepared size gets the full chain again.
    juce::AudioBuffer<float> c (2, preparedBlock), d (2, preparedBlock);
    fillSignal (c, overlong);
    fillSignal (d, overlong);
    everything->process (c);
    saturationAndDelay->process (d);
    // The chain is back to a prepared-size block, so chorus, ensemble, dimension and reverb run
    // again in the first rig and the outputs differ.
    EXPECT_FALSE (sameSamples (c, d, 0));
}

TEST_F (EffectsChainTest, UnpreparedChainLeavesTheBlockFinite)
{
    // Before the first prepare the chorus, delay lines and reverb have no memory to work in.
    EffectsChain fresh;
    PresetRecord patch;
    patch.delayEnabled = true;
    juce::AudioBuffer<float> block (2, 256);
    fillSignal (block, 0);
    // Every amount is at full and the delay is on, to exercise each stage with no memory.
    fresh.process (block, patch, { 1.0f, 1.0f, 1.0f, 1.0f });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
}

TEST_F (EffectsChainTest, ResetClearsEveryMemory)
{
    rig->patch.delayEnabled = true;
    rig->patch.delayTime = 0.04f;
    rig->patch.delayMix = 0.3f;

    juce::AudioBuffer<float> block (2, 512);
    fillSignal (block, 0);
    rig->process (block);
    rig->chain.reset();

    // These are saturation filter states; reset must zero them along with the delay, chorus and
    // reverb memories.
    EXPECT_EQ (rig->chain.satLowLeft, 0.0f);
    EXPECT_EQ (rig->chain.satMidRight, 0.0f);

    // After a reset silence in gives silence out: no echo, chorus or reverb tail.
    for (int i = 0; i < 8; ++i)
    {
        block.clear();
        rig->process (block);
        // getMagnitude (0, 512) spans every channel of the block.
        EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    }
}
TEST_F (EffectsChainTest, AllocatesNothingWithEveryStageRunning)
{
    rig->amounts = { 0.5f, 0.5f, 0.5f, 0.5f };
    rig->patch.delayEnabled = true;

    juce::AudioBuffer<float> block (2, preparedBlock), longBlock (2, preparedBlock * 2), mono (1, 128);
    fillSignal (block, 0);
    fillSignal (longBlock, 0);
    fillSignal (mono, 0);

    // Covers a prepared-size block, an overlong block and a mono block, all inside one counting
    // scope.
    ScopedAllocationCounter counter;
    for (int i = 0; i < 8; ++i)
        rig->process (block);
    rig->process (longBlock);
    rig->process (mono);
    EXPECT_EQ (counter.getAllocationCount(), 0u);
}
} // namespace
