/*
 * Pins down what AetherButtonLookAndFeel and AetherComboLookAndFeel draw, one graphics call at a
 * time: each test records the look-and-feel's drawing and compares it with a recording of
 * hand-written expected calls built by the helpers below. A button's style is chosen by its
 * component ID ("mode-switch", "primary-action", "secondary-action", "effect-toggle", or none),
 * which ButtonFixture sets along with the text, toggle state and bounds. Some tests render pixels,
 * or build a whole editor, to check what the eye and the real layout see. Every colour, alpha,
 * radius and inset is literal, so a style change needs the matching expected helper changed to the
 * same numbers.
 */
#include <gtest/gtest.h>

#include "editor/AetherLookAndFeels.h"
#include "editor/JuceVersionCompat.h"
#include "editor/NimbrelAudioProcessorEditor.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/PixelProbe.h"
#include "support/RecordingGraphicsContext.h"
#include "support/TestHome.h"

namespace
{
using Steps = std::vector<RecordedStep>;

// Replaces the colour's alpha with a byte from 0 to 255, so that expected values can be written as
// the design's ARGB alpha bytes, such as 0x5c.
juce::Colour withAlphaByte (juce::uint32 argb, int alpha)
{
    return juce::Colour (argb).withAlpha ((juce::uint8) alpha);
}

const auto white = juce::Colours::white;
const auto black = juce::Colours::black;

struct ButtonFixture
{
    ButtonFixture (const juce::String& id, int width, int height, bool on, const juce::String& text = "LABEL")
    {
        button.setButtonText (text);
        button.setComponentID (id);
        button.setToggleState (on, juce::dontSendNotification);
        button.setBounds (0, 0, width, height);
    }

    // Passes red as the background colour. None of the expected recordings contain red, so the
    // look-and-feel's drawing must not depend on that argument.
    Steps background (bool highlighted, bool down)
    {
        return RecordingGraphicsContext::recordDrawing (
            [&] (juce::Graphics& g)
            { aetherButtonLookAndFeel().drawButtonBackground (g, button, juce::Colours::red, highlighted, down); });
    }

    // Draws the button's label as it would appear for the given hover and press state.
    Steps text (bool highlighted, bool down = false)
    {
        return RecordingGraphicsContext::recordDrawing (
            [&] (juce::Graphics& g) { aetherButtonLookAndFeel().drawButtonText (g, button, highlighted, down); });
    }

