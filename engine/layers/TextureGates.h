#pragma once

#include "engine/oscillators/WaveShapes.h"

/** Which texture layers run in the current stretch, and the levels of the four simple
    ones. Decided once per stretch from the macros, the hidden patch settings, the mode
    and the number of active voices (see computeTextureGates).
*/
struct TextureGates
{
    float subAmount = 0.0f;
    float harmonicAmount = 0.0f;
    float flutterAmount = 0.0f;
    float hissLevel = 0.0f;

    bool subOn = false;
    bool harmonicOn = false;
    bool flutterOn = false;
    bool hissOn = false;
    bool auraOn = false;
    bool glowOn = false;
    bool airTextureOn = false;
    bool partialOn = false;
    bool granularOn = false;
    bool airNoiseOn = false;
    bool airDriftOn = false;

    bool flutterNoiseOn = false; // the flutter noise also feeds the air texture
    bool slowDriftOn = false;
    bool wobbleOn = false;

    /** The shimmer has no gate of its own: it may run in the normal mode outside the
        economy state, and then runs whenever its own level allows. */
    bool shimmerAllowed = false;

    /** The partial stack's weights 1 / k^e for k = 1..10 (index 0 unused): the exponent is
        fixed for a stretch, so they are worked out here once, while partialOn. */
    float partialWeights[11] {};

    /** The aura's morph-wave pulse shift for the stretch's warmth factor, while auraOn
        (auraPulseShiftSet tells gates put together by hand from worked-out ones). */
    MorphPulseShift auraPulseShift { 0.0f };
    bool auraPulseShiftSet = false;
};
