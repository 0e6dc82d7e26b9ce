/*
 * Decides once per stretch which texture layers run and at what base amount, from the macro
 * snapshot, the patch, the mode and the active voice count. computeTextureGates is the entry
 * point: it fills the four simple amounts, opens each layer's gate when its raw level exceeds
 * textureSilenceLevel, and precomputes the partial weights and aura pulse shift that the layers
 * would otherwise work out per sample. computeTextureLevels, auraLevelOf, auraWarmth and
 * partialStackExponent are shared with the layer renderers, so a gate and the level its layer
 * plays at come from the same formula.
 */
#include "engine/layers/TextureGates.h"

#include "engine/modulators/UnitShaping.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
// At this many active voices or more the whole gate block is skipped: every amount stays 0 and
// every layer gate stays closed.
constexpr int economyVoiceCount = 14;
} // namespace

// Raw weighted sums, not clamped; a gate only asks whether each exceeds textureSilenceLevel.
TextureLevels computeTextureLevels (const MacroSnapshot& s, const PresetRecord& p) noexcept
{
    TextureLevels l;
    l.glow = 0.2f * s.aether + p.harmonicGlowAmount + 0.1f * s.air + 0.34f * s.glow;
    l.airTexture = 0.6f * p.airTextureAmount + 0.55f * s.airSquared + 0.2f * s.air + 0.05f * s.aether + 0.08f * s.glow;
    l.partial = 0.28f * s.aether + 0.2f * s.tone + 0.12f * s.depth + 0.26f * p.harmonicGlowAmount + 0.1f * p.internalMotion1;
    l.airNoise = 0.28f * s.air + 0.18f * s.motion + 0.12f * s.depth + 0.26f * p.airTextureAmount + 0.1f * p.internalMotion3;
    l.airDrift = 0.34f * s.air + 0.18f * s.space + 0.12f * s.motion + 0.14f * p.airTextureColor + 0.1f * p.env2Amount;
    return l;
}

float auraLevelOf (const MacroSnapshot& s, const PresetRecord& p, float variation) noexcept
{
    return 0.26f * s.aether + p.auraAmount + 0.08f * s.air + 0.24f * s.glow + 0.08f * variation;
}

float auraWarmth (const MacroSnapshot& s) noexcept
{
    return clamp01 (0.62f * (1.0f - s.tone) + 0.1f * s.aether);
}

