#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Turns every JUCE assertion into a test failure, so misuse of JUCE is caught where it
    happens; installed for as long as it lives. */
class ScopedAssertionLogger : public juce::Logger
{
public:
    ScopedAssertionLogger() { juce::Logger::setCurrentLogger (this); }
    ~ScopedAssertionLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};
