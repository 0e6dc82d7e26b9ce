#pragma once

#include <juce_core/juce_core.h>

/** Sets (or, given no value, removes) an environment variable for its lifetime, then puts back
    what was there before. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* name, const char* value);
    ~ScopedEnvironmentVariable();

private:
    std::string name;
    std::string previousValue;
    bool hadValue = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

/** Points HOME at a fresh temporary folder for its lifetime, so that nothing a test
    constructs can read or write the real user's application data. (On Windows the
    application data folder does not follow HOME: there the tests run in a Wine prefix
    made fresh for each run.) */
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    juce::File getFolder() const { return folder; }

private:
    juce::File folder;
    std::unique_ptr<ScopedEnvironmentVariable> home;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempHome)
};
