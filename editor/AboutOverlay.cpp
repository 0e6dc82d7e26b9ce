/*
 * Draws the about box over the editor and handles its close gestures: a dimmed backdrop, a centred
 * rounded panel of text rows taken from a fixed table, and a Close button in a strip at the
 * panel's bottom. getScale derives a factor from the editor's size, and getPanelBounds,
 * getTextRowBounds and resized all build on it, so painting and layout agree on every rectangle.
 * Clicking Close, or releasing the mouse outside the panel, goes through onAboutCloseButtonClick,
 * which hides the overlay and brings the editor's about button to the front.
 */
#include "editor/AboutOverlay.h"

#include "editor/AetherLookAndFeels.h"
#include "editor/JuceVersionCompat.h"
#include "editor/NimbrelAudioProcessorEditor.h"

const char* const AboutOverlay::tagline = "Pads and slowly changing textures";

AboutOverlay::AboutOverlay (NimbrelAudioProcessorEditor& owner) : editor (owner)
{
    closeButton.setButtonText ("Close");
    // The look-and-feel is a shared process-wide instance; the destructor detaches it again.
    closeButton.setLookAndFeel (&aetherButtonLookAndFeel());
    closeButton.onClick = [this] { onAboutCloseButtonClick(); };
    addAndMakeVisible (closeButton);

    // The overlay takes clicks on itself and its children, so the editor underneath gets none
    // while the overlay is shown.
    setInterceptsMouseClicks (true, true);
}

AboutOverlay::~AboutOverlay()
{
    // Detaches the shared look-and-feel before the button is destroyed, because that instance
    // lives longer than the button.
    closeButton.setLookAndFeel (nullptr);
}

float AboutOverlay::getScale() const
{
    // Follows the editor's size, not the overlay's.
    const auto scale = juce::jmin ((float) editor.getHeight() / 720.0f, (float) editor.getWidth() / 1180.0f);
    // Example: an editor of 1180 x 720 gives 1.0, one of 590 x 360 gives 0.5, which is raised to
    // 0.85, and one of 2360 x 1440 gives 2.0, which is capped at 1.35.
    return scale < 0.85f ? 0.85f : juce::jmin (scale, 1.35f);
}

juce::Rectangle<int> AboutOverlay::getPanelBounds() const
{
    const auto scale = getScale();
    // Width is 430 at scale 1, but never more than the overlay's width less a 48-pixel margin, and
    // never negative. Example: scale 1.35 asks for 581, and an overlay 500 wide allows only 452.
    const auto width = juce::jmin (juceCompat::roundHalfAwayFromZero (430.0f * scale), juce::jmax (getWidth() - 48, 0));
    // Never below the design height: the rows keep their font sizes at every scale and need it.
    const auto height = juce::jmin (juce::jmax (juceCompat::roundHalfAwayFromZero (250.0f * scale), 250),
                                    juce::jmax (getHeight() - 48, 0));
    // Centred by halving each size in integer arithmetic, so an odd leftover pixel falls on the
    // right or bottom side.
    return {getWidth() / 2 - width / 2, getHeight() / 2 - height / 2, width, height};
}

namespace
{
// One line of the panel, or an empty gap when fontHeight is 0. A text row whose text is null shows
// the tagline.
struct Row
{
    int height;
    float fontHeight; // 0: a gap
    juce::uint32 colour;
    const char* text;
};

// Seven text rows and three gaps, 179 pixels in all. A 250-high panel has 250 - 22 - 42 = 186
// pixels above Close's strip, so every row fits at the design height.
constexpr Row rows[] = {
    {32, 24.0f, 0xffe0faff, "Nimbrel"},
    {22, 14.0f, 0xffa8d6de, "by Kestrune Audio"},
    {10, 0.0f, 0, nullptr},
    {19, 13.0f, 0xffc6e8ee, "Version 1.0.0. beta"},
    {19, 13.0f, 0xffc6e8ee, "Build 2026.05.21"},
    {10, 0.0f, 0, nullptr},
    {19, 13.0f, 0xffc6e8ee, nullptr}, // the tagline
    {10, 0.0f, 0, nullptr},
    {19, 13.0f, 0xffc6e8ee, "\xc2\xa9 2026 Kestrune Audio. All rights reserved."},
    {19, 13.0f, 0xff78d2ff, "www.kestrune-audio.example"},
};

/** The strip at the panel's bottom that holds Close. */
juce::Rectangle<int> closeStripOf (juce::Rectangle<int> panel)
{
    // The strip is 42 high, or the whole panel when the panel is shorter than that.
    return panel.withTop (panel.getBottom() - juce::jmin (42, panel.getHeight()));
}
} // namespace