    // The button is never put on screen; the look-and-feel draws it directly.
    juce::TextButton button;
};

juce::ColourGradient diagonal (juce::Rectangle<float> r, std::initializer_list<std::pair<double, juce::Colour>> stops)
{
    // The first stop's colour goes at the top-left corner and the last stop's at the bottom-right.
    // Their positions are implied (0 and 1), so the position written beside them is ignored. The
    // list needs at least two stops.
    juce::ColourGradient gradient (stops.begin()->second, r.getTopLeft(), (stops.end() - 1)->second, r.getBottomRight(),
                                   false);
    // Only the stops between the first and the last are added at their own positions.
    for (auto it = stops.begin() + 1; it != stops.end() - 1; ++it)
        gradient.addColour (it->first, it->second);
    return gradient;
}

// The mode switch, step by step as the design lists it.
Steps expectedModeSwitch (juce::Rectangle<float> b, bool on, bool down)
{
    // The accent is green when the switch is on and blue when it is off. It tints both rings, the
    // body's first stop and the lit half.
    const auto accent = juce::Colour (on ? 0xff6ae8a8 : 0xff3ecaf5);
    return RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            // A press dims the two outer rings and the body's first stop, and nothing else. The
            // test two below checks exactly that.
            g.setColour (accent.withAlpha (down ? 0.18f : 0.24f));
            g.drawRoundedRectangle (b.reduced (0.2f), 11.0f, 3.2f);
            g.setColour (accent.withAlpha (down ? 0.10f : 0.14f));
            g.drawRoundedRectangle (b.reduced (2.0f), 10.0f, 2.0f);
            g.setColour (withAlphaByte (0xff000000, 0x5c));
            g.fillRoundedRectangle (b.translated (0.0f, 2.0f), 11.0f);
            g.setGradientFill (diagonal (b, {{0.0, accent.withAlpha (down ? 0.12f : 0.18f)},
                                             {0.35, juce::Colour (0xf50c2228)},
                                             {0.72, juce::Colour (0xf508161e)},
                                             {1.0, withAlphaByte (0xff000000, 0x9e)}}));
            g.fillRoundedRectangle (b, 11.0f);

            // Example: with b = (0.8, 0.8, 182.4, 23.4), the inner area is (8.8, 5.8, 166.4,
            // 13.4), split into two halves 83.2 wide. Each half keeps its own colour whatever the
            // state.
            const juce::Rectangle<float> inner (b.getX() + 8.0f, b.getY() + 5.0f, b.getWidth() - 16.0f,
                                                b.getHeight() - 10.0f);
            const auto half = inner.getWidth() * 0.5f;
            const juce::Rectangle<float> left (inner.getX(), inner.getY(), half, inner.getHeight());
            const juce::Rectangle<float> right (inner.getX() + half, inner.getY(), inner.getWidth() - half,
                                                inner.getHeight());
            g.setGradientFill (diagonal (left, {{0.0, withAlphaByte (0xff3ecaf5, 0x38)},
                                                {0.58, juce::Colour (0xeb08141e)},
                                                {1.0, juce::Colour (0xe00a1822)}}));
            g.fillRoundedRectangle (left, 8.5f);
            g.setGradientFill (diagonal (right, {{0.0, withAlphaByte (0xff6ae8a8, 0x2e)},
                                                 {0.58, juce::Colour (0xeb0a1816)},
                                                 {1.0, juce::Colour (0xe00c1e18)}}));
            g.fillRoundedRectangle (right, 8.5f);

            // The lit half is the right one when on and the left one when off. It is narrowed 1 px
            // on each side, then drawn with a halo grown 3 px sideways and 2 px vertically.
            const auto active = (on ? right : left).reduced (1.0f, 0.0f);
            g.setColour (accent.withAlpha (on ? 0.30f : 0.26f));
            g.fillRoundedRectangle (active.expanded (3.0f, 2.0f), 9.0f);
            g.setGradientFill (diagonal (active, {{0.0, accent.withAlpha (on ? 0.50f : 0.42f)},
                                                  {0.65, accent.withAlpha (on ? 0.18f : 0.14f)},
                                                  {1.0, juce::Colour (0xeb121620)}}));
            g.fillRoundedRectangle (active, 8.0f);
            g.setColour (withAlphaByte (0xffffffff, 0x29));
            // The last three calls draw hairlines over everything: a light outer edge, a dark
            // inner edge and an accent outline around the lit half.
            g.drawRoundedRectangle (b.reduced (0.5f), 11.0f, 1.0f);
            g.setColour (withAlphaByte (0xff000000, 0x57));
            g.drawRoundedRectangle (b.reduced (2.0f), 9.0f, 1.0f);
            g.setColour (accent.withAlpha ((juce::uint8) 0xb8));
            g.drawRoundedRectangle (active.reduced (0.5f), 8.0f, 1.0f);
        });
}

// The order of colour, font and text matches the look-and-feel's own order. Passing true allows
// ellipses, so a label that does not fit would show different glyphs.
Steps expectedText (const juce::String& text, float fontHeight, juce::Rectangle<int> area, juce::Colour colour,
                    juce::Justification justification = juce::Justification::centred)
{
    return RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            g.setColour (colour);
            g.setFont (juceCompat::fontOfHeight (fontHeight));
            g.drawText (text, area, justification, true);
        });
}

