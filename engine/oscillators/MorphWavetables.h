#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

/** The four 256-point morph wavetables, in morph order, each normalised to a peak of 1. */
constexpr int wavetableSize = 256;
using Wavetable = std::array<float, wavetableSize>;
using MorphWavetableSet = std::array<Wavetable, 4>;

/** Computes the four tables from their formulas. Allocates nothing; used once per process. */
MorphWavetableSet buildMorphWavetables() noexcept;

/** The process-wide tables, built on the first call (thread-safe) and immutable afterwards.
    Touch it once off the audio thread (prepareToPlay) so no render pass ever builds them. */
const MorphWavetableSet& getMorphWavetables();

/** Linear read of one table at a phase in radians; wraps from entry 255 to entry 0. */
inline float lookupWavetable (const Wavetable& table, double phase) noexcept
{
    const auto cycles = phase / juce::MathConstants<double>::twoPi;
    const auto x = (cycles - std::floor (cycles)) * (double) wavetableSize;
    const auto i = juce::jlimit (0, wavetableSize - 1, (int) x);
    const auto next = (i + 1) % wavetableSize;
    return table[(size_t) i] + (table[(size_t) next] - table[(size_t) i]) * (float) (x - (double) i);
}

/** Reads across the four tables: morph 0, 1/3, 2/3 and 1 hit tables 0 to 3, cross-fading
    linearly between neighbours; morph is limited to 0..1. */
/** The morph read at a position counted in cycles rather than radians (the granular layer
    reads by position). */
/** The pair of neighbouring tables a morph value cross-fades between, for reading one morph
    at several positions. */
struct MorphBlend
{
    const Wavetable& lower;
    const Wavetable& upper;
    float amount;
};

inline MorphBlend makeMorphBlend (const MorphWavetableSet& tables, float morph) noexcept
{
    const auto m = juce::jlimit (0.0f, 1.0f, morph) * 3.0f;
    const auto k = juce::jlimit (0, 3, (int) std::floor (m));
    return { tables[(size_t) k], tables[(size_t) juce::jmin (k + 1, 3)], m - (float) k };
}

inline float lookupMorphBlendAtCycles (const MorphBlend& blend, double cycles) noexcept
{
    // The read position is the same in both tables: work it out once (as lookupWavetable does).
    const auto x = (cycles - std::floor (cycles)) * (double) wavetableSize;
    const auto i = juce::jlimit (0, wavetableSize - 1, (int) x);
    const auto next = (i + 1) % wavetableSize;
    const auto fraction = (float) (x - (double) i);

    const auto& lower = blend.lower;
    const auto& upper = blend.upper;
    const auto u = lower[(size_t) i] + (lower[(size_t) next] - lower[(size_t) i]) * fraction;
    const auto v = upper[(size_t) i] + (upper[(size_t) next] - upper[(size_t) i]) * fraction;
    return u + (v - u) * blend.amount;
}

inline float lookupMorphWavetableAtCycles (const MorphWavetableSet& tables, double cycles, float morph) noexcept
{
    return lookupMorphBlendAtCycles (makeMorphBlend (tables, morph), cycles);
}

inline float lookupMorphWavetableAtCycles (double cycles, float morph)
{
    return lookupMorphWavetableAtCycles (getMorphWavetables(), cycles, morph);
}

/** The morph read at a phase in radians; callers reading several times per sample fetch the
    tables once and pass them in. */
inline float lookupMorphWavetable (const MorphWavetableSet& tables, double phase, float morph) noexcept
{
    return lookupMorphWavetableAtCycles (tables, phase / juce::MathConstants<double>::twoPi, morph);
}

inline float lookupMorphWavetable (double phase, float morph)
{
    return lookupMorphWavetableAtCycles (phase / juce::MathConstants<double>::twoPi, morph);
}
