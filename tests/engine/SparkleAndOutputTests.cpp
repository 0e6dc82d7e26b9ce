/*
 * Tests the output stage and the sparkle generator. The fixture prepares a Sparkle at 48 kHz. It
 * sets a patch gain of 0.78 with soft clip on, starts the stage's smoothed gain at that same value
 * with its slew memory at silence, and takes a typical macro snapshot. finish() sends one stereo
 * sample through finishOutputSample into a fresh one-sample buffer and reads both channels back.
 * The output tests check curve values, gain smoothing, non-finite input, slew limits and channel
 * layouts. The sparkle tests call renderSparkle directly and then read its countdown, level,
 * phase, pan and xorshift state, replaying that state's draws with nextXorshiftBipolar.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/noise/Xorshift.h"
#include "engine/output/OutputStage.h"
#include "engine/output/Sparkle.h"
#include "support/TypicalSnapshot.h"

namespace
{
class OutputStageFixture : public ::testing::Test
{
protected:
    OutputStageFixture()
    {
        sparkle.prepare (48000.0);
        patch.gain = 0.78f;
        patch.softClipEnabled = true;
        // The smoothed gain starts equal to the patch gain, so a single call sees no gain ramp;
        // the slew memory at 0 means each step is measured from silence.
        output.smoothedGain = 0.78f;
        output.lastOutLeft = output.lastOutRight = 0.0f;
        snapshot = makeTypicalSnapshot();
    }

    /** One output sample of a fresh two-channel buffer: {left, right}. */
    std::pair<float, float> finish (float left, float right, bool economy = false)
    {
        juce::AudioBuffer<float> buffer (2, 1);
        // The buffer must start at zero because finishOutputSample adds into it, as the layout
        // test shows when two passes double the value.
        buffer.clear();
        output.finishOutputSample (buffer, 0, left, right, snapshot, economy, patch);
        return { buffer.getSample (0, 0), buffer.getSample (1, 0) };
    }

    PresetRecord patch;
    OutputStage output;
    Sparkle sparkle;
    MacroSnapshot snapshot;
};

//==============================================================================
struct ShapingCase
{
    bool orvast, softClip;
    float input, expected; // worked out in double precision from the stage's curves
};

class OutputShaping : public OutputStageFixture, public ::testing::WithParamInterface<ShapingCase> {};

TEST_P (OutputShaping, DriveClipAndGainGiveTheCurveValue)
{
    const auto& c = GetParam();
    snapshot.orvastMode = c.orvast; // normal: depthBipolar −0.2, space 0.5; Orvast: depthMod 0.4, spaceMod 0.5
    patch.softClipEnabled = c.softClip;

    // The right side gets the negated input, so every case also checks that the curve is odd:
    // −input must give −expected.
    const auto [left, right] = finish (c.input, -c.input);
    EXPECT_NEAR (left, c.expected, 2.0e-6f);
    EXPECT_NEAR (right, -c.expected, 2.0e-6f);
}

// The cases cover both modes, with and without soft clip, at two signs. Soft clip pulls the value
// down slightly, for example 0.0905714 without it against 0.0901869 with it.
INSTANTIATE_TEST_SUITE_P (SparkleAndOutput, OutputShaping,
                          ::testing::Values (ShapingCase { false, false, 0.1f, 0.0905714f },
                                             ShapingCase { false, true, 0.1f, 0.0901869f },
                                             ShapingCase { false, true, -0.05f, -0.0453503f },
                                             ShapingCase { true, false, 0.1f, 0.0922336f },
                                             ShapingCase { true, true, 0.1f, 0.0918290f },
                                             ShapingCase { true, false, -0.05f, -0.0462508f }));

