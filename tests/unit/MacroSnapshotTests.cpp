/*
 * Checks how NimbrelAudioProcessor::computeMacroSnapshot turns macro parameters and patch fields
 * into the values the engine uses. In the normal mode the macros are shaped and the derived values
 * come from them; in the Orvast mode the macros pass through raw and the modulation amounts are
 * signed. The fixture gives each test a fresh processor with known macros and all three switches
 * off, so the expected numbers only hold for that starting state. The tests also check that
 * switches and macros come from the live parameters rather than the patch, how tone mixes into
 * warmth and air, and that derived values stay in range for random settings.
 */
#include <gtest/gtest.h>

#include "engine/modulators/UnitShaping.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

#include <vector>

namespace
{
// The starting macro values; the Orvast defaults test expects exactly these raw numbers back, so
// changing one means changing the expected tables.
struct MacroSettings
{
    float aether = 0.35f, drift = 0.25f, tone = 0.5f, motion = 0.5f, depth = 0.5f;
    float width = 0.5f, space = 0.5f, air = 0.5f, warmth = 0.5f;
    float sparkle = 0.22f, glow = 0.28f;
};

// One expected snapshot field, named for the failure message and reached through a pointer to
// member, so one table can cover fields of different names.
struct ExpectedField
{
    const char* name;
    float MacroSnapshot::*field;
    float value;
};

// Declaring home before processor makes it constructed first and destroyed last, so it exists for
// the processor's whole life.
class MacroSnapshotTest : public ::testing::Test
{
protected:
    // Puts the patch and parameters in a known state, since the expected numbers depend on the
    // patch fields as well as the macros.
    void SetUp() override
    {
        processor.currentPatch = PresetRecord {};
        setMacros (MacroSettings {});
        processor.setBoolParameter ("infinite", false);
        processor.setBoolParameter ("breathe", false);
        processor.setBoolParameter ("orvastMode", false);
    }

    void setMacros (const MacroSettings& m)
    {
        processor.setFloatParameter ("aether", m.aether);
        processor.setFloatParameter ("drift", m.drift);
        processor.setFloatParameter ("tone", m.tone);
        processor.setFloatParameter ("motion", m.motion);
        processor.setFloatParameter ("depth", m.depth);
        processor.setFloatParameter ("width", m.width);
        processor.setFloatParameter ("space", m.space);
        processor.setFloatParameter ("air", m.air);
        processor.setFloatParameter ("warmth", m.warmth);
        processor.setFloatParameter ("sparkleAmount", m.sparkle);
        processor.setFloatParameter ("glowAmount", m.glow);
    }

