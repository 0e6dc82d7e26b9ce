// The editor's controls and preset bar in a real X window, with real pointer events: what a
// user does, seen from the host's side (parameter values and gestures) and on the screen.
#include "integration/EditorWindowTest.h"

#include <algorithm>
#include <cmath>

namespace
{
using Kind = HostBench::ParameterEvent::Kind;

bool endsAGesture (const std::vector<HostBench::ParameterEvent>& events)
{
    return !events.empty() && events.back().kind == Kind::gestureEnd;
}

int countOf (const std::vector<HostBench::ParameterEvent>& events, Kind kind)
{
    return (int) std::count_if (events.begin(), events.end(), [kind] (const auto& e) { return e.kind == kind; });
}

std::vector<float> hostValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

float hostValue (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    auto* parameter = HostBench::findParameter (plugin, name);
    return parameter != nullptr ? parameter->getValue() : -1.0f;
}

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}
} // namespace

class EditorWindowControls : public EditorWindowTest
{
protected:
    /** Drags straight up (down for a negative distance) from a design point, as a user turns a knob. */
    void dragUp (juce::Point<float> designPoint, float designDistance = 40.0f)
    {
        ASSERT_TRUE (ok (window->drag (window->designToScreen (designPoint),
                                       window->designToScreen (designPoint.translated (0.0f, -designDistance)))));
    }
};

TEST_F (EditorWindowControls, AnEffectToggleClickFlipsItsParameterAndItsLed)
{
    // CHORUS is on in a new instance; its LED sits 16 from the toggle's right edge.
    const juce::Point<float> led (1122.0f, 580.5f);
    auto ledColour = [&]
    {
        const auto image = window->grab();
        const auto pixel = window->designToWindow (led);
        return image.isValid() ? image.getPixelAt (pixel.x, pixel.y) : juce::Colour();
    };
    ASSERT_TRUE (window->waitFor ([&] { return near (ledColour(), juce::Colour (0xff40ecd6), 40); }))
        << ledColour().toDisplayString (true);
    ASSERT_GE (hostValue (*plugin, "Chorus"), 0.5f);

    ASSERT_TRUE (ok (window->click (window->designToScreen ({1046.0f, 580.5f}))));
    ASSERT_TRUE (window->waitFor ([&] { return endsAGesture (recorder->getEventsFor ("Chorus")); }));

    const auto events = recorder->getEventsFor ("Chorus");
    EXPECT_EQ (HostBench::ParameterRecorder::getShape (events), "begin value end")
        << HostBench::ParameterRecorder::describe (events);
    EXPECT_LT (hostValue (*plugin, "Chorus"), 0.5f);
    EXPECT_TRUE (window->waitFor ([&] { return ! near (ledColour(), juce::Colour (0xff40ecd6), 40); }));
    // Nothing else was touched.
    EXPECT_EQ (recorder->getEvents().size(), events.size());
}

TEST_F (EditorWindowControls, ASmallKnobDragReachesTheHostInsideOneGesture)
{
    const auto before = hostValue (*plugin, "Tone");
    dragUp ({296.0f, 490.0f});
    ASSERT_TRUE (window->waitFor ([&] { return endsAGesture (recorder->getEventsFor ("Tone")); }));

    const auto events = recorder->getEventsFor ("Tone");
    EXPECT_EQ (countOf (events, Kind::gestureBegin), 1) << HostBench::ParameterRecorder::describe (events);
    EXPECT_EQ (countOf (events, Kind::gestureEnd), 1);
    EXPECT_GE (countOf (events, Kind::value), 2);
    EXPECT_EQ (events.front().kind, Kind::gestureBegin);
    EXPECT_GT (hostValue (*plugin, "Tone"), before);
    EXPECT_EQ (recorder->getEvents().size(), events.size());
}

TEST_F (EditorWindowControls, AClickOnTheFluxOrbSetsAetherFromTheAngle)
{
    // Straight above the orb's centre (243, 250): half way along its sweep.
    ASSERT_TRUE (ok (window->click (window->designToScreen ({243.0f, 150.0f}))));
    ASSERT_TRUE (window->waitFor ([&] { return endsAGesture (recorder->getEventsFor ("Aether")); }));
    EXPECT_NEAR (hostValue (*plugin, "Aether"), 0.5f, 0.002f);

    // Straight left: 56 of 292 degrees.
    ASSERT_TRUE (ok (window->click (window->designToScreen ({143.0f, 250.0f}))));
    EXPECT_TRUE (window->waitFor ([&] { return std::abs (hostValue (*plugin, "Aether") - 0.192f) < 0.002f; }))
        << hostValue (*plugin, "Aether");
}

