/*
 * Paints the editor into a recording graphics context and checks the drawing steps: the body
 * outline's shape and symmetry, its shadow and strokes, the preset panel, the output control's
 * bar, pointer and readout, and the centring at another aspect ratio. The later tests compare an
 * editor that keeps pictures between paints with FreshlyPaintedEditor, which paints every layer
 * and child directly. They do this at several sizes and snapshot scales and count which pictures
 * each paint makes or only copies. PaintFixture and PicturePair both build each processor before
 * its editor, inside a ScopedTempHome.
 */
#include <gtest/gtest.h>

#include "editor/JuceVersionCompat.h"
#include "editor/NimbrelAudioProcessorEditor.h"
#include "editor/StillChildImage.h"
#include "editor/VisualiserFrameImage.h"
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

// Turns the pointer's atan2 angle into degrees.
constexpr float pi = 3.1415927f;

struct PaintFixture
{
    PaintFixture()
    {
        // The editor comes from the processor's own createEditorIfNeeded and is cast to the
        // concrete type so tests can reach its members.
        processor = std::make_unique<NimbrelAudioProcessor>();
        editor.reset (dynamic_cast<NimbrelAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    }

    ~PaintFixture()
    {
        // The processor is told while the editor pointer is still valid; then the editor is
        // deleted, ahead of the processor it refers to.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** What paint shows, step by step: the still layers (which paint copies from their
        picture), then the output control. */
    Steps paintAt (double outputValue)
    {
        // Set without notification, so only the slider's value changes before the paint is
        // recorded.
        editor->outputSlider.setValue (outputValue, juce::dontSendNotification);
        return shownSteps();
    }

    Steps shownSteps()
    {
        // Records the two paint stages directly instead of calling paint, so the steps show the
        // layers themselves rather than a copy of their picture.
        RecordingGraphicsContext context (editor->getLocalBounds());
        {
            // The Graphics lives in its own scope and is gone before the steps are read.
            juce::Graphics g (context);
            editor->paintStillLayers (g);
            editor->paintOutputControl (g);
        }
        return context.getDrawingSteps();
    }

    ScopedTempHome home;
    std::unique_ptr<NimbrelAudioProcessor> processor;
    std::unique_ptr<NimbrelAudioProcessorEditor> editor;
};

bool hasGradientStartingWith (const RecordedStep& step, juce::uint32 firstStop)
{
    // The fill must be a gradient and colour() must equal firstStop, so a solid fill of the same
    // colour never matches.
    return step.fill.isGradient() && step.colour() == juce::Colour (firstStop);
}

std::optional<RecordedStep> findStep (const Steps& steps, const std::function<bool (const RecordedStep&)>& matches)
{
    // Returns a copy of the first matching step in paint order, or nullopt.
    for (const auto& step : steps)
        if (matches (step))
            return step;
    return std::nullopt;
}

/** The body is the one path filled with its vertical gradient. */
std::optional<RecordedStep> bodyFill (const Steps& steps)
{
    // Matches only path fills whose gradient starts with this colour.
    return findStep (steps, [] (const RecordedStep& s)
                     { return s.kind == RecordedStep::Kind::fillPath && hasGradientStartingWith (s, 0x21ffffff); });
}

std::optional<RecordedStep> glyphsIn (const Steps& steps, juce::uint32 colour)
{
    // The first glyph run painted in exactly this colour; later runs of the same colour are not
    // seen.
    return findStep (steps, [colour] (const RecordedStep& s)
                     { return s.kind == RecordedStep::Kind::glyphRun && s.colour() == juce::Colour (colour); });
}

struct PathShape
{
    // Counts of each path element kind; quadratic segments fall to the default branch and are
    // counted nowhere.
    int lines = 0, cubics = 0, closes = 0, moves = 0;
    std::vector<juce::Point<float>> vertices; // the line segments' end points
    std::vector<juce::Point<float>> curveEnds;
    // Point of the last subpath start seen; the body test expects exactly one.
    juce::Point<float> start;
};

PathShape shapeOf (const juce::Path& path)
{
    PathShape shape;
    // Walks the path's elements in order; for a cubic only its end point (x3, y3) is kept, not its
    // control points.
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
    // At the design size of 1180 × 720 the body is painted with no transform, so its path is
    // already in window units.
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
        // Mirroring about x = 590 maps x to 1180 − x, so the start at 376.77 mirrors to 803.23.
        // Each corner must find some corner within 0.01 of its image, a search over every pair.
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
    // Finds the body by its gradient alone, without checking the step kind, and stops at the first
    // match.
    while (bodyIndex < steps.size() && !hasGradientStartingWith (steps[bodyIndex], 0x21ffffff))
        ++bodyIndex;
    // The body must be followed by at least three more steps, the strokes checked below.
    ASSERT_LT (bodyIndex + 3, steps.size());
    const auto& body = steps[bodyIndex].path;

    // Before it: the shadow, the same outline 7 lower.
    const auto& shadow = steps[bodyIndex - 1];
    EXPECT_EQ (shadow.colour(), juce::Colour (0x57000000));
    // Built from the body's own path, so the shadow check holds whatever shape the body takes.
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
        // The expected outline is the body stroked at each width with an identity transform and
        // accuracy 1.0.
        juce::PathStrokeType (strokes[i].width).createStrokedPath (expected, body, {}, 1.0f);
        EXPECT_EQ (steps[bodyIndex + 1 + i].colour(), juce::Colour (strokes[i].colour));
        EXPECT_TRUE (pathsMatch (steps[bodyIndex + 1 + i].devicePath(), expected));
    }
}

