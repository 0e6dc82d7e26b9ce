/*
 * Checks the editor's test helpers against drawings and input whose results are known. The
 * graphics recorder must log each fill with the transform in force. Its path, fill and step-list
 * matchers must tell apart strokes, gradients and colours that differ only slightly. The pixel
 * probe must read back a software render within a tolerance, and the mouse driver must send press,
 * drag and release to the component under the point. Each test builds its own drawing lambda or
 * component tree, so no test shares state with another.
 */
#include <gtest/gtest.h>

#include "editor/JuceVersionCompat.h"
#include "support/MouseDriver.h"
#include "support/PixelProbe.h"
#include "support/RecordingGraphicsContext.h"

// The editor's test tools are only as good as what they notice: these check that they do.

TEST (RecordingGraphicsContext, LogsEachStepWithItsFillAndTheTransformInForce)
{
    // record keeps setColour as a setFill step of its own, while saveState, addTransform,
    // setOrigin and restoreState leave no step: one setFill plus three fills makes four.
    const auto steps = RecordingGraphicsContext::record (
        [] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::red);
            g.fillRect (juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));
            g.saveState();
            g.addTransform (juce::AffineTransform::scale (2.0f));
            g.setOrigin ({10, 20});
            g.fillEllipse (0.0f, 0.0f, 4.0f, 4.0f);
            g.restoreState();
            g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
        });

    ASSERT_EQ (steps.size(), 4u);
    EXPECT_EQ (steps[0].kind, RecordedStep::Kind::setFill);
    EXPECT_EQ (steps[1].kind, RecordedStep::Kind::fillRect);
    EXPECT_EQ (steps[1].fill.colour, juce::Colours::red);
    EXPECT_EQ (steps[2].kind, RecordedStep::Kind::fillPath);
    // The origin moves in the scaled space: (0, 0) lands at (20, 40); the ellipse is 8 wide there.
    EXPECT_EQ (steps[2].devicePath().getBounds(), juce::Rectangle<float> (20.0f, 40.0f, 8.0f, 8.0f));
    // After restoreState the identity transform is back, so the last rectangle reaches the device
    // unmoved.
    EXPECT_EQ (steps[3].devicePath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
}

TEST (RecordingGraphicsContext, StrokesMatchOnlyTheSameStroke)
{
    juce::Path arc;
    arc.addCentredArc (50.0f, 50.0f, 30.0f, 30.0f, 0.0f, 0.0f, 2.0f, true);
    const auto stroked = [&] (float width, juce::PathStrokeType::EndCapStyle cap)
    {
        return RecordingGraphicsContext::recordDrawing (
            [&] (juce::Graphics& g)
            { g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, cap)); });
    };
    const auto drawn = stroked (3.0f, juce::PathStrokeType::rounded);
    ASSERT_EQ (drawn.size(), 1u);

    // The reference outline is stroked straight from the arc with no transform, to compare against
    // what the recorder captured.
    juce::Path expected;
    juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (expected, arc, {}, 1.0f);
    EXPECT_TRUE (pathsMatch (drawn[0].path, expected));
    // A width 0.1 wider, or a butt cap in place of a rounded one, must each fail to match.
    EXPECT_FALSE (pathsMatch (drawn[0].path, stroked (3.1f, juce::PathStrokeType::rounded)[0].path));
    EXPECT_FALSE (pathsMatch (drawn[0].path, stroked (3.0f, juce::PathStrokeType::butt)[0].path));
    // A one-step list never matches an empty one.
    EXPECT_FALSE (stepListsMatch (drawn, {}));
}

TEST (RecordingGraphicsContext, FillsMatchOnlyTheSameColoursAndStops)
{
    juce::ColourGradient gradient (juce::Colours::white, 0.0f, 0.0f, juce::Colours::black, 10.0f, 10.0f, false);
    // The gradient now has stops at 0, 0.42 and 1, so stop index 1 below is this added one.
    gradient.addColour (0.42, juce::Colour (0xeb12161f));
    auto moved = gradient;
    moved.point2 = {10.0f, 11.0f};
    auto restopped = gradient;
    // Differs from the added stop only in its lowest bit, so the match must compare stop colours
    // exactly.
    restopped.setColour (1, juce::Colour (0xeb12161e));

    EXPECT_TRUE (fillsMatch (juce::FillType (gradient), juce::FillType (gradient)));
    EXPECT_FALSE (fillsMatch (juce::FillType (moved), juce::FillType (gradient)));
    EXPECT_FALSE (fillsMatch (juce::FillType (restopped), juce::FillType (gradient)));
    EXPECT_FALSE (fillsMatch (juce::FillType (juce::Colours::white), juce::FillType (gradient)));
    EXPECT_FALSE (fillsMatch (juce::FillType (juce::Colour (0xfeffffff)), juce::FillType (juce::Colours::white)));
}

