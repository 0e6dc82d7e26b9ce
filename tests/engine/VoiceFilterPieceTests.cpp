/*
 * Tests two filter pieces. processLadder runs a four-stage ladder held in a caller-owned array of
 * stages, with a cutoff, a resonance and a sample rate. processFirstOrderAllpass takes a
 * coefficient and keeps its state in the caller's x1 and y1. The checks cover clamping of
 * out-of-range settings, resonance feedback, low-pass response, bounded output under hard drive,
 * and the allpass coefficient limit, delay and energy.
 */
#include <gtest/gtest.h>

#include "engine/filters/LadderFilter.h"
#include "engine/filters/RippleFilter.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;

// 256 samples of a sine with a 0.5 click every 17th sample, from zeroed stages, so equal settings
// give bit-identical output.
std::vector<float> runLadder (float cutoff, float resonance, std::array<float, 4> stages = {})
{
    std::vector<float> out;
    for (int i = 0; i < 256; ++i)
    {
        const auto x = 0.8f * std::sin (0.05f * (float) i) + (i % 17 == 0 ? 0.5f : 0.0f);
        out.push_back (processLadder (stages, x, cutoff, resonance, rate));
    }
    return out;
}

TEST (LadderFilter, SettingsOutsideTheRangeActAsTheLimits)
{
    struct Case
    {
        float cutoff, resonance;
        float limitCutoff, limitResonance;
    };

    // The cases imply a cutoff range of 20 to 19500 Hz and a resonance range of 0.01 to 2.
    const Case cases[] = {
        { 1000.0f, 5.0f, 1000.0f, 2.0f },
        { 30000.0f, 0.5f, 19500.0f, 0.5f },
        { 5.0f, 0.5f, 20.0f, 0.5f },
        { 1000.0f, -3.0f, 1000.0f, 0.01f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (runLadder (c.cutoff, c.resonance), runLadder (c.limitCutoff, c.limitResonance))
            << c.cutoff << " " << c.resonance;
}

TEST (LadderFilter, FeedbackGrowsWithResonanceFromNone)
{
    // Two filters that differ only in their last stage: without feedback the first stage
    // cannot tell them apart.
    auto firstStageAfterOneStep = [] (float resonance, float lastStage)
    {
        std::array<float, 4> stages { 0.1f, 0.0f, 0.0f, lastStage };
        processLadder (stages, 0.3f, 2000.0f, resonance, rate);
        return stages[0];
    };

    // At the lowest resonance the last stage does not reach the first, so there is no feedback.
    EXPECT_EQ (firstStageAfterOneStep (0.01f, 0.0f), firstStageAfterOneStep (0.01f, 0.6f));
    EXPECT_NE (firstStageAfterOneStep (1.0f, 0.0f), firstStageAfterOneStep (1.0f, 0.6f));
    // More resonance lowers the first stage when the last stage is positive, so the feedback is
    // subtracted from the input.
    EXPECT_LT (firstStageAfterOneStep (2.0f, 0.6f), firstStageAfterOneStep (1.0f, 0.6f));
}

TEST (LadderFilter, PassesLowsAndCutsHighs)
{
    auto peakOutput = [] (float frequency, float cutoff)
    {
        std::array<float, 4> stages {};
        float peak = 0.0f;
        // 9600 samples is 200 ms; only the second half is measured, after the start-up transient.
        for (int i = 0; i < 9600; ++i)
        {
            const auto x = 0.3f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / rate);
            const auto y = processLadder (stages, x, cutoff, 0.01f, rate);
            if (i > 4800)
                peak = std::max (peak, std::abs (y));
        }
        return peak;
    };

    const auto low = peakOutput (100.0f, 1000.0f);
    const auto high = peakOutput (10000.0f, 1000.0f);
    EXPECT_GT (low, 0.15f);
    // At 10 kHz the output must be under 1% of the 100 Hz peak, i.e. more than 40 dB down.
    EXPECT_LT (high, 0.01f * low);
}

TEST (LadderFilter, StaysBoundedAtFullResonanceAndDrive)
{
    std::array<float, 4> stages {};
    for (int i = 0; i < 48000; ++i)
    {
        // A ±20 square wave switching every 50 samples, at the highest cutoff and resonance.
        const auto y = processLadder (stages, (i / 50) % 2 == 0 ? 20.0f : -20.0f, 19500.0f, 2.0f, rate);
        ASSERT_LT (std::abs (y), 1.0f);
        ASSERT_TRUE (std::isfinite (stages[3]));
    }
}

TEST (AllPass, CoefficientIsLimited)
{
    struct Case
    {
        float coefficient, used;
    };

    // The coefficient is limited to ±0.98.
    const Case cases[] = { { 1.5f, 0.98f }, { -7.0f, -0.98f }, { 0.5f, 0.5f }, { 0.98f, 0.98f } };

    for (const auto& c : cases)
    {
        float x1a = 0.0f, y1a = 0.0f, x1b = 0.0f, y1b = 0.0f;
        for (int i = 0; i < 64; ++i)
        {
            const auto x = i == 0 ? 1.0f : 0.0f;
            EXPECT_EQ (processFirstOrderAllpass (x, c.coefficient, x1a, y1a), processFirstOrderAllpass (x, c.used, x1b, y1b))
                << c.coefficient << " at " << i;
        }
    }
}

TEST (AllPass, ZeroCoefficientIsAOneSampleDelay)
{
    float x1 = 0.0f, y1 = 0.0f;
    const float input[] = { 0.3f, -0.7f, 0.25f, 1.0f };
    float previous = 0.0f;

    for (auto x : input)
    {
        // With a zero coefficient each output is the previous input, and x1 stores the current
        // one.
        EXPECT_EQ (processFirstOrderAllpass (x, 0.0f, x1, y1), previous);
        EXPECT_EQ (x1, x);
        previous = x;
    }
}

TEST (AllPass, KeepsTheEnergyOfAnImpulse)
{
    // All-pass: the impulse response carries all of the input energy, only delayed.
    float x1 = 0.0f, y1 = 0.0f;
    double energy = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        // With a coefficient of 0.6 the tail decays quickly, so 4000 samples hold all the energy
        // to within 1e-4.
        const auto y = processFirstOrderAllpass (i == 0 ? 1.0f : 0.0f, 0.6f, x1, y1);
        energy += (double) y * (double) y;
    }
    EXPECT_NEAR (energy, 1.0, 1.0e-4);
}
} // namespace
