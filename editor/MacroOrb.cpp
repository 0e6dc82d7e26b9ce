/*
 * Draws a rotary macro dial and turns presses and drags into absolute values on a hidden slider
 * that holds the parameter value. The constructor makes that slider invisible and blind to the
 * mouse, so every pointer event reaches the orb. mouseDown opens a drag notification, kept in
 * `gesture` until mouseUp, and each press or drag goes through setValueFromMouse, which turns the
 * pointer's angle around the dial centre into 0 to 1. paint reads the slider's value back to light
 * ticks and aim the pointer. getDialBox, derived from the slider bounds that resized sets, is the
 * one geometry that hit testing, value mapping and drawing all share.
 */
#include "editor/MacroOrb.h"

#include "editor/DialGeometry.h"
#include "editor/JuceVersionCompat.h"

#include <cmath>

namespace
{
using dialGeometry::pi;
using dialGeometry::pointAtAngle;
// The sweep starts at 124 degrees and ends at 124 + 292 = 416, which is 56 past a full turn, so a
// 68-degree gap is left at the bottom between 56 and 124.
constexpr float sweepStart = 124.0f;
constexpr float sweepDegrees = 292.0f;
// The ticks include both ends of the sweep, so they sit 292 / 69, about 4.23 degrees, apart.
constexpr int numTicks = 70;

// Bounding square of a circle, the form that drawEllipse and fillEllipse take.
juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return {centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius};
}
} // namespace

MacroOrb::MacroOrb (const juce::String& orbName, juce::Colour orbColour) : name (orbName), colour (orbColour)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Values run 0 to 1 in steps of 0.001, the same range that setValueFromMouse and paint assume.
    slider.setRange (0.0, 1.0, 0.001);
    slider.setValue (0.0, juce::dontSendNotification); // a placeholder until the attachment takes over
    for (auto id : {juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
                    juce::Slider::thumbColourId})
        slider.setColour (id, juce::Colours::transparentBlack);

    // Every mouse event is the orb's: it maps positions to values itself.
    slider.setInterceptsMouseClicks (false, false);
    // Any value change redraws the dial, including changes the attachment pushes from the host.
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

MacroOrb::~MacroOrb() = default;

void MacroOrb::mouseDown (const juce::MouseEvent& event)
{
    // Hosts record touch automation only inside a gesture: one runs from press to release.
    gesture.reset();
    // The reset above ends any open gesture before a new one begins; plain assignment would
    // construct the new notification before destroying the old one.
    gesture = std::make_unique<juce::Slider::ScopedDragNotification> (slider);
    setValueFromMouse (event.position);
}

void MacroOrb::mouseDrag (const juce::MouseEvent& event)
{
    setValueFromMouse (event.position);
}

void MacroOrb::mouseUp (const juce::MouseEvent&)
{
    // Destroying the notification ends the gesture the press began.
    gesture.reset();
}

juce::Rectangle<float> MacroOrb::getDialBox() const
{
    // The slider bounds inset by 8 on each side; the width of this box sets every ring radius in
    // paint.
    return slider.getBounds().toFloat().reduced (8.0f);
}

bool MacroOrb::hitTest (int x, int y)
{
    const auto dial = getDialBox();
    // Accepts points out to r0 + 56, past the outer shadow ring (radius r0 + 47, 8 wide), so
    // clicks in the corners outside it fall through to whatever lies beneath.
    return dial.getCentre().getDistanceFrom ({(float) x, (float) y}) <= 0.37f * dial.getWidth() + 56.0f;
}

void MacroOrb::resized()
{
    // The dial side is the smaller dimension minus 84, held to 120..238. For a 450 by 390 orb that
    // is 306, so it is clamped to 238 and centred.
    const auto side = juce::jlimit (120, 238, juce::jmin (getWidth(), getHeight()) - 84);
    slider.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2, side, side);
}

void MacroOrb::setValueFromMouse (juce::Point<float> position)
{
    const auto offset = position - getDialBox().getCentre();
    // Within 12 px of the centre the angle swings wildly with tiny moves, so such a press leaves
    // the value unchanged.
    if (std::sqrt (offset.x * offset.x + offset.y * offset.y) < 12.0f)
        return;

    // With screen y pointing down, atan2 gives clockwise angles from 3 o'clock in -180..180; the
    // next step wraps them into 0..360.
    auto degrees = std::atan2 (offset.y, offset.x) * 180.0f / pi;
    if (degrees < 0.0f)
        degrees += 360.0f;
    // Angles 0..56 become 360..416, inside the end of the sweep, while the gap 56..124 becomes
    // 416..484 and clamps to 1. Straight down: 90 becomes 450, and (450 - 124) / 292 = 1.12,
    // clamped to 1. At 12 o'clock: 270 gives 146 / 292 = 0.5.
    if (degrees < sweepStart)
        degrees += 360.0f; // the gap at the bottom belongs to the end of the sweep

    // Synchronous notification, so onValueChange and the slider's listeners run before this
    // returns.
    slider.setValue (juce::jlimit (0.0f, 1.0f, (degrees - sweepStart) / sweepDegrees), juce::sendNotificationSync);
}

