#pragma once

/*  The voice filter section's own steps besides its filters, written once for a sample or a
    register of them (a kernel includes engine/simd/LaneMath.h first).
*/

#include "engine/SampleOps.h"
#include "engine/filters/FilterMath.h"

namespace
{
/** The drive ahead of the filters, on the sum of the engines, the noise and the hiss: driveK
    and driveTanh (tanh of driveK) set its curve, driveNorm how much of it is heard. */
template <typename T>
inline T driveVoice (T sum, float driveK, float driveTanh, float driveNorm) noexcept
{
    const auto driven = sum * T (0.75f);
    return driven + (laneTanh (T (driveK) * driven) / T (driveTanh) - driven) * T (0.65f) * T (driveNorm);
}

/** The third filter's "Clip". */
template <typename T>
inline T softClipStage (T y) noexcept
{
    return laneTanh (T (1.18f) * y) * T (0.94f);
}

/** The drive-dependent saturation that ends the section in both modes. */
template <typename T>
inline T voiceSaturation (T y, float driveNorm) noexcept
{
    return y + (laneTanh (y * T (0.85f + 0.6f * driveNorm)) - y) * T (0.15f + 0.4f * driveNorm);
}

/** The normal mode's second filter cutoff in Hz, before the Nyquist limit; movement is
    cutoffMovement's factor. */
template <typename T>
inline T normalModeFilter2Cutoff (float env2Amount, T env2Value, T voiceCutoff, float aether, float movement) noexcept
{
    return limit (30.0f, 20000.0f,
                  (T (1.55f * env2Amount + 0.75f) * env2Value + T (0.52f)) * voiceCutoff * T (0.3f * aether + 0.8f) *
                      T (movement));
}

/** The normal mode's second filter resonance, below the model's ceiling. */
template <typename T>
inline T normalModeFilter2Resonance (T voiceResonance, float ceiling) noexcept
{
    return limit (0.01f, ceiling, T (0.86f) * voiceResonance);
}
} // namespace
