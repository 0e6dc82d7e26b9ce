#include "integration/EditorWindowTest.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

/** Known pixels of the window, in design units: the background's gradient in three corners
    (the fourth holds JUCE's resize corner) and the lit LED of the CHORUS toggle, on in a new
    instance. The LED lies at the same design point at every size. */
struct ColourProbe
{
    juce::Point<float> designPoint;
    juce::Colour colour;
    int tolerance;
};

const ColourProbe editorProbes[] = {
    { { 3.0f, 3.0f }, juce::Colour (0xff06101c), 10 },
    { { 1176.0f, 3.0f }, juce::Colour (0xff07141a), 10 },
    { { 3.0f, 716.0f }, juce::Colour (0xff060f18), 10 },
    { { 1122.0f, 580.5f }, juce::Colour (0xff40ecd6), 40 },
};

/** The share of pixels in the area (every third of every third row) that differ by more than
    a rounding. */
double shareOfChangedPixels (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    if (before.getBounds() != after.getBounds())
        return 1.0;

    area = area.getIntersection (before.getBounds());
    int changed = 0, looked = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 3)
        for (int x = area.getX(); x < area.getRight(); x += 3, ++looked)
            if (! isNear (before.getPixelAt (x, y), after.getPixelAt (x, y), 2))
                ++changed;

    return looked > 0 ? (double) changed / (double) looked : 0.0;
}

bool showsEditor (HostBench::EditorWindow& window, const juce::Image& image, juce::String* mismatch = nullptr)
{
    if (image.getWidth() != window.getPluginWindowArea().getWidth()
        || image.getHeight() != window.getPluginWindowArea().getHeight())
        return false;

    for (const auto& probe : editorProbes)
    {
        const auto pixel = window.designToWindow (probe.designPoint);
        const auto actual = image.getPixelAt (pixel.x, pixel.y);
        if (! isNear (actual, probe.colour, probe.tolerance))
        {
            if (mismatch != nullptr)
                *mismatch = "at " + probe.designPoint.toString() + " (pixel " + pixel.toString() + ") "
                            + actual.toDisplayString (false) + " instead of " + probe.colour.toDisplayString (false);
            return false;
        }
    }

    // Painted, not a blank window: text and edges are drawn with many shades.
    return HostBench::countColours (image) > 8;
}
} // namespace

TEST_F (EditorWindowTest, OpensAtItsDesignSizeWhereTheHostPutsIt)
{
    const HostBench::EditorWindow::Options defaults;
    const juce::Rectangle<int> expected (defaults.screenPosition.x, defaults.screenPosition.y, 1180, 720);

    EXPECT_EQ (window->getPluginWindowArea(), expected);
    EXPECT_EQ (window->getTopLevelWindowArea(), expected);
    EXPECT_NE (window->getPluginWindow(), window->getTopLevelWindow());
    EXPECT_EQ (window->getHostEditor().getBounds(), expected.withZeroOrigin());
    EXPECT_EQ (plugin->getActiveEditor(), &window->getHostEditor());
}

TEST_F (EditorWindowTest, OpeningChangesNoParameterAndNoState)
{
    // Long enough for the editor's first paint and any start-up timers.
    ASSERT_TRUE (grabWhen ([&] (const juce::Image& image) { return showsEditor (*window, image); }).isValid());

    EXPECT_EQ (recorder->getNumEvents(), 0u) << HostBench::ParameterRecorder::describe (recorder->getEvents());

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (stateOf (*plugin), stateOf (*fresh));
}

TEST_F (EditorWindowTest, GrabShowsThePaintedEditor)
{
    const auto image = grabWhen ([&] (const juce::Image& shown) { return showsEditor (*window, shown); });

    if (! image.isValid())
    {
        juce::String mismatch;
        showsEditor (*window, window->grab(), &mismatch);
        FAIL() << "the window never showed the editor: " << mismatch;
    }

    EXPECT_EQ (image.getWidth(), 1180);
    EXPECT_EQ (image.getHeight(), 720);
}

TEST_F (EditorWindowTest, PointerEventsArriveInThePluginsWindowAtDesignPoints)
{
    auto& x = window->getXConnection();
    x.watchPointer (window->getPluginWindow());

    const juce::Point<float> designPoints[] = {
        { 590.0f, 360.0f }, { 1.0f, 1.0f }, { 1179.0f, 719.0f }, { 296.0f, 480.0f }
    };

    for (const auto designPoint : designPoints)
    {
        SCOPED_TRACE ("design point " + designPoint.toString());
        const auto pixel = window->designToWindow (designPoint);

        ASSERT_TRUE (ok (window->move (window->designToScreen (designPoint))));
        EXPECT_EQ (x.getPointer().window, window->getPluginWindow());

        auto arrived = false;
        EXPECT_TRUE (window->waitFor (
            [&]
            {
                for (const auto& sighting : x.takePointerSightings())
                    arrived = arrived
                              || (sighting.window == window->getPluginWindow()
                                  && juce::Point<int> (sighting.x, sighting.y) == pixel);
                return arrived;
            }));
    }
}

TEST_F (EditorWindowTest, TheHostsResizingReachesTheEditor)
{
    struct Size
    {
        int width, height;
    };

    // The smallest and largest sizes, one between, and back to the design size.
    const Size sizes[] = { { 885, 540 }, { 2360, 1440 }, { 1475, 900 }, { 1180, 720 } };

    for (const auto size : sizes)
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));

        ASSERT_TRUE (ok (window->resizeTo (size.width, size.height)));
        EXPECT_EQ (window->getPluginWindowArea().getWidth(), size.width);
        EXPECT_EQ (window->getPluginWindowArea().getHeight(), size.height);
        EXPECT_EQ (window->getTopLevelWindowArea().getWidth(), size.width);
        EXPECT_EQ (window->getTopLevelWindowArea().getHeight(), size.height);

        // The editor repaints itself at the new size, corners included.
        EXPECT_TRUE (grabWhen ([&] (const juce::Image& image) { return showsEditor (*window, image); }).isValid());
    }
}

