#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NimbrelAudioProcessorEditor;

/** Paints one of the editor's transformed children from a picture of the window's own pixels
    over the child's bounds: the editor's still layers with the child painted on them, made
    exactly as the window would paint them, on the same pixel grid. Drawn back untransformed,
    the picture is a plain copy of those pixels, so a repaint of a neighbour that overlaps the
    child (the visualiser's frames) copies them instead of painting the child again. The child's
    own repaint, a new transform or device scale, or a new still picture of the editor's makes the
    picture again.

    Only for children that lie over nothing but the editor's still layers and that change only
    through their own repaint (the orbs). */
class StillChildImage : public juce::CachedComponentImage
{
public:
    StillChildImage (juce::Component& child, NimbrelAudioProcessorEditor& editor);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** How many times the picture has been made (the child painted into it). */
    int getPictureCount() const { return pictureCount; }

private:
    juce::Component& child;
    NimbrelAudioProcessorEditor& editor;

    juce::Image picture;
    juce::Rectangle<int> pictureArea; // in the editor's device pixels
    float pictureScale = 0.0f;
    juce::AffineTransform pictureTransform;
    int stillPictureUsed = -1; // which of the editor's still pictures lies beneath
    bool valid = false;
    int pictureCount = 0;
};
