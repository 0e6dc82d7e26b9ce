#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class NimbrelAudioProcessor;

/** Placeholder for the animated visualiser until it lands: same construction, draws nothing. */
class VisionCore : public juce::Component, public juce::Timer
{
public:
    explicit VisionCore (NimbrelAudioProcessor& processor) : processorRef (processor) { startTimer (33); }
    ~VisionCore() override = default;

    void timerCallback() override {}

private:
    NimbrelAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisionCore)
};