TEST (EditorPainting, ThePresetPanelSitsAt645WithItsSlotFramesAndCaptions)
{
    PaintFixture fixture;
    const auto steps = fixture.paintAt (0.5);

    // The panel is the first step whose gradient starts with this colour.
    const auto panel = findStep (steps, [] (const RecordedStep& s) { return hasGradientStartingWith (s, 0x0effffff); });
    ASSERT_TRUE (panel.has_value());
    EXPECT_EQ (panel->devicePath().getBounds(), juce::Rectangle<float> (177.0f, 645.0f, 570.0f, 46.0f));

    // The six slot frames, 30 high at 653, around the bar's widgets.
    std::vector<juce::Rectangle<float>> frames;
    // Frames are every path fill in this one solid colour, in paint order; there must be exactly
    // six.
    for (const auto& s : steps)
        if (s.kind == RecordedStep::Kind::fillPath && s.colour() == juce::Colour (0x1affffff))
            frames.push_back (s.devicePath().getBounds());
    const juce::Rectangle<float> expectedFrames[] = {{185, 653, 70, 30}, {268, 653, 108, 30}, {386, 653, 200, 30},
                                                     {595, 653, 26, 30}, {629, 653, 48, 30},  {685, 653, 48, 30}};
    ASSERT_EQ (frames.size(), std::size (expectedFrames));
    // Each frame's bounds are shrunk by half a unit on every side before its top-left corner is
    // compared, so the recorded fill reaches 0.5 beyond each listed rectangle.
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_LT (frames[i].expanded (-0.5f).getPosition().getDistanceFrom (expectedFrames[i].getPosition()), 0.01f)
            << frames[i].toString();

    const auto captions = glyphsIn (steps, 0x75ffffff);
    ASSERT_TRUE (captions.has_value());
    // Both captions must come out as a single glyph run: CATEGORY's glyphs then PRESET's, at
    // 10-unit height.
    auto expected = glyphNumbersOf (juceCompat::fontOfHeight (10.0f), "CATEGORY");
    const auto preset = glyphNumbersOf (juceCompat::fontOfHeight (10.0f), "PRESET");
    expected.insert (expected.end(), preset.begin(), preset.end());
    EXPECT_EQ (captions->glyphNumbers(), expected);
    // The run's first glyph starts at x 268, the left edge of the second frame.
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
    // barWidth is 78 · v and the pointer angle 132° + 276° · v, measured with y pointing down: v =
    // 1 gives 408°, which wraps to 48°, and v = 0.5 gives 270°. The readout shows 33 · v − 24 dB,
    // so 0.636 gives −3.012 and 0.729 gives +0.057, shown as 0.1.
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
    // The pointer's rotation centre in window units.
    const juce::Point<float> centre (810.0f, 668.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.readout);
        const auto steps = fixture.paintAt (c.value);

        // The bar is found by its gradient's first stop; its left edge stays at 851 while its
        // width grows with the value.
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
        // atan2 gives −180 to 180; negative angles are moved into 0 to 360 to match the table.
        auto degrees = std::atan2 (middle.y, middle.x) * 180.0f / pi;
        if (degrees < 0.0f)
            degrees += 360.0f;
        EXPECT_NEAR (degrees, c.pointerDegrees, 0.05f);
        // The pointer's middle sits 0.48 · 0.42 · 52 ≈ 10.48 units from the centre at every value.
        EXPECT_NEAR (middle.getDistanceFromOrigin(), 0.48f * 0.42f * 52.0f, 0.01f);

        const auto readout = glyphsIn (steps, 0x8affffff);
        ASSERT_TRUE (readout.has_value());
        // The readout is compared as the glyph numbers of the expected text at 11-unit height.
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
    // Zero width at the usual position; the body and the panel must still be painted.
    fixture.editor->outputSlider.setBounds (784, 642, 0, 52);
    const auto steps = fixture.shownSteps();

    EXPECT_TRUE (bodyFill (steps).has_value());
    EXPECT_TRUE (
        findStep (steps, [] (const RecordedStep& s) { return hasGradientStartingWith (s, 0x0effffff); }).has_value());
    // With no area the output control is skipped whole, so none of its colours appear anywhere.
    EXPECT_FALSE (glyphsIn (steps, 0x8affffff).has_value());
    EXPECT_FALSE (glyphsIn (steps, 0xc7ffffff).has_value());
    EXPECT_FALSE (
        findStep (steps, [] (const RecordedStep& s) { return s.colour() == juce::Colour (0x59000000); }).has_value());
}

