#pragma once

#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/voice/SynthVoice.h"

/** One sample of oscillator 0 or 1 of a voice: the mean of its unison copies, whose
    phases it advances (and the voice's pulse-width smoother, for wave index 4).
    unison is the stretch's copy count; 0 or less falls back to the patch's own.
    pulseWidthSmoothing is the smoother's coefficient at the running rate. */
float renderOscillator (SynthVoice& voice, int oscillator, float lfo1Value, float lfo2Value,
                        const MacroSnapshot& snapshot, const PresetRecord& patch, int unison,
                        float pulseWidthSmoothing = 0.0025f) noexcept;
