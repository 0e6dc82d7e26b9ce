#include <gtest/gtest.h>

#include "editor/JuceVersionCompat.h"
#include "editor/NimbrelAudioProcessorEditor.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/PixelProbe.h"
#include "support/RecordingGraphicsContext.h"
#include "support/TestHome.h"

#include <cmath>
#include <memory>
#include <optional>

namespace
{
using Steps = std::vector<RecordedStep>;

constexpr float pi = 3.1415927f;

struct PaintFixture
{
    PaintFixture()
    {
        processor = std::make_unique<NimbrelAudioProcessor>();
        editor.reset (dynamic_cast<NimbrelAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    }

    ~PaintFixture()
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    Steps paintAt (double outputValue)
    {
        editor->outputSlider.setValue (outputValue, juce::dontSendNotification);
        return RecordingGraphicsContext::recordPaint (*editor);
    }

    ScopedTempHome home;
    std::unique_ptr<NimbrelAudioProcessor> processor;
    std::unique_ptr<NimbrelAudioProcessorEditor> editor;
};

bool hasGradientStartingWith (const RecordedStep& step, juce::uint32 firstStop)
{
    return step.fill.isGradient() && step.colour() == juce::Colour (firstStop);
}

std::optional<RecordedStep> findStep (const Steps& steps, const std::function<bool (const RecordedStep&)>& matches)
{
    for (const auto& step : steps)
        if (matches (step))
            return step;
    return std::nullopt;
}

/** The body is the one path filled with its vertical gradient. */
std::optional<RecordedStep> bodyFill (const Steps& steps)
{
    return findStep (steps, [] (const RecordedStep& s)
                     { return s.kind == RecordedStep::Kind::fillPath && hasGradientStartingWith (s, 0x21ffffff); });
}

std::optional<RecordedStep> glyphsIn (const Steps& steps, juce::uint32 colour)
{
    return findStep (steps, [colour] (const RecordedStep& s)
                     { return s.kind == RecordedStep::Kind::glyphRun && s.colour() == juce::Colour (colour); });
}

struct PathShape
{
    int lines = 0, cubics = 0, closes = 0, moves = 0;
    std::vector<juce::Point<float>> vertices; // the line segments' end points
    std::vector<juce::Point<float>> curveEnds;
    juce::Point<float> start;
};

PathShape shapeOf (const juce::Path& path)
{
    PathShape shape;
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                ++shape.moves;
                shape.start = {it.x1, it.y1};
                break;
            case juce::Path::Iterator::lineTo:
                ++shape.lines;
                shape.vertices.push_back ({it.x1, it.y1});
                break;
            case juce::Path::Iterator::cubicTo:
                ++shape.cubics;
                shape.curveEnds.push_back ({it.x3, it.y3});
                break;
            case juce::Path::Iterator::closePath:
                ++shape.closes;
                break;
            default:
                break;
        }
    }
    return shape;
}
} // namespace

TEST (EditorPainting, TheBodyIsOneClosedOutlineOf312SegmentsAndFourCurvesSymmetricAboutTheMiddle)
{
    PaintFixture fixture;
    const auto body = bodyFill (fixture.paintAt (0.5));
    ASSERT_TRUE (body.has_value());
    EXPECT_TRUE (body->transform.isIdentity());

    const auto shape = shapeOf (body->path);
    EXPECT_EQ (shape.moves, 1);
    EXPECT_EQ (shape.lines, 312);
    EXPECT_EQ (shape.cubics, 4);
    EXPECT_EQ (shape.closes, 1);
    EXPECT_NEAR (shape.start.x, 376.77f, 0.01f);
    EXPECT_NEAR (shape.start.y, 129.56f, 0.01f);

    // Every corner has its mirror image about x = 590.
    auto corners = shape.vertices;
    corners.insert (corners.end(), shape.curveEnds.begin(), shape.curveEnds.end());
    corners.push_back (shape.start);
    for (const auto& corner : corners)
    {
        const juce::Point<float> mirrored (1180.0f - corner.x, corner.y);
        auto nearest = 1.0e9f;
        for (const auto& other : corners)
            nearest = juce::jmin (nearest, other.getDistanceFrom (mirrored));
        ASSERT_LT (nearest, 0.01f) << corner.toString();
    }
    const auto bounds = body->path.getBounds();
    EXPECT_NEAR (bounds.getCentreX(), 590.0f, 0.01f);
}

