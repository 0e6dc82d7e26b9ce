#pragma once

#include "integration/HostedPlugin.h"
#include "tools/EditorWindow.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

/** gtest's view of a juce::Result, so that a failure shows its reason:
    ASSERT_TRUE (ok (window->click (point))). */
inline ::testing::AssertionResult ok (const juce::Result& result)
{
    if (result.wasOk())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << result.getErrorMessage();
}

/** Sends the process's standard error to a file while it lives, and passes the text on when
    it ends. The plug-in's own copy of JUCE logs its assertions there, out of reach of the
    host's logger. */
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::cerr.flush();
        std::fflush (stderr);

        file = juce::File::createTempFile ("log");
        descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (descriptor >= 0)
        {
            savedDescriptor = ::dup (STDERR_FILENO);
            ::dup2 (descriptor, STDERR_FILENO);
        }
    }

    ~StandardErrorCapture() { finish(); }

    /** Restores standard error, writes what was caught to it and returns it. */
    juce::String finish()
    {
        if (savedDescriptor < 0)
            return text;

        std::cerr.flush();
        std::fflush (stderr);
        ::dup2 (savedDescriptor, STDERR_FILENO);
        ::close (savedDescriptor);
        ::close (descriptor);
        savedDescriptor = descriptor = -1;

        text = file.loadFileAsString();
        file.deleteFile();
        std::cerr << text;
        return text;
    }

private:
    juce::File file;
    int descriptor = -1, savedDescriptor = -1;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (StandardErrorCapture)
};

/** A case with the plug-in's editor open in a real X window (see tools/EditorWindow.h for how
    to write one). Each case loads the module afresh with HOME at a new temporary folder,
    records every parameter event from before the editor opens, and fails on any JUCE
    assertion, the host's (through the test runner's logger) or the plug-in's (from its log).

    Name a fixture EditorWindow* and CTest runs its cases under xvfb-run; without a display
    they skip.
*/
class EditorWindowTest : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        if (! HostBench::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        plugin = load();
        ASSERT_NE (plugin, nullptr);

        recorder = std::make_unique<HostBench::ParameterRecorder> (*plugin);

        juce::String error;
        window = HostBench::EditorWindow::open (*plugin, error);
        ASSERT_NE (window, nullptr) << error;
    }

    void TearDown() override
    {
        if (window != nullptr)
        {
            EXPECT_TRUE (ok (window->close()));
        }

        window.reset();
        recorder.reset();
        plugin.reset();

        const auto log = pluginLog.finish();
        EXPECT_FALSE (log.contains ("JUCE Assertion failure")) << log;
    }

    /** Grabs the plug-in's window until the picture shows what the check wants (painting is
        asynchronous). An invalid image when it never does. */
    juce::Image grabWhen (const std::function<bool (const juce::Image&)>& check)
    {
        juce::Image image;
        const auto shown = window->waitFor (
            [&]
            {
                image = window->grab();
                return image.isValid() && check (image);
            });
        return shown ? image : juce::Image();
    }

    StandardErrorCapture pluginLog; // before the plug-in loads, so that all of its log is caught
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostBench::ParameterRecorder> recorder;
    std::unique_ptr<HostBench::EditorWindow> window;
};
