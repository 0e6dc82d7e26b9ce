#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/AssertionLogger.h"
#include "support/TestHome.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Every processor built by the tests sees a throw-away HOME, never the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    ScopedAssertionLogger logger;
    return RUN_ALL_TESTS();
}
