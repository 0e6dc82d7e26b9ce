#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/DirectCanvas.h"
#include "editor/VisionCore.h"

class NimbrelAudioProcessorEditor;

/** Paints the visualiser from a picture of the window's own pixels over its frame area: what
    lies beneath (the editor's still layers and the orbs' edges, kept in a picture of their own
    until one of them changes) with the frame drawn on it, filled straight into the picture's
    pixels on the window's pixel grid as a juce::Graphics on the window would fill them
    (DirectCanvas). The window then copies the picture; the editor leaves the pixels it covers
    to it, so a frame neither copies the still picture there nor blends the frame over it.

    The picture is drawn again whenever the phase, the values or what lies beneath changed; a
    repaint for anything else (an orb's, over the area's edges) copies it as it is. */
class VisualiserFrameImage : public juce::CachedComponentImage
{
public:
    VisualiserFrameImage (VisionCore& visualiser, NimbrelAudioProcessorEditor& editor);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** The editor's device pixels (at device scale k) that the picture covers: the frame area
        within the visualiser's bounds as the window clips them. */
    juce::Rectangle<int> getDeviceArea (float k) const;

    /** How many times the frame has been drawn, and what lies beneath it copied. */
    int getFrameCount() const { return frameCount; }
    int getBeneathCount() const { return beneathCount; }

private:
    VisionCore& visualiser;
    NimbrelAudioProcessorEditor& editor;

    /** The window's mapping of the visualiser's coordinates to the editor's device pixels. */
    DeviceMapping getMapping (float k, bool withOrigin) const;
    bool beneathIsCurrent (float k, juce::Rectangle<int> area) const;
    void copyBeneath (float k, juce::Rectangle<int> area);

    juce::Image beneath, picture, shown;
    EdgeTableCache edgeTables;
    juce::Rectangle<int> pictureArea;
    float pictureScale = 0.0f;
    juce::AffineTransform pictureTransform;
    int stillPictureUsed = -1, fluxPictureUsed = -1, tidePictureUsed = -1;

    bool frameValid = false;
    float framePhase = 0.0f;
    VisionCore::Values frameValues;

    int frameCount = 0, beneathCount = 0;
};
