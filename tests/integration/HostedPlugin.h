#pragma once

#include <gtest/gtest.h>

#include "support/TestHome.h"
#include "tools/HostBench.h"

#include <memory>

/** The bundle under test: the one the build made, unless NIMBREL_VST3_BUNDLE names another
    (an installed copy, say). */
inline juce::File bundleUnderTest()
{
    if (const char* overridden = std::getenv ("NIMBREL_VST3_BUNDLE"); overridden != nullptr && *overridden != 0)
        return juce::File (overridden);

    return juce::File (NIMBREL_VST3_BUNDLE);
}

/** Each test loads the module afresh, with HOME at a new temporary folder that the hosted
    module reads as well. */
class HostedPluginTest : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto plugin = HostBench::loadPlugin (bundleUnderTest(), sampleRate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    ScopedTempHome home;
};
