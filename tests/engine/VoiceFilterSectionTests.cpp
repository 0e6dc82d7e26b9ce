/*
 * Tests the per-voice filter section, first its separate pieces (saturation curve, cutoff limit,
 * ripple filter) at chosen inputs, then processVoiceFilters as a whole. The fixture builds a voice
 * whose two state-variable filters are prepared and set as the control tick leaves them, then
 * renders seeded xorshift noise through it. Routing tests compare two whole renders for exact
 * equality. Other tests read filter2's cutoff and resonance after one sample, check that output
 * stays finite across sample rates, and count heap allocations. Every render restarts from a fixed
 * seed, so equal patches give identical samples.
 */
#include <gtest/gtest.h>

#include "engine/filters/CutoffLimit.h"
#include "engine/filters/RippleFilter.h"
#include "tests/oracle/VoiceFilterSection.h"
#include "engine/noise/Xorshift.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using SvfType = juce::dsp::StateVariableTPTFilterType;

// The table shows that drive 0 and drive 1 bend the curve differently. Input 2 gives 1.8403 at
// drive 0 but 1.4467 at drive 1, and input 0.5 gives 0.4852 at drive 0 but 0.5660 at drive 1. Zero
// maps to zero at any drive.
TEST (VoiceFilterPieces, SaturationCurveAtChosenInputs)
{
    struct SaturationCase
    {
        float y, driveNorm, expected;
    };

    const SaturationCase cases[] = {
        { 0.5f, 0.0f, 0.4851701f },  { -1.0f, 0.0f, -0.9536604f }, { 2.0f, 0.0f, 1.8403114f },
        { -3.0f, 0.0f, -2.6981821f }, { 0.5f, 1.0f, 0.5659983f },   { -1.0f, 1.0f, -0.9426311f },
        { 2.0f, 1.0f, 1.4466797f },  { -3.0f, 1.0f, -1.8998168f }, { 2.0f, 0.4f, 1.6821774f },
        { 0.0f, 0.7f, 0.0f },
    };

    // The tolerance is 2e-6, and each failure prints the input and drive.
    for (const auto& c : cases)
        EXPECT_NEAR (voiceSaturation (c.y, c.driveNorm), c.expected, 2.0e-6f) << c.y << " at drive " << c.driveNorm;
}

