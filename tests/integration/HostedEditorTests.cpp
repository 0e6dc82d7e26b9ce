#include "integration/HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// Runs under a virtual X server (CTest starts it with xvfb-run); without a display there is
// nothing to open a window on.
TEST_F (HostedPluginTest, EditorOpensAndClosesInAHostWindow)
{
    if (! HostBench::hasDisplay())
        GTEST_SKIP() << "no X display: run under xvfb-run";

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

        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoop (300);

        EXPECT_TRUE (editor->isOnDesktop());
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);

        editor.reset();
        runMessageLoop (100);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    // Opening the editor changes nothing in the sound.
    EXPECT_EQ (stateOf (*plugin), stateBefore);

    plugin.reset();
    runMessageLoop (50);
}