TEST (EditorPainting, AtAnotherAspectRatioTheBackgroundFillsTheBandsAndTheRestStaysCentred)
{
    PaintFixture fixture;
    // Wider than the 1180 × 720 design: the height still fits, so the scale stays 1 and the
    // content is centred with (1400 − 1180) / 2 = 110 units on each side.
    fixture.editor->setSize (1400, 720);
    const auto steps = fixture.paintAt (0.5);

    // The background covers the whole window, in window units.
    ASSERT_GE (steps.size(), 2u);
    // The first two steps are a solid fill and a gradient over the full window.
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
                           // A diagonal wash from the top-left to the bottom-right corner with a
                           // middle stop halfway, painted over the solid base.
                           juce::ColourGradient wash (juce::Colour (0xff06101c), 0.0f, 0.0f, juce::Colour (0xff08181c),
                                                      1400.0f, 720.0f, false);
                           wash.addColour (0.5, juce::Colour (0xff060e16));
                           g.setGradientFill (wash);
                           g.fillAll();
                       });
    // The left band is checked over the full height, the right band only down to y 690; every
    // seventh pixel in each direction must be within one unit per channel.
    for (const auto band : {juce::Rectangle<int> (0, 0, 110, 720), juce::Rectangle<int> (1290, 0, 110, 690)})
        for (int y = band.getY(); y < band.getBottom(); y += 7)
            for (int x = band.getX(); x < band.getRight(); x += 7)
                ASSERT_TRUE (colourNear (pixelAt (image, {x, y}), pixelAt (background, {x, y}), 1)) << x << ", " << y;
}

//==============================================================================
namespace
{
/** The window as it was painted before anything was kept between paints: every layer drawn
    afresh, every child painted by itself. */
struct FreshlyPaintedEditor : NimbrelAudioProcessorEditor
{
    // Clearing the three children's cached images makes each of them paint itself on every paint.
    explicit FreshlyPaintedEditor (NimbrelAudioProcessor& p) : NimbrelAudioProcessorEditor (p)
    {
        fluxOrb.setCachedComponentImage (nullptr);
        tideOrb.setCachedComponentImage (nullptr);
        visionCore.setCachedComponentImage (nullptr);
    }

    // Draws both layers directly, where the editor's own paint copies the still layers from a kept
    // picture.
    void paint (juce::Graphics& g) override
    {
        paintStillLayers (g);
        paintOutputControl (g);
    }
};

/** The largest difference of any channel between two images of one size (256 when the sizes
    differ). */
int largestChannelDifference (const juce::Image& a, const juce::Image& b, juce::Point<int>* where = nullptr)
{
    // 256 is above any single channel's largest possible difference of 255, so mismatched sizes
    // fail every tolerance used here.
    if (a.getBounds() != b.getBounds())
        return 256;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Red, green, blue and alpha are all compared; the largest of the four counts for the
            // pixel.
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            const auto d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                       std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
            if (d > largest)
            {
                largest = d;
                // where changes only on a strictly larger difference, so it names the first pixel
                // in row order that reaches the maximum; with equal images it is left as passed
                // in.
                if (where != nullptr)
                    *where = {x, y};
            }
        }
    return largest;
}

