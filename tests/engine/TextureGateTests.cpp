#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/oracle/TextureLayers.h"
#include "support/TypicalSnapshot.h"

namespace
{
/** The names of the flags that are on, in declaration order. */
std::string onFlags (const TextureGates& g)
{
    std::string s;
    const auto add = [&s] (bool on, const char* name)
    {
        if (on)
            s += (s.empty() ? "" : " ") + std::string (name);
    };

    add (g.subOn, "sub");
    add (g.harmonicOn, "harmonic");
    add (g.flutterOn, "flutter");
    add (g.hissOn, "hiss");
    add (g.auraOn, "aura");
    add (g.glowOn, "glow");
    add (g.airTextureOn, "airTexture");
    add (g.partialOn, "partial");
    add (g.granularOn, "granular");
    add (g.airNoiseOn, "airNoise");
    add (g.airDriftOn, "airDrift");
    add (g.flutterNoiseOn, "flutterNoise");
    add (g.slowDriftOn, "slowDrift");
    add (g.wobbleOn, "wobble");
    add (g.shimmerAllowed, "shimmer");
    return s;
}

/** A patch whose hidden texture settings are all 0. */
PresetRecord plainPatch()
{
    PresetRecord p;
    p.auraAmount = 0.0f;
    p.auraMorph = 0.0f;
    p.harmonicGlowAmount = 0.0f;
    p.airTextureAmount = 0.0f;
    p.airTextureColor = 0.0f;
    p.env2Amount = 0.0f;
    p.internalMotion1 = 0.0f;
    p.internalMotion2 = 0.0f;
    p.internalMotion3 = 0.0f;
    p.slowDriftAmount = 0.0f;
    p.voiceVariation = 0.0f;
    return p;
}

MacroSnapshot orvastSnapshot (float warmthMod, float depthMod)
{
    // Everything a normal-mode gate reads is high; only the mode amounts decide.
    auto s = makeTypicalSnapshot();
    s.orvastMode = true;
    s.aether = s.air = s.motion = s.tone = s.depth = s.space = 1.0f;
    s.aetherBipolar = 1.0f;
    s.airSquared = 0.0f;
    s.aetherMod = 0.0f;
    s.airMod = 0.0f;
    s.spaceMod = 0.0f;
    s.driftMod = 0.0f;
    s.glow = 0.5f; // harmonic amount 0.009
    s.warmthMod = warmthMod;
    s.depthMod = depthMod;
    return s;
}

struct GateCase
{
    const char* name;
    std::function<MacroSnapshot()> snapshot;
    std::function<PresetRecord()> patch;
    int activeVoices;
    const char* expected;
};

PresetRecord richPatch()
{
    PresetRecord p;
    p.auraAmount = p.auraMorph = p.harmonicGlowAmount = p.airTextureAmount = p.airTextureColor = 0.5f;
    p.env2Amount = p.internalMotion1 = p.internalMotion2 = p.internalMotion3 = p.slowDriftAmount = 0.5f;
    return p;
}

const char* const allNormal = "sub harmonic flutter hiss aura glow airTexture partial granular airNoise airDrift flutterNoise slowDrift wobble shimmer";

class TextureGateTable : public ::testing::TestWithParam<GateCase> {};

TEST_P (TextureGateTable, OpensTheExpectedLayers)
{
    const auto& c = GetParam();
    EXPECT_EQ (onFlags (computeTextureGates (c.snapshot(), c.patch(), 0.3f, c.activeVoices)), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    TextureLayers, TextureGateTable,
    ::testing::Values (
        GateCase { "normalMidMacros", makeTypicalSnapshot, richPatch, 1, allNormal },
        GateCase { "thirteenVoicesStillFull", makeTypicalSnapshot, richPatch, 13, allNormal },
        // Under load no layer runs; the slow-drift walk keeps going on its own amount.
        GateCase { "fourteenVoicesEconomy", makeTypicalSnapshot, richPatch, 14, "slowDrift" },
        GateCase { "economyWithoutDrift", makeTypicalSnapshot, [] { auto p = richPatch(); p.slowDriftAmount = 0.0f; return p; }, 32, "" },
        // A plain patch with the macros at 0 runs the sub and two cheap layers only.
        GateCase { "plainPatchSilentMacros", makeSilentSnapshot, plainPatch, 1, "sub harmonic flutter flutterNoise wobble shimmer" },
        GateCase { "orvastSubAndHarmonic", [] { return orvastSnapshot (0.4f, 0.2f); }, richPatch, 1, "sub harmonic slowDrift wobble" },
        // With warmth and depth at or below the middle the Orvast sub amount is 0.
        GateCase { "orvastLowWarmthNoSub", [] { return orvastSnapshot (0.0f, -0.2f); }, plainPatch, 1, "harmonic wobble" },
        GateCase { "orvastUnderLoad", [] { return orvastSnapshot (0.4f, 0.2f); }, plainPatch, 14, "" },
        // The comparisons with 0.0005 are strict: 0.1 × 0.004 stays shut, 0.1 × 0.006 opens.
        GateCase { "airDriftJustBelow", makeSilentSnapshot, [] { auto p = plainPatch(); p.env2Amount = 0.004f; return p; }, 1,
                   "sub harmonic flutter flutterNoise wobble shimmer" },
        GateCase { "airDriftJustAbove", makeSilentSnapshot, [] { auto p = plainPatch(); p.env2Amount = 0.006f; return p; }, 1,
                   "sub harmonic flutter airDrift flutterNoise slowDrift wobble shimmer" },
        GateCase { "slowDriftAmountAtThreshold", makeSilentSnapshot, [] { auto p = plainPatch(); p.slowDriftAmount = 0.0005f; return p; }, 1,
                   "sub harmonic flutter flutterNoise wobble shimmer" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (TextureLayers, GateAmountsFollowTheMacros)
{
    const auto patch = plainPatch();

    // Normal mode, macros at 0: sub 0.03, harmonic 0.01 × 0.45, flutter 0.006 × 0.42, no hiss.
    const auto quiet = computeTextureGates (makeSilentSnapshot(), patch, 0.0f, 1);
    EXPECT_FLOAT_EQ (quiet.subAmount, 0.03f);
    EXPECT_FLOAT_EQ (quiet.harmonicAmount, 0.0045f);
    EXPECT_FLOAT_EQ (quiet.flutterAmount, 0.00252f);
    EXPECT_FLOAT_EQ (quiet.hissLevel, 0.0f);

    // Warmth, depth and air at 1: sub (0.07 + 0.03 + 0.035) × 0.78, the floor of 0.0234 at its other end.
    auto warm = makeSilentSnapshot();
    warm.warmth = warm.depth = warm.air = 1.0f;
    warm.airSquared = 1.0f;
    const auto gates = computeTextureGates (warm, patch, 0.0f, 1);
    EXPECT_FLOAT_EQ (gates.subAmount, 0.135f * 0.78f);
    EXPECT_FLOAT_EQ (gates.hissLevel, 0.052f * 0.5f);

    // The Orvast sub amount reads only the positive parts of the mode amounts.
    const auto orvast = computeTextureGates (orvastSnapshot (0.5f, -1.0f), patch, 0.0f, 1);
    EXPECT_FLOAT_EQ (orvast.subAmount, 0.035f);
    EXPECT_FLOAT_EQ (orvast.harmonicAmount, 0.009f);
}

TEST (TextureLayers, PartialCountFollowsTheStackFrequency)
{
    struct Case { double frequency, sampleRate; int expected; };

    const Case cases[] = {
        { 100.0, 48000.0, 10 },        // hundreds fit: capped at 10
        { 1.0, 48000.0, 10 },          // below 30 Hz counts as 30
        { 2304.0, 48000.0, 10 },       // exactly 10
        { 2400.0, 48000.0, 9 },
        { 7680.0, 48000.0, 3 },
        { 0.24 * 48000.0 + 1.0, 48000.0, 2 }, // one partial would fit: still two
        { 0.6 * 44100.0, 44100.0, 2 },        // none would fit: still two
    };

    for (const auto& c : cases)
        EXPECT_EQ (partialStackCount (c.frequency, c.sampleRate), c.expected) << c.frequency << " Hz at " << c.sampleRate;
}
} // namespace
