#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class NimbrelAudioProcessorEditor;

/** The about box: a layer over the whole editor that dims it and shows a centred panel with the
    product's name, maker, version and build, three more rows and a Close button. Close, or a
    release anywhere outside the panel, hides it; while shown it takes every click. It reads and
    changes nothing in the processor. The panel scales with the editor, 0.85 to 1.35 of its
    design size; the text does not. */
class AboutOverlay : public juce::Component
{
public:
    explicit AboutOverlay (NimbrelAudioProcessorEditor& editor);
    ~AboutOverlay() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The panel in the overlay's coordinates. */
    juce::Rectangle<int> getPanelBounds() const;
    /** The seven text rows' rectangles, top to bottom, in the overlay's coordinates: inside the
        panel, above the strip that holds Close. */
    std::vector<juce::Rectangle<int>> getTextRowBounds() const;

    /** Hides the overlay and brings the editor's ABOUT button to the front. */
    void onAboutCloseButtonClick();

    /** The product's tagline, shown in the panel (and, letter-spaced, under the editor's title). */
    static const char* const tagline;

    juce::TextButton& getCloseButton() { return closeButton; }

private:
    float getScale() const;

    NimbrelAudioProcessorEditor& editor;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
