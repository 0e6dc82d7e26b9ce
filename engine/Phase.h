#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Advances a phase in radians and wraps it back below 2π.

    One subtraction covers every ordinary step; an increment of 2π or more (very high
    notes with transposition at low sample rates) wraps fully, so a phase can never run
    away. Negative start phases are left alone until they advance past 0.
*/
inline void advancePhase (double& phase, double increment) noexcept
{
    phase += increment;

    if (phase >= twoPi)
    {
        phase -= twoPi;

        if (phase >= twoPi)
            phase = std::fmod (phase, twoPi);
    }
}
