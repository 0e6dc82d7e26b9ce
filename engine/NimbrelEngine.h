#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/PresetRecord.h"
#include "engine/effects/EffectsChain.h"
#include "engine/modulators/GlobalModulators.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/noise/NoiseSource.h"
#include "engine/output/ModeChangeFade.h"
#include "engine/output/OutputStage.h"
#include "engine/output/Sparkle.h"
#include "engine/voice/VoiceLanes.h"
#include "engine/voice/VoicePool.h"

/** The synthesis engine: everything that turns notes, a patch and the macros of each
    stretch into sound, with no plug-in around it. It owns its units by value, each with
    its own state; a render call is handed the patch and the macro snapshot to play.

    Real-time safe after prepare: no call but prepare allocates, none locks or does I/O.
*/
class NimbrelEngine
{
public:
    static constexpr int numVoices = VoicePool::numVoices;

    /** Sizes every unit for the sample rate, block size and output channels, and takes the
        patch's settings. Until the first prepare the engine renders nothing. */
    void prepare (const juce::dsp::ProcessSpec& spec, const PresetRecord& patch);
    /** The host has stopped: voices, keys, outputs and effect memories cleared. */
    void release();
    /** Every memory cleared and the generators re-seeded; settings and the sample rate kept. */
    void reset (const PresetRecord& patch);
    /** The settings a patch fixes outside the render: filter types, noise colour, chorus and reverb. */
    void applyPatch (const PresetRecord& patch);
    /** Where a newly applied record starts: its voice seed, and the output gain follower
        inside the gain range whatever gain the record holds. */
    void startRecord (const PresetRecord& record);

    /** Follows the mode of each block; a change resets the engine and mutes briefly. */
    void followMode (bool orvastMode, const PresetRecord& patch);

    /** Notes as keys: repeated presses of one key count, and its voices release with its last. */
    void noteOn (int note, float velocity, const PresetRecord& patch) { voicePool.pressKey (note, velocity, patch); }
    void noteOff (int note) { voicePool.releaseKey (note); }
    void allNotesOff() { voicePool.releaseAllKeys(); }
    /** All sound off: every voice and key silent at once, the glint, the output stage's last
        samples and every effect memory cleared. Settings, modulators and generators carry on. */
    void allSoundOff() noexcept;

    /** Renders the voices, glints and output stage into one stretch of the block (adding to it). */
    void renderStretch (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, const PresetRecord& patch,
                        const MacroSnapshot& snapshot);
    /** Finishes a rendered block in place with the effects chain. */
    void processEffects (juce::AudioBuffer<float>& buffer, const PresetRecord& patch,
                         const EffectAmounts& amounts) noexcept
    {
        effects.process (buffer, patch, amounts);
    }
    /** The mode change's mute and fade on the finished block. */
    void applyModeChangeMuteAndFade (juce::AudioBuffer<float>& buffer) noexcept
    {
        modeChange.applyModeChangeMuteAndFade (buffer);
    }

    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }
    /** The largest block prepare was told of: the effects have room for no more at once. */
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    /** Renders the voices into a view of one stretch of the block (adding to it). */
    void renderVoices (juce::AudioBuffer<float>& view, const PresetRecord& patch, const MacroSnapshot& snapshot);

    VoicePool voicePool;
    GlobalModulators modulators;
    NoiseSource noise;
    Sparkle sparkle;
    OutputStage output;
    EffectsChain effects;
    ModeChangeFade modeChange;
    /** The voices rendered side by side, a register of them at a time, on the SIMD path it
        holds (one voice a register on the scalar path). */
    VoiceLanes lanes;

    /** Renders a stretch's voices instead of the lanes where set: a test's reference
        renderer. Null in the plug-in. */
    void (*voiceRendererForTests) (NimbrelEngine&, juce::AudioBuffer<float>&, const PresetRecord&,
                                   const MacroSnapshot&, const VoiceRenderConstants&) = nullptr;

    /** Where reset and prepare read the millisecond counter that re-seeds the generators;
        a test points it at a fixed value to make the audio reproducible. */
    juce::uint32 (*millisecondCounter)() = &juce::Time::getMillisecondCounter;

private:
    juce::uint32 readSeedCounter() const noexcept { return millisecondCounter != nullptr ? millisecondCounter() : 0u; }

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;
    bool prepared = false;
};
