#pragma once

#include <juce_core/juce_core.h>

/** A fresh, empty folder under the system's temporary folder for its lifetime. */
class ScopedTempFolder
{
public:
    ScopedTempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("nimbrel-test-", ""))
    {
        folder.createDirectory();
    }

    ~ScopedTempFolder() { folder.deleteRecursively(); }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempFolder)
};
