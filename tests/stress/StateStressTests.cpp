// Hosts save and restore the plug-in state on threads of their own, while the editor changes
// presets on the message thread and the audio thread renders. Each saved state must be one
// sound: every parameter, the sound element and the index from the same preset. Built under
// ThreadSanitizer as well, where the same run must report no data race.

#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace
{
constexpr int firstPreset = 5;
constexpr int secondPreset = 60;
constexpr int presetChanges = 120;
constexpr int restores = 120;
constexpr int saves = 240;

/** What a saved block says: every PARAM's value text by id, the sound's name, the index. */
struct DecodedState
{
    std::map<juce::String, juce::String> values;
    juce::String soundName;
    int index = -2;

    bool operator== (const DecodedState& other) const
    {
        return values == other.values && soundName == other.soundName && index == other.index;
    }
};

std::optional<DecodedState> decode (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr || xml->getTagName() != "Parameters")
        return {};

    DecodedState state;
    state.index = xml->getIntAttribute ("factoryPresetIndex", -2);

    for (auto* child : xml->getChildIterator())
    {
        if (child->getTagName() == "PARAM")
            state.values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
        else if (child->getTagName() == "NIMBREL_PRESET")
            state.soundName = child->getStringAttribute ("name");
    }

    return state;
}

/** The state of a preset as a fresh instance saves it. */
juce::MemoryBlock stateOfPreset (int index)
{
    NimbrelAudioProcessor instance;
    instance.setCurrentPreset (index);
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}
} // namespace

TEST (StateStress, EverySaveIsOneSoundWhileStateAndPresetsChangeOnOtherThreads)
{
    ScopedTempHome home;

    const juce::MemoryBlock presetStates[] = { stateOfPreset (firstPreset), stateOfPreset (secondPreset) };
    const auto first = decode (presetStates[0]);
    const auto second = decode (presetStates[1]);
    ASSERT_TRUE (first && second);
    ASSERT_FALSE (*first == *second);

    NimbrelAudioProcessor processor;
    processor.setCurrentPreset (firstPreset);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stopAudio { false };
    std::atomic<int> blocksRendered { 0 };

    // The audio thread, as JUCE's wrapper calls it: under the callback lock, notes coming and going.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; ! stopAudio.load(); ++block)
        {
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 17);
            if (block % 8 == 4)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block - 4) % 24), 3);

            buffer.clear();
            const juce::ScopedLock heldByTheWrapper (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
            ++blocksRendered;
        }
    });

    std::vector<juce::MemoryBlock> saved;
    saved.reserve (saves);

    std::thread saver ([&] {
        for (int i = 0; i < saves; ++i)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            saved.push_back (std::move (block));
        }
    });

    // Two restoring threads: a host may restore from two threads at once, and each restore
    // replaces the parameter tree the other is reading.
    auto restoreAlternately = [&] (int firstState) {
        for (int i = 0; i < restores; ++i)
        {
            const auto& block = presetStates[(i + firstState) % 2];
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }
    };
    std::thread restorer (restoreAlternately, 0);
    std::thread secondRestorer (restoreAlternately, 1);

    // This thread is the message thread: the editor's preset changes come from here.
    for (int i = 0; i < presetChanges; ++i)
        processor.setCurrentPreset (i % 2 == 0 ? firstPreset : secondPreset);

    saver.join();
    restorer.join();
    secondRestorer.join();
    stopAudio = true;
    audio.join();

    EXPECT_GT (blocksRendered.load(), 0);

    int mixed = 0, ofFirst = 0, ofSecond = 0;
    for (const auto& block : saved)
    {
        const auto state = decode (block);
        ASSERT_TRUE (state.has_value());

        if (*state == *first)
            ++ofFirst;
        else if (*state == *second)
            ++ofSecond;
        else
            ++mixed;
    }

    EXPECT_EQ (mixed, 0) << "of " << saved.size() << " saved states, " << ofFirst << " were preset " << firstPreset
                         << " and " << ofSecond << " preset " << secondPreset;
}
