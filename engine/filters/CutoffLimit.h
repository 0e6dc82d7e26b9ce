#pragma once

#include <juce_core/juce_core.h>

/** The cutoff handed to a state-variable filter: kept below the Nyquist frequency
    (at most 0.49 × the sample rate) and above 0. Beyond Nyquist the filter's tan() warp
    turns negative and the filter runs away to NaN; at 44.1 kHz and above the audio
    range (20 kHz) is never touched. A non-finite cutoff becomes the floor. */
inline float limitFilterCutoff (float cutoffHz, double sampleRate) noexcept
{
    const auto ceiling = (float) (0.49 * sampleRate);
    const auto floor = juce::jmin (1.0f, ceiling);
    return cutoffHz > floor ? juce::jmin (cutoffHz, ceiling) : floor;
}
