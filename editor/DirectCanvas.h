#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

/** The transform a JUCE 7 software-rendering context holds, built up the same way: whole-pixel
    moves are kept as an offset, anything else as one matrix composed in JUCE's order, so that
    the transform (and so every coordinate and gradient position computed from it) comes out
    bit for bit as the window's own. */
struct DeviceMapping
{
    juce::AffineTransform complexTransform;
    juce::Point<int> offset;
    bool isOnlyTranslated = true;

    /** As Graphics::addTransform. */
    void addTransform (const juce::AffineTransform& t);
    /** As Graphics::setOrigin. */
    void setOrigin (juce::Point<int> delta);
    /** The transform from user coordinates to device pixels. */
    juce::AffineTransform getTransform() const;
    /** As the context's getPhysicalPixelScaleFactor(): what strokes are flattened for. */
    float getPhysicalPixelScaleFactor() const;
};

/** Edge tables kept from one frame to the next for the shapes that come again (the same path,
    transform and bounds): most of a frame's large shapes only change their colours. */
class EdgeTableCache
{
public:
    /** The table JUCE would make for the path; made now unless one was kept. */
    juce::EdgeTable& get (juce::Rectangle<int> bounds, const juce::Path& path, const juce::AffineTransform& transform);
    /** Forgets the tables that have not been asked for since the last call. */
    void endFrame();

private:
    struct Entry
    {
        juce::Path path;
        juce::AffineTransform transform;
        juce::Rectangle<int> bounds;
        std::unique_ptr<juce::EdgeTable> table;
        bool used = true;
    };
    std::vector<Entry> entries;
};

/** Fills shapes straight into an ARGB image with the arithmetic of JUCE 7's software renderer:
    the same edge tables (JUCE's own), the same gradient look-up tables (JUCE's own), the same
    per-pixel gradient positions and the same blending, so that what it draws matches what a
    juce::Graphics on the window would draw, to the bit. What it does differently is only how
    fast: the long runs of an edge table are blended several pixels at a time, and a radial
    gradient's square roots are taken in pairs.

    The image holds the device pixels of deviceArea (its pixel (0, 0) is the device pixel at
    deviceArea's top left); nothing outside that area is drawn. The calls are Graphics' own
    names and do what they do there (solid colours and radial gradients only). */
class DirectCanvas
{
public:
    DirectCanvas (juce::Image& target, juce::Rectangle<int> deviceArea, const DeviceMapping& mapping,
                  EdgeTableCache* edgeTables = nullptr);
    ~DirectCanvas();

    void setColour (juce::Colour colour);
    void setGradientFill (const juce::ColourGradient& gradient);

    void fillPath (const juce::Path& path);
    void fillEllipse (juce::Rectangle<float> area);
    void drawEllipse (juce::Rectangle<float> area, float lineThickness);
    void strokePath (const juce::Path& path, const juce::PathStrokeType& strokeType);

    /** Copies an opaque ARGB image's colours into an RGB image of the same size: JUCE copies
        an RGB picture into a window's ARGB pixels at nearly twice the speed of an ARGB one. */
    static void copyColours (const juce::Image& opaqueArgb, juce::Image& rgb);

private:
    juce::Image::BitmapData pixels;
    juce::Rectangle<int> area;
    juce::AffineTransform transform;
    float physicalPixelScale;
    EdgeTableCache* cache;

    juce::Colour colour;
    juce::ColourGradient gradient;
    bool gradientFill = false;
    juce::HeapBlock<juce::PixelARGB> lookupTable;

    JUCE_DECLARE_NON_COPYABLE (DirectCanvas)
};
