/*
 * Builds a real processor and editor and checks the editor's about overlay against fixed pixel
 * values: its layout at several editor sizes, what it paints, how it reacts to the mouse, and what
 * it leaves untouched. EditorFixture constructs the home scope, the processor and the editor in
 * that order, then sizes and shows the editor, so the overlay is already laid out when a test
 * begins. Painting is compared call by call with RecordingGraphicsContext recordings. Clicks go
 * through MouseDriver, so hit-testing and z-order are exercised the way a user would exercise
 * them. Every expected rectangle is absolute, so any change to the overlay's layout numbers must
 * be mirrored here.
 */
#include <gtest/gtest.h>

#include "editor/AboutOverlay.h"
#include "editor/AetherLookAndFeels.h"
#include "editor/JuceVersionCompat.h"
#include "editor/NimbrelAudioProcessorEditor.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/MouseDriver.h"
#include "support/RecordingGraphicsContext.h"
#include "support/TestHome.h"

namespace
{
// Snapshots the processor's serialised state so that two snapshots can be compared byte for byte.
// The tests use this to show that the overlay never writes to the processor.
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** The top-most of the editor's own children: JUCE's resize corner stays above them all. */
juce::Component* topChild (juce::Component& editor)
{
    // Counts down from the last index, which is the front-most child, and skips any resize corner.
    // Returns null when the corner is the editor's only child.
    for (int i = editor.getNumChildComponents(); --i >= 0;)
        if (dynamic_cast<juce::ResizableCornerComponent*> (editor.getChildComponent (i)) == nullptr)
            return editor.getChildComponent (i);
    return nullptr;
}

// Members are constructed in declaration order: home first, then the processor, then the editor,
// which takes a reference to the processor. Destruction runs in reverse, so the editor goes before
// the processor it refers to.
struct EditorFixture
{
    // At the default 1180 x 720 the panel comes out at 430 x 250.
    explicit EditorFixture (int width = 1180, int height = 720)
    {
        editor.setSize (width, height);
        editor.setVisible (true);
    }

    // Dereferences the editor's pointer unchecked, so it relies on the editor having created its
    // overlay during construction.
    AboutOverlay& overlay() { return *editor.aboutOverlay; }

    ScopedTempHome home;
    std::unique_ptr<NimbrelAudioProcessor> processor = std::make_unique<NimbrelAudioProcessor>();
    NimbrelAudioProcessorEditor editor{*processor};
};
} // namespace

// Only the editor's height sets the scale. 1300 x 720 gives the same 430 x 250 panel as 1180 x
// 720, shifted right by (1300 - 1180) / 2 = 60.
TEST (AboutOverlay, PanelAndCloseButtonFollowTheEditorsScale)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> panel, close;
    };
    // Each panel is centred. For example, (1180 - 430) / 2 = 375 and (720 - 250) / 2 = 235. Close
    // is centred under the panel's middle: 375 + 215 - 86 / 2 = 547. It sits 9 px above the
    // panel's bottom: 235 + 250 - 451 - 25 = 9.
    for (const auto& c : {Case{1180, 720, {375, 235, 430, 250}, {547, 451, 86, 25}},
                          // Never below the design height, which the rows need at their fixed sizes.
                          Case{885, 540, {259, 145, 366, 250}, {405, 363, 73, 21}},
                          Case{2360, 1440, {890, 551, 581, 338}, {1122, 851, 116, 34}},
                          Case{1300, 720, {435, 235, 430, 250}, {607, 451, 86, 25}}})
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EditorFixture fixture (c.width, c.height);
        // Whatever the size, the overlay spans the whole editor. Only the panel inside it scales.
        EXPECT_EQ (fixture.overlay().getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_EQ (fixture.overlay().getPanelBounds(), c.panel);
        EXPECT_EQ (fixture.overlay().getCloseButton().getBounds(), c.close);
    }
}

TEST (AboutOverlay, ANarrowOverlayShrinksThePanelAndKeepsItCentred)
{
    EditorFixture fixture;
    struct Case
    {
        int width, height;
        juce::Rectangle<int> panel;
    };
    // The panel keeps a 24 px margin when the overlay is too small for it: 300 - 2 * 24 = 252 wide
    // and 200 - 2 * 24 = 152 high. At 40 x 30 the margins use up everything, leaving an empty
    // panel at the centre (20, 15).
    for (const auto& c :
         {Case{300, 720, {24, 235, 252, 250}}, Case{1180, 200, {375, 24, 430, 152}}, Case{40, 30, {20, 15, 0, 0}}})
    {
        // Resizes the overlay alone, without the editor, so that its layout is tested in
        // isolation.
        fixture.overlay().setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (fixture.overlay().getPanelBounds(), c.panel) << c.width << " x " << c.height;
        RecordingGraphicsContext::recordComponent (fixture.overlay()); // paints without an assertion
    }
}