// The LED of an "effect-toggle" button whose reduced bounds are b.
Steps expectedLed (juce::Rectangle<float> b, bool on)
{
    // The LED sits 20 px in from the right edge, with an 8 px dot centred vertically. For b =
    // (0.8, 0.8, 182.4, 23.4): x0 = 183.2 - 20 = 163.2 and y0 = 12.5 - 4 = 8.5.
    const auto x0 = b.getRight() - 20.0f;
    const auto y0 = b.getCentreY() - 4.0f;
    const auto led = juce::Colour (on ? 0xff40ecd6 : 0xff1e4a46);
    // The glow radius is 5 px when on and 2 px when off, so the glow ellipse is 18 or 12 px
    // across.
    const auto glow = on ? 5.0f : 2.0f;
    return RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            // Four calls: a dark socket 14 px across, the glow, the dot, and a highlight ring 0.7
            // px inside the dot.
            g.setColour (withAlphaByte (0xff000000, 0x7a));
            g.fillEllipse (x0 - 3.0f, y0 - 3.0f, 14.0f, 14.0f);
            g.setColour (led.withAlpha (on ? 0.42f : 0.16f));
            g.fillEllipse (x0 - glow, y0 - glow, 2.0f * glow + 8.0f, 2.0f * glow + 8.0f);
            g.setColour (led.withAlpha (on ? 0.96f : 0.50f));
            g.fillEllipse (x0, y0, 8.0f, 8.0f);
            g.setColour (white.withAlpha (on ? 0.55f : 0.16f));
            g.drawEllipse (x0 + 0.7f, y0 + 0.7f, 6.6f, 6.6f, 1.0f);
        });
}

Steps slice (const Steps& steps, size_t from, size_t count)
{
    // Clamps the end to the list's size, so a short recording gives a shorter slice, which
    // stepListsMatch then reports as a mismatch.
    return Steps (steps.begin() + (long) from, steps.begin() + (long) std::min (steps.size(), from + count));
}
} // namespace

TEST (AetherButtonLookAndFeel, ModeSwitchDrawsItsThirteenStepsForEveryStateAndPress)
{
    for (const auto on : {false, true})
        for (const auto down : {false, true})
        {
            SCOPED_TRACE (juce::String ("on ") + (on ? "yes" : "no") + ", down " + (down ? "yes" : "no"));
            // At 184 x 25 the bounds reduced by 0.8 on every side give 182.4 x 23.4, the rectangle
            // the expected recording uses.
            ButtonFixture modeSwitch ("mode-switch", 184, 25, on);
            EXPECT_TRUE (stepListsMatch (modeSwitch.background (false, down),
                                         expectedModeSwitch ({0.8f, 0.8f, 182.4f, 23.4f}, on, down)));
        }
}

// Hover never changes the mode switch: the background and the label draw the same with or without
// it.
TEST (AetherButtonLookAndFeel, ModeSwitchIgnoresHoverAndAPressChangesOnlyTheRingsAndTheBodysFirstStop)
{
    for (const auto on : {false, true})
    {
        ButtonFixture modeSwitch ("mode-switch", 184, 25, on);
        const auto normal = modeSwitch.background (false, false);
        EXPECT_TRUE (stepListsMatch (modeSwitch.background (true, false), normal));
        EXPECT_TRUE (stepListsMatch (modeSwitch.text (true), modeSwitch.text (false)));

        const auto pressed = modeSwitch.background (false, true);
        ASSERT_EQ (pressed.size(), normal.size());
        for (size_t i = 0; i < normal.size(); ++i)
        {
            SCOPED_TRACE ("step " + juce::String ((int) i));
            // stepsMatch compares the same call at each index. The fill is compared separately, so
            // that the test can name exactly which fills change when pressed.
            EXPECT_TRUE (stepsMatch (pressed[i], normal[i]));
            const auto sameFill = (bool) fillsMatch (pressed[i].fill, normal[i].fill);
            // Steps 0 and 1 are the outer rings and step 3 is the body. Step 2 is the shadow,
            // which a press leaves alone.
            EXPECT_EQ (sameFill, i != 0 && i != 1 && i != 3); // the two outer rings and the body
        }
        // Within the body's gradient, only the first stop (the accent) may differ; the remaining
        // stops must match exactly.
        auto pressedBody = gradientStops (*pressed[3].fill.gradient);
        auto normalBody = gradientStops (*normal[3].fill.gradient);
        EXPECT_NE (pressedBody[0], normalBody[0]);
        pressedBody.erase (pressedBody.begin());
        normalBody.erase (normalBody.begin());
        EXPECT_EQ (pressedBody, normalBody);
    }
}

