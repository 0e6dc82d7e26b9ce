#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** LFO waveforms, indexed as the shape choices: 0 sine, 1 triangle, 2 saw, 3 stepped.

    Shapes below 0 play the sine and above 3 the stepped wave. The phase is in radians,
    0..2π. The stepped wave quantises the sine to quarters and so holds its top level for
    the whole positive half-cycle: five levels in all.
*/
inline float lfoShape (double phase, int shape) noexcept
{
    constexpr double cycle = juce::MathConstants<double>::twoPi;

    switch (juce::jlimit (0, 3, shape))
    {
        case 1:
        {
            const auto u = phase / cycle;
            const auto fraction = (float) (u - std::floor (u));
            return 1.0f - 4.0f * std::abs (fraction - 0.5f);
        }

        case 2:
            return 2.0f * (float) (phase / cycle) - 1.0f;

        case 3:
        {
            const auto q = std::floor ((std::sin ((float) phase) + 1.0f) * 4.0f);
            return juce::jlimit (-1.0f, 1.0f, q * 0.25f * 2.0f - 1.0f);
        }

        default:
            return std::sin ((float) phase);
    }
}