std::vector<juce::Rectangle<int>> AboutOverlay::getTextRowBounds() const
{
    // Rows come off the top of the text area, which ends where Close's strip begins; a small
    // panel cuts the last ones short rather than drawing them over the button.
    const auto panel = getPanelBounds();
    auto area = panel.reduced (24, 22);
    // The bottom is pulled up to the strip's top but never above the area's top, so the area's
    // height is never negative.
    area.setBottom (juce::jmax (area.getY(), juce::jmin (area.getBottom(), closeStripOf (panel).getY())));

    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& row : rows)
    {
        // Once the area is used up, removeFromTop yields zero-height rectangles. The vector
        // therefore always holds one entry per text row (seven), and paint indexes it by that
        // count.
        const auto rowBounds = area.removeFromTop (row.height);
        if (row.fontHeight > 0.0f)
            bounds.push_back (rowBounds);
    }
    return bounds;
}

void AboutOverlay::resized()
{
    const auto panel = getPanelBounds();
    const auto strip = closeStripOf (panel);
    const auto stripHeight = strip.getHeight();
    const auto stripY = strip.getY();

    const auto scale = getScale();
    // At scale 1 the button is 86 x 25.
    const auto buttonWidth = juceCompat::roundHalfAwayFromZero (86.0f * scale);
    const auto buttonHeight = juceCompat::roundHalfAwayFromZero (25.0f * scale);
    closeButton.setBounds (panel.getX() + (panel.getWidth() - buttonWidth) / 2,
                           stripY + (stripHeight - buttonHeight) / 2, buttonWidth, buttonHeight);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    // Translucent black over the whole overlay dims the editor behind it.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xad));
    g.fillRect (getLocalBounds());

    const auto panel = getPanelBounds().toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x6b));
    // A drop shadow, the panel's shape moved 8 pixels down, drawn before the panel covers most of
    // it.
    g.fillRoundedRectangle (panel.translated (0.0f, 8.0f), 18.0f);

    juce::ColourGradient fill (juce::Colour (0xf50c222a), panel.getTopLeft(), juce::Colour (0xfa060c14),
                               panel.getBottomRight(), false);
    fill.addColour (0.48, juce::Colour (0xfa091820));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (panel, 18.0f);

    g.setColour (juce::Colour (0x4c54dcec));
    g.drawRoundedRectangle (panel, 18.0f, 1.5f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
    // A faint inner edge inset by 3, with a radius smaller by the same amount so it stays parallel
    // to the outer edge.
    g.drawRoundedRectangle (panel.reduced (3.0f), 15.0f, 1.0f);

    const auto rowBounds = getTextRowBounds();
    size_t next = 0;
    for (const auto& row : rows)
    {
        if (row.fontHeight <= 0.0f)
            continue;
        // Only text rows have an entry in rowBounds, so next counts text rows and skips gaps.
        const auto bounds = rowBounds[next++];
        g.setFont (juceCompat::fontOfHeight (row.fontHeight));
        g.setColour (juce::Colour (row.colour));
        // Decoded as UTF-8, so multi-byte sequences in the row texts come out as single
        // characters.
        g.drawText (juce::String::fromUTF8 (row.text != nullptr ? row.text : tagline), bounds.toFloat(),
                    juce::Justification::centred, true);
    }
}

void AboutOverlay::mouseUp (const juce::MouseEvent& event)
{
    // Only where the button comes up counts: a press that started in the panel never closes it.
    if (!getPanelBounds().contains (event.getPosition()))
        onAboutCloseButtonClick();
}

void AboutOverlay::onAboutCloseButtonClick()
{
    // Hides the overlay through the editor's own pointer, so nothing is hidden while the editor
    // holds none.
    if (editor.aboutOverlay != nullptr)
        editor.aboutOverlay->setVisible (false);
    editor.aboutButton.toFront (true);
}