// In the orvast mode only the sub and harmonic amounts are worked out, from the modulated macros;
// flutter, hiss, aura and the rest stay closed there.
TextureGates computeTextureGates (const MacroSnapshot& s, const PresetRecord& patch, float motionSoft,
                                  int activeVoices) noexcept
{
    juce::ignoreUnused (motionSoft); // the gates follow the raw motion; the layers use the softened one
    TextureGates g;

    const auto normal = ! s.orvastMode;
    const auto underLoad = activeVoices >= economyVoiceCount;

    if (! underLoad)
    {
        if (normal)
        {
            g.harmonicAmount = (0.036f * s.air + 0.01f + 0.022f * s.aether + 0.012f * s.space + 0.01f * s.drift + 0.018f * s.glow)
                               * (0.55f * clamp01 (patch.auraAmount) + 0.45f + 0.22f * s.glow);
            g.subAmount = (0.07f * s.warmth + 0.03f + 0.035f * s.depth) * (1.0f - 0.22f * s.air);
            g.flutterAmount = (0.04f * s.airSquared + 0.006f + 0.012f * s.motion + 0.01f * juce::jmax (s.aetherBipolar, 0.0f))
                              * (0.58f * clamp01 (patch.airTextureAmount) + 0.42f);
            g.hissLevel = (0.014f * juce::jmax (s.aetherBipolar, 0.0f) + 0.052f * s.airSquared) * (0.5f * s.motion + 0.5f);
        }
        else
        {
            g.harmonicAmount = 0.022f * juce::jmax (s.aetherMod, 0.0f) + 0.036f * s.airMod + 0.012f * s.spaceMod
                               + 0.01f * s.driftMod + 0.018f * s.glow;
            g.subAmount = (0.07f * juce::jmax (s.warmthMod, 0.0f) + 0.035f * juce::jmax (s.depthMod, 0.0f)) * (1.0f - 0.22f * s.airMod);
        }

        g.subOn = g.subAmount > textureSilenceLevel;
        g.harmonicOn = g.harmonicAmount > textureSilenceLevel;

        if (normal)
        {
            g.flutterOn = g.flutterAmount > textureSilenceLevel;
            g.hissOn = g.hissLevel > textureSilenceLevel;
            const auto levels = computeTextureLevels (s, patch);
            g.auraOn = auraLevelOf (s, patch, patch.voiceVariation) > textureSilenceLevel;
            g.glowOn = levels.glow > textureSilenceLevel;
            g.airTextureOn = levels.airTexture > textureSilenceLevel;
            g.partialOn = levels.partial > textureSilenceLevel;
            g.granularOn = 0.22f * s.air + 0.28f * s.motion + 0.2f * s.aether + 0.12f * s.space + 0.18f * patch.auraMorph
                           > textureSilenceLevel;
            g.airNoiseOn = levels.airNoise > textureSilenceLevel;
            g.airDriftOn = levels.airDrift > textureSilenceLevel;
            g.shimmerAllowed = true;

            if (g.auraOn)
            {
                g.auraPulseShift = MorphPulseShift (auraWarmth (s));
                g.auraPulseShiftSet = true;
            }

            // Per stretch, so no voice or sample pays an exp per partial.
            if (g.partialOn)
            {
                // Always between 1.0 and 2.4, since the weighted sum is clamped to 0..1 before the
                // scale.
                const auto exponent = partialStackExponent (s, patch);

                // exp(-e·ln k) equals k^-e; for example e = 2.4 and k = 2 give exp(-2.4 × 0.693) ≈
                // 0.19, while k = 1 always gives 1 because ln 1 is 0.
                for (int k = 1; k <= 10; ++k)
                    g.partialWeights[k] = std::exp (-exponent * logOfPartial[k]);
            }
        }
    }

    // Closed whenever flutter and air texture are both closed, which includes the orvast mode and
    // the economy state.
    g.flutterNoiseOn = g.flutterOn || g.airTextureOn;

    // The walk also moves the pan and cutoff, so its own amount keeps it going under load.
    g.slowDriftOn = patch.slowDriftAmount > textureSilenceLevel || g.auraOn || g.glowOn || g.partialOn || g.granularOn
                    || g.airNoiseOn || g.airDriftOn;

    // Any single open layer gate except hiss keeps the wobble running.
    g.wobbleOn = g.subOn || g.harmonicOn || g.flutterOn || g.auraOn || g.glowOn || g.airTextureOn || g.partialOn
                 || g.granularOn || g.airNoiseOn || g.airDriftOn;

    return g;
}

int partialStackCount (double stackFrequency, double sampleRate) noexcept
{
    // The stack frequency is floored at 30 Hz first; for example a sample rate of 48000 and 440 Hz
    // give 23040 / 440 ≈ 52, capped to 10, while 5000 Hz gives 4.
    const auto n = (int) (0.48 * sampleRate / juce::jmax (stackFrequency, 30.0));

    // Covers the case where not even two partials fit below 0.48 of the sample rate, such as 20000
    // Hz at 48000, which truncates to 1; the count is still raised to 2.
    if (n <= 1)
        return 2;

    return juce::jmin (n, 10);
}

float partialStackExponent (const MacroSnapshot& s, const PresetRecord& patch) noexcept
{
    return clamp01 (0.66f * patch.harmonicTilt + 0.24f * s.air + 0.1f * s.tone) * 1.4f + 1.0f;
}
