/*
 * Returns at once when the buffer has no samples or no channels.
 */
#include "processor/NimbrelAudioProcessor.h"

void NimbrelAudioProcessor::renderVoices (juce::AudioBuffer<float>& view)
{
    if (view.getNumSamples() < 1 || view.getNumChannels() < 1)
        return;
}