juce::Colour MacroOrb::orbValueColour (float t) const
{
    static constexpr juce::uint32 fluxStops[] = {0xff28d2bc, 0xff3ec4ff, 0xff3092ee, 0xff41dcff, 0xff7aeea8};
    static constexpr juce::uint32 otherStops[] = {0xff54e084, 0xff3ec4ff, 0xff3092ee, 0xff41dcff, 0xff23ecd2};
    // Five-stop gradient; the name FLUX picks its own set, and any other name picks the second.
    const auto* stops = name == "FLUX" ? fluxStops : otherStops;

    t = juce::jlimit (0.0f, 1.0f, t);
    // Picks which quarter of the sweep t lies in, and f is the position within it. For t = 0.6:
    // quarter 2, f = 0.4, so 40% of the way from stops[2] to stops[3]. At t = 1, quarter 3 with f
    // = 1 gives stops[4], so the index never passes 4.
    const auto quarter = t < 0.25f ? 0 : t < 0.5f ? 1 : t < 0.75f ? 2 : 3;
    const auto f = juce::jlimit (0.0f, 1.0f, (t - (float) quarter / 4.0f) * 4.0f);
    return juce::Colour (stops[quarter]).interpolatedWith (juce::Colour (stops[quarter + 1]), f);
}

void MacroOrb::drawLetterSpacedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x,
                                     float baseline, float spacing)
{
    for (auto character : text)
    {
        const auto glyph = juce::String::charToString (character);
        juce::GlyphArrangement line;
        // Each character is laid out on its own at the current x; the advance after the last one
        // goes unused.
        line.addLineOfText (font, glyph, x, baseline);
        line.draw (g);
        x += juceCompat::stringWidth (font, glyph) + spacing;
    }
}

