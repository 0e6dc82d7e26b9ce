/*
 * Picks and starts a pooled voice for each note-on and releases voices on note-off. A note-on
 * first frees let-go voices that have fallen below retireLevel. It then takes the first inactive
 * voice, otherwise steals the quietest let-go one, otherwise drops the note. The patch's envelope
 * settings are copied onto the voice before start reads them. The steal fade, pulse width, cutoff,
 * resonance and fixed unison phases are set after start, which would otherwise overwrite them.
 */
#include "processor/NimbrelAudioProcessor.h"

#include "engine/Phase.h"

#include <cmath>

namespace
{
// Absolute level below which a let-go voice counts as silent and is freed.
constexpr float retireLevel = 0.00045f;

bool isLetGo (const SynthVoice& voice) noexcept
{
    // A voice counts as let go once it is released or its gate is closed.
    return voice.released || ! voice.gate;
}
} // namespace

void NimbrelAudioProcessor::noteOn (int note, float velocity)
{
    // Released voices that have died away are freed before the choice, so they count as free.
    for (auto& voice : voices)
        if (voice.active && isLetGo (voice) && std::abs (voice.level) < retireLevel)
            voice.reset();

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

    if (chosen == nullptr)
        chosen = quietestReleased;

    if (chosen == nullptr)
        return; // every voice is held: the note is dropped

    auto& voice = *chosen;
    // Both are read before start, which sets active to true and zeroes dcOutput through
    // clearSignalState.
    const auto wasStolen = voice.active;
    const auto lastOutput = voice.dcOutput;

    const auto& patch = currentPatch;
    voice.ampParameters = { patch.attack, patch.decay, patch.sustain, patch.release };
    // Clamped here, before start applies its own scaling to the amp and third envelopes.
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

    // Set after start, because clearSignalState resets the pulse width to 0.5.
    voice.pulseWidth = juce::jlimit (0.0f, 1.0f, patch.pulseWidth);
    voice.cutoff = patch.cutoff;
    voice.resonance = patch.resonance;

    // Fixed phases spread the copies evenly across ±π × unisonPhaseWidth. For example, 5 copies at
    // width 1 give -π, -π/2, 0, π/2 and π, and osc2 takes 1.37× each. Copies past the count keep
    // their random start phases.
    if (! patch.unisonRandomPhaseEnabled)
    {
        const auto copies = juce::jlimit (1, SynthVoice::maxUnison, patch.unisonVoices);

        // A single copy starts at phase 0, which also avoids dividing by copies - 1.
        if (copies == 1)
        {
            voice.osc1Phases[0] = 0.0;
            voice.osc2Phases[0] = 0.0;
        }
        else
        {
            for (int i = 0; i < copies; ++i)
            {
                const auto phase = ((double) i / (double) (copies - 1) - 0.5) * twoPi * (double) juce::jlimit (0.0f, 1.0f, patch.unisonPhaseWidth);
                voice.osc1Phases[(size_t) i] = phase;
                voice.osc2Phases[(size_t) i] = 1.37 * phase;
            }
        }
    }
}

void NimbrelAudioProcessor::noteOff (int note)
{
    // Releases every active voice on that note, including more than one if the note was started
    // twice.
    for (auto& voice : voices)
        if (voice.active && voice.note == note)
            voice.release();
}
