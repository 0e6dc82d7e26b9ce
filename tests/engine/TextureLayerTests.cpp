/*
 * Tests for the per-voice texture layers: each layer must move only its own state, gates built by
 * computeTextureGates must match hand-built ones, and the grain, drift, hiss and partial-sum
 * helpers must follow their formulas. A named table of state readers turns a voice into comparable
 * doubles. movedFields uses it to report exactly which fields one render changed. makeVoice
 * supplies a held voice with every phase and noise state set. Rig bundles the snapshot, patch and
 * rate values, and tests edit it before asking for a fresh TextureContext. The parameterised
 * LayerIsolation suite opens one gate per case and names the fields it expects to move.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/oracle/TextureLayers.h"
#include "engine/noise/Xorshift.h"
#include "engine/noise/NoiseSource.h"
#include "support/TypicalSnapshot.h"

namespace
{
/** Every piece of layer state in a voice, by name, so a test can say which ones moved. */
struct LayerField
{
    // The label movedFields prints, which LayerCase::expectedMoves strings must spell exactly.
    const char* name;
    // Every field is read out as a double so floats, doubles and the 32-bit random state all
    // compare with one `!=`; a 32-bit integer fits a double exactly.
    std::function<double (const SynthVoice&)> read;
};

// The vector is built once, on the first call. Its order is the order of names in movedFields
// output, so an expected string must list moved fields in this order, e.g. "flutterNoise
// airTexture0 airTexture1 randomState".
const std::vector<LayerField>& layerFields()
{
    static const std::vector<LayerField> fields {
        { "subPhase", [] (const SynthVoice& v) { return v.subPhase; } },
        { "harmonicPhase", [] (const SynthVoice& v) { return v.harmonicPhase; } },
        { "flutterNoise", [] (const SynthVoice& v) { return (double) v.flutterNoise; } },
        { "auraPhase", [] (const SynthVoice& v) { return v.auraPhase; } },
        { "auraLfoPhase", [] (const SynthVoice& v) { return v.auraLfoPhase; } },
        { "corePhase", [] (const SynthVoice& v) { return v.corePhase; } },
        { "glowPhase", [] (const SynthVoice& v) { return v.glowPhase; } },
        { "airTexture0", [] (const SynthVoice& v) { return (double) v.airTextureState[0]; } },
        { "airTexture1", [] (const SynthVoice& v) { return (double) v.airTextureState[1]; } },
        { "wavetablePhase", [] (const SynthVoice& v) { return v.wavetablePhase; } },
        { "partialPhase", [] (const SynthVoice& v) { return v.partialPhase; } },
        { "grainPosition", [] (const SynthVoice& v) { return v.grainPosition; } },
        { "grainStart0", [] (const SynthVoice& v) { return (double) v.grainStarts[0]; } },
        { "grainStart1", [] (const SynthVoice& v) { return (double) v.grainStarts[1]; } },
        { "grainMorph0", [] (const SynthVoice& v) { return (double) v.grainMorphs[0]; } },
        { "grainMorph1", [] (const SynthVoice& v) { return (double) v.grainMorphs[1]; } },
        { "airNoise0", [] (const SynthVoice& v) { return (double) v.airNoiseState[0]; } },
        { "airNoise1", [] (const SynthVoice& v) { return (double) v.airNoiseState[1]; } },
        { "airNoisePhase", [] (const SynthVoice& v) { return v.airNoisePhase; } },
        { "airDrift0", [] (const SynthVoice& v) { return (double) v.airDriftState[0]; } },
        { "airDrift1", [] (const SynthVoice& v) { return (double) v.airDriftState[1]; } },
        { "wobblePhase", [] (const SynthVoice& v) { return v.wobblePhase; } },
        { "randomState", [] (const SynthVoice& v) { return (double) v.randomState; } },
    };
    return fields;
}

/** The names of the fields that differ between two voices, space separated. */
std::string movedFields (const SynthVoice& before, const SynthVoice& after)
{
    // An empty result means no listed field changed at all.
    std::string moved;

    // The comparison is exact, so even a change in the last bit of a phase counts as a move.
    for (const auto& field : layerFields())
        if (field.read (before) != field.read (after))
            moved += (moved.empty() ? "" : " ") + std::string (field.name);

    return moved;
}