TEST_F (OutputStageFixture, GainFollowsThePatchSlowly)
{
    patch.gain = 0.3f;
    finish (0.0f, 0.0f);
    // The gain is a one-pole smoother with coefficient 0.0015, so one sample gives 0.78 − 0.48 ×
    // 0.0015 = 0.77928. After 20000 more samples the remaining gap is 0.48 × 0.9985^20000, about
    // 0.48 × e^−30, which is well inside 1e-4.
    EXPECT_FLOAT_EQ (output.smoothedGain, 0.78f + (0.3f - 0.78f) * 0.0015f);

    for (int i = 0; i < 20000; ++i)
        finish (0.0f, 0.0f);

    EXPECT_NEAR (output.smoothedGain, 0.3f, 1.0e-4f);
}

TEST_F (OutputStageFixture, NonFiniteSideBecomesSilenceAndLeavesTheOtherAlone)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The clean reference is taken first. The slew memory and gain are then restored, so each
    // later call starts from the same state.
    const auto clean = finish (0.1f, 0.1f).second;
    output.lastOutLeft = output.lastOutRight = 0.0f;
    output.smoothedGain = 0.78f;

    const auto [nanLeft, fineRight] = finish (nan, 0.1f);
    EXPECT_EQ (nanLeft, 0.0f);
    EXPECT_EQ (fineRight, clean);
    // A non-finite side leaves the slew memory at 0, so the NaN cannot reach the next sample's
    // step.
    EXPECT_EQ (output.lastOutLeft, 0.0f);

    output.lastOutLeft = output.lastOutRight = 0.0f;
    output.smoothedGain = 0.78f;
    const auto [fineLeft, nanRight] = finish (0.1f, nan);
    EXPECT_EQ (fineLeft, clean);
    EXPECT_EQ (nanRight, 0.0f);

    // An infinite input is not a fault here: the drive saturates it to a full-scale step.
    output.lastOutLeft = output.lastOutRight = 0.0f;
    const auto [infLeft, infRight] = finish (std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    // 0.14 is the normal-mode step limit from 0 (see the slew cases), so the saturated step shows
    // up as exactly the limited step.
    EXPECT_FLOAT_EQ (infLeft, 0.14f);
    EXPECT_FLOAT_EQ (infRight, -0.14f);

    // A non-finite gain poisons both sides; both still come out silent.
    patch.gain = nan;
    const auto [a, b] = finish (0.1f, 0.1f);
    EXPECT_EQ (a, 0.0f);
    EXPECT_EQ (b, 0.0f);
}

struct SlewCase
{
    const char* name;
    bool orvast, economy;
    float maxStep; // 0: no limit
};

class OutputSlew : public OutputStageFixture, public ::testing::WithParamInterface<SlewCase> {};

TEST_P (OutputSlew, LimitsTheStepPerSampleOutsideTheEconomyState)
{
    const auto& c = GetParam();
    snapshot.orvastMode = c.orvast;
    // This repeats the stage's drive gain formula. With the typical snapshot, normal mode gives
    // 1.13 − 0.007 + 0.0125 = 1.1355 and Orvast gives 1.13 + 0.014 + 0.0125 = 1.1565.
    const auto driveGain = c.orvast ? 1.13f + 0.035f * snapshot.depthMod + 0.025f * snapshot.spaceMod
                                    : 1.13f + 0.035f * snapshot.depthBipolar + 0.025f * snapshot.space;
    const auto full = driveAndSoftClip (1.0f, driveGain, snapshot.driveNorm, true) * 1.1f * 0.78f;
    // Full scale must exceed 0.5. Then the step from 0 up to +full and the step from 0.5 down to
    // −full both exceed either limit, so the limit is what the assertions see.
    ASSERT_GT (full, 0.5f);

    // Starting the right side at 0.5 checks the limit on a downward step from a non-zero value.
    output.lastOutRight = 0.5f;
    const auto [left, right] = finish (1.0f, -1.0f, c.economy);

    // A maxStep of 0 marks the economy cases, where the full driven value comes out unlimited.
    if (c.maxStep > 0.0f)
    {
        EXPECT_FLOAT_EQ (left, c.maxStep);
        EXPECT_FLOAT_EQ (right, 0.5f - c.maxStep);
    }
    else
    {
        EXPECT_FLOAT_EQ (left, full);
        EXPECT_FLOAT_EQ (right, -full);
    }

    // The slew memory holds exactly the emitted samples, whether limited or not.
    EXPECT_EQ (output.lastOutLeft, left);
    EXPECT_EQ (output.lastOutRight, right);
}

