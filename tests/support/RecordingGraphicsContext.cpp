/*
 * Records what a juce::Graphics draws instead of rasterising it. Each rectangle, path, image, line
 * and glyph run becomes a RecordedStep that carries the current fill, opacity, font and transform,
 * taken from a state that saveState and restoreState push and pop. The clip is kept only as one
 * device-space rectangle. The static record helpers wrap a Graphics around a fresh context, run
 * the drawing and return the log. pathsMatch, stepsMatch, stepListsMatch and fillsMatch compare
 * logs within a tolerance and build readable failure messages from describe.
 */
#include "support/RecordingGraphicsContext.h"

#include <cmath>

namespace
{
// The bound is inclusive, so a difference equal to the tolerance still counts as near.
bool near (float a, float b, float tolerance)
{
    return std::abs (a - b) <= tolerance;
}

// All six coefficients must be within the same tolerance, so the scale and rotation entries get
// the same bound as the translations.
bool transformsMatch (const juce::AffineTransform& a, const juce::AffineTransform& b, float tolerance)
{
    return near (a.mat00, b.mat00, tolerance) && near (a.mat01, b.mat01, tolerance) &&
           near (a.mat02, b.mat02, tolerance) && near (a.mat10, b.mat10, tolerance) &&
           near (a.mat11, b.mat11, tolerance) && near (a.mat12, b.mat12, tolerance);
}

juce::String describe (juce::Rectangle<float> r)
{
    return "(" + juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", " + juce::String (r.getWidth()) + ", " +
           juce::String (r.getHeight()) + ")";
}

juce::String kindName (RecordedStep::Kind kind)
{
    switch (kind)
    {
        case RecordedStep::Kind::setFill:
            return "setFill";
        case RecordedStep::Kind::fillRect:
            return "fillRect";
        case RecordedStep::Kind::fillPath:
            return "fillPath";
        case RecordedStep::Kind::glyphRun:
            return "glyphRun";
        case RecordedStep::Kind::drawImage:
            return "drawImage";
        case RecordedStep::Kind::drawLine:
            return "drawLine";
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}
} // namespace

juce::Colour RecordedStep::colour() const
{
    // For a gradient the first stop's colour is returned. Any other fill returns the fill's plain
    // colour member.
    if (fill.isGradient() && fill.gradient != nullptr && fill.gradient->getNumColours() > 0)
        return fill.gradient->getColour (0);
    return fill.colour;
}

// Example: fillRect (0, 0, 10, 5) under a translation of (20, 30) gives a rectangle from (20, 30)
// to (30, 35). Line, glyph and setFill steps give an empty path.
juce::Path RecordedStep::devicePath() const
{
    juce::Path device;
    if (kind == Kind::fillPath)
        device = path;
    else if (kind == Kind::fillRect || kind == Kind::drawImage)
        device.addRectangle (rect);
    device.applyTransform (transform);
    return device;
}

std::vector<int> RecordedStep::glyphNumbers() const
{
    std::vector<int> numbers;
    for (const auto& glyph : glyphs)
        numbers.push_back (glyph.glyphNumber);
    return numbers;
}

RecordingGraphicsContext::RecordingGraphicsContext (juce::Rectangle<int> clip)
{
    // The clip is held in device coordinates as floats, and every clip call below intersects it in
    // that space.
    state.clip = clip.toFloat();
}

std::vector<RecordedStep> RecordingGraphicsContext::getDrawingSteps() const
{
    std::vector<RecordedStep> drawing;
    for (const auto& step : steps)
        if (step.isDrawing())
            drawing.push_back (step);
    return drawing;
}

std::vector<RecordedStep> RecordingGraphicsContext::record (const std::function<void (juce::Graphics&)>& draw,
                                                            juce::Rectangle<int> clip)
{
    RecordingGraphicsContext context (clip);
    {
        // The Graphics lives in its own block, so it is gone before the log is copied out.
        juce::Graphics g (context);
        draw (g);
    }
    return context.getSteps();
}

// Only drawing steps are returned, so the setFill entries are dropped. The fill still rides on
// each drawing step.
std::vector<RecordedStep> RecordingGraphicsContext::recordDrawing (const std::function<void (juce::Graphics&)>& draw)
{
    RecordingGraphicsContext context;
    {
        juce::Graphics g (context);
        draw (g);
    }
    return context.getDrawingSteps();
}

std::vector<RecordedStep> RecordingGraphicsContext::recordComponent (juce::Component& component)
{
    RecordingGraphicsContext context (component.getLocalBounds());
    {
        juce::Graphics g (context);
        // paintEntireComponent also paints the children and paintOverChildren. recordPaint below
        // logs only the component's own paint.
        component.paintEntireComponent (g, true);
    }
    return context.getDrawingSteps();
}

std::vector<RecordedStep> RecordingGraphicsContext::recordPaint (juce::Component& component)
{
    RecordingGraphicsContext context (component.getLocalBounds());
    {
        juce::Graphics g (context);
        component.paint (g);
    }
    return context.getDrawingSteps();
}

juce::Rectangle<float> RecordingGraphicsContext::toDevice (juce::Rectangle<float> r) const
{
    // A rotated rectangle becomes the bounding box of its corners, so clips under rotation are
    // larger than the true area.
    return r.transformedBy (state.transform);
}

RecordedStep RecordingGraphicsContext::makeStep (RecordedStep::Kind kind) const
{
    // The step starts as a snapshot of the current state. Calls with their own transform then
    // replace step.transform with the combined one.
    RecordedStep step;
    step.kind = kind;
    step.fill = state.fill;
    step.opacity = state.opacity;
    step.transform = state.transform;
    step.font = state.font;
    return step;
}

void RecordingGraphicsContext::setOrigin (juce::Point<int> origin)
{
    // The translation comes before the existing transform, so the origin is given in current user
    // coordinates. Under a scale of 2, setOrigin (5, 5) moves the device origin by (10, 10).
    state.transform = juce::AffineTransform::translation (origin.toFloat()).followedBy (state.transform);
}

void RecordingGraphicsContext::addTransform (const juce::AffineTransform& transform)
{
    // The new transform applies first, then the existing one, matching the order used by
    // setOrigin.
    state.transform = transform.followedBy (state.transform);
}

float RecordingGraphicsContext::getPhysicalPixelScaleFactor()
{
    // As JUCE's software renderer: 1 for a plain translation, else the transform's area scale.
    return std::sqrt (std::abs (state.transform.getDeterminant()));
}

bool RecordingGraphicsContext::clipToRectangle (const juce::Rectangle<int>& r)
{
    // The result reports whether any clip area remains.
    state.clip = state.clip.getIntersection (toDevice (r.toFloat()));
    return !state.clip.isEmpty();
}

bool RecordingGraphicsContext::clipToRectangleList (const juce::RectangleList<int>& list)
{
    // The list is reduced to its bounding box, so gaps between its rectangles count as inside the
    // clip.
    return clipToRectangle (list.getBounds());
}

void RecordingGraphicsContext::clipToPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    // The path clip is reduced to the device bounds of the path, not its shape.
    state.clip = state.clip.getIntersection (path.getBoundsTransformed (transform.followedBy (state.transform)));
}

