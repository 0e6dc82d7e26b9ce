#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The editor's two look-and-feels. They hold no state: everything they draw follows from the
    widget's size, component ID, toggle state and text, and from the mouse state JUCE passes in,
    so one instance of each serves every editor in the process. Only editor code includes this
    header; widgets take the shared instances below and reset their look-and-feel to none
    before they are destroyed.
*/

/** Draws every text button of the editor, chosen by the button's component ID:
    "mode-switch", "primary-action", "secondary-action", "effect-toggle" or plain. */
class AetherButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AetherButtonLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** The font of a text button's label (every button but the mode switch). */
    static juce::Font getButtonTextFont (const juce::TextButton& button);
    /** Where a text button's label is centred, in the button's coordinates (every button but the
        mode switch): indents of 18, or 4 on buttons up to 60 wide, and an effect toggle's LED
        kept clear; an effect toggle whose text would not fit there takes indents of
        `compactToggleIndent`. */
    static juce::Rectangle<int> getButtonTextArea (const juce::TextButton& button);

    static constexpr int compactToggleIndent = 6;

private:
    JUCE_DECLARE_NON_COPYABLE (AetherButtonLookAndFeel)
};

/** Draws the popup menus of the preset bar's combo boxes; the boxes themselves are the base
    class's. Items whose text starts with "★" are favourites and get a tint of their own. */
class AetherComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AetherComboLookAndFeel() = default;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

private:
    JUCE_DECLARE_NON_COPYABLE (AetherComboLookAndFeel)
};

/*  The process-wide instances, shared by every editor: built on the first call and destroyed
    with the module's other statics when it unloads, after the host has deleted every editor.
    They are not namespace-scope objects because a look-and-feel built during static
    initialisation can run before JUCE's own colour constants exist (JUCE asserts, and its
    default colours come out black). The processor calls both when the host creates the first
    instance, so they exist before any editor does.
*/
AetherButtonLookAndFeel& aetherButtonLookAndFeel();
AetherComboLookAndFeel& aetherComboLookAndFeel();
