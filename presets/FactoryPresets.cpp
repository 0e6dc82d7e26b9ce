/*
 * Builds the factory presets. Each of the 9 banks × 11 slots gets a fixed seed, from which
 * generateFactoryPreset draws a full PresetRecord. applyBankCharacter then overrides some values
 * using a second generator seeded from that number. Inside generateFactoryPreset the draws come in
 * a fixed order: the main values with an optional delay and second LFO, macros derived without
 * draws, chance-gated extras, randomiseHiddenSettings, and then the shapes, engines and envelopes.
 * Because every draw advances the shared generator, adding, removing or moving one draw changes
 * every value after it.
 */
#include "presets/FactoryPresets.h"

#include "presets/PresetDraws.h"
#include "presets/WordTables.h"
#include "presets/PresetLibrary.h"

namespace
{
// The library holds numBanks × presetsPerBank = 99 presets.
constexpr int numBanks = 9;
constexpr int presetsPerBank = 11;
constexpr int numFactoryPresets = numBanks * presetsPerBank;
} // namespace

juce::int64 factoryPresetSeed (int bank, int slot) noexcept
{
    // Seeds step by 64 per bank and by 1 per slot, so a bank's 11 slots never reach the next
    // bank's seeds. Bank 2, slot 3 is 3 above bank 2, slot 0 and 131 above bank 0, slot 0.
    const int seed32 = ((bank + 2900992) * 64) + slot;
    return (juce::int64) seed32;
}

juce::int64 factoryBankSeed (juce::int64 presetSeed) noexcept
{
    // XOR with a fixed nonzero constant gives the bank generator a seed that differs from the
    // preset's own but still follows from it alone.
    return presetSeed ^ (juce::int64) 0x5F3759DF;
}

void PresetLibrary::buildFactoryPresets()
{
    // Builds only once: a library that already holds presets is left as it is.
    if (! factoryPresets.empty())
        return;

    factoryPresets.reserve ((size_t) numFactoryPresets);

    for (int bank = 0; bank < numBanks; ++bank)
    {
        for (int slot = 0; slot < presetsPerBank; ++slot)
        {
            // The category comes from the bank index, and the name joins the slot's prefix to the
            // bank's suffix, so every preset in a bank shares the suffix.
            const juce::String category (factoryBankNames[(size_t) bank]);
            const juce::String name = juce::String (factoryNamePrefixes[(size_t) slot]) + " "
                                      + factoryNameSuffixes[(size_t) bank];
            const auto seed = factoryPresetSeed (bank, slot);

            // The bank pass runs after generation, so its overrides replace generated values. It
            // draws from its own generator, so the preset's own draws stay as they were.
            auto record = generateFactoryPreset (seed, name, category);
            juce::Random bankRandom (factoryBankSeed (seed));
            applyBankCharacter (record, category, bankRandom);
            factoryPresets.push_back (std::move (record));
        }
    }
}

void drawSecondLfo (PresetRecord& p, juce::Random& g)
{
    // The chance itself takes a draw, and only the enabled branch draws rate and depth, so the
    // caller's later draws depend on this outcome.
    if (chance (g, 0.35f))
    {
        p.lfo2Enabled = true;
        // Target 1 is the bit the renderer reads as the pitch route.
        p.lfo2Target = 1;
        p.lfo2Rate = randomRange (g, 0.04f, 0.22f);
        p.lfo2Depth = randomRange (g, 0.01f, 0.07f);
    }
    else
    {
        p.lfo2Enabled = false;
        // Target 0 sets no route bit, so LFO 2 drives nothing.
        p.lfo2Target = 0;
        p.lfo2Rate = 0.15f;
        p.lfo2Depth = 0.0f;
    }
}

// Every generated preset gets these values before any draw. lfo1Target 4 is the cutoff route bit,
// and filter model 0 with mode 0 selects lowpass in VoicePool::applyPatch.
void setFixedGeneratedSettings (PresetRecord& p)
{
    p.filterBypass = false;
    p.filterMode = 0;
    p.filterModel = 0;
    p.filterSlope = 0;
    p.pwmEnabled = false;
    p.velocityToAmp = 0.0f;
    p.velocityToFilter = 0.0f;
    p.glideTime = 0.0f;
    p.softClipEnabled = true;
    p.chorus = true;
    p.reverb = true;
    p.lfo1Target = 4;
}

