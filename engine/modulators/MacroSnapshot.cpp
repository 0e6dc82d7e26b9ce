/*
 * Turns one stretch's raw macro controls into the snapshot the engine reads. In the normal mode
 * each macro first goes through a power curve or the smoothstep curve, and then several are nudged
 * by others: tone by air and warmth, motion by drift and the patch's internalMotion2, space by
 * width and motion, air by tone, and warmth by tone. In the Orvast mode the controls pass through
 * as they are. Bipolar forms and the mode's "Mod" values follow in both modes, and the derived
 * settings then add those Mod values to the patch's own settings, each limited to its range.
 */
#include "engine/modulators/MacroSnapshot.h"

#include "engine/modulators/UnitShaping.h"

#include <algorithm>
#include <cmath>

namespace
{
/** A power curve on a 0..1 control, limited to 0..1. A negative control (only from a
    damaged patch) counts as 0 instead of turning into NaN. */
float shapedPower (float x, float exponent) noexcept
{
    // Worked example: a control of 0.5 with exponent 1.28 gives about 0.412; with exponent 0.9 it
    // gives about 0.536.
    return clamp01 (std::pow (std::max (x, 0.0f), exponent));
}
} // namespace

MacroSnapshot makeMacroSnapshot (const MacroControls& controls, const PresetRecord& patch) noexcept
{
    const auto a = controls.aether;
    const auto d = controls.drift;
    const auto t = controls.tone;
    const auto m = controls.motion;
    const auto p = controls.depth;
    const auto w = controls.width;
    const auto sp = controls.space;
    const auto ai = controls.air;
    const auto wm = controls.warmth;
    const auto sk = controls.sparkle;
    const auto g = controls.glow;

    MacroSnapshot s;
    s.orvastMode = controls.orvastMode;
    s.infinite = controls.infinite;
    s.breathe = controls.breathe;

    // No curve, cross-mix or limit is applied here, so the snapshot holds the control values
    // exactly as given.
    if (s.orvastMode)
    {
        s.aether = a;
        s.drift = d;
        s.tone = t;
        s.motion = m;
        s.depth = p;
        s.width = w;
        s.space = sp;
        s.air = ai;
        s.warmth = wm;
        s.sparkle = sk;
        s.glow = g;
    }
    else
    {
        // Exponents below 1 lift the middle of the range and exponents above 1 lower it, while 0
        // and 1 stay fixed.
        s.aether = shapedPower (a, 0.9f);
        s.drift = shapedPower (d, 1.28f);
        s.depth = shapedPower (p, 0.82f);
        s.width = smoothstep01 (w);
        s.sparkle = shapedPower (sk, 1.16f);
        s.glow = shapedPower (g, 1.04f);

        // The curves are kept in locals because the cross-mixes read each other's unmixed curve;
        // tone reads airCurve while air reads toneCurve.
        const auto toneCurve = smoothstep01 (t);
        const auto motionCurve = smoothstep01 (m);
        const auto spaceCurve = shapedPower (sp, 0.92f);
        const auto airCurve = shapedPower (ai, 1.08f);
        const auto warmthCurve = smoothstep01 (wm);

        // Worked example: tone 0.5, air 1 and warmth 0 give 0.5 + 0.08 × 0.5 - 0 = 0.54.
        s.tone = clamp01 (toneCurve + 0.08f * std::max (airCurve - 0.5f, 0.0f)
                          - 0.06f * std::max (warmthCurve - 0.5f, 0.0f));
        s.motion = clamp01 (motionCurve + 0.08f * s.drift + 0.05f * patch.internalMotion2);
        // This reads s.motion from the line above, so the two lines must keep this order.
        s.space = clamp01 (spaceCurve + 0.06f * s.width + 0.03f * s.motion);
        s.air = clamp01 (airCurve + 0.05f * std::max (toneCurve - 0.5f, 0.0f));
        s.warmth = clamp01 (warmthCurve + 0.08f * std::max (1.0f - 2.0f * toneCurve, 0.0f));
    }

    // These are computed in both modes; a value of 0.75 maps to 0.5.
    s.aetherBipolar = toBipolar (s.aether);
    s.toneBipolar = toBipolar (s.tone);
    s.motionBipolar = toBipolar (s.motion);
    s.depthBipolar = toBipolar (s.depth);
    s.widthBipolar = toBipolar (s.width);
    s.spaceBipolar = toBipolar (s.space);
    s.airBipolar = toBipolar (s.air);
    s.warmthBipolar = toBipolar (s.warmth);

    // Motion, space, air and warmth are clipped below at 0, so a control under 0.5 adds nothing,
    // while aether, depth and width stay signed. Worked example: drift 0.75 with motion 0.5 gives
    // driftMod 0.9 × 0.25 × 2 + 0 = 0.45.
    if (s.orvastMode)
    {
        s.aetherMod = s.aetherBipolar;
        s.driftMod = std::max (0.9f * (s.drift - 0.5f) * 2.0f + s.motionBipolar, 0.0f);
        s.motionMod = std::max (s.motionBipolar, 0.0f);
        s.depthMod = s.depthBipolar;
        s.widthMod = s.widthBipolar;
        s.spaceMod = std::max (s.spaceBipolar, 0.0f);
        s.airMod = std::max (s.airBipolar, 0.0f);
        s.warmthMod = std::max (s.warmthBipolar, 0.0f);
    }
    else
    {
        // In the normal mode the Mod values are the shaped 0..1 values themselves.
        s.aetherMod = s.aether;
        s.driftMod = s.drift;
        s.motionMod = s.motion;
        s.depthMod = s.depth;
        s.widthMod = s.width;
        s.spaceMod = s.space;
        s.airMod = s.air;
        s.warmthMod = s.warmth;
    }

    // Worked example: depthMod 0.5, unisonSpread 10, widthMod 0.5 and driftMod 0.5 give 2 + 10 +
    // 1.5 + 1.5 = 15.
    s.effectiveSpread = juce::jlimit (0.0f, 34.0f,
                                      4.0f * s.depthMod + patch.unisonSpread + 3.0f * s.widthMod + 3.0f * s.driftMod);
    s.effectiveOscMix = juce::jlimit (0.18f, 0.82f, 0.08f * s.depthMod + patch.oscMix + 0.06f * s.aetherMod);
    // A negative aether or warmth Mod value adds no drive; it only ever adds to the patch's
    // filterDrive.
    s.drive = juce::jlimit (0.0f, 5.0f,
                            0.65f * std::max (s.aetherMod, 0.0f) + patch.filterDrive + 0.3f * std::max (s.warmthMod, 0.0f));
    s.driveNorm = clamp01 (s.drive / 5.0f);
    s.airSquared = clamp01 (s.airMod * s.airMod);
    s.oscBrightness = clamp01 (0.58f * s.tone + 0.42f * s.air);
    s.oscWarmth = clamp01 (0.18f * (1.0f - s.tone) + 0.78f * s.warmth);
    // The edge factor is forced to 0 in the Orvast mode.
    s.oscEdge = s.orvastMode ? 0.0f : clamp01 (s.aether);

    return s;
}
