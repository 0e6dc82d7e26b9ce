// What the window draws itself, under its widgets: the background, the glowing body that joins
// the two orbs through the visualiser, the hairline, the preset panel and the whole output
// control (its slider is invisible and only takes the mouse). All but the output control change
// only with the size: they are painted once per size into a picture, which every repaint copies
// (the visualiser repaints its area 30 times a second, and the window beneath it with it).
#include "editor/NimbrelAudioProcessorEditor.h"

#include "editor/JuceVersionCompat.h"
#include "editor/VisualiserFrameImage.h"

#include <cmath>

namespace
{
constexpr float bodyRadius = 180.0f;
constexpr float pi = 3.1415927f;

juce::Point<float> polarPoint (juce::Point<float> centre, float degrees)
{
    const auto radians = degrees * pi / 180.0f;
    return centre + juce::Point<float> (std::cos (radians), std::sin (radians)) * bodyRadius;
}

/** Line segments to n points along the body circle from a to b; the start point is not added. */
void addArcPoints (juce::Path& path, juce::Point<float> centre, float a, float b, int n)
{
    for (int i = 1; i <= n; ++i)
        path.lineTo (polarPoint (centre, a + (b - a) * (float) i / (float) n));
}

/** A cubic from the point at angle a on A's circle to the point at angle b on B's, leaving and
    arriving along the circles' tangents, pulled towards each other. */
void addArcBridge (juce::Path& path, juce::Point<float> centreA, float a, juce::Point<float> centreB, float b,
                   float push, float pull)
{
    const auto pA = polarPoint (centreA, a);
    const auto pB = polarPoint (centreB, b);
    const auto ra = a * pi / 180.0f;
    const auto rb = b * pi / 180.0f;
    const juce::Point<float> tA (std::sin (ra), -std::cos (ra));
    const juce::Point<float> tB (std::sin (rb), -std::cos (rb));
    const auto d = pB - pA;
    path.cubicTo (pA + tA * push + d * pull, pB - tB * push - d * pull, pB);
}

juce::Path makeBodyPath()
{
    const juce::Point<float> left (243.0f, 250.0f), middle (590.0f, 190.0f), right (937.0f, 250.0f);

    juce::Path body;
    body.startNewSubPath (polarPoint (left, -42.0f));
    addArcPoints (body, left, -42.0f, -302.0f, 96);
    addArcBridge (body, left, -302.0f, middle, 130.0f, 24.0f, 0.08f);
    addArcPoints (body, middle, 130.0f, 50.0f, 56);
    addArcBridge (body, middle, 50.0f, right, 122.0f, 24.0f, 0.08f);
    addArcPoints (body, right, 122.0f, -138.0f, 96);
    addArcBridge (body, right, -138.0f, middle, -40.0f, 22.0f, 0.06f);
    addArcPoints (body, middle, -40.0f, -140.0f, 64);
    addArcBridge (body, middle, -140.0f, left, -42.0f, 22.0f, 0.06f);
    body.closeSubPath();
    return body;
}

juce::Rectangle<int> roundedRect (float x, float y, int width, int height)
{
    return {juceCompat::roundHalfAwayFromZero (x), juceCompat::roundHalfAwayFromZero (y), width, height};
}
} // namespace

void NimbrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The visualiser's picture covers its frame area with the still layers beneath it: those
    // pixels are left to it (the largest whole rectangle of the editor's units inside them).
    const auto* frame = dynamic_cast<VisualiserFrameImage*> (visionCore.getCachedComponentImage());
    const auto k = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (frame != nullptr && visionCore.isVisible() && k > 0.0f)
    {
        const auto covered = frame->getDeviceArea (k).toFloat() / k;
        const auto left = (int) std::ceil (covered.getX()), top = (int) std::ceil (covered.getY());
        const auto inside = juce::Rectangle<int>::leftTopRightBottom (
            left, top, juce::jmax (left, (int) std::floor (covered.getRight())),
            juce::jmax (top, (int) std::floor (covered.getBottom())));
        if (!inside.isEmpty())
            g.excludeClipRegion (inside);
    }

    drawStillPicture (g);
    paintOutputControl (g);
}

