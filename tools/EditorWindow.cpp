#include "tools/EditorWindow.h"

#include <atomic>
#include <cmath>
#include <set>

namespace HostBench
{
namespace
{
// A user's pauses: long enough for JUCE to see a hover, a press and a release as separate
// moments, and a gap between clicks beyond JUCE's 400 ms double-click time.
constexpr int hoverMilliseconds = 100;
constexpr int holdMilliseconds = 80;
constexpr int dragStepMilliseconds = 20;
constexpr double clickIntervalMilliseconds = 500.0;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::String hex (unsigned long window)
{
    return "0x" + juce::String::toHexString ((juce::int64) window);
}

/** The XEmbedComponent that JUCE's VST3 hosting puts inside its editor on Linux: it owns the
    host's X window that the plug-in's view is attached to. */
juce::XEmbedComponent* findEmbedding (juce::Component& component)
{
    if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (&component))
        return embedding;

    for (auto* child : component.getChildren())
        if (auto* embedding = findEmbedding (*child))
            return embedding;

    return nullptr;
}
} // namespace

int countColours (const juce::Image& image, int step)
{
    std::set<juce::uint32> colours;
    step = juce::jmax (1, step);

    for (int y = 0; y < image.getHeight(); y += step)
        for (int x = 0; x < image.getWidth(); x += step)
            colours.insert (image.getPixelAt (x, y).getARGB());

    return (int) colours.size();
}

/** The host's top-level window: the host editor at its top-left corner, the window always the
    editor's size. The plug-in may resize its view, and the window follows. The editor is
    deleted before the window, and takes itself out of it then. */
class EditorWindow::HostWindow : public juce::Component
{
public:
    HostWindow (juce::AudioProcessorEditor& editorToShow, juce::Point<int> screenPosition) : editor (editorToShow)
    {
        setName ("Nimbrel host: " + editor.getAudioProcessor()->getName());
        setOpaque (true);
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        setBounds (screenPosition.x, screenPosition.y, editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == &editor)
            setSize (editor.getWidth(), editor.getHeight());
    }

private:
    juce::AudioProcessorEditor& editor;
};

//==============================================================================
EditorWindow::EditorWindow (juce::AudioPluginInstance& pluginToShow, const Options& optionsToUse)
    : plugin (pluginToShow), options (optionsToUse)
{
}

std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioPluginInstance& plugin, juce::String& error)
{
    return open (plugin, error, Options());
}

std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioPluginInstance& plugin, juce::String& error,
                                                  const Options& options)
{
    std::unique_ptr<EditorWindow> window (new EditorWindow (plugin, options));
    const auto opened = window->openWindow();

    if (opened.failed())
    {
        error = opened.getErrorMessage();
        window->close();
        return nullptr;
    }

    return window;
}

EditorWindow::~EditorWindow()
{
    close();
}

