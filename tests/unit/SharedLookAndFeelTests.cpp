#include <gtest/gtest.h>

#include "support/ProbeProcess.h"

// The shared look-and-feels are built before any widget takes them and destroyed with the other
// statics after JUCE has stopped, as in a loaded module: nothing on the way may assert or leak.
TEST (SharedLookAndFeels, LiveThroughLoadAndUnloadWithoutAssertionOrLeak)
{
    EXPECT_TRUE (probeRunsCleanly (NIMBREL_LOOK_AND_FEEL_LIFETIME, "look-and-feel lifetime probe finished", 60000));
}
