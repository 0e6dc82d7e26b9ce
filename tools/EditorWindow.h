#pragma once

#include "tools/ParameterRecorder.h"
#include "tools/XConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace HostBench
{
/** The editor's design space. The editor lays itself out in 1180 x 720 units and shows them
    scaled by s = min (width / 1180, height / 720), centred in its window. */
constexpr float editorDesignWidth = 1180.0f;
constexpr float editorDesignHeight = 720.0f;

/** The number of distinct colours in the image, looking at every step-th pixel of every
    step-th row. A window that nothing has painted yet shows one or two. */
int countColours (const juce::Image& image, int step = 3);

/** A hosted plug-in's editor in a real top-level X window, as a DAW shows it, driven by real
    X pointer events. It needs an X display (the tests run under xvfb-run), `xdotool` for the
    pointer and keys (mouse moves warp the pointer, presses go through XTEST) and `import`
    (imagemagick) for pictures.

    The host side is JUCE's own VST3 hosting: the host editor (a VST3PluginWindow) sits at the
    top-left of a plain top-level window, and the plug-in draws in a child X window of its own
    inside it. Points are given in screen pixels; designToScreen and windowToScreen convert.

    Every wait polls for its condition while the message loop runs (the plug-in's X events
    and timers arrive through it), up to a generous timeout, so a slow CI machine is only
    slower, never flaky. The few fixed pauses are the ones a real user makes: a hover before
    a press, a hold before a release, and more than JUCE's 400 ms double-click time between
    one release and the next press.

    Writing a case (the integration tests' EditorWindowTest fixture opens the window as
    `window`, records every parameter event from before the opening in `recorder`, and fails
    a case on any JUCE assertion of the host or of the plug-in; `ok` shows a Result's reason):

    - Click a button and expect its parameter to flip (parameters go by their host-visible
      names; the CHORUS toggle lies at 954, 568, 184 x 25 in the design space):

          ASSERT_TRUE (ok (window->click (window->designToScreen ({ 1046.0f, 580.5f }))));
          ASSERT_TRUE (window->waitFor ([&] {
              return ParameterRecorder::getShape (recorder->getEventsFor ("Chorus")) == "begin value end"; }));
          EXPECT_EQ (recorder->getEventsFor ("Chorus")[1].value, 0.0f); // it starts on
          EXPECT_TRUE (recorder->getEventsFor ("Chorus")[1].onMessageThread);

    - Drag a knob and expect one begin, values, one end (HUE's slider is the 72 x 72 square
      at 260, 454; dragging up turns it up):

          ASSERT_TRUE (ok (window->drag (window->designToScreen ({ 296.0f, 490.0f }),
                                         window->designToScreen ({ 296.0f, 430.0f }))));
          std::vector<ParameterEvent> tone;
          ASSERT_TRUE (window->waitFor ([&] { tone = recorder->getEventsFor ("Tone");
                                              return ParameterRecorder::getShape (tone).endsWith ("end"); }));
          EXPECT_TRUE (std::regex_match (ParameterRecorder::getShape (tone).toStdString(),
                                         std::regex ("begin( value)+ end")));

      A drag moves in steps of 20 ms, so the plug-in sees a real drag; waitFor the end,
      since the last events arrive after the release.

    - Grab and probe pixels: grab() gives the plug-in window's pixels as the X server holds
      them; probe at designToWindow (point). Painting is asynchronous, so grab until the
      picture shows it (the fixture's grabWhen does this):

          const auto image = grabWhen ([&] (const juce::Image& shown) {
              const auto pixel = window->designToWindow ({ 4.0f, 4.0f });
              return shown.getPixelAt (pixel.x, pixel.y) == expectedBackground; });
          ASSERT_TRUE (image.isValid());

    - Wait for a dialog window to appear and cancel it (JUCE's own file dialog, which JUCE
      uses when neither zenity nor kdialog is installed; SAVE lies at 629, 653, 48 x 30):

          const auto before = window->getTopLevelWindows();
          ASSERT_TRUE (ok (window->click (window->designToScreen ({ 653.0f, 668.0f }))));
          const auto dialog = window->waitForNewTopLevelWindow (before);
          ASSERT_TRUE (dialog.has_value());        // dialog->title is the chooser's title
          ASSERT_TRUE (window->waitForKeyboardFocus (dialog->id));
          ASSERT_TRUE (ok (window->pressKey ("Escape"))); // the dialog's Cancel shortcut
          EXPECT_TRUE (window->waitUntilClosed (dialog->id));

      JUCE gives a new dialog the keyboard focus soon after it appears: wait for it before
      typing (a key that comes before the dialog has painted itself can be lost). Its buttons can be clicked too: its
   area is on the screen. Pop-up menus (a combo box's list) appear the same way, as override-redirect windows; click an
   item at a point of dialog->area.

    - Resize as the host: resizeTo (w, h); the editor's constrainer may change the size, so
      read getPluginWindowArea() afterwards. When the plug-in resizes its own view (a drag on
      JUCE's resize corner, the bottom-right 18 x 18 pixels, when the editor has one), it asks
      the host for the new size and the window follows; waitFor the area you expect.
      designToWindow always maps for the current size.

    - Whether a pointer event reached the plug-in's window at all: XConnection::watchPointer
      on getPluginWindow(), then look at takePointerSightings().

    Close with close() (the destructor does it too), then delete the plug-in instance.
*/
class EditorWindow
{
public:
    struct Options
    {
        juce::Point<int> screenPosition{ 100, 80 }; // of the window's top-left corner
        int timeoutMilliseconds = 20000;            // for every wait that is not given its own
    };

    /** Opens the plug-in's editor in a new top-level window and waits until the plug-in's own
        X window is on the screen. nullptr with an error text when there is no display, no
        editor, or its window does not appear in time. */
    static std::unique_ptr<EditorWindow> open (juce::AudioPluginInstance& plugin, juce::String& error,
                                               const Options& options);
    static std::unique_ptr<EditorWindow> open (juce::AudioPluginInstance& plugin, juce::String& error);

    ~EditorWindow();

    //==============================================================================
    /** The host-side editor that JUCE's VST3 hosting made for the plug-in's view. */
    juce::AudioProcessorEditor& getHostEditor() const;

    /** The top-level X window the host opened, and the plug-in's own X window inside it. */
    unsigned long getTopLevelWindow() const noexcept { return topLevelWindow; }
    unsigned long getPluginWindow() const noexcept { return pluginWindow; }

    /** Where the plug-in's window is on the screen, as the X server reports it. */
    juce::Rectangle<int> getPluginWindowArea() const;
    juce::Rectangle<int> getTopLevelWindowArea() const;

    /** The harness's own X connection, for pointer sightings, client checks and the like. */
    XConnection& getXConnection() noexcept { return x; }

    //==============================================================================
    /** A point of the design space in the plug-in window's pixels, at its current size. */
    juce::Point<int> designToWindow (juce::Point<float> designPoint) const;

    /** A pixel of the plug-in's window on the screen. */
    juce::Point<int> windowToScreen (juce::Point<int> windowPixel) const;

    juce::Point<int> designToScreen (juce::Point<float> designPoint) const;

    //==============================================================================
    /** Moves the pointer to a screen point and waits until the server has it there. */
    juce::Result move (juce::Point<int> screenPoint);

    /** Left button: move, hover, press, hold, release. */
    juce::Result click (juce::Point<int> screenPoint);

    /** Left button: press at from, move to to in steps, release there. */
    juce::Result drag (juce::Point<int> from, juce::Point<int> to, int steps = 16);

    /** Button 1 down or up where the pointer is, for gestures of one's own; press() waits
        beyond the double-click time after the last release. */
    juce::Result press();
    juce::Result release();

    /** Presses and releases a key, named as xdotool names it ("Escape", "Return", "a"), in
        whatever window has the keyboard focus. */
    juce::Result pressKey (const juce::String& keyName);

    //==============================================================================
    /** Runs the message loop until the condition holds; false when the timeout (the options'
        one when not given) passes first. */
    bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = -1);

    /** Runs the message loop for a while: for a user's pauses, never to wait for a result. */
    void pause (int milliseconds);

    //==============================================================================
    /** The pixels of an X window (the plug-in's when 0) as the server holds them, with the
        windows inside it. An invalid image when the grab fails. */
    juce::Image grab (unsigned long window = 0);

    //==============================================================================
    /** Asks for a new size as the host does when its window is resized, and waits until the
        plug-in's window has settled at the size the plug-in accepted. */
    juce::Result resizeTo (int width, int height);

    //==============================================================================
    std::vector<XConnection::TopLevelWindow> getTopLevelWindows() const;

    /** Waits for a viewable top-level window that is not among those given, and until it is
        painted (as a user waits to see a dialog before acting on it). */
    std::optional<XConnection::TopLevelWindow>
    waitForNewTopLevelWindow (const std::vector<XConnection::TopLevelWindow>& known, int timeoutMilliseconds = -1);

    /** Waits until the keyboard focus is in the X window, as it must be before pressKey. */
    bool waitForKeyboardFocus (unsigned long window, int timeoutMilliseconds = -1);

    /** Waits until the X window is no longer viewable (closed, destroyed or unmapped). */
    bool waitUntilClosed (unsigned long window, int timeoutMilliseconds = -1);

    //==============================================================================
    /** Deletes the host editor (the plug-in's view is removed and its editor deleted) and the
        window, and waits until both X windows are gone. Safe to call more than once. */
    juce::Result close();

private:
    class HostWindow;

    EditorWindow (juce::AudioPluginInstance& plugin, const Options& options);

    juce::Result openWindow();
    juce::Result runTool (const juce::StringArray& command);
    void runPendingMessages();
    juce::Rectangle<int> areaOf (unsigned long window) const;
    juce::Result refusal (const juce::String& what) const;

    juce::AudioPluginInstance& plugin;
    Options options;
    XConnection x;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> hostWindow;
    juce::Component::SafePointer<juce::XEmbedComponent> embedding;
    unsigned long topLevelWindow = 0;
    unsigned long embeddingWindow = 0; // the host's window that the plug-in's window lives in
    unsigned long pluginWindow = 0;
    double lastReleaseTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
} // namespace HostBench