TEST (AetherButtonLookAndFeel, ModeSwitchLightsTheHalfOfItsStateAndItsLabel)
{
    // The lit half shows brighter to the eye: on lights the right half green, off the left half blue.
    for (const auto on : {false, true})
    {
        SCOPED_TRACE (on ? "on" : "off");
        ButtonFixture modeSwitch ("mode-switch", 184, 25, on);
        const auto image =
            renderDrawing (184, 25,
                           [&] (juce::Graphics& g) {
                               aetherButtonLookAndFeel().drawButtonBackground (g, modeSwitch.button, {}, false, false);
                           });
        // Two 60 x 9 strips around the vertical middle, one in each half of the 184 px switch,
        // averaged to compare their brightness and hue.
        const auto left = averageColour (image, {20, 8, 60, 9});
        const auto right = averageColour (image, {104, 8, 60, 9});
        const auto& lit = on ? right : left;
        const auto& unlit = on ? left : right;
        // The lit half must be brighter by a perceptible 0.05 margin, and green when on or blue
        // when off.
        EXPECT_GT (lit.getPerceivedBrightness(), unlit.getPerceivedBrightness() + 0.05f);
        if (on)
            EXPECT_GT (lit.getGreen(), lit.getBlue());
        else
            EXPECT_GT (lit.getBlue(), lit.getGreen());

        // Both names, the lit one bright; the button's own text is never drawn.
        const auto text = modeSwitch.text (false);
        // Each label fills one half of the switch inset 8 px sideways and 2 px vertically: (184 -
        // 16) / 2 = 84 wide and 25 - 4 = 21 high. The lit label uses alpha 0xeb and the other
        // 0x85.
        auto expected = expectedText ("NIMBREL", 10.8f, {8, 2, 84, 21}, juce::Colour (on ? 0x859ceee8 : 0xeb9ceee8));
        const auto orvast =
            expectedText ("ORVAST", 10.8f, {92, 2, 84, 21}, juce::Colour (on ? 0xebb0e296 : 0x85b0e296));
        expected.insert (expected.end(), orvast.begin(), orvast.end());
        EXPECT_TRUE (stepListsMatch (text, expected));
    }
}

TEST (AetherButtonLookAndFeel, TextFontAndIndentSwitchAtTheirWidths)
{
    struct Case
    {
        int width;
        float fontHeight;
        int indent;
    };
    // The font is 16 when the button is 36 px wide or less and 13 above that. The indent is 4 up
    // to 60 px and 18 from 61 px. For example, 61 - 2 * 18 = 25 px of text width.
    for (const auto& c : {Case{36, 16.0f, 4}, Case{37, 13.0f, 4}, Case{60, 13.0f, 4}, Case{61, 13.0f, 18}})
    {
        SCOPED_TRACE ("width " + juce::String (c.width));
        ButtonFixture plain ("", c.width, 30, false, "<");
        const juce::Rectangle<int> area (c.indent, 0, c.width - 2 * c.indent, 30);
        EXPECT_TRUE (
            stepListsMatch (plain.text (false), expectedText ("<", c.fontHeight, area, white.withAlpha (0.76f))));
    }
}

TEST (AetherButtonLookAndFeel, TextColourFollowsTheIdAndHover)
{
    struct Case
    {
        const char* id;
        bool highlighted;
        juce::Colour colour;
    };
    // A hovered label gets a higher alpha, and the two action IDs get their own tints. Any other
    // ID, including one differing only in case, falls back to white.
    const Case cases[] = {
        {"primary-action", false, juce::Colour (0xffcef5ff).withAlpha (0.90f)},
        {"primary-action", true, juce::Colour (0xffcef5ff).withAlpha (0.98f)},
        {"secondary-action", false, juce::Colour (0xffd0fcea).withAlpha (0.82f)},
        {"secondary-action", true, juce::Colour (0xffd0fcea).withAlpha (0.92f)},
        {"", false, white.withAlpha (0.76f)},
        {"Primary-Action", true, white.withAlpha (0.92f)}, // ids are compared exactly
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.highlighted ? " highlighted" : ""));
        ButtonFixture button (c.id, 184, 25, false, "INSPIRE");
        // 184 - 2 * 18 = 148 px of text width at the 18 px indent.
        EXPECT_TRUE (
            stepListsMatch (button.text (c.highlighted), expectedText ("INSPIRE", 13.0f, {18, 0, 148, 25}, c.colour)));
    }
}

