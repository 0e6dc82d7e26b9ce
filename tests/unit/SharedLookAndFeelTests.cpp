#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ProbeRun.h"

// The shared look-and-feels are built before JUCE starts and destroyed after it stops, as in a
// loaded module: nothing on the way may assert or leak. Only a Debug build reports either.
TEST (SharedLookAndFeels, LiveThroughLoadAndUnloadWithoutAssertionOrLeak)
{
    expectProbeRunsClean (NIMBREL_LOOK_AND_FEEL_LIFETIME, "look-and-feel lifetime probe finished", 60000);
}
