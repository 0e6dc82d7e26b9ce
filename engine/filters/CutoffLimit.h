#pragma once

/*  The cutoff limits, written once for a sample or a register of them. */

#include "engine/SampleOps.h"

namespace
{
/** A cutoff kept to the audio range, 20..20000 Hz. */
template <typename T>
inline T limitToAudioRange (T cutoffHz) noexcept
{
    return limit (20.0f, 20000.0f, cutoffHz);
}

/** The movement LFO2 and RND2 give a cutoff: a factor of 0.65..1.5. */
inline float cutoffMovement (float lfo2Value, float rnd2Out) noexcept
{
    return limit (0.65f, 1.5f, 1.0f + 0.35f * lfo2Value + 0.12f * rnd2Out);
}

/** Where a state-variable filter's cutoff is kept: below the Nyquist frequency (at most
    0.49 × the sample rate) and above 0. Beyond Nyquist the filter's tan() warp turns negative
    and the filter runs away to NaN; at 44.1 kHz and above the audio range (20 kHz) is never
    touched. */
struct FilterCutoffRange
{
    explicit FilterCutoffRange (double sampleRate) noexcept
        : ceiling ((float) (0.49 * sampleRate)), floor (ceiling < 1.0f ? ceiling : 1.0f)
    {
    }

    float ceiling, floor;
};

/** The cutoff handed to a state-variable filter, within range; a non-finite cutoff becomes
    the floor. */
template <typename T>
inline T limitFilterCutoff (T cutoffHz, float floor, float ceiling) noexcept
{
    return select (cutoffHz > T (floor), select (cutoffHz < T (ceiling), cutoffHz, T (ceiling)), T (floor));
}

inline float limitFilterCutoff (float cutoffHz, double sampleRate) noexcept
{
    const FilterCutoffRange range (sampleRate);
    return limitFilterCutoff (cutoffHz, range.floor, range.ceiling);
}
} // namespace