void NimbrelAudioProcessorEditor::drawStillPicture (juce::Graphics& g)
{
    // The picture holds the device's pixels: at k times the editor's size, drawn back at 1 / k,
    // which the renderer turns into a plain copy of whole pixels.
    const auto k = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (k <= 0.0f)
        return;
    const auto size = (getLocalBounds().toFloat() * k).getSmallestIntegerContainer();
    if (!stillPicture.isValid() || stillPictureScale != k || stillPicture.getBounds() != size.withZeroOrigin())
    {
        // Opaque, so RGB: copied into the window without blending.
        stillPicture =
            juce::Image (juce::Image::RGB, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true);
        juce::Graphics picture (stillPicture);
        picture.addTransform (juce::AffineTransform::scale (k));
        paintStillLayers (picture);
        stillPictureScale = k;
        ++stillPictureCount;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (stillPicture, juce::AffineTransform::scale (1.0f / k));
}

void NimbrelAudioProcessorEditor::paintStillLayers (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.fillAll (juce::Colour (0xff040a10));
    {
        juce::ColourGradient wash (juce::Colour (0xff06101c), 0.0f, 0.0f, juce::Colour (0xff08181c), width, height,
                                   false);
        wash.addColour (0.5, juce::Colour (0xff060e16));
        g.setGradientFill (wash);
        g.fillRect (getLocalBounds());
    }

    juce::Graphics::ScopedSaveState designSpace (g);
    g.addTransform (getDesignTransform());

    const auto body = makeBodyPath();
    g.setColour (juce::Colour (0x57000000));
    g.fillPath (body, juce::AffineTransform::translation (0.0f, 7.0f));

    juce::ColourGradient bodyFill (juce::Colour (0x21ffffff), 0.0f, 10.0f, juce::Colour (0x4c000000), 0.0f, 430.0f,
                                   false);
    bodyFill.addColour (0.43, juce::Colour (0x85142e38));
    g.setGradientFill (bodyFill);
    g.fillPath (body);

    g.setColour (juce::Colour (0x57000000));
    g.strokePath (body, juce::PathStrokeType (6.0f));
    g.setColour (juce::Colour (0x2effffff));
    g.strokePath (body, juce::PathStrokeType (1.3f));
    g.setColour (juce::Colour (0x2154e0ec));
    g.strokePath (body, juce::PathStrokeType (2.8f));

    g.setColour (juce::Colour (0x0fffffff));
    g.drawLine (24.0f, 608.0f, 1156.0f, 608.0f, 1.0f);

    // The preset panel, 23 above the bar's centre line.
    const auto t = (float) (subtitleLabel.getBottom() + 34 - 23);
    juce::ColourGradient panelFill (juce::Colour (0x0effffff), 177.0f, t, juce::Colour (0x94000000), 747.0f, t + 46.0f,
                                    false);
    panelFill.addColour (0.45, juce::Colour (0xf00e121c));
    g.setGradientFill (panelFill);
    g.fillRoundedRectangle (177.0f, t, 570.0f, 46.0f, 12.0f);
    g.setColour (juce::Colour (0x5c000000));
    g.drawRoundedRectangle (179.0f, t + 2.0f, 566.0f, 42.0f, 10.0f, 1.0f);
    g.setColour (juce::Colour (0x26ffffff));
    g.drawRoundedRectangle (177.0f, t, 570.0f, 46.0f, 12.0f, 1.1f);

    g.setColour (juce::Colour (0x1affffff));
    for (const auto& [x, slotWidth] : {std::pair<float, float>{185.0f, 70.0f},
                                       {268.0f, 108.0f},
                                       {386.0f, 200.0f},
                                       {595.0f, 26.0f},
                                       {629.0f, 48.0f},
                                       {685.0f, 48.0f}})
        g.drawRoundedRectangle (x, t + 8.0f, slotWidth, 30.0f, 7.0f, 1.0f);

    g.setFont (juceCompat::fontOfHeight (10.0f));
    g.setColour (juce::Colour (0x75ffffff));
    g.drawFittedText ("CATEGORY", roundedRect (268.0f, t + 8.0f, 108, 11), juce::Justification::centredLeft, 1);
    g.drawFittedText ("PRESET", roundedRect (386.0f, t + 8.0f, 200, 11), juce::Justification::centredLeft, 1);
}

void NimbrelAudioProcessorEditor::paintOutputControl (juce::Graphics& g)
{
    const auto knob = outputSlider.getBounds().toFloat();
    if (knob.getWidth() <= 0.0f || knob.getHeight() <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState designSpace (g);
    g.addTransform (getDesignTransform());
    // The face's shadow to the readout's right end: a repaint elsewhere (the visualiser's
    // frames) need not lay out its text.
    const auto extent = juce::Rectangle<float> (knob.getX(), knob.getY() - 8.0f, knob.getWidth() + 10.0f + 88.0f,
                                                knob.getHeight() + 16.0f);
    if (!g.clipRegionIntersects (extent.expanded (2.0f).getSmallestIntegerContainer()))
        return;

    const auto c = knob.getCentre();
    const auto k = 0.42f * knob.getWidth();
    const auto v = (float) outputSlider.getValue();
    const auto face = juce::Rectangle<float> (2.0f * k, 2.0f * k).withCentre (c);

    g.setColour (juce::Colour (0x59000000));
    g.fillEllipse (face.translated (0.0f, 3.0f));

    juce::ColourGradient faceFill (juce::Colour (0x38ffffff), c.x - k, c.y - k, juce::Colour (0xfa070a12), c.x + k,
                                   c.y + k, false);
    faceFill.addColour (0.48, juce::Colour (0xeb1c202b));
    g.setGradientFill (faceFill);
    g.fillEllipse (face);

    const auto rimSide = juce::jmax (2.0f * k - 6.0f, 0.0f);
    g.setColour (juce::Colour (0x21ffffff));
    g.drawEllipse (c.x - k + 3.0f, c.y - k + 3.0f, rimSide, rimSide, 1.0f);

    const auto pointerRadians = (276.0f * v + 132.0f) * pi / 180.0f;
    const juce::Point<float> direction (std::cos (pointerRadians), std::sin (pointerRadians));
    g.setColour (juce::Colour (0xe0ffffff));
    g.drawLine ({c + direction * (0.18f * k), c + direction * (0.78f * k)}, 2.0f);

    // The bar shows the control's setting, not a measured level.
    const auto u = knob.getRight() + 10.0f;
    const auto w = knob.getY() + 11.0f;
    g.setColour (juce::Colour (0x57000000));
    g.fillRoundedRectangle (u, w, 88.0f, 22.0f, 6.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff48b4f8), u + 5.0f, w + 11.0f, juce::Colour (0xff48e8b6),
                                             u + 88.0f, w + 11.0f, false));
    g.fillRoundedRectangle (u + 5.0f, w + 7.0f, 78.0f * v, 8.0f, 2.0f);
    g.setColour (juce::Colour (0x1fffffff));
    g.drawRoundedRectangle (u, w, 88.0f, 22.0f, 6.0f, 1.0f);

    g.setFont (juceCompat::fontOfHeight (11.0f));
    g.setColour (juce::Colour (0xc7ffffff));
    g.drawFittedText ("OUTPUT", roundedRect (u, w - 18.0f, 70, 14), juce::Justification::centredLeft, 1);

    // The gain the processor applies: -24 dB at 0 to +9 dB at 1. A gain that rounds to zero
    // from below reads "0.0", not "-0.0".
    auto decibels = 33.0f * v - 24.0f;
    if (std::abs (decibels) < 0.05f)
        decibels = 0.0f;
    g.setColour (juce::Colour (0x8affffff));
    g.drawFittedText (juce::String (decibels, 1) + " dB", roundedRect (u + 30.0f, w - 18.0f, 58, 14),
                      juce::Justification::centredRight, 1);
}