TEST (AboutOverlay, PaintsItsPanelAndSevenWholeRowsAtTheSmallestSize)
{
    // At 885 x 540 the panel keeps its design height of 250: the text area is 186 high above
    // Close's strip and the rows and gaps take 179 of it, every row whole.
    EditorFixture fixture (885, 540);
    const auto steps = RecordingGraphicsContext::recordPaint (fixture.overlay());

    // The same rectangle the first test expects for the panel at 885 x 540.
    const juce::Rectangle<float> p (259.0f, 145.0f, 366.0f, 250.0f);
    const auto expected = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            // In order: a dim over the whole overlay, a shadow shifted 8 px down, the gradient
            // body, an outer rim and an inner rim 3 px in.
            g.setColour (juce::Colour (0xad000000));
            g.fillRect (0, 0, 885, 540);
            g.setColour (juce::Colour (0x6b000000));
            g.fillRoundedRectangle (p.translated (0.0f, 8.0f), 18.0f);
            juce::ColourGradient fill (juce::Colour (0xf50c222a), p.getTopLeft(), juce::Colour (0xfa060c14),
                                       p.getBottomRight(), false);
            fill.addColour (0.48, juce::Colour (0xfa091820));
            g.setGradientFill (fill);
            g.fillRoundedRectangle (p, 18.0f);
            g.setColour (juce::Colour (0x4c54dcec));
            g.drawRoundedRectangle (p, 18.0f, 1.5f);
            g.setColour (juce::Colour (0x29ffffff));
            g.drawRoundedRectangle (p.reduced (3.0f), 15.0f, 1.0f);

            struct Row
            {
                int y, height;
                float font;
                juce::uint32 colour;
                juce::String text;
            };
            // The rows span 167 to 346, which is 179 px. That is three 19 px rows and the 32 and
            // 22 px rows, plus three 10 px gaps (after rows 1, 3 and 4). The first row starts 22
            // px below the panel's top at 145.
            const Row rows[] = {
                {167, 32, 24.0f, 0xffe0faff, "Nimbrel"},
                {199, 22, 14.0f, 0xffa8d6de, "by Kestrune Audio"},
                {231, 19, 13.0f, 0xffc6e8ee, "Version 1.0.0. beta"},
                {250, 19, 13.0f, 0xffc6e8ee, "Build 2026.05.21"},
                {279, 19, 13.0f, 0xffc6e8ee, AboutOverlay::tagline},
                {308, 19, 13.0f, 0xffc6e8ee,
                 juce::String::fromUTF8 ("\xc2\xa9 2026 Kestrune Audio. All rights reserved.")},
                {327, 19, 13.0f, 0xff78d2ff, "www.kestrune-audio.example"},
            };
            for (const auto& row : rows)
            {
                g.setFont (juceCompat::fontOfHeight (row.font));
                g.setColour (juce::Colour (row.colour));
                // The text area is the panel inset 24 px on each side: 259 + 24 = 283 and 366 - 48
                // = 318. Passing true allows ellipses, so a row that fits draws every glyph.
                g.drawText (row.text, juce::Rectangle<float> (283.0f, (float) row.y, 318.0f, (float) row.height),
                            juce::Justification::centred, true);
            }
        });
    EXPECT_TRUE (stepListsMatch (steps, expected));
}

