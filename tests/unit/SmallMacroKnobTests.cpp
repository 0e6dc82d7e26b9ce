/*
 * Checks the small rotary macro knob: its slider layout below the caption, the geometry and
 * colours it paints, and how it answers mouse drags and host changes. A recording graphics context
 * captures paint calls as steps. These are compared with paths built here from makeArcPath and the
 * same stroke style, which pins exact angles, radii, widths and alphas. Angles are in degrees with
 * y pointing down, so 90 is straight below the centre, and the value arc and pointer turn through
 * 90 + 360 × value. A knob with tiny or zero bounds must still paint finite geometry, and a
 * rendered image is probed for lit pixels.
 */
#include <gtest/gtest.h>

#include "editor/SmallMacroKnob.h"
#include "support/MouseDriver.h"
#include "support/ParameterTestState.h"
#include "support/PixelProbe.h"
#include "support/RecordingGraphicsContext.h"

#include <cmath>

namespace
{
using Steps = std::vector<RecordedStep>;

constexpr float pi = 3.1415927f;

struct KnobFixture
{
    // The default 80 × 100 size gives the slider (4, 24, 72, 72) that most tests assume, with its
    // drawing area centred at (40, 60).
    explicit KnobFixture (int width = 80, int height = 100, juce::uint32 colour = 0xff50aaf5)
        : knob ("HUE", juce::Colour (colour))
    {
        knob.setBounds (0, 0, width, height);
        knob.setVisible (true);
    }

    Steps paintAt (double value)
    {
        // Set without notification, so only the painted state changes and no listener or
        // attachment hears it.
        knob.slider.setValue (value, juce::dontSendNotification);
        return RecordingGraphicsContext::recordPaint (knob);
    }

    SmallMacroKnob knob;
};

// The value-arc segments: each is stroked last in its colour at alpha 237.
std::vector<RecordedStep> valueSegments (const Steps& steps)
{
    std::vector<RecordedStep> segments;
    for (const auto& s : steps)
        if (s.fill.isColour() && s.fill.colour.getAlpha() == 237)
            segments.push_back (s);
    return segments;
}

juce::Path roundStroke (const juce::Path& path, float width)
{
    juce::Path stroke;
    // Uses the same curved joints and rounded ends as the knob's strokes, so an expected centre
    // line becomes the outline the recorder captured.
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, path, {}, 1.0f);
    return stroke;
}
} // namespace

TEST (SmallMacroKnob, SliderIsTheSquareBelowTheCaption)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> slider;
    };
    // All three cases fit side = min(width, height − 24) − 4, centred across, at y 24. For
    // example, 80 × 100 gives min(80, 76) − 4 = 72 at x = (80 − 72) / 2 = 4.
    for (const auto& c : {Case{80, 100, {4, 24, 72, 72}}, Case{72, 82, {9, 24, 54, 54}}, Case{80, 90, {9, 24, 62, 62}}})
    {
        KnobFixture knob (c.width, c.height);
        EXPECT_EQ (knob.knob.slider.getBounds(), c.slider) << c.width << " x " << c.height;
    }
}

TEST (SmallMacroKnob, ValueArcIsUpTo96SegmentsEndingAtTheValue)
{
    KnobFixture knob;
    const juce::Point<float> centre (40.0f, 60.0f); // slider (4, 24, 72, 72) shrunk by 4
    // The arc radius is 0.45 of the 64-pixel area, 28.8.
    const auto r = 0.45f * 64.0f;

    struct Case
    {
        double value;
        size_t segments;
    };
    // Segments = ceil(value × 96), each 3.75 degrees: 0.001 × 96 = 0.096 gives 1, and 0.3 × 96 =
    // 28.8 gives 29.
    for (const auto& c : {Case{0.0, 0}, Case{0.001, 1}, Case{0.3, 29}, Case{0.5, 48}, Case{1.0, 96}})
        EXPECT_EQ (valueSegments (knob.paintAt (c.value)).size(), c.segments) << c.value;

    // At 0.3 the last segment is short: from 28/96 of a turn to 198 degrees, in four steps, in the colour of 28/96.
    const auto segments = valueSegments (knob.paintAt (0.3));
    // Segment 28 starts at 90 + 28 × 3.75 = 195 and is cut at 90 + 0.3 × 360 = 198 instead of
    // running on to 198.75.
    const auto& last = segments.back();
    EXPECT_EQ (last.fill.colour, knob.knob.knobValueColour (28.0f / 96.0f).withAlpha ((juce::uint8) 237));
    EXPECT_TRUE (pathsMatch (last.devicePath(),
                             roundStroke (SmallMacroKnob::makeArcPath (centre, r, 90.0f + 105.0f, 198.0f, 4), 4.6f)));

    // At 0.5 the 48th ends straight above the centre.
    const auto half = valueSegments (knob.paintAt (0.5));
    // Segment 47 runs from 90 + 47 × 3.75 = 266.25 to 270, and 270 degrees is straight up with y
    // pointing down.
    EXPECT_TRUE (pathsMatch (half.back().devicePath(),
                             roundStroke (SmallMacroKnob::makeArcPath (centre, r, 90.0f + 176.25f, 270.0f, 4), 4.6f)));
}

