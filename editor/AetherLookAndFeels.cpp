/*
 * Draws the editor's text buttons and its combo boxes' popup menus in one style, and picks each
 * button's drawing by its component ID. drawButtonBackground sends the mode switch to
 * drawModeSwitchBackground and every other ID to drawPlainOrAccentedBackground, which tints the
 * two action IDs and adds a status LED to effect toggles. drawButtonText and getButtonTextArea
 * place the labels to match those backgrounds. The shared instances are function-local statics
 * built on first call. The combo look-and-feel paints the popup's background and items and gives
 * favourites their own tint.
 */
#include "editor/AetherLookAndFeels.h"

#include "editor/JuceVersionCompat.h"

namespace
{
juce::Colour withAlphaByte (juce::uint32 argb, juce::uint8 alpha)
{
    return juce::Colour (argb).withAlpha (alpha);
}

/** A linear gradient from the rectangle's top-left to its bottom-right corner. */
juce::ColourGradient diagonalGradient (juce::Rectangle<float> r, juce::Colour start, juce::Colour end)
{
    // The false flag makes the gradient linear, not radial.
    return juce::ColourGradient (start, r.getTopLeft(), end, r.getBottomRight(), false);
}

void drawModeSwitchBackground (juce::Graphics& g, juce::Rectangle<float> b, bool on, bool down)
{
    // The accent colour follows the toggle state, and so does which half is lit below.
    const auto accent = juce::Colour (on ? 0xff6ae8a8 : 0xff3ecaf5);

    // Two soft outer rings make the glow. A press dims both rings and the body's tint.
    g.setColour (accent.withAlpha (down ? 0.18f : 0.24f));
    g.drawRoundedRectangle (b.reduced (0.2f), 11.0f, 3.2f);
    g.setColour (accent.withAlpha (down ? 0.10f : 0.14f));
    g.drawRoundedRectangle (b.reduced (2.0f), 10.0f, 2.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x5c));
    // The shadow sits 2 pixels lower and is drawn before the body, so only its lower edge shows.
    g.fillRoundedRectangle (b.translated (0.0f, 2.0f), 11.0f);

    auto body = diagonalGradient (b, accent.withAlpha (down ? 0.12f : 0.18f),
                                  juce::Colours::black.withAlpha ((juce::uint8) 0x9e));
    body.addColour (0.35, juce::Colour (0xf50c2228));
    body.addColour (0.72, juce::Colour (0xf508161e));
    g.setGradientFill (body);
    g.fillRoundedRectangle (b, 11.0f);

    // Insets 8 across and 5 down, then splits the result in two. Example: a 120 x 30 button gives
    // a 104 x 20 track, whose halves are each 52 wide.
    auto rightHalf = b.reduced (8.0f, 5.0f);
    const auto leftHalf = rightHalf.removeFromLeft (rightHalf.getWidth() * 0.5f);

    auto left = diagonalGradient (leftHalf, withAlphaByte (0xff3ecaf5, 0x38), juce::Colour (0xe00a1822));
    left.addColour (0.58, juce::Colour (0xeb08141e));
    g.setGradientFill (left);
    g.fillRoundedRectangle (leftHalf, 8.5f);

    auto right = diagonalGradient (rightHalf, withAlphaByte (0xff6ae8a8, 0x2e), juce::Colour (0xe00c1e18));
    right.addColour (0.58, juce::Colour (0xeb0a1816));
    g.setGradientFill (right);
    g.fillRoundedRectangle (rightHalf, 8.5f);

    // The lit half is the right one when on and the left one when off, narrowed by a pixel on each
    // side.
    const auto active = (on ? rightHalf : leftHalf).reduced (1.0f, 0.0f);

    g.setColour (accent.withAlpha (on ? 0.30f : 0.26f));
    // A halo slightly larger than the lit half, drawn before its gradient.
    g.fillRoundedRectangle (active.expanded (3.0f, 2.0f), 9.0f);

