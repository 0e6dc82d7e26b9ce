/*
 * Keeps three pictures of the visualiser's area in the editor's device pixels. beneath holds the
 * still layers and both orbs as the window paints them, picture holds beneath with the frame
 * filled in through DirectCanvas, and shown holds picture's colours in the RGB image the window
 * draws. paint first checks beneath against the scale, area, transform, the editor's still-picture
 * count and both orbs' picture counts, and rebuilds it on any change. A rebuild also forces a new
 * frame. The frame is otherwise redrawn only when the phase or values differ, and shown is then
 * drawn back through the inverse of the window's mapping.
 */
#include "editor/VisualiserFrameImage.h"

#include "editor/NimbrelAudioProcessorEditor.h"
#include "editor/StillChildImage.h"
#include "processor/NimbrelAudioProcessor.h"

#include <cstring>

namespace
{
int pictureCountOf (juce::Component& orb)
{
    // An orb without a StillChildImage always reports −1, so its changes never trigger a new copy
    // of beneath.
    const auto* picture = dynamic_cast<StillChildImage*> (orb.getCachedComponentImage());
    return picture != nullptr ? picture->getPictureCount() : -1;
}

bool sameValues (const VisionCore::Values& a, const VisionCore::Values& b)
{
    // All fifteen fields of Values are listed. A field added to Values must be added here too, or
    // a change to it will not redraw the frame.
    const float VisionCore::Values::*fields[] = {
        &VisionCore::Values::aether,        &VisionCore::Values::drift,          &VisionCore::Values::tone,
        &VisionCore::Values::motion,        &VisionCore::Values::depth,          &VisionCore::Values::width,
        &VisionCore::Values::space,         &VisionCore::Values::air,            &VisionCore::Values::warmth,
        &VisionCore::Values::glow,          &VisionCore::Values::sparkle,        &VisionCore::Values::chorusLevel,
        &VisionCore::Values::ensembleLevel, &VisionCore::Values::dimensionLevel, &VisionCore::Values::reverbLevel};
    for (const auto field : fields)
        if (!(a.*field == b.*field))
            return false;
    return true;
}

/** A child painted as the window paints it, through its own cached picture if it keeps one. */
void paintAsTheWindowDoes (juce::Graphics& g, juce::Component& child)
{
    // The saved state restores the transform, clip and origin before the next orb is painted.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (child.getTransform());
    if (!g.reduceClipRegion (child.getBounds()))
        return;
    g.setOrigin (child.getPosition());
    // The orb's own cached image is used when it has one, so beneath holds the same pixels the
    // window shows for it.
    if (auto* cached = child.getCachedComponentImage())
        cached->paint (g);
    else
        child.paintEntireComponent (g, false);
}
} // namespace

VisualiserFrameImage::VisualiserFrameImage (VisionCore& visualiserToPaint, NimbrelAudioProcessorEditor& owner)
    : visualiser (visualiserToPaint), editor (owner)
{
}

DeviceMapping VisualiserFrameImage::getMapping (float k, bool withOrigin) const
{
    // As the window's context builds it: its device scale, the child's transform, then (for the
    // child's own drawing) the child's position.
    DeviceMapping mapping;
    // The order matches the window's: device scale first, then the transform, then the origin.
    mapping.addTransform (juce::AffineTransform::scale (k));
    mapping.addTransform (visualiser.getTransform());
    if (withOrigin)
        mapping.setOrigin (visualiser.getPosition());
    return mapping;
}

juce::Rectangle<int> VisualiserFrameImage::getDeviceArea (float k) const
{
    if (k <= 0.0f)
        return {};
    const auto toDevice = [] (const DeviceMapping& mapping, juce::Rectangle<int> r)
    { return mapping.isOnlyTranslated ? r + mapping.offset : r.transformedBy (mapping.complexTransform); };
    // The window clips the child to its bounds' smallest whole-pixel container.
    const auto clip = toDevice (getMapping (k, false), visualiser.getBounds());
    // The frame area is clipped to the visualiser's bounds, both mapped into device pixels.
    return toDevice (getMapping (k, true), visualiser.getFrameArea()).getIntersection (clip);
}

bool VisualiserFrameImage::beneathIsCurrent (float k, juce::Rectangle<int> area) const
{
    // Any mismatch, including a released or never-made beneath, leads to copyBeneath.
    return beneath.isValid() && k == pictureScale && area == pictureArea &&
           visualiser.getTransform() == pictureTransform && editor.getStillPictureCount() == stillPictureUsed &&
           pictureCountOf (editor.fluxOrb) == fluxPictureUsed && pictureCountOf (editor.tideOrb) == tidePictureUsed;
}

