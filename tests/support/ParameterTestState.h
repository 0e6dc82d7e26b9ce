#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>
#include <vector>

/*  A parameter state to attach widgets to without the synthesiser: a bare processor owning a
    juce::AudioProcessorValueTreeState of type "Parameters" built from the layout a test gives
    (for instance a layout that lacks some ids), and a log of what one parameter tells its host.

        ParameterTestState params (makeUnitLayout ({ "aether" }));
        juce::AudioProcessorValueTreeState::SliderAttachment attachment (params.state, "aether", orb.slider);
        ParameterEventLog log (*params.state.getParameter ("aether"));
        ...
        EXPECT_EQ (log.gestureCount(), 1);
*/
class ParameterTestState : public juce::AudioProcessor
{
public:
    explicit ParameterTestState (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, "Parameters", std::move (layout))
    {
    }

    juce::AudioProcessorValueTreeState state;

    const juce::String getName() const override { return "ParameterTestState"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** A layout of float parameters 0 to 1 (step 0.001) with the given ids and defaults; bool
    parameters for the ids in `switches`. */
inline juce::AudioProcessorValueTreeState::ParameterLayout
makeUnitLayout (const std::vector<std::pair<juce::String, float>>& floats,
                const std::vector<std::pair<juce::String, bool>>& switches = {})
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& [id, defaultValue] : floats)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{id, 1}, id, juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), defaultValue));
    for (const auto& [id, defaultValue] : switches)
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{id, 1}, id, defaultValue));
    return layout;
}

/** What one parameter reports to its host, in order: each gesture's begin and end and each new
    (normalised) value. */
class ParameterEventLog : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        enum class Kind
        {
            begin,
            value,
            end
        };
        Kind kind;
        float value = 0.0f;
    };

    explicit ParameterEventLog (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~ParameterEventLog() override { parameter.removeListener (this); }

    const std::vector<Event>& getEvents() const { return events; }

    int count (Event::Kind kind) const
    {
        return (int) std::count_if (events.begin(), events.end(), [kind] (const Event& e) { return e.kind == kind; });
    }

    /** Whether the events are one begin, at least one value, one end, in that order. */
    bool isOneGestureWithValues() const
    {
        if (events.size() < 3 || events.front().kind != Event::Kind::begin || events.back().kind != Event::Kind::end)
            return false;
        return std::all_of (events.begin() + 1, events.end() - 1,
                            [] (const Event& e) { return e.kind == Event::Kind::value; });
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (const auto& e : events)
            if (e.kind == Event::Kind::value)
                result.push_back (e.value);
        return result;
    }

    void clear() { events.clear(); }

private:
    void parameterValueChanged (int, float newValue) override { events.push_back ({Event::Kind::value, newValue}); }

    void parameterGestureChanged (int, bool starting) override
    {
        events.push_back ({starting ? Event::Kind::begin : Event::Kind::end, 0.0f});
    }

    juce::AudioProcessorParameter& parameter;
    std::vector<Event> events;
};
