#pragma once

/*  The operations the shared maths (engine/FastMath.h, engine/Phase.h, engine/noise/Xorshift.h,
    engine/oscillators/WaveShapes.h) is written with, one name for a plain float or double and
    for a register of them: those pieces are templates on their sample type and call these
    unqualified. Inside a lane kernel (NIMBREL_LANE_PATH set, see LaneArch.h) the register
    overloads come with the path's own types, so that each piece compiles once per path there
    and once for float or double elsewhere.

    Each register overload is the operation the kernels always took; each scalar one gives the
    same value for every input the pieces take (noted where the range matters). Everything has
    internal linkage: the copies compiled with different instruction sets never meet at link
    time.
*/

#include "engine/SampleOps.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(NIMBREL_LANE_PATH)
#include "engine/simd/LaneArch.h"
#endif

namespace
{
//==============================================================================
// Plain floats and doubles (and, for the conversions and limits, integers)

template <typename T, typename Result = T>
using IfScalar = std::enable_if_t<std::is_arithmetic_v<T>, Result>;

template <typename T>
inline IfScalar<T> floorOf (T x) noexcept
{
    return std::floor (x);
}

/** x rounded to the nearest integer, halves to even, for |x| below 2^22: adding and taking
    away 1.5 × 2^23 rounds as the vector conversion does, without a call to the C library. */
inline std::int32_t nearestInt (float x) noexcept
{
    return (std::int32_t) ((x + 12582912.0f) - 12582912.0f);
}

/** Whether a sample type holds one value (a float or double, or a register of one lane), and
    that value. */
template <typename F, typename = void>
constexpr bool holdsOneValue = std::is_arithmetic_v<F>;

template <typename F>
constexpr bool holdsOneValue<F, std::void_t<decltype (F::size)>> = F::size == 1;

template <typename F>
inline auto onlyValueOf (F x) noexcept
{
    if constexpr (std::is_arithmetic_v<F>)
        return x;
    else
        return x.lanes[0];
}

/** Whether q has any of `bits` set. */
inline bool anyBitSet (std::int32_t q, std::int32_t bits) noexcept
{
    return (q & bits) != 0;
}

/** Towards zero; x must fit. */
template <typename T>
inline IfScalar<T, std::int32_t> truncated (T x) noexcept
{
    return (std::int32_t) x;
}

template <typename T>
inline IfScalar<T, float> toFloats (T x) noexcept
{
    return (float) x;
}

inline double toDoubles (float x) noexcept
{
    return (double) x;
}

inline float floatFromBits (std::int32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

inline std::int64_t bitsOf (double x) noexcept
{
    std::int64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline double doubleFromBits (std::int64_t bits) noexcept
{
    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

inline float absOf (float x) noexcept
{
    return std::fabs (x);
}

/** As the vector instructions: the first argument where it is the smaller (larger), else the
    second (so the second where either is NaN). */
template <typename T>
inline IfScalar<T> minOf (T a, T b) noexcept
{
    return a < b ? a : b;
}

template <typename T>
inline IfScalar<T> maxOf (T a, T b) noexcept
{
    return a > b ? a : b;
}

inline bool isNaN (float x) noexcept
{
    return x != x;
}

inline bool all (bool x) noexcept
{
    return x;
}

inline bool any (bool x) noexcept
{
    return x;
}

inline bool none (bool x) noexcept
{
    return !x;
}

/** x reduced by whole multiples of `divisor` where it is at or above it. */
inline double fmodWhereAtLeast (double x, double divisor) noexcept
{
    return x >= divisor ? std::fmod (x, divisor) : x;
}

/** f of a double; the lanes' form applies it to each register of double lanes. */
template <typename Function>
inline double eachHalf (double x, Function&& f) noexcept
{
    return f (x);
}

#if defined(NIMBREL_LANE_PATH)
//==============================================================================
// Registers of the kernel's path

using Longs = xsimd::batch<std::int64_t, LaneArch>;

inline Ints nearestInt (Floats x) noexcept
{
    return xsimd::nearbyint_as_int (x);
}

inline Floats toFloats (Ints x) noexcept
{
    return xsimd::batch_cast<float> (x);
}

/** Where each lane of q has any of `bits` set, as a mask over float lanes. */
inline FloatMask anyBitSet (Ints q, std::int32_t bits) noexcept
{
#if NIMBREL_LANE_PATH == 0
    // One voice a register: the integer test itself, without a conversion to float.
    return FloatMask::fromEachLane ([&] (std::size_t i) { return (q.lanes[i] & bits) != 0; });
#else
    return xsimd::batch_cast<float> (q & Ints (bits)) != Floats (0.0f);
#endif
}

/** For values below 2^31. */
inline Floats toFloats (Uints x) noexcept
{
    return xsimd::batch_cast<float> (xsimd::bitwise_cast<Ints> (x));
}

inline Ints truncated (Floats x) noexcept
{
    return xsimd::batch_cast<std::int32_t> (x);
}

inline Floats floatFromBits (Ints bits) noexcept
{
    return xsimd::bitwise_cast<Floats> (bits);
}

inline Longs bitsOf (Doubles x) noexcept
{
    return xsimd::bitwise_cast<Longs> (x);
}

inline Doubles doubleFromBits (Longs bits) noexcept
{
    return xsimd::bitwise_cast<Doubles> (bits);
}

inline Floats absOf (Floats x) noexcept
{
    return xsimd::abs (x);
}

template <typename T>
inline xsimd::batch<T, LaneArch> minOf (const xsimd::batch<T, LaneArch>& a, const xsimd::batch<T, LaneArch>& b) noexcept
{
    return xsimd::min (a, b);
}

template <typename T>
inline xsimd::batch<T, LaneArch> maxOf (const xsimd::batch<T, LaneArch>& a, const xsimd::batch<T, LaneArch>& b) noexcept
{
    return xsimd::max (a, b);
}

inline FloatMask isNaN (Floats x) noexcept
{
    return xsimd::isnan (x);
}

inline Doubles fmodWhereAtLeast (Doubles x, double divisor) noexcept
{
    alignas (64) double values[halfLaneCount];
    x.store_aligned (values);

    for (auto& value : values)
        value = fmodWhereAtLeast (value, divisor);

    return Doubles::load_aligned (values);
}

//==============================================================================
// Double lanes: the same operation on both halves

/** The high half's result, or 0 where a register holds one voice and there is none: the
    compiler then need not prove the work on it unused. */
template <typename Function>
inline Doubles alsoHigh (Function&& f) noexcept
{
    if constexpr (oneDoubleRegister)
        return Doubles (0.0);
    else
        return f();
}

inline DoubleLanes operator+ (const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {a.low + b.low, alsoHigh ([&] { return a.high + b.high; })};
}

inline DoubleLanes operator- (const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {a.low - b.low, alsoHigh ([&] { return a.high - b.high; })};
}

inline DoubleLanes operator* (const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {a.low * b.low, alsoHigh ([&] { return a.high * b.high; })};
}

inline DoubleLanes operator/ (const DoubleLanes& a, const DoubleLanes& b) noexcept
{
    return {a.low / b.low, alsoHigh ([&] { return a.high / b.high; })};
}

inline DoubleLanes broadcast (double x) noexcept
{
    return {Doubles (x), Doubles (x)};
}

inline DoubleLanes operator* (const DoubleLanes& a, double b) noexcept
{
    return a * broadcast (b);
}

inline DoubleLanes floorOf (const DoubleLanes& x) noexcept
{
    return {floorOf (x.low), alsoHigh ([&] { return floorOf (x.high); })};
}

template <typename Function>
inline DoubleLanes eachHalf (const DoubleLanes& x, Function&& f) noexcept
{
    return {f (x.low), alsoHigh ([&] { return f (x.high); })};
}

/** Both halves towards zero, in lane order; every value must fit. */
inline Ints truncated (const DoubleLanes& x) noexcept
{
    return toInts (x.low, x.high);
}
#endif

/** The float type beside a phase or state type: float for double, Floats for double lanes. */
template <typename T>
using FloatsOf = decltype (toFloats (std::declval<const T&>()));

/** The 32-bit integer type beside a float type. */
template <typename F>
using IntsOf = decltype (nearestInt (std::declval<F>()));

/** A parameter that takes its type from another, so that an argument converts to it. */
template <typename T>
struct SameAs
{
    using type = T;
};
} // namespace