void MacroOrb::paint (juce::Graphics& g)
{
    const auto dial = getDialBox();
    const auto centre = dial.getCentre();
    const auto w = dial.getWidth();
    const auto v = (float) slider.getValue();

    // r0 is the disc radius. rA..rB (r0 + 36 to r0 + 48) is the tick band, and rM (r0 + 42) is the
    // track's centreline, running through the middle of that band.
    const auto r0 = 0.37f * w;
    const auto rA = r0 + 36.0f;
    const auto rB = rA + 12.0f;
    const auto rM = r0 + 42.0f;
    // Ticks lit for value v: v = 0.5 lights 35, and 70v = 2.5 lights 3, because halves round
    // upward here.
    const auto lit = juce::jlimit (0, numTicks, juceCompat::roundHalfAwayFromZero (70.0f * v));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
    g.drawEllipse (circle (centre, rM + 5.0f), 8.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0e));
    g.drawEllipse (circle (centre, rM + 2.0f), 1.2f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x57));
    g.drawEllipse (circle (centre, rA - 14.0f), 3.0f);

    // addCentredArc measures from 12 o'clock: the sweep's 124 to 416 degrees are 214 to 506 there.
    juce::Path track;
    // Clockwise arc from 214 to 506 degrees, measured from 12 o'clock.
    track.addCentredArc (centre.x, centre.y, rM, rM, 0.0f, 214.0f * pi / 180.0f, 506.0f * pi / 180.0f, true);
    const auto trackStroke = [] (float thickness)
    { return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x6b));
    // A dark wide stroke under a faint narrower one, so the track reads as a groove.
    g.strokePath (track, trackStroke (17.0f));
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.strokePath (track, trackStroke (12.8f));

    for (int i = 0; i < numTicks; ++i)
    {
        // Tick i's angle along the sweep: i = 0 gives 124 and i = 69 gives 416.
        const auto degrees = sweepStart + (float) i * sweepDegrees / (float) (numTicks - 1);
        // Every eighth tick (0, 8, … 64) is major; minor ticks are shortened by 0.8 at each end.
        const auto major = i % 8 == 0;
        const auto inset = major ? 0.0f : 0.8f;
        const juce::Line<float> tick (pointAtAngle (centre, rA + inset, degrees),
                                      dialGeometry::pointAtAngle (centre, rB - inset, degrees));
        // Colour comes from the tick's own place on the sweep, not from the value, so lit ticks
        // show the gradient only up to the value.
        const auto tickColour = orbValueColour ((float) i / (float) (numTicks - 1));

        if (i < lit)
        {
            // Lit ticks get a faint wide halo under the strong core line drawn after this branch;
            // unlit ticks get only a faint core.
            g.setColour (tickColour.withAlpha ((juce::uint8) 0x2e));
            g.drawLine (tick, major ? 9.0f : 7.4f);
            g.setColour (tickColour.withAlpha ((juce::uint8) 0xfa));
        }
        else
        {
            g.setColour (tickColour.withAlpha ((juce::uint8) 0x3d));
        }
        g.drawLine (tick, major ? 3.6f : 2.8f);
    }

    const auto disc = circle (centre, r0);
    juce::ColourGradient discFill (juce::Colours::white.withAlpha ((juce::uint8) 0x38), disc.getTopLeft(),
                                   juce::Colour (0xfa080c17), disc.getBottomRight(), false);
    discFill.addColour (0.45, juce::Colour (0xf21c2334));
    g.setGradientFill (discFill);
    g.fillEllipse (disc);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x7a));
    g.drawEllipse (disc, 2.5f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x47));
    g.drawEllipse (circle (centre, r0 - 5.0f), 1.8f);

    // Inner disc of radius r0 - 10, its side held at zero or above so a very small dial can't give
    // a negative rectangle.
    const auto innerSide = juce::jmax (2.0f * r0 - 20.0f, 0.0f);
    const juce::Rectangle<float> inner (centre.x - (r0 - 10.0f), centre.y - (r0 - 10.0f), innerSide, innerSide);
    juce::ColourGradient innerFill (juce::Colours::white.withAlpha ((juce::uint8) 0x2e), inner.getCentreX(),
                                    inner.getY(), juce::Colour (0xfa070c18), inner.getCentreX(), inner.getBottom(),
                                    false);
    innerFill.addColour (0.55, juce::Colour (0xf5111b2a));
    g.setGradientFill (innerFill);
    g.fillEllipse (inner);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.drawEllipse (inner, 1.0f);

    // The inverse of setValueFromMouse: v = 0.5 gives 270 degrees, which is 12 o'clock.
    const auto pointerDegrees = sweepStart + sweepDegrees * v;
    const juce::Line<float> pointer (pointAtAngle (centre, 0.52f * r0, pointerDegrees),
                                     pointAtAngle (centre, 0.88f * r0, pointerDegrees));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    // A shadow 1 px lower and wider, drawn before the pointer itself.
    g.drawLine ({pointer.getStart().translated (0.0f, 1.0f), pointer.getEnd().translated (0.0f, 1.0f)}, 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    g.drawLine (pointer, 3.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
    g.drawEllipse (circle (centre, r0 + 14.0f), 1.1f);

    // The name: as large as fits 90% of the text box, never below 24 (a longer name overflows).
    const juce::Rectangle<float> textBox (inner.getX() + 8.0f, inner.getY() + 1.0f,
                                          juce::jmax (innerSide - 16.0f, 0.0f), innerSide);
    // Steps down one point at a time from 31 until the name fits 90% of the box or 24 is reached.
    auto fontHeight = 31.0f;
    while (fontHeight > 24.0f &&
           juceCompat::stringWidth (juceCompat::fontOfHeight (fontHeight), name) > 0.9f * textBox.getWidth())
        fontHeight -= 1.0f;
    const auto font = juceCompat::fontOfHeight (fontHeight);

    constexpr float spacing = 2.4f;
    // The run's width is the sum of the glyph widths plus one spacing between each pair, so a
    // four-letter name has three gaps. The emptiness check keeps an empty name at 0 rather than
    // -spacing.
    auto total = 0.0f;
    for (auto character : name)
        total += juceCompat::stringWidth (font, juce::String::charToString (character));
    if (name.isNotEmpty())
        total += spacing * (float) (name.length() - 1);

    g.setColour (juce::Colour (0xe080f2e0));
    // Starts half the run's width left of the box centre, with the baseline 0.34 of the font
    // height below the centre line.
    drawLetterSpacedText (g, name, font, textBox.getCentreX() - total * 0.5f, textBox.getCentreY() + 0.34f * fontHeight,
                          spacing);
}
