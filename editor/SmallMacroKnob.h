#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small rotary control: a caption above a dark disc whose value shows as an arc shading
    from the knob's colour around a full turn, with a pointer. The slider takes the mouse with
    JUCE's own rotary drag and holds the value; the knob draws everything that is seen. Only the
    slider takes the mouse: the caption and the empty corners let it through to what lies below.

    Angles here are degrees from the positive x axis toward the positive y axis: 90 is straight
    below the centre, and both 0 and 1 point there. */
class SmallMacroKnob : public juce::Component
{
public:
    SmallMacroKnob (const juce::String& name, juce::Colour colour);
    ~SmallMacroKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** An open polyline from the point at startDegrees, in `steps` straight segments, to the point
        at endDegrees on the circle of the given radius. */
    static juce::Path makeArcPath (juce::Point<float> centre, float radius, float startDegrees, float endDegrees,
                                   int steps);

    /** The value arc's colour at fraction t of a full turn. */
    juce::Colour knobValueColour (float t) const;

    const juce::String name;
    const juce::Colour colour;

    /** Holds the value (0 to 1, step 0.001) for the parameter attachment and takes the mouse. */
    juce::Slider slider;

private:
    void onKnobSliderValueChange();

    juce::Label nameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallMacroKnob)
};
