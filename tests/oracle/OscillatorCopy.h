#pragma once

#include "engine/oscillators/WaveShapes.h"

#include <juce_core/juce_core.h>

/** The value of one unison copy for each wave index. The labels ("Morph", "Saw", "Tri",
    "Square", "Blend") are the instrument's own names for these sounds: in both modes index 1
    plays a pulse-like wave and index 3 a ramp-like one. Index 4 takes the voice's smoothed
    pulse width, which the caller advances. */

/** Normal mode: the soft shapes, with the brightness, warmth and edge factors a, b, c. */
inline float normalModeCopyValue (int waveIndex, double phase, float a, float b, float c, float pulseWidth) noexcept
{
    switch (waveIndex)
    {
        case 1:
            return oscillatorShape (3, phase, a, b, c);
        case 2:
            return oscillatorShape (2, phase, a, b, c);
        case 3:
            return oscillatorShape (1, phase, a, b, c);
        case 4:
            return pulseShape (phase, pulseWidth) * (0.62f + 0.12f * a + 0.12f * c);
        default:
            return oscillatorShape (0, phase, a, b, c);
    }
}

/** Orvast mode: plain geometric waves; an index outside 0..4 is silent. */
inline float orvastModeCopyValue (int waveIndex, double phase, float pulseWidth) noexcept
{
    const auto e = (float) (phase / juce::MathConstants<double>::twoPi);

    switch (waveIndex)
    {
        case 0:
            return std::sin ((float) phase);
        case 1:
            return std::sin ((float) phase) >= 0.0f ? 1.0f : -1.0f;
        case 2:
            return 1.0f - 2.0f * std::abs (2.0f * e - 1.0f);
        case 3:
            return 2.0f * e - 1.0f;
        case 4:
            return e < juce::jlimit (0.05f, 0.95f, pulseWidth) ? 1.0f : -1.0f;
        default:
            return 0.0f;
    }
}

/** One step of the voice's pulse-width smoother towards a target limited to 0.05..0.95;
    smoothing is its coefficient at the running rate. */
inline float smoothPulseWidth (float pulseWidth, float target, float smoothing = 0.0025f) noexcept
{
    return pulseWidth + (juce::jlimit (0.05f, 0.95f, target) - pulseWidth) * smoothing;
}