PresetRecord generateFactoryPreset (juce::int64 seed, const juce::String& name, const juce::String& category)
{
    PresetRecord p;
    p.name = name;
    p.category = category;
    p.seed = seed;
    // One generator serves every draw of this preset, including those in drawSecondLfo and
    // randomiseHiddenSettings, so equal seeds give identical presets.
    juce::Random g (seed);

    const auto R = [&g] (float lo, float hi) { return randomRange (g, lo, hi); };
    const auto C = [&g] (float probability) { return chance (g, probability); };
    // N draws an integer from 0 to n - 1.
    const auto N = [&g] (int n) { return g.nextInt (n); };

    setFixedGeneratedSettings (p);

    // Main draws. Every statement below takes its draws in the order written; the order
    // defines the sounds, so nothing here may be reordered or merged.
    p.gain = R (0.68f, 0.88f);
    p.pulseWidth = R (0.38f, 0.62f);
    p.osc1Fine = R (-2.5f, 2.5f);
    p.osc2Fine = R (-5.0f, 5.0f);
    p.whiteNoiseMix = R (0.002f, 0.018f);
    p.pinkNoiseMix = R (0.008f, 0.045f);
    p.noiseColor = R (0.35f, 0.72f);
    p.noiseFilterCutoff = R (5200.0f, 13500.0f);
    p.waveType = N (5);
    p.osc2WaveType = N (5);
    // One of the first four entries of coarseIntervals is picked.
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
    // With a 60 % chance 4 copies, otherwise 8.
    p.unisonVoices = C (0.6f) ? 4 : 8;
    p.unisonSpread = R (13.0f, 29.0f);
    p.unisonPhaseWidth = R (0.38f, 0.82f);
    p.unisonRandomPhaseEnabled = C (0.8f);
    p.chorusRate = R (0.06f, 0.45f);
    p.chorusDepth = R (0.36f, 0.78f);
    p.chorusMix = R (0.24f, 0.46f);
    p.reverbSize = R (0.58f, 0.95f);
    p.reverbDamp = R (0.28f, 0.72f);
    p.reverbMix = R (0.28f, 0.52f);

    p.delayEnabled = C (0.55f);
    // Delay values are drawn only when delay is on. Otherwise they keep PresetRecord's defaults,
    // and every later draw moves three places earlier in the stream.
    if (p.delayEnabled)
    {
        p.delayTime = R (0.3f, 0.78f);
        p.delayFeedback = R (0.18f, 0.46f);
        p.delayMix = R (0.06f, 0.22f);
    }

    p.lfo1Rate = R (0.025f, 0.28f);
    p.lfo1Depth = R (0.07f, 0.24f);

    drawSecondLfo (p, g);

    // Macros and amounts derived from the drawn values (no draws).
    p.aether = PresetMath::clamp01 (PresetMath::lin (p.cutoff, 850.0f, 6200.0f, 0.18f, 0.88f));
    // Example: lfo1Depth 0.2 with delay on gives 0.64 + 0.18 = 0.82.
    p.drift = PresetMath::clamp01 (p.lfo1Depth * 3.2f + (p.delayEnabled ? 0.18f : 0.0f));
    p.tone = PresetMath::clamp01 (PresetMath::lin (p.cutoff, 850.0f, 6200.0f, 0.15f, 0.95f));
    p.motion = PresetMath::clamp01 (PresetMath::lin (p.lfo1Rate, 0.025f, 0.28f, 0.15f, 0.85f));
    p.depth = PresetMath::clamp01 (PresetMath::lin ((float) p.unisonVoices, 4.0f, 8.0f, 0.55f, 0.9f));
    p.width = PresetMath::clamp01 (PresetMath::lin (p.unisonSpread, 13.0f, 29.0f, 0.5f, 0.98f));
    p.space = PresetMath::clamp01 (PresetMath::lin (p.reverbMix, 0.28f, 0.52f, 0.48f, 0.96f));
    p.air = PresetMath::clamp01 (PresetMath::lin (p.pinkNoiseMix, 0.008f, 0.045f, 0.1f, 0.26f) + p.tone * 0.72f);
    // Since tone stays in 0..1, warmth stays in 0.35..1.
    p.warmth = 1.0f - p.tone * 0.65f;
    p.chorusAmount = PresetMath::clamp01 (PresetMath::lin (p.chorusMix, 0.18f, 0.38f, 0.46f, 0.86f));
    p.reverbAmount = PresetMath::clamp01 (PresetMath::lin (p.reverbMix, 0.22f, 0.46f, 0.5f, 0.92f));

    // Draws that depend on the derived values: a chance is drawn only where it can matter.
    p.ensemble = p.unisonVoices >= 8 || C (0.36f);
    p.ensembleAmount = p.ensemble ? R (0.3f, 0.72f) : 0.0f;

    // The same short-circuit applies: delay on, or width above 0.68, skips the draw.
    p.dimension = p.delayEnabled || p.width > 0.68f || C (0.24f);
    p.dimensionAmount = p.dimension ? R (0.28f, 0.7f) : 0.0f;

    p.sparkleAmount = PresetMath::clamp01 (R (0.1f, 0.46f) + p.air * 0.18f + p.space * 0.08f);
    p.glowAmount = PresetMath::clamp01 (R (0.14f, 0.42f) + p.aether * 0.24f + p.air * 0.12f);
    // Example: motion 0.5 draws nothing and leaves breathe false; drift works the same way against
    // 0.76.
    p.breathe = p.motion > 0.58f && C (0.22f);
    p.infinite = p.drift > 0.76f && C (0.18f);

    // Runs after the macros are derived, because the hidden settings read them.
    randomiseHiddenSettings (p, g);

    // Shapes never draw the stepped shape (index 3); filter stages never draw Off.
    p.lfo1Shape = N (3);
    p.lfo2Shape = N (3);
    p.lfo3Shape = N (3);
    p.lfo3Rate = R (0.08f, 0.42f);
    p.lfo3Depth = R (0.06f, 0.44f);
    p.engine1Mode = N (5);
    p.engine2Mode = N (5);
    p.engine3Mode = N (5);
    p.engine1Mix = R (0.3f, 0.56f);
    p.engine2Mix = R (0.2f, 0.46f);
    p.engine3Mix = R (0.12f, 0.34f);
    p.rnd1Rate = R (0.06f, 0.3f);
    p.rnd2Rate = R (0.04f, 0.22f);
    p.rnd3Rate = R (0.02f, 0.16f);
    p.rnd1Depth = R (0.08f, 0.28f);
    p.rnd2Depth = R (0.06f, 0.22f);
    p.rnd3Depth = R (0.04f, 0.18f);
    // 1 + N (3) gives 1..3.
    p.filter1Mode = 1 + N (3);
    p.filter2Mode = 1 + N (3);
    p.filter3Mode = 1 + N (3);
    p.env2Attack = R (0.2f, 1.2f);
    p.env2Decay = R (0.3f, 1.8f);
    p.env2Sustain = R (0.48f, 0.92f);
    p.env2Release = R (0.8f, 3.8f);
    p.env3Attack = R (0.6f, 2.2f);
    p.env3Decay = R (0.3f, 1.8f);
    p.env3Sustain = R (0.42f, 0.88f);
    p.env3Release = R (1.4f, 4.6f);

    return p;
}

