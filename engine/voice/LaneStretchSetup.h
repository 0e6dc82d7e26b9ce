#pragma once

#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/simd/VoiceLaneData.h"
#include "engine/voice/VoiceRenderConstants.h"

class VoicePool;

/** The stretch's constants as the lanes read them, from the renderer's constants, the
    snapshot and the patch. */
void loadStretchConstants (LaneStretchConstants& k, const VoiceRenderConstants& c, const MacroSnapshot& s,
                           const PresetRecord& p, const VoicePool& pool, double sampleRate) noexcept;

/** Each voice's copies side by side where that takes fewer registers than each copy's
    voices: many copies of few voices. */
bool runsCopyMajor (const LaneStretchConstants& k, int numLanes, int groupLanes) noexcept;
