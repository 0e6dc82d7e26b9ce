#pragma once

#include <algorithm>
#include <cmath>

/** Limits a cutoff handed to a JUCE state-variable filter to 20 Hz .. min(20 kHz, 0.49 × rate).

    The filter accepts only 0 < cutoff < rate / 2 and turns unstable close to it, so at low
    sample rates the usual 20 kHz ceiling is pulled below Nyquist. A non-finite cutoff reads
    as the floor. At 44.1 kHz and above this is the plain 20..20000 limit.
*/
inline float limitCutoffToNyquist (float cutoffHz, double sampleRate) noexcept
{
    const auto ceiling = std::min (20000.0f, (float) (sampleRate * 0.49));
    const auto floor = std::min (20.0f, ceiling);

    if (! std::isfinite (cutoffHz))
        return floor;

    return std::clamp (cutoffHz, floor, ceiling);
}
