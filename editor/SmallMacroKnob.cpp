/*
 * Draws the small rotary control and places its caption and slider. The constructor hides all of
 * JUCE's own rotary drawing, so paint draws the whole dial from the slider's bounds and value, and
 * each value change only triggers a repaint. resized fixes the slider's square below the caption,
 * and paint derives every radius from that square, so the layout must exist before a paint means
 * anything. The arc helper and the colour ramp serve paint's value arc, which is drawn in slices
 * coloured by their position around the turn.
 */
#include "editor/SmallMacroKnob.h"

#include "editor/DialGeometry.h"
#include "editor/JuceVersionCompat.h"

namespace
{
using dialGeometry::pointAtAngle;
// The value arc is cut into this many equal slices of a full turn; at value 0.5, 48 of them are
// drawn.
constexpr int numValueSegments = 96;

juce::Rectangle<float> square (juce::Point<float> centre, float side)
{
    return juce::Rectangle<float> (side, side).withCentre (centre);
}

juce::Colour whiteAt (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}

juce::Colour blackAt (int alpha)
{
    return juce::Colours::black.withAlpha ((juce::uint8) alpha);
}

juce::PathStrokeType roundStroke (float width)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}
} // namespace

SmallMacroKnob::SmallMacroKnob (const juce::String& knobName, juce::Colour knobColour)
    : name (knobName), colour (knobColour)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, whiteAt (0xc7));
    nameLabel.setFont (juceCompat::fontOfHeight (11.2f));

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0, 0.001);
    // Silently: a notification still pending when the attachment has taken over would send
    // this placeholder to the host as the parameter's new value.
    slider.setValue (0.5, juce::dontSendNotification);
    // These three colours are made transparent so the slider stays invisible while still taking
    // drags.
    for (auto id : {juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
                    juce::Slider::thumbColourId})
        slider.setColour (id, juce::Colours::transparentBlack);
    slider.onValueChange = [this] { onKnobSliderValueChange(); };

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (slider);

    // Knobs overlap their neighbours' corners in the editor: only the slider takes the mouse,
    // so a press on the caption or an empty corner reaches whatever lies below.
    setInterceptsMouseClicks (false, true);
    nameLabel.setInterceptsMouseClicks (false, false);
}

SmallMacroKnob::~SmallMacroKnob() = default;

void SmallMacroKnob::onKnobSliderValueChange()
{
    repaint();
}

void SmallMacroKnob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    nameLabel.setBounds (0, 6, w, 16);

    // The slider is a square centred 10 pixels below the knob's middle. For a 70 x 90 knob, side =
    // min(62, 62) = 62, placed at (4, 24), just under the caption's 6 to 22 band.
    const auto side = juce::jmin (h - 28, w - 8);
    slider.setBounds (w / 2 - side / 2, h / 2 + 10 - side / 2, side, side);
}

juce::Path SmallMacroKnob::makeArcPath (juce::Point<float> centre, float radius, float startDegrees, float endDegrees,
                                        int steps)
{
    juce::Path arc;
    arc.startNewSubPath (pointAtAngle (centre, radius, startDegrees));
    // The angle advances evenly, so the arc has steps + 1 points; 90 to 450 degrees in 120 steps
    // moves 3 degrees per segment.
    for (int i = 1; i <= steps; ++i)
        arc.lineTo (
            pointAtAngle (centre, radius, startDegrees + (endDegrees - startDegrees) * (float) i / (float) steps));
    return arc;
}

juce::Colour SmallMacroKnob::knobValueColour (float t) const
{
    const auto light = colour.brighter (0.22f);
    const auto towardCyan = colour.interpolatedWith (juce::Colour (0xff34e0ff), 0.4f);
    const auto towardMint = colour.interpolatedWith (juce::Colour (0xff4ae6b0), 0.34f);

    // The ramp runs from the mint blend at t = 0, through the brightened colour at 0.5, to the
    // cyan blend at 1; t = 0.25 gives the midpoint between mint and light.
    if (t < 0.5f)
        return towardMint.interpolatedWith (light, 2.0f * t);
    return light.interpolatedWith (towardCyan, 2.0f * (t - 0.5f));
}

