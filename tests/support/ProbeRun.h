#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Runs a probe program (with the caller's HOME) and expects it to reach its closing line and
    exit 0 with no JUCE assertion, leaked object or sanitizer report in its output. Only a Debug
    build reports assertions and leaks, and a sanitizer build the leaks at exit. */
inline void expectProbeRunsClean (const char* program, const char* closingLine, int timeoutMilliseconds)
{
    juce::ChildProcess probe;
    ASSERT_TRUE (probe.start (program));
    const auto output = probe.readAllProcessOutput();
    ASSERT_TRUE (probe.waitForProcessToFinish (timeoutMilliseconds));

    EXPECT_EQ (probe.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains (closingLine)) << output;
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;
    EXPECT_FALSE (output.contains ("Leaked objects")) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;
}