// Component boxes overlap: the second-row knobs lie over the first row's lower slider corners,
// the title over the second row's lower part. A drag turns the knob whose slider it starts on.
TEST_F (EditorWindowControls, DragsThatStartUnderANeighboursBoxTurnTheKnobBelow)
{
    struct Case
    {
        juce::Point<float> start;
        const char* parameter;
    };
    const Case cases[] = {
        {{345.0f, 585.0f}, "Glow Amount"}, // GLOW, under the title
        {{328.0f, 522.0f}, "Tone"},        // HUE's lower right corner, under GLOW's box
        {{737.0f, 580.0f}, "Reverb Amount"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        recorder->clear();
        // Up, or down from a knob that the preset has near its top.
        const auto before = hostValue (*plugin, c.parameter);
        dragUp (c.start, before > 0.5f ? -30.0f : 30.0f);
        ASSERT_TRUE (window->waitFor ([&] { return endsAGesture (recorder->getEventsFor (c.parameter)); }));
        EXPECT_NE (hostValue (*plugin, c.parameter), before);
        EXPECT_EQ (recorder->getEvents().size(), recorder->getEventsFor (c.parameter).size())
            << HostBench::ParameterRecorder::describe (recorder->getEvents());
    }
}

TEST_F (EditorWindowControls, ThePictureShowsTheBodyThePanelAndTheOutputReadoutArea)
{
    // Background outside the body, the body's fill inside it, and the output bar's gradient.
    const auto image = grabWhen (
        [&] (const juce::Image& shown)
        {
            auto at = [&] (juce::Point<float> p)
            {
                const auto pixel = window->designToWindow (p);
                return shown.getPixelAt (pixel.x, pixel.y);
            };
            return near (at ({6.0f, 6.0f}), juce::Colour (0xff06101c), 6) && near (at ({858.0f, 664.0f}), juce::Colour (0xff48b8f2), 30);
        });
    EXPECT_TRUE (image.isValid());
}

//==============================================================================
class EditorWindowPresetBar : public EditorWindowTest
{
protected:
    juce::File presetsFolder() const
    {
        return home.getFolder().getChildFile (".config/Kestrune Audio/Nimbrel/Presets");
    }
};

TEST_F (EditorWindowPresetBar, NextChangesThePresetTheHostSees)
{
    const auto before = hostValues (*plugin);
    ASSERT_TRUE (ok (window->click (window->designToScreen ({240.0f, 668.0f}))));
    ASSERT_TRUE (window->waitFor ([&] { return hostValues (*plugin) != before; }));

    // The preset arrives as gestures, one parameter at a time.
    const auto events = recorder->getEvents();
    EXPECT_EQ (countOf (events, Kind::gestureBegin), countOf (events, Kind::gestureEnd));
    EXPECT_GT (countOf (events, Kind::gestureBegin), 10);
}

TEST_F (EditorWindowPresetBar, PickingFromThePresetPopupLoadsIt)
{
    const auto before = hostValues (*plugin);
    const auto known = window->getTopLevelWindows();
    ASSERT_TRUE (ok (window->click (window->designToScreen ({486.0f, 673.0f}))));
    const auto popup = window->waitForNewTopLevelWindow (known);
    ASSERT_TRUE (popup.has_value());

    // The list opens with the current (first) item at its top, 20 design units an item.
    const auto scale = (float) window->getPluginWindowArea().getWidth() / HostBench::editorDesignWidth;
    const juce::Point<int> thirdItem (popup->area.x + popup->area.width / 2,
                                      popup->area.y + juce::roundToInt ((2.0f * 20.0f + 10.0f) * scale) + 2);
    ASSERT_TRUE (ok (window->click (thirdItem)));
    EXPECT_TRUE (window->waitUntilClosed (popup->id));
    EXPECT_TRUE (window->waitFor ([&] { return hostValues (*plugin) != before; }));
}

TEST_F (EditorWindowPresetBar, TheStarWritesTheFavouritesFile)
{
    const auto favourites = presetsFolder().getChildFile ("Favourites.txt");
    ASSERT_FALSE (favourites.exists());

    ASSERT_TRUE (ok (window->click (window->designToScreen ({608.0f, 668.0f}))));
    ASSERT_TRUE (window->waitFor ([&] { return favourites.existsAsFile(); }));
    juce::StringArray lines;
    lines.addLines (favourites.loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("F:"));
    EXPECT_GT (lines[0].length(), 2);
}

TEST_F (EditorWindowPresetBar, SaveAndLoadOpenJucesOwnDialogWhichCancelsCleanly)
{
    struct Case
    {
        juce::Point<float> button;
        const char* title;
    };
    for (const auto& c : {Case{{653.0f, 668.0f}, "Save Nimbrel preset"}, Case{{709.0f, 668.0f}, "Load Nimbrel preset"}})
    {
        SCOPED_TRACE (c.title);
        const auto known = window->getTopLevelWindows();
        ASSERT_TRUE (ok (window->click (window->designToScreen (c.button))));
        const auto dialog = window->waitForNewTopLevelWindow (known);
        ASSERT_TRUE (dialog.has_value());
        EXPECT_FALSE (dialog->overrideRedirect);
        EXPECT_EQ (dialog->title, c.title);

        // Focus the dialog, then its Cancel shortcut.
        ASSERT_TRUE (ok (window->click ({dialog->area.x + dialog->area.width / 2, dialog->area.y + 12})));
        ASSERT_TRUE (ok (window->pressKey ("Escape")));
        EXPECT_TRUE (window->waitUntilClosed (dialog->id));
    }

    // Nothing was saved or loaded.
    EXPECT_TRUE (presetsFolder().findChildFiles (juce::File::findFiles, false, "*.qvpreset").isEmpty());
    EXPECT_EQ (recorder->getNumEvents(), 0u) << HostBench::ParameterRecorder::describe (recorder->getEvents());
}

// A host may close the window, and remove the plug-in, while a file dialog is still open: the
// dialog goes with the window, and the last instance's JUCE shuts down without a crash.
TEST_F (EditorWindowPresetBar, ADialogStillOpenClosesWithTheWindowAndThePluginGoesCleanly)
{
    const auto known = window->getTopLevelWindows();
    ASSERT_TRUE (ok (window->click (window->designToScreen ({653.0f, 668.0f}))));
    const auto dialog = window->waitForNewTopLevelWindow (known);
    ASSERT_TRUE (dialog.has_value());

    ASSERT_TRUE (ok (window->close()));
    EXPECT_TRUE (window->waitUntilClosed (dialog->id));

    recorder.reset();
    plugin.reset();
    EXPECT_TRUE (presetsFolder().findChildFiles (juce::File::findFiles, false, "*.qvpreset").isEmpty());
}