TEST (SmallMacroKnob, MakeArcPathIsAnOpenPolylineOfItsSteps)
{
    // Two steps give three points, at 90, 135 and 180 degrees, each at centre + r·(cos, sin); the
    // path is never closed.
    const auto arc = SmallMacroKnob::makeArcPath ({10.0f, 20.0f}, 5.0f, 90.0f, 180.0f, 2);
    juce::Path expected;
    expected.startNewSubPath (10.0f + 5.0f * std::cos (pi / 2.0f), 25.0f);
    expected.lineTo (10.0f + 5.0f * std::cos (0.75f * pi), 20.0f + 5.0f * std::sin (0.75f * pi));
    expected.lineTo (5.0f, 20.0f + 5.0f * std::sin (pi));
    EXPECT_TRUE (pathsMatch (arc, expected, 1.0e-4f));
}

TEST (SmallMacroKnob, PointerPointsDownAtBothEndsAndUpHalfway)
{
    KnobFixture knob;
    struct Case
    {
        double value;
        float degrees;
    };
    // The pointer turns through 90 + 360 × value, so 0 and 1 both point down, 0.5 points up and
    // 0.25 points left.
    for (const auto& c : {Case{0.0, 90.0f}, Case{1.0, 90.0f}, Case{0.5, 270.0f}, Case{0.25, 180.0f}})
    {
        const auto steps = knob.paintAt (c.value);
        // The pointer is the last thing painted, in white at alpha 230.
        const auto& pointer = steps.back();
        ASSERT_EQ (pointer.fill.colour, juce::Colours::white.withAlpha ((juce::uint8) 230));
        EXPECT_NEAR (directionFrom ({40.0f, 60.0f}, pointer), c.degrees, 0.01f) << c.value;

        // q = 0.30 × 64 = 19.2, so the pointer spans 0.18q to 0.78q from the centre, about 3.5 to
        // 15 pixels, at width 2.
        const auto q = 0.30f * 64.0f;
        const auto theta = (90.0f + 360.0f * (float) c.value) * pi / 180.0f;
        const juce::Point<float> direction (std::cos (theta), std::sin (theta));
        juce::Path expected;
        expected.addLineSegment ({juce::Point<float> (40.0f, 60.0f) + direction * (0.18f * q),
                                  juce::Point<float> (40.0f, 60.0f) + direction * (0.78f * q)},
                                 2.0f);
        EXPECT_TRUE (pathsMatch (pointer.devicePath(), expected));
    }
}

TEST (SmallMacroKnob, ValueColourRunsFromMintThroughTheLightColourTowardCyan)
{
    KnobFixture knob;
    const auto colour = juce::Colour (0xff50aaf5);
    const auto light = juce::Colour (0xff6fb9f6);
    const auto start = colour.interpolatedWith (juce::Colour (0xff4ae6b0), 0.34f);
    const auto end = colour.interpolatedWith (juce::Colour (0xff34e0ff), 0.4f);

    // The light colour is the knob colour brightened by 0.22. The value colour runs linearly from
    // start to light over 0 to 0.5 and from light to end over 0.5 to 1, so 0.25 and 0.75 are
    // midpoints.
    EXPECT_EQ (colour.brighter (0.22f), light);
    EXPECT_EQ (knob.knob.knobValueColour (0.0f), start);
    EXPECT_EQ (knob.knob.knobValueColour (0.5f), light);
    EXPECT_EQ (knob.knob.knobValueColour (1.0f), end);
    EXPECT_EQ (knob.knob.knobValueColour (0.25f), start.interpolatedWith (light, 0.5f));
    EXPECT_EQ (knob.knob.knobValueColour (0.75f), light.interpolatedWith (end, 0.5f));
}

