#include "integration/HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The Windows module's editor in a host window, as a Windows DAW opens it (under Wine its
// windows need an X display, which the test's CTest entry starts). The X-window cases of the
// Linux integration tests drive X directly and are not built here.
namespace
{
void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}
} // namespace

TEST_F (HostedPluginTest, EditorOpensAndClosesInAHostWindowOnWindows)
{
    if (! HostBench::hasDisplay())
        GTEST_SKIP() << "no display for windows: under Wine, run under xvfb-run";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    const auto stateBefore = stateOf (*plugin);

    // A host opens and closes the view more than once in a session.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("opening " + juce::String (round + 1));

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        runMessageLoop (300);

        EXPECT_TRUE (editor->isOnDesktop());
        EXPECT_EQ (editor->getWidth(), 1180);
        EXPECT_EQ (editor->getHeight(), 720);

        editor.reset();
        runMessageLoop (100);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    // Opening the editor changes nothing in the sound.
    EXPECT_EQ (stateOf (*plugin), stateBefore);

    plugin.reset();
    runMessageLoop (50);
}
