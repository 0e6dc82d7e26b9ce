#include "processor/NimbrelAudioProcessor.h"

// Stand-in until the engine lands: the instrument is silent.

void NimbrelAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void NimbrelAudioProcessor::releaseResources()
{
}

void NimbrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    updatePatchFromParameters();
    buffer.clear();
    midi.clear();
}

void NimbrelAudioProcessor::resetEngine()
{
}

void NimbrelAudioProcessor::applyPatchToEngine()
{
}
