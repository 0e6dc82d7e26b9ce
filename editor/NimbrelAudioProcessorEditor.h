#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/AboutOverlay.h"

#include <memory>

class NimbrelAudioProcessor;

/** The plug-in window. */
class NimbrelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit NimbrelAudioProcessorEditor (NimbrelAudioProcessor& processorToEdit);
    ~NimbrelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The ABOUT button's click: shows the about overlay over the whole editor, on top. */
    void onAboutButtonClick();

private:
    NimbrelAudioProcessor& nimbrel;

public:
    // The about overlay hides itself through these.
    juce::TextButton aboutButton;
    std::unique_ptr<AboutOverlay> aboutOverlay;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbrelAudioProcessorEditor)
};