TEST (AetherButtonLookAndFeel, PlainAndAccentedBodiesDrawTheirSteps)
{
    const juce::Rectangle<float> b (0.8f, 0.8f, 182.4f, 23.4f);
    struct Case
    {
        const char* id;
        bool highlighted, down;
    };
    // The cases mix hover and press across all three body types. Each button is toggled on, yet
    // the expected drawing never reads the toggle state.
    for (const auto& c : {Case{"", false, false}, Case{"", true, true}, Case{"primary-action", false, false},
                          Case{"primary-action", true, true}, Case{"secondary-action", false, true},
                          Case{"secondary-action", true, false}})
    {
        SCOPED_TRACE (juce::String (c.id) + (c.highlighted ? " highlighted" : "") + (c.down ? " down" : ""));
        const juce::String id (c.id);
        const auto primary = id == "primary-action";
        // Any ID other than the two action ones reaches the plain branch in the recording. Only
        // empty and the two action IDs are tried here.
        const auto accented = id.isNotEmpty();
        const auto accent = juce::Colour (primary ? 0xff38daee : 0xff5ce8b6);

        const auto expected = RecordingGraphicsContext::recordDrawing (
            [&] (juce::Graphics& g)
            {
                g.setColour (withAlphaByte (0xff000000, 0x57));
                g.fillRoundedRectangle (b.translated (0.0f, 2.0f), 9.0f);
                if (accented)
                {
                    // For accented bodies, the rings, inner fill and first gradient stop all scale
                    // from m. A press lowers m, and primary is stronger than secondary.
                    const auto m = c.down ? (primary ? 0.24f : 0.16f) : (primary ? 0.30f : 0.20f);
                    g.setColour (accent.withAlpha (m));
                    g.drawRoundedRectangle (b.reduced (1.0f), 9.0f, primary ? 3.0f : 2.2f);
                    g.setColour (accent.withAlpha (m * 0.55f));
                    g.drawRoundedRectangle (b.reduced (2.6f), 8.0f, primary ? 2.0f : 1.5f);
                    g.setColour (accent.withAlpha (m * 0.28f));
                    g.fillRoundedRectangle (b.reduced (primary ? 4.0f : 4.8f), 6.6f);
                    g.setGradientFill (diagonal (
                        b, {{0.0, accent.withAlpha (c.down ? (primary ? 0.24f : 0.16f) : (primary ? 0.34f : 0.22f))},
                            {0.18, accent.withAlpha (primary ? 0.18f : 0.10f)},
                            {0.42, juce::Colour (0xeb12161f)},
                            {1.0, withAlphaByte (0xff000000, 0x94)}}));
                }
                else
                {
                    g.setGradientFill (diagonal (b, {{0.0, white.withAlpha (c.down ? 0.055f : 0.085f)},
                                                     {0.42, juce::Colour (0xeb12161f)},
                                                     {1.0, withAlphaByte (0xff000000, 0x94)}}));
                }
                g.fillRoundedRectangle (b, 9.0f);
                // Hover changes only the 1.1 px frame colour. A press changes only m and the first
                // gradient stop.
                g.setColour (
                    accented ? accent.withAlpha (c.highlighted ? (primary ? 0.78f : 0.48f) : (primary ? 0.54f : 0.34f))
                             : white.withAlpha (c.highlighted ? 0.30f : 0.18f));
                g.drawRoundedRectangle (b.reduced (0.5f), 9.0f, 1.1f);
                g.setColour (withAlphaByte (0xff000000, 0x57));
                g.drawRoundedRectangle (b.reduced (2.0f), 7.0f, 1.0f);
            });

        // Toggled on, yet the expected steps equal those of the off state, since the plain and
        // accented bodies ignore the toggle state.
        ButtonFixture button (c.id, 184, 25, true);
        EXPECT_TRUE (stepListsMatch (button.background (c.highlighted, c.down), expected));
    }
}