void randomiseHiddenSettings (PresetRecord& p, juce::Random& g)
{
    const auto R = [&g] (float lo, float hi) { return randomRange (g, lo, hi); };

    // The macros are copied before any field is written, so every hidden setting reads the same
    // values.
    const float aether = p.aether, drift = p.drift, tone = p.tone, motion = p.motion, depth = p.depth;
    const float width = p.width, space = p.space, air = p.air, warmth = p.warmth;

    p.auraCharacter = g.nextInt (4);
    p.auraAmount = PresetMath::clamp01 (R (0.08f, 0.22f) + aether * 0.26f + space * 0.08f);
    p.auraMorph = PresetMath::clamp01 (R (0.1f, 0.28f) + drift * 0.24f + motion * 0.1f);
    // auraRate is kept in 0.008..0.22 rather than 0..1.
    p.auraRate = PresetMath::clampRange (R (0.018f, 0.085f) + drift * 0.05f + motion * 0.04f, 0.008f, 0.22f);
    p.harmonicGlowAmount = PresetMath::clamp01 (R (0.05f, 0.16f) + aether * 0.18f + air * 0.12f);
    p.harmonicTilt = PresetMath::clamp01 (R (0.3f, 0.62f) + air * 0.22f - warmth * 0.08f);
    p.airTextureAmount = PresetMath::clamp01 (R (0.06f, 0.18f) + air * 0.18f + motion * 0.08f);
    p.airTextureColor = PresetMath::clamp01 (R (0.28f, 0.62f) + air * 0.24f + tone * 0.1f);
    p.env2Amount = PresetMath::clamp01 (R (0.14f, 0.34f) + tone * 0.1f + air * 0.05f);
    p.env2Rate = PresetMath::clamp01 (R (0.18f, 0.54f) + motion * 0.1f);
    p.env3Amount = PresetMath::clamp01 (R (0.12f, 0.3f) + aether * 0.18f + space * 0.08f);
    p.env3Rate = PresetMath::clamp01 (R (0.08f, 0.34f) + drift * 0.1f + motion * 0.04f);
    p.internalMotion1 = PresetMath::clamp01 (R (0.06f, 0.22f) + motion * 0.2f + drift * 0.08f);
    p.internalMotion2 = PresetMath::clamp01 (R (0.05f, 0.18f) + drift * 0.18f + aether * 0.1f);
    p.internalMotion3 = PresetMath::clamp01 (R (0.06f, 0.2f) + width * 0.16f + drift * 0.14f);
    p.slowDriftAmount = PresetMath::clamp01 (R (0.04f, 0.16f) + drift * 0.16f + motion * 0.06f);
    p.voiceVariation = PresetMath::clamp01 (R (0.05f, 0.16f) + width * 0.1f + depth * 0.14f);
}

