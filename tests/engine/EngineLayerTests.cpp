/*
 * Tests the engine-layer blend, in which three engines each mix five sources by a recipe picked by
 * their mode, and their outputs are summed by weights built from the mixes, the modulators and an
 * envelope value. Small helpers fix the voice, the settings and the modulators, so each test
 * varies only the modes, the mixes, h or the modulators. The tests check that the output is linear
 * in h and that weights are normalised. They also check that modes and mixes are limited, that
 * each recipe has its coefficients, that phase advance does not depend on the modes, and that
 * phases stay wrapped.
 */
#include <gtest/gtest.h>

#include "tests/oracle/EngineLayerSteps.h"
#include "support/TypicalSnapshot.h"

namespace
{
constexpr double sampleRate = 48000.0;

// Fixes the LFO depth, velocity-to-filter and internal motion amounts so that cases differ only in
// modes and mixes; the default mixes sum to 1.
EngineLayerSettings settingsFor (int mode1, int mode2, int mode3, float mix1 = 0.44f, float mix2 = 0.34f, float mix3 = 0.22f)
{
    EngineLayerSettings s;
    s.modes = { mode1, mode2, mode3 };
    s.mixes = { mix1, mix2, mix3 };
    s.lfo1Depth = 0.1f;
    s.velocityToFilter = 0.2f;
    s.internalMotion1 = 0.14f;
    s.internalMotion2 = 0.1f;
    return s;
}

// A gated voice with fixed, non-zero phases and drifts, so every render starts from the same
// repeatable state.
SynthVoice makeVoice()
{
    SynthVoice v;
    v.active = v.gate = true;
    v.frequency = 261.6;
    v.velocity = 0.8f;
    v.wavetablePhase = 1.0;
    v.sinePhases = { 0.5, 2.5, 4.0 };
    v.detunedPhase = 3.3;
    v.subPhase = 1.9;
    v.driftA = 0.3f;
    v.driftB = -0.2f;
    return v;
}

// renderEngineLayers advances the voice's phases, so a fresh voice per call makes results at
// different h comparable as one sample from the same start; the default ModulatorFrame is
// value-initialised.
float blendAt (float h, const EngineLayerSettings& settings, const ModulatorFrame& modulators = {})
{
    auto voice = makeVoice();
    return renderEngineLayers (voice, makeTypicalSnapshot(), settings, sampleRate, h, modulators, 0.45f);
}

//==============================================================================
struct SlopeCase
{
    int mode1, mode2, mode3;
    float slope; // dE/dh with the default mixes: 0.44 × engine 1's share of h + 0.34 × engine 2's
};

class EngineBlendSlope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P (EngineBlendSlope, OscillatorMixEntersOnlyWhereTheRecipeHasIt)
{
    const auto& c = GetParam();
    const auto settings = settingsFor (c.mode1, c.mode2, c.mode3);
    // Three points in h: the step from 0 to 1 gives the slope, and the step from -0.5 to 0 must be
    // exactly half of it.
    const auto at0 = blendAt (0.0f, settings);
    const auto at1 = blendAt (1.0f, settings);
    const auto atMinus = blendAt (-0.5f, settings);