/** Paints the window into the image only where the clip lets through, as a peer paints a
    region that a child's repaint invalidated. */
void paintRegion (juce::Component& window, juce::Image& image, const juce::RectangleList<int>& region)
{
    juce::Graphics g (image);
    // Pixels outside the region keep whatever the image held from earlier paints.
    g.reduceClipRegion (region);
    window.paintEntireComponent (g, true);
}

/** The area a visualiser's tick invalidates, in the window's coordinates. */
juce::Rectangle<int> frameAreaInWindow (NimbrelAudioProcessorEditor& editor)
{
    // getFrameArea is in the visualiser's own coordinates; getLocalArea moves it into the
    // editor's.
    return editor.getLocalArea (&editor.visionCore, editor.visionCore.getFrameArea());
}

/** The bands a visualiser's tick repaints, in the window's coordinates. */
juce::RectangleList<int> frameBandsInWindow (NimbrelAudioProcessorEditor& editor)
{
    juce::RectangleList<int> bands;
    // Each band is converted separately, so the list may hold several disjoint rectangles.
    for (const auto& band : editor.visionCore.getFrameBands())
        bands.add (editor.getLocalArea (&editor.visionCore, band));
    return bands;
}

struct PicturePair
{
    explicit PicturePair (int width, int height)
    {
        for (auto* e :
             {static_cast<NimbrelAudioProcessorEditor*> (&kept), static_cast<NimbrelAudioProcessorEditor*> (&fresh)})
        {
            // The visualiser's timer is stopped so its phase moves only through setPhase and both
            // editors show the same frame.
            e->visionCore.stopTimer();
            e->setSize (width, height);
        }
    }

    void setPhase (float phase)
    {
        // Both editors get the same phase, so any difference between their images comes from how
        // they paint.
        kept.visionCore.setPhase (phase);
        fresh.visionCore.setPhase (phase);
    }

    // Declaration order puts the home first and each processor before the editor built on it;
    // destruction runs the other way.
    ScopedTempHome home;
    NimbrelAudioProcessor keptProcessor, freshProcessor;
    NimbrelAudioProcessorEditor kept{keptProcessor};
    FreshlyPaintedEditor fresh{freshProcessor};
};
} // namespace

TEST (EditorPainting, PaintCopiesTheStillPictureMadeOncePerSizeThenDrawsTheOutputControl)
{
    PaintFixture fixture;
    auto& editor = *fixture.editor;
    // A normal paint starts with one image draw covering the whole 1180 × 720 window, the still
    // picture, and then draws exactly what paintOutputControl alone draws.
    const auto steps = RecordingGraphicsContext::recordPaint (editor);
    ASSERT_FALSE (steps.empty());
    EXPECT_EQ (steps[0].kind, RecordedStep::Kind::drawImage);
    EXPECT_EQ (steps[0].devicePath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1180.0f, 720.0f));
    // Then exactly the output control's steps.
    RecordingGraphicsContext outputOnly (editor.getLocalBounds());
    {
        juce::Graphics g (outputOnly);
        editor.paintOutputControl (g);
    }
    EXPECT_TRUE (stepListsMatch ({steps.begin() + 1, steps.end()}, outputOnly.getDrawingSteps()));
    EXPECT_EQ (editor.getStillPictureCount(), 1);

    // Repainting, with or without a new output value, reuses the same picture.
    RecordingGraphicsContext::recordPaint (editor);
    fixture.editor->outputSlider.setValue (0.2, juce::dontSendNotification);
    RecordingGraphicsContext::recordPaint (editor);
    EXPECT_EQ (editor.getStillPictureCount(), 1);

    // A new size makes a second picture, drawn over 2360 × 1440.
    editor.setSize (2360, 1440);
    const auto larger = RecordingGraphicsContext::recordPaint (editor);
    EXPECT_EQ (editor.getStillPictureCount(), 2);
    EXPECT_EQ (larger[0].devicePath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 2360.0f, 1440.0f));
    // A device scale of its own (a snapshot at twice the size) takes a picture of its own.
    renderComponent (editor, 2.0f);
    EXPECT_EQ (editor.getStillPictureCount(), 3);
}