void applyBankCharacter (PresetRecord& p, const juce::String& bankName, juce::Random& b)
{
    const auto R = [&b] (float lo, float hi) { return randomRange (b, lo, hi); };

    // Each bank picks its overrides by exact name match; a name that matches none of them only
    // gets the invariants at the end. Values derived earlier, such as drift or the hidden
    // settings, are not recomputed from these overrides.
    if (bankName == "Foundations")
    {
        p.motion = R (0.2f, 0.44f);
        p.depth = R (0.42f, 0.62f);
        p.attack = R (1.0f, 2.2f);
        p.release = R (2.4f, 4.2f);
        p.delayEnabled = false;
        p.delayMix = 0.0f;
    }
    else if (bankName == "Warm Bloom")
    {
        p.warmth = R (0.62f, 0.92f);
        p.tone = R (0.22f, 0.56f);
        p.cutoff = R (900.0f, 2800.0f);
        p.air = R (0.22f, 0.48f);
    }
    else if (bankName == "Air Motion")
    {
        p.air = R (0.58f, 0.92f);
        p.motion = R (0.5f, 0.88f);
        p.tone = R (0.58f, 0.92f);
        p.harmonicGlowAmount = R (0.16f, 0.38f);
        p.airTextureAmount = R (0.18f, 0.4f);
    }
    else if (bankName == "Slow Drift")
    {
        p.lfo1Rate = R (0.018f, 0.095f);
        p.lfo1Depth = R (0.06f, 0.16f);
        p.lfo3Rate = R (0.04f, 0.16f);
        p.motion = R (0.18f, 0.42f);
        p.attack = R (1.5f, 3.2f);
        p.release = R (3.2f, 5.8f);
        p.slowDriftAmount = R (0.12f, 0.3f);
    }
    else if (bankName == "Wide Field")
    {
        p.width = R (0.68f, 0.96f);
        p.depth = R (0.58f, 0.86f);
        // Wide Field always plays 8 unison copies, whatever was drawn.
        p.unisonVoices = 8;
        p.unisonSpread = R (18.0f, 32.0f);
        p.ensemble = true;
        p.dimension = true;
        p.ensembleAmount = R (0.34f, 0.74f);
        p.dimensionAmount = R (0.28f, 0.64f);
    }
    else if (bankName == "Harmonic Glass")
    {
        p.tone = R (0.62f, 0.95f);
        p.air = R (0.52f, 0.88f);
        p.warmth = R (0.14f, 0.42f);
        p.resonance = R (0.12f, 0.34f);
        p.harmonicGlowAmount = R (0.24f, 0.48f);
        p.engine1Mode = 2;
        p.engine2Mode = 3;
    }
    else if (bankName == "Organic Grain")
    {
        p.motion = R (0.56f, 0.9f);
        p.air = R (0.42f, 0.82f);
        p.internalMotion2 = R (0.18f, 0.42f);
        p.airTextureAmount = R (0.2f, 0.44f);
        p.engine2Mode = 2;
        p.engine3Mode = 1;
    }
    else if (bankName == "Deep Night")
    {
        p.warmth = R (0.66f, 0.94f);
        p.tone = R (0.12f, 0.46f);
        p.cutoff = R (640.0f, 1900.0f);
        p.motion = R (0.16f, 0.44f);
        p.space = R (0.56f, 0.9f);
        p.reverbAmount = R (0.58f, 0.92f);
    }
    else if (bankName == "Pulse Memory")
    {
        p.motion = R (0.44f, 0.86f);
        p.lfo1Rate = R (0.09f, 0.34f);
        p.lfo1Depth = R (0.12f, 0.28f);
        p.lfo2Enabled = true;
        p.lfo2Rate = R (0.06f, 0.22f);
        p.lfo2Depth = R (0.02f, 0.08f);
        // Delay is forced on and all three delay values are drawn, so presets that drew delay off
        // still get them.
        p.delayEnabled = true;
        p.delayTime = R (0.22f, 0.56f);
        p.delayFeedback = R (0.16f, 0.4f);
        p.delayMix = R (0.04f, 0.16f);
    }

    // Invariants of every factory preset, whatever the bank drew.
    p.category = bankName;
    p.chorus = true;
    p.reverb = true;
    p.filterBypass = false;
    // Filter modes are pulled back into 1..3 whichever bank ran.
    p.filter1Mode = juce::jlimit (1, 3, p.filter1Mode);
    p.filter2Mode = juce::jlimit (1, 3, p.filter2Mode);
    p.filter3Mode = juce::jlimit (1, 3, p.filter3Mode);
}
