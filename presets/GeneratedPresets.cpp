/*
 * Builds the inspired and evolved presets, plus the seed for an inspired one.
 * generateInspiredPreset drives one juce::Random through a fixed sequence: the main draws, LFO 1,
 * the delay, LFO 2, a first pass that derives the macros, the hidden settings, a style's
 * overrides, and a final derived pass. evolvePreset copies a captured record and nudges each
 * setting within limits that depend on the mode; the Orvast mode returns early, after fewer draws.
 * Every value depends on the seed or generator state and on the exact order of the draws. Adding,
 * removing or reordering a draw therefore changes every value drawn after it.
 */
#include "presets/GeneratedPresets.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetDraws.h"
#include "presets/WordTables.h"

// Truncates the clock toward zero, then XORs in the system draw shifted into the upper 32 bits.
// For example, clock 1000.7 gives 1000 (0x3E8), and systemDraw -1 gives 0xFFFFFFFF00000000, so the
// seed is 0xFFFFFFFF000003E8, a negative int64.
juce::int64 makeInspiredSeed (double hiResMilliseconds, int systemDraw) noexcept
{
    const auto clock = (juce::uint64) (juce::int64) hiResMilliseconds;
    // Going through uint32 first stops a negative draw from sign-extending into the lower half
    // before the shift.
    const auto high = ((juce::uint64) (juce::uint32) systemDraw) << 32;
    return (juce::int64) (clock ^ high);
}

