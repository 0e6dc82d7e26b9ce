#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "engine/simd/SimdPath.h"
#include "support/AssertionLogger.h"
#include "support/TestHome.h"

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    // The CI script asks which SIMD paths this machine runs, then runs the tests on each.
    if (argc == 2 && std::strcmp (argv[1], "--list-simd-paths") == 0)
    {
        for (const auto path : allSimdPaths)
            if (isSimdPathSupported (path))
                std::printf ("%s\n", getSimdPathName (path));

        return 0;
    }

    ::testing::InitGoogleTest (&argc, argv);

    // Every processor built by the tests sees a throw-away HOME, never the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    ScopedAssertionLogger logger;
    return RUN_ALL_TESTS();
}
