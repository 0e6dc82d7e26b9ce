/*
 * Checks that DirectCanvas, which paints straight into a picture through a DeviceMapping, leaves
 * exactly the same pixels as JUCE's own juce::Graphics does on an identical picture. Each test's
 * drawing is a generic lambda taking `auto& g`, so one set of calls drives both the canvas and
 * juce::Graphics. differenceFromJuce paints each on its own copy of a gradient backdrop, and
 * largestChannelDifference then reports the worst channel gap and where it is. Gradients, solid
 * fills and strokes are run under every entry of the transform table. Whole VisionCore frames are
 * also painted onto a picture that holds only part of the device.
 */
#include <gtest/gtest.h>

#include "editor/DirectCanvas.h"
#include "editor/VisionCore.h"

#include <functional>

// The canvas that fills the visualiser's frames straight into a picture's pixels, against
// JUCE's own software renderer drawing the same thing through a juce::Graphics on an identical
// picture: they are meant to agree to the bit.
namespace
{
/** A backdrop with every channel varying, so that blending shows in every pixel. */
juce::Image backdrop (int width, int height)
{
    // The three stops are all opaque and fillAll covers the whole picture, so every backdrop pixel
    // ends up fully opaque with all channels varying.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // A linear wash (the last argument false) from the top-left corner to the bottom-right one,
    // passing through a middle colour halfway along.
    juce::ColourGradient wash (juce::Colour (0xff06101c), 0.0f, 0.0f, juce::Colour (0xffe0a040), (float) width,
                               (float) height, false);
    wash.addColour (0.5, juce::Colour (0xff3070c0));
    g.setGradientFill (wash);
    g.fillAll();
    return image;
}

// Reads b at a's coordinates, so b must be at least as large as a. `where` is written only when a
// larger gap turns up, so on a perfect match it keeps whatever the caller passed in.
int largestChannelDifference (const juce::Image& a, const juce::Image& b, juce::Point<int>& where)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            // The gap of a pixel is its worst single channel: for (10, 20, 30, 255) against (12,
            // 20, 25, 255) it is 5.
            const auto d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                       std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
            if (d > largest)
            {
                largest = d;
                where = {x, y};
            }
        }
    return largest;
}

/** The same drawing through JUCE's renderer and through the canvas, each on its own copy of
    the backdrop, both with the transform added to a fresh context. */
template <typename Draw>
int differenceFromJuce (int width, int height, const juce::AffineTransform& transform, Draw&& draw,
                        juce::Point<int>& where)
{
    // Each drawing happens in its own scope, so its context is gone before the pictures are
    // compared.
    auto expected = backdrop (width, height);
    {
        juce::Graphics g (expected);
        g.addTransform (transform);
        draw (g);
    }

    auto actual = backdrop (width, height);
    {
        // The canvas gets the same transform through a fresh mapping and covers the picture's
        // whole bounds. Picture pixels and device pixels therefore coincide here.
        DeviceMapping mapping;
        mapping.addTransform (transform);
        DirectCanvas canvas (actual, actual.getBounds(), mapping);
        draw (canvas);
    }
    return largestChannelDifference (expected, actual, where);
}

struct TransformCase
{
    const char* name;
    juce::AffineTransform transform;
};

// Whole-pixel, fractional and tiny moves, and scales both above and below one, each run against
// every drawing below.
const TransformCase transforms[] = {
    {"none", {}},
    {"a whole-pixel move", juce::AffineTransform::translation (13.0f, -7.0f)},
    {"a fractional move", juce::AffineTransform::translation (0.3f, 0.61f)},
    {"a tiny move (kept as an offset)", juce::AffineTransform::translation (0.01f, 0.02f)},
    {"twice the size, moved", juce::AffineTransform::scale (2.0f).translated (-37.0f, 11.5f)},
    {"one and a half", juce::AffineTransform::scale (1.5f)},
    {"three quarters, moved", juce::AffineTransform::scale (0.75f).translated (4.25f, 3.0f)},
};
} // namespace