// Uses one generator, seeded once, for every draw, so the same seed always rebuilds the same
// record. The running number only affects the name.
PresetRecord generateInspiredPreset (juce::int64 seed, int presetNumber)
{
    PresetRecord p;
    p.seed = seed;
    juce::Random g (seed);

    const auto R = [&g] (float lo, float hi) { return randomRange (g, lo, hi); };
    const auto C = [&g] (float probability) { return chance (g, probability); };
    const auto N = [&g] (int n) { return g.nextInt (n); };

    // The style index (0..4) is drawn first but only applied after the hidden settings. Its
    // position in the draw order still matters.
    const int style = N (5);
    p.name = juce::String (inspiredPresetNames[(size_t) N (15)]) + " " + juce::String (presetNumber);
    // Replaced by the style's category below; drawn all the same, as it advances the generator.
    p.category = inspiredCategories[(size_t) N (6)];

    setFixedGeneratedSettings (p);

    // The factory generator's main draws, with a few wider ranges. The oscillator choices and
    // the values the style redraws are still drawn here: they advance the generator and feed
    // the first derived pass.
    p.gain = R (0.68f, 0.88f);
    p.pulseWidth = R (0.38f, 0.62f);
    p.osc1Fine = R (-2.5f, 2.5f);
    p.osc2Fine = R (-5.0f, 5.0f);
    p.whiteNoiseMix = R (0.002f, 0.018f);
    p.pinkNoiseMix = R (0.008f, 0.048f);
    p.noiseColor = R (0.34f, 0.74f);
    p.noiseFilterCutoff = R (5200.0f, 14000.0f);
    p.waveType = N (5);
    p.osc2WaveType = N (5);
    p.osc2Coarse = coarseIntervals[(size_t) N (4)];
    p.oscMix = R (0.38f, 0.68f);
    p.attack = R (0.65f, 2.8f);
    p.decay = R (0.8f, 2.8f);
    p.sustain = R (0.68f, 1.0f);
    p.release = R (1.4f, 4.6f);
    p.cutoff = R (850.0f, 6200.0f);
    p.resonance = R (0.04f, 0.42f);
    p.filterEnvAmount = R (0.04f, 0.32f);
    p.filterDrive = R (0.0f, 0.85f);
    p.filterKeyTrack = R (0.1f, 0.45f);
    // 60% chance of 4 voices, otherwise 8. The first pass below maps these to a depth of 0.55 or
    // 0.9.
    p.unisonVoices = C (0.6f) ? 4 : 8;
    p.unisonSpread = R (13.0f, 30.0f);
    p.unisonPhaseWidth = R (0.38f, 0.84f);
    p.unisonRandomPhaseEnabled = C (0.86f);
    p.chorusRate = R (0.06f, 0.45f);
    p.chorusDepth = R (0.36f, 0.78f);
    p.chorusMix = R (0.24f, 0.46f);
    p.reverbSize = R (0.58f, 0.95f);
    p.reverbDamp = R (0.28f, 0.72f);
    p.reverbMix = R (0.28f, 0.52f);

    // Unlike the factory generator, LFO 1 is drawn before the delay.
    p.lfo1Rate = R (0.025f, 0.28f);
    p.lfo1Depth = R (0.07f, 0.24f);

    // When the delay is off, fixed values take no draws, so the draw sequence from here on depends
    // on this branch.
    p.delayEnabled = C (0.55f);
    if (p.delayEnabled)
    {
        p.delayTime = R (0.3f, 0.78f);
        p.delayFeedback = R (0.18f, 0.46f);
        p.delayMix = R (0.06f, 0.22f);
    }
    else
    {
        p.delayTime = 0.25f;
        p.delayFeedback = 0.18f;
        p.delayMix = 0.0f;
    }

    // Takes its draws from the same generator, so it must stay between the delay and the first
    // derived pass.
    drawSecondLfo (p, g);

    // First derived pass: the hidden settings and the dependent draws are shaped by it.
    p.aether = PresetMath::clamp01 (PresetMath::lin (p.cutoff, 850.0f, 6200.0f, 0.18f, 0.88f));
    // At most 0.24 × 3.2 + 0.18 = 0.948, so the clamp only guards the upper bound in principle.
    p.drift = PresetMath::clamp01 (p.lfo1Depth * 3.2f + (p.delayEnabled ? 0.18f : 0.0f));
    p.tone = PresetMath::clamp01 (PresetMath::lin (p.cutoff, 850.0f, 6200.0f, 0.15f, 0.95f));
    p.motion = PresetMath::clamp01 (PresetMath::lin (p.lfo1Rate, 0.025f, 0.28f, 0.15f, 0.85f));
    p.depth = PresetMath::clamp01 (PresetMath::lin ((float) p.unisonVoices, 4.0f, 8.0f, 0.55f, 0.9f));
    p.width = PresetMath::clamp01 (PresetMath::lin (p.unisonSpread, 13.0f, 30.0f, 0.5f, 0.98f));
    p.space = PresetMath::clamp01 (PresetMath::lin (p.reverbMix, 0.28f, 0.52f, 0.48f, 0.96f));
    p.air = PresetMath::clamp01 (PresetMath::lin (p.pinkNoiseMix, 0.008f, 0.048f, 0.1f, 0.26f) + p.tone * 0.72f);
    p.warmth = 1.0f - p.tone * 0.65f;
    // The input range 0.18..0.38 is narrower than the drawn 0.24..0.46. A chorusMix of 0.24 gives
    // 0.58, and anything above 0.38 lands at 0.86 or more, reaching 1 after the clamp (0.46 gives
    // 1.02).
    p.chorusAmount = PresetMath::clamp01 (PresetMath::lin (p.chorusMix, 0.18f, 0.38f, 0.46f, 0.86f));
    // Likewise, reverbMix 0.28 gives about 0.605, and 0.52 gives 1.025, which clamps to 1.
    p.reverbAmount = PresetMath::clamp01 (PresetMath::lin (p.reverbMix, 0.22f, 0.46f, 0.5f, 0.92f));

    // Short-circuit: the chance draw is only taken with fewer than 8 voices, and the amount is
    // only drawn when ensemble is on. Both change how many draws follow.
    p.ensemble = p.unisonVoices >= 8 || C (0.36f);
    p.ensembleAmount = p.ensemble ? R (0.3f, 0.72f) : 0.0f;

    // The chance draw is only taken when the delay is off and the width is at most 0.68.
    p.dimension = p.delayEnabled || p.width > 0.68f || C (0.24f);
    p.dimensionAmount = p.dimension ? R (0.28f, 0.7f) : 0.0f;

    p.sparkleAmount = PresetMath::clamp01 (R (0.1f, 0.48f) + p.air * 0.18f + p.space * 0.08f);
    p.glowAmount = PresetMath::clamp01 (R (0.14f, 0.44f) + p.aether * 0.24f + p.air * 0.12f);
    p.infinite = false;
    p.breathe = false;

    // Its 17 draws are shaped by the macros set just above, which is why the first pass must come
    // before it.
    randomiseHiddenSettings (p, g);

    // The style: its category and oscillators, then its own draws in their fixed order.
    p.category = inspireStyles[(size_t) style];

    // Each case first fixes the oscillators without drawing, then draws its own values in order.
    // These replace values from the main draws, the first pass or the hidden settings. A style
    // that leaves a value alone keeps the earlier one.
    switch (style)
    {
        case 0: // Warm Pads
            p.waveType = 2;
            p.osc2WaveType = 0;
            p.osc2Coarse = -12;
            p.cutoff = R (900.0f, 1800.0f);
            p.resonance = R (0.05f, 0.14f);
            p.attack = R (1.0f, 2.8f);
            p.release = R (3.2f, 5.8f);
            // A count of 6 becomes possible here, between the first pass's 4 and 8.
            p.unisonVoices = C (0.65f) ? 8 : 6;
            p.unisonSpread = R (12.0f, 19.0f);
            p.motion = R (0.2f, 0.4f);
            p.air = R (0.18f, 0.34f);
            p.warmth = R (0.68f, 0.9f);
            p.harmonicGlowAmount = R (0.06f, 0.14f);
            p.airTextureAmount = R (0.06f, 0.14f);
            break;

        case 1: // Motion Pads
            p.waveType = 4;
            p.osc2WaveType = 1;
            p.osc2Coarse = 0;
            p.cutoff = R (1800.0f, 3600.0f);
            p.resonance = R (0.1f, 0.24f);
            p.attack = R (0.5f, 1.6f);
            p.release = R (2.2f, 4.8f);
            p.unisonVoices = C (0.55f) ? 6 : 8;
            p.unisonSpread = R (18.0f, 29.0f);
            p.motion = R (0.46f, 0.78f);
            p.space = R (0.56f, 0.86f);
            p.air = R (0.42f, 0.72f);
            p.warmth = R (0.3f, 0.58f);
            p.auraMorph = R (0.22f, 0.44f);
            p.harmonicGlowAmount = R (0.12f, 0.24f);
            p.airTextureAmount = R (0.18f, 0.34f);
            p.airTextureColor = R (0.42f, 0.82f);
            p.internalMotion2 = R (0.2f, 0.46f);
            p.internalMotion3 = R (0.16f, 0.42f);
            p.slowDriftAmount = R (0.1f, 0.24f);
            break;

        case 2: // Air Pads
            p.waveType = 1;
            p.osc2WaveType = 3;
            p.osc2Coarse = 7;
            p.cutoff = R (3000.0f, 6200.0f);
            p.resonance = R (0.16f, 0.34f);
            p.attack = R (0.7f, 1.8f);
            p.release = R (2.0f, 4.2f);
            p.unisonVoices = C (0.65f) ? 4 : 6;
            p.unisonSpread = R (20.0f, 32.0f);
            p.tone = R (0.58f, 0.88f); // replaced by the final pass, but drawn
            p.motion = R (0.34f, 0.66f);
            p.air = R (0.54f, 0.86f);
            p.warmth = R (0.18f, 0.46f);
            // A fixed character replaces the one the hidden settings drew.
            p.auraCharacter = 2;
            p.auraAmount = R (0.16f, 0.34f);
            p.harmonicGlowAmount = R (0.2f, 0.36f);
            p.harmonicTilt = R (0.56f, 0.86f);
            p.airTextureAmount = R (0.16f, 0.28f);
            break;

        case 3: // Deep Pads
            p.waveType = 0;
            p.osc2WaveType = 2;
            p.osc2Coarse = -12;
            p.cutoff = R (800.0f, 1500.0f);
            p.resonance = R (0.04f, 0.11f);
            p.attack = R (1.6f, 3.8f);
            p.release = R (4.8f, 7.4f);
            p.unisonVoices = C (0.6f) ? 8 : 6;
            p.unisonSpread = R (10.0f, 18.0f);
            p.motion = R (0.18f, 0.36f);
            p.space = R (0.6f, 0.92f);
            p.air = R (0.12f, 0.28f);
            p.warmth = R (0.72f, 0.94f);
            // Only Deep Pads can turn these on; every other style keeps the false set before the
            // hidden draws.
            p.infinite = C (0.34f);
            p.breathe = C (0.22f);
            p.harmonicGlowAmount = R (0.04f, 0.1f);
            p.airTextureAmount = R (0.04f, 0.1f);
            p.slowDriftAmount = R (0.12f, 0.28f);
            break;

        default: // 4, Cinematic
            p.waveType = 3;
            p.osc2WaveType = 4;
            p.osc2Coarse = 12;
            p.cutoff = R (1700.0f, 4200.0f);
            p.resonance = R (0.08f, 0.22f);
            p.attack = R (0.8f, 2.4f);
            p.release = R (2.6f, 6.0f);
            p.unisonVoices = C (0.52f) ? 8 : 6;
            p.unisonSpread = R (16.0f, 27.0f);
            p.motion = R (0.4f, 0.72f);
            p.space = R (0.5f, 0.86f);
            p.air = R (0.3f, 0.58f);
            p.warmth = R (0.32f, 0.62f);
            p.auraCharacter = 3;
            p.auraAmount = R (0.14f, 0.3f);
            p.auraMorph = R (0.18f, 0.42f);
            p.harmonicGlowAmount = R (0.1f, 0.24f);
            p.airTextureAmount = R (0.1f, 0.22f);
            p.internalMotion1 = R (0.12f, 0.34f);
            p.internalMotion2 = R (0.12f, 0.34f);
            p.internalMotion3 = R (0.12f, 0.34f);
            break;
    }

    // Final pass from the style's values (glow uses this pass's aether).
    p.aether = PresetMath::clamp01 (PresetMath::lin (p.cutoff, 800.0f, 6200.0f, 0.16f, 0.92f));
    p.tone = PresetMath::clamp01 (PresetMath::lin (p.cutoff, 800.0f, 6200.0f, 0.14f, 0.95f));
    // Six voices gives (2 × 0.4) ÷ 4 + 0.52 = 0.72.
    p.depth = PresetMath::clamp01 (PresetMath::lin ((float) p.unisonVoices, 4.0f, 8.0f, 0.52f, 0.92f));
    p.width = PresetMath::clamp01 (PresetMath::lin (p.unisonSpread, 10.0f, 32.0f, 0.42f, 0.98f));
    // slowDriftAmount comes from the hidden settings, or from the style where Motion or Deep Pads
    // redrew it.
    p.drift = PresetMath::clamp01 (p.lfo1Depth * 2.9f + p.slowDriftAmount * 0.75f + (p.delayEnabled ? 0.16f : 0.0f));
    // Over the drawn chorusMix range 0.24..0.46, this gives about 0.604..0.791.
    p.chorusAmount = PresetMath::clamp01 (p.chorusMix * 0.85f + 0.4f);
    p.reverbAmount = PresetMath::clamp01 (p.reverbMix * 0.85f + 0.42f);
    // Adds onto the first pass's sparkle, so the two passes accumulate before the clamp.
    p.sparkleAmount = PresetMath::clamp01 (p.air * 0.12f + p.sparkleAmount + p.motion * 0.08f);
    // Must follow the aether line above, because glow reads the final aether, not the first pass's
    // value.
    p.glowAmount = PresetMath::clamp01 (p.aether * 0.12f + p.glowAmount + p.space * 0.08f);

    return p;
}

