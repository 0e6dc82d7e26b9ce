#pragma once

#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"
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

/** The level below which (inclusive) a layer or gate costs nothing: its phases, clocks and
    walks stand still. */
constexpr float textureSilenceLevel = 0.0005f;

/** Gates and amounts of a stretch; at 14 or more active voices nothing runs. */
TextureGates computeTextureGates (const MacroSnapshot& snapshot, const PresetRecord& patch, float motionSoft,
                                  int activeVoices) noexcept;

/** How many partials the partial stack sums for a stack frequency: as many as fit below
    0.48 of the sample rate, at least 2 and at most 10. */
int partialStackCount (double stackFrequency, double sampleRate) noexcept;

/** The partial stack's exponent e of its 1 / k^e weights; fixed for a stretch. */
float partialStackExponent (const MacroSnapshot& snapshot, const PresetRecord& patch) noexcept;

/** The normal mode's layer levels of a stretch before they are limited to 0..1: a layer's
    gate opens above textureSilenceLevel, and it plays at the limited level. */
struct TextureLevels
{
    float glow, airTexture, partial, airNoise, airDrift;
};

TextureLevels computeTextureLevels (const MacroSnapshot& snapshot, const PresetRecord& patch) noexcept;

/** The aura's level before it is limited, for a voice's variation (the patch's own for the
    gate). */
float auraLevelOf (const MacroSnapshot& snapshot, const PresetRecord& patch, float variation) noexcept;

/** The aura's warmth factor: fixed for a stretch. */
float auraWarmth (const MacroSnapshot& s) noexcept;

/** ln k for the partial stack's 1 / k^e weights, so each weight costs one exp. */
inline constexpr float logOfPartial[] = { 0.0f, 0.0f, 0.69314718f, 1.09861229f, 1.38629436f, 1.60943791f,
                                   1.79175947f, 1.94591015f, 2.07944154f, 2.19722458f, 2.30258509f };