TEST (AetherButtonLookAndFeel, EffectToggleIsAPlainBodyPlusItsLedAndANarrowerLabel)
{
    for (const auto on : {false, true})
    {
        SCOPED_TRACE (on ? "on" : "off");
        ButtonFixture plain ("", 184, 25, on, "CHORUS");
        ButtonFixture toggle ("effect-toggle", 184, 25, on, "CHORUS");

        const auto plainBody = plain.background (false, false);
        const auto toggleBody = toggle.background (false, false);
        // An effect toggle draws exactly the plain body's calls first, then the four LED calls
        // from expectedLed.
        ASSERT_EQ (toggleBody.size(), plainBody.size() + 4);
        EXPECT_TRUE (stepListsMatch (slice (toggleBody, 0, plainBody.size()), plainBody));
        EXPECT_TRUE (
            stepListsMatch (slice (toggleBody, plainBody.size(), 4), expectedLed ({0.8f, 0.8f, 182.4f, 23.4f}, on)));

        const auto colour = white.withAlpha (0.76f);
        EXPECT_TRUE (stepListsMatch (plain.text (false), expectedText ("CHORUS", 13.0f, {18, 0, 148, 25}, colour)));
        // The label loses 18 px on its right for the LED: 148 becomes 130, while the left indent
        // stays 18.
        EXPECT_TRUE (stepListsMatch (toggle.text (false), expectedText ("CHORUS", 13.0f, {18, 0, 130, 25}, colour)));
    }

    // On a button too narrow for the LED's clearance the label area shrinks to nothing, not below.
    ButtonFixture narrow ("effect-toggle", 20, 25, true, "X");
    EXPECT_TRUE (narrow.text (false).empty());
}

TEST (AetherButtonLookAndFeel, TinyButtonsDrawWithoutAssertions)
{
    // Sizes of 0 to 2 px make every inset in the drawing go negative. The test only requires that
    // drawing finishes without an assertion.
    for (const auto& id : {"", "mode-switch", "primary-action", "effect-toggle"})
        for (const auto size : {0, 1, 2})
        {
            ButtonFixture button (id, size, size, true);
            button.background (true, true);
            button.text (true);
            EXPECT_GE (renderComponent (button.button).getWidth(), 0);
        }
}

namespace
{
// Always passes a 200 x 24 item that is ticked, has a sub-menu, carries a shortcut text and has no
// icon. No expected recording contains a tick, an arrow or the shortcut, so none of these are
// drawn.
Steps popupItem (const juce::String& text, bool active, bool highlighted, const juce::Colour* textColour = nullptr,
                 bool separator = false)
{
    return RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            aetherComboLookAndFeel().drawPopupMenuItem (g, {0, 0, 200, 24}, separator, active, highlighted, true, true,
                                                        text, "Ctrl+S", nullptr, textColour);
        });
}
} // namespace