TEST_F (EditorWindowTest, TheVisualisersHaloEndsWithoutAnEdgeAtItsSidesOnScreen)
{
    // Across the visualiser's left and right bounds (x = 450 and 730), on the rows its halo
    // reaches, the colour steps by a few units at most from one pixel to the next.
    for (const auto& [width, height] : { std::pair (2360, 1440), std::pair (1180, 720) })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        ASSERT_TRUE (ok (window->resizeTo (width, height)));
        const auto image = grabWhen ([&] (const juce::Image& shown) { return showsEditor (*window, shown); });
        ASSERT_TRUE (image.isValid());

        for (const auto side : { 450.0f, 730.0f })
        {
            const auto x = window->designToWindow ({ side, 190.0f }).x;
            const auto top = window->designToWindow ({ side, 150.0f }).y;
            const auto bottom = window->designToWindow ({ side, 230.0f }).y;
            for (auto y = top; y <= bottom; ++y)
            {
                const auto a = image.getPixelAt (x - 1, y), b = image.getPixelAt (x, y);
                ASSERT_TRUE (isNear (a, b, 3)) << "x " << x << ", y " << y << ": " << a.toDisplayString (false)
                                               << " to " << b.toDisplayString (false);
            }
        }
    }
}

TEST_F (EditorWindowTest, AClickOnAboutShowsTheOverlayAndAClickBesideItsPanelHidesIt)
{
    const auto plain = grabWhen ([&] (const juce::Image& image) { return showsEditor (*window, image); });
    ASSERT_TRUE (plain.isValid());

    // The lower part of the window, below the visualiser, which is animated.
    const auto still = juce::Rectangle<int>::leftTopRightBottom (0, window->designToWindow ({ 0.0f, 400.0f }).y,
                                                                 plain.getWidth(), plain.getHeight());
    double share = 0.0;

    // ABOUT lies at 1074, 50, 76 x 25; the overlay dims the whole window around its panel.
    ASSERT_TRUE (ok (window->click (window->designToScreen ({ 1112.0f, 62.5f }))));
    EXPECT_TRUE (grabWhen (
                     [&] (const juce::Image& image)
                     {
                         share = shareOfChangedPixels (plain, image, still);
                         return share > 0.9;
                     })
                     .isValid())
        << share << " of the pixels changed";

    // Only the release position counts, and a top-left corner lies outside the panel.
    ASSERT_TRUE (ok (window->click (window->designToScreen ({ 20.0f, 20.0f }))));
    EXPECT_TRUE (grabWhen (
                     [&] (const juce::Image& image)
                     {
                         share = shareOfChangedPixels (plain, image, still);
                         return share < 0.01;
                     })
                     .isValid())
        << share << " of the pixels still differ";
}

TEST_F (EditorWindowTest, ClosingRemovesBothWindowsAndTheModuleShutsItsWindowingDown)
{
    const auto pluginWindow = window->getPluginWindow();
    const auto topLevelWindow = window->getTopLevelWindow();
    auto& x = window->getXConnection();
    ASSERT_TRUE (x.isClientConnected (pluginWindow));

    ASSERT_TRUE (ok (window->close()));
    EXPECT_FALSE (x.getState (pluginWindow).exists);
    EXPECT_FALSE (x.getState (topLevelWindow).exists);
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);

    // With its last instance gone the module's JUCE shuts down, which closes its own
    // connection to the X server.
    recorder.reset();
    plugin.reset();
    EXPECT_TRUE (window->waitFor ([&] { return ! x.isClientConnected (pluginWindow); }));
}

TEST_F (EditorWindowTest, OpensAndClosesAgainAndAgain)
{
    // A host opens and closes the view many times in a session.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round + 1));
        ASSERT_TRUE (ok (window->close()));
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);

        juce::String error;
        window = HostBench::EditorWindow::open (*plugin, error);
        ASSERT_NE (window, nullptr) << error;
        EXPECT_TRUE (grabWhen ([&] (const juce::Image& image) { return showsEditor (*window, image); }).isValid());
    }

    EXPECT_EQ (recorder->getNumEvents(), 0u) << HostBench::ParameterRecorder::describe (recorder->getEvents());
}

// JUCE's own file dialog, which the plug-in's choosers open when neither zenity nor kdialog is
// installed, launched here on the host's side: the window appears, and Escape cancels it.
TEST_F (EditorWindowTest, ADialogWindowAppearsAndEscapeCancelsIt)
{
    const auto before = window->getTopLevelWindows();

    auto cancelled = false;
    juce::FileChooser chooser ("Pick a preset", home.getFolder(), "*.qvpreset", false);
    chooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [&] (const juce::FileChooser& finished) { cancelled = finished.getResults().isEmpty(); });

    const auto dialog = window->waitForNewTopLevelWindow (before);
    ASSERT_TRUE (dialog.has_value());
    EXPECT_EQ (dialog->title, "Pick a preset");
    EXPECT_FALSE (dialog->overrideRedirect);

    // JUCE gives the new dialog the keyboard focus, soon after it appears.
    ASSERT_TRUE (window->waitForKeyboardFocus (dialog->id));
    ASSERT_TRUE (ok (window->pressKey ("Escape")));
    EXPECT_TRUE (window->waitUntilClosed (dialog->id));
    EXPECT_TRUE (window->waitFor ([&] { return cancelled; }));
}
