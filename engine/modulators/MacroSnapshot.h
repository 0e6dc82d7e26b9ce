#pragma once

#include "engine/PresetRecord.h"

/** The macros and switches as one rendered stretch sees them, with the values derived
    from them. Built once at the start of every stretch and passed by reference.

    In the normal mode the macros are shaped by fixed curves and cross-mixes; in the
    Orvast mode they are the raw control values.
*/
struct MacroSnapshot
{
    float aether = 0.0f, drift = 0.0f, tone = 0.0f, motion = 0.0f, depth = 0.0f;
    float width = 0.0f, space = 0.0f, air = 0.0f, warmth = 0.0f;
    float sparkle = 0.0f, glow = 0.0f;

    bool orvastMode = false, infinite = false, breathe = false;

    float aetherBipolar = 0.0f, toneBipolar = 0.0f, motionBipolar = 0.0f, depthBipolar = 0.0f;
    float widthBipolar = 0.0f, spaceBipolar = 0.0f, airBipolar = 0.0f, warmthBipolar = 0.0f;

    float aetherMod = 0.0f, driftMod = 0.0f, motionMod = 0.0f, depthMod = 0.0f;
    float widthMod = 0.0f, spaceMod = 0.0f, airMod = 0.0f, warmthMod = 0.0f;

    float effectiveSpread = 0.0f; // unison spread after the macro offsets, 0..34
    float effectiveOscMix = 0.0f; // share of oscillator 2, 0.18..0.82
    float drive = 0.0f;           // 0..5
    float driveNorm = 0.0f;       // drive / 5
    float airSquared = 0.0f;
    float oscBrightness = 0.0f, oscWarmth = 0.0f, oscEdge = 0.0f;
};

/** The raw macro controls and switches of one stretch, as the host's parameters hold them
    (0..1 each; the switches on or off). */
struct MacroControls
{
    float aether = 0.0f, drift = 0.0f, tone = 0.0f, motion = 0.0f, depth = 0.0f;
    float width = 0.0f, space = 0.0f, air = 0.0f, warmth = 0.0f;
    float sparkle = 0.0f, glow = 0.0f;

    bool orvastMode = false, infinite = false, breathe = false;
};

/** The snapshot of one stretch from its raw controls: the mode's curves, cross-mixes and
    derived values. The patch gives the settings the macros are offsets to. */
MacroSnapshot makeMacroSnapshot (const MacroControls& controls, const PresetRecord& patch) noexcept;
