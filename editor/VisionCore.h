#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

class DirectCanvas;
class NimbrelAudioProcessor;

/** The animated centrepiece: a glowing disc with a swirl of arcs, two slow arcs, a core and thin
    rings. Its shapes drift with a phase that a 33 ms timer advances; its colours follow nineteen
    macro and effect parameters, read each time it paints. It reads no audio, writes nothing and
    takes no mouse input: decoration that shows the character of the current sound. */
class VisionCore : public juce::Component, public juce::Timer
{
public:
    /** The parameter values that colour a frame, as read (plain values, not clamped). */
    struct Values
    {
        float aether = 0.35f, drift = 0.25f;
        float tone = 0.5f, motion = 0.5f, depth = 0.5f, width = 0.5f, space = 0.5f, air = 0.5f, warmth = 0.5f;
        float glow = 0.28f, sparkle = 0.22f;
        float chorusLevel = 0.64f, ensembleLevel = 0.0f, dimensionLevel = 0.0f, reverbLevel = 0.68f;
    };

    /** The three colours mixed from the values once per frame; every drawn colour blends them. */
    struct Palette
    {
        juce::Colour a, b, c;

        /** A toward B by clamp01 (0.5 + 0.5 sin a), then toward C by clamp01 (base + 0.25 sin b). */
        juce::Colour pulseColour (float a, float b, float base) const;
    };

    explicit VisionCore (NimbrelAudioProcessor& processor);
    ~VisionCore() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The nineteen reads of a frame, in order; an id the state lacks takes its default
        (a missing "chorus" or "reverb" switch counts as on, "ensemble" or "dimension" as off). */
    static Values readValues (const juce::AudioProcessorValueTreeState& state);
    static Palette mixPalette (const Values& values);
    /** The weighted mean of the colours (negative weights count as 0), opaque; 0xff4cbcdc when
        the weights add up to almost nothing. */
    static juce::Colour mixWeightedColours (const std::vector<std::pair<juce::Colour, float>>& weightedColours);
    /** One frame of the given size at the given phase. */
    static void paintFrame (juce::Graphics& g, float width, float height, float phase, const Values& values);
    /** The same frame filled straight into a picture's pixels (as the Graphics would draw it). */
    static void paintFrame (DirectCanvas& canvas, float width, float height, float phase, const Values& values);

    float getPhase() const { return phase; }
    void setPhase (float newPhase) { phase = newPhase; }

    /** One tick of the animation timer: the phase moves on and the frame's bands repaint. */
    void timerCallback() override;

    /** Where a frame can draw, in this component's coordinates: the square around the halo, a
        unit wider for antialiasing. The bands above and below it, where nothing is ever drawn,
        the window then neither clears nor copies nor sends to the screen. (One rectangle: a
        region of several makes every fill of the frame dearer to clip than it saves.) */
    juce::Rectangle<int> getFrameArea() const;
    /** The part of the frame area a tick repaints: bands of rows, each as wide as the halo is
        within its rows, so that the frame area's empty corners are neither cleared nor copied
        nor sent to the screen. (A dozen: each rectangle costs the window a little of its own.) */
    juce::RectangleList<int> getFrameBands() const;

private:
    template <typename Canvas>
    static void drawFrame (Canvas& canvas, float width, float height, float phase, const Values& values);

    NimbrelAudioProcessor& processorRef;
    float phase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisionCore)
};
