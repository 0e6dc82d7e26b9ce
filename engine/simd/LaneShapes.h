#pragma once

/*  The lane forms of the small pieces the voice path is built from: phases, the xorshift
    generator, the soft waves, the morph tables and the state-variable filter. Each follows its
    scalar counterpart operation by operation (the same roundings in the same order), so that
    only the vector maths of LaneMath.h can differ from the scalar renderer. Only the lane
    kernels include this (see LaneArch.h).
*/

#include "engine/SampleOps.h"
#include "engine/simd/LaneMath.h"
#include "engine/simd/VoiceLaneData.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double laneTwoPi = 6.283185307179586476925286766559;
/** Phases turn into cycles by this product rather than a division: within a unit in the last
    place of the double, far below what the float results can show. */
constexpr double laneCyclesPerRadian = 1.0 / laneTwoPi;
constexpr double lanePi = 3.1415926535897932384626433832795;
constexpr float lanePiFloat = 3.14159265358979f;

//==============================================================================
// Loads and stores of one register's lanes, starting at lane `base`

inline Floats loadLanes (const float* values, int base) noexcept
{
    return Floats::load_aligned (values + base);
}

inline void storeLanes (float* values, int base, Floats x) noexcept
{
    x.store_aligned (values + base);
}

inline Ints loadLanes (const std::int32_t* values, int base) noexcept
{
    return Ints::load_aligned (values + base);
}

inline Uints loadLanes (const std::uint32_t* values, int base) noexcept
{
    return Uints::load_aligned (values + base);
}

inline void storeLanes (std::uint32_t* values, int base, Uints x) noexcept
{
    x.store_aligned (values + base);
}

inline DoubleLanes loadLanes (const double* values, int base) noexcept
{
    if constexpr (oneDoubleRegister)
        return {Doubles::load_aligned (values + base), Doubles (0.0)};
    else
        return {Doubles::load_aligned (values + base), Doubles::load_aligned (values + base + halfLaneCount)};
}

inline void storeLanes (double* values, int base, const DoubleLanes& x) noexcept
{
    x.low.store_aligned (values + base);

    if constexpr (!oneDoubleRegister)
        x.high.store_aligned (values + base + halfLaneCount);
}

//==============================================================================
// Double lanes: the same operation on both halves

inline DoubleLanes operator+ (const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {a.low + b.low, a.high + b.high};
}

inline DoubleLanes operator- (const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {a.low - b.low, a.high - b.high};
}

inline DoubleLanes operator* (const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {a.low * b.low, a.high * b.high};
}

inline DoubleLanes operator/ (const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {a.low / b.low, a.high / b.high};
}

inline DoubleLanes broadcast (double x) noexcept
{
    return {Doubles (x), Doubles (x)};
}

inline DoubleLanes floorLanes (const DoubleLanes& x) noexcept
{
    return {floorOf (x.low), floorOf (x.high)};
}

/** Where mask holds, a; elsewhere b. */
inline DoubleLanes selectLanes (FloatMask mask, const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    const auto wide = toDoubles (xsimd::select (mask, Floats (1.0f), Floats (0.0f)));
    return {xsimd::select (wide.low != Doubles (0.0), a.low, b.low),
            xsimd::select (wide.high != Doubles (0.0), a.high, b.high)};
}

/** A mask over double lanes, by halves. */
struct DoubleLaneMask
{
    DoubleMask low, high;
};

inline DoubleLanes selectLanes (const DoubleLaneMask& mask, const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {xsimd::select (mask.low, a.low, b.low), xsimd::select (mask.high, a.high, b.high)};
}