    EXPECT_NEAR (at1 - at0, c.slope, 1.0e-5f);
    EXPECT_NEAR (at0 - atMinus, 0.5f * c.slope, 1.0e-5f); // linear in h
}

// Each slope is a mix times the recipe's coefficient on the first source in
// RecipesMixTheirSources, e.g. modes 0,0,0 give 0.9 × 0.44 + 0.72 × 0.34 = 0.6408; engine 3 and
// modes 1 to 3 of engine 1 take none of it.
INSTANTIATE_TEST_SUITE_P (EngineLayers, EngineBlendSlope,
                          ::testing::Values (SlopeCase { 0, 0, 0, 0.9f * 0.44f + 0.72f * 0.34f },
                                             SlopeCase { 0, 1, 2, 0.9f * 0.44f },
                                             SlopeCase { 4, 0, 3, 0.38f * 0.44f + 0.72f * 0.34f },
                                             SlopeCase { 4, 4, 4, 0.38f * 0.44f },
                                             SlopeCase { 3, 0, 1, 0.72f * 0.34f },
                                             SlopeCase { 1, 2, 1, 0.0f },   // the default patch never hears h
                                             SlopeCase { 2, 3, 0, 0.0f }));

//==============================================================================
TEST (EngineLayers, WeightsAreNormalisedToOne)
{
    // A value-initialised frame, so the modulators add nothing to the weights.
    const ModulatorFrame still {};

    // The default mixes already sum to 1 and pass straight through.
    const auto defaults = computeEngineWeights ({ 0.44f, 0.34f, 0.22f }, engineWeightModulation (still), 0.0f);
    // A 1 in one engine's slot and 0 elsewhere reads that engine's weight out of the blend.
    EXPECT_FLOAT_EQ (blendEngines (1.0f, 0.0f, 0.0f, defaults), 0.44f);
    EXPECT_FLOAT_EQ (blendEngines (0.0f, 1.0f, 0.0f, defaults), 0.34f);
    EXPECT_FLOAT_EQ (blendEngines (0.0f, 0.0f, 1.0f, defaults), 0.22f);

    // Equal mixes give each engine a third.
    const auto equal = computeEngineWeights ({ 1.0f, 1.0f, 1.0f }, engineWeightModulation (still), 0.0f);
    for (const auto& e : { std::array<float, 3> { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } })
        EXPECT_FLOAT_EQ (blendEngines (e[0], e[1], e[2], equal), 1.0f / 3.0f);

    // A weight is limited to 1 before the normalisation.
    ModulatorFrame pushed;
    pushed.lfo1Value = 1.0f;
    pushed.rnd1Out = 1.0f;
    const auto limited = computeEngineWeights ({ 1.0f, 0.5f, 0.0f }, engineWeightModulation (pushed), 1.0f);
    EXPECT_FLOAT_EQ (limited.w1, 1.0f);

    // With the mixes at 0 whatever the modulators add is all there is, still normalised.
    ModulatorFrame random;
    random.rnd1Out = 0.5f;
    // A blend of 0.7 from inputs 0.7, 0.3 and 0.2 with weights summing to one means all the weight
    // lands on engine 1.
    const auto modulatorsOnly = computeEngineWeights ({ 0.0f, 0.0f, 0.0f }, engineWeightModulation (random), 0.0f);
    EXPECT_FLOAT_EQ (blendEngines (0.7f, 0.3f, 0.2f, modulatorsOnly), 0.7f);
}

TEST (EngineLayers, AllMixesAtZeroGiveSilence)
{
    const auto settings = settingsFor (0, 0, 4, 0.0f, 0.0f, 0.0f);
    // Compared exactly with 0, at positive and negative h alike.
    EXPECT_EQ (blendAt (0.8f, settings), 0.0f);
    EXPECT_EQ (blendAt (-0.3f, settings), 0.0f);
}

TEST (EngineLayers, EnvelopeAndModulatorsNudgeTheWeights)
{
    ModulatorFrame m;
    m.lfo1Value = 0.5f;
    m.lfo2Value = -0.5f;
    m.lfo3Out = 1.0f;
    m.rnd1Out = 0.25f;
    m.rnd2Out = 0.5f;
    m.rnd3Out = -1.0f;
    // An envelope value of 2 stands in for 1, as the trailing comment states.
    const auto w = computeEngineWeights ({ 0.4f, 0.3f, 0.2f }, engineWeightModulation (m), 2.0f); // ENV3 counts as 1 at most

    // Each weight is its mix plus three modulator terms; the expected values sum to 0.455, 0.337
    // and 0.178, that is 0.97, so these are the weights before any normalisation.
    EXPECT_FLOAT_EQ (w.w1, 0.015f + 0.4f + 0.02f + 0.02f);
    EXPECT_FLOAT_EQ (w.w2, -0.015f + 0.3f + 0.036f + 0.016f);
    EXPECT_FLOAT_EQ (w.w3, 0.03f + 0.2f - 0.072f + 0.02f);
}

TEST (EngineLayers, ModesOutsideTheRangePlayTheNearestEnd)
{
    // The five sources are distinct and non-zero, so a recipe that read the wrong mode would
    // differ.
    const EngineSources<float> s { 0.3f, -0.2f, 0.5f, 0.7f, -0.9f };

    // Mode 7 plays as mode 4 and -1 as mode 0, for each of the three engines.
    EXPECT_EQ (engineRecipe (0, 7, s), engineRecipe (0, 4, s));
    EXPECT_EQ (engineRecipe (1, 7, s), engineRecipe (1, 4, s));
    EXPECT_EQ (engineRecipe (2, 7, s), engineRecipe (2, 4, s));
    EXPECT_EQ (engineRecipe (0, -1, s), engineRecipe (0, 0, s));
    EXPECT_EQ (engineRecipe (1, -1, s), engineRecipe (1, 0, s));
    EXPECT_EQ (engineRecipe (2, -1, s), engineRecipe (2, 0, s));

    PresetRecord patch;
    patch.engine1Mode = 7;
    patch.engine2Mode = -1;
    patch.engine3Mode = 12;
    patch.engine1Mix = 1.5f;
    patch.engine2Mix = -0.5f;
    // makeEngineLayerSettings limits the modes to 0 to 4 and the mixes to 0 to 1.
    const auto settings = makeEngineLayerSettings (patch);
    EXPECT_EQ (settings.modes, (std::array<int, 3> { 4, 0, 4 }));
    EXPECT_EQ (settings.mixes[0], 1.0f);
    EXPECT_EQ (settings.mixes[1], 0.0f);

    // Settings that were never limited still play the same (engine 2 reads the sub sine at 7).
    EXPECT_EQ (blendAt (0.4f, settingsFor (7, 7, 7)), blendAt (0.4f, settingsFor (4, 4, 4)));
    EXPECT_EQ (blendAt (0.4f, settingsFor (-1, -1, -1)), blendAt (0.4f, settingsFor (0, 0, 0)));
}

TEST (EngineLayers, RecipesMixTheirSources)
{
    // One source at a time picks out each recipe's share of it.
    struct Case { EngineSources<float> sources; float e1[5], e2[5], e3[5]; };

    // Each row sets one source to 1, so each expected value is that recipe's coefficient on it;
    // e.g. engine 2 mode 2 takes 1.02 × 0.64 of the third source and 1.02 × 0.36 of the fourth,
    // and the fifth source feeds only engine 2 in mode 4, at 0.26.
    const Case cases[] = {
        { { 1, 0, 0, 0, 0 }, { 0.9f, 0, 0, 0, 0.38f }, { 0.72f, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } },
        { { 0, 1, 0, 0, 0 }, { 0, 1.05f, 0, 0.92f * 0.45f, 0.52f }, { 0, 0, 0, 0.28f, 0 }, { 0, 0.16f, 0.32f, 0, 0.22f } },
        { { 0, 0, 1, 0, 0 }, { 0, 0, 0.95f, 0, 0.2f }, { 0, 1.1f, 1.02f * 0.64f, 0.82f, 0.72f }, { 0, 0, 0, 0.26f, 0.18f } },
        { { 0, 0, 0, 1, 0 }, { 0, 0, 0, 0.92f, 0 }, { 0, 0, 1.02f * 0.36f, 0, 0 }, { 1.16f, 0.56f, 0.52f, 0.48f, 0.44f } },
        { { 0, 0, 0, 0, 1 }, { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0.26f }, { 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
        for (int mode = 0; mode < 5; ++mode)
        {
            EXPECT_FLOAT_EQ (engineRecipe (0, mode, c.sources), c.e1[mode]) << "engine 1 mode " << mode;
            EXPECT_FLOAT_EQ (engineRecipe (1, mode, c.sources), c.e2[mode]) << "engine 2 mode " << mode;
            EXPECT_FLOAT_EQ (engineRecipe (2, mode, c.sources), c.e3[mode]) << "engine 3 mode " << mode;
        }
}

TEST (EngineLayers, SourcePhasesAdvanceTheSameForEveryModeCombination)
{
    const auto snapshot = makeTypicalSnapshot();
    ModulatorFrame m;
    m.lfo3Out = 0.3f;

    // Renders 32 samples from a fresh voice and returns the voice, so that only its phases are
    // compared.
    const auto run = [&] (int a, int b, int c)
    {
        auto voice = makeVoice();
        const auto settings = settingsFor (a, b, c);

        for (int i = 0; i < 32; ++i)
            renderEngineLayers (voice, snapshot, settings, sampleRate, 0.2f, m, 0.45f);

        return voice;
    };

    const auto reference = run (0, 0, 0);
    const auto start = makeVoice();
    // Without this guard the comparison below could pass on phases that never moved.
    EXPECT_NE (reference.wavetablePhase, start.wavetablePhase);
    EXPECT_NE (reference.detunedPhase, start.detunedPhase);

    // All 125 mode combinations must leave the source phases bit-identical to modes 0,0,0.
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b)
            for (int c = 0; c < 5; ++c)
            {
                const auto voice = run (a, b, c);
                EXPECT_EQ (voice.wavetablePhase, reference.wavetablePhase) << a << b << c;
                EXPECT_EQ (voice.sinePhases, reference.sinePhases) << a << b << c;
                EXPECT_EQ (voice.detunedPhase, reference.detunedPhase) << a << b << c;
                EXPECT_EQ (voice.subPhase, start.subPhase) << "the sub phase belongs to the sub layer";
            }
}

TEST (EngineLayers, PhasesStayWrappedForExtremeSteps)
{
    // A very high note at a very low rate steps by more than a whole cycle per sample.
    auto voice = makeVoice();
    // 20000 Hz at 8000 Hz is 2.5 cycles per sample, a step of 5π radians.
    voice.frequency = 20000.0;
    const auto snapshot = makeTypicalSnapshot();

    // ASSERT stops at the first non-finite sample, since later samples would only repeat the
    // failure.
    for (int i = 0; i < 100; ++i)
    {
        const auto e = renderEngineLayers (voice, snapshot, settingsFor (1, 2, 1), 8000.0, 0.0f, {}, 0.45f);
        ASSERT_TRUE (std::isfinite (e));
    }

    // The sub phase is left out because the test above shows renderEngineLayers never moves it.
    for (const auto phase : { voice.wavetablePhase, voice.sinePhases[0], voice.sinePhases[1], voice.sinePhases[2], voice.detunedPhase })
    {
        EXPECT_GE (phase, 0.0);
        EXPECT_LT (phase, juce::MathConstants<double>::twoPi);
    }
}
} // namespace
