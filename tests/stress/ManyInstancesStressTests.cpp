// DAWs render their tracks in parallel: several instances, each on an audio thread of its own,
// while the message thread changes presets, saves and restores states, opens and closes one
// instance's editor in a real window and creates and destroys further instances, and a host
// thread autosaves. Whatever the instances share in one process (the look-and-feels, the morph
// wavetables, the SIMD path choice, the factory bank, the presets folder and favourites file,
// the generators) is reached from all of them at once, and the first instances are built on
// threads of their own at the same moment, so that every first use of those is concurrent too.
// Built under ThreadSanitizer, where any data race fails the run; it needs an X display (CTest
// runs it under xvfb-run).

#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/AssertionLogger.h"
#include "support/TestHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The module's own entry, as the VST3 wrapper calls it for every new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace HostBench
{
// Xlib's thread support and an error handler, as a host sets them up before windows open
// (tools/XlibSetup.cpp).
void prepareXlibForHosting();
} // namespace HostBench

namespace
{
constexpr int renderingInstances = 4;
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;
// Each round of the message thread is a handful of steps, one per timer tick, so the editor
// paints and JUCE's timers run between them.
constexpr int rounds = 4;
constexpr int stepIntervalMs = 15;

/** One audio thread's work: its instance built on it, then blocks rendered, as JUCE's wrapper
    calls processBlock (under the callback lock), notes coming and going, until told to stop. */
struct AudioThread
{
    std::unique_ptr<juce::AudioProcessor> instance;
    std::atomic<int> blocksRendered{0};
    std::atomic<bool> finite{true};
    std::thread thread;
};

void renderBlock (juce::AudioProcessor& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int block,
                  int firstNote)
{
    midi.clear();
    if (block % 8 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, firstNote + block % 24, (juce::uint8) 100), 17);
    if (block % 8 == 4)
        midi.addEvent (juce::MidiMessage::noteOff (1, firstNote + (block - 4) % 24), 3);

    buffer.clear();
    {
        const juce::ScopedLock heldByTheWrapper (instance.getCallbackLock());
        instance.processBlock (buffer, midi);
    }

    // An audio thread waits for the device between blocks; without that pause it would take
    // the callback lock back at once and starve the message thread (under ThreadSanitizer a
    // block takes longer than it plays).
    std::this_thread::sleep_for (std::chrono::milliseconds (80));
}

bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

/** The host's side of one editor: a top-level window on the X display, closed the way the
    wrapper closes it (the processor told first). */
class OpenEditor
{
public:
    explicit OpenEditor (juce::AudioProcessor& processorToShow) : processor (processorToShow)
    {
        editor.reset (processor.createEditorIfNeeded());
        // The smallest size the editor takes: its first paint is most of the run's time.
        editor->setSize (885, 540);
        editor->setTopLeftPosition (100, 80);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
    }

    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    bool isOnScreen() const { return editor->getPeer() != nullptr && editor->isShowing(); }

    /** Clicks the button with this text as a user would, through the editor's own handler. */
    bool click (const juce::String& buttonText) { return click (*editor, buttonText); }

private:
    static bool click (juce::Component& parent, const juce::String& buttonText)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child);
                button != nullptr && button->getButtonText() == buttonText)
            {
                button->triggerClick();
                return true;
            }
            if (click (*child, buttonText))
                return true;
        }
        return false;
    }

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** What the message thread does, one step per tick: presets applied, states saved and restored
    across instances, a user preset saved and a favourite toggled (both in the shared presets
    folder), the editor of the first instance opened and clicked and closed, and an instance
    created, rendered on an audio thread of its own and destroyed. */
class MessageThreadScript : private juce::Timer
{
public:
    explicit MessageThreadScript (std::vector<NimbrelAudioProcessor*> instancesToDrive) : instances (instancesToDrive)
    {
        startTimer (stepIntervalMs);
    }

    ~MessageThreadScript() override { stopTimer(); }

    int editorsOpened = 0;
    int editorsOnScreen = 0;
    int buttonsClicked = 0;
    int presetsSaved = 0;
    int instancesCreated = 0;

private:
    void timerCallback() override
    {
        const int round = step / stepsPerRound;
        if (round >= rounds)
        {
            finish();
            return;
        }

        doStep (round, step % stepsPerRound);
        ++step;
    }

    static constexpr int stepsPerRound = 5;

    void doStep (int round, int stepInRound)
    {
        auto& first = *instances[0];
        auto& other = *instances[(size_t) (1 + round % (renderingInstances - 1))];

        switch (stepInRound)
        {
            case 0:
                for (size_t i = 0; i < instances.size(); ++i)
                    instances[i]->setCurrentPreset ((round * 13 + (int) i * 29) % instances[i]->getNumFactoryPresets());
                editor = std::make_unique<OpenEditor> (first);
                ++editorsOpened;
                startChurnInstance();
                break;

            case 1:
                editorsOnScreen += editor->isOnScreen() ? 1 : 0;
                for (const auto* text : {"INSPIRE", "EVOLVE", ">"})
                    buttonsClicked += editor->click (text) ? 1 : 0;
                break;

            case 2:
            {
                // A project's track duplicated: one instance's state restored into another, one
                // of them the instance whose editor is open.
                juce::MemoryBlock state;
                other.getStateInformation (state);
                first.setStateInformation (state.getData(), (int) state.getSize());
                instances[(size_t) (round % renderingInstances)]->setStateInformation (state.getData(),
                                                                                       (int) state.getSize());
                break;
            }

            case 3:
            {
                const auto file = NimbrelAudioProcessor::getPresetFolder().getChildFile (
                    "Stress " + juce::String (round) + ".qvpreset");
                presetsSaved += other.saveUserPreset (file, "Stress " + juce::String (round), "User") ? 1 : 0;
                first.toggleCurrentPresetFavourite();
                editor.reset();
                break;
            }

            case 4:
                stopChurnInstance();
                break;
        }
    }

