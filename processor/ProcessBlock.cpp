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
    else if (isAllSoundOff (data, numBytes))
    {
        engine.allSoundOff();
    }
    else if (status == 0xB0 && numBytes >= 2 && data[1] == 123)
    {
        engine.allNotesOff();
    }
}

bool NimbrelAudioProcessor::isAllSoundOff (const juce::uint8* data, int numBytes) noexcept
{
    return data != nullptr && numBytes >= 2 && (data[0] & 0xF0) == 0xB0 && data[1] == 120;
}

void NimbrelAudioProcessor::applyOutputLevel (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto v = readRawParameter (ParamId::output, std::numeric_limits<float>::quiet_NaN());

    if (! std::isfinite (v))
        return;

    // The power only when the control has moved: the same value gives the same gain.
    if (v != outputLevelValue)
    {
        const auto levelDb = 33.0f * v - 24.0f;
        outputLevelGain = levelDb > -100.0f ? std::pow (10.0f, levelDb / 20.0f) : 0.0f;
        outputLevelValue = v;
    }

    buffer.applyGain (outputLevelGain);
}

int NimbrelAudioProcessor::renderPiece (juce::AudioBuffer<float>& buffer, int start, int end,
                                        juce::MidiBufferIterator& nextEvent, juce::MidiBufferIterator lastEvent)
{
    const auto n = buffer.getNumSamples();
    const auto c = buffer.getNumChannels();
    auto last = start;

    for (; nextEvent != lastEvent; ++nextEvent)
    {
        const auto metadata = *nextEvent;
        const auto p = juce::jlimit (0, n, metadata.samplePosition);

        // Events at the block's end (or past it) belong to its last piece.
        if (p >= end && end < n)
            break;

        if (p > last && c > 0)
        {
            engine.renderStretch (buffer, last, p - last, currentPatch, computeMacroSnapshot());
            last = p;
        }

        // All sound off ends the piece where it stands: what was rendered before it goes
        // through the effects first, so nothing of it is left in their memories.
        if (isAllSoundOff (metadata.data, metadata.numBytes) && last > start)
        {
            finishPiece (buffer, start, last);
            return last;
        }

        handleMidiEvent (metadata.data, metadata.numBytes);
    }

    if (last < end && c > 0)
        engine.renderStretch (buffer, last, end - last, currentPatch, computeMacroSnapshot());

    finishPiece (buffer, start, end);
    return end;
}

void NimbrelAudioProcessor::finishPiece (juce::AudioBuffer<float>& buffer, int start, int end)
{
    // Refers to the block's own channels: no copy, and no allocation below 32 channels.
    juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, end - start);
    engine.processEffects (piece, currentPatch, readEffectAmounts());
    applyOutputLevel (piece);
    engine.applyModeChangeMuteAndFade (piece);
}

void NimbrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    updatePatchFromParameters();

    const auto n = buffer.getNumSamples();

    if (! engine.isPrepared())
    {
        // Nothing is sized or prepared yet: stay silent and leave the engine untouched.
        buffer.clear();
        midi.clear();
        return;
    }

    engine.followMode (readBoolParameter (ParamId::orvastMode, false), currentPatch);

    buffer.clear();

    // A block longer than the prepared size is rendered in pieces no longer than it, each
    // through every stage, so the effects never see more samples than they were prepared for.
    const auto pieceSize = std::max (1, engine.getMaximumBlockSize());
    auto nextEvent = midi.cbegin();
    auto start = 0;

    do
    {
        start = renderPiece (buffer, start, std::min (n, start + pieceSize), nextEvent, midi.cend());
    } while (start < n);

    midi.clear();
}
