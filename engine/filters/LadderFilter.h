#pragma once

/*  The four-stage saturating ladder low-pass, written once for a sample or a register of
    them (a kernel includes engine/simd/LaneMath.h first).
*/

#include "engine/SampleOps.h"
#include "engine/filters/FilterMath.h"

#include <array>

namespace
{
/** One sample. Each stage follows the saturated output of the one before it; the feedback
    from the last stage, up to 3.2 at resonance 2, gives the resonant peak. The cutoff is
    kept to 20..19500 Hz and the resonance to 0.01..2 (0.01 meaning no feedback). */
template <typename T>
inline T processLadder (std::array<T, 4>& stages, T x, T cutoff, T resonance, float sampleRate) noexcept
{
    const auto fc = limit (20.0f, 19500.0f, cutoff);
    const auto g = T (1.0f) - laneExp (T (-6.28318530717958647692f * 1.08f) * fc / T (sampleRate));

    const auto r = limit (0.01f, 2.0f, resonance);
    const auto k = T (3.2f) * lanePow ((r - T (0.01f)) / T (1.99f), T (1.15f));

    const auto saturate = [] (T v) { return laneTanh (T (1.04f) * v); };

    auto& [s1, s2, s3, s4] = stages;
    const auto u = laneTanh (T (1.18f) * (x - k * s4));

    s1 = s1 + g * (u - saturate (s1));
    s2 = s2 + g * (saturate (s1) - saturate (s2));
    s3 = s3 + g * (saturate (s2) - saturate (s3));
    s4 = s4 + g * (saturate (s3) - saturate (s4));

    return laneTanh (T (0.96f) * s4);
}
} // namespace
