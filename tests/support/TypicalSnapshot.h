#pragma once

#include "engine/modulators/MacroSnapshot.h"
#include "engine/modulators/UnitShaping.h"

/** A snapshot with every macro somewhere in its middle, so that every layer, engine and
    output step has something to work on. Derived fields follow their definitions for
    the normal mode. */
inline MacroSnapshot makeTypicalSnapshot()
{
    MacroSnapshot s;
    s.aether = 0.5f;
    s.drift = 0.3f;
    s.tone = 0.55f;
    s.motion = 0.5f;
    s.depth = 0.4f;
    s.width = 0.5f;
    s.space = 0.5f;
    s.air = 0.5f;
    s.warmth = 0.4f;
    s.sparkle = 0.2f;
    s.glow = 0.3f;

    s.aetherBipolar = toBipolar (s.aether);
    s.toneBipolar = toBipolar (s.tone);
    s.motionBipolar = toBipolar (s.motion);
    s.depthBipolar = toBipolar (s.depth);
    s.widthBipolar = toBipolar (s.width);
    s.spaceBipolar = toBipolar (s.space);
    s.airBipolar = toBipolar (s.air);
    s.warmthBipolar = toBipolar (s.warmth);

    s.aetherMod = s.aether;
    s.driftMod = s.drift;
    s.motionMod = s.motion;
    s.depthMod = s.depth;
    s.widthMod = s.width;
    s.spaceMod = s.space;
    s.airMod = s.air;
    s.warmthMod = s.warmth;

    s.drive = 1.0f;
    s.driveNorm = 0.2f;
    s.airSquared = s.air * s.air;
    return s;
}

/** Every field zero: the quietest normal-mode stretch there is. */
inline MacroSnapshot makeSilentSnapshot()
{
    return MacroSnapshot {};
}
