/*
 * Owns the voice array and decides which voice plays each note. Key presses pass through per-key
 * hold counts, so only the first press of a key reaches noteOn and only the last release reaches
 * noteOff. noteOn first frees let-go voices that have fallen silent, then takes the first inactive
 * voice or steals the quietest let-go one, and loads the patch's envelopes and unison phases into
 * it. prepare must run before playing, since it gives each voice's envelopes and filters the
 * sample rate and block size. reset, silence and release clear the hold counts together with the
 * voices.
 */
#include "engine/voice/VoicePool.h"

#include "engine/Phase.h"
#include "engine/filters/CutoffLimit.h"

#include <algorithm>
#include <cmath>

namespace
{
// Level below which a let-go voice is treated as finished when a new note looks for a voice.
constexpr float retireLevel = 0.00045f;
// Ceiling of one key's hold count: after 70 presses the count sits at 64, so 64 releases already
// let the key go.
constexpr int maxHoldCount = 64;

float finiteOr (float value, float fallback) noexcept
{
    // NaN and infinities give the fallback; finite values pass unchanged.
    return std::isfinite (value) ? value : fallback;
}

int clampedUnison (int unisonVoices) noexcept
{
    // Keeps the patch's unison count in 1 to SynthVoice::maxUnison, so a count of 0 or less gives
    // 1.
    return juce::jlimit (1, SynthVoice::maxUnison, unisonVoices);
}

bool isLetGo (const SynthVoice& voice) noexcept
{
    // A voice counts as let go once it is released or its gate is off; only such voices are
    // retired or stolen in noteOn.
    return voice.released || ! voice.gate;
}
} // namespace

void VoicePool::prepare (double newSampleRate, int maximumBlockSize, const PresetRecord& patch)
{
    sampleRate = newSampleRate;
    rates = EngineRateConstants (sampleRate);
    // Hold counts are cleared with the voices, so no key stays counted as down after preparing.
    noteHoldCounts.fill (0);
    effectiveUnison = clampedUnison (patch.unisonVoices);

    // Each voice filter is prepared for one channel; a block size of 0 or less is raised to 1.
    const juce::dsp::ProcessSpec voiceSpec { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 1 };

    for (auto& voice : voices)
    {
        voice.reset();
        voice.ampEnvelope.setSampleRate (sampleRate);
        voice.env2.setSampleRate (sampleRate);
        voice.env3.setSampleRate (sampleRate);
        voice.filter1.prepare (voiceSpec);
        voice.filter2.prepare (voiceSpec);
    }
}

void VoicePool::reset (const PresetRecord& patch)
{
    noteHoldCounts.fill (0);

    for (auto& voice : voices)
        voice.reset();

    effectiveUnison = clampedUnison (patch.unisonVoices);
}

void VoicePool::silence() noexcept
{
    noteHoldCounts.fill (0);

    for (auto& voice : voices)
        voice.reset();
}

void VoicePool::release()
{
    noteHoldCounts.fill (0);

    for (auto& voice : voices)
        voice.reset();

    effectiveUnison = 1;
}

void VoicePool::applyPatch (const PresetRecord& patch)
{
    auto type = juce::dsp::StateVariableTPTFilterType::lowpass;

    // Only filter model 0 reads the mode: mode 1 gives bandpass and mode 2 gives highpass. Any
    // other model or mode stays lowpass, so model 1 with mode 2 is still lowpass.
    if (patch.filterModel == 0 && patch.filterMode == 1)
        type = juce::dsp::StateVariableTPTFilterType::bandpass;
    else if (patch.filterModel == 0 && patch.filterMode == 2)
        type = juce::dsp::StateVariableTPTFilterType::highpass;

    // The cutoff is first brought into the audio range and then limited against the sample rate,
    // in that order.
    const auto cutoffHz = limitFilterCutoff (limitToAudioRange (patch.cutoff), sampleRate);
    // Resonance never drops below 0.01, and a NaN or infinite value also becomes 0.01.
    const auto resonance = std::max (finiteOr (patch.resonance, 0.01f), 0.01f);

    for (auto& voice : voices)
    {
        for (auto* filter : { &voice.filter1, &voice.filter2 })
        {
            filter->setType (type);
            filter->setCutoffFrequency (cutoffHz);
            filter->setResonance (resonance);
        }
    }
}

//==============================================================================
void VoicePool::pressKey (int note, float velocity, const PresetRecord& patch)
{
    // The note is masked to 0..127, so note 130 shares the count of note 2.
    auto& count = noteHoldCounts[(size_t) (note & 0x7F)];
    const auto held = count;
    // held is the count before this press, so only a press onto a count of 0 starts a voice; the
    // count saturates at maxHoldCount.
    count = juce::jlimit (0, maxHoldCount, held + 1);

    if (held == 0)
        noteOn (note, velocity, patch);
}

