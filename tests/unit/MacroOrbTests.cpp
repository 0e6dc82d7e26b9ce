/*
 * Puts the MacroOrb component through its layout, mouse handling, hit test, painting and host
 * parameter link at the editor's size of 450 × 390, centre (225, 195). The fixture builds and
 * shows an orb; paints are recorded as drawing steps and compared with lists drawn by hand, or
 * with a rasterised image. Angles are degrees on screen, clockwise from 3 o'clock with y pointing
 * down, so straight up is 270. The values expected below follow a sweep from 124° to 416° (292°)
 * with the gap between 56° and 124° counted as full; the values are rounded to thousandths. The
 * drawing uses r0 = 0.37 × 222 = 82.14.
 */
#include <gtest/gtest.h>

#include "editor/JuceVersionCompat.h"
#include "editor/MacroOrb.h"
#include "support/MouseDriver.h"
#include "support/ParameterTestState.h"
#include "support/PixelProbe.h"
#include "support/RecordingGraphicsContext.h"

#include <cmath>

namespace
{
using Steps = std::vector<RecordedStep>;

// Single-precision pi, used for the degree/radian conversions in these tests.
constexpr float pi = 3.1415927f;

// An orb at the editor's size: 450 x 390, slider 238 square, centre (225, 195).
struct OrbFixture
{
    // Defaults to the name and size the editor uses; a name or size of its own drives the layout
    // and colour cases.
    explicit OrbFixture (const juce::String& name = "FLUX", int width = 450, int height = 390)
        : orb (name, juce::Colour (0xff46dccd))
    {
        orb.setBounds (0, 0, width, height);
        orb.setVisible (true);
    }

    // dontSendNotification sets the value without calling the slider's listeners, so an attached
    // parameter sees no change.
    void setValue (double v) { orb.slider.setValue (v, juce::dontSendNotification); }

    MacroOrb orb;
};

// Point at the given screen angle and distance from the centre; for example 270° at 100 gives
// (225, 95).
juce::Point<float> atAngle (float degrees, float radius, juce::Point<float> centre = {225.0f, 195.0f})
{
    return centre + juce::Point<float> (std::cos (degrees * pi / 180.0f), std::sin (degrees * pi / 180.0f)) * radius;
}

// The ticks drawn lit: each has a glow line in its colour at alpha 0x2e before its core.
int countLitTicks (const Steps& steps)
{
    // drawLine is recorded as a path fill, so a tick's glow shows up as a fillPath step with a
    // solid colour of alpha 0x2e.
    return (int) std::count_if (steps.begin(), steps.end(),
                                [] (const RecordedStep& s) {
                                    return s.kind == RecordedStep::Kind::fillPath && s.fill.isColour() &&
                                           s.fill.colour.getAlpha() == 0x2e;
                                });
}

// The logged values must match in count and, one by one, to within 1e-6.
void expectValues (const ParameterEventLog& log, std::vector<float> expected)
{
    const auto values = log.values();
    ASSERT_EQ (values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], expected[i], 1.0e-6f) << "value " << i;
}

// Returns the first recorded step filled with exactly this solid colour, or null if there is none;
// callers pick a colour that only one step uses.
const RecordedStep* findByColour (const Steps& steps, juce::Colour colour)
{
    for (const auto& step : steps)
        if (step.fill.isColour() && step.fill.colour == colour)
            return &step;
    return nullptr;
}
} // namespace

// The cases fit a side of min(width, height) − 84 kept between 120 and 238, centred with the
// remainder rounded down: 300 × 250 gives 166 at (67, 42), and 203 × 300 gives 119, raised to 120
// at x = 41.
TEST (MacroOrb, SliderIsASquareOfAtMost238AndAtLeast120)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> slider;
    };
    // The 50 × 40 case shows the 120 floor still applies when the slider extends beyond the
    // component, giving negative x and y.
    for (const auto& c :
         {Case{450, 390, {106, 76, 238, 238}}, Case{600, 700, {181, 231, 238, 238}}, Case{300, 250, {67, 42, 166, 166}},
          Case{203, 300, {41, 90, 120, 120}}, Case{50, 40, {-35, -40, 120, 120}}})
    {
        OrbFixture orb ("FLUX", c.width, c.height);
        EXPECT_EQ (orb.orb.slider.getBounds(), c.slider) << c.width << " x " << c.height;
    }
}

