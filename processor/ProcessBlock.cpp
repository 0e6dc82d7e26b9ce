#include "processor/NimbrelAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

void NimbrelAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto outputChannels = (juce::uint32) std::max (1, getTotalNumOutputChannels());
    engine.prepare ({ newSampleRate, (juce::uint32) std::max (1, maximumExpectedSamplesPerBlock), outputChannels },
                    currentPatch);
}

void NimbrelAudioProcessor::releaseResources()
{
    engine.release();
}

void NimbrelAudioProcessor::resetEngine()
{
    engine.reset (currentPatch);
}

void NimbrelAudioProcessor::applyPatchToEngine()
{
    engine.applyPatch (currentPatch);
}

//==============================================================================
void NimbrelAudioProcessor::handleMidiEvent (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const auto status = data[0] & 0xF0;

    if ((status == 0x90 || status == 0x80) && numBytes >= 3)
    {
        const auto note = data[1] & 0x7F;
        const auto velocity = data[2] & 0x7F;

        if (status == 0x90 && velocity != 0)
            engine.noteOn (note, (float) velocity / 127.0f, currentPatch);
        else
            engine.noteOff (note);
    }
    else if (status == 0xB0 && numBytes >= 2 && (data[1] == 120 || data[1] == 123))
    {
        engine.allNotesOff();
    }
}

void NimbrelAudioProcessor::applyOutputLevel (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto v = readRawParameter (ParamId::output, std::numeric_limits<float>::quiet_NaN());

    if (! std::isfinite (v))
        return;

    const auto levelDb = 33.0f * v - 24.0f;
    const auto gain = levelDb > -100.0f ? std::pow (10.0f, levelDb / 20.0f) : 0.0f;
    buffer.applyGain (gain);
}

void NimbrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    updatePatchFromParameters();

    const auto n = buffer.getNumSamples();
    const auto c = buffer.getNumChannels();

    if (! engine.isPrepared())
    {
        // Nothing is sized or prepared yet: stay silent and leave the engine untouched.
        buffer.clear();
        midi.clear();
        return;
    }

    engine.followMode (readBoolParameter (ParamId::orvastMode, false), currentPatch);

    buffer.clear();

    auto last = 0;

    for (const auto metadata : midi)
    {
        const auto p = juce::jlimit (0, n, metadata.samplePosition);

        if (p > last && c > 0)
        {
            engine.renderStretch (buffer, last, p - last, currentPatch, computeMacroSnapshot());
            last = p;
        }

        handleMidiEvent (metadata.data, metadata.numBytes);
    }

    if (last < n && c > 0)
        engine.renderStretch (buffer, last, n - last, currentPatch, computeMacroSnapshot());

    engine.processEffects (buffer, currentPatch, readEffectAmounts());
    applyOutputLevel (buffer);
    engine.applyModeChangeMuteAndFade (buffer);

    midi.clear();
}
