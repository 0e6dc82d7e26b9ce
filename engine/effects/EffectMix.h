#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Limits a setting to lo..hi; a non-finite value (only a damaged preset file can hold one)
    becomes lo, since the chorus and delay lines turn their settings into buffer indices. */
inline float clampSetting (float lo, float hi, float value) noexcept
{
    return std::isfinite (value) ? juce::jlimit (lo, hi, value) : lo;
}

/** How much of the chorus copy is mixed back: chorus scaled by its mix, ensemble and
    dimension at fixed shares, capped at 0.78. Amounts are 0 when their switch is off. */
inline float modulationMixAmount (float chorus, float ensemble, float dimension, float chorusMix) noexcept
{
    return juce::jlimit (0.0f, 0.78f, chorus * chorusMix + 0.18f * ensemble + 0.1f * dimension);
}

/** Whether the modulation stage has anything to do at all. */
inline bool modulationStageActive (float chorus, float ensemble, float dimension, float mix) noexcept
{
    return (chorus > 0.01f || ensemble > 0.01f || dimension > 0.01f) && mix > 0.001f;
}

/** How much of the reverb copy is mixed back, capped at 0.7. */
inline float reverbMixAmount (float reverb, float reverbMix) noexcept
{
    return juce::jlimit (0.0f, 0.7f, reverb * reverbMix);
}

/** The chorus object's settings for one block. */
struct ChorusSettings
{
    float rateHz = 0.0f;
    float depth = 0.0f;
    float centreDelayMs = 0.0f;
    float feedback = 0.0f;
};

inline ChorusSettings makeChorusSettings (float chorus, float ensemble, float dimension, float chorusRate,
                                          float chorusDepth) noexcept
{
    return { clampSetting (0.03f, 0.95f, chorusRate),
             clampSetting (0.05f, 0.95f, 0.14f * chorus + chorusDepth + 0.18f * ensemble + 0.09f * dimension),
             clampSetting (1.0f, 20.0f, 4.0f * dimension + 7.0f),
             clampSetting (0.0f, 0.22f, 0.13f * dimension + 0.06f) };
}

/** The delay lengths in samples for one block: left D, right 0.97 D. */
struct DelayTimes
{
    float left = 1.0f;
    float right = 1.0f;
};

inline DelayTimes makeDelayTimes (double sampleRate, float delayTimeSeconds) noexcept
{
    // Limited in double precision, so that 1.2 s at 48 kHz is exactly 57600 samples.
    const auto seconds = std::isfinite (delayTimeSeconds) ? juce::jlimit (0.04, 1.2, (double) delayTimeSeconds) : 0.04;
    const auto d = juce::jlimit (1.0, 191999.0, sampleRate * seconds);
    return { (float) d, (float) (0.97 * d) };
}
