#include <gtest/gtest.h>

#include "support/AssertionLogger.h"

// The engine touches no files and no user data: no HOME of its own and no JUCE start-up.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    ScopedAssertionLogger logger;
    return RUN_ALL_TESTS();
}