TEST (AetherComboLookAndFeel, PopupItemsTintOnlyRealStarItems)
{
    // The highlight rectangle is the item inset 4 px sideways and 1 px vertically. The text area
    // is inset 12 px: 200 - 24 = 176.
    const juce::Rectangle<float> r (4.0f, 1.0f, 192.0f, 22.0f);
    const juce::Rectangle<int> textArea (12, 0, 176, 24);
    const auto starred = juce::String::fromUTF8 ("\xe2\x98\x85 Glass Tide");
    const auto unstarred = juce::String::fromUTF8 ("\xe2\x98\x86 Glass Tide");

    // A favourite gets its tint and mint text; "☆" and an empty text are ordinary items.
    auto expected = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            g.setColour (withAlphaByte (0xff54ecc0, 0x14));
            g.fillRoundedRectangle (r, 7.0f);
        });
    const auto starText = expectedText (starred, 13.0f, textArea, juce::Colour (0xff54ecc0).withAlpha (0.96f),
                                        juce::Justification::centredLeft);
    expected.insert (expected.end(), starText.begin(), starText.end());
    // The starred item draws a faint mint tint behind its text even without a highlight. The
    // unstarred one draws its text alone.
    EXPECT_TRUE (stepListsMatch (popupItem (starred, true, false), expected));

    EXPECT_TRUE (stepListsMatch (popupItem (unstarred, true, false),
                                 expectedText (unstarred, 13.0f, textArea, juce::Colour (0xffb6e2ec).withAlpha (0.82f),
                                               juce::Justification::centredLeft)));
    // An empty item draws nothing. Highlighted, it draws only its highlight.
    EXPECT_TRUE (popupItem ({}, true, false).empty());
    EXPECT_TRUE (popupItem ({}, true, true).size() == 1); // the highlight alone, no text

    // Highlighted: the gradient, with the star's own tint at 0.45.
    for (const auto& [text, star] : {std::pair (starred, true), std::pair (unstarred, false)})
    {
        SCOPED_TRACE (text);
        const auto steps = popupItem (text, true, true);
        ASSERT_EQ (steps.size(), 2u);
        const auto expectedHighlight = RecordingGraphicsContext::recordDrawing (
            [&, star = star] (juce::Graphics& g)
            {
                // The highlight's middle stop takes the star's mint for `starred` and the usual
                // blue otherwise. The text is then its base colour brightened by 0.18.
                g.setGradientFill (diagonal (r, {{0.0, white.withAlpha (star ? 0.16f : 0.10f)},
                                                 {0.45, withAlphaByte (star ? 0xff54ecc0 : 0xff5ed2f4, 0x24)},
                                                 {1.0, withAlphaByte (0xff000000, 0x14)}}));
                g.fillRoundedRectangle (r, 7.0f);
            });
        EXPECT_TRUE (stepListsMatch (slice (steps, 0, 1), expectedHighlight));
        EXPECT_EQ (steps[1].fill.colour, juce::Colour (star ? 0xff54ecc0 : 0xffb6e2ec).brighter (0.18f));
    }
}

TEST (AetherComboLookAndFeel, ACallersTextColourTakesTheSameRules)
{
    const auto red = juce::Colour (0xffd03030);
    const auto starred = juce::String::fromUTF8 ("\xe2\x98\x85 Glass Tide");
    struct Case
    {
        juce::String text;
        const juce::Colour* caller;
        bool active, highlighted;
        juce::Colour expected;
    };
    // A caller's colour replaces the base colour but keeps the alpha rules: 0.82 for active, the
    // 0x59 byte for inactive (even when highlighted), brighter by 0.18 for highlighted and 0.96
    // for `starred`. Without a caller colour the base colours take the same 0x59 when inactive.
    const Case cases[] = {
        {"Glass Tide", &red, true, false, red.withAlpha (0.82f)},
        {"Glass Tide", &red, false, false, red.withAlpha ((juce::uint8) 0x59)},
        {"Glass Tide", &red, false, true, red.withAlpha ((juce::uint8) 0x59)}, // inactive wins over highlighted
        {"Glass Tide", &red, true, true, red.brighter (0.18f)},
        {starred, &red, true, false, red.withAlpha (0.96f)},
        {"Glass Tide", nullptr, false, false, juce::Colour (0x59b6e2ec)},
        {starred, nullptr, false, false, juce::Colour (0x5954ecc0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + (c.active ? " active" : " inactive") + (c.highlighted ? " highlighted" : ""));
        const auto steps = popupItem (c.text, c.active, c.highlighted, c.caller);
        ASSERT_FALSE (steps.empty());
        // The text is always the last call, so its fill carries the chosen colour.
        EXPECT_EQ (steps.back().kind, RecordedStep::Kind::glyphRun);
        EXPECT_EQ (steps.back().fill.colour, c.expected);
    }
}

TEST (AetherComboLookAndFeel, SeparatorIsOneLineAndNothingElse)
{
    const auto white10 = withAlphaByte (0xffffffff, 0x1a);
    const auto steps = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            // A separator ignores the text, the highlight and the caller's colour.
            aetherComboLookAndFeel().drawPopupMenuItem (g, {5, 40, 200, 9}, true, true, true, true, true, "text", "",
                                                        nullptr, &juce::Colours::red);
        });
    const auto expected = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            g.setColour (white10);
            // The line is inset 10 px from each side (5 + 10 and 205 - 10) at the item's vertical
            // middle, 40 + 9 / 2 = 44.5.
            g.drawLine (15.0f, 44.5f, 195.0f, 44.5f, 1.0f);
        });
    EXPECT_TRUE (stepListsMatch (steps, expected));
}

