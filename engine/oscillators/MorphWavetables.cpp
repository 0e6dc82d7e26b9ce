/*
 * Builds the four morph wavetables from sums of sines and soft shapes, scales each so its largest
 * magnitude is 1, and lays them out for the reads. Each entry becomes a quad: the table's value
 * and its step to the next entry, then the next table's value and step. Both the plain set and the
 * quad set are function-local statics, built on their first call.
 */
#include "engine/oscillators/MorphWavetables.h"

#include "engine/oscillators/WaveShapes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

MorphWavetableSet buildMorphWavetables() noexcept
{
    MorphWavetableSet tables {};

    // Theta covers one cycle and stops short of 2π, so the last entry sits just before the wrap.
    for (int i = 0; i < wavetableSize; ++i)
    {
        const auto theta = juce::MathConstants<double>::twoPi * (double) i / (double) wavetableSize;
        const auto t = (float) theta;
        const auto index = (size_t) i;

        tables[0][index] = 0.84f * std::sin (t) + 0.18f * std::sin (2.0f * t) + 0.08f * std::sin (3.0f * t);
        tables[1][index] = 0.22f * triangleShape (2.0 * theta + 0.35) + 0.82f * softSawShape (theta);
        tables[2][index] = 0.58f * pulseShape (theta, 0.34f) + 0.3f * softSawShape (theta / 2.0 + 0.2)
                           + 0.12f * std::sin (3.0f * t + 0.6f);
        tables[3][index] = std::tanh (0.1f * triangleShape (7.0 * theta + 0.7) + 0.28f * softSawShape (2.0 * theta)
                                      + 0.32f * std::sin (t) + 0.14f * std::sin (5.0f * t));
    }

    for (auto& table : tables)
    {
        // Starting the peak at 0.001 caps the scale at 1000 and avoids a division by zero for a
        // silent table.
        auto peak = 0.001f;
        for (auto value : table)
            peak = juce::jmax (peak, std::abs (value));

        // Scaled in double so that the peak entry lands on exactly ±1.
        const auto scale = 1.0 / (double) peak;
        for (auto& value : table)
            value = (float) ((double) value * scale);
    }

    return tables;
}

const MorphWavetableSet& getMorphWavetables()
{
    // The function-local static is initialised once, and that initialisation is thread-safe in
    // C++11 and later.
    static const MorphWavetableSet tables = buildMorphWavetables();
    return tables;
}

void fillLaneWavetables (LaneWavetables& tables) noexcept
{
    const auto& morph = getMorphWavetables();

    for (int t = 0; t < 4; ++t)
    {
        const auto& lower = morph[(size_t) t];
        // Table 3 is paired with itself; a morph of 1 gives a blend amount of 0 on table 3, so the
        // upper half is never mixed in.
        const auto& upper = morph[(size_t) std::min (t + 1, 3)];

        for (int i = 0; i < laneWavetableSize; ++i)
        {
            // The last entry's step leads back to entry 0, so reads wrap smoothly around the
            // cycle.
            const auto next = (size_t) ((i + 1) % laneWavetableSize);
            auto* quad = tables.quads + 4 * (t * laneWavetableSize + i);
            quad[0] = lower[(size_t) i];
            quad[1] = lower[next] - lower[(size_t) i];
            quad[2] = upper[(size_t) i];
            quad[3] = upper[next] - upper[(size_t) i];
        }
    }
}

const LaneWavetables& getLaneWavetables()
{
    static const auto tables = []
    {
        LaneWavetables built;
        fillLaneWavetables (built);
        return built;
    }();
    return tables;
}
