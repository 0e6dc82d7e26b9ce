#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The large rotary macro control: a ring of 70 ticks over a 292-degree sweep around a dark disc
    with a pointer and the letter-spaced name. A press or drag anywhere on the dial sets the value
    from the pointer's angle (no relative dragging); each press-to-release is one change gesture
    for whatever parameter is attached to `slider`.

    Angles here are degrees clockwise from 3 o'clock in screen coordinates; the sweep runs from
    124 degrees (toward 7 o'clock) through 12 o'clock to 416 degrees (toward 5 o'clock). */
class MacroOrb : public juce::Component
{
public:
    MacroOrb (const juce::String& name, juce::Colour colour);
    ~MacroOrb() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Sets the value from a pointer position in the orb's coordinates. */
    void setValueFromMouse (juce::Point<float> position);

    /** The colour of the tick at relative position t (0 to 1) along the sweep. */
    juce::Colour orbValueColour (float t) const;

    /** Draws text one character at a time from x along the baseline, each character followed by
        its own width plus `spacing`. */
    static void drawLetterSpacedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x,
                                      float baseline, float spacing);

    const juce::String name;
    const juce::Colour colour;

    /** Holds the value (0 to 1, step 0.001) for the parameter attachment; it draws nothing and
        never receives the mouse. */
    juce::Slider slider;

private:
    juce::Rectangle<float> getDialBox() const;

    // Tells the slider's listeners (the attachment) that a drag runs, from press to release.
    std::unique_ptr<juce::Slider::ScopedDragNotification> gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroOrb)
};