    auto lit = diagonalGradient (active, accent.withAlpha (on ? 0.50f : 0.42f), juce::Colour (0xeb121620));
    lit.addColour (0.65, accent.withAlpha (on ? 0.18f : 0.14f));
    g.setGradientFill (lit);
    g.fillRoundedRectangle (active, 8.0f);

    // Outer highlight, inner dark line and accent outline of the lit half, drawn last so they lie
    // over every fill.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
    g.drawRoundedRectangle (b.reduced (0.5f), 11.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x57));
    g.drawRoundedRectangle (b.reduced (2.0f), 9.0f, 1.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0xb8));
    g.drawRoundedRectangle (active.reduced (0.5f), 8.0f, 1.0f);
}

void drawStatusLed (juce::Graphics& g, juce::Rectangle<float> b, bool on)
{
    // An 8-pixel LED whose left edge is 20 pixels in from the right and which is centred
    // vertically (its top is 4 above the centre).
    const auto x0 = b.getRight() - 20.0f;
    const auto y0 = b.getCentreY() - 4.0f;
    const auto led = juce::Colour (on ? 0xff40ecd6 : 0xff1e4a46);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x7a));
    g.fillEllipse (x0 - 3.0f, y0 - 3.0f, 14.0f, 14.0f);

    // The glow reaches 5 pixels beyond the LED when on (an 18-pixel disc) and 2 pixels when off (a
    // 12-pixel disc).
    const auto glow = on ? 5.0f : 2.0f;
    g.setColour (led.withAlpha (on ? 0.42f : 0.16f));
    g.fillEllipse (x0 - glow, y0 - glow, 2.0f * glow + 8.0f, 2.0f * glow + 8.0f);

    g.setColour (led.withAlpha (on ? 0.96f : 0.50f));
    g.fillEllipse (x0, y0, 8.0f, 8.0f);

    g.setColour (juce::Colours::white.withAlpha (on ? 0.55f : 0.16f));
    g.drawEllipse (x0 + 0.7f, y0 + 0.7f, 6.6f, 6.6f, 1.0f);
}

void drawPlainOrAccentedBackground (juce::Graphics& g, juce::Rectangle<float> b, const juce::String& id, bool on,
                                    bool highlighted, bool down)
{
    // Both action IDs are accented and differ only in colour and strength. Every other ID, effect
    // toggles included, gets the plain white-tinted body.
    const auto primary = id == "primary-action";
    const auto accented = primary || id == "secondary-action";
    const auto accent = juce::Colour (primary ? 0xff38daee : 0xff5ce8b6);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x57));
    g.fillRoundedRectangle (b.translated (0.0f, 2.0f), 9.0f);

    if (accented)
    {
        // The ring alpha is lowered while pressed, and is higher for the primary action than for
        // the secondary one. Both inner rings and the inner fill scale from it.
        const auto m = down ? (primary ? 0.24f : 0.16f) : (primary ? 0.30f : 0.20f);
        g.setColour (accent.withAlpha (m));
        g.drawRoundedRectangle (b.reduced (1.0f), 9.0f, primary ? 3.0f : 2.2f);
        g.setColour (accent.withAlpha (m * 0.55f));
        g.drawRoundedRectangle (b.reduced (2.6f), 8.0f, primary ? 2.0f : 1.5f);
        g.setColour (accent.withAlpha (m * 0.28f));
        g.fillRoundedRectangle (b.reduced (primary ? 4.0f : 4.8f), 6.6f);
    }

    // The body's gradient starts in the accent colour, or in faint white for plain buttons, and
    // ends in translucent black at the bottom-right.
    const auto start = accented ? accent.withAlpha (down ? (primary ? 0.24f : 0.16f) : (primary ? 0.34f : 0.22f))
                                : juce::Colours::white.withAlpha (down ? 0.055f : 0.085f);
    auto body = diagonalGradient (b, start, juce::Colours::black.withAlpha ((juce::uint8) 0x94));
    if (accented)
        body.addColour (0.18, accent.withAlpha (primary ? 0.18f : 0.10f));
    body.addColour (0.42, juce::Colour (0xeb12161f));
    g.setGradientFill (body);
    g.fillRoundedRectangle (b, 9.0f);

    if (accented)
        g.setColour (accent.withAlpha (highlighted ? (primary ? 0.78f : 0.48f) : (primary ? 0.54f : 0.34f)));
    else
        g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.30f : 0.18f));
    g.drawRoundedRectangle (b.reduced (0.5f), 9.0f, 1.1f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x57));
    g.drawRoundedRectangle (b.reduced (2.0f), 7.0f, 1.0f);

    // Only effect toggles get the LED, lit by their toggle state.
    if (id == "effect-toggle")
        drawStatusLed (g, b, on);
}
} // namespace