// Each case starts at 0.35 and checks the value after one click, so every expected value comes
// from the press alone.
TEST (MacroOrb, APressSetsTheValueOfItsAngle)
{
    struct Case
    {
        const char* where;
        juce::Point<float> point;
        double value;
    };
    // Traced: left is 180°, (180 − 124) / 292 = 0.1918, rounded to 0.192; right is 360°, 236 / 292
    // = 0.808; down is 90°, inside the gap, so 1.0; 124.5° gives 0.0017, rounded to 0.002. Both
    // ends of the gap give 1.0.
    const Case cases[] = {
        {"straight up", {225.0f, 95.0f}, 0.5},
        {"straight left", {125.0f, 195.0f}, 0.192},
        {"straight right", {325.0f, 195.0f}, 0.808},
        {"straight down", {225.0f, 295.0f}, 1.0},
        {"in the gap near its end", atAngle (60.0f, 80.0f), 1.0},
        {"in the gap near its start", atAngle (120.0f, 80.0f), 1.0},
        {"just past the start", atAngle (124.5f, 100.0f), 0.002},
        {"far out, still on the orb", atAngle (270.0f, 137.0f), 0.5},
        {"12 pixels from the centre", {237.0f, 195.0f}, 0.808},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        OrbFixture orb;
        orb.setValue (0.35);
        MouseDriver mouse (orb.orb);
        // The click must be taken by the orb itself, not by the slider inside it.
        EXPECT_EQ (mouse.click (c.point), &orb.orb);
        // The 1e-9 tolerance only holds because the value is rounded to thousandths.
        EXPECT_NEAR (orb.orb.slider.getValue(), c.value, 1.0e-9);
    }
}

// Points up to 11.9 px from the centre leave the value alone, while the 12 px case above sets it;
// the drag then returns to the exact centre.
TEST (MacroOrb, APressNearTheCentreChangesNothing)
{
    for (const auto& point : {juce::Point<float> (225.0f, 195.0f), juce::Point<float> (233.0f, 203.0f),
                              juce::Point<float> (225.0f, 206.9f)})
    {
        OrbFixture orb;
        orb.setValue (0.35);
        MouseDriver mouse (orb.orb);
        mouse.dragThrough ({point, {225.0f, 195.0f}});
        EXPECT_DOUBLE_EQ (orb.orb.slider.getValue(), 0.35) << point.toString();
    }
}

// The ring's outer edge is r0 + 56 = 138.14 px: 138 px counts as a hit, 139 px does not.
TEST (MacroOrb, HitTestReachesTheRingButNotBeyond)
{
    OrbFixture orb;
    const auto radius = 0.37f * 222.0f + 56.0f; // 138.14
    for (const auto degrees : {0.0f, 90.0f, 200.0f, 300.0f})
    {
        // Rounding to whole pixels can push a point at 138 px just beyond 138.14 on a diagonal, so
        // the inside check is only made when the rounded point stays within the radius.
        const auto inside = atAngle (degrees, 138.0f).roundToInt();
        const auto outside = atAngle (degrees, 139.5f).roundToInt();
        if (inside.toFloat().getDistanceFrom ({225.0f, 195.0f}) <= radius)
        {
            EXPECT_TRUE (orb.orb.hitTest (inside.x, inside.y)) << degrees;
        }
        // 139.5 px stays outside after rounding at every tested angle, so this check is
        // unconditional.
        EXPECT_FALSE (orb.orb.hitTest (outside.x, outside.y)) << degrees;
    }
    EXPECT_TRUE (orb.orb.hitTest (225 + 138, 195));
    EXPECT_FALSE (orb.orb.hitTest (225 + 139, 195));
    EXPECT_TRUE (orb.orb.hitTest (225, 195 - 138));
    EXPECT_FALSE (orb.orb.hitTest (225, 195 - 139));

    // A press outside the ring is not the orb's: nothing under it takes it, nothing changes.
    orb.setValue (0.35);
    MouseDriver mouse (orb.orb);
    // A click that no component takes returns null.
    EXPECT_EQ (mouse.click ({225.0f + 139.0f, 195.0f}), nullptr);
    EXPECT_DOUBLE_EQ (orb.orb.slider.getValue(), 0.35);

    // The slider never takes the mouse itself.
    EXPECT_EQ (orb.orb.getComponentAt (juce::Point<int> (225, 195)), &orb.orb);
}

