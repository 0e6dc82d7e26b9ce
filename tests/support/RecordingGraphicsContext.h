#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/*  A graphics context that draws nothing and logs what reaches it, so a test can check a
    component's drawing steps in order.

    What JUCE 7 hands a context (and so what is logged):
    - fills of rectangles (fillRect, fillAll, drawRect's edges) as `fillRect`;
    - everything else that covers an area as `fillPath`: ellipses, rounded rectangles and paths,
      but also strokes, ellipse outlines, rounded-rectangle outlines and thick lines, which
      Graphics has already turned into filled outlines (drawEllipse of a circle becomes two
      ellipses with even-odd winding; drawLine with a thickness becomes Path::addLineSegment);
    - text only as glyphs: consecutive glyphs in the same font and fill form one `glyphRun`
      (two drawText calls in a row with the same font and colour therefore make one run);
    - `setFill` for every colour or gradient set, and the fill in force on every drawing step.

    Each step carries `transform`: the transform passed with the call followed by the context's
    own (setOrigin and addTransform, saved and restored with the state), so it maps the step's
    coordinates to the device.

    To compare, record the expected step the way the code should draw it, on a second context,
    with record(), and match the two: pathsMatch() for paths (the stroke comes out of
    juce::PathStrokeType::createStrokedPath with the same transform and pixel scale either way),
    glyphRunsMatch() for text. Built for JUCE 7's context interface (JUCE 8 passes ellipses,
    rounded rectangles and glyph spans to the context directly).
*/

struct RecordedGlyph
{
    int glyphNumber = 0;
    juce::AffineTransform transform; // glyph origin on its baseline, in device coordinates
};

struct RecordedStep
{
    enum class Kind
    {
        setFill,
        fillRect,
        fillPath,
        glyphRun,
        drawImage,
        drawLine
    };

    Kind kind = Kind::fillRect;
    juce::FillType fill;             // setFill: the new fill; drawing steps: the fill in force
    float opacity = 1.0f;            // the opacity in force (Graphics::setOpacity)
    juce::AffineTransform transform; // see above
    juce::Rectangle<float> rect;     // fillRect: as passed; drawImage: the image's bounds
    juce::Path path;                 // fillPath: as passed, before `transform`
    juce::Line<float> line;          // drawLine (hairlines): as passed
    juce::Font font{12.0f};          // glyphRun
    std::vector<RecordedGlyph> glyphs;

    bool isDrawing() const { return kind != Kind::setFill; }
    /** The fill's colour (a solid fill) or the gradient's first stop. */
    juce::Colour colour() const;
    /** The path (or a rectangle's outline) moved through `transform`. */
    juce::Path devicePath() const;
    /** The glyph numbers of a glyph run, in drawing order. */
    std::vector<int> glyphNumbers() const;
};

class RecordingGraphicsContext : public juce::LowLevelGraphicsContext
{
public:
    /** The context clips to `clip` (in device coordinates) as a component's paint would. */
    explicit RecordingGraphicsContext (juce::Rectangle<int> clip = {-100000, -100000, 200000, 200000});

    /** Every logged step, setFill included, in order. */
    const std::vector<RecordedStep>& getSteps() const { return steps; }
    /** Only the steps that draw (fillRect, fillPath, glyphRun, drawImage, drawLine), in order. */
    std::vector<RecordedStep> getDrawingSteps() const;
    void clear() { steps.clear(); }

    /** Runs `draw` on a Graphics over a fresh context and returns what it logged. */
    static std::vector<RecordedStep> record (const std::function<void (juce::Graphics&)>& draw,
                                             juce::Rectangle<int> clip = {-100000, -100000, 200000, 200000});
    /** The drawing steps of a component painted at its own origin, children included. */
    static std::vector<RecordedStep> recordComponent (juce::Component& component);
    /** The drawing steps of the component's own paint() alone, without its children. */
    static std::vector<RecordedStep> recordPaint (juce::Component& component);
    /** Only the drawing steps of what `draw` logs. */
    static std::vector<RecordedStep> recordDrawing (const std::function<void (juce::Graphics&)>& draw);

    // juce::LowLevelGraphicsContext
    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> origin) override;
    void addTransform (const juce::AffineTransform& transform) override;
    float getPhysicalPixelScaleFactor() override;
    bool clipToRectangle (const juce::Rectangle<int>& r) override;
    bool clipToRectangleList (const juce::RectangleList<int>& list) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path& path, const juce::AffineTransform& transform) override;
    void clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& transform) override;
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;
    void setFill (const juce::FillType& fill) override;
    void setOpacity (float opacity) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>& r, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>& r) override;
    void fillRectList (const juce::RectangleList<float>& list) override;
    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override;
    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override;
    void drawLine (const juce::Line<float>& line) override;
    void setFont (const juce::Font& font) override;
    const juce::Font& getFont() override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override;

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Rectangle<float> clip; // device coordinates
        juce::FillType fill;
        float opacity = 1.0f;
        juce::Font font{12.0f};
    };

    RecordedStep makeStep (RecordedStep::Kind kind) const;
    juce::Rectangle<float> toDevice (juce::Rectangle<float> r) const;

    State state;
    std::vector<State> savedStates;
    std::vector<RecordedStep> steps;
};

/** Whether two paths have the same elements (moves, lines, curves, closes), each point within
    `tolerance`, and the same winding rule. */
::testing::AssertionResult pathsMatch (const juce::Path& actual, const juce::Path& expected, float tolerance = 1.0e-3f);

/** Whether two drawing steps draw the same: the same kind, the device paths (pathsMatch), the
    rectangles, or the glyphs in the same font at the same places, each within `tolerance`.
    Fills are not compared (see fillsMatch). */
::testing::AssertionResult stepsMatch (const RecordedStep& actual, const RecordedStep& expected,
                                       float tolerance = 1.0e-3f);

/** Whether two step lists draw the same, step by step, shapes and fills alike. */
::testing::AssertionResult stepListsMatch (const std::vector<RecordedStep>& actual,
                                           const std::vector<RecordedStep>& expected, float tolerance = 1.0e-3f);

/** Whether two fills are the same colour, or the same gradient (kind, end points within
    `tolerance`, every stop's position within 1e-6 and colour exactly). */
::testing::AssertionResult fillsMatch (const juce::FillType& actual, const juce::FillType& expected,
                                       float tolerance = 1.0e-3f);

/** The stops of a gradient as (position, colour) pairs. */
std::vector<std::pair<double, juce::Colour>> gradientStops (const juce::ColourGradient& gradient);

/** The direction from `centre` to the middle of the step's device shape, in degrees from 0 to 360
    clockwise from 3 o'clock: where a pointer or an arc segment of a round control points. */
float directionFrom (juce::Point<float> centre, const RecordedStep& step);

/** The glyph numbers the font gives the text, whitespace left out, as a glyph run logs them. */
std::vector<int> glyphNumbersOf (const juce::Font& font, const juce::String& text);

/** Readable descriptions, for failure messages. */
juce::String describe (const RecordedStep& step);
juce::String describe (const juce::FillType& fill);
