#include "editor/StillChildImage.h"

#include "editor/NimbrelAudioProcessorEditor.h"

StillChildImage::StillChildImage (juce::Component& childToPaint, NimbrelAudioProcessorEditor& owner)
    : child (childToPaint), editor (owner)
{
}

void StillChildImage::paint (juce::Graphics& g)
{
    // g maps the child's coordinates to the device through the child's position, its transform
    // and the editor's own device scale k.
    const auto designScale = editor.getDesignScale();
    if (designScale <= 0.0f)
        return;
    const auto k = g.getInternalContext().getPhysicalPixelScaleFactor() / designScale;
    const auto transform = child.getTransform();
    const auto toEditorDevice = transform.scaled (k);
    // The pixels the window's clip to the child's bounds lets through (JUCE clips a scaled
    // child to the smallest whole-pixel rectangle around it).
    const auto area = child.getBounds().toFloat().transformedBy (toEditorDevice).getSmallestIntegerContainer();
    if (area.isEmpty())
        return;

    if (!valid || k != pictureScale || area != pictureArea || transform != pictureTransform ||
        editor.getStillPictureCount() != stillPictureUsed)
    {
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics p (picture);
        p.addTransform (juce::AffineTransform::scale (k).translated ((float) -area.getX(), (float) -area.getY()));
        editor.drawStillPicture (p);

        // As the editor paints a transformed child.
        p.addTransform (transform);
        if (p.reduceClipRegion (child.getBounds()))
        {
            p.setOrigin (child.getPosition());
            child.paintEntireComponent (p, false);
        }

        stillPictureUsed = editor.getStillPictureCount();
        pictureArea = area;
        pictureScale = k;
        pictureTransform = transform;
        valid = true;
        ++pictureCount;
    }

    // Back from the picture's pixels to the child's coordinates: g's own mapping then takes it
    // to the device as a whole-pixel move, which JUCE draws as a copy.
    const auto childToEditor =
        juce::AffineTransform::translation (child.getPosition().toFloat()).followedBy (transform);
    const auto pictureToChild = juce::AffineTransform::translation ((float) area.getX(), (float) area.getY())
                                    .scaled (1.0f / k)
                                    .followedBy (childToEditor.inverted());
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (picture, pictureToChild);
}

bool StillChildImage::invalidateAll()
{
    valid = false;
    return true;
}

bool StillChildImage::invalidate (const juce::Rectangle<int>&)
{
    valid = false;
    return true;
}

void StillChildImage::releaseResources()
{
    picture = {};
    valid = false;
}
