#include "support/TestHome.h"

#include <cstdlib>

ScopedTempHome::ScopedTempHome()
{
    if (const char* home = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = home;
    }

    char pattern[] = "/tmp/nimbrel-test-home-XXXXXX";
    if (const char* made = ::mkdtemp (pattern))
        folder = juce::File (made);

    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedTempHome::~ScopedTempHome()
{
    if (hadHome)
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    folder.deleteRecursively();
}