AetherButtonLookAndFeel& aetherButtonLookAndFeel()
{
    // One instance per process, built on the first call. C++ makes that construction thread-safe.
    static AetherButtonLookAndFeel instance;
    return instance;
}

AetherComboLookAndFeel& aetherComboLookAndFeel()
{
    static AetherComboLookAndFeel instance;
    return instance;
}

void AetherButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Inset by 0.8 so strokes and glows stay inside the component.
    const auto b = button.getLocalBounds().toFloat().reduced (0.8f);
    const auto on = button.getToggleState();
    const auto& id = button.getComponentID();

    // The mode switch ignores hovering: only its state and a press show.
    if (id == "mode-switch")
        drawModeSwitchBackground (g, b, on, shouldDrawButtonAsDown);
    else
        drawPlainOrAccentedBackground (g, b, id, on, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void AetherButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto& id = button.getComponentID();

    // The mode switch draws its own pair of labels and returns before the common label code.
    if (id == "mode-switch")
    {
        // Both mode names, the one of the lit half bright; the button's own text is not shown.
        const auto on = button.getToggleState();
        // Eight pixels are kept clear at each side, and the rest is split in two. Example: width
        // 120 gives 104 usable, with the left name in 8..60 and the right name in 60..112.
        const auto usable = juce::jmax (width - 16, 0);
        const auto leftWidth = usable / 2;
        const auto rowHeight = juce::jmax (height - 4, 0);

        g.setFont (juceCompat::fontOfHeight (10.8f));
        // Puts the alpha byte on top of a fixed RGB value: 0xeb for the name of the lit half and
        // 0x85 for the other. When on, the right half is lit.
        g.setColour (juce::Colour (0x9ceee8u | ((on ? 0x85u : 0xebu) << 24)));
        g.drawText ("NIMBREL", juce::Rectangle<int> (8, 2, leftWidth, rowHeight), juce::Justification::centred, true);
        g.setColour (juce::Colour (0xb0e296u | ((on ? 0xebu : 0x85u) << 24)));
        g.drawText ("ORVAST", juce::Rectangle<int> (8 + leftWidth, 2, usable - leftWidth, rowHeight),
                    juce::Justification::centred, true);
        return;
    }

    const auto area = getButtonTextArea (button);

    // The text colour follows the component ID and is brighter while hovered.
    if (id == "primary-action")
        g.setColour (juce::Colour (0xffcef5ff).withAlpha (shouldDrawButtonAsHighlighted ? 0.98f : 0.90f));
    else if (id == "secondary-action")
        g.setColour (juce::Colour (0xffd0fcea).withAlpha (shouldDrawButtonAsHighlighted ? 0.92f : 0.82f));
    else
        g.setColour (juce::Colours::white.withAlpha (shouldDrawButtonAsHighlighted ? 0.92f : 0.76f));

    g.setFont (getButtonTextFont (button));
    g.drawText (button.getButtonText(), area, juce::Justification::centred, true);
}

juce::Font AetherButtonLookAndFeel::getButtonTextFont (const juce::TextButton& button)
{
    // Buttons 36 pixels wide or less get the larger 16-point text.
    return juceCompat::fontOfHeight (button.getWidth() > 36 ? 13.0f : 16.0f);
}

