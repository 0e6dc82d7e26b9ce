#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/filters/StateVariableFilter.h"

#include <cmath>

/** A voice's state-variable filter: juce::dsp::StateVariableTPTFilter<float>'s topology for
    one channel (StateVariableFilter.h, as the lane kernel runs it), with its state and
    coefficients in the open.

    The lane renderer loads each voice's filters into its registers at the start of a stretch
    and stores them back at its end; JUCE's filter keeps its state private, so the voice owns
    this one instead. The same settings give JUCE's filter's samples, but for the
    rounding of the warped cutoff.
*/
class VoiceFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    VoiceFilter() noexcept { update(); }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        jassert (spec.sampleRate > 0);
        sampleRate = spec.sampleRate;
        reset();
        update();
    }

    /** The state cleared; the type, cutoff and resonance kept. */
    void reset() noexcept { s1 = s2 = 0.0f; }

    void setType (Type newType) noexcept { type = newType; }

    void setCutoffFrequency (float newCutoffHz) noexcept
    {
        jassert (juce::isPositiveAndBelow (newCutoffHz, (float) (sampleRate * 0.5)));
        cutoffFrequency = newCutoffHz;
        update();
    }

    void setResonance (float newResonance) noexcept
    {
        jassert (newResonance > 0.0f);
        resonance = newResonance;
        update();
    }

    /** A cutoff and resonance with the coefficients already worked out for them. */
    void setCoefficients (float newCutoffHz, float newResonance, float newG, float newH, float newR2) noexcept
    {
        cutoffFrequency = newCutoffHz;
        resonance = newResonance;
        g = newG;
        h = newH;
        r2 = newR2;
    }

    Type getType() const noexcept { return type; }
    float getCutoffFrequency() const noexcept { return cutoffFrequency; }
    float getResonance() const noexcept { return resonance; }

    /** One sample; the filter has one channel, so the channel is not read. */
    float processSample (int channel, float input) noexcept
    {
        juce::ignoreUnused (channel);
        const auto out = processStateVariable (input, { g, r2, h }, s1, s2);

        switch (type)
        {
            case Type::bandpass:
                return out.band;
            case Type::highpass:
                return out.high;
            case Type::lowpass:
            default:
                return out.low;
        }
    }

    // The state and coefficients, as the lane renderer loads and stores them.
    float s1 = 0.0f, s2 = 0.0f;
    float g = 0.0f, h = 0.0f, r2 = 0.0f;

private:
    void update() noexcept
    {
        const auto k = makeStateVariableCoefficients (cutoffFrequency, resonance,
                                                      (float) (juce::MathConstants<double>::pi / sampleRate));
        g = k.g;
        r2 = k.r2;
        h = k.h;
    }

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = (float) (1.0 / std::sqrt (2.0));
};
