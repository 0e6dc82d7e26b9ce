#pragma once

/*  The voice filter section for a register of voices: the ripple, the ladder, the
    state-variable filters in the mode's routing, the clip and the drive saturation.

    Only the lane kernels include this (see engine/simd/LaneArch.h).
*/

#include "engine/voice/LaneGroupRenderer.h"

namespace
{
//==============================================================================
inline Floats LaneGroupRenderer::processRipple (Floats x, float depthLimit, float depthScale, float velocityScale,
                                                float depthOffset) noexcept
{
    const auto depth =
        limit (0.0f, depthLimit,
                    Floats (depthScale * c.aether + depthOffset) + Floats (velocityScale) * voiceFloat (v.velocity));
    const auto a =
        limit (0.06f, 0.94f, Floats (0.7f) * voiceFloat (s.cutoff) / Floats (20000.0f) + Floats (0.18f));

    auto x1 = loadLanes (s.ripple[0], base), y1 = loadLanes (s.ripple[1], base);
    auto x2 = loadLanes (s.ripple[2], base), y2 = loadLanes (s.ripple[3], base);
    auto feedback = loadLanes (s.ripple[4], base);

    const auto u = depth * feedback + x;
    auto c1 = limit (-0.98f, 0.98f, a);
    auto c2 = limit (-0.98f, 0.98f, limit (-0.98f, 0.98f, Floats (-0.82f) * a));

    if (c.rippleFirst != nullptr)
    {
        const auto position = (a - Floats (c.rippleLowest)) * Floats (c.ripplePositionScale);
        const auto index = xsimd::min (xsimd::batch_cast<std::int32_t> (position), Ints (c.rippleLastStep));
        const auto fraction = position - xsimd::batch_cast<float> (index);
        const auto next = index + Ints (1);
        const auto first = gather (c.rippleFirst, index), second = gather (c.rippleSecond, index);
        c1 = first + (gather (c.rippleFirst, next) - first) * fraction;
        c2 = second + (gather (c.rippleSecond, next) - second) * fraction;
    }

    const auto stage1 = x1 - c1 * u + c1 * y1;
    x1 = u;
    y1 = stage1;
    const auto stage2 = x2 - c2 * stage1 + c2 * y2;
    x2 = stage1;
    y2 = stage2;
    feedback = feedback + (stage2 - u - feedback) * Floats (c.rippleSmoothing);

    storeLanes (s.ripple[0], base, x1);
    storeLanes (s.ripple[1], base, y1);
    storeLanes (s.ripple[2], base, x2);
    storeLanes (s.ripple[3], base, y2);
    storeLanes (s.ripple[4], base, feedback);

    return limit (-3.0f, 3.0f, (stage2 - u) * Floats (c.rippleMix) + x);
}

inline Floats LaneGroupRenderer::processLadder (Floats x) noexcept
{
    const auto fc = limit (20.0f, 19500.0f, voiceFloat (s.cutoff));
    const auto g = Floats (1.0f) - laneExp (Floats (-6.28318530717958647692f * 1.08f) * fc / Floats (c.sampleRate));
    const auto res = limit (0.01f, 2.0f, voiceFloat (s.resonance));
    const auto feedback = Floats (3.2f) * lanePow ((res - Floats (0.01f)) / Floats (1.99f), Floats (1.15f));

    const auto saturate = [] (Floats value) { return laneTanh (Floats (1.04f) * value); };

    auto s1 = loadLanes (s.ladder[0], base), s2 = loadLanes (s.ladder[1], base);
    auto s3 = loadLanes (s.ladder[2], base), s4 = loadLanes (s.ladder[3], base);
    const auto u = laneTanh (Floats (1.18f) * (x - feedback * s4));

    s1 = s1 + g * (u - saturate (s1));
    const auto t1 = saturate (s1);
    s2 = s2 + g * (t1 - saturate (s2));
    const auto t2 = saturate (s2);
    s3 = s3 + g * (t2 - saturate (s3));
    const auto t3 = saturate (s3);
    s4 = s4 + g * (t3 - saturate (s4));

    storeLanes (s.ladder[0], base, s1);
    storeLanes (s.ladder[1], base, s2);
    storeLanes (s.ladder[2], base, s3);
    storeLanes (s.ladder[3], base, s4);
    return laneTanh (Floats (0.96f) * s4);
}

/** The voice filter section and its closing saturation (outside the economy state, unbypassed). */
inline Floats LaneGroupRenderer::processFilters (int row, Floats x, Floats env2Value) noexcept
{
    auto y = x;

    if (c.orvastMode)
    {
        y = processRipple (y, 0.88f, 0.56f, 0.08f, 0.18f);

        if (c.filterModel == 0)
        {
            y = processFilterLanes (s, 0, base, y);

            if (c.filterSlope == 1)
                y = processFilterLanes (s, 1, base, y);
        }
        else
        {
            y = processLadder (y);
        }
    }
    else
    {
        if (c.filter1Mode == 3)
            y = processRipple (y, 0.42f, 0.3f, 0.06f, 0.14f);
        else if (c.filter1Mode == 1)
            y = processFilterLanes (s, 0, base, y);

        // The second filter is always a 12 dB low-pass here, with its own cutoff law.
        Ints (0).store_aligned (s.filterType[1] + base);
        const auto cutoff = voiceFloat (s.cutoff);
        const auto movement =
            std::min (std::max (1.0f + 0.35f * k.lfo2Value[row] + 0.12f * k.rnd2Out[row], 0.65f), 1.5f);
        const auto filter2Cutoff = limit (30.0f, 20000.0f,
                                               (Floats (1.55f * c.env2Amount + 0.75f) * env2Value + Floats (0.52f)) *
                                                   cutoff * Floats (0.3f * c.aether + 0.8f) * Floats (movement));
        const auto resonance = limit (0.01f, c.rMax, Floats (0.86f) * voiceFloat (s.resonance));
        setFilterLanes (s, 1, base, limitFilterCutoffLanes (filter2Cutoff, c.filterCutoffFloor, c.filterCutoffCeiling),
                        resonance, c.piOverSampleRate);
        y = processFilterLanes (s, 1, base, y);

        if (c.filter3Mode == 1)
            y = laneTanh (Floats (1.18f) * y) * Floats (0.94f);
    }

    return y + (laneTanh (y * Floats (0.85f + 0.6f * c.driveNorm)) - y) * Floats (0.15f + 0.4f * c.driveNorm);
}
} // namespace