void SmallMacroKnob::paint (juce::Graphics& g)
{
    // Inside a 4-pixel inset, every radius is a fraction of the width alone, which works because
    // the slider is square. A 62-wide slider gives areaWidth 54, a track radius of 24.3, a body
    // radius of 30.24 and an inner radius of 16.2.
    const auto bounds = slider.getBounds().toFloat();
    const auto areaWidth = juce::jmax (bounds.getWidth() - 8.0f, 0.0f);
    const auto areaHeight = juce::jmax (bounds.getHeight() - 8.0f, 0.0f);
    const juce::Point<float> centre (bounds.getX() + 4.0f + areaWidth * 0.5f, bounds.getY() + 4.0f + areaHeight * 0.5f);

    const auto trackRadius = 0.45f * areaWidth;
    const auto bodyRadius = 0.56f * areaWidth;
    const auto innerRadius = 0.30f * areaWidth;
    const auto v = (float) slider.getValue();

    // Shrunken squares keep their centre, so a knob too small to draw collapses onto it.
    const auto body = square (centre, 2.0f * bodyRadius);

    g.setColour (blackAt (87));
    g.fillEllipse (body.translated (0.0f, 3.0f));

    juce::ColourGradient bodyFill (whiteAt (31), body.getTopLeft(), blackAt (168), body.getBottomRight(), false);
    bodyFill.addColour (0.42, juce::Colour (0xc71c1e2a));
    g.setGradientFill (bodyFill);
    g.fillEllipse (body);

    g.setColour (whiteAt (20));
    g.drawEllipse (square (centre, juce::jmax (2.0f * bodyRadius - 4.0f, 0.0f)), 1.1f);

    // The span from 90 to 450 degrees is one full circle, starting straight below the centre,
    // where both 0 and 1 point.
    const auto track = makeArcPath (centre, trackRadius, 90.0f, 450.0f, 120);
    g.setColour (blackAt (138));
    g.strokePath (track, roundStroke (8.0f));
    g.setColour (whiteAt (17));
    g.strokePath (track, roundStroke (4.8f));

    // The value arc in short segments, each in its own colour, so it shades along its length.
    for (int k = 0; k < numValueSegments && (float) k / (float) numValueSegments < v; ++k)
    {
        const auto start = 90.0f + 360.0f * (float) k / (float) numValueSegments;
        const auto end = 90.0f + 360.0f * juce::jmin (v, (float) (k + 1) / (float) numValueSegments);
        const auto segment = makeArcPath (centre, trackRadius, start, end, 4);
        const auto segmentColour = knobValueColour ((float) k / (float) numValueSegments);

        // A wide, faint stroke under a narrow, near-opaque one gives each slice a soft glow.
        g.setColour (segmentColour.withAlpha ((juce::uint8) 46));
        g.strokePath (segment, roundStroke (9.2f));
        g.setColour (segmentColour.withAlpha ((juce::uint8) 237));
        g.strokePath (segment, roundStroke (4.6f));
    }

    g.setColour (colour.withAlpha ((juce::uint8) 66));
    g.drawEllipse (square (centre, juce::jmax (2.0f * bodyRadius - 16.0f, 0.0f)), 1.1f);

    const auto inner = square (centre, 2.0f * innerRadius);
    juce::ColourGradient innerFill (whiteAt (61), centre.x, centre.y - innerRadius, juce::Colour (0xfa070a12), centre.x,
                                    centre.y + innerRadius, false);
    innerFill.addColour (0.52, juce::Colour (0xf21d212c));
    g.setGradientFill (innerFill);
    g.fillEllipse (inner);

    g.setColour (blackAt (115));
    g.drawEllipse (inner, 2.0f);
    g.setColour (whiteAt (31));
    g.drawEllipse (square (centre, juce::jmax (2.0f * innerRadius - 8.0f, 0.0f)), 1.0f);

    // The pointer shares the value arc's end angle and spans 18% to 78% of the inner radius. A
    // copy one pixel lower is drawn first as its shadow.
    const auto pointerDegrees = 90.0f + 360.0f * v;
    const juce::Line<float> pointer (pointAtAngle (centre, 0.18f * innerRadius, pointerDegrees),
                                     pointAtAngle (centre, 0.78f * innerRadius, pointerDegrees));
    g.setColour (blackAt (87));
    g.drawLine ({pointer.getStart().translated (0.0f, 1.0f), pointer.getEnd().translated (0.0f, 1.0f)}, 2.9f);
    g.setColour (whiteAt (230));
    g.drawLine (pointer, 2.0f);
}