TEST (EditorPainting, TheBodyHasItsShadowBelowAndThreeStrokesOnTop)
{
    PaintFixture fixture;
    const auto steps = fixture.paintAt (0.5);
    size_t bodyIndex = 0;
    while (bodyIndex < steps.size() && !hasGradientStartingWith (steps[bodyIndex], 0x21ffffff))
        ++bodyIndex;
    ASSERT_LT (bodyIndex + 3, steps.size());
    const auto& body = steps[bodyIndex].path;

    // Before it: the shadow, the same outline 7 lower.
    const auto& shadow = steps[bodyIndex - 1];
    EXPECT_EQ (shadow.colour(), juce::Colour (0x57000000));
    juce::Path moved (body);
    moved.applyTransform (juce::AffineTransform::translation (0.0f, 7.0f));
    EXPECT_TRUE (pathsMatch (shadow.devicePath(), moved));

    const struct
    {
        float width;
        juce::uint32 colour;
    } strokes[] = {{6.0f, 0x57000000}, {1.3f, 0x2effffff}, {2.8f, 0x2154e0ec}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        juce::Path expected;
        juce::PathStrokeType (strokes[i].width).createStrokedPath (expected, body, {}, 1.0f);
        EXPECT_EQ (steps[bodyIndex + 1 + i].colour(), juce::Colour (strokes[i].colour));
        EXPECT_TRUE (pathsMatch (steps[bodyIndex + 1 + i].devicePath(), expected));
    }
}

TEST (EditorPainting, ThePresetPanelSitsAt645WithItsSlotFramesAndCaptions)
{
    PaintFixture fixture;
    const auto steps = fixture.paintAt (0.5);

    const auto panel = findStep (steps, [] (const RecordedStep& s) { return hasGradientStartingWith (s, 0x0effffff); });
    ASSERT_TRUE (panel.has_value());
    EXPECT_EQ (panel->devicePath().getBounds(), juce::Rectangle<float> (177.0f, 645.0f, 570.0f, 46.0f));

    // The six slot frames, 30 high at 653, around the bar's widgets.
    std::vector<juce::Rectangle<float>> frames;
    for (const auto& s : steps)
        if (s.kind == RecordedStep::Kind::fillPath && s.colour() == juce::Colour (0x1affffff))
            frames.push_back (s.devicePath().getBounds());
    const juce::Rectangle<float> expectedFrames[] = {{185, 653, 70, 30}, {268, 653, 108, 30}, {386, 653, 200, 30},
                                                     {595, 653, 26, 30}, {629, 653, 48, 30},  {685, 653, 48, 30}};
    ASSERT_EQ (frames.size(), std::size (expectedFrames));
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_LT (frames[i].expanded (-0.5f).getPosition().getDistanceFrom (expectedFrames[i].getPosition()), 0.01f)
            << frames[i].toString();

    const auto captions = glyphsIn (steps, 0x75ffffff);
    ASSERT_TRUE (captions.has_value());
    auto expected = glyphNumbersOf (juceCompat::fontOfHeight (10.0f), "CATEGORY");
    const auto preset = glyphNumbersOf (juceCompat::fontOfHeight (10.0f), "PRESET");
    expected.insert (expected.end(), preset.begin(), preset.end());
    EXPECT_EQ (captions->glyphNumbers(), expected);
    EXPECT_NEAR (captions->glyphs.front().transform.getTranslationX(), 268.0f, 0.5f);
}