TEST (VisionCoreCanvas, RadialGradientFillsMatchJucesToTheBit)
{
    // `from` is the radial gradient's centre and `to` sets its radius. The first and last stops
    // become the gradient's ends and the others are added between them.
    struct GradientCase
    {
        const char* name;
        juce::Point<float> from, to;
        std::vector<std::pair<double, juce::Colour>> stops;
    };
    const GradientCase gradients[] = {
        {"far apart, four stops",
         {118.3f, 131.7f},
         {190.0f, 60.5f},
         {{0.0, juce::Colour (0xf0102030)},
          {0.27, juce::Colour (0x57a0c0e0)},
          {0.58, juce::Colour (0xdb203848)},
          {1.0, juce::Colour (0xfb080c18)}}},
        {"a few pixels apart (few table entries)",
         {140.2f, 150.9f},
         {143.0f, 152.0f},
         {{0.0, juce::Colour (0x7a80f0c0)}, {0.35, juce::Colour (0x42204060)}, {1.0, juce::Colour (0x75306080)}}},
        {"one point (no length at all)",
         {140.0f, 141.0f},
         {140.0f, 141.0f},
         {{0.0, juce::Colour (0x80ff0000)}, {1.0, juce::Colour (0x800000ff)}}},
        {"long, fading to nothing",
         {140.0f, 141.0f},
         {410.0f, 141.0f},
         {{0.0, juce::Colour (0x2e40c0d0)}, {0.48, juce::Colour (0x2e40c0d0)}, {1.0, juce::Colour (0x0040c0d0)}}},
    };

    // The seven transforms are crossed with the four gradients, giving 28 traced cases of two
    // drawings each.
    for (const auto& t : transforms)
        for (const auto& gradientCase : gradients)
        {
            SCOPED_TRACE (juce::String (t.name) + ", " + gradientCase.name);
            juce::ColourGradient gradient (gradientCase.stops.front().second, gradientCase.from,
                                           gradientCase.stops.back().second, gradientCase.to, true);
            // Only the inner stops are added here, so a two-stop case adds none and a four-stop
            // case adds those at indices 1 and 2.
            for (size_t i = 1; i + 1 < gradientCase.stops.size(); ++i)
                gradient.addColour (gradientCase.stops[i].first, gradientCase.stops[i].second);

            juce::Path ring;
            ring.addEllipse (10.0f, 10.5f, 262.0f, 262.0f);
            ring.addEllipse (30.0f, 30.5f, 222.0f, 222.0f);
            // Even-odd winding leaves the inner ellipse unfilled, so the fill is a ring and the
            // gradient meets both of its curved edges.
            ring.setUsingNonZeroWinding (false);

            juce::Point<int> where;
            // A generic lambda, so the same calls reach juce::Graphics in one run and DirectCanvas
            // in the other.
            const auto ellipse = [&] (auto& g)
            {
                g.setGradientFill (gradient);
                g.fillEllipse ({12.0f, 13.25f, 256.0f, 255.5f});
            };
            EXPECT_EQ (differenceFromJuce (600, 600, t.transform, ellipse, where), 0) << where.toString();
            const auto ringFill = [&] (auto& g)
            {
                g.setGradientFill (gradient);
                g.fillPath (ring);
            };
            EXPECT_EQ (differenceFromJuce (600, 600, t.transform, ringFill, where), 0) << where.toString();
        }
}

TEST (VisionCoreCanvas, SolidFillsOutlinesAndStrokesMatchJucesToTheBit)
{
    juce::Path arc;
    // An open arc of radius 90, from -1.2 to 0.9 radians, so the rounded caps are drawn too.
    arc.addCentredArc (140.0f, 141.0f, 90.0f, 90.0f, 0.0f, -1.2f, 0.9f, true);

    for (const auto& t : transforms)
        for (const auto colour : {juce::Colour (0x2e40c0d0), juce::Colour (0xff203040), juce::Colour (0x01ffffff)})
        {
            SCOPED_TRACE (juce::String (t.name) + ", " + colour.toDisplayString (true));
            const auto draw = [&] (auto& g)
            {
                g.setColour (colour);
                g.fillEllipse ({8.5f, 9.0f, 264.0f, 264.0f});
                g.drawEllipse ({20.0f, 21.0f, 240.0f, 240.0f}, 3.2f);
                g.drawEllipse ({40.0f, 41.0f, 200.0f, 150.0f}, 1.0f); // not a circle: stroked
                g.strokePath (arc,
                              juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            };
            juce::Point<int> where;
            EXPECT_EQ (differenceFromJuce (600, 600, t.transform, draw, where), 0) << where.toString();
        }
}

TEST (VisionCoreCanvas, WholeFramesMatchJucesToTheBitOnAPictureOfPartOfTheDevice)
{
    // As the window's visualiser uses it: the picture holds only the frame area's device
    // pixels, at an offset from the device's origin.
    VisionCore::Values values;
    values.warmth = 0.9f;
    values.glow = 0.7f;
    values.reverbLevel = 0.0f;
    for (const auto scale : {1.0f, 2.0f, 0.75f, 1.5f})
        for (const auto phase : {0.0f, 0.045f, 2.5f, 40.0f, 100.53f})
        {
            SCOPED_TRACE (juce::String ("scale ") + juce::String (scale) + ", phase " + juce::String (phase));
            // The visualiser at (450, 30) of a design space shown at the scale.
            DeviceMapping mapping;
            mapping.addTransform (juce::AffineTransform::scale (scale));
            mapping.setOrigin ({450, 30});
            // The component's frame area moved by the origin, then scaled into device pixels. At
            // scale 1.5 that is (675, 73.5, 420, 423), whose smallest integer container is (675,
            // 73, 420, 424).
            const auto frameArea = juce::Rectangle<float> (450.0f, 49.0f, 280.0f, 282.0f) * scale;
            const auto area = frameArea.getSmallestIntegerContainer();

            // The whole window, 1180 x 720 design units at the scale, painted the ordinary way. It
            // is then cut down to the same area the canvas covers.
            auto whole = backdrop (juce::roundToInt (1180.0f * scale), juce::roundToInt (720.0f * scale));
            {
                juce::Graphics g (whole);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setOrigin ({450, 30});
                VisionCore::paintFrame (g, 280.0f, 320.0f, phase, values);
            }
            // createCopy gives the cut-out its own pixels, so expected and picture are two
            // independent images of the same size.
            const auto expected = whole.getClippedImage (area).createCopy();

            // The picture starts as the same section of the same backdrop, so both renderers blend
            // over identical pixels.
            auto picture = backdrop (juce::roundToInt (1180.0f * scale), juce::roundToInt (720.0f * scale))
                               .getClippedImage (area)
                               .createCopy();
            {
                // The canvas is told the picture stands for the device rectangle `area`. The
                // mapping's scale and origin must then land each frame pixel exactly where the
                // whole-window render put it.
                DirectCanvas canvas (picture, area, mapping);
                VisionCore::paintFrame (canvas, 280.0f, 320.0f, phase, values);
            }
            juce::Point<int> where;
            EXPECT_EQ (largestChannelDifference (expected, picture, where), 0) << where.toString();
        }
}
