#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class NimbrelAudioProcessor;

/** The plug-in window. */
class NimbrelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit NimbrelAudioProcessorEditor (NimbrelAudioProcessor& processorToEdit);
    ~NimbrelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    NimbrelAudioProcessor& nimbrel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbrelAudioProcessorEditor)
};