    // Checks each field to within 1e-4, enough for the four-decimal numbers in the tables.
    static void expectFields (const MacroSnapshot& snapshot, const std::vector<ExpectedField>& expected)
    {
        for (const auto& e : expected)
            EXPECT_NEAR (snapshot.*(e.field), e.value, 1.0e-4f) << e.name;
    }

    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};

// With shaping, the raw default 0.35 becomes 0.3887, and aetherBipolar maps that shaped value to
// (0.3887 − 0.5) × 2.
TEST_F (MacroSnapshotTest, DefaultsInTheNormalMode)
{
    const auto s = processor.computeMacroSnapshot();

    EXPECT_FALSE (s.orvastMode);
    expectFields (s, {
                         { "aether", &MacroSnapshot::aether, 0.3887f },
                         { "drift", &MacroSnapshot::drift, 0.1696f },
                         { "tone", &MacroSnapshot::tone, 0.5000f },
                         { "motion", &MacroSnapshot::motion, 0.5186f },
                         { "depth", &MacroSnapshot::depth, 0.5664f },
                         { "width", &MacroSnapshot::width, 0.5000f },
                         { "space", &MacroSnapshot::space, 0.5741f },
                         { "air", &MacroSnapshot::air, 0.4730f },
                         { "warmth", &MacroSnapshot::warmth, 0.5000f },
                         { "sparkle", &MacroSnapshot::sparkle, 0.1727f },
                         { "glow", &MacroSnapshot::glow, 0.2661f },
                         { "effectiveSpread", &MacroSnapshot::effectiveSpread, 18.2745f },
                         { "effectiveOscMix", &MacroSnapshot::effectiveOscMix, 0.5886f },
                         { "drive", &MacroSnapshot::drive, 0.6427f },
                         { "driveNorm", &MacroSnapshot::driveNorm, 0.1285f },
                         { "airSquared", &MacroSnapshot::airSquared, 0.2238f },
                         { "oscBrightness", &MacroSnapshot::oscBrightness, 0.4887f },
                         { "oscWarmth", &MacroSnapshot::oscWarmth, 0.4800f },
                         { "oscEdge", &MacroSnapshot::oscEdge, 0.3887f },
                         // The normal mode modulates with the shaped unipolar macros.
                         { "aetherMod", &MacroSnapshot::aetherMod, 0.3887f },
                         { "driftMod", &MacroSnapshot::driftMod, 0.1696f },
                         { "depthMod", &MacroSnapshot::depthMod, 0.5664f },
                         { "toneBipolar", &MacroSnapshot::toneBipolar, 0.0f },
                         { "aetherBipolar", &MacroSnapshot::aetherBipolar, (0.3887f - 0.5f) * 2.0f },
                     });
}

// Here the macros are unshaped; aetherMod is the raw aether made bipolar, (0.35 − 0.5) × 2 = −0.3.
TEST_F (MacroSnapshotTest, DefaultsInTheOrvastModeAreRaw)
{
    processor.setBoolParameter ("orvastMode", true);
    const auto s = processor.computeMacroSnapshot();

    EXPECT_TRUE (s.orvastMode);
    expectFields (s, {
                         { "aether", &MacroSnapshot::aether, 0.35f },
                         { "drift", &MacroSnapshot::drift, 0.25f },
                         { "tone", &MacroSnapshot::tone, 0.5f },
                         { "motion", &MacroSnapshot::motion, 0.5f },
                         { "depth", &MacroSnapshot::depth, 0.5f },
                         { "width", &MacroSnapshot::width, 0.5f },
                         { "space", &MacroSnapshot::space, 0.5f },
                         { "air", &MacroSnapshot::air, 0.5f },
                         { "warmth", &MacroSnapshot::warmth, 0.5f },
                         { "sparkle", &MacroSnapshot::sparkle, 0.22f },
                         { "glow", &MacroSnapshot::glow, 0.28f },
                         // The drift amount 0.9 × (−0.5) is cut to 0.
                         { "driftMod", &MacroSnapshot::driftMod, 0.0f },
                         { "aetherMod", &MacroSnapshot::aetherMod, -0.3f },
                         { "effectiveSpread", &MacroSnapshot::effectiveSpread, 14.0f },
                         { "effectiveOscMix", &MacroSnapshot::effectiveOscMix, 0.502f },
                         { "drive", &MacroSnapshot::drive, 0.24f },
                         { "driveNorm", &MacroSnapshot::driveNorm, 0.048f },
                         { "airSquared", &MacroSnapshot::airSquared, 0.0f },
                         { "oscBrightness", &MacroSnapshot::oscBrightness, 0.5f },
                         { "oscWarmth", &MacroSnapshot::oscWarmth, 0.48f },
                         { "oscEdge", &MacroSnapshot::oscEdge, 0.0f },
                     });
}

// The parameters are switched on and the patch copies off; the snapshot has to follow the
// parameters.
TEST_F (MacroSnapshotTest, SwitchesComeFromTheParameters)
{
    processor.setBoolParameter ("infinite", true);
    processor.setBoolParameter ("breathe", true);
    processor.currentPatch.infinite = false;
    processor.currentPatch.breathe = false;

    const auto s = processor.computeMacroSnapshot();
    EXPECT_TRUE (s.infinite);
    EXPECT_TRUE (s.breathe);
}

TEST_F (MacroSnapshotTest, ReadsTheParametersNotThePatch)
{
    // The patch copy lags behind the controls until the next block; the snapshot must not.
    processor.currentPatch.aether = 0.9f;
    processor.setFloatParameter ("aether", 0.0f);
    EXPECT_FLOAT_EQ (processor.computeMacroSnapshot().aether, 0.0f);
}

TEST_F (MacroSnapshotTest, ToneCrossMixesIntoWarmthAndAir)
{
    struct Case
    {
        float tone;
        float warmthGain; // added to the warmth curve W
        float airGain;    // added to the air curve A
    };

    const Case cases[] = { { 0.0f, 0.08f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.025f } };

    // With warmth and air at 0.5, w = 0.5 and a = 0.5^1.08 = 0.4730, the air value in the normal
    // defaults test.
    const auto w = smoothstep01 (0.5f);
    const auto a = clamp01 (std::pow (0.5f, 1.08f));

    for (const auto& c : cases)
    {
        MacroSettings m;
        m.tone = c.tone;
        setMacros (m);

        const auto s = processor.computeMacroSnapshot();
        EXPECT_NEAR (s.warmth, clamp01 (w + c.warmthGain), 1.0e-6f) << "tone " << c.tone;
        EXPECT_NEAR (s.air, clamp01 (a + c.airGain), 1.0e-6f) << "tone " << c.tone;
    }
}

// A fixed seed makes the 60 rounds the same on every run.
TEST_F (MacroSnapshotTest, DerivedValuesStayInRangeForAnyMacros)
{
    juce::Random random (20261216);

    // Patch settings from the edges of what a preset file may carry.
    const float spreads[] = { 0.0f, 14.0f, 34.0f, 60.0f, -10.0f };
    // Spread, mix and drive lists include values outside the ranges checked below, such as −10 and
    // 60, −2 and 3, and 12, so the snapshot has to clamp them.
    const float mixes[] = { 0.0f, 0.52f, 1.0f, 3.0f, -2.0f };
    const float drives[] = { 0.0f, 0.24f, 5.0f, 12.0f };

    for (int round = 0; round < 60; ++round)
    {
        MacroSettings m;
        for (auto* v : { &m.aether, &m.drift, &m.tone, &m.motion, &m.depth, &m.width, &m.space, &m.air, &m.warmth,
                         &m.sparkle, &m.glow })
            *v = random.nextFloat() < 0.2f ? (random.nextBool() ? 0.0f : 1.0f) : random.nextFloat();

        // About one macro in five is set to exactly 0 or 1 so the ends of the range are tried.
        setMacros (m);
        // Odd rounds use the Orvast mode and even rounds the normal mode.
        processor.setBoolParameter ("orvastMode", (round & 1) != 0);
        // The three indices cycle every 5, 10 and 12 rounds, so many different combinations come
        // up over 60 rounds.
        processor.currentPatch.unisonSpread = spreads[round % 5];
        processor.currentPatch.oscMix = mixes[(round / 2) % 5];
        processor.currentPatch.filterDrive = drives[(round / 3) % 4];
        processor.currentPatch.internalMotion2 = random.nextFloat();

        const auto s = processor.computeMacroSnapshot();
        SCOPED_TRACE (round);

        // Clamped ranges: spread 0 to 34, oscillator mix 0.18 to 0.82, drive 0 to 5.
        EXPECT_GE (s.effectiveSpread, 0.0f);
        EXPECT_LE (s.effectiveSpread, 34.0f);
        EXPECT_GE (s.effectiveOscMix, 0.18f);
        EXPECT_LE (s.effectiveOscMix, 0.82f);
        EXPECT_GE (s.drive, 0.0f);
        EXPECT_LE (s.drive, 5.0f);

        // The Orvast drift amount mixes in the motion and can pass 1; it is never negative.
        EXPECT_GE (s.driftMod, 0.0f);

        for (auto v : { s.driveNorm, s.airSquared, s.oscBrightness, s.oscWarmth, s.oscEdge, s.motionMod,
                        s.spaceMod, s.airMod, s.warmthMod })
        {
            EXPECT_GE (v, 0.0f);
            EXPECT_LE (v, 1.0f);
        }

        // Raw Orvast macros are not range-checked here; only the shaped normal-mode values must
        // stay within 0 to 1.
        if (! s.orvastMode)
            for (auto v : { s.aether, s.drift, s.tone, s.motion, s.depth, s.width, s.space, s.air, s.warmth,
                            s.sparkle, s.glow })
            {
                EXPECT_GE (v, 0.0f);
                EXPECT_LE (v, 1.0f);
            }
    }
}
} // namespace