void RecordingGraphicsContext::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& transform)
{
    state.clip =
        state.clip.getIntersection (image.getBounds().toFloat().transformedBy (transform.followedBy (state.transform)));
}

bool RecordingGraphicsContext::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    return toDevice (r.toFloat()).intersects (state.clip);
}

juce::Rectangle<int> RecordingGraphicsContext::getClipBounds() const
{
    // The device clip is mapped back into current user coordinates and rounded outward. A clip of
    // (0, 0, 100, 50) under a translation of (10, 10) reports (-10, -10, 100, 50).
    return state.clip.transformedBy (state.transform.inverted()).getSmallestIntegerContainer();
}

bool RecordingGraphicsContext::isClipEmpty() const
{
    return state.clip.isEmpty();
}

void RecordingGraphicsContext::saveState()
{
    savedStates.push_back (state);
}

void RecordingGraphicsContext::restoreState()
{
    // An unmatched restore asserts and otherwise leaves the state as it is.
    jassert (!savedStates.empty());
    if (savedStates.empty())
        return;
    state = savedStates.back();
    savedStates.pop_back();
}

void RecordingGraphicsContext::beginTransparencyLayer (float)
{
    // A layer is modelled only as save and restore. Its opacity is not recorded, so steps inside
    // the layer keep the context's opacity.
    saveState();
}

void RecordingGraphicsContext::endTransparencyLayer()
{
    restoreState();
}

void RecordingGraphicsContext::setFill (const juce::FillType& fill)
{
    state.fill = fill;
    // setFill is the only state change that logs a step of its own. Opacity and font changes show
    // up only on later drawing steps.
    steps.push_back (makeStep (RecordedStep::Kind::setFill));
}

