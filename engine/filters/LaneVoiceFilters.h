#pragma once

/*  The voice filter section for a register of voices: the ripple, the ladder, the
    state-variable filters in the mode's routing, the clip and the drive saturation, each
    written once in engine/filters/ for a sample or a register of them.

    Only the lane kernels include this (see engine/simd/LaneArch.h).
*/

#include "engine/voice/LaneGroupRenderer.h"

namespace
{
// Table reads by a truncated position, as engine/filters/FilterMath.h's for a float: declared
// before the templates that read tables.
inline Ints truncateToIndex (Floats position) noexcept
{
    return xsimd::batch_cast<std::int32_t> (position);
}

inline Ints lowerOf (Ints index, int highest) noexcept
{
    return xsimd::min (index, Ints (highest));
}

inline Floats indexAsSample (Ints index) noexcept
{
    return xsimd::batch_cast<float> (index);
}
} // namespace

#include "engine/filters/CutoffLimit.h"
#include "engine/filters/FilterSectionSteps.h"
#include "engine/filters/LadderFilter.h"
#include "engine/filters/RippleFilter.h"
#include "engine/filters/StateVariableFilter.h"

namespace
{
//==============================================================================
// The state-variable filter in a voice's lane state

/** The coefficients for a cutoff already kept below Nyquist and a resonance above 0. */
inline void setFilterLanes (VoiceLaneState& state, int filter, int base, Floats cutoffHz, Floats resonance,
                            float piOverSampleRate) noexcept
{
    storeLanes (state.filterCutoff[filter], base, cutoffHz);
    storeLanes (state.filterResonance[filter], base, resonance);
    const auto k = makeStateVariableCoefficients (cutoffHz, resonance, piOverSampleRate);
    storeLanes (state.filterG[filter], base, k.g);
    storeLanes (state.filterR2[filter], base, k.r2);
    storeLanes (state.filterH[filter], base, k.h);
}

/** One sample through the filter in each lane's own type. */
inline Floats processFilterLanes (VoiceLaneState& state, int filter, int base, Floats input) noexcept
{
    const StateVariableCoefficients<Floats> k{loadLanes (state.filterG[filter], base),
                                              loadLanes (state.filterR2[filter], base),
                                              loadLanes (state.filterH[filter], base)};
    auto s1 = loadLanes (state.filterS1[filter], base);
    auto s2 = loadLanes (state.filterS2[filter], base);
    const auto out = processStateVariable (input, k, s1, s2);
    storeLanes (state.filterS1[filter], base, s1);
    storeLanes (state.filterS2[filter], base, s2);

    const auto type = loadLanes (state.filterType[filter], base);
    const auto typeAsFloat = xsimd::batch_cast<float> (type);
    return xsimd::select (typeAsFloat == Floats (1.0f), out.band,
                          xsimd::select (typeAsFloat == Floats (2.0f), out.high, out.low));
}

//==============================================================================
inline Floats LaneGroupRenderer::processRipple (Floats x) noexcept
{
    std::array<Floats, 5> states{loadLanes (s.ripple[0], base), loadLanes (s.ripple[1], base),
                                 loadLanes (s.ripple[2], base), loadLanes (s.ripple[3], base),
                                 loadLanes (s.ripple[4], base)};
    const auto depth = rippleFeedbackDepth (c.rippleShape, c.aether, voiceFloat (v.velocity));
    const auto y = ::processRipple (states, x, voiceFloat (s.cutoff), depth, c.ripple);
    storeLanes (s.ripple[0], base, states[0]);
    storeLanes (s.ripple[1], base, states[1]);
    storeLanes (s.ripple[2], base, states[2]);
    storeLanes (s.ripple[3], base, states[3]);
    storeLanes (s.ripple[4], base, states[4]);
    return y;
}

inline Floats LaneGroupRenderer::processLadder (Floats x) noexcept
{
    std::array<Floats, 4> stages{loadLanes (s.ladder[0], base), loadLanes (s.ladder[1], base),
                                 loadLanes (s.ladder[2], base), loadLanes (s.ladder[3], base)};
    const auto y = ::processLadder (stages, x, voiceFloat (s.cutoff), voiceFloat (s.resonance), c.sampleRate);
    storeLanes (s.ladder[0], base, stages[0]);
    storeLanes (s.ladder[1], base, stages[1]);
    storeLanes (s.ladder[2], base, stages[2]);
    storeLanes (s.ladder[3], base, stages[3]);
    return y;
}

/** The voice filter section and its closing saturation (outside the economy state, unbypassed). */
inline Floats LaneGroupRenderer::processFilters (int row, Floats x, Floats env2Value) noexcept
{
    auto y = x;

    if (c.orvastMode)
    {
        y = processRipple (y);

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
            y = processRipple (y);
        else if (c.filter1Mode == 1)
            y = processFilterLanes (s, 0, base, y);

        // The second filter is always a 12 dB low-pass here, with its own cutoff law.
        Ints (0).store_aligned (s.filterType[1] + base);
        const auto filter2Cutoff = normalModeFilter2Cutoff (c.env2Amount, env2Value, voiceFloat (s.cutoff), c.aether,
                                                            cutoffMovement (k.lfo2Value[row], k.rnd2Out[row]));
        setFilterLanes (s, 1, base, limitFilterCutoff (filter2Cutoff, c.filterCutoffFloor, c.filterCutoffCeiling),
                        normalModeFilter2Resonance (voiceFloat (s.resonance), c.rMax), c.piOverSampleRate);
        y = processFilterLanes (s, 1, base, y);

        if (c.filter3Mode == 1)
            y = softClipStage (y);
    }

    return voiceSaturation (y, c.driveNorm);
}
} // namespace
