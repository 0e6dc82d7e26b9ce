#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Drives a component tree with mouse events, headless, as JUCE would deliver them:

        MouseDriver mouse (editor);
        mouse.press ({ 225.0f, 80.0f });     // to the component under the point
        mouse.drag ({ 300.0f, 80.0f });      // to the same component, as JUCE does
        mouse.release ({ 300.0f, 80.0f });

    Points are in the root component's coordinates. The press goes to the deepest visible child
    under the point as juce::Component::getComponentAt finds it (each component's hitTest,
    setInterceptsMouseClicks and transform count); drags and the release go to the component
    that took the press, in its own coordinates, with the press position and time carried along
    as JUCE does. Events are built on JUCE's main mouse source and passed to the component's
    mouseDown, mouseDrag and mouseUp directly: mouse listeners, focus and the real pointer's
    hover state are not involved (a Button clicks on release even so). */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& root);

    /** Presses the left button (or the given modifiers' buttons) at a point; returns the
        component that took the press, or nullptr when no component lies under the point. */
    juce::Component* press (juce::Point<float> point,
                            juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void drag (juce::Point<float> point);
    void release (juce::Point<float> point);

    /** A press and a release at the same point. */
    juce::Component* click (juce::Point<float> point);
    /** A press at the first point, a drag to each further point and a release at the last. */
    juce::Component* dragThrough (std::initializer_list<juce::Point<float>> points);

    /** The component that took the current press, if any. */
    juce::Component* getTarget() const { return target.getComponent(); }

private:
    juce::MouseEvent makeEvent (juce::Point<float> pointInRoot, juce::ModifierKeys modifiers) const;

    juce::Component& root;
    juce::Component::SafePointer<juce::Component> target;
    juce::ModifierKeys pressedButtons;
    juce::Point<float> pressPosition; // in the target's coordinates
    juce::Time pressTime;
    juce::Time lastEventTime;
    bool dragged = false;
};
