/*
 * Implements the MouseDriver declared in the header. A press hit-tests the root with
 * getComponentAt and keeps the hit component in a SafePointer, together with the buttons, the
 * press position in that component's coordinates and the press time. Drags and the release reuse
 * that state and go to the same component through makeEvent, and the release clears the target so
 * the next press can start. click and dragThrough are built from press, drag and release. A drag
 * or release with no live target, because the press missed or the component was deleted, does
 * nothing.
 */
#include "support/MouseDriver.h"

MouseDriver::MouseDriver (juce::Component& rootComponent) : root (rootComponent) {}

juce::MouseEvent MouseDriver::makeEvent (juce::Point<float> pointInRoot, juce::ModifierKeys modifiers) const
{
    // This dereferences target, so it may only be called while a press is live; press, drag and
    // release all check target first. The component is passed as both event and originating
    // component, with a click count of 1 and the current dragged flag.
    auto* component = target.getComponent();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             component->getLocalPoint (&root, pointInRoot), modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, component, component, lastEventTime, pressPosition,
                             pressTime, 1, dragged);
}

juce::Component* MouseDriver::press (juce::Point<float> point, juce::ModifierKeys buttons)
{
    jassert (target == nullptr); // release the last press first
    target = root.getComponentAt (point);
    if (target == nullptr)
        return nullptr;

    pressedButtons = buttons;
    pressPosition = target->getLocalPoint (&root, point);
    // The press and the first event share one time stamp. Each later drag or release adds 20 ms,
    // so a press at t, two drags and a release carry t, t+20, t+40 and t+60 ms.
    pressTime = lastEventTime = juce::Time::getCurrentTime();
    dragged = false;

    target->mouseDown (makeEvent (point, buttons));
    return target.getComponent();
}

void MouseDriver::drag (juce::Point<float> point)
{
    if (target == nullptr)
        return;
    lastEventTime = lastEventTime + juce::RelativeTime::milliseconds (20);
    dragged = true;
    target->mouseDrag (makeEvent (point, pressedButtons));
}

void MouseDriver::release (juce::Point<float> point)
{
    if (target == nullptr)
        return;
    lastEventTime = lastEventTime + juce::RelativeTime::milliseconds (20);
    // JUCE's mouseUp carries the buttons that were down.
    target->mouseUp (makeEvent (point, pressedButtons));
    // Clearing the target lets the next press pass its assertion and turns any later drag or
    // release into a no-op.
    target = nullptr;
}

juce::Component* MouseDriver::click (juce::Point<float> point)
{
    // If the press hits nothing, target stays null and the release returns at once, so click
    // returns nullptr with no events sent.
    auto* pressed = press (point);
    release (point);
    return pressed;
}

juce::Component* MouseDriver::dragThrough (std::initializer_list<juce::Point<float>> points)
{
    jassert (points.size() > 0);
    auto* pressed = press (*points.begin());
    // The first point is used for the press, so dragging starts at the second point. A single
    // point gives a press and release there, just like click.
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        drag (*it);
    release (*(points.end() - 1));
    return pressed;
}
