/*
 * Renders the two oscillators for a register of voices, one voice per lane. renderOscillator walks
 * the unison copies in the voice-major layout, and renderCopies walks them in the copy-major
 * layout, where one register holds several copies of a single voice. Both call copyValues for each
 * copy's wave, divide the sum by the unison count, and step and store every copy's phase. The
 * pulse wave's width smoother, kept in s.pulseWidth, steps once per copy and is written back
 * afterwards.
 */
#pragma once

/*  The oscillators of a register of voices: each copy's wave, the copies' sums, the mix
    of the two oscillators.

    Only the lane kernels include this (see engine/simd/LaneArch.h).
*/

#include "engine/voice/LaneGroupRenderer.h"

namespace
{
//==============================================================================
/** One unison copy's wave in each lane. */
inline Floats LaneGroupRenderer::copyValues (int waveIndex, const DoubleLanes& phase, Floats width) const noexcept
{
    // The Orvast mode uses plain waves: 0 is the sine, 1 the square, 2 the triangle, 3 the saw and
    // 4 the pulse. The triangle, saw and pulse read the phase in cycles without taking a floor.
    if (c.orvastMode)
    {
        // The phase in cycles, for the waves that read it.
        const auto cycles = [&] { return toFloats (phase * cyclesPerRadian); };

        switch (waveIndex)
        {
            case 0:
                return polySin (asFloats (phase));
            case 1:
                // The square is +1 wherever the sine is at or above 0, so phase 0 gives +1.
                return xsimd::select (polySin (asFloats (phase)) >= Floats (0.0f), Floats (1.0f), Floats (-1.0f));
            case 2:
                // Worked example: 0 cycles gives -1, 0.25 cycles gives 0, and 0.5 cycles gives +1.
                return Floats (1.0f) - Floats (2.0f) * xsimd::abs (Floats (2.0f) * cycles() - Floats (1.0f));
            case 3:
                return Floats (2.0f) * cycles() - Floats (1.0f);
            case 4:
                // The pulse is high while the cycle is below the width; a width of 0.3 is high for
                // the first 30% of each cycle.
                return xsimd::select (cycles() < clampLanes (width, 0.05f, 0.95f), Floats (1.0f), Floats (-1.0f));
            default:
                return Floats (0.0f);
        }
    }

    const auto a = Floats (c.oscBrightness);
    const PulseShift pulseShift{c.pulseShiftSin, c.pulseShiftCos}, morphShift{c.morphShiftSin, c.morphShiftCos};

    // The wave numbers run opposite to oscillatorShape's: 1 reads its shape 3 (the pulse), 2 the
    // triangle, 3 the soft saw, 4 the moving-width pulse, and any other number the morph wave.
    switch (waveIndex)
    {
        case 1:
            return oscillatorShape (3, phase, a, c.oscWarmth, c.oscEdge, pulseShift, morphShift);
        case 2:
            return oscillatorShape (2, phase, a, c.oscWarmth, c.oscEdge, pulseShift, morphShift);
        case 3:
            return oscillatorShape (1, phase, a, c.oscWarmth, c.oscEdge, pulseShift, morphShift);
        case 4:
            // Worked example: brightness 0.5 with edge 0 gives a gain of 0.62 + 0.06 = 0.68.
            return pulseShape (phase, width) * Floats (0.62f + 0.12f * c.oscBrightness + 0.12f * c.oscEdge);
        default:
            return morphShape (phase, a, c.oscWarmth, c.oscEdge, morphShift);
    }
}

/** One oscillator: the mean of its unison copies, whose phases advance. */
inline Floats LaneGroupRenderer::renderOscillator (int oscillator, Floats widthTarget) noexcept
{
    auto* phases = oscillator == 0 ? s.osc1Phase : s.osc2Phase;
    const auto* increments = oscillator == 0 ? s.osc1Increment : s.osc2Increment;
    const auto waveIndex = c.waveType[oscillator];
    const auto pulse = waveIndex == 4;
    auto sum = Floats (0.0f);
    // Only the pulse wave loads the voice's stored width; the other waves pass 0 and ignore it.
    auto width = pulse ? voiceFloat (s.pulseWidth) : Floats (0.0f);
    const auto clampedTarget = clampLanes (widthTarget, 0.05f, 0.95f);

    for (int j = 0; j < c.unison; ++j)
    {
        const auto at = oscillatorSlot (false, j, base);
        auto phase = loadLanes (phases, at);

        // The voice's pulse-width smoother steps once per copy.
        if (pulse)
            width = width + (clampedTarget - width) * Floats (c.pulseWidthSmoothing);

        // Phases advance even when the oscillators are not heard, so they run on silently.
        if (c.oscillatorsHeard)
            sum = sum + copyValues (waveIndex, phase, width);

        advanceLanes (phase, loadLanes (increments, at));
        storeLanes (phases, at, phase);
    }

    if (pulse)
        storeLanes (s.pulseWidth, base, width);

    // Every copy carries equal weight; with a unison of 4, each adds a quarter.
    return sum / Floats ((float) c.unison);
}

/** The same, copy-major: each voice's copies side by side, one voice after another. */
inline Floats LaneGroupRenderer::renderCopies (int oscillator, float widthTarget) noexcept
{
    auto* phases = oscillator == 0 ? s.osc1Phase : s.osc2Phase;
    const auto* increments = oscillator == 0 ? s.osc1Increment : s.osc2Increment;
    const auto waveIndex = c.waveType[oscillator];
    const auto pulse = waveIndex == 4;
    const auto clampedTarget = std::min (std::max (widthTarget, 0.05f), 0.95f);
    // Every entry stays 0 unless the wave is the pulse; the alignment suits the lane loads from
    // this array.
    alignas (64) float widths[laneUnisonCount] = {};
    Floats sums[laneCount];

    for (int lane = 0; lane < laneCount; ++lane)
    {
        sums[lane] = Floats (0.0f);

        // Unused lanes add 0 and leave their phases and widths untouched.
        if (lane >= usedLanes)
            continue;

        // The smoother's steps, one per copy, in the copies' order.
        if (pulse)
        {
            auto width = s.pulseWidth[base + lane];

            for (int j = 0; j < c.unison; ++j)
            {
                // Worked example: width 0.5, target 0.7 and smoothing 0.1 give 0.52 for the first
                // copy and 0.538 for the second.
                width = width + (clampedTarget - width) * c.pulseWidthSmoothing;
                widths[j] = width;
            }

            s.pulseWidth[base + lane] = width;
        }

        const auto slot = oscillatorSlot (true, 0, base + lane);

        // Copies past the unison count are masked by copyOn, unless everyCopyOn says that none are
        // masked.
        for (int j = 0; j < copyRegisters; ++j)
        {
            const auto at = slot + j * laneCount;
            const auto phase = loadLanes (phases, at);

            if (c.oscillatorsHeard)
            {
                const auto value = copyValues (waveIndex, phase, loadLanes (widths, j * laneCount));
                sums[lane] = sums[lane] + (everyCopyOn ? value : xsimd::select (copyOnFloat[j], value, Floats (0.0f)));
            }

            auto next = phase;
            advanceLanes (next, loadLanes (increments, at));
            // A masked copy keeps its old phase instead of advancing.
            storeLanes (phases, at, everyCopyOn ? next : selectLanes (copyOn[j], next, phase));
        }
    }

    // Masked copies add 0, and the division is by c.unison rather than by the number of slots, so
    // they do not dilute the mean.
    return sumEachRegister (sums) / Floats ((float) c.unison);
}
} // namespace