TEST (SmallMacroKnob, PaintDrawsItsTenStepsInOrder)
{
    KnobFixture knob (72, 82, 0xff58dac4);
    // 0.02 × 96 = 1.92 gives two segments: 90 to 93.75, then 93.75 to 90 + 7.2 = 97.2.
    const auto actual = knob.paintAt (0.02);

    // Slider (9, 24, 54, 54): area 46 wide, centre (36, 51); value 0.02 is two segments.
    const juce::Point<float> c (36.0f, 51.0f);
    // R = 25.76 for the body, r = 20.7 for the arcs and q = 13.8 for the inner cap.
    const auto r = 0.45f * 46.0f, R = 0.56f * 46.0f, q = 0.30f * 46.0f;
    const auto at = [] (juce::Colour colour, int alpha) { return colour.withAlpha ((juce::uint8) alpha); };
    const auto white = juce::Colours::white, black = juce::Colours::black;
    const auto stroke = [] (float width)
    { return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

    const auto expected = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            g.setColour (at (black, 87));
            // Drop shadow: the body circle shifted 3 pixels down.
            g.fillEllipse (c.x - R, c.y - R + 3.0f, 2.0f * R, 2.0f * R);
            juce::ColourGradient body (at (white, 31), c.x - R, c.y - R, at (black, 168), c.x + R, c.y + R, false);
            body.addColour (0.42, juce::Colour (0xc71c1e2a));
            g.setGradientFill (body);
            g.fillEllipse (c.x - R, c.y - R, 2.0f * R, 2.0f * R);
            g.setColour (at (white, 20));
            g.drawEllipse (c.x - R + 2.0f, c.y - R + 2.0f, 2.0f * R - 4.0f, 2.0f * R - 4.0f, 1.1f);

            // The track is a full turn from 90 to 450 degrees in 120 steps, stroked dark and wide,
            // then faint and narrower.
            const auto track = SmallMacroKnob::makeArcPath (c, r, 90.0f, 450.0f, 120);
            g.setColour (at (black, 138));
            g.strokePath (track, stroke (8.0f));
            g.setColour (at (white, 17));
            g.strokePath (track, stroke (4.8f));

            for (int k = 0; k < 2; ++k)
            {
                // Each segment is stroked twice in the colour of its start fraction k / 96: first
                // a 9.2-wide glow at alpha 46, then the 4.6-wide line at 237.
                const auto segment = SmallMacroKnob::makeArcPath (c, r, 90.0f + 3.75f * (float) k,
                                                                  k == 0 ? 93.75f : 90.0f + 360.0f * 0.02f, 4);
                const auto colour = knob.knob.knobValueColour ((float) k / 96.0f);
                g.setColour (at (colour, 46));
                g.strokePath (segment, stroke (9.2f));
                g.setColour (at (colour, 237));
                g.strokePath (segment, stroke (4.6f));
            }

            // The ring uses the knob's own colour at a low alpha.
            g.setColour (juce::Colour (0x4258dac4));
            g.drawEllipse (c.x - R + 8.0f, c.y - R + 8.0f, 2.0f * R - 16.0f, 2.0f * R - 16.0f, 1.1f);
            juce::ColourGradient inner (at (white, 61), c.x, c.y - q, juce::Colour (0xfa070a12), c.x, c.y + q, false);
            inner.addColour (0.52, juce::Colour (0xf21d212c));
            g.setGradientFill (inner);
            g.fillEllipse (c.x - q, c.y - q, 2.0f * q, 2.0f * q);
            g.setColour (at (black, 115));
            g.drawEllipse (c.x - q, c.y - q, 2.0f * q, 2.0f * q, 2.0f);
            g.setColour (at (white, 31));
            g.drawEllipse (c.x - q + 4.0f, c.y - q + 4.0f, 2.0f * q - 8.0f, 2.0f * q - 8.0f, 1.0f);

            const auto theta = (90.0f + 360.0f * 0.02f) * pi / 180.0f;
            const juce::Point<float> d (std::cos (theta), std::sin (theta));
            const auto p0 = c + d * (0.18f * q), p1 = c + d * (0.78f * q);
            g.setColour (at (black, 87));
            // The pointer's shadow is the same line one pixel lower and wider.
            g.drawLine ({p0.translated (0.0f, 1.0f), p1.translated (0.0f, 1.0f)}, 2.9f);
            g.setColour (at (white, 230));
            g.drawLine ({p0, p1}, 2.0f);
        });

    // The steps must match one for one, in order, within a tolerance of 0.002.
    EXPECT_TRUE (stepListsMatch (actual, expected, 2.0e-3f));
}