TEST (AboutOverlay, ReleasesOutsideThePanelCloseItAndOnlyTheReleaseCounts)
{
    EditorFixture fixture;
    MouseDriver mouse (fixture.editor);
    auto& overlay = fixture.overlay();

    EXPECT_FALSE (overlay.isVisible());
    // The ABOUT button is at (1110, 62). The first click must reach it, proving the hidden overlay
    // takes no clicks.
    EXPECT_EQ (mouse.click ({1110.0f, 62.0f}), &fixture.editor.aboutButton);
    EXPECT_TRUE (overlay.isVisible());

    struct Case
    {
        const char* what;
        juce::Point<float> press, release;
        bool closes;
    };
    // The panel covers x 375 to 804 and y 235 to 484. Its right and bottom edges (805, 485) are
    // already outside it, while (804, 484) and (375, 235) are inside. Only the release point
    // decides, and the last case shows the overlay swallowing a click meant for ABOUT.
    const Case cases[] = {
        {"a release on the dimmed area", {10.0f, 10.0f}, {10.0f, 10.0f}, true},
        {"a release inside the panel", {400.0f, 300.0f}, {400.0f, 300.0f}, false},
        {"a press outside, released inside", {10.0f, 10.0f}, {400.0f, 300.0f}, false},
        {"a press inside, released outside", {400.0f, 300.0f}, {10.0f, 10.0f}, true},
        {"a release on the panel's right edge", {805.0f, 300.0f}, {805.0f, 300.0f}, true},
        {"a release on the panel's bottom edge", {400.0f, 485.0f}, {400.0f, 485.0f}, true},
        {"a release in its bottom right pixel", {804.0f, 484.0f}, {804.0f, 484.0f}, false},
        {"a release on the top left corner", {375.0f, 235.0f}, {375.0f, 235.0f}, false},
        {"a click on ABOUT behind the overlay", {1110.0f, 62.0f}, {1110.0f, 62.0f}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reopens the overlay each time, because the previous case may have closed it. Reopening
        // while it is shown is also allowed, as the next test checks.
        fixture.editor.onAboutButtonClick();
        ASSERT_TRUE (overlay.isVisible());
        EXPECT_EQ (mouse.press (c.press), &overlay); // while shown, every click is the overlay's
        mouse.release (c.release);
        EXPECT_EQ (overlay.isVisible(), !c.closes);
    }
}

TEST (AboutOverlay, CloseHidesItAndBringsAboutToTheFront)
{
    EditorFixture fixture;
    MouseDriver mouse (fixture.editor);
    auto& overlay = fixture.overlay();
    fixture.editor.onAboutButtonClick();
    EXPECT_EQ (topChild (fixture.editor), &overlay);

    // (590, 463) is Close's centre at 1180 x 720: 547 + 86 / 2 and 451 + 25 / 2.
    EXPECT_EQ (mouse.click ({590.0f, 463.0f}), &overlay.getCloseButton());
    EXPECT_FALSE (overlay.isVisible());
    // After closing, ABOUT is front-most again rather than left behind the hidden overlay.
    EXPECT_EQ (topChild (fixture.editor), &fixture.editor.aboutButton);

    // ABOUT while shown puts the overlay back over the whole editor and on top.
    fixture.editor.onAboutButtonClick();
    // Deliberately breaks both the overlay's bounds and its z-order, so that the next ABOUT must
    // restore each of them.
    overlay.setBounds (10, 10, 100, 100);
    fixture.editor.aboutButton.toFront (false);
    fixture.editor.onAboutButtonClick();
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
    EXPECT_EQ (topChild (fixture.editor), &overlay);
    EXPECT_TRUE (overlay.isVisible());
}

TEST (AboutOverlay, ReadsAndChangesNothingInTheProcessor)
{
    EditorFixture fixture;
    const auto before = stateOf (*fixture.processor);
    MouseDriver mouse (fixture.editor);

    // Open, paint, click inside the panel (which keeps it open), press Close, then resize. Each
    // path that could touch the processor is taken once before the state is compared.
    mouse.click ({1110.0f, 62.0f});
    RecordingGraphicsContext::recordComponent (fixture.editor);
    mouse.click ({400.0f, 300.0f});
    mouse.click ({590.0f, 463.0f});
    fixture.editor.setSize (2360, 1440);

    EXPECT_EQ (stateOf (*fixture.processor), before);
    // Close shares the look-and-feel instance returned by aetherButtonLookAndFeel().
    EXPECT_EQ (&fixture.overlay().getCloseButton().getLookAndFeel(), &aetherButtonLookAndFeel());
}

TEST (AboutOverlay, TheRowsStayInsideThePanelAndClearOfCloseAtEverySize)
{
    for (const auto& [width, height] :
         {std::pair (885, 540), std::pair (960, 586), std::pair (1040, 635), std::pair (1180, 720),
          std::pair (1475, 900), std::pair (1900, 1159), std::pair (2360, 1440)})
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        EditorFixture fixture (width, height);
        const auto panel = fixture.overlay().getPanelBounds();
        const auto close = fixture.overlay().getCloseButton().getBounds();
        const auto rows = fixture.overlay().getTextRowBounds();
        ASSERT_EQ (rows.size(), 7u);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // Every row whole (none cut short) and clear of Close.
            EXPECT_EQ (rows[i].getHeight(), i == 0 ? 32 : (i == 1 ? 22 : 19)) << i;
            EXPECT_TRUE (panel.contains (rows[i])) << i << ": " << rows[i].toString();
            EXPECT_FALSE (rows[i].intersects (close)) << i << ": " << rows[i].toString() << " and " << close.toString();
        }
        EXPECT_TRUE (panel.contains (close));

        // And as painted: no glyph of the rows reaches into Close's bounds.
        const auto steps = RecordingGraphicsContext::recordPaint (fixture.overlay());
        for (const auto& step : steps)
            if (step.kind == RecordedStep::Kind::glyphRun)
                for (const auto& glyph : step.glyphs)
                {
                    const juce::Point<float> origin (glyph.transform.getTranslationX(),
                                                     glyph.transform.getTranslationY());
                    // Glyph origins are baseline points, so Close's bounds are grown 4 px up and
                    // down to also catch glyphs sitting just above or below it.
                    EXPECT_FALSE (close.toFloat().expanded (0.0f, 4.0f).contains (origin)) << origin.toString();
                }
    }
}

TEST (AboutOverlay, APanelTooSmallForTheRowsCutsThemShortAboveClose)
{
    EditorFixture fixture;
    // 200 - 2 * 24 leaves 152 px, less than the 179 the rows need with their gaps.
    fixture.overlay().setBounds (0, 0, 1180, 200); // the panel: 152 high
    // Calls resized directly as well, so that the layout is certainly recomputed for these bounds.
    fixture.overlay().resized();
    const auto close = fixture.overlay().getCloseButton().getBounds();
    // Rows may be cut short here, but none may overlap Close.
    for (const auto& row : fixture.overlay().getTextRowBounds())
        EXPECT_FALSE (row.intersects (close)) << row.toString() << " and " << close.toString();
}