namespace
{
// Half-width of one jitter step (range), plus the bounds the result is clamped to.
struct JitterLimits
{
    float range, lo, hi;
};

// The first member applies in the Orvast mode, the second otherwise, as JM selects below.
struct ModeLimits
{
    JitterLimits orvast, normal;
};

// Chooses a new index with probability p; the index draw is taken only when the chance passes.
template <typename Draw>
void maybeRedraw (juce::Random& g, float probability, int& setting, Draw&& draw)
{
    // A failed chance costs one draw, a passed one costs two, so later values depend on which
    // happened.
    if (chance (g, probability))
        setting = draw();
}
} // namespace

// Advances the caller's generator, so successive calls continue one sequence. The copy keeps the
// captured seed unchanged.
PresetRecord evolvePreset (const PresetRecord& captured, int presetNumber, bool orvastMode, juce::Random& g)
{
    PresetRecord p = captured;
    p.name = "Evolved Drift " + juce::String (presetNumber);
    p.category = "All Pads";

    // Each call takes one draw. Example for cutoff: 3000 moves to somewhere in 1700..4300, and a
    // stored 8000 can only come out as 7200. Stored values outside the limits are pulled back
    // within them.
    const auto J = [&g] (float& setting, float range, float lo, float hi)
    { setting = jitter (g, setting, range, lo, hi); };
    const auto JM = [&g, orvastMode] (float& setting, const ModeLimits& limits)
    {
        const auto& l = orvastMode ? limits.orvast : limits.normal;
        setting = jitter (g, setting, l.range, l.lo, l.hi);
    };
    const auto C = [&g] (float probability) { return chance (g, probability); };
    const auto N = [&g] (int n) { return g.nextInt (n); };

    // The macros, further in the Orvast mode.
    JM (p.aether, { { 0.14f, 0.16f, 0.96f }, { 0.10f, 0.18f, 0.94f } });
    JM (p.drift, { { 0.16f, 0.14f, 0.96f }, { 0.12f, 0.18f, 0.92f } });
    JM (p.tone, { { 0.12f, 0.12f, 0.94f }, { 0.08f, 0.18f, 0.90f } });
    JM (p.motion, { { 0.14f, 0.12f, 0.96f }, { 0.10f, 0.16f, 0.92f } });
    JM (p.depth, { { 0.12f, 0.24f, 0.98f }, { 0.09f, 0.30f, 0.96f } });
    JM (p.width, { { 0.14f, 0.24f, 0.98f }, { 0.08f, 0.42f, 0.98f } });
    JM (p.space, { { 0.14f, 0.24f, 0.98f }, { 0.08f, 0.42f, 0.98f } });
    JM (p.air, { { 0.12f, 0.10f, 0.98f }, { 0.08f, 0.14f, 0.96f } });
    JM (p.warmth, { { 0.12f, 0.10f, 0.94f }, { 0.08f, 0.14f, 0.90f } });

    J (p.osc1Fine, 0.8f, -2.5f, 2.5f);
    J (p.osc2Fine, 1.2f, -5.0f, 5.0f);
    J (p.oscMix, 0.14f, 0.28f, 0.78f);
    J (p.gain, 0.04f, 0.68f, 0.88f);
    J (p.pulseWidth, 0.04f, 0.38f, 0.62f);
    J (p.attack, 0.35f, 0.65f, 2.8f);
    J (p.decay, 0.3f, 0.8f, 2.8f);
    J (p.sustain, 0.05f, 0.68f, 1.0f);
    J (p.release, 0.5f, 1.4f, 4.6f);
    J (p.cutoff, 1300.0f, 700.0f, 7200.0f);
    J (p.resonance, 0.11f, 0.03f, 0.54f);
    J (p.filterEnvAmount, 0.05f, 0.04f, 0.32f);
    J (p.filterDrive, 0.12f, 0.0f, 0.85f);
    J (p.filterKeyTrack, 0.05f, 0.1f, 0.45f);
    J (p.unisonSpread, 4.8f, 8.0f, 34.0f);
    J (p.chorusRate, 0.05f, 0.06f, 0.45f);
    J (p.chorusDepth, 0.08f, 0.28f, 0.68f);
    J (p.chorusMix, 0.08f, 0.12f, 0.52f);
    J (p.reverbSize, 0.08f, 0.58f, 0.95f);
    J (p.reverbMix, 0.09f, 0.16f, 0.62f);

    JM (p.chorusAmount, { { 0.14f, 0.3f, 0.92f }, { 0.1f, 0.38f, 0.92f } });
    JM (p.ensembleAmount, { { 0.14f, 0.0f, 0.72f }, { 0.12f, 0.0f, 0.78f } });
    JM (p.dimensionAmount, { { 0.14f, 0.0f, 0.72f }, { 0.12f, 0.0f, 0.76f } });
    JM (p.reverbAmount, { { 0.14f, 0.34f, 0.96f }, { 0.1f, 0.42f, 0.96f } });
    JM (p.sparkleAmount, { { 0.12f, 0.0f, 0.78f }, { 0.14f, 0.0f, 0.86f } });
    JM (p.glowAmount, { { 0.12f, 0.0f, 0.86f }, { 0.12f, 0.06f, 0.92f } });

    J (p.lfo1Rate, 0.04f, 0.025f, 0.28f);
    J (p.lfo1Depth, 0.04f, 0.045f, 0.2f);
    J (p.lfo3Rate, 0.08f, 0.05f, 0.6f);
    J (p.lfo3Depth, 0.1f, 0.02f, 0.72f);
    J (p.rnd1Rate, 0.08f, 0.02f, 0.4f);
    J (p.rnd2Rate, 0.06f, 0.01f, 0.3f);
    J (p.rnd3Rate, 0.04f, 0.005f, 0.24f);
    J (p.rnd1Depth, 0.1f, 0.0f, 0.44f);
    J (p.rnd2Depth, 0.1f, 0.0f, 0.38f);
    J (p.rnd3Depth, 0.08f, 0.0f, 0.3f);
    J (p.engine1Mix, 0.1f, 0.16f, 0.7f);
    J (p.engine2Mix, 0.1f, 0.1f, 0.62f);
    J (p.engine3Mix, 0.08f, 0.08f, 0.52f);
    J (p.env2Attack, 0.25f, 0.05f, 3.5f);
    J (p.env2Decay, 0.25f, 0.08f, 3.8f);
    J (p.env2Sustain, 0.08f, 0.2f, 1.0f);
    J (p.env2Release, 0.35f, 0.1f, 6.0f);
    J (p.env3Attack, 0.35f, 0.08f, 7.0f);
    J (p.env3Decay, 0.3f, 0.08f, 5.0f);
    J (p.env3Sustain, 0.08f, 0.2f, 1.0f);
    J (p.env3Release, 0.45f, 0.2f, 8.0f);

    // Shape indices run 0..3 and wave indices 0..4.
    const auto shape = [&N] { return N (4); };
    const auto wave = [&N] { return N (5); };

    // The Orvast mode skips the hidden-setting jitters, the engine and filter mode redraws, and
    // the ensemble, dimension, breathe and infinite steps, because it returns before them.
    if (orvastMode)
    {
        maybeRedraw (g, 0.42f, p.waveType, wave);
        maybeRedraw (g, 0.42f, p.osc2WaveType, wave);

        for (int* shapeSetting : { &p.lfo1Shape, &p.lfo2Shape, &p.lfo3Shape })
            maybeRedraw (g, 0.3f, *shapeSetting, shape);

        // The index picks one of 6 coarse intervals or 3 unison counts.
        maybeRedraw (g, 0.34f, p.osc2Coarse, [&N] { return evolveCoarseIntervals[(size_t) N (6)]; });
        maybeRedraw (g, 0.34f, p.unisonVoices, [&N] { return evolveUnisonCounts[(size_t) N (3)]; });

        p.chorus = true;
        p.reverb = true;

        // Toggling the delay leaves its time, feedback and mix as they were.
        if (C (0.3f))
            p.delayEnabled = ! p.delayEnabled;

        if (C (0.24f))
            p.lfo2Enabled = ! p.lfo2Enabled;

        return p;
    }

    J (p.auraAmount, 0.08f, 0.06f, 0.52f);
    J (p.auraMorph, 0.08f, 0.04f, 0.54f);
    J (p.auraRate, 0.025f, 0.008f, 0.22f);
    J (p.harmonicGlowAmount, 0.07f, 0.02f, 0.44f);
    J (p.harmonicTilt, 0.1f, 0.18f, 0.9f);
    J (p.airTextureAmount, 0.08f, 0.02f, 0.42f);
    J (p.airTextureColor, 0.1f, 0.1f, 0.96f);
    J (p.env2Amount, 0.08f, 0.08f, 0.58f);
    J (p.env2Rate, 0.1f, 0.08f, 0.92f);
    J (p.env3Amount, 0.08f, 0.06f, 0.52f);
    J (p.env3Rate, 0.1f, 0.04f, 0.82f);
    J (p.internalMotion1, 0.14f, 0.02f, 0.72f);
    J (p.internalMotion2, 0.14f, 0.02f, 0.68f);
    J (p.internalMotion3, 0.14f, 0.02f, 0.68f);
    J (p.slowDriftAmount, 0.08f, 0.02f, 0.42f);
    J (p.voiceVariation, 0.08f, 0.02f, 0.4f);

    maybeRedraw (g, 0.3f, p.waveType, wave);
    maybeRedraw (g, 0.3f, p.osc2WaveType, wave);

    for (int* modeSetting : { &p.engine1Mode, &p.engine2Mode, &p.engine3Mode })
        maybeRedraw (g, 0.22f, *modeSetting, wave);

    for (int* shapeSetting : { &p.lfo1Shape, &p.lfo2Shape, &p.lfo3Shape })
        maybeRedraw (g, 0.18f, *shapeSetting, shape);

    // Unlike the factory presets, a filter stage may be switched Off here.
    for (int* filterSetting : { &p.filter1Mode, &p.filter2Mode, &p.filter3Mode })
        maybeRedraw (g, 0.2f, *filterSetting, shape);

    maybeRedraw (g, 0.24f, p.osc2Coarse, [&N] { return evolveCoarseIntervals[(size_t) N (6)]; });
    maybeRedraw (g, 0.26f, p.unisonVoices, [&N] { return evolveUnisonCounts[(size_t) N (3)]; });

    // The boost is drawn only when the chance passes; for example 0.3 plus 0.2 gives 0.5, clamped
    // to 0..1.
    if (C (0.2f))
        p.airTextureAmount = PresetMath::clamp01 (randomRange (g, 0.1f, 0.24f) + p.airTextureAmount);

    if (C (0.2f))
        p.harmonicGlowAmount = PresetMath::clamp01 (randomRange (g, 0.1f, 0.22f) + p.harmonicGlowAmount);

    if (C (0.2f))
        p.auraAmount = PresetMath::clamp01 (randomRange (g, 0.08f, 0.2f) + p.auraAmount);

    if (C (0.18f))
        p.ensemble = ! p.ensemble;

    if (C (0.16f))
        p.dimension = ! p.dimension;

    if (C (0.12f))
    {
        // Widened so that a stored character near the int limit (preset files are outside
        // input) cannot overflow; for 0..3 this always picks one of the three others.
        const auto stepped = (juce::int64) p.auraCharacter + 1 + N (3);
        // Example: a character of 3 with a draw of 2 gives 6 % 4 = 2.
        p.auraCharacter = (int) (stepped % 4);
    }

    p.chorus = true;
    p.reverb = true;

    // An ensemble left on with a small amount is redrawn around 0.42 within 0.3..0.78, taking one
    // draw only in that case.
    if (! p.ensemble)
        p.ensembleAmount = 0.0f;
    else if (p.ensembleAmount < 0.2f)
        p.ensembleAmount = jitter (g, 0.42f, 0.1f, 0.3f, 0.78f);

    if (! p.dimension)
        p.dimensionAmount = 0.0f;
    else if (p.dimensionAmount < 0.18f)
        p.dimensionAmount = jitter (g, 0.4f, 0.1f, 0.28f, 0.76f);

    // These steps can set breathe and infinite but never clear them. The chance draw is taken only
    // when the macro exceeds its threshold.
    if (p.motion > 0.58f && C (0.28f))
        p.breathe = true;

    if (p.drift > 0.76f && C (0.2f))
        p.infinite = true;

    return p;
}