juce::Result EditorWindow::openWindow()
{
    if (! x.isOpen())
        return juce::Result::fail ("cannot open the X display: run under xvfb-run");

    if (! plugin.hasEditor())
        return juce::Result::fail ("the plug-in has no editor");

    editor.reset (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return juce::Result::fail ("the plug-in gave no editor");

    hostWindow = std::make_unique<HostWindow> (*editor, options.screenPosition);
    topLevelWindow = (unsigned long) (juce::pointer_sized_uint) hostWindow->getWindowHandle();

    embedding = findEmbedding (*editor);
    if (embedding == nullptr)
        return juce::Result::fail ("the host editor embeds no X window: not a VST3 view");

    embeddingWindow = embedding->getHostWindowID();

    // The plug-in adds its window to the host's embedding window when the view is attached; it
    // is on the screen once the plug-in's JUCE has flushed its requests.
    const auto appeared = waitFor (
        [this]
        {
            const auto children = x.getChildren (embeddingWindow);
            pluginWindow = children.empty() ? 0 : children.front();
            return pluginWindow != 0 && x.getState (pluginWindow).viewable;
        });

    if (! appeared)
        return juce::Result::fail ("the plug-in's window did not appear inside the host's window "
                                   + hex (embeddingWindow) + " within " + juce::String (options.timeoutMilliseconds)
                                   + " ms");

    // The pointer waits off the window, so that nothing starts out hovered.
    const auto screen = x.getScreen();
    return move ({ screen.width - 1, screen.height - 1 });
}

juce::Result EditorWindow::close()
{
    const auto plugins = pluginWindow;
    const auto topLevel = topLevelWindow;

    // JUCE 7.0.5's XEmbedComponent answers a ConfigureNotify of the plug-in's window with an
    // asynchronous call that holds a bare pointer to itself: let every such call run while
    // the component still exists.
    if (editor != nullptr)
        runPendingMessages();

    // The host editor goes first, while its parent window still exists: its view is removed
    // and the plug-in deletes its editor.
    editor.reset();
    hostWindow.reset();
    embedding = nullptr;
    pluginWindow = embeddingWindow = topLevelWindow = 0;

    if (plugins == 0 && topLevel == 0)
        return juce::Result::ok();

    const auto gone = waitFor ([&] { return ! x.getState (plugins).exists && ! x.getState (topLevel).exists; });

    if (! gone)
        return juce::Result::fail ("the editor's X windows were still there after closing");

    if (plugin.getActiveEditor() != nullptr)
        return juce::Result::fail ("the plug-in instance still has an active editor after closing");

    return juce::Result::ok();
}

//==============================================================================
juce::AudioProcessorEditor& EditorWindow::getHostEditor() const
{
    jassert (editor != nullptr);
    return *editor;
}

juce::Rectangle<int> EditorWindow::areaOf (unsigned long window) const
{
    const auto state = x.getState (window);
    return { state.area.x, state.area.y, state.area.width, state.area.height };
}

juce::Rectangle<int> EditorWindow::getPluginWindowArea() const
{
    return areaOf (pluginWindow);
}

juce::Rectangle<int> EditorWindow::getTopLevelWindowArea() const
{
    return areaOf (topLevelWindow);
}

juce::Point<int> EditorWindow::designToWindow (juce::Point<float> designPoint) const
{
    const auto area = getPluginWindowArea().toFloat();
    const auto scale = juce::jmin (area.getHeight() / editorDesignHeight, area.getWidth() / editorDesignWidth);
    const auto left = area.getWidth() / 2.0f - editorDesignWidth * scale / 2.0f;
    const auto top = area.getHeight() / 2.0f - editorDesignHeight * scale / 2.0f;

    // The pixel that holds the point.
    return { (int) std::floor (left + designPoint.x * scale), (int) std::floor (top + designPoint.y * scale) };
}

juce::Point<int> EditorWindow::windowToScreen (juce::Point<int> windowPixel) const
{
    return getPluginWindowArea().getPosition() + windowPixel;
}

juce::Point<int> EditorWindow::designToScreen (juce::Point<float> designPoint) const
{
    return windowToScreen (designToWindow (designPoint));
}

//==============================================================================
juce::Result EditorWindow::refusal (const juce::String& what) const
{
    return juce::Result::fail (what + " (pointer at " + juce::String (x.getPointer().x) + ", "
                               + juce::String (x.getPointer().y) + ")");
}

juce::Result EditorWindow::runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return juce::Result::fail ("cannot start " + command[0]);

    if (! waitFor ([&process] { return ! process.isRunning(); }))
    {
        process.kill();
        return juce::Result::fail (command.joinIntoString (" ") + " did not finish");
    }

    const auto output = process.readAllProcessOutput().trim();
    const auto exitCode = process.getExitCode();

    if (exitCode != 0)
        return juce::Result::fail (command.joinIntoString (" ") + " failed with exit code " + juce::String (exitCode)
                                   + (output.isEmpty() ? " (is it installed?)" : ": " + output));

    return juce::Result::ok();
}

juce::Result EditorWindow::move (juce::Point<int> screenPoint)
{
    const auto screen = x.getScreen();
    if (! juce::Rectangle<int> (screen.width, screen.height).contains (screenPoint))
        return juce::Result::fail ("the point " + screenPoint.toString() + " lies outside the screen");

    if (auto moved = runTool ({ "xdotool", "mousemove", juce::String (screenPoint.x), juce::String (screenPoint.y) });
        moved.failed())
        return moved;

    if (! waitFor (
            [&]
            {
                const auto pointer = x.getPointer();
                return pointer.x == screenPoint.x && pointer.y == screenPoint.y;
            }))
        return refusal ("the pointer did not reach " + screenPoint.toString());

    return juce::Result::ok();
}

juce::Result EditorWindow::press()
{
    // A press this soon after the last release would make a double click.
    const auto sinceRelease = now() - lastReleaseTime;
    if (sinceRelease < clickIntervalMilliseconds)
        pause ((int) std::ceil (clickIntervalMilliseconds - sinceRelease));

    if (auto pressed = runTool ({ "xdotool", "mousedown", "1" }); pressed.failed())
        return pressed;

    if (! waitFor ([this] { return (x.getPointer().buttons & 1) != 0; }))
        return refusal ("the server never saw button 1 pressed");

    return juce::Result::ok();
}

juce::Result EditorWindow::release()
{
    auto released = runTool ({ "xdotool", "mouseup", "1" });
    lastReleaseTime = now();

    if (released.failed())
        return released;

    if (! waitFor ([this] { return (x.getPointer().buttons & 1) == 0; }))
        return refusal ("the server never saw button 1 released");

    lastReleaseTime = now();
    return juce::Result::ok();
}