juce::Rectangle<int> AetherButtonLookAndFeel::getButtonTextArea (const juce::TextButton& button)
{
    const auto width = button.getWidth();
    // Guards against a negative height.
    const auto height = juce::jmax (button.getHeight(), 0);
    const auto toggle = button.getComponentID() == "effect-toggle";

    // An effect toggle keeps its label clear of the LED at its right.
    const auto areaWithIndent = [&] (int indent)
    {
        auto area = juce::Rectangle<int> (indent, 0, juce::jmax (width - 2 * indent, 0), height);
        if (toggle)
            area.setWidth (area.getWidth() - juce::jmin (area.getWidth(), 18));
        return area;
    };

    // Example: a toggle 100 wide gets indents of 18, which leave 64 pixels, and the LED leaves 46.
    // If its word needs 50, indents of 6 give 88 - 18 = 70 instead.
    const auto area = areaWithIndent (width <= 60 ? 4 : 18);
    // A toggle too narrow for its word between the usual indents (the half-width ones) takes
    // small indents instead, so that it shows the whole word rather than an ellipsis.
    if (toggle &&
        juceCompat::stringWidth (getButtonTextFont (button), button.getButtonText()) > (float) area.getWidth())
        return areaWithIndent (compactToggleIndent);
    return area;
}

void AetherComboLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A vertical gradient from the popup's top to its bottom, with a middle stop.
    juce::ColourGradient background (juce::Colour (0xfa0a1824), 0.0f, 0.0f, juce::Colour (0xfa050c14), 0.0f,
                                     (float) height, false);
    background.addColour (0.45, juce::Colour (0xfa08141e));
    g.setGradientFill (background);
    g.fillRect (0, 0, width, height);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    // A faint one-pixel border around the whole popup.
    g.drawRect (0, 0, width, height, 1);
}

void AetherComboLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                bool isActive, bool isHighlighted, bool, bool, const juce::String& text,
                                                const juce::String&, const juce::Drawable*,
                                                const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // Separators are a single line through the item's middle, inset 10 pixels at each end.
        const auto y = (float) area.getY() + (float) area.getHeight() * 0.5f;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.drawLine ((float) area.getX() + 10.0f, y, (float) area.getRight() - 10.0f, y, 1.0f);
        return;
    }

    const auto r = area.toFloat().reduced (4.0f, 1.0f);
    // Favourites are recognised only by their first character.
    const auto star = text[0] == (juce::juce_wchar) 0x2605; // "★": a favourite

    // Hovered items get a gradient, greener for favourites. Favourites that are not hovered still
    // get a faint fill.
    if (isHighlighted)
    {
        auto fill = diagonalGradient (r, juce::Colours::white.withAlpha (star ? 0.16f : 0.10f),
                                      juce::Colours::black.withAlpha ((juce::uint8) 0x14));
        fill.addColour (0.45, withAlphaByte (star ? 0xff54ecc0 : 0xff5ed2f4, 0x24));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (r, 7.0f);
    }
    else if (star)
    {
        g.setColour (withAlphaByte (0xff54ecc0, 0x14));
        g.fillRoundedRectangle (r, 7.0f);
    }

    g.setFont (getPopupMenuFont());

    // A text colour given by the menu item wins over the defaults.
    const auto base = textColour != nullptr ? *textColour : juce::Colour (star ? 0xff54ecc0 : 0xffb6e2ec);
    // Inactive items are dimmed to a fixed alpha, hovered ones are brightened, and the rest keep
    // most of their alpha.
    if (!isActive)
        g.setColour (base.withAlpha ((juce::uint8) 0x59));
    else if (isHighlighted)
        g.setColour (base.brighter (0.18f));
    else
        g.setColour (base.withAlpha (star ? 0.96f : 0.82f));

    // Text is inset 12 pixels each side. Ticks, submenu arrows, shortcut keys and icons are not
    // drawn.
    g.drawText (
        text,
        juce::Rectangle<int> (area.getX() + 12, area.getY(), juce::jmax (area.getWidth() - 24, 0), area.getHeight()),
        juce::Justification::centredLeft, true);
}

juce::Font AetherComboLookAndFeel::getPopupMenuFont()
{
    return juceCompat::fontOfHeight (13.0f);
}
