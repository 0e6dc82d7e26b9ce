#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NimbrelAudioProcessorEditor;

/** Placeholder for the about box until it lands. */
class AboutOverlay : public juce::Component
{
public:
    explicit AboutOverlay (NimbrelAudioProcessorEditor& owner) : editor (owner) {}
    ~AboutOverlay() override = default;

    static constexpr const char* tagline = "Pads and slowly changing textures";

private:
    NimbrelAudioProcessorEditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