TEST (EditorPainting, TheWindowShowsWhatPaintingEverythingAfreshShows)
{
    struct Case
    {
        int width, height;
        float snapshotScale;
    };
    // Sizes at three quarters, the design size, double and a wider aspect, plus a 1.5 snapshot
    // scale at the design size; kept and fresh windows may differ by at most one unit in any
    // channel.
    for (const auto& c : {Case{885, 540, 1.0f}, Case{1180, 720, 1.0f}, Case{2360, 1440, 1.0f}, Case{1400, 720, 1.0f},
                          Case{1180, 720, 1.5f}})
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at " +
                      juce::String (c.snapshotScale));
        PicturePair pair (c.width, c.height);
        pair.setPhase (1.3f);
        juce::Point<int> where;
        EXPECT_LE (largestChannelDifference (renderComponent (pair.kept, c.snapshotScale),
                                             renderComponent (pair.fresh, c.snapshotScale), &where),
                   1)
            << where.toString();

        // An orb that turns paints itself again over the same picture beneath.
        pair.kept.fluxOrb.slider.setValue (0.9);
        pair.fresh.fluxOrb.slider.setValue (0.9);
        EXPECT_LE (largestChannelDifference (renderComponent (pair.kept, c.snapshotScale),
                                             renderComponent (pair.fresh, c.snapshotScale), &where),
                   1)
            << where.toString();
    }

    // Resized, the window makes every picture again at the new size.
    PicturePair pair (1180, 720);
    // One render makes the kept pictures at 1180 × 720 before the resizes.
    renderComponent (pair.kept);
    // Larger, smaller, then back to the first size, comparing after each change.
    for (const auto& [width, height] : {std::pair (2360, 1440), std::pair (885, 540), std::pair (1180, 720)})
    {
        pair.kept.setSize (width, height);
        pair.fresh.setSize (width, height);
        juce::Point<int> where;
        EXPECT_LE (largestChannelDifference (renderComponent (pair.kept), renderComponent (pair.fresh), &where), 1)
            << width << " x " << height << " at " << where.toString();
    }
}

TEST (EditorPainting, AVisualiserFrameOverTheKeptPicturesShowsWhatAFullPaintShows)
{
    for (const auto& [width, height] : {std::pair (885, 540), std::pair (1180, 720), std::pair (2360, 1440)})
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        PicturePair pair (width, height);
        // Keeps the window's pixels between paints, as a peer would.
        juce::Image window (juce::Image::ARGB, width, height, true);
        // A full paint first; after that only the frame bands are repainted for each phase.
        paintRegion (pair.kept, window, pair.kept.getLocalBounds());

        // Small phase steps and a large jump; after each, the partly repainted image must match a
        // full fresh render within one unit.
        for (const auto phase : {0.045f, 0.09f, 40.0f})
        {
            pair.setPhase (phase);
            paintRegion (pair.kept, window, frameBandsInWindow (pair.kept));
            juce::Point<int> where;
            EXPECT_LE (largestChannelDifference (window, renderComponent (pair.fresh), &where), 1) << where.toString();
        }
    }
}

TEST (EditorPainting, AVisualiserFrameCopiesPicturesAndPaintsNoWidget)
{
    for (const auto& [width, height] : {std::pair (1180, 720), std::pair (2360, 1440)})
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        PicturePair pair (width, height);
        auto& editor = pair.kept;
        renderComponent (editor); // the first paint makes the pictures
        // The visualiser's cached image must be a VisualiserFrameImage, which counts the frames it
        // draws and the pictures it makes beneath them.
        const auto* frame = dynamic_cast<VisualiserFrameImage*> (editor.visionCore.getCachedComponentImage());
        ASSERT_NE (frame, nullptr);
        const auto framesBefore = frame->getFrameCount();

        editor.visionCore.setPhase (0.045f);
        const auto area = frameAreaInWindow (editor);
        // Records only what a paint clipped to the frame area draws.
        RecordingGraphicsContext context (area);
        {
            juce::Graphics g (context);
            editor.paintEntireComponent (g, true);
        }
        const auto steps = context.getDrawingSteps();

        // Four copies and nothing else: the window's still picture (where the visualiser's does
        // not cover it), the two orbs' pictures and the visualiser's own, last, over its area.
        ASSERT_EQ (steps.size(), 4u);
        for (const auto& step : steps)
            EXPECT_EQ (step.kind, RecordedStep::Kind::drawImage);
        // The last copy covers exactly the frame's device area at scale 1, and that area holds
        // every part of the recorded area that lies on the visualiser.
        EXPECT_EQ (steps[3].devicePath().getBounds().getSmallestIntegerContainer(), frame->getDeviceArea (1.0f));
        EXPECT_TRUE (frame->getDeviceArea (1.0f).contains (area.getIntersection (
            editor.getLocalArea (&editor.visionCore, editor.visionCore.getLocalBounds()))));

        // The frame was drawn once more; no picture beneath it was made again.
        EXPECT_EQ (frame->getFrameCount(), framesBefore + 1);
        // The picture beneath the frame, the editor's still picture and each orb's picture were
        // each made once, by the first render.
        EXPECT_EQ (frame->getBeneathCount(), 1);
        EXPECT_EQ (editor.getStillPictureCount(), 1);
        for (auto* orb : {&editor.fluxOrb, &editor.tideOrb})
        {
            const auto* picture = dynamic_cast<StillChildImage*> (orb->getCachedComponentImage());
            ASSERT_NE (picture, nullptr);
            EXPECT_EQ (picture->getPictureCount(), 1);
        }

        // A repaint at the same phase (an orb's, say) copies the frame without drawing it again.
        renderComponent (editor);
        EXPECT_EQ (frame->getFrameCount(), framesBefore + 1);
    }
}

