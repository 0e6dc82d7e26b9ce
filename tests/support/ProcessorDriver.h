#pragma once

#include "processor/NimbrelAudioProcessor.h"
#include "support/BufferChecks.h"

#include <cmath>
#include <vector>

/** Small helpers for driving a processor the way a host does: plain parameter values,
    MIDI at sample positions, blocks rendered into a fresh stereo buffer. */
namespace driver
{
/** The fixed millisecond counter that the tests give resetEngine and prepareToPlay. */
inline juce::uint32 fixedMillisecondCounter() noexcept
{
    return 0x00C0FFEEu;
}

/** Sets a host parameter to a plain (unnormalised) value. */
inline void setParameter (NimbrelAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Puts a processor on the default record with every host parameter at its default and a
    fixed voice seed, whatever preset its construction selected. Call before prepareToPlay. */
inline void resetToDefaultSound (NimbrelAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    processor.currentPatch = PresetRecord {};
    processor.engine.voicePool.voiceRandom.setSeed (1);
    processor.resetEngine();
    processor.applyPatchToEngine();
}

inline juce::MidiMessage noteOnMessage (int note, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

inline juce::MidiMessage noteOffMessage (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

inline juce::MidiMessage controllerMessage (int controller, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, controller, 0);
}

/** Renders one block of numSamples with the given MIDI (which the processor clears). */
inline juce::AudioBuffer<float> renderBlock (NimbrelAudioProcessor& processor, int numSamples,
                                             juce::MidiBuffer midi = {}, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    processor.processBlock (buffer, midi);
    return buffer;
}

/** Renders numBlocks blocks and returns the left and right channels joined end to end. */
inline std::vector<std::vector<float>> renderBlocks (NimbrelAudioProcessor& processor, int numBlocks, int blockSize)
{
    std::vector<std::vector<float>> channels (2);

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto block = renderBlock (processor, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            channels[(size_t) ch].insert (channels[(size_t) ch].end(), block.getReadPointer (ch),
                                          block.getReadPointer (ch) + blockSize);
    }

    return channels;
}

inline double rms (const std::vector<float>& samples, size_t from = 0, size_t to = (size_t) -1)
{
    to = std::min (to, samples.size());

    if (to <= from)
        return 0.0;

    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += (double) samples[i] * (double) samples[i];

    return std::sqrt (sum / (double) (to - from));
}

inline float peak (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    auto largest = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        largest = std::max (largest, buffer.getMagnitude (ch, startSample, numSamples));

    return largest;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    return allSamplesFinite (buffer);
}
} // namespace driver