void VoicePool::releaseKey (int note)
{
    auto& count = noteHoldCounts[(size_t) (note & 0x7F)];
    // The count never goes below 0, and a release onto a count that is already 0 still calls
    // noteOff.
    count = std::max (count - 1, 0);

    if (count == 0)
        noteOff (note);
}

void VoicePool::releaseAllKeys()
{
    noteHoldCounts.fill (0);

    // Voices go into their release rather than being reset, so their tails still sound.
    for (auto& voice : voices)
        voice.release();
}

//==============================================================================
void VoicePool::noteOn (int note, float velocity, const PresetRecord& patch)
{
    // Released voices that have died away are freed before the choice, so they count as free.
    for (auto& voice : voices)
        if (voice.active && isLetGo (voice) && std::abs (voice.level) < retireLevel)
            voice.reset();

    // The loop stops at the first inactive voice, so stealing only happens when every voice is
    // active.
    SynthVoice* chosen = nullptr;
    SynthVoice* quietestReleased = nullptr;

    for (auto& voice : voices)
    {
        if (! voice.active)
        {
            chosen = &voice;
            break;
        }

        // Strictly smaller only: the first of equally quiet voices wins.
        if (isLetGo (voice)
            && (quietestReleased == nullptr || std::abs (voice.level) < std::abs (quietestReleased->level)))
            quietestReleased = &voice;
    }

    // Example: all voices are active, and voices 3 and 9 are let go with levels 0.2 and 0.05, so
    // voice 9 is stolen.
    if (chosen == nullptr)
        chosen = quietestReleased;

    if (chosen == nullptr)
        return; // every voice is held: the note is dropped

    auto& voice = *chosen;
    // Read before start, so the voice's previous activity and last output survive for the offset
    // below.
    const auto wasStolen = voice.active;
    const auto lastOutput = voice.dcOutput;

    // The amplitude envelope takes the patch times as they are, while env2 and env3 are clamped to
    // fixed ranges; an env3 attack of 0 becomes 0.02.
    voice.ampParameters = { patch.attack, patch.decay, patch.sustain, patch.release };
    voice.env2Parameters = { juce::jlimit (0.001f, 18.0f, patch.env2Attack),
                             juce::jlimit (0.001f, 18.0f, patch.env2Decay),
                             juce::jlimit (0.0f, 1.0f, patch.env2Sustain),
                             juce::jlimit (0.01f, 24.0f, patch.env2Release) };
    voice.env3Parameters = { juce::jlimit (0.02f, 24.0f, patch.env3Attack),
                             juce::jlimit (0.03f, 24.0f, patch.env3Decay),
                             juce::jlimit (0.0f, 1.0f, patch.env3Sustain),
                             juce::jlimit (0.08f, 30.0f, patch.env3Release) };

    voice.start (note, velocity, sampleRate, voiceRandom, patch);

    // The stolen voice's last sample fades out under the new note instead of clicking.
    if (wasStolen)
        voice.stealOffset = juce::jlimit (-0.08f, 0.08f, lastOutput);

    // Pulse width is clamped to 0..1, while cutoff and resonance are stored unclamped.
    voice.pulseWidth = juce::jlimit (0.0f, 1.0f, patch.pulseWidth);
    voice.cutoff = patch.cutoff;
    voice.resonance = patch.resonance;

    if (! patch.unisonRandomPhaseEnabled)
    {
        // The layout uses the patch's unison count, not effectiveUnison, so it fills as many
        // copies as the patch asks for even when the load plays fewer.
        const auto copies = juce::jlimit (1, SynthVoice::maxUnison, patch.unisonVoices);

        if (copies == 1)
        {
            // Only the first copy's phases are zeroed; the other entries keep what they held.
            voice.osc1Phases[0] = 0.0;
            voice.osc2Phases[0] = 0.0;
        }
        else
        {
            for (int i = 0; i < copies; ++i)
            {
                // Copies spread evenly over ±π times the phase width. With 4 copies and width 1,
                // oscillator 1's phases are -π, -π/3, π/3 and π; oscillator 2 takes each phase
                // times 1.37.
                const auto phase = ((double) i / (double) (copies - 1) - 0.5) * twoPi * (double) juce::jlimit (0.0f, 1.0f, patch.unisonPhaseWidth);
                voice.osc1Phases[(size_t) i] = phase;
                voice.osc2Phases[(size_t) i] = 1.37 * phase;
            }
        }
    }
}

void VoicePool::noteOff (int note)
{
    // Every active voice on the note is released, including voices already let go and several
    // voices on the same note.
    for (auto& voice : voices)
        if (voice.active && voice.note == note)
            voice.release();
}

int VoicePool::countActiveVoices() const noexcept
{
    auto count = 0;

    for (const auto& voice : voices)
        count += voice.active ? 1 : 0;

    return count;
}