juce::Result EditorWindow::click (juce::Point<int> screenPoint)
{
    if (auto moved = move (screenPoint); moved.failed())
        return moved;

    pause (hoverMilliseconds);

    if (auto pressed = press(); pressed.failed())
        return pressed;

    pause (holdMilliseconds);
    return release();
}

juce::Result EditorWindow::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    if (auto moved = move (from); moved.failed())
        return moved;

    pause (hoverMilliseconds);

    if (auto pressed = press(); pressed.failed())
        return pressed;

    pause (holdMilliseconds);

    steps = juce::jmax (1, steps);
    for (int step = 1; step <= steps; ++step)
    {
        const auto along = (float) step / (float) steps;
        const auto point = from.toFloat() + (to - from).toFloat() * along;

        if (auto moved = move (point.roundToInt()); moved.failed())
        {
            release();
            return moved;
        }

        pause (dragStepMilliseconds);
    }

    pause (holdMilliseconds);
    return release();
}

juce::Result EditorWindow::pressKey (const juce::String& keyName)
{
    return runTool ({ "xdotool", "key", keyName });
}

//==============================================================================
bool EditorWindow::waitFor (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto timeout = timeoutMilliseconds >= 0 ? timeoutMilliseconds : options.timeoutMilliseconds;
    const auto deadline = now() + timeout;

    for (;;)
    {
        if (condition())
            return true;

        if (now() >= deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

void EditorWindow::runPendingMessages()
{
    // Messages run in the order they were posted, so once this one has run, so have all
    // that came before it. Short slices keep what the loop runs after it to a minimum.
    auto ran = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([ran] { *ran = true; });

    const auto deadline = now() + options.timeoutMilliseconds;
    while (! *ran && now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void EditorWindow::pause (int milliseconds)
{
    const auto end = now() + milliseconds;

    while (now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, (int) (end - now())));
}

//==============================================================================
juce::Image EditorWindow::grab (unsigned long window)
{
    if (window == 0)
        window = pluginWindow;

    const auto file = juce::File::createTempFile ("png");
    const auto grabbed = runTool ({ "import", "-silent", "-window", hex (window), "png:" + file.getFullPathName() });

    auto image = grabbed.wasOk() ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
    file.deleteFile();
    return image;
}

//==============================================================================
juce::Result EditorWindow::resizeTo (int width, int height)
{
    if (editor == nullptr)
        return juce::Result::fail ("the window is closed");

    // As when the host's window frame is dragged: the host editor asks the view to take the
    // size (a view that cannot resize keeps its own), and the window follows the editor.
    editor->setSize (width, height);

    // Settled: each X window has the size that its owner has now given it, and the plug-in's
    // window fills the host's embedding window.
    const auto settled = waitFor (
        [this]
        {
            if (embedding == nullptr)
                return false;

            const auto plugins = getPluginWindowArea().withZeroOrigin();
            const auto embedded = areaOf (embeddingWindow).withZeroOrigin();
            const auto topLevel = getTopLevelWindowArea().withZeroOrigin();
            return embedded == embedding->getLocalBounds() && plugins == embedded
                   && topLevel == editor->getLocalBounds();
        });

    if (! settled)
        return juce::Result::fail ("the plug-in's window did not settle after resizing to " + juce::String (width)
                                   + " x " + juce::String (height) + ": it is " + getPluginWindowArea().toString());

    return juce::Result::ok();
}

//==============================================================================
std::vector<XConnection::TopLevelWindow> EditorWindow::getTopLevelWindows() const
{
    return x.getTopLevelWindows();
}

std::optional<XConnection::TopLevelWindow>
EditorWindow::waitForNewTopLevelWindow (const std::vector<XConnection::TopLevelWindow>& known, int timeoutMilliseconds)
{
    std::optional<XConnection::TopLevelWindow> found;

    waitFor (
        [&]
        {
            for (const auto& window : x.getTopLevelWindows())
            {
                const auto isKnown =
                    std::any_of (known.begin(), known.end(), [&] (const auto& other) { return other.id == window.id; });

                // Painted: a window that nothing has drawn into yet shows one or two colours.
                if (! isKnown && countColours (grab (window.id)) > 4)
                {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMilliseconds);

    return found;
}

bool EditorWindow::waitForKeyboardFocus (unsigned long window, int timeoutMilliseconds)
{
    return waitFor ([&] { return x.isWithin (x.getInputFocus(), window); }, timeoutMilliseconds);
}

bool EditorWindow::waitUntilClosed (unsigned long window, int timeoutMilliseconds)
{
    return waitFor ([&] { return ! x.getState (window).viewable; }, timeoutMilliseconds);
}
} // namespace HostBench
