#pragma once

#include "engine/modulators/UnitShaping.h"
#include "engine/voice/SynthVoice.h"

#include <cmath>

/** A voice's amplitude stage and its end, sample by sample: one spelling for the voice-by-voice
    renderer and the lanes' scalar pass, so that every path ends a voice on the same sample. */

/** One step of the voice's level towards its amplitude envelope (velocity applied). */
inline void stepVoiceLevel (SynthVoice& voice, float ampValue, float velocityToAmp, float rise, float fall) noexcept
{
    const auto target = (velocityToAmp * voice.velocity + 1.0f - velocityToAmp) * ampValue;
    voice.level += (target - voice.level) * (target > voice.level ? rise : fall);
    voice.level = clamp01 (voice.level);
}

/** Whether the voice still counts as sounding for the glints. */
inline bool isVoiceSounding (const SynthVoice& voice) noexcept
{
    return voice.level > 0.0008f || voice.ampEnvelope.isActive();
}

/** Let go and silent: the voice ends before it adds anything to this sample. */
inline bool endsBeforeSample (const SynthVoice& voice, float ampValue) noexcept
{
    return !voice.gate && voice.level < 0.00035f && ampValue < 0.00025f;
}

/** Its envelopes done and its level gone: the voice ends after this sample. */
inline bool endsAfterSample (const SynthVoice& voice) noexcept
{
    return !voice.ampEnvelope.isActive() && !voice.env2.isActive() && std::abs (voice.level) < 0.0005f;
}
