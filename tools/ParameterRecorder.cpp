/*
 * Records, in arrival order, every value change and gesture start or end that the hosted plug-in
 * reports for any of its parameters. The constructor registers this object as a listener on each
 * parameter and the destructor removes it, so the plug-in must still exist when it is destroyed.
 * Both callbacks, which may run on any thread, go through add. add stamps the thread and the
 * parameter's name and appends the event under the lock. The readers take the same lock and return
 * copies, so a caller can inspect events while callbacks keep arriving; getShape and describe then
 * turn such a copy into text.
 */
#include "tools/ParameterRecorder.h"

namespace HostBench
{
ParameterRecorder::ParameterRecorder (juce::AudioPluginInstance& pluginToWatch) : plugin (pluginToWatch)
{
    for (auto* parameter : plugin.getParameters())
        parameter->addListener (this);
}

ParameterRecorder::~ParameterRecorder()
{
    for (auto* parameter : plugin.getParameters())
        parameter->removeListener (this);
}

std::vector<ParameterEvent> ParameterRecorder::getEvents() const
{
    const juce::ScopedLock scope (lock);
    return events;
}

std::vector<ParameterEvent> ParameterRecorder::getEventsFor (const juce::String& parameterName) const
{
    std::vector<ParameterEvent> matching;
    const juce::ScopedLock scope (lock);

    // Compares against the name captured when the event arrived, so an event whose index had no
    // parameter carries an empty name and matches only an empty parameterName.
    for (const auto& event : events)
        if (event.name == parameterName)
            matching.push_back (event);

    return matching;
}

size_t ParameterRecorder::getNumEvents() const
{
    const juce::ScopedLock scope (lock);
    return events.size();
}

void ParameterRecorder::clear()
{
    const juce::ScopedLock scope (lock);
    events.clear();
}

juce::String ParameterRecorder::getShape (const std::vector<ParameterEvent>& events)
{
    juce::StringArray words;

    for (const auto& event : events)
        words.add (event.kind == ParameterEvent::Kind::value          ? "value"
                   : event.kind == ParameterEvent::Kind::gestureBegin ? "begin"
                                                                      : "end");

    return words.joinIntoString (" ");
}

juce::String ParameterRecorder::describe (const std::vector<ParameterEvent>& events)
{
    juce::String text;

    for (const auto& event : events)
    {
        switch (event.kind)
        {
            case ParameterEvent::Kind::value:
                // Three decimals, so a value of 0.5f appears as "0.500".
                text << "value " << event.index << " " << event.name << " " << juce::String (event.value, 3);
                break;
            case ParameterEvent::Kind::gestureBegin:
                text << "begin " << event.index << " " << event.name;
                break;
            case ParameterEvent::Kind::gestureEnd:
                text << "end " << event.index << " " << event.name;
                break;
        }

        // Every event, the last included, ends with its thread tag and a newline.
        text << (event.onMessageThread ? " [message thread]\n" : " [other thread]\n");
    }

    return text;
}

void ParameterRecorder::parameterValueChanged (int parameterIndex, float newValue)
{
    add (ParameterEvent::Kind::value, parameterIndex, newValue);
}

void ParameterRecorder::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Gesture events carry no value, so 0 is stored in its place.
    add (gestureIsStarting ? ParameterEvent::Kind::gestureBegin : ParameterEvent::Kind::gestureEnd, parameterIndex,
         0.0f);
}

void ParameterRecorder::add (ParameterEvent::Kind kind, int parameterIndex, float value)
{
    ParameterEvent event;
    event.kind = kind;
    event.index = parameterIndex;
    event.value = value;
    event.thread = juce::Thread::getCurrentThreadId();
    // Tells callbacks on the message thread apart from those on audio or other threads.
    event.onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    // juce::Array's operator[] yields nullptr for an index out of range, which leaves the name
    // empty instead of failing.
    if (auto* parameter = plugin.getParameters()[parameterIndex])
        event.name = parameter->getName (1024);

    // Only the append is locked; the name lookup above runs before the lock is taken.
    const juce::ScopedLock scope (lock);
    events.push_back (std::move (event));
}
} // namespace HostBench