TEST (RecordingGraphicsContext, TextArrivesAsGlyphRunsInItsFont)
{
    const auto font = juceCompat::fontOfHeight (13.0f);
    const auto steps = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            g.setFont (font);
            g.drawText ("SAVE IT", juce::Rectangle<int> (0, 0, 100, 20), juce::Justification::centred, true);
            g.setFont (juceCompat::fontOfHeight (10.0f));
            g.drawText ("ok", juce::Rectangle<int> (0, 20, 100, 20), juce::Justification::centred, true);
        });

    ASSERT_EQ (steps.size(), 2u);
    EXPECT_EQ (steps[0].font, font);
    EXPECT_EQ (steps[0].glyphNumbers(), glyphNumbersOf (font, "SAVE IT"));
    EXPECT_EQ (steps[0].glyphs.size(), 6u); // the space draws nothing
    // Changing one letter must change the glyph list, so the comparison is not only by count.
    EXPECT_NE (steps[0].glyphNumbers(), glyphNumbersOf (font, "SAVE IS"));
    EXPECT_EQ (steps[1].font.getHeight(), 10.0f);
}

TEST (PixelProbe, ReadsWhatTheSoftwareRendererDrew)
{
    const auto image = renderDrawing (20, 10,
                                      [] (juce::Graphics& g)
                                      {
                                          g.setColour (juce::Colour (0xff3ecaf5));
                                          g.fillRect (0, 0, 10, 10);
                                          g.setColour (juce::Colour (0x80ffffff));
                                          g.fillRect (10, 0, 10, 10);
                                      });
    EXPECT_TRUE (colourNear (pixelAt (image, {5, 5}), juce::Colour (0xff3ecaf5), 0));
    // A blended pixel can sit a step or two off its colour, hence the tolerance of 2; a blue
    // channel 15 lower falls outside it.
    EXPECT_TRUE (colourNear (pixelAt (image, {15, 5}), juce::Colour (0x80ffffff), 2));
    EXPECT_FALSE (colourNear (pixelAt (image, {15, 5}), juce::Colour (0x80fffff0), 2));
    // x 25 lies outside the 20-pixel-wide image.
    EXPECT_EQ (pixelAt (image, {25, 5}), juce::Colour());
    // 200 is every pixel of the 20 by 10 image, so the partly transparent right half counts as
    // well.
    EXPECT_EQ (countOpaquePixels (image), 200);
    EXPECT_TRUE (colourNear (averageColour (image, {0, 0, 10, 10}), juce::Colour (0xff3ecaf5), 0));
}

namespace
{
// Logs every press, drag and release with its position; hitTest takes only the left half of its
// width unless named root, which takes every point.
struct LoggingComponent : juce::Component
{
    explicit LoggingComponent (juce::String nameToLog) : name (std::move (nameToLog)) {}

    void mouseDown (const juce::MouseEvent& e) override { log.add (name + " down " + e.position.toString()); }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        log.add (name + " drag " + e.position.toString() + " from " + e.mouseDownPosition.toString());
    }
    void mouseUp (const juce::MouseEvent& e) override { log.add (name + " up " + e.position.toString()); }
    bool hitTest (int x, int) override { return x < getWidth() / 2 || name == "root"; }

    juce::String name;
    juce::StringArray log;
};
} // namespace

TEST (MouseDriver, PressesGoToTheComponentUnderThePointAndStayWithIt)
{
    LoggingComponent root ("root"), child ("child");
    root.setBounds (0, 0, 200, 100);
    root.setVisible (true);
    root.addAndMakeVisible (child);
    child.setBounds (50, 0, 100, 50);
    // The scale halves x about parent point (50, 0), so the child's 100-unit width covers parent x
    // 50 to 100 while its own coordinates stay 0 to 100.
    child.setTransform (juce::AffineTransform::scale (0.5f, 1.0f, 50.0f, 0.0f)); // 50 wide on screen

    MouseDriver mouse (root);
    // Undoing the scale: 50 + (60 − 50) × 2 = 70 in the parent, minus the child's left edge 50.
    EXPECT_EQ (mouse.press ({60.0f, 10.0f}), &child); // child x 20, in its left half
    // The drag leaves the child's bounds yet still goes to the child: 50 + (190 − 50) × 2 − 50 =
    // 280.
    mouse.drag ({190.0f, 90.0f});
    mouse.release ({190.0f, 90.0f});
    EXPECT_EQ (child.log.joinIntoString ("; "), "child down 20, 10; child drag 280, 90 from 20, 10; child up 280, 90");
    EXPECT_TRUE (root.log.isEmpty());

    // The child's right half refuses the point in its hitTest, so its parent takes the press.
    EXPECT_EQ (mouse.click ({90.0f, 10.0f}), &root);
    // Parent x 90 is child x 50 + (90 − 50) × 2 − 50 = 80, not below half of 100, so the root
    // takes both events at its own coordinates.
    EXPECT_EQ (root.log.joinIntoString ("; "), "root down 90, 10; root up 90, 10");

    // A child that takes no clicks lets them through to its parent.
    juce::Component glass;
    root.addAndMakeVisible (glass);
    glass.setBounds (150, 50, 50, 50);
    // A plain Component intercepts clicks by default, so the glass over the root's corner takes
    // the click.
    EXPECT_EQ (mouse.click ({160.0f, 60.0f}), &glass);
    glass.setInterceptsMouseClicks (false, false);
    EXPECT_EQ (mouse.click ({160.0f, 60.0f}), &root);
}