TEST (EditorPainting, TheEditorLeavesThePixelsUnderTheVisualisersPictureToIt)
{
    // Painted alone over a marker colour, the editor's own layers stop at the visualiser's
    // picture: those pixels are the picture's to paint, and every other pixel is the editor's.
    for (const auto& [width, height] : {std::pair (1180, 720), std::pair (2360, 1440), std::pair (885, 540)})
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        PicturePair pair (width, height);
        auto& editor = pair.kept;
        // No render happens first: the frame image already exists, and its device area at scale 1
        // is what the editor's paint must leave alone.
        const auto* frame = dynamic_cast<VisualiserFrameImage*> (editor.visionCore.getCachedComponentImage());
        ASSERT_NE (frame, nullptr);
        const auto covered = frame->getDeviceArea (1.0f);
        ASSERT_FALSE (covered.isEmpty());

        const auto marker = juce::Colour (0xffff00ff);
        const auto image = renderDrawing (width, height,
                                          [&] (juce::Graphics& g)
                                          {
                                              g.fillAll (marker);
                                              // Only the editor's own paint runs, without its
                                              // children, over a solid marker.
                                              editor.paint (g);
                                          });
        // A two-pixel margin around the area is scanned as well: the marker must show everywhere
        // inside and nowhere outside.
        for (int y = covered.getY() - 2; y < covered.getBottom() + 2; ++y)
            for (int x = covered.getX() - 2; x < covered.getRight() + 2; ++x)
                ASSERT_EQ (pixelAt (image, {x, y}) == marker, covered.contains (x, y)) << x << ", " << y;
    }
}

TEST (EditorPainting, TheHaloEndsWithoutAnEdgeAtTheVisualisersSides)
{
    // Across the visualiser's left and right bounds (x = 450 and 730), along the rows where its
    // halo reaches them, neighbouring pixels differ by a few units at most.
    for (const auto& [width, height] : {std::pair (1180, 720), std::pair (2360, 1440), std::pair (885, 540)})
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        PicturePair pair (width, height);
        for (const auto phase : {0.0f, 2.5f, 61.0f})
        {
            pair.setPhase (phase);
            const auto image = renderComponent (pair.kept);
            // The design scale turns design units into pixels; with a scale of 2 the sides fall at
            // x 900 and 1460 and the rows run from 300 to 460.
            const auto scale = pair.kept.getDesignScale();
            for (const auto side : {450.0f, 730.0f})
            {
                const auto x = juce::roundToInt (side * scale);
                for (auto y = juce::roundToInt (150.0f * scale); y <= juce::roundToInt (230.0f * scale); ++y)
                {
                    // Compares the pixel just left of each side with the one on it; alpha is left
                    // out and the step may be at most 3.
                    const auto a = pixelAt (image, {x - 1, y}), b = pixelAt (image, {x, y});
                    const auto step =
                        juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()));
                    ASSERT_LE (step, 3) << "x " << x << ", y " << y << ": " << a.toDisplayString (false) << " to "
                                        << b.toDisplayString (false);
                }
            }
        }
    }
}