// A gated, active voice at 220 Hz whose phases, grain slots, noise states and followers all start
// from set values, so every test begins from the same state.
SynthVoice makeVoice()
{
    SynthVoice v;
    v.active = v.gate = true;
    v.frequency = 220.0;
    v.subPhase = 0.4;
    v.harmonicPhase = 1.1;
    v.corePhase = 2.0;
    v.auraPhase = 0.7;
    v.auraLfoPhase = 3.0;
    v.glowPhase = 4.1;
    v.wavetablePhase = 5.0;
    v.partialPhase = 0.9;
    v.airNoisePhase = 1.5;
    v.wobblePhase = 2.5;
    v.grainPosition = 0.3;
    v.grainStarts = { 0.2f, 0.6f };
    v.grainMorphs = { 0.2f, 0.7f };
    v.randomState = 0x2545F491u;
    v.spreadSeed = 0.3f;
    v.phaseVariation = 0.05f;
    v.rateVariation = 0.02f;
    v.env2Follower = 0.5f;
    v.env3Follower = 0.5f;
    v.slowDrift = 0.2f;
    v.slowDriftTarget = -0.4f;
    v.flutterNoise = 0.1f;
    v.airTextureState = { 0.1f, 0.05f };
    v.airNoiseState = { 0.1f, -0.05f };
    v.airDriftState = { -0.1f, 0.05f };
    return v;
}

// Zeroes every texture amount, envelope depth, motion, drift and variation in the patch; with
// makeSilentSnapshot a case can then bring back a single level and check whether that alone passes
// a layer's gate.
PresetRecord silentPatch()
{
    PresetRecord p;
    p.auraAmount = p.auraMorph = p.harmonicGlowAmount = p.airTextureAmount = p.airTextureColor = 0.0f;
    p.env2Amount = p.env3Amount = p.internalMotion1 = p.internalMotion2 = p.internalMotion3 = 0.0f;
    p.slowDriftAmount = p.voiceVariation = 0.0f;
    return p;
}

// The inputs a render needs besides the voice and gates, held as plain fields so a case's setup
// can change them first.
struct Rig
{
    MacroSnapshot snapshot = makeTypicalSnapshot();
    PresetRecord patch;
    double sampleRate = 48000.0;
    float slowLfoOut = 0.05f, motionSoft = 0.45f, driftSoft = 0.3f;

    // Built anew on each call, so edits a test makes to the rig before rendering are the ones the
    // render sees.
    TextureContext context() const { return { snapshot, patch, sampleRate, slowLfoOut, motionSoft, driftSoft }; }
};

//==============================================================================
struct LayerCase
{
    // Used as the generated test name, so it must be unique within the suite.
    const char* name;
    // Runs before the gates are opened; it may replace the snapshot or patch or change the voice.
    std::function<void (Rig&, SynthVoice&)> setup;
    // Sets only the gate fields for the layer under test; everything else keeps its default.
    std::function<void (TextureGates&)> open;
    // The space-separated field names expected from movedFields, in layerFields order; empty means
    // the render must change nothing.
    const char* expectedMoves;
};

class LayerIsolation : public ::testing::TestWithParam<LayerCase> {};

// One render with the case's gates open; the state fields that changed must be exactly those the
// case names.
TEST_P (LayerIsolation, OnlyTheRunningLayerMoves)
{
    const auto& c = GetParam();
    Rig rig;
    auto voice = makeVoice();
    c.setup (rig, voice);

    TextureGates gates;
    c.open (gates);

    // A full copy taken before the render, so the comparison covers every listed field.
    const auto before = voice;
    renderTextureLayers (voice, rig.context(), gates, 1.0f);
    EXPECT_EQ (movedFields (before, voice), c.expectedMoves);
}

// Setup that changes nothing, leaving the typical snapshot and the default patch.
const auto typical = [] (Rig&, SynthVoice&) {};