TEST (SmallMacroKnob, ASliderNarrowerThanEightCollapsesOntoTheCentre)
{
    for (const auto& [width, height] : {std::pair (14, 100), std::pair (10, 30), std::pair (0, 0), std::pair (80, 20)})
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        KnobFixture knob (width, height);
        for (const auto value : {0.0, 0.5, 1.0})
        {
            const auto bounds = knob.knob.slider.getBounds().toFloat();
            // The expected centre mirrors the knob's 4-pixel inset, with width and height clamped
            // at zero so a slider under 8 pixels still has a centre.
            const juce::Point<float> centre (bounds.getX() + 4.0f + juce::jmax (bounds.getWidth() - 8.0f, 0.0f) / 2.0f,
                                             bounds.getY() + 4.0f +
                                                 juce::jmax (bounds.getHeight() - 8.0f, 0.0f) / 2.0f);
            for (const auto& step : knob.paintAt (value))
            {
                const auto area = step.devicePath().getBounds();
                EXPECT_TRUE (std::isfinite (area.getX()) && std::isfinite (area.getY()) &&
                             std::isfinite (area.getWidth()));
                // Only the widths of the strokes and the shadow's 3-pixel drop stay.
                EXPECT_LE (area.getCentre().getDistanceFrom (centre), 3.0f + 1.0e-4f) << describe (step);
                EXPECT_LE (area.getWidth(), 9.2f + 1.0e-3f) << describe (step);
            }
            renderComponent (knob.knob); // the software renderer takes it too
        }
    }
}

TEST (SmallMacroKnob, ADragIsOneGestureAndTheArcFollowsTheHost)
{
    // A one-parameter state with tone at 0.5. It is attached to the knob's slider so drags reach
    // the parameter and host changes reach the slider.
    ParameterTestState params (makeUnitLayout ({{"tone", 0.5f}}));
    KnobFixture knob;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (params.state, "tone", knob.knob.slider);
    ParameterEventLog log (*params.state.getParameter ("tone"));

    // JUCE's own rotary drag: up raises the value.
    MouseDriver mouse (knob.knob);
    // Dragging upward from the centre stays on the slider and must reach the parameter as one
    // gesture carrying values.
    EXPECT_EQ (mouse.dragThrough ({{40.0f, 60.0f}, {40.0f, 50.0f}, {40.0f, 30.0f}}), &knob.knob.slider);
    EXPECT_TRUE (log.isOneGestureWithValues());
    EXPECT_GT (knob.knob.slider.getValue(), 0.5);

    // A press on the caption above the slider is not the slider's.
    EXPECT_NE (mouse.click ({40.0f, 10.0f}), &knob.knob.slider);

    // A host change to 0.25 reaches the slider through the attachment: 0.25 × 96 = 24 segments.
    params.state.getParameter ("tone")->setValueNotifyingHost (0.25f);
    EXPECT_EQ (valueSegments (RecordingGraphicsContext::recordPaint (knob.knob)).size(), 24u);
}

TEST (SmallMacroKnob, RenderShowsTheCaptionAndTheArcInTheKnobsColours)
{
    KnobFixture knob;
    knob.knob.slider.setValue (0.5, juce::dontSendNotification);
    const auto image = renderComponent (knob.knob);

    // The arc's left half is lit (a quarter turn from the bottom), its right half is only the track.
    const auto lit = pixelAt (image, {40 - 29, 60});
    const auto unlit = pixelAt (image, {40 + 29, 60});
    EXPECT_GT (lit.getPerceivedBrightness(), unlit.getPerceivedBrightness() + 0.2f);
    EXPECT_GT (lit.getBlue(), lit.getRed());
    EXPECT_GT (countOpaquePixels (image.getClippedImage ({0, 6, 80, 16})), 20); // the caption
}
