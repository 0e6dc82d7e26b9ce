#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/TestHome.h"
#include "tools/HostBench.h"

#include <iostream>

#if JUCE_WINDOWS
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #include <windows.h>
#endif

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
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;

        AssertionLogger logger;
        juce::Logger::setCurrentLogger (&logger);
        result = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger (nullptr);
    }

#if JUCE_WINDOWS
    // JUCE's hosting unloads the module as JUCE shuts down, after every instance and editor is
    // gone: the module's statics (the shared look-and-feels among them) are destroyed there,
    // and a crash in them would end this program before it gets here.
    if (GetModuleHandleW (L"Nimbrel.vst3") != nullptr)
    {
        std::cerr << "The module is still loaded after JUCE has shut down\n";
        return 1;
    }
#endif

    return result;
}
