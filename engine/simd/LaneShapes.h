#pragma once

/*  The lane forms of the small pieces the voice path is built from: loads and stores, masks
    over double lanes, the xorshift draw where a mask holds, slow sines stepped by rotation and
    the state-variable filter. The phases, the generator, the soft waves and the morph tables'
    reads themselves are the templates of engine/Phase.h, engine/noise/Xorshift.h,
    engine/oscillators/WaveShapes.h and engine/oscillators/MorphTableReads.h on the kernel's
    types. Only the lane kernels include this (see LaneArch.h).
*/

#include "engine/SampleOps.h"
#include "engine/noise/Xorshift.h"
#include "engine/oscillators/MorphTableReads.h"
#include "engine/oscillators/WaveShapes.h"
#include "engine/simd/LaneMath.h"
#include "engine/simd/VoiceLaneData.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double laneTwoPi = twoPi;
constexpr double lanePi = 3.1415926535897932384626433832795;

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
// Double lanes under masks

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
    return minOf (maxOf (x, Floats (low)), Floats (high));
}

/** advancePhase's register form, under the name the engine layers' steps call it by. */
inline void advanceLanes (DoubleLanes& phase, const DoubleLanes& increment) noexcept
{
    advancePhase (phase, increment);
}

/** The phase rounded to float, as (float) phase. */
inline Floats asFloats (const DoubleLanes& phase) noexcept
{
    return toFloats (phase);
}

//==============================================================================
/** The voice's xorshift generator drawn only where `when` holds. */
inline Floats drawBipolarWhere (Uints& state, FloatMask when, Floats current) noexcept
{
    auto s = state;
    const auto value = nextXorshiftBipolar (s);
    state = xsimd::bitwise_cast<Uints> (
        xsimd::select (when, xsimd::bitwise_cast<Floats> (s), xsimd::bitwise_cast<Floats> (state)));
    return xsimd::select (when, value, current);
}

//==============================================================================
// The morph tables

/** readMorph's register form, under the name the engine layers' steps call it by. */
inline Floats readMorphLanes (const LaneWavetables& tables, const DoubleLanes& phase, Floats morph) noexcept
{
    return readMorph (tables, phase, morph);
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