// Expected values follow a ceiling of 0.49 × rate when it is below the cutoff. At 32000 Hz, 0.49 ×
// 32000 = 15680; at 22050 Hz it is 10804.5. At 44100 Hz the ceiling is 21609, so 20000 passes
// unchanged.
TEST (VoiceFilterPieces, CutoffLimitKeepsStateVariableFiltersBelowNyquist)
{
    struct LimitCase
    {
        float cutoff;
        double sampleRate;
        float expected;
    };

    // Zero, negative and NaN cutoffs all come back as 1 Hz.
    const LimitCase cases[] = {
        { 20000.0f, 44100.0, 20000.0f }, { 20000.0f, 48000.0, 20000.0f }, { 20000.0f, 32000.0, 15680.0f },
        { 20000.0f, 22050.0, 10804.5f }, { 20.0f, 22050.0, 20.0f },       { 0.0f, 48000.0, 1.0f },
        { -5.0f, 48000.0, 1.0f },        { std::nanf (""), 48000.0, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (limitFilterCutoff (c.cutoff, c.sampleRate), c.expected)
            << c.cutoff << " Hz at " << c.sampleRate;
}

TEST (VoiceFilterPieces, RippleFirstStepAndBounds)
{
    // From rest, x = 1 at the top cutoff: a = 0.88, a2 = -0.7216.
    std::array<float, 5> states {};
    const RippleSettings settings { 0.09f, rippleWetMix (normalModeRipple, 0.5f) }; // mix 0.22
    const auto depth = rippleFeedbackDepth (normalModeRipple, 0.5f, 0.0f);           // 0.29
    // This is the first output from zeroed state with a full-scale input at the top cutoff, using
    // the depth and wet mix above.
    EXPECT_NEAR (processRipple (states, 1.0f, 20000.0f, depth, settings), 0.64029824f, 1.0e-6f);
    // The fifth state is expected to hold the smoothing factor 0.09 times (-0.635008 minus the
    // input 1).
    EXPECT_NEAR (states[4], (-0.635008f - 1.0f) * 0.09f, 1.0e-6f);

    // Huge inputs at the widest feedback: the output stays within ±3 and nothing overflows.
    struct Mode
    {
        RippleShape shape;
        float smoothing;
    };

    // Each shape is paired with its own smoothing, and the wet mix and feedback depth are taken at
    // their largest amounts.
    for (const auto& mode : { Mode { normalModeRipple, 0.09f }, Mode { orvastModeRipple, 0.16f } })
    {
        const RippleSettings ripple { mode.smoothing, rippleWetMix (mode.shape, 1.0f) };
        const auto deepest = rippleFeedbackDepth (mode.shape, 1.0f, 1.0f);

        for (const auto cutoff : { 20.0f, 3000.0f, 20000.0f })
        {
            std::array<float, 5> s {};
            // A fixed seed makes the noise, and so any failure, repeatable.
            juce::uint32 seed = 0x9E3779B9u;
            for (int i = 0; i < 20000; ++i)
            {
                // Inputs span ±1e6, far beyond normal signal levels, to push the feedback as hard
                // as possible.
                const auto out = processRipple (s, 1.0e6f * nextXorshiftBipolar (seed), cutoff, deepest, ripple);
                // ASSERT stops at the first sample outside ±3, so the state check below only runs
                // on passing renders.
                ASSERT_LE (std::abs (out), 3.0f);
            }
            // All five states must stay finite, not only the output.
            for (auto value : s)
                EXPECT_TRUE (std::isfinite (value)) << "cutoff " << cutoff;
        }
    }

    // An amount above 1 still deepens the feedback (0.82 to 0.88), while the wet mix reaches
    // exactly 1.0 by amount 3.
    EXPECT_FLOAT_EQ (rippleFeedbackDepth (orvastModeRipple, 1.0f, 1.0f), 0.82f);
    EXPECT_FLOAT_EQ (rippleFeedbackDepth (orvastModeRipple, 2.0f, 1.0f), 0.88f);
    EXPECT_FLOAT_EQ (rippleFeedbackDepth (normalModeRipple, 1.0f, 1.0f), 0.42f);
    EXPECT_FLOAT_EQ (rippleWetMix (orvastModeRipple, 2.0f), 0.96f);
    EXPECT_FLOAT_EQ (rippleWetMix (orvastModeRipple, 3.0f), 1.0f);
}

//==============================================================================
class VoiceFilters : public ::testing::Test
{
protected:
    /** A voice as the control tick leaves it: both filters prepared and set. */
    SynthVoice makeVoice (double rate, float cutoff, float resonance, SvfType type = SvfType::lowpass) const
    {
        // Velocity is fixed at 0.8, which several expected values below depend on.
        SynthVoice v;
        v.velocity = 0.8f;
        v.cutoff = cutoff;
        v.resonance = resonance;
        for (auto* f : { &v.filter1, &v.filter2 })
        {
            // The spec is the rate, a 512-sample block and one channel.
            f->prepare ({ rate, 512, 1 });
            f->setType (type);
            // The cutoff goes through limitFilterCutoff as the control tick's would, so at low
            // rates the filters start at most 0.49 × rate.
            f->setCutoffFrequency (limitFilterCutoff (cutoff, rate));
            f->setResonance (resonance);
        }
        return v;
    }

    /** Renders noise through the section with a given patch change and snapshot mode. */
    std::vector<float> render (bool orvast, const std::function<void (PresetRecord&)>& change, int samples = 4000)
    {
        // The patch is reset first, so two renders differ only by what their lambdas set.
        patch = PresetRecord {};
        change (patch);

        MacroSnapshot snapshot;
        snapshot.orvastMode = orvast;
        snapshot.aether = 0.6f;
        snapshot.driveNorm = 0.3f;

        VoiceFilterInputs inputs;
        inputs.env2Value = 0.5f;
        inputs.lfo2Value = 0.2f;
        inputs.rnd2Out = -0.1f;

        auto voice = makeVoice (48000.0, 1500.0f, 0.9f);
        // Every render uses the same seed and the same 4000 inputs, which makes an exact
        // comparison of two renders meaningful.
        juce::uint32 seed = 12345u;
        std::vector<float> out;
        for (int i = 0; i < samples; ++i)
            out.push_back (processVoiceFilters (voice, 0.8f * nextXorshiftBipolar (seed), snapshot, inputs, patch, sampleRate));
        return out;
    }

    // This patch is shared: render overwrites it, while other tests set fields on it directly
    // before calling processVoiceFilters.
    PresetRecord patch;
    double sampleRate = 48000.0;
};

// In each case, `same` true means the two settings must give bit-identical output: the field is
// not read, or its value plays as another. `same` false means the renders must differ somewhere.
TEST_F (VoiceFilters, RoutingIdentities)
{
    using Change = std::function<void (PresetRecord&)>;

    struct RoutingCase
    {
        const char* what;
        bool orvast;
        Change a, b;
        bool same;
    };

    const RoutingCase cases[] = {
        { "filter1Mode 2 (Ladder) plays as 1 (SVF)", false, [] (auto& p) { p.filter1Mode = 2; },
          [] (auto& p) { p.filter1Mode = 1; }, true },
        { "filter1Mode above 3 plays as 3 (Ripple)", false, [] (auto& p) { p.filter1Mode = 9; },
          [] (auto& p) { p.filter1Mode = 3; }, true },
        { "filter1Mode below 0 plays as 0 (Off)", false, [] (auto& p) { p.filter1Mode = -4; },
          [] (auto& p) { p.filter1Mode = 0; }, true },
        { "filter3Mode 2 plays as 1 (Clip)", false, [] (auto& p) { p.filter3Mode = 2; },
          [] (auto& p) { p.filter3Mode = 1; }, true },
        { "filter3Mode 3 plays as 1 (Clip)", false, [] (auto& p) { p.filter3Mode = 3; },
          [] (auto& p) { p.filter3Mode = 1; }, true },
        { "filter2Mode is not read in the normal mode", false, [] (auto& p) { p.filter2Mode = 0; },
          [] (auto& p) { p.filter2Mode = 3; }, true },
        { "filterModel and filterSlope are not read in the normal mode", false,
          [] (auto& p) { p.filterModel = 1; p.filterSlope = 0; }, [] (auto& p) { p.filterModel = 0; p.filterSlope = 1; },
          true },
        { "Orvast ladder ignores filterSlope", true, [] (auto& p) { p.filterModel = 1; p.filterSlope = 0; },
          [] (auto& p) { p.filterModel = 1; p.filterSlope = 1; }, true },
        { "Orvast: any model but 0 is the ladder", true, [] (auto& p) { p.filterModel = 2; },
          [] (auto& p) { p.filterModel = 1; }, true },
        { "Orvast ignores the three filter modes", true,
          [] (auto& p) { p.filter1Mode = 0; p.filter2Mode = 0; p.filter3Mode = 0; },
          [] (auto& p) { p.filter1Mode = 3; p.filter2Mode = 2; p.filter3Mode = 1; }, true },
        { "filter1 off differs from the SVF", false, [] (auto& p) { p.filter1Mode = 0; },
          [] (auto& p) { p.filter1Mode = 1; }, false },
        { "the ripple differs from the SVF", false, [] (auto& p) { p.filter1Mode = 3; },
          [] (auto& p) { p.filter1Mode = 1; }, false },
        { "clip differs from no clip", false, [] (auto& p) { p.filter3Mode = 0; }, [] (auto& p) { p.filter3Mode = 1; },
          false },
        { "Orvast SVF slope 1 adds filter2", true, [] (auto& p) { p.filterModel = 0; p.filterSlope = 0; },
          [] (auto& p) { p.filterModel = 0; p.filterSlope = 1; }, false },
        { "Orvast ladder differs from the SVF", true, [] (auto& p) { p.filterModel = 1; },
          [] (auto& p) { p.filterModel = 0; }, false },
    };

    for (const auto& c : cases)
    {
        const auto a = render (c.orvast, c.a);
        const auto b = render (c.orvast, c.b);
        // This is whole-vector equality with no tolerance.
        EXPECT_EQ (a == b, c.same) << c.what;
    }
}

// Even with full drive and resonance 1.2, bypass must return each input exactly, including 7.0,
// which the saturation would otherwise bend.
TEST_F (VoiceFilters, BypassReturnsTheInputUnchanged)
{
    patch.filterBypass = true;
    auto voice = makeVoice (48000.0, 800.0f, 1.2f);
    MacroSnapshot snapshot;
    snapshot.driveNorm = 1.0f;

    for (const auto x : { 0.3f, -2.5f, 7.0f })
        EXPECT_EQ (processVoiceFilters (voice, x, snapshot, {}, patch, sampleRate), x);
}

TEST_F (VoiceFilters, NormalModeAlwaysRunsTheLowPassAndTheSaturation)
{
    // Off and no clip: what remains is filter2 as a low-pass at 0.416 × cutoff, then the saturation.
    patch.filter1Mode = 0;
    patch.filter3Mode = 0;
    patch.env2Amount = 0.0f;

    MacroSnapshot snapshot; // aether 0, driveNorm 0
    // The voice's filters are prepared as high-pass, yet the reference below is low-pass: the
    // section sets filter2's type itself.
    auto voice = makeVoice (48000.0, 2000.0f, 0.9f, SvfType::highpass);

    juce::dsp::StateVariableTPTFilter<float> reference;
    reference.prepare ({ 48000.0, 512, 1 });
    reference.setType (SvfType::lowpass);
    // 0.52 × 2000 × 0.8 = 832 Hz, the 0.416 × cutoff of the comment above.
    reference.setCutoffFrequency (0.52f * 2000.0f * 0.8f);
    // 0.86 × 0.9 = 0.774, which the resonance check below expects.
    reference.setResonance (0.86f * 0.9f);

    juce::uint32 seed = 777u;
    for (int i = 0; i < 2000; ++i)
    {
        const auto x = nextXorshiftBipolar (seed);
        const auto y = processVoiceFilters (voice, x, snapshot, {}, patch, sampleRate);
        // Each sample must match the reference filter followed by saturation at drive 0, within
        // 1e-6.
        ASSERT_NEAR (y, voiceSaturation (reference.processSample (0, x), 0.0f), 1.0e-6f) << "sample " << i;
    }

    EXPECT_EQ (voice.filter2.getType(), SvfType::lowpass);
    EXPECT_NEAR (voice.filter2.getCutoffFrequency(), 832.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (voice.filter2.getResonance(), 0.774f);
}

// Row 1: 0.416 × 1000 = 416 Hz, and resonance is 0.86 × 1. Full env2 and aether give 2.82 × 1.1 ×
// 1000 = 3102 Hz. LFO2 at ±2 is held to the factors 1.5 and 0.65. At the top, 20000 Hz stays put
// and resonance 5 is held to rMax 2.35. At 20 Hz, 8.32 Hz is raised to 30 Hz. Resonance 0 becomes
// 0.01.
TEST_F (VoiceFilters, NormalModeSecondFilterFollowsItsCutoffLaw)
{
    struct CutoffCase
    {
        float env2Amount, env2, aether, lfo2, rnd2, voiceCutoff, rMax, voiceResonance;
        float expectedCutoff, expectedResonance;
    };

    const CutoffCase cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1000.0f, 2.35f, 1.0f, 416.0f, 0.86f },
        { 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1000.0f, 2.35f, 1.0f, 2.82f * 1.1f * 1000.0f, 0.86f },
        { 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1000.0f, 2.35f, 1.0f, 416.0f * 1.5f, 0.86f },   // LFO2 factor capped
        { 0.0f, 0.0f, 0.0f, -2.0f, 0.0f, 1000.0f, 2.35f, 1.0f, 416.0f * 0.65f, 0.86f }, // and floored
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 20000.0f, 2.35f, 5.0f, 20000.0f, 2.35f },      // top of range
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 1.65f, 5.0f, 30.0f, 1.65f },           // bottom, ladder ceiling
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1000.0f, 2.35f, 0.0f, 416.0f, 0.01f },
    };

    for (const auto& c : cases)
    {
        patch.env2Amount = c.env2Amount;
        MacroSnapshot snapshot;
        snapshot.aether = c.aether;
        // The aggregate order is env2Value, lfo2Value, rnd2Out, then the resonance ceiling rMax.
        VoiceFilterInputs inputs { c.env2, c.lfo2, c.rnd2, c.rMax };

        auto voice = makeVoice (48000.0, c.voiceCutoff, 0.7f);
        // Resonance is overridden after makeVoice, so the law reads this value rather than the
        // filters' 0.7.
        voice.resonance = c.voiceResonance;
        processVoiceFilters (voice, 0.1f, snapshot, inputs, patch, sampleRate);

        // The tolerance is relative: 1e-5 of the expected cutoff.
        EXPECT_NEAR (voice.filter2.getCutoffFrequency(), c.expectedCutoff, c.expectedCutoff * 1.0e-5f);
        EXPECT_FLOAT_EQ (voice.filter2.getResonance(), c.expectedResonance);
    }
}

