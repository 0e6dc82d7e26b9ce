/*
 * Points HOME at a freshly made temporary folder for a scope, then puts the environment back.
 * ScopedEnvironmentVariable remembers the previous value before setting the new one.
 * ScopedTempHome makes the folder first, then swaps HOME, and on destruction restores HOME before
 * deleting the folder.
 */
#include "support/TestHome.h"

#include <cstdlib>

namespace
{
void setVariable (const std::string& name, const char* value)
{
#if JUCE_WINDOWS
    // An empty value removes the variable on Windows.
    ::_putenv_s (name.c_str(), value != nullptr ? value : "");
#else
    if (value != nullptr)
        ::setenv (name.c_str(), value, 1);
    else
        ::unsetenv (name.c_str());
#endif
}

juce::File makeFreshFolder()
{
#if JUCE_WINDOWS
    auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("nimbrel-test-home-", {}, false);
    return made.createDirectory() ? made : juce::File();
#else
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable array
    // rather than a string literal.
    char pattern[] = "/tmp/nimbrel-test-home-XXXXXX";
    if (const char* made = ::mkdtemp (pattern))
        return juce::File (made);
    return {};
#endif
}
} // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variableName, const char* value)
    : name (variableName)
{
    if (const char* previous = std::getenv (variableName))
    {
        hadValue = true;
        previousValue = previous;
    }

    setVariable (name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    setVariable (name, hadValue ? previousValue.c_str() : nullptr);
}

ScopedTempHome::ScopedTempHome() : folder (makeFreshFolder())
{
    home = std::make_unique<ScopedEnvironmentVariable> ("HOME", folder.getFullPathName().toRawUTF8());
}

ScopedTempHome::~ScopedTempHome()
{
    // HOME is restored first, so it no longer names the folder when that folder is deleted.
    home.reset();
    folder.deleteRecursively();
}
