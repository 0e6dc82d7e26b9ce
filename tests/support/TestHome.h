#pragma once

#include <juce_core/juce_core.h>

/** Points HOME at a fresh temporary folder for its lifetime, so that nothing a test
    constructs can read or write the real user's application data. */
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    juce::File getFolder() const { return folder; }

private:
    juce::String previousHome;
    bool hadHome = false;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempHome)
};
