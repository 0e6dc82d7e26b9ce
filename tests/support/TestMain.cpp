#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/TestHome.h"

namespace
{
/** Turns every JUCE assertion into a test failure, so misuse of JUCE is caught where it happens. */
class AssertionLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Every processor built by the tests sees a throw-away HOME, never the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    AssertionLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    const auto result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