INSTANTIATE_TEST_SUITE_P (SparkleAndOutput, OutputSlew,
                          ::testing::Values (SlewCase { "normal", false, false, 0.14f },
                                             SlewCase { "orvast", true, false, 0.22f },
                                             SlewCase { "normalEconomy", false, true, 0.0f },
                                             SlewCase { "orvastEconomy", true, true, 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (OutputStageFixture, AddsIntoEveryChannelLayout)
{
    // The loop covers mono, stereo and four channels. Only sample index 1 is written each time.
    for (const auto numChannels : { 1, 2, 4 })
    {
        juce::AudioBuffer<float> buffer (numChannels, 3);
        buffer.clear();
        // The gain stays at 0.78 because the patch gain matches, so only the slew memory needs
        // resetting per layout.
        output.lastOutLeft = output.lastOutRight = 0.0f;

        // The same small stretch twice: no slew, a steady gain, so the buffer doubles.
        for (int pass = 0; pass < 2; ++pass)
            output.finishOutputSample (buffer, 1, 0.1f, -0.05f, snapshot, false, patch);

        // These are the normal soft-clip curve values for 0.1 and −0.05. Both sit below the 0.14
        // step limit, and the second pass starts from the first pass's output, so neither pass is
        // slewed.
        const auto left = 2.0f * 0.0901869f;
        const auto right = 2.0f * -0.0453503f;

        if (numChannels == 1)
            EXPECT_NEAR (buffer.getSample (0, 1), (left + right) * 0.7071f, 1.0e-5f);
        else
        {
            EXPECT_NEAR (buffer.getSample (0, 1), left, 1.0e-5f);
            EXPECT_NEAR (buffer.getSample (1, 1), right, 1.0e-5f);
        }

        for (int channel = 2; channel < numChannels; ++channel)
            EXPECT_NEAR (buffer.getSample (channel, 1), (left + right) * 0.5f, 1.0e-5f);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            // The neighbouring samples 0 and 2 stay 0, which shows the call writes only its own
            // index.
            EXPECT_EQ (buffer.getSample (channel, 0), 0.0f);
            EXPECT_EQ (buffer.getSample (channel, 2), 0.0f);
        }
    }
}

//==============================================================================
TEST_F (OutputStageFixture, SparkleAddsNothingWhileNoVoiceSounds)
{
    snapshot.sparkle = 1.0f;
    sparkle.sparkleOut = 0.05f;
    // This sets up a glint in progress, so the test can show it being cut off.
    sparkle.sparkleLevel = sparkle.sparkleLevelTarget = 0.08f;
    sparkle.sparkleCountdown = 10;

    float left = 0.25f, right = -0.25f;
    // With false as the fourth argument, the input passes through untouched. sparkleOut decays by
    // 0.9 (0.05 → 0.045), the level and its target drop to 0, and the countdown is raised to 4800,
    // which is 0.1 s at 48 kHz.
    sparkle.renderSparkle (left, right, snapshot, false, 0.0f);

    EXPECT_EQ (left, 0.25f);
    EXPECT_EQ (right, -0.25f);
    EXPECT_FLOAT_EQ (sparkle.sparkleOut, 0.045f);
    EXPECT_EQ (sparkle.sparkleLevel, 0.0f);
    EXPECT_EQ (sparkle.sparkleLevelTarget, 0.0f);
    EXPECT_EQ (sparkle.sparkleCountdown, 4800); // the next decision waits at least 0.1 s

    // A countdown already above 4800 is left as it is, and it is not even counted down on this
    // path.
    sparkle.sparkleCountdown = 9000;
    sparkle.renderSparkle (left, right, snapshot, false, 0.0f);
    EXPECT_EQ (sparkle.sparkleCountdown, 9000);
}

TEST_F (OutputStageFixture, SparkleAtZeroLeavesEverythingAsItIs)
{
    // A sparkle of 0.001 counts as off. A due decision (countdown 0) is not taken, no draw
    // advances the state, and sparkleOut is not decayed.
    snapshot.sparkle = 0.001f;
    sparkle.sparkleOut = 0.05f;
    sparkle.sparkleCountdown = 0;
    const auto state = sparkle.sparkleState;

    float left = 0.0f, right = 0.0f;
    sparkle.renderSparkle (left, right, snapshot, true, 0.0f);

    EXPECT_EQ (left, 0.0f);
    EXPECT_EQ (right, 0.0f);
    EXPECT_EQ (sparkle.sparkleOut, 0.05f);
    EXPECT_EQ (sparkle.sparkleCountdown, 0);
    EXPECT_EQ (sparkle.sparkleState, state);
}

TEST_F (OutputStageFixture, SparkleDecisionsAreAtLeast64SamplesApart)
{
    // At a low rate and full sparkle the drawn wait often falls below 64 samples.
    sparkle.sampleRate = 1000.0;
    snapshot.sparkle = snapshot.motion = snapshot.drift = 1.0f;

    int lastDecision = -1, shortestGap = std::numeric_limits<int>::max(), decisions = 0;
    float peak = 0.0f;

    for (int i = 0; i < 40000; ++i)
    {
        const auto before = sparkle.sparkleCountdown;
        float left = 0.0f, right = 0.0f;
        sparkle.renderSparkle (left, right, snapshot, true, 0.0f);
        peak = juce::jmax (peak, std::abs (left), std::abs (right));

        // An ordinary sample lowers the countdown by exactly one. Any other value means a decision
        // reloaded it.
        if (sparkle.sparkleCountdown > before - 1) // otherwise it just counted down
        {
            ASSERT_GE (sparkle.sparkleCountdown, 64);

            if (lastDecision >= 0)
                shortestGap = juce::jmin (shortestGap, i - lastDecision);

            lastDecision = i;
            ++decisions;
        }
    }

    EXPECT_GT (decisions, 100);
    // A shortest gap of exactly 64 shows the 64-sample floor was reached, not just respected.
    EXPECT_EQ (shortestGap, 64);
    EXPECT_GT (peak, 0.0f);
    EXPECT_LT (peak, 0.11f);
}

TEST_F (OutputStageFixture, SparkleGlintsStayInTheirBand)
{
    snapshot.sparkle = 1.0f;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    double lowest = 1.0e9, highest = 0.0;
    float peak = 0.0f;

    for (int i = 0; i < 48000 * 4; ++i)
    {
        float left = 0.0f, right = 0.0f;
        sparkle.renderSparkle (left, right, snapshot, true, 0.2f);
        peak = juce::jmax (peak, std::abs (left), std::abs (right));

        if (sparkle.sparkleIncrement > 0.0)
        {
            // This converts the per-sample phase increment back to Hz: hz = increment × sampleRate
            // / 2π.
            const auto hz = sparkle.sparkleIncrement * sparkle.sampleRate / twoPi;
            lowest = juce::jmin (lowest, hz);
            highest = juce::jmax (highest, hz);
        }

        ASSERT_GE (sparkle.sparklePhase, 0.0);
        ASSERT_LT (sparkle.sparklePhase, twoPi);
        // The pan can never exceed 0.68 × width + 0.3, the scale applied to the bipolar pan draw.
        ASSERT_LE (std::abs (sparkle.sparklePan), 0.68f * snapshot.width + 0.3f);
    }

    EXPECT_GT (peak, 0.001f);
    EXPECT_GE (lowest, 1900.0);
    // The upper bound is the increment formula with an increment draw of magnitude 1, as traced in
    // the draw-order test below.
    EXPECT_LE (highest, 1900.0 + 2800.0 * snapshot.air + 4200.0);
}
} // namespace

namespace
{
/** A sparkle state whose first draw does (or does not) start a glint at full sparkle. */
juce::uint32 seedWhoseFirstDrawStartsAGlint (bool starts)
{
    const auto threshold = 0.76f - 0.42f; // full sparkle: s³ = 1

    // The search walks seeds upward from 1 and probes each on a copy, returning the first whose
    // first draw lands on the wanted side of 0.34. The loop has no bound and ends only when a seed
    // fits.
    for (juce::uint32 seed = 1;; ++seed)
    {
        auto probe = seed;
        if ((std::abs (nextXorshiftBipolar (probe)) > threshold) == starts)
            return seed;
    }
}

TEST_F (OutputStageFixture, SparkleDecisionDrawsTheGlintInOrder)
{
    snapshot.sparkle = 1.0f;
    snapshot.air = 0.3f;
    snapshot.width = 0.7f;

    // A decision that starts a glint: then increment, phase, level and pan, then the noise.
    sparkle.sparkleState = seedWhoseFirstDrawStartsAGlint (true);
    sparkle.sparkleCountdown = 0;

    // This replays the same state on a copy, which takes six draws in all: decision, increment,
    // phase, level, pan, then noise.
    auto draws = sparkle.sparkleState;
    nextXorshiftBipolar (draws); // the decision
    const auto forIncrement = std::abs (nextXorshiftBipolar (draws));
    const auto forPhase = std::abs (nextXorshiftBipolar (draws));
    const auto forLevel = std::abs (nextXorshiftBipolar (draws));
    const auto forPan = nextXorshiftBipolar (draws);
    nextXorshiftBipolar (draws); // the glint's noise

    float left = 0.0f, right = 0.0f;
    sparkle.renderSparkle (left, right, snapshot, true, 0.0f);

    const auto twoPi = juce::MathConstants<double>::twoPi;
    // With air 0.3 the band runs from 1900 Hz to 1900 + 840 + 4200 = 6940 Hz. For example, a draw
    // of 0.5 gives 4570 Hz × 2π / 48000 per sample.
    const auto increment = (forIncrement * (2800.0f * 0.3f + 4200.0f) + 1900.0f) * twoPi / sparkle.sampleRate;
    EXPECT_DOUBLE_EQ (sparkle.sparkleIncrement, increment);

    // The phase has already moved by one increment in this same call, wrapped back into [0, 2π).
    auto phase = forPhase * twoPi + increment;
    if (phase >= twoPi)
        phase -= twoPi;
    EXPECT_NEAR (sparkle.sparklePhase, phase, 1.0e-12);

    const auto decay = juce::jlimit (0.987f, 0.9996f, 0.003f * snapshot.space + 0.994f + 0.002f);
    // The drawn level lies in 0.04…0.12. The target holds it after one step of the decay, which
    // comes from space clamped into [0.987, 0.9996].
    EXPECT_FLOAT_EQ (sparkle.sparkleLevelTarget, (0.08f * forLevel + 0.04f) * decay);
    // With width 0.7 the pan scale is 0.68 × 0.7 + 0.3 = 0.776.
    EXPECT_FLOAT_EQ (sparkle.sparklePan, forPan * (0.68f * 0.7f + 0.3f));
    // The state advanced by exactly the six replayed draws.
    EXPECT_EQ (sparkle.sparkleState, draws);
    EXPECT_NE (left, 0.0f);

    // A decision that starts nothing, with no glint sounding: one draw and silence.
    sparkle.sparkleState = seedWhoseFirstDrawStartsAGlint (false);
    sparkle.sparkleCountdown = 0;
    // The glint is cleared first, so any silence comes from the decision alone.
    sparkle.sparkleLevel = sparkle.sparkleLevelTarget = sparkle.sparkleOut = 0.0f;
    draws = sparkle.sparkleState;
    nextXorshiftBipolar (draws);

    left = right = 0.0f;
    sparkle.renderSparkle (left, right, snapshot, true, 0.0f);

    EXPECT_EQ (sparkle.sparkleState, draws);
    EXPECT_GE (sparkle.sparkleCountdown, 64);
    EXPECT_EQ (left, 0.0f);
    EXPECT_EQ (right, 0.0f);
}
} // namespace