void VisualiserFrameImage::copyBeneath (float k, juce::Rectangle<int> area)
{
    // What the window paints under the visualiser there: its still layers and the orbs' edges.
    beneath = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics b (beneath);
        b.addTransform (juce::AffineTransform::scale (k).translated ((float) -area.getX(), (float) -area.getY()));
        editor.drawStillPicture (b);
        for (auto* orb : {&editor.fluxOrb, &editor.tideOrb})
            paintAsTheWindowDoes (b, *orb);
    }

    pictureArea = area;
    pictureScale = k;
    pictureTransform = visualiser.getTransform();
    stillPictureUsed = editor.getStillPictureCount();
    fluxPictureUsed = pictureCountOf (editor.fluxOrb);
    tidePictureUsed = pictureCountOf (editor.tideOrb);
    // A new beneath makes the old frame stale even when the phase and values are unchanged.
    frameValid = false;
    ++beneathCount;
}

void VisualiserFrameImage::paint (juce::Graphics& g)
{
    const auto designScale = editor.getDesignScale();
    if (designScale <= 0.0f)
        return;
    // The scale is physical pixels per design unit. With a physical scale of 2 and a design scale
    // of 1, k is 2.
    const auto k = g.getInternalContext().getPhysicalPixelScaleFactor() / designScale;
    const auto area = getDeviceArea (k);
    if (area.isEmpty())
        return;

    if (!beneathIsCurrent (k, area))
        copyBeneath (k, area);

    const auto values = VisionCore::readValues (editor.processorRef.parameters);
    const auto phase = visualiser.getPhase();
    // A repaint that arrives with the same phase and values, such as one from an orb, reuses shown
    // as it is.
    if (!frameValid || phase != framePhase || !sameValues (values, frameValues))
    {
        // The image is reallocated only when its size changes. It is not cleared, because every
        // row is overwritten below.
        if (!picture.isValid() || picture.getBounds() != beneath.getBounds())
            picture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
        {
            const juce::Image::BitmapData from (beneath, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to (picture, juce::Image::BitmapData::writeOnly);
            // Rows are copied one at a time because line strides may differ. Each ARGB pixel is 4
            // bytes, and both images have the area's size.
            for (int y = 0; y < area.getHeight(); ++y)
                std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) area.getWidth() * 4);
        }
        {
            // The canvas is scoped so that it finishes before edgeTables.endFrame is called.
            DirectCanvas canvas (picture, area, getMapping (k, true), &edgeTables);
            VisionCore::paintFrame (canvas, (float) visualiser.getWidth(), (float) visualiser.getHeight(), phase,
                                    values);
        }
        edgeTables.endFrame();
        if (!shown.isValid() || shown.getBounds() != picture.getBounds())
            shown = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        DirectCanvas::copyColours (picture, shown);
        frameValid = true;
        framePhase = phase;
        frameValues = values;
        ++frameCount;
    }

    // Back from the picture's pixels to the child's coordinates: g's own mapping then takes it
    // to the device as a whole-pixel move, which JUCE draws as a copy.
    const auto childToEditor = juce::AffineTransform::translation (visualiser.getPosition().toFloat())
                                   .followedBy (visualiser.getTransform());
    // With k = 2 and an area at x = 100, picture column 0 maps to editor x = 50, which the
    // inverted child mapping then takes back into the visualiser's coordinates.
    const auto pictureToChild = juce::AffineTransform::translation ((float) area.getX(), (float) area.getY())
                                    .scaled (1.0f / k)
                                    .followedBy (childToEditor.inverted());
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (shown, pictureToChild);
}

bool VisualiserFrameImage::invalidateAll()
{
    // The frame is drawn again when its phase or values change; what lies beneath is checked
    // on every paint. A repaint need not discard either.
    return true;
}

bool VisualiserFrameImage::invalidate (const juce::Rectangle<int>&)
{
    return true;
}

void VisualiserFrameImage::releaseResources()
{
    // Releasing beneath makes beneathIsCurrent fail, so the next paint rebuilds all three
    // pictures.
    beneath = {};
    picture = {};
    shown = {};
    edgeTables = {};
    frameValid = false;
}