TEST (AetherComboLookAndFeel, BackgroundIsAVerticalGradientWithAHairlineFrame)
{
    const auto steps = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g) { aetherComboLookAndFeel().drawPopupMenuBackground (g, 200, 300); });
    const auto expected = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            // Runs top to bottom over the whole height, with a mid stop at 0.45, then a 1 px frame
            // of white at 0x1a alpha.
            juce::ColourGradient gradient (juce::Colour (0xfa0a1824), 0.0f, 0.0f, juce::Colour (0xfa050c14), 0.0f,
                                           300.0f, false);
            gradient.addColour (0.45, juce::Colour (0xfa08141e));
            g.setGradientFill (gradient);
            g.fillRect (0, 0, 200, 300);
            g.setColour (withAlphaByte (0xffffffff, 0x1a));
            g.drawRect (0, 0, 200, 300, 1);
        });
    EXPECT_TRUE (stepListsMatch (steps, expected));
    EXPECT_EQ (aetherComboLookAndFeel().getPopupMenuFont(), juceCompat::fontOfHeight (13.0f));
}

TEST (AetherButtonLookAndFeel, TheHalfWidthTogglesShowTheirWholeWordsAtEverySize)
{
    // A whole editor is needed here, because the effect toggles' sizes come from its own layout.
    ScopedTempHome home;
    auto processor = std::make_unique<NimbrelAudioProcessor>();
    NimbrelAudioProcessorEditor editor (*processor);
    for (const auto& [width, height] : {std::pair (885, 540), std::pair (1180, 720), std::pair (2360, 1440)})
    {
        editor.setSize (width, height);
        for (auto& toggle : editor.effectToggleButtons)
        {
            const auto text = toggle.getButtonText();
            SCOPED_TRACE (text + " at " + juce::String (width) + " x " + juce::String (height));
            const auto font = AetherButtonLookAndFeel::getButtonTextFont (toggle);
            const auto area = AetherButtonLookAndFeel::getButtonTextArea (toggle);
            // The label must fit the text area at its measured width, so no ellipsis is needed.
            EXPECT_LE (juceCompat::stringWidth (font, text), (float) area.getWidth());
            // The centred label ends before the LED's glow (at its widest, when on) begins.
            const auto textRight = area.toFloat().getCentreX() + juceCompat::stringWidth (font, text) / 2.0f;
            // The right limit is the width, less the 0.8 body inset, the 20 px LED offset and the
            // 5 px glow radius of a lit LED.
            EXPECT_LE (textRight, (float) toggle.getWidth() - 0.8f - 20.0f - 5.0f);

            // As drawn: every letter, no ellipsis.
            const auto steps = RecordingGraphicsContext::recordDrawing (
                [&] (juce::Graphics& g) { aetherButtonLookAndFeel().drawButtonText (g, toggle, false, false); });
            ASSERT_EQ (steps.size(), 1u);
            // One glyph run whose glyphs equal the whole string's glyphs proves that every letter
            // is drawn.
            EXPECT_EQ (steps[0].glyphNumbers(), glyphNumbersOf (font, text));
        }
    }
    // The half-width ones take the small indents; the full-width ones keep theirs.
    EXPECT_EQ (AetherButtonLookAndFeel::getButtonTextArea (editor.effectToggleButtons[0]),
               juce::Rectangle<int> (6, 0, 62, 25));
    EXPECT_EQ (AetherButtonLookAndFeel::getButtonTextArea (editor.effectToggleButtons[2]),
               juce::Rectangle<int> (18, 0, 130, 25));
}
