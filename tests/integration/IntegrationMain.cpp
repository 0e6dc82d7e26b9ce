#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/TestHome.h"
#include "tools/HostBench.h"

namespace
{
/** Turns every JUCE assertion on the host side into a test failure. */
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
    // Before JUCE opens the display: the editor test shows plug-in windows.
    HostBench::prepareXlibForHosting();

    ::testing::InitGoogleTest (&argc, argv);

    // The hosted module reads the same HOME as the tests: never the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    AssertionLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    const auto result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