TEST_F (VoiceFilters, SecondFilterCutoffStaysBelowNyquistAtLowRates)
{
    // At 32 kHz, full modulation of a 20000 Hz cutoff would pass Nyquist; filter2 must land on
    // 0.49 × 32000 = 15680 Hz.
    sampleRate = 32000.0;
    patch.env2Amount = 1.0f;
    MacroSnapshot snapshot;
    snapshot.aether = 1.0f;
    VoiceFilterInputs inputs { 1.0f, 1.0f, 1.0f, 2.35f };

    auto voice = makeVoice (32000.0, 20000.0f, 2.0f);
    processVoiceFilters (voice, 0.1f, snapshot, inputs, patch, sampleRate);
    EXPECT_FLOAT_EQ (voice.filter2.getCutoffFrequency(), 15680.0f);
}

//==============================================================================
TEST_F (VoiceFilters, StableAtEverySampleRateWithExtremeCutoffs)
{
    // Ten seconds of loud noise per filter routing; the cutoff jumps between the ends of its
    // range every second, with the resonance at the ceiling. Nothing may turn non-finite.
    struct Config
    {
        const char* what;
        bool orvast;
        int filter1Mode, filterModel, filterSlope;
    };

    const Config configs[] = {
        { "normal, SVF then low-pass", false, 1, 0, 1 },
        { "normal, ripple then low-pass", false, 3, 0, 1 },
        { "Orvast, ripple and both SVFs", true, 0, 0, 1 },
        { "Orvast, ripple and ladder", true, 0, 1, 0 },
    };
    // The filter type cycles through these three, one per simulated second.
    const SvfType types[] = { SvfType::lowpass, SvfType::bandpass, SvfType::highpass };

    for (const auto rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        sampleRate = rate;

        for (const auto& c : configs)
        {
                patch.filter1Mode = c.filter1Mode;
            patch.filter3Mode = 0;
            patch.filterModel = c.filterModel;
            patch.filterSlope = c.filterSlope;
            patch.env2Amount = 1.0f;

            // The ladder model gets the 1.65 ceiling and the others 2.35; the same value serves as
            // rMax and as the voice's resonance.
            const auto ceiling = c.filterModel != 0 ? 1.65f : 2.35f;
            MacroSnapshot snapshot;
            snapshot.orvastMode = c.orvast;
            snapshot.aether = 1.0f;
            snapshot.driveNorm = 1.0f;
            VoiceFilterInputs inputs { 1.0f, 1.0f, 1.0f, ceiling };

            auto voice = makeVoice (rate, 20000.0f, ceiling);
            juce::uint32 seed = 0x2468ACE1u;
            // One second's worth of samples at the current rate.
            const auto second = (int) rate;
            bool finite = true;

            // Once a second produces a non-finite sample, the remaining seconds are skipped.
            for (int s = 0; s < 10 && finite; ++s)
            {
                // What the control tick hands the filters, limited below Nyquist; the
                // type that a patch would give them cycles through all three.
                voice.cutoff = (s % 2 == 0) ? 20000.0f : 20.0f;
                for (auto* f : { &voice.filter1, &voice.filter2 })
                {
                    f->setType (types[s % 3]);
                    f->setCutoffFrequency (limitFilterCutoff (voice.cutoff, rate));
                }

                // `&=` keeps `finite` false from the first non-finite sample onward.
                for (int i = 0; i < second; ++i)
                    finite &= std::isfinite (processVoiceFilters (voice, 2.0f * nextXorshiftBipolar (seed),
                                                                             snapshot, inputs, patch, sampleRate));
            }

            EXPECT_TRUE (finite) << c.what << " at " << rate << " Hz";
        }
    }
}
// The counter's scope covers all sixteen mode and model combinations, 64 samples each, switched on
// the same voice without re-preparing it.
TEST_F (VoiceFilters, AllocatesNothing)
{
    auto voice = makeVoice (48000.0, 1200.0f, 1.1f);
    MacroSnapshot snapshot;
    VoiceFilterInputs inputs { 0.4f, 0.1f, 0.0f, 2.35f };
    float sum = 0.0f;

    ScopedAllocationCounter counter;
    for (const bool orvast : { false, true })
    {
        snapshot.orvastMode = orvast;
        for (int model = 0; model <= 1; ++model)
        {
            patch.filterModel = model;
            for (int mode = 0; mode <= 3; ++mode)
            {
                patch.filter1Mode = mode;
                for (int i = 0; i < 64; ++i)
                    sum += processVoiceFilters (voice, 0.5f, snapshot, inputs, patch, sampleRate);
            }
        }
    }
    EXPECT_EQ (counter.getAllocationCount(), 0u);
    // The sum collects every output and must be finite as well.
    EXPECT_TRUE (std::isfinite (sum));
}
} // namespace