/** 0, 1, 2 ... for masks over unison copies. */
static_assert (laneUnisonCount == 16);
alignas (64) constexpr double copyIndices[laneUnisonCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

inline Floats clampLanes (Floats x, float low, float high) noexcept
{
    return xsimd::min (xsimd::max (x, Floats (low)), Floats (high));
}


//==============================================================================
// Phases

inline Doubles wrapHalf (Doubles phase) noexcept
{
    const Doubles cycle (laneTwoPi);
    phase = xsimd::select (phase >= cycle, phase - cycle, phase);

    // A step of a whole cycle or more (very high notes at low rates) wraps fully.
    if (xsimd::any (phase >= cycle))
    {
        alignas (64) double values[halfLaneCount];
        phase.store_aligned (values);

        for (auto& value : values)
            if (value >= laneTwoPi)
                value = std::fmod (value, laneTwoPi);

        phase = Doubles::load_aligned (values);
    }

    return phase;
}

/** advancePhase: the step, then back below 2π. */
inline void advanceLanes (DoubleLanes& phase, const DoubleLanes& increment) noexcept
{
    phase.low = wrapHalf (phase.low + increment.low);
    phase.high = wrapHalf (phase.high + increment.high);
}

/** The phase rounded to float, as (float) phase. */
inline Floats asFloats (const DoubleLanes& phase) noexcept
{
    return toFloats (phase);
}

/** triangleShape: -1 at phase 0, +1 at π. */
inline Floats triangleLanes (const DoubleLanes& phase) noexcept
{
    const auto cycles = phase * broadcast (laneCyclesPerRadian);
    const auto fraction = toFloats (cycles - floorLanes (cycles));
    return Floats (1.0f) - Floats (4.0f) * xsimd::abs (fraction - Floats (0.5f));
}

//==============================================================================
// The voice's xorshift generator (shifts 13, 17, 5), drawn only where `when` holds

inline Floats drawBipolarWhere (Uints& state, FloatMask when, Floats current) noexcept
{
    auto s = state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;

    state = xsimd::bitwise_cast<Uints> (
        xsimd::select (when, xsimd::bitwise_cast<Floats> (s), xsimd::bitwise_cast<Floats> (state)));

    const auto bits = xsimd::bitwise_cast<Ints> (s & Uints (0xFFFFFFu));
    const auto value = xsimd::batch_cast<float> (bits) / Floats (8388607.5f) - Floats (1.0f);
    return xsimd::select (when, value, current);
}

inline Floats drawBipolar (Uints& state) noexcept
{
    auto s = state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    state = s;
    return xsimd::batch_cast<float> (xsimd::bitwise_cast<Ints> (s & Uints (0xFFFFFFu))) / Floats (8388607.5f) -
           Floats (1.0f);
}

//==============================================================================
// Waves

/** softSawFromSinCos: the four harmonics from one sine and cosine. */
inline Floats softSawLanes (Floats s, Floats c) noexcept
{
    const auto s2 = Floats (2.0f) * s * c;
    const auto c2 = Floats (1.0f) - Floats (2.0f) * s * s;
    const auto s3 = s * (Floats (3.0f) - Floats (4.0f) * s * s);
    const auto s4 = Floats (2.0f) * s2 * c2;
    return Floats (0.58f) * s + Floats (0.12f) * s2 + Floats (0.16f / 3.0f) * s3 + Floats (0.025f) * s4;
}

inline Floats softSawLanes (const DoubleLanes& phase) noexcept
{
    Floats s, c;
    laneSinCos (asFloats (phase), s, c);
    return softSawLanes (s, c);
}

/** pulseShape with its shifted sine from the angle-sum identity (shift sine and cosine given). */
inline Floats pulseLanes (Floats s, Floats c, Floats shiftSin, Floats shiftCos) noexcept
{
    const auto shifted = s * shiftCos + c * shiftSin;
    return laneTanh ((s - Floats (0.42f) * shifted) * Floats (1.7f));
}

/** pulseShape of a width that moves from sample to sample. */
inline Floats pulseLanes (const DoubleLanes& phase, Floats width) noexcept
{
    const auto t = asFloats (phase);
    return laneTanh ((laneSin (t) - Floats (0.42f) * laneSin (t + Floats (lanePiFloat) * width)) * Floats (1.7f));
}

/** morphShapeWithShift: sine, triangle, soft saw and pulse weighted by a, b and c. */
inline Floats morphLanes (const DoubleLanes& phase, Floats a, float b, float c, float shiftSin, float shiftCos) noexcept
{
    Floats s, co;
    laneSinCos (asFloats (phase), s, co);
    const auto l = clampLanes (Floats (0.74f) * a, 0.0f, 1.0f);
    const auto m = std::min (std::max (0.72f * b, 0.0f), 1.0f);
    const auto k = std::min (std::max (0.58f * c, 0.0f), 1.0f);

    const auto pulse = pulseLanes (s, co, Floats (shiftSin), Floats (shiftCos));

    return laneTanh (Floats (0.86f) *
                     ((Floats (0.62f) - Floats (0.2f) * l) * s + Floats (0.28f + 0.2f * m) * triangleLanes (phase) +
                      (Floats (0.18f) + Floats (0.36f) * l) * softSawLanes (s, co) + Floats (0.18f * k) * pulse));
}

/** oscillatorShape for shapes 1 to 4 (shape 0, the morph wave, is morphLanes). The pulse of
    shape 3 takes the shift of its width 0.31 + 0.15 b. */
inline Floats shapeLanes (int shape, const DoubleLanes& phase, Floats a, float b, float c, float pulseShiftSin,
                          float pulseShiftCos) noexcept
{
    switch (shape)
    {
        case 1:
            return softSawLanes (phase) * (Floats (0.74f) + Floats (0.36f) * a);
        case 2:
            return triangleLanes (phase) * Floats (0.82f + 0.22f * b);
        case 3:
        {
            Floats s, co;
            laneSinCos (asFloats (phase), s, co);
            return pulseLanes (s, co, Floats (pulseShiftSin), Floats (pulseShiftCos)) * Floats (0.58f + 0.3f * c);
        }
        default:
        {
            // sin θ from the half angle that the soft saw reads anyway.
            const auto half = toFloats (phase * broadcast (0.5));
            Floats halfSin, halfCos;
            laneSinCos (half, halfSin, halfCos);
            return laneTanh (Floats (0.16f) * triangleLanes (phase * broadcast (2.0)) +
                             Floats (0.42f) * softSawLanes (halfSin, halfCos) +
                             Floats (0.52f) * (Floats (2.0f) * halfSin * halfCos));
        }
    }
}

//==============================================================================
// The morph tables

struct MorphBlendLanes
{
    Ints lower; // the first entry of the lower table
    Floats amount;
};

/** makeMorphBlend: the two neighbouring tables of a morph position, limited to 0..1. */
inline MorphBlendLanes morphBlendLanes (Floats morph) noexcept
{
    const auto m = clampLanes (morph, 0.0f, 1.0f) * Floats (3.0f);
    const auto k = xsimd::min (xsimd::max (xsimd::batch_cast<std::int32_t> (floorOf (m)), Ints (0)), Ints (3));
    return {k * Ints (laneWavetableSize), m - xsimd::batch_cast<float> (k)};
}

/** lookupMorphBlendAtCycles: a linear read of both tables at a position in cycles. */
/** A position already within one cycle (0 up to 1) needs no floor of its own. */
enum class Cycles
{
    any,
    withinOne
};

inline Floats readBlendLanes (const LaneWavetables& tables, const MorphBlendLanes& blend, const DoubleLanes& cycles,
                              Cycles range = Cycles::any) noexcept
{
    const auto fractionOfCycle = range == Cycles::withinOne ? cycles : cycles - floorLanes (cycles);
    const auto x = fractionOfCycle * broadcast ((double) laneWavetableSize);

    // The entry below x, kept to the last entry (as the scalar read limits its index), and
    // the fraction beyond it.
    const Doubles last ((double) (laneWavetableSize - 1));
    const auto low = xsimd::min (floorOf (x.low), last), high = xsimd::min (floorOf (x.high), last);
    const auto index = toInts (low, high);
    const auto fraction = toFloats (x.low - low, x.high - high);

    Floats lowerValue, lowerStep, upperValue, upperStep;
    loadQuads (tables.quads, blend.lower + index, lowerValue, lowerStep, upperValue, upperStep);
    const auto u = lowerValue + lowerStep * fraction;
    const auto v = upperValue + upperStep * fraction;
    return u + (v - u) * blend.amount;
}

/** lookupMorphWavetable at a phase in radians. */
inline Floats readMorphLanes (const LaneWavetables& tables, const DoubleLanes& phase, Floats morph) noexcept
{
    // Phases lie in 0..2π, so the position is within one cycle: at most a rounding to 1,
    // which reads the last entry's end, the first entry.
    return readBlendLanes (tables, morphBlendLanes (morph), phase * broadcast (1.0 / laneTwoPi), Cycles::withinOne);
}

//==============================================================================
// Slow sines stepped by rotation: sin and cos of an angle that grows by a fixed step

struct RotatingSine
{
    Floats sine, cosine, stepSin, stepCos;

    void start (Floats angle, Floats step) noexcept
    {
        laneSinCos (angle, sine, cosine);
        laneSinCos (step, stepSin, stepCos);
    }

    void advance() noexcept
    {
        const auto s = sine * stepCos + cosine * stepSin;
        cosine = cosine * stepCos - sine * stepSin;
        sine = s;
    }

    /** By a step given for this sample (the same for every lane). */
    void advanceBy (float stepSine, float stepCosine) noexcept
    {
        const auto s = sine * Floats (stepCosine) + cosine * Floats (stepSine);
        cosine = cosine * Floats (stepCosine) - sine * Floats (stepSine);
        sine = s;
    }

    /** sin (angle + x), from the sine and cosine of x. */
    Floats sinPlus (Floats xSin, Floats xCos) const noexcept { return sine * xCos + cosine * xSin; }

    /** Where the phase this angle is a multiple of wrapped (wrapped: lanes), the angle falls by
        multiple × 2π with it, on the very sample the scalar renderer's sine of multiple × phase
        jumps; rare, so worked out only then. */
    template <typename Mask>
    void unwrap (const Mask& wrapped, double multiple) noexcept
    {
        const Floats backSin ((float) std::sin (-multiple * laneTwoPi)),
            backCos ((float) std::cos (-multiple * laneTwoPi));
        const auto s = sine * backCos + cosine * backSin;
        const auto co = cosine * backCos - sine * backSin;
        sine = xsimd::select (wrapped, s, sine);
        cosine = xsimd::select (wrapped, co, cosine);
    }
};

/** Whether an advance took any lane's phase below where it was: it wrapped by 2π there. */
inline bool anyLaneWrapped (const DoubleLanes& before, const DoubleLanes& after) noexcept
{
    return xsimd::any (after.low < before.low) || xsimd::any (after.high < before.high);
}

/** The lanes whose phase an advance took below where it was. */
inline auto wrappedLanes (const DoubleLanes& before, const DoubleLanes& after) noexcept
{
    return toFloats (xsimd::select (after.low < before.low, Doubles (1.0), Doubles (0.0)),
                     xsimd::select (after.high < before.high, Doubles (1.0), Doubles (0.0))) != Floats (0.0f);
}

/** sin and cos of a small angle (|x| up to 0.25) by their series: exact to float precision. */
inline void smallSinCos (Floats x, Floats& sine, Floats& cosine) noexcept
{
    const auto x2 = x * x;
    sine = x *
           (Floats (1.0f) - x2 * (Floats (1.0f / 6.0f) - x2 * (Floats (1.0f / 120.0f) - x2 * Floats (1.0f / 5040.0f))));
    cosine = Floats (1.0f) - x2 * (Floats (0.5f) - x2 * (Floats (1.0f / 24.0f) - x2 * (Floats (1.0f / 720.0f) -
                                                                                       x2 * Floats (1.0f / 40320.0f))));
}
} // namespace