// Several cases name randomState because those layers draw from the voice's random stream.
// breatheMovesWobble opens no gate, yet setting breathe alone still moves the wobble phase. The
// last four cases open a gate but drive the layer's level to zero or near it, so nothing may move.
// The last lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P (
    TextureLayers, LayerIsolation,
    ::testing::Values (
        LayerCase { "nothingOpen", typical, [] (TextureGates&) {}, "" },
        LayerCase { "sub", typical, [] (TextureGates& g) { g.subOn = true; g.subAmount = 0.05f; }, "subPhase" },
        LayerCase { "harmonic", typical, [] (TextureGates& g) { g.harmonicOn = true; g.harmonicAmount = 0.03f; }, "harmonicPhase" },
        LayerCase { "flutter", typical, [] (TextureGates& g) { g.flutterOn = g.flutterNoiseOn = true; g.flutterAmount = 0.02f; },
                    "flutterNoise randomState" },
        LayerCase { "aura", typical, [] (TextureGates& g) { g.auraOn = true; }, "auraPhase auraLfoPhase corePhase" },
        LayerCase { "glow", typical, [] (TextureGates& g) { g.glowOn = true; }, "glowPhase" },
        LayerCase { "airTexture", typical, [] (TextureGates& g) { g.airTextureOn = g.flutterNoiseOn = true; },
                    "flutterNoise airTexture0 airTexture1 randomState" },
        LayerCase { "shimmer", typical, [] (TextureGates& g) { g.shimmerAllowed = true; }, "wavetablePhase" },
        LayerCase { "partial", typical, [] (TextureGates& g) { g.partialOn = true; }, "partialPhase" },
        LayerCase { "granular", typical, [] (TextureGates& g) { g.granularOn = true; }, "grainPosition" },
        LayerCase { "airNoise", typical, [] (TextureGates& g) { g.airNoiseOn = true; }, "airNoise0 airNoise1 airNoisePhase randomState" },
        LayerCase { "airDrift", typical, [] (TextureGates& g) { g.airDriftOn = true; }, "airDrift0 airDrift1 randomState" },
        LayerCase { "wobble", typical, [] (TextureGates& g) { g.wobbleOn = true; }, "wobblePhase" },
        LayerCase { "breatheMovesWobble", [] (Rig& r, SynthVoice&) { r.snapshot.breathe = true; }, [] (TextureGates&) {}, "wobblePhase" },

        // Gate open, but the layer's own level is at or below 0.0005: it stands still.
        LayerCase { "auraLevelBelowGate",
                    [] (Rig& r, SynthVoice& v) { r.snapshot = makeSilentSnapshot(); r.patch = silentPatch(); r.patch.auraAmount = 0.01f; v.phaseVariation = -0.5f; },
                    [] (TextureGates& g) { g.auraOn = true; }, "" },
        LayerCase { "granularLevelBelowGate",
                    [] (Rig& r, SynthVoice&) { r.snapshot = makeSilentSnapshot(); r.snapshot.motion = 0.01f; r.patch = silentPatch(); r.motionSoft = 0.0f; },
                    [] (TextureGates& g) { g.granularOn = true; }, "" },
        LayerCase { "shimmerLevelZero", [] (Rig& r, SynthVoice&) { r.snapshot = makeSilentSnapshot(); r.patch = silentPatch(); },
                    [] (TextureGates& g) { g.shimmerAllowed = true; }, "" },
        LayerCase { "partialLevelZero", [] (Rig& r, SynthVoice&) { r.snapshot = makeSilentSnapshot(); r.patch = silentPatch(); },
                    [] (TextureGates& g) { g.partialOn = true; }, "" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (TextureLayers, PartialStackWeightsOfTheStretchMatchTheLayersOwn)
{
    // The stretch's gates carry the partial weights; gates put together without them must
    // still give the same layer, for every tilt the weights follow.
    for (const auto tilt : { 0.0f, 0.4f, 1.0f })
    {
        // A fresh rig per tilt, so one pass cannot carry state into the next.
        Rig rig;
        rig.patch.harmonicTilt = tilt;
        // Built from the typical snapshot with the patch's tilt, so the partial weights follow
        // that tilt.
        const auto stretchGates = computeTextureGates (rig.snapshot, rig.patch, rig.motionSoft, 4);
        // Stops here if the typical rig does not open the partial layer, because the comparison
        // below would then test nothing.
        ASSERT_TRUE (stretchGates.partialOn);

        TextureGates handGates;
        handGates.partialOn = true;
        // Starts from the hand-built gates and copies only the weights in, so the two gate sets
        // differ in nothing but the partial weights.
        TextureGates stretchPartialOnly = handGates;
        std::copy (std::begin (stretchGates.partialWeights), std::end (stretchGates.partialWeights),
                   std::begin (stretchPartialOnly.partialWeights));

        // Two voices from one starting state, rendered side by side.
        auto withWeights = makeVoice();
        auto withoutWeights = makeVoice();

        // 64 steps let the partial phase advance, so any difference in the weights would show up
        // in the sum.
        for (int i = 0; i < 64; ++i)
        {
            renderTextureLayers (withWeights, rig.context(), stretchPartialOnly, 1.0f);
            renderTextureLayers (withoutWeights, rig.context(), handGates, 1.0f);
        }

        // Guards against both voices being silent, which would make the equality below trivially
        // true.
        EXPECT_NE (withWeights.textureSum, 0.0f) << tilt;
        EXPECT_FLOAT_EQ (withWeights.textureSum, withoutWeights.textureSum) << tilt;
    }
}

//==============================================================================
TEST (TextureLayers, EconomyStateFreezesEveryLayerAndLetsTheSumDecay)
{
    // Drift is turned off so that only the layers named in layerFields could change the voice.
    Rig rig;
    rig.patch.slowDriftAmount = 0.0f;
    const auto gates = computeTextureGates (rig.snapshot, rig.patch, rig.motionSoft, 14);

    auto voice = makeVoice();
    // A nonzero starting sum gives the smoother something to decay from.
    voice.textureSum = 0.5f;
    const auto before = voice;

    // 10 ms at 48 kHz: the smoother's time constant.
    for (int i = 0; i < 480; ++i)
        renderTextureLayers (voice, rig.context(), gates, 1.0f);

    EXPECT_EQ (movedFields (before, voice), "");
    // No layer runs, so the sum glides toward 0: 480 steps of 1/480 each leave (1 − 1/480)^480 ≈
    // e⁻¹ ≈ 0.368 of it, i.e. 0.5 × 0.368 ≈ 0.184.
    EXPECT_NEAR (voice.textureSum, 0.5f * std::exp (-1.0f), 0.002f);
}

TEST (TextureLayers, OrvastModeRunsOnlySubAndHarmonicAndJumpsToTheMix)
{
    Rig rig;
    // Orvast mode, with warmth, depth and air mods set so the sub and harmonic layers have
    // something to play.
    rig.snapshot.orvastMode = true;
    rig.snapshot.warmthMod = 0.8f;
    rig.snapshot.depthMod = 0.4f;
    rig.snapshot.airMod = 0.3f;
    rig.patch.slowDriftAmount = 0.0f;
    const auto gates = computeTextureGates (rig.snapshot, rig.patch, rig.motionSoft, 3);
    ASSERT_TRUE (gates.subOn && gates.harmonicOn);

    auto a = makeVoice();
    auto b = makeVoice();
    // The two voices differ only in their starting sum; 0 and 5 are far apart, so any smoothing
    // would leave them visibly different.
    a.textureSum = 0.0f;
    b.textureSum = 5.0f;
    const auto before = a;

    renderTextureLayers (a, rig.context(), gates, 0.8f);
    renderTextureLayers (b, rig.context(), gates, 0.8f);

    // The wobble's gate counts the sub and harmonic layers, so it moves with them.
    EXPECT_EQ (movedFields (before, a), "subPhase harmonicPhase wobblePhase");
    // The sub and harmonic layers must actually sound, or the equality below would say nothing.
    EXPECT_NE (a.textureSum, 0.0f);
    EXPECT_EQ (a.textureSum, b.textureSum); // no memory of the previous sum
}

TEST (TextureLayers, NormalModeSumGlidesFromWhereItWas)
{
    Rig rig;
    const auto gates = computeTextureGates (rig.snapshot, rig.patch, rig.motionSoft, 1);

    auto a = makeVoice();
    auto b = makeVoice();
    a.textureSum = 0.0f;
    // Both voices share every other field and render with the same gates, so their layer outputs
    // cancel in the difference and only the decayed starting gap is left.
    b.textureSum = 0.48f;

    renderTextureLayers (a, rig.context(), gates, 1.0f);
    renderTextureLayers (b, rig.context(), gates, 1.0f);

    // One 10 ms smoother step at 48 kHz separates them by (1 − 1/480) of the old gap.
    EXPECT_NEAR (b.textureSum - a.textureSum, 0.48f * (1.0f - 1.0f / 480.0f), 1.0e-6f);
}

TEST (TextureLayers, AuraCharacterOutsideItsRangeUsesTheNearestEnd)
{
    // Renders the aura layer once with the given character and returns both the value and the core
    // phase, so clamping is checked on output and on state together.
    const auto renderWith = [] (int character)
    {
        Rig rig;
        rig.patch.auraCharacter = character;
        auto voice = makeVoice();
        const auto value = renderAuraLayer (voice, rig.context());
        return std::make_pair (value, voice.corePhase);
    };

    // Characters past either end must give exactly the result of the nearest valid one: 7 acts as
    // 3, −1 acts as 0.
    EXPECT_EQ (renderWith (7), renderWith (3));
    EXPECT_EQ (renderWith (-1), renderWith (0));
    // Shows the characters really differ, so the clamp checks above are not passing because every
    // character renders the same.
    EXPECT_NE (renderWith (1).second, renderWith (3).second);
    EXPECT_NE (renderWith (2).first, renderWith (0).first);
}

TEST (TextureLayers, GrainBoundaryShiftsTheCurrentGrainBackBeforeDrawing)
{
    Rig rig;
    auto voice = makeVoice();
    // Just below 1, so a single step crosses the grain boundary.
    voice.grainPosition = 1.0 - 1.0e-9;
    voice.grainStarts = { 0.1f, 0.3f };
    voice.grainMorphs = { 0.2f, 0.6f };

    // Predicts the draws on a copy of the seed: x is drawn first for the new start, then y for the
    // new morph.
    auto draws = voice.randomState;
    const auto x = nextXorshiftBipolar (draws);
    const auto y = nextXorshiftBipolar (draws);
    const auto& s = rig.snapshot;

    renderGranularLayer (voice, rig.context());

    // The grain that was second becomes the current one, keeping its start and morph.
    EXPECT_EQ (voice.grainStarts[0], 0.3f);
    EXPECT_EQ (voice.grainMorphs[0], 0.6f);
    // The new start maps a bipolar draw into 0..1; e.g. x = −1 gives 0 and x = 1 gives 1.
    EXPECT_FLOAT_EQ (voice.grainStarts[1], 0.5f * x + 0.5f);
    // The new morph mixes the aether, tone and air values with y, clamped to 0..1.
    EXPECT_FLOAT_EQ (voice.grainMorphs[1], juce::jlimit (0.0f, 1.0f, 0.58f * s.aether + 0.16f * s.tone + 0.12f * s.air + 0.22f * y));
    // The state matches the copy after exactly two draws, so the boundary takes no more and no
    // fewer.
    EXPECT_EQ (voice.randomState, draws);
    // The position wraps to a small positive value, just past the start of the new grain.
    EXPECT_GT (voice.grainPosition, 0.0);
    EXPECT_LT (voice.grainPosition, 0.001);

    // Inside a grain nothing is drawn.
    const auto state = voice.randomState;
    renderGranularLayer (voice, rig.context());
    EXPECT_EQ (voice.randomState, state);
}

TEST (TextureLayers, OverlappingGrainWindowsCrossFade)
{
    // The window is 0 at both ends and 1 in the middle of a grain.
    EXPECT_NEAR (raisedCosine (0.0), 0.0f, 1.0e-7f);
    EXPECT_NEAR (raisedCosine (0.5), 1.0f, 1.0e-7f);
    EXPECT_NEAR (raisedCosine (1.0), 0.0f, 1.0e-7f);

    // Half a grain apart, the two windows always sum to 1.
    for (const auto x : { 0.0, 0.1, 0.25, 0.4, 0.73, 0.99 })
        EXPECT_NEAR (raisedCosine (x) + raisedCosine (x + 0.5), 1.0f, 1.0e-6f) << x;
}

TEST (TextureLayers, AirDriftOutlivesTheAmpEnvelope)
{
    Rig rig;
    auto voice = makeVoice();
    // The follower is zero and the envelope argument below is 0.0f, so no envelope is left.
    voice.env2Follower = 0.0f; // gate long closed: the follower floor is all that is left

    TextureGates drift;
    drift.airDriftOn = true;

    TextureGates envelopeBound;
    // The layers expected to follow the amp envelope, which must stay fully silent with it at
    // zero.
    envelopeBound.partialOn = envelopeBound.granularOn = envelopeBound.airNoiseOn = envelopeBound.shimmerAllowed = true;

    // A second copy of the same voice, so only the gates differ between the two runs.
    auto bound = voice;
    float driftPeak = 0.0f, boundPeak = 0.0f;

    // 4800 steps is 100 ms at 48 kHz.
    for (int i = 0; i < 4800; ++i)
    {
        renderTextureLayers (voice, rig.context(), drift, 0.0f);
        renderTextureLayers (bound, rig.context(), envelopeBound, 0.0f);
        driftPeak = juce::jmax (driftPeak, std::abs (voice.textureSum));
        boundPeak = juce::jmax (boundPeak, std::abs (bound.textureSum));
    }

    // The drift layer still sounds above 1e-4 with no envelope at all.
    EXPECT_GT (driftPeak, 1.0e-4f);
    // Exact zero: the envelope-bound layers produce nothing, not just very little.
    EXPECT_EQ (boundPeak, 0.0f);
}

TEST (TextureLayers, TextureSumStaysBoundedForLoudLayers)
{
    Rig rig;
    // Every level the layers read is pushed to 1, the loudest setting, to test that the sum stays
    // bounded.
    rig.snapshot.aether = rig.snapshot.air = rig.snapshot.glow = rig.snapshot.tone = 1.0f;
    rig.snapshot.airSquared = 1.0f;
    rig.patch.auraAmount = rig.patch.harmonicGlowAmount = rig.patch.airTextureAmount = 1.0f;
    rig.patch.env2Amount = rig.patch.env3Amount = 1.0f;
    const auto gates = computeTextureGates (rig.snapshot, rig.patch, rig.motionSoft, 1);

    auto voice = makeVoice();
    // Both envelope followers start at full, so the envelope-scaled layers are at their peak too.
    voice.env2Follower = voice.env3Follower = 1.0f;

    // One second at 48 kHz; the checks run on every sample so the first bad step stops the test.
    for (int i = 0; i < 48000; ++i)
    {
        const auto wobble = renderTextureLayers (voice, rig.context(), gates, 1.0f);
        ASSERT_TRUE (std::isfinite (voice.textureSum));
        ASSERT_LT (std::abs (voice.textureSum), 1.0f);
        // The returned wobble value stays within 0.06 of 1 throughout.
        ASSERT_NEAR (wobble, 1.0f, 0.06f);
    }
}

TEST (TextureLayers, SlowDriftWalkDrawsOnlyWhenCloseToItsTarget)
{
    SynthVoice voice;
    // The seed is read back below to show whether a draw happened.
    voice.randomState = 99;
    voice.slowDrift = 0.5f;
    voice.slowDriftTarget = -0.5f;

    // The drift sits 1.0 away from its target, far enough that no new target is drawn. It steps
    // toward the target by 0.00032 × 0.25 + 0.00004 = 0.00012, to 0.49988.
    advanceSlowDrift (voice, 0.25f);
    EXPECT_EQ (voice.randomState, 99u);
    EXPECT_FLOAT_EQ (voice.slowDrift, 0.5f - 1.0f * (0.00032f * 0.25f + 0.00004f));

    // A target only 0.01 away counts as close, so this step draws exactly once and the draw
    // becomes the new target.
    voice.slowDriftTarget = voice.slowDrift + 0.01f;
    auto expectedState = voice.randomState;
    const auto target = nextXorshiftBipolar (expectedState);
    advanceSlowDrift (voice, 0.25f);
    EXPECT_EQ (voice.randomState, expectedState);
    EXPECT_EQ (voice.slowDriftTarget, target);
}

//==============================================================================
TEST (TextureLayers, HissDrawsWhiteThenPinkFromTheSharedNoiseStream)
{
    // The reference runs the same draws by hand from an equal seed.
    NoiseSource noise, reference;
    noise.noiseState = reference.noiseState = 0x1234567u;

    TextureGates gates;
    // With the gate closed the layer returns 0 and takes no draw from the stream.
    EXPECT_EQ (noise.renderHissLayer (gates), 0.0f);
    EXPECT_EQ (noise.noiseState, 0x1234567u);

    gates.hissOn = true;
    gates.hissLevel = 0.05f;
    const auto hiss = noise.renderHissLayer (gates);

    // White is drawn before pink from the same state; the expected value and final state depend on
    // this order.
    const auto white = nextXorshiftBipolar (reference.noiseState);
    const auto pink = reference.nextPinkNoise();
    // The mix is 0.44 pink plus 0.56 white, scaled by the hiss level of 0.05.
    EXPECT_FLOAT_EQ (hiss, (0.44f * pink + 0.56f * white) * 0.05f);
    EXPECT_EQ (noise.noiseState, reference.noiseState);
}
} // namespace

namespace
{
TEST (TextureLayers, PartialSumMatchesTheTermByTermSum)
{
    // Each case holds every argument of partialStackSum plus the number of partials to sum.
    struct Case { double phase; float slowLfo, phaseVariation; double auraLfo; float spread, depth, exponent; int count; };

    // The cases cover zero inputs, negative spread and variation, a two-partial stack, and
    // exponents from 1 to 2.4.
    const Case cases[] = {
        { 0.0, 0.0f, 0.0f, 0.0, 0.0f, 0.1f, 1.0f, 10 },
        { 1.3, 0.2f, -0.05f, 4.0, 0.7f, 0.28f, 2.4f, 10 },
        { 6.2, -0.25f, 0.2f, 6.28, -1.0f, 0.2f, 1.7f, 2 },
        { 3.9, 0.1f, 0.01f, 2.2, 0.3f, 0.36f, 1.0f, 7 },
    };

    for (const auto& c : cases)
    {
        double sum = 0.0, norm = 0.0;

        for (int k = 1; k <= c.count; ++k)
        {
            // Partial k is weighted 1/k^exponent; e.g. exponent 1 and count 2 give weights 1 and
            // 0.5, so norm = 1.5.
            const auto w = 1.0 / std::pow ((double) k, (double) c.exponent);
            // Each term is a sine at k times the phase, with an offset from the slow LFO and phase
            // variation, times 1 plus depth times a second sine driven by the aura LFO and spread.
            sum += w * std::sin (k * c.phase + (0.04 * k + 0.18) * c.slowLfo + 0.6 * c.phaseVariation)
                   * (std::sin ((0.05 * k + 0.25) * c.auraLfo + 0.73 * k + 1.2 * c.spread) * c.depth + 1.0);
            norm += w;
        }

        // The stack is compared with the weighted mean sum/norm computed here in double, to within
        // 2e-6.
        EXPECT_NEAR (partialStackSum (c.phase, c.slowLfo, c.phaseVariation, c.auraLfo, c.spread, c.depth, c.exponent, c.count),
                     sum / norm, 2.0e-6)
            << c.phase << " " << c.count;
    }
}
} // namespace
