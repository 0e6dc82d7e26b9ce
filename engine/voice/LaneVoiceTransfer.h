#pragma once

#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/simd/VoiceLaneData.h"
#include "engine/voice/SynthVoice.h"
#include "engine/voice/VoiceRenderConstants.h"

/** One voice into lane `lane` at the start of a stretch: its state and its constants. */
void loadVoice (VoiceLaneState& s, LaneVoiceConstants& v, int lane, const SynthVoice& voice, int voiceIndex,
                const VoiceRenderConstants& c, const LaneStretchConstants& k, const MacroSnapshot& snapshot,
                const PresetRecord& p, double sampleRate) noexcept;

/** A lane's state back into its voice at the end of a stretch. */
void storeVoice (const VoiceLaneState& s, bool copyMajor, int lane, SynthVoice& voice) noexcept;

/** The lanes past the last voice, up to the end of its register, repeat the last voice. */
void fillUnusedLanes (VoiceLaneState& s, LaneVoiceConstants& v, bool copyMajor, int from, int to) noexcept;
