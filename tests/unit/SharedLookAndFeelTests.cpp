#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The shared look-and-feels are built before JUCE starts and destroyed after it stops, as in a
// loaded module: nothing on the way may assert or leak. Only a Debug build reports either.
TEST (SharedLookAndFeels, LiveThroughLoadAndUnloadWithoutAssertionOrLeak)
{
    juce::ChildProcess probe;
    ASSERT_TRUE (probe.start (NIMBREL_LOOK_AND_FEEL_LIFETIME));
    const auto output = probe.readAllProcessOutput();
    ASSERT_TRUE (probe.waitForProcessToFinish (60000));

    EXPECT_EQ (probe.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("look-and-feel lifetime probe finished")) << output;
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;
    EXPECT_FALSE (output.contains ("Leaked objects")) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;
}
