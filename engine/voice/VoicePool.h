#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "engine/EngineRateConstants.h"
#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/modulators/ModulatorValues.h"
#include "engine/voice/SynthVoice.h"
#include "engine/voice/VoiceRenderConstants.h"

class NoiseSource;

/** The 32 voices and everything that decides which of them plays: allocation and
    stealing, the per-key hold counts, the generator that draws each start's variations,
    and the unison count of the current stretch.

    The voices are rendered side by side (VoiceLanes); the stretch-wide constants come from
    computeVoiceRenderConstants.
*/
class VoicePool
{
public:
    static constexpr int numVoices = voicePoolSize;

    /** Silences every voice and gives it the sample rate; the hold counts start at 0. */
    void prepare (double newSampleRate, int maximumBlockSize, const PresetRecord& patch);
    /** Every voice silent, every key up, the unison count back to the patch's own. */
    void reset (const PresetRecord& patch);
    /** As reset, for when the host stops: the unison count falls to 1. */
    void release();
    /** Every voice silent and every key up at once (all sound off); nothing else changes. */
    void silence() noexcept;

    /** The filter types, cutoffs and resonances that a patch gives every voice. */
    void applyPatch (const PresetRecord& patch);

    /** A key goes down: the first press of a key starts a voice, repeats only count. */
    void pressKey (int note, float velocity, const PresetRecord& patch);
    /** A key comes up: its voices release once its last press has been let go. A release
        without its press still releases (the count only floors at 0). */
    void releaseKey (int note);
    /** All notes off: every key up, every voice into its release. */
    void releaseAllKeys();

    /** Starts a voice for the note, taking a free one or stealing the quietest let-go one;
        drops the note when every voice is held. */
    void noteOn (int note, float velocity, const PresetRecord& patch);
    /** Releases every active voice playing the note. */
    void noteOff (int note);

    int countActiveVoices() const noexcept;

    /** Unison copies per oscillator for a stretch: at most 2 in the normal mode and from
        10 active voices, 1 from 14. */
    static int computeEffectiveUnison (int unisonVoices, bool orvastMode, int activeVoices) noexcept;
    /** The gain of each voice's sum for a stretch: 0.9 / sqrt (copies played), except where
        the load cuts the Orvast mode's copies: there it makes up for the copies left out, so a
        held chord keeps its level when a note crosses a load step. */
    static float computeVoiceGain (int unisonVoices, bool orvastMode, int activeVoices) noexcept;

    /** The per-stretch constants of the renderer for this snapshot, patch and load. */
    VoiceRenderConstants computeVoiceRenderConstants (const MacroSnapshot& snapshot, const PresetRecord& patch,
                                                      int activeVoices, const ModulatorSetup& modulators) const;

    std::array<SynthVoice, numVoices> voices;
    std::array<int, 128> noteHoldCounts {};
    juce::Random voiceRandom;
    /** Unison copies per oscillator in the current stretch (set by each render). */
    int effectiveUnison = 4;
    double sampleRate = 44100.0;
    /** The per-sample constants of the voices for sampleRate (set by prepare). */
    EngineRateConstants rates;
};