void RecordingGraphicsContext::setOpacity (float opacity)
{
    state.opacity = opacity;
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<int>& r, bool)
{
    // The replace-contents flag is ignored, and the rectangle is recorded as floats.
    fillRect (r.toFloat());
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<float>& r)
{
    auto step = makeStep (RecordedStep::Kind::fillRect);
    step.rect = r;
    steps.push_back (step);
}

void RecordingGraphicsContext::fillRectList (const juce::RectangleList<float>& list)
{
    // Each rectangle in the list becomes its own fillRect step.
    for (const auto& r : list)
        fillRect (r);
}

void RecordingGraphicsContext::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    auto step = makeStep (RecordedStep::Kind::fillPath);
    step.path = path;
    // The path's own transform applies first, then the context's.
    step.transform = transform.followedBy (state.transform);
    steps.push_back (step);
}

void RecordingGraphicsContext::drawImage (const juce::Image& image, const juce::AffineTransform& transform)
{
    auto step = makeStep (RecordedStep::Kind::drawImage);
    // Only the image's pixel bounds are kept, not its contents.
    step.rect = image.getBounds().toFloat();
    step.transform = transform.followedBy (state.transform);
    steps.push_back (step);
}

void RecordingGraphicsContext::drawLine (const juce::Line<float>& line)
{
    auto step = makeStep (RecordedStep::Kind::drawLine);
    // The line stays in user coordinates, with the context transform held in step.transform.
    // stepsMatch applies that transform before comparing.
    step.line = line;
    steps.push_back (step);
}

void RecordingGraphicsContext::setFont (const juce::Font& font)
{
    state.font = font;
}

const juce::Font& RecordingGraphicsContext::getFont()
{
    return state.font;
}

void RecordingGraphicsContext::drawGlyph (int glyphNumber, const juce::AffineTransform& transform)
{
    const RecordedGlyph glyph{glyphNumber, transform.followedBy (state.transform)};

    // A glyph joins the last step only if it is a glyph run with the same font, fill and opacity.
    // Any step in between, including a setFill, starts a new run, so "ab", then setFill, then "c"
    // gives runs of 2 and 1. A transform change does not split a run, because each glyph keeps its
    // own transform.
    if (!steps.empty())
    {
        auto& last = steps.back();
        if (last.kind == RecordedStep::Kind::glyphRun && last.font == state.font && last.fill == state.fill &&
            last.opacity == state.opacity)
        {
            last.glyphs.push_back (glyph);
            return;
        }
    }

    auto step = makeStep (RecordedStep::Kind::glyphRun);
    step.glyphs.push_back (glyph);
    steps.push_back (step);
}

::testing::AssertionResult pathsMatch (const juce::Path& actual, const juce::Path& expected, float tolerance)
{
    // The paths are compared by winding rule first, then element by element in order.
    if (actual.isUsingNonZeroWinding() != expected.isUsingNonZeroWinding())
        return ::testing::AssertionFailure() << "the winding rules differ";

    juce::Path::Iterator a (actual), e (expected);
    for (int index = 0;; ++index)
    {
        const auto hasActual = a.next();
        const auto hasExpected = e.next();
        // If one path runs out first, the failure names the index of the first element without a
        // partner.
        if (hasActual != hasExpected)
            return ::testing::AssertionFailure()
                   << (hasActual ? "the path has more" : "the path has fewer")
                   << " elements than expected (from element " << index << "); bounds " << describe (actual.getBounds())
                   << ", expected " << describe (expected.getBounds());
        if (!hasActual)
            return ::testing::AssertionSuccess();

        if (a.elementType != e.elementType)
            return ::testing::AssertionFailure() << "element " << index << " is of another kind";

        // Only the coordinates an element uses are compared: three points for a cubic, two for a
        // quadratic, none for a close and one otherwise.
        const auto pointCount = a.elementType == juce::Path::Iterator::cubicTo       ? 3
                                : a.elementType == juce::Path::Iterator::quadraticTo ? 2
                                : a.elementType == juce::Path::Iterator::closePath   ? 0
                                                                                     : 1;
        const float actualPoints[] = {a.x1, a.y1, a.x2, a.y2, a.x3, a.y3};
        const float expectedPoints[] = {e.x1, e.y1, e.x2, e.y2, e.x3, e.y3};
        // i & ~1 and i | 1 pick the x and y of the point that holds coordinate i. For i = 3 (y2)
        // the message prints x2 and y2.
        for (int i = 0; i < 2 * pointCount; ++i)
            if (!near (actualPoints[i], expectedPoints[i], tolerance))
                return ::testing::AssertionFailure()
                       << "element " << index << " lies at " << actualPoints[i & ~1] << ", " << actualPoints[i | 1]
                       << " instead of " << expectedPoints[i & ~1] << ", " << expectedPoints[i | 1];
    }
}