TEST (MacroOrb, LitTicksRoundSeventyTimesTheValueHalvesAwayFromZero)
{
    struct Case
    {
        double value;
        int lit;
    };
    for (const auto& c :
         {Case{0.0, 0}, Case{0.007, 0}, Case{0.008, 1}, Case{0.5, 35}, Case{0.75, 53}, Case{0.993, 70}, Case{1.0, 70}})
    {
        OrbFixture orb;
        orb.setValue (c.value);
        EXPECT_EQ (countLitTicks (RecordingGraphicsContext::recordPaint (orb.orb)), c.lit) << c.value;
    }
    // With 52.5, juce::roundToInt rounds to even and gives 52 where the orb expects 53.
    EXPECT_EQ (juceCompat::roundHalfAwayFromZero (52.5f), 53);
    EXPECT_EQ (juce::roundToInt (52.5f), 52); // why the orb does not use it
}

// The pointer angle is 124 + 292 × value; 1.0 gives 416°, the same as 56°.
TEST (MacroOrb, PointerFollowsTheSweepFrom124To416Degrees)
{
    struct Case
    {
        double value;
        float degrees;
    };
    for (const auto& c : {Case{0.0, 124.0f}, Case{0.5, 270.0f}, Case{1.0, 56.0f}})
    {
        OrbFixture orb;
        orb.setValue (c.value);
        const auto steps = RecordingGraphicsContext::recordPaint (orb.orb);
        // Only the pointer's core line uses white at alpha 0xe6, so the first match is the
        // pointer.
        const auto* pointer = findByColour (steps, juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        ASSERT_NE (pointer, nullptr);
        EXPECT_NEAR (directionFrom ({225.0f, 195.0f}, *pointer), c.degrees, 0.05f) << c.value;

        // The pointer runs from 0.52 r0 to 0.88 r0 at 3 px; its outline, not only its direction,
        // must match this line to within 2e-3.
        const auto r0 = 0.37f * 222.0f;
        const auto expected = RecordingGraphicsContext::recordDrawing (
            [&] (juce::Graphics& g) {
                g.drawLine ({atAngle (c.degrees, 0.52f * r0), atAngle (c.degrees, 0.88f * r0)}, 3.0f);
            });
        EXPECT_TRUE (pathsMatch (pointer->devicePath(), expected[0].devicePath(), 2.0e-3f));
    }
}

// orbValueColour clamps t to 0..1 (−3 and 7 give the ends) and picks a colour ramp from the orb's
// name.
TEST (MacroOrb, TickColoursFollowTheRampOfTheName)
{
    struct Case
    {
        const char* name;
        float t;
        juce::Colour expected;
    };
    const auto mix = [] (juce::uint32 a, juce::uint32 b, float f)
    { return juce::Colour (a).interpolatedWith (juce::Colour (b), f); };
    // In FLUX, 0.625 lies halfway between two stops; in TIDE, 0.125 lies halfway between the start
    // and a stop. "flux" gets TIDE's ends, so the name is matched case-sensitively.
    const Case cases[] = {
        {"FLUX", 0.0f, juce::Colour (0xff28d2bc)},
        {"FLUX", 1.0f, juce::Colour (0xff7aeea8)},
        {"FLUX", 0.25f, juce::Colour (0xff3ec4ff)},
        {"FLUX", 0.625f, mix (0xff3092ee, 0xff41dcff, 0.5f)},
        {"FLUX", -3.0f, juce::Colour (0xff28d2bc)},
        {"FLUX", 7.0f, juce::Colour (0xff7aeea8)},
        {"TIDE", 0.0f, juce::Colour (0xff54e084)},
        {"TIDE", 1.0f, juce::Colour (0xff23ecd2)},
        {"TIDE", 0.125f, mix (0xff54e084, 0xff3ec4ff, 0.5f)},
        {"flux", 0.0f, juce::Colour (0xff54e084)},
        {"flux", 1.0f, juce::Colour (0xff23ecd2)},
        {"", 0.5f, juce::Colour (0xff3092ee)},
    };
    for (const auto& c : cases)
    {
        OrbFixture orb (c.name);
        EXPECT_EQ (orb.orb.orbValueColour (c.t), c.expected) << c.name << " at " << c.t;
    }
}

// Compares the whole recorded paint with a hand-drawn list, so any change in draw order, colour,
// width or geometry beyond 2e-3 fails it.
TEST (MacroOrb, PaintDrawsItsThirteenStepsInOrder)
{
    // The whole picture, step by step as the design lists it, for an orb named TIDE at 0.75.
    OrbFixture orb ("TIDE");
    orb.setValue (0.75);
    const juce::Point<float> c (225.0f, 195.0f);
    // Radii: r0 = 82.14 for the disc, rA = 118.14 and rB = 130.14 for the inner and outer ends of
    // the ticks, rM = 124.14 for the track and outer rings.
    const auto w = 222.0f, r0 = 0.37f * w, rA = r0 + 36.0f, rB = rA + 12.0f, rM = r0 + 42.0f;
    const auto circle = [&] (float r) { return juce::Rectangle<float> (c.x - r, c.y - r, 2.0f * r, 2.0f * r); };
    const auto alpha = [] (juce::Colour colour, int a) { return colour.withAlpha ((juce::uint8) a); };
    const auto white = juce::Colours::white, black = juce::Colours::black;

    const auto expected = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            g.setColour (alpha (black, 0x47));
            g.drawEllipse (circle (rM + 5.0f), 8.0f);
            g.setColour (alpha (white, 0x0e));
            g.drawEllipse (circle (rM + 2.0f), 1.2f);
            g.setColour (alpha (black, 0x57));
            g.drawEllipse (circle (r0 + 22.0f), 3.0f);

            juce::Path track;
            // addCentredArc measures from 12 o'clock, so 214°..506° here is the same 124°..416°
            // sweep in screen angles.
            track.addCentredArc (c.x, c.y, rM, rM, 0.0f, 214.0f * pi / 180.0f, 506.0f * pi / 180.0f, true);
            g.setColour (alpha (black, 0x6b));
            g.strokePath (track,
                          juce::PathStrokeType (17.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (white.withAlpha (0.08f));
            g.strokePath (track,
                          juce::PathStrokeType (12.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            // Seventy ticks with a step of 292 / 69 = 4.231884°, so tick 0 sits at 124° and tick
            // 69 at 416°.
            for (int i = 0; i < 70; ++i)
            {
                const auto theta = 124.0f + (float) i * 4.231884f;
                // Every eighth tick is major: full length with no 0.8 inset, and thicker glow and
                // core.
                const auto major = i % 8 == 0;
                const auto inset = major ? 0.0f : 0.8f;
                const juce::Line<float> tick (atAngle (theta, rA + inset), atAngle (theta, rB - inset));
                // Each tick's colour comes from its position i / 69 on the ramp, whether it is lit
                // or not.
                const auto colour = orb.orb.orbValueColour ((float) i / 69.0f);
                // At 0.75, 53 ticks are lit (see the count test): a wide glow line, then a nearly
                // opaque core. Unlit ticks get only a faint core.
                if (i < 53)
                {
                    g.setColour (alpha (colour, 0x2e));
                    g.drawLine (tick, major ? 9.0f : 7.4f);
                    g.setColour (alpha (colour, 0xfa));
                }
                else
                    g.setColour (alpha (colour, 0x3d));
                g.drawLine (tick, major ? 3.6f : 2.8f);
            }

            juce::ColourGradient disc (alpha (white, 0x38), circle (r0).getTopLeft(), juce::Colour (0xfa080c17),
                                       circle (r0).getBottomRight(), false);
            disc.addColour (0.45, juce::Colour (0xf21c2334));
            g.setGradientFill (disc);
            g.fillEllipse (circle (r0));
            g.setColour (alpha (black, 0x7a));
            g.drawEllipse (circle (r0), 2.5f);
            g.setColour (juce::Colour (0x4746dccd));
            g.drawEllipse (circle (r0 - 5.0f), 1.8f);

            const auto inner = circle (r0 - 10.0f);
            juce::ColourGradient innerFill (alpha (white, 0x2e), c.x, inner.getY(), juce::Colour (0xfa070c18), c.x,
                                            inner.getBottom(), false);
            innerFill.addColour (0.55, juce::Colour (0xf5111b2a));
            g.setGradientFill (innerFill);
            g.fillEllipse (inner);
            g.setColour (alpha (white, 0x14));
            g.drawEllipse (inner, 1.0f);

            // 124 + 292 × 0.75 = 343°.
            const auto phi = 124.0f + 292.0f * 0.75f;
            const auto p0 = atAngle (phi, 0.52f * r0), p1 = atAngle (phi, 0.88f * r0);
            g.setColour (alpha (black, 0x66));
            // The shadow is the same pointer moved 1 px down, drawn wider and before the white
            // core.
            g.drawLine ({p0.translated (0.0f, 1.0f), p1.translated (0.0f, 1.0f)}, 4.0f);
            g.setColour (alpha (white, 0xe6));
            g.drawLine ({p0, p1}, 3.0f);
            g.setColour (alpha (white, 0x24));
            g.drawEllipse (circle (r0 + 14.0f), 1.1f);

            // "TIDE" fits at 31: four glyphs, 2.4 apart beyond their own widths, centred in the text box.
            const auto font = juceCompat::fontOfHeight (31.0f);
            // The text box is the inner disc (radius 72.14) inset by 8 on each side, 128.28 wide,
            // with its centre at y = 196.
            const juce::Rectangle<float> box (inner.getX() + 8.0f, inner.getY() + 1.0f, inner.getWidth() - 16.0f,
                                              inner.getWidth());
            // Three gaps of 2.4 for four characters, plus the width of each glyph measured alone.
            float total = 2.4f * 3.0f;
            for (auto ch : juce::String ("TIDE"))
                total += juceCompat::stringWidth (font, juce::String::charToString (ch));
            auto x = box.getCentreX() - total / 2.0f;
            g.setColour (juce::Colour (0xe080f2e0));
            for (auto ch : juce::String ("TIDE"))
            {
                juce::GlyphArrangement glyph;
                // Baseline at the box centre plus 0.34 of the font height; each character is
                // placed on its own so the 2.4 spacing comes on top of its own width.
                glyph.addLineOfText (font, juce::String::charToString (ch), x, box.getCentreY() + 0.34f * 31.0f);
                glyph.draw (g);
                x += juceCompat::stringWidth (font, juce::String::charToString (ch)) + 2.4f;
            }
        });

    EXPECT_TRUE (stepListsMatch (RecordingGraphicsContext::recordPaint (orb.orb), expected, 2.0e-3f));
}

// Font height steps down by 1 from 31 while the whole name, measured as one string, is wider than
// 0.9 of the 128.28 text box (115.45); it stops at 24.
TEST (MacroOrb, NameTakesTheLargestFittingHeightFrom31DownTo24)
{
    const auto limit = 0.9f * (2.0f * 0.37f * 222.0f - 36.0f); // 0.9 of the text box width
    const auto glyphs = [] (const juce::String& name)
    {
        OrbFixture orb (name);
        const auto steps = RecordingGraphicsContext::recordPaint (orb.orb);
        // The name's glyphs are expected to be the last thing painted.
        return steps.back();
    };

    for (const juce::String name : {"FLUX", "DIMENSION", "ENSEMBLE ECHO", "ATMOSPHERIC SHIMMERING"})
    {
        SCOPED_TRACE (name);
        auto expectedHeight = 31.0f;
        while (expectedHeight > 24.0f &&
               juceCompat::stringWidth (juceCompat::fontOfHeight (expectedHeight), name) > limit)
            expectedHeight -= 1.0f;

        const auto run = glyphs (name);
        ASSERT_EQ (run.kind, RecordedStep::Kind::glyphRun);
        EXPECT_EQ (run.font.getHeight(), expectedHeight);
        // The glyphs must be the name's own, character for character, in that font.
        EXPECT_EQ (run.glyphNumbers(), glyphNumbersOf (run.font, name));

        // Centred on the disc, with 2.4 between characters beyond their own widths.
        const auto first = run.glyphs.front().transform.getTranslationX();
        float total = 0.0f;
        for (auto ch : name)
            total += juceCompat::stringWidth (run.font, juce::String::charToString (ch));
        // Placement uses per-character widths plus gaps, not the single-string width used to
        // choose the height, so centring is checked with the same sum.
        total += 2.4f * (float) (name.length() - 1);
        EXPECT_NEAR (first + total / 2.0f, 225.0f, 1.0e-3f);
        // 196 is the text box centre, plus the baseline offset for the chosen height.
        EXPECT_NEAR (run.glyphs.front().transform.getTranslationY(), 196.0f + 0.34f * expectedHeight, 1.0e-3f);
    }

    // Too wide even at 24: drawn at 24, reaching past the text box on both sides.
    const juce::String wide ("ATMOSPHERIC SHIMMERING");
    ASSERT_GT (juceCompat::stringWidth (juceCompat::fontOfHeight (24.0f), wide), limit);
    const auto run = glyphs (wide);
    EXPECT_EQ (run.font.getHeight(), 24.0f);
    // 225 − 72.14 + 8 = 160.86 is the text box's left edge; the first glyph starts further left.
    EXPECT_LT (run.glyphs.front().transform.getTranslationX(), 225.0f - (82.14f - 10.0f) + 8.0f);
}

// The attachment turns a mouse press, drag and release into one host gesture: begin, a value for
// each change, then end.
TEST (MacroOrb, APressDragAndReleaseIsOneGestureOfTheHostParameter)
{
    ParameterTestState params (makeUnitLayout ({{"aether", 0.35f}}));
    OrbFixture orb;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (params.state, "aether", orb.orb.slider);
    // Records the begin, value and end events the parameter sends from now on.
    ParameterEventLog log (*params.state.getParameter ("aether"));

    MouseDriver mouse (orb.orb);
    mouse.dragThrough ({{225.0f, 95.0f}, {325.0f, 195.0f}, {225.0f, 295.0f}});

    EXPECT_TRUE (log.isOneGestureWithValues());
    // The values follow the press-angle table: up 0.5, right 0.808, down 1.0.
    expectValues (log, {0.5f, 0.808f, 1.0f});
    EXPECT_FLOAT_EQ (params.state.getRawParameterValue ("aether")->load(), 1.0f);

    // A second press is a gesture of its own; a drag that stays on one value adds none.
    log.clear();
    mouse.dragThrough ({{125.0f, 195.0f}, {125.0f, 196.0f}});
    EXPECT_TRUE (log.isOneGestureWithValues());
    // Moving 1 px down from the left point turns the angle to 179.43°, which rounds to 0.190.
    expectValues (log, {0.192f, 0.19f});

    // A change from the host moves the orb and repaints it, without a gesture of the orb's.
    log.clear();
    // A host-side change reaches the slider through the attachment but must not start a gesture.
    params.state.getParameter ("aether")->setValueNotifyingHost (0.25f);
    EXPECT_DOUBLE_EQ (orb.orb.slider.getValue(), 0.25);
    EXPECT_EQ (log.count (ParameterEventLog::Event::Kind::begin), 0);
}

// Rasterises the orb at 0.5 and samples real pixels, which the recorded-step tests cannot do.
TEST (MacroOrb, RenderShowsTheLitTicksAndTheDarkDisc)
{
    OrbFixture orb;
    orb.setValue (0.5);
    const auto image = renderComponent (orb.orb);

    // Tick 13 (near 9 o'clock) is lit, tick 56 (near 3 o'clock) is not; the dark disc lies between.
    const auto tickAt = [&] (int i)
    { return pixelAt (image, atAngle (124.0f + (float) i * 292.0f / 69.0f, 82.14f + 42.0f).roundToInt()); };
    // At 0.5, 35 ticks are lit, so tick 13 (about 179°) is lit and tick 56 is not; both are
    // sampled at r0 + 42, midway between rA and rB.
    const auto litTick = tickAt (13);
    const auto unlitTick = tickAt (56);
    EXPECT_GT (litTick.getPerceivedBrightness(), unlitTick.getPerceivedBrightness() + 0.2f);
    EXPECT_GT (litTick.getAlpha(), 0xe0);
    // 35 px above the centre lies well inside the inner disc.
    EXPECT_LT (pixelAt (image, {225, 160}).getPerceivedBrightness(), 0.25f);
    EXPECT_EQ (pixelAt (image, {2, 2}).getAlpha(), 0); // outside the rings nothing is drawn
}