TEST (EditorPainting, TheOutputControlShowsTheAppliedGain)
{
    struct Case
    {
        double value;
        float barWidth, pointerDegrees;
        const char* readout;
    };
    const Case cases[] = {
        {0.0, 0.0f, 132.0f, "-24.0 dB"},
        {1.0, 78.0f, 48.0f, "9.0 dB"},
        {0.636, 78.0f * 0.636f, 132.0f + 276.0f * 0.636f, "-3.0 dB"},
        {0.5, 39.0f, 270.0f, "-7.5 dB"},
        // Just below unity gain: -0.042 and -0.009 dB read as zero, without a sign.
        {0.726, 78.0f * 0.726f, 132.0f + 276.0f * 0.726f, "0.0 dB"},
        {0.727, 78.0f * 0.727f, 132.0f + 276.0f * 0.727f, "0.0 dB"},
        {0.729, 78.0f * 0.729f, 132.0f + 276.0f * 0.729f, "0.1 dB"},
    };

    PaintFixture fixture;
    const juce::Point<float> centre (810.0f, 668.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.readout);
        const auto steps = fixture.paintAt (c.value);

        const auto bar =
            findStep (steps, [] (const RecordedStep& s) { return hasGradientStartingWith (s, 0xff48b4f8); });
        // An empty bar may draw nothing at all.
        ASSERT_TRUE (bar.has_value() || c.barWidth == 0.0f);
        if (bar.has_value())
        {
            const auto barBounds = bar->devicePath().getBounds();
            EXPECT_NEAR (barBounds.getWidth(), c.barWidth, 0.01f);
            EXPECT_NEAR (barBounds.getX(), 851.0f, 0.01f);
        }

        const auto pointer =
            findStep (steps, [] (const RecordedStep& s) { return s.colour() == juce::Colour (0xe0ffffff); });
        ASSERT_TRUE (pointer.has_value());
        const auto middle = pointer->devicePath().getBounds().getCentre() - centre;
        auto degrees = std::atan2 (middle.y, middle.x) * 180.0f / pi;
        if (degrees < 0.0f)
            degrees += 360.0f;
        EXPECT_NEAR (degrees, c.pointerDegrees, 0.05f);
        EXPECT_NEAR (middle.getDistanceFromOrigin(), 0.48f * 0.42f * 52.0f, 0.01f);

        const auto readout = glyphsIn (steps, 0x8affffff);
        ASSERT_TRUE (readout.has_value());
        EXPECT_EQ (readout->glyphNumbers(), glyphNumbersOf (juceCompat::fontOfHeight (11.0f), c.readout));
        // Right-aligned in (876, 635, 58, 14).
        EXPECT_LE (readout->glyphs.back().transform.getTranslationX(), 934.0f);
        EXPECT_GT (readout->glyphs.front().transform.getTranslationX(), 876.0f);
    }

    const auto caption = glyphsIn (fixture.paintAt (0.5), 0xc7ffffff);
    ASSERT_TRUE (caption.has_value());
    EXPECT_EQ (caption->glyphNumbers(), glyphNumbersOf (juceCompat::fontOfHeight (11.0f), "OUTPUT"));
}

TEST (EditorPainting, ASliderWithoutAreaDrawsNoOutputControlButTheBodyAndPanelStill)
{
    PaintFixture fixture;
    fixture.editor->outputSlider.setBounds (784, 642, 0, 52);
    const auto steps = RecordingGraphicsContext::recordPaint (*fixture.editor);

    EXPECT_TRUE (bodyFill (steps).has_value());
    EXPECT_TRUE (
        findStep (steps, [] (const RecordedStep& s) { return hasGradientStartingWith (s, 0x0effffff); }).has_value());
    EXPECT_FALSE (glyphsIn (steps, 0x8affffff).has_value());
    EXPECT_FALSE (glyphsIn (steps, 0xc7ffffff).has_value());
    EXPECT_FALSE (
        findStep (steps, [] (const RecordedStep& s) { return s.colour() == juce::Colour (0x59000000); }).has_value());
}

TEST (EditorPainting, AtAnotherAspectRatioTheBackgroundFillsTheBandsAndTheRestStaysCentred)
{
    PaintFixture fixture;
    fixture.editor->setSize (1400, 720);
    const auto steps = fixture.paintAt (0.5);

    // The background covers the whole window, in window units.
    ASSERT_GE (steps.size(), 2u);
    EXPECT_EQ (steps[0].colour(), juce::Colour (0xff040a10));
    EXPECT_TRUE (hasGradientStartingWith (steps[1], 0xff06101c));
    EXPECT_EQ (steps[1].devicePath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1400.0f, 720.0f));

    const auto body = bodyFill (steps);
    ASSERT_TRUE (body.has_value());
    EXPECT_EQ (body->transform, juce::AffineTransform::translation (110.0f, 0.0f));
    EXPECT_NEAR (body->devicePath().getBounds().getCentreX(), 700.0f, 0.01f);

    // A real render: the side bands show the background alone.
    const auto image = renderComponent (*fixture.editor);
    const auto background =
        renderDrawing (1400, 720,
                       [] (juce::Graphics& g)
                       {
                           g.fillAll (juce::Colour (0xff040a10));
                           juce::ColourGradient wash (juce::Colour (0xff06101c), 0.0f, 0.0f, juce::Colour (0xff08181c),
                                                      1400.0f, 720.0f, false);
                           wash.addColour (0.5, juce::Colour (0xff060e16));
                           g.setGradientFill (wash);
                           g.fillAll();
                       });
    for (const auto band : {juce::Rectangle<int> (0, 0, 110, 720), juce::Rectangle<int> (1290, 0, 110, 690)})
        for (int y = band.getY(); y < band.getBottom(); y += 7)
            for (int x = band.getX(); x < band.getRight(); x += 7)
                ASSERT_TRUE (colourNear (pixelAt (image, {x, y}), pixelAt (background, {x, y}), 1)) << x << ", " << y;
}