::testing::AssertionResult stepsMatch (const RecordedStep& actual, const RecordedStep& expected, float tolerance)
{
    // This checks geometry, or the fill for a setFill step. stepListsMatch checks a drawing step's
    // fill and opacity separately.
    if (actual.kind != expected.kind)
        return ::testing::AssertionFailure() << "a " << describe (actual) << " instead of a " << describe (expected);

    switch (actual.kind)
    {
        case RecordedStep::Kind::setFill:
            return fillsMatch (actual.fill, expected.fill, tolerance);

        case RecordedStep::Kind::fillPath:
        case RecordedStep::Kind::fillRect:
        case RecordedStep::Kind::drawImage:
            // These are compared as device-space outlines, so the same shape reached through a
            // different transform still matches.
            return pathsMatch (actual.devicePath(), expected.devicePath(), tolerance);

        case RecordedStep::Kind::drawLine:
        {
            const auto ap = actual.line.getStart().transformedBy (actual.transform);
            const auto aq = actual.line.getEnd().transformedBy (actual.transform);
            const auto ep = expected.line.getStart().transformedBy (expected.transform);
            const auto eq = expected.line.getEnd().transformedBy (expected.transform);
            if (ap.getDistanceFrom (ep) > tolerance || aq.getDistanceFrom (eq) > tolerance)
                return ::testing::AssertionFailure() << "the line lies elsewhere";
            return ::testing::AssertionSuccess();
        }

        case RecordedStep::Kind::glyphRun:
        {
            // Fonts must be equal, though the message can only show the two heights.
            if (!(actual.font == expected.font))
                return ::testing::AssertionFailure()
                       << "glyphs in a font of height " << actual.font.getHeight() << " instead of "
                       << expected.font.getHeight() << " (or another typeface or style)";
            if (actual.glyphs.size() != expected.glyphs.size())
                return ::testing::AssertionFailure()
                       << actual.glyphs.size() << " glyphs instead of " << expected.glyphs.size();
            for (size_t i = 0; i < actual.glyphs.size(); ++i)
            {
                if (actual.glyphs[i].glyphNumber != expected.glyphs[i].glyphNumber)
                    return ::testing::AssertionFailure() << "glyph " << i << " is another character";
                // Every coefficient of each glyph's transform is compared, but the message shows
                // only the translations.
                if (!transformsMatch (actual.glyphs[i].transform, expected.glyphs[i].transform, tolerance))
                    return ::testing::AssertionFailure()
                           << "glyph " << i << " lies at " << actual.glyphs[i].transform.getTranslationX() << ", "
                           << actual.glyphs[i].transform.getTranslationY() << " instead of "
                           << expected.glyphs[i].transform.getTranslationX() << ", "
                           << expected.glyphs[i].transform.getTranslationY();
            }
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "unknown step";
}

::testing::AssertionResult stepListsMatch (const std::vector<RecordedStep>& actual,
                                           const std::vector<RecordedStep>& expected, float tolerance)
{
    // The shared prefix is compared first, so the reported failure is the earliest differing step,
    // not a length mismatch.
    for (size_t i = 0; i < std::min (actual.size(), expected.size()); ++i)
    {
        if (auto shape = stepsMatch (actual[i], expected[i], tolerance); !shape)
            return ::testing::AssertionFailure() << "step " << i << ": " << shape.message();
        if (actual[i].isDrawing())
        {
            if (auto fill = fillsMatch (actual[i].fill, expected[i].fill, tolerance); !fill)
                return ::testing::AssertionFailure()
                       << "step " << i << " (" << describe (actual[i]) << "): " << fill.message();
            if (actual[i].opacity != expected[i].opacity)
                return ::testing::AssertionFailure() << "step " << i << " is drawn at another opacity";
        }
    }
    // Example: 5 actual steps against 3 expected describes actual[3]; with the counts swapped it
    // describes expected[3].
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " steps instead of " << expected.size() << "; the first extra or missing one: "
               << describe (actual.size() > expected.size() ? actual[expected.size()] : expected[actual.size()]);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult fillsMatch (const juce::FillType& actual, const juce::FillType& expected, float tolerance)
{
    // Both fills must be of the same kind before their details are compared.
    if (actual.isColour() != expected.isColour() || actual.isGradient() != expected.isGradient() ||
        actual.isTiledImage() != expected.isTiledImage())
        return ::testing::AssertionFailure() << describe (actual) << " instead of " << describe (expected);

    if (actual.isColour())
    {
        // Plain colours must match exactly; the tolerance is not used here.
        if (actual.colour != expected.colour)
            return ::testing::AssertionFailure() << describe (actual) << " instead of " << describe (expected);
        return ::testing::AssertionSuccess();
    }

    if (actual.isGradient())
    {
        const auto& a = *actual.gradient;
        const auto& e = *expected.gradient;
        const auto mismatch = [&]
        { return ::testing::AssertionFailure() << describe (actual) << " instead of " << describe (expected); };
        // Gradient end points and transforms are compared within the tolerance. Stop positions are
        // compared within 1e-6, and stop colours exactly.
        if (a.isRadial != e.isRadial || a.point1.getDistanceFrom (e.point1) > tolerance ||
            a.point2.getDistanceFrom (e.point2) > tolerance || a.getNumColours() != e.getNumColours() ||
            !transformsMatch (actual.transform, expected.transform, tolerance))
            return mismatch();
        for (int i = 0; i < a.getNumColours(); ++i)
            if (std::abs (a.getColourPosition (i) - e.getColourPosition (i)) > 1.0e-6 ||
                a.getColour (i) != e.getColour (i))
                return mismatch();
    }
    // Two tiled image fills match without their images being compared.
    return ::testing::AssertionSuccess();
}

std::vector<std::pair<double, juce::Colour>> gradientStops (const juce::ColourGradient& gradient)
{
    std::vector<std::pair<double, juce::Colour>> stops;
    for (int i = 0; i < gradient.getNumColours(); ++i)
        stops.emplace_back (gradient.getColourPosition (i), gradient.getColour (i));
    return stops;
}

float directionFrom (juce::Point<float> centre, const RecordedStep& step)
{
    // The angle runs from centre to the middle of the step's device bounds, with 0 along +x and 90
    // along +y (downward on screen). Bounds centred to the left give 180, and bounds centred above
    // give -90, which becomes 270.
    const auto middle = step.devicePath().getBounds().getCentre() - centre;
    const auto degrees = juce::radiansToDegrees (std::atan2 (middle.y, middle.x));
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

std::vector<int> glyphNumbersOf (const juce::Font& font, const juce::String& text)
{
    // JUCE 7 keeps a positioned glyph's number to itself: draw the text and read the log.
    std::vector<int> numbers;
    // Every glyph from every recorded run is collected in drawing order, so a text that splits
    // into several runs still yields one list.
    for (const auto& step : RecordingGraphicsContext::recordDrawing (
             [&] (juce::Graphics& g)
             {
                 juce::GlyphArrangement arrangement;
                 arrangement.addLineOfText (font, text, 0.0f, 0.0f);
                 arrangement.draw (g);
             }))
        for (const auto& glyph : step.glyphs)
            numbers.push_back (glyph.glyphNumber);
    return numbers;
}

juce::String describe (const juce::FillType& fill)
{
    if (fill.isColour())
        return "colour 0x" + fill.colour.toDisplayString (true).toLowerCase();
    if (fill.isGradient())
    {
        const auto& gradient = *fill.gradient;
        // The output reads "radial gradient from p1 to p2:" followed by each stop as "position:
        // 0xcolour;".
        juce::String text = gradient.isRadial ? "radial gradient " : "linear gradient ";
        text << "from " << gradient.point1.toString() << " to " << gradient.point2.toString() << ":";
        for (const auto& [position, colour] : gradientStops (gradient))
            text << " " << position << ": 0x" << colour.toDisplayString (true).toLowerCase() << ";";
        return text;
    }
    return "image fill";
}

juce::String describe (const RecordedStep& step)
{
    // setFill steps return without the trailing fill. Every other kind ends with " in " and the
    // step's fill.
    auto text = kindName (step.kind);
    if (step.kind == RecordedStep::Kind::glyphRun)
        text << " of " << (int) step.glyphs.size() << " glyphs at height " << step.font.getHeight();
    else if (step.kind == RecordedStep::Kind::setFill)
        return text + " " + describe (step.fill);
    else if (step.kind == RecordedStep::Kind::drawLine)
        text << " " << step.line.getStart().toString() << " to " << step.line.getEnd().toString();
    else
        text << " over " << describe (step.devicePath().getBounds());
    return text + " in " + describe (step.fill);
}
