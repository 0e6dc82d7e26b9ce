#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Runs one of the probe programs (tests/probes/) to its end and judges what it printed: it
    must exit with 0 after printing `finishedLine`, and report no JUCE assertion, no leaked
    object and no sanitizer finding on the way. Only a Debug build reports the first two. */
inline ::testing::AssertionResult probeRunsCleanly (const char* program, const char* finishedLine, int timeoutMs)
{
    juce::ChildProcess probe;
    if (!probe.start (program))
        return ::testing::AssertionFailure() << "could not start " << program;

    const auto output = probe.readAllProcessOutput();
    if (!probe.waitForProcessToFinish (timeoutMs))
        return ::testing::AssertionFailure() << "still running after " << timeoutMs << " ms:\n" << output;

    if (probe.getExitCode() != 0 || !output.contains (finishedLine))
        return ::testing::AssertionFailure() << "exit code " << (int) probe.getExitCode() << "\n" << output;
    for (const auto* finding : {"JUCE Assertion failure", "Leaked objects", "Sanitizer"})
        if (output.contains (finding))
            return ::testing::AssertionFailure() << "reported \"" << finding << "\":\n" << output;
    return ::testing::AssertionSuccess();
}