    /** A new instance, as the wrapper makes one on the message thread, rendered by an audio thread
        of its own while the others keep rendering. */
    void startChurnInstance()
    {
        churn = std::make_unique<AudioThread>();
        churn->instance.reset (createPluginFilter());
        churn->instance->prepareToPlay (sampleRate, blockSize);
        ++instancesCreated;

        churn->thread = std::thread (
            [this, &churnThread = *churn]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                for (int block = 0; !stopChurn.load(); ++block)
                {
                    renderBlock (*churnThread.instance, buffer, midi, block, 60);
                    ++churnThread.blocksRendered;
                }
            });
    }

    void stopChurnInstance()
    {
        stopChurn = true;
        churn->thread.join();
        stopChurn = false;
        churn->instance->releaseResources();
        churn.reset();
    }

    void finish()
    {
        stopTimer();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    std::vector<NimbrelAudioProcessor*> instances;
    std::unique_ptr<OpenEditor> editor;
    std::unique_ptr<AudioThread> churn;
    std::atomic<bool> stopChurn{false};
    int step = 0;
};
} // namespace

TEST (ManyInstancesStress, InstancesRenderOnTheirOwnThreadsWhileTheMessageThreadDrivesThem)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display for the editor's window";

    ScopedTempHome home;

    std::array<AudioThread, renderingInstances> audioThreads;
    std::atomic<bool> stopAudio{false};

    // The instances are built at the same moment, each on its own thread, as a host loading a
    // project's tracks in parallel does; the message thread waits until all of them are ready.
    std::mutex readyMutex;
    std::condition_variable readyChanged;
    int waitingToStart = renderingInstances;
    int ready = 0;

    for (size_t i = 0; i < audioThreads.size(); ++i)
    {
        audioThreads[i].thread = std::thread (
            [&, i]
            {
                auto& audio = audioThreads[i];
                {
                    std::unique_lock<std::mutex> lock (readyMutex);
                    --waitingToStart;
                    readyChanged.notify_all();
                    readyChanged.wait (lock, [&] { return waitingToStart == 0; });
                }

                audio.instance.reset (createPluginFilter());
                audio.instance->prepareToPlay (sampleRate, blockSize);

                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                renderBlock (*audio.instance, buffer, midi, 0, 48 + (int) i);
                ++audio.blocksRendered;

                {
                    const std::lock_guard<std::mutex> lock (readyMutex);
                    ++ready;
                    readyChanged.notify_all();
                }

                for (int block = 1; !stopAudio.load(); ++block)
                {
                    renderBlock (*audio.instance, buffer, midi, block, 48 + (int) i);
                    if (!isFinite (buffer))
                        audio.finite = false;
                    ++audio.blocksRendered;
                }
            });
    }

    {
        std::unique_lock<std::mutex> lock (readyMutex);
        readyChanged.wait (lock, [&] { return ready == renderingInstances; });
    }

    // createPluginFilter makes nothing else.
    std::vector<NimbrelAudioProcessor*> instances;
    for (auto& audio : audioThreads)
        instances.push_back (static_cast<NimbrelAudioProcessor*> (audio.instance.get()));

    // The host's autosave, on a thread of its own.
    std::atomic<int> autosaves{0};
    std::thread autosave (
        [&]
        {
            while (!stopAudio.load())
            {
                for (auto* instance : instances)
                {
                    juce::MemoryBlock block;
                    instance->getStateInformation (block);
                    if (block.getSize() > 0)
                        ++autosaves;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });

    MessageThreadScript script (instances);
    juce::MessageManager::getInstance()->runDispatchLoop();

    stopAudio = true;
    autosave.join();
    for (auto& audio : audioThreads)
        audio.thread.join();

    // Built on their audio threads, destroyed on the message thread.
    for (auto& audio : audioThreads)
    {
        EXPECT_GT (audio.blocksRendered.load(), 1);
        EXPECT_TRUE (audio.finite.load());
        audio.instance->releaseResources();
        audio.instance.reset();
    }

    EXPECT_EQ (script.editorsOpened, rounds);
    EXPECT_EQ (script.editorsOnScreen, rounds);
    EXPECT_EQ (script.buttonsClicked, 3 * rounds);
    EXPECT_EQ (script.presetsSaved, rounds);
    EXPECT_EQ (script.instancesCreated, rounds);
    EXPECT_GT (autosaves.load(), 0);
}

int main (int argc, char** argv)
{
    HostBench::prepareXlibForHosting();
    ::testing::InitGoogleTest (&argc, argv);

    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    ScopedAssertionLogger logger;
    return RUN_ALL_TESTS();
}
