#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace HostBench
{
/** One thing the plug-in told the host about a parameter. */
struct ParameterEvent
{
    enum class Kind
    {
        value,        // a new value (performEdit)
        gestureBegin, // beginEdit
        gestureEnd    // endEdit
    };

    Kind kind = Kind::value;
    int index = 0;
    juce::String name;
    float value = 0.0f; // normalised, 0 to 1; for Kind::value only
    juce::Thread::ThreadID thread = nullptr;
    bool onMessageThread = false;
};

/** Listens to every parameter of a hosted plug-in, as a DAW's automation does, and keeps
    everything the plug-in reports in the order it arrives, from any thread. JUCE's VST3
    hosting turns the plug-in's performEdit, beginEdit and endEdit into these callbacks.

    Attach it before opening the editor to see whatever the opening itself reports. It must
    not outlive the plug-in instance.
*/
class ParameterRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterRecorder (juce::AudioPluginInstance& pluginToWatch);
    ~ParameterRecorder() override;

    std::vector<ParameterEvent> getEvents() const;

    /** The events of the parameters whose host-visible name is name. */
    std::vector<ParameterEvent> getEventsFor (const juce::String& parameterName) const;

    size_t getNumEvents() const;
    void clear();

    /** The kinds in order, as words: "begin value value end". A drag that reaches the host
        inside one gesture matches "begin( value)+ end". */
    static juce::String getShape (const std::vector<ParameterEvent>& events);

    /** The events one per line ("begin 12 Chorus", "value 12 Chorus 1.000 [message thread]",
        "end 12 Chorus"), for failure messages and the editor command. */
    static juce::String describe (const std::vector<ParameterEvent>& events);

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void add (ParameterEvent::Kind kind, int parameterIndex, float value);

    juce::AudioPluginInstance& plugin;
    mutable juce::CriticalSection lock;
    std::vector<ParameterEvent> events;

    JUCE_DECLARE_NON_COPYABLE (ParameterRecorder)
};
} // namespace HostBench
