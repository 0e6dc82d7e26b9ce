#include <gtest/gtest.h>

#include "engine/simd/SimdPath.h"
#include "support/AssertionLogger.h"

#include <cstdio>
#include <cstring>

// The engine touches no files and no user data: no HOME of its own and no JUCE start-up.
int main (int argc, char** argv)
{
    // The CI script asks which SIMD paths this machine runs (the emulated ones included), and
    // which of them the tests take by default, then runs the tests on each of the others.
    if (argc == 2 && std::strcmp (argv[1], "--list-simd-paths") == 0)
    {
        for (const auto path : allSimdPaths)
            if (isSimdPathSupported (path))
                std::printf ("%s\n", getSimdPathName (path));

        return 0;
    }

    if (argc == 2 && std::strcmp (argv[1], "--widest-simd-path") == 0)
    {
        std::printf ("%s\n", getSimdPathName (getWidestSimdPath()));
        return 0;
    }

    ::testing::InitGoogleTest (&argc, argv);

    ScopedAssertionLogger logger;
    return RUN_ALL_TESTS();
}
