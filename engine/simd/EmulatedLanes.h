#pragma once

/*  Registers of float lanes emulated with plain arrays. Of 8 and 16 lanes, so that every
    width's layout (voice-major, copy-major, masks, sums across copies) runs on any processor:
    the lane kernels are compiled with these types as the emulated paths (NIMBREL_LANE_PATH 4
    and 5, see LaneArch.h), with the baseline instruction set. Of one lane, unfused, as the
    scalar path (NIMBREL_LANE_PATH 0): there every operation is the plain float or double
    arithmetic of one voice, and it builds wherever C++ does.

    The types answer to the names the kernels call (xsimd's), and each operation gives, lane
    by lane, what the AVX2 and AVX-512 instructions behind xsimd give: IEEE arithmetic per lane,
    conversions rounded as the instructions round them (out-of-range conversions to integers
    give 0x80000000, as they do), min and max returning their second argument unless the first
    is smaller or larger, != false where either side is NaN (the ordered comparison of those
    paths), fused multiply-adds where xsimd calls them (both paths have FMA; the one-lane
    register does not fuse, as SSE2 does not), the register sum
    in the instructions' order, and exp and log by xsimd's own reduction and polynomials.

    Only the lane kernels include this (see LaneArch.h); everything has internal linkage.
*/

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <limits>
#include <type_traits>

namespace
{
namespace emulated
{
/** A register of `floatLanes` float lanes, the "architecture" the batches below are of: as
    many 32-bit lanes, half as many 64-bit ones (one, where the register holds one float).
    `fused`: whether fma rounds once (the FMA instructions) or twice (a product, then a sum, as
    the library gives it without FMA). */
template <int floatLanes, bool isFused = true>
struct Register
{
    static constexpr bool fused = isFused;

    template <typename T>
    static constexpr std::size_t lanesOf = std::max<std::size_t> (1, 4 * (std::size_t) floatLanes / sizeof (T));
};

template <typename T, typename Arch>
class batch_bool;

template <typename T, typename Arch>
class batch
{
public:
    using value_type = T;
    static constexpr std::size_t size = Arch::template lanesOf<T>;

    T lanes[size] = {};

    batch() noexcept = default;

    batch (T value) noexcept // implicit, as the library's broadcast
    {
        for (auto& lane : lanes)
            lane = value;
    }

    static batch load_aligned (const T* values) noexcept { return load_unaligned (values); }

    static batch load_unaligned (const T* values) noexcept
    {
        batch b;
        std::memcpy (b.lanes, values, sizeof b.lanes);
        return b;
    }

    void store_aligned (T* values) const noexcept { store_unaligned (values); }
    void store_unaligned (T* values) const noexcept { std::memcpy (values, lanes, sizeof lanes); }

    template <typename Function>
    static batch fromEachLane (Function&& f) noexcept
    {
        batch b;

        for (std::size_t i = 0; i < size; ++i)
            b.lanes[i] = f (i);

        return b;
    }

    friend batch operator+ (const batch& a, const batch& b) noexcept
    {
        return fromEachLane ([&] (std::size_t i) { return wrap (a.lanes[i], b.lanes[i], '+'); });
    }

    friend batch operator- (const batch& a, const batch& b) noexcept
    {
        return fromEachLane ([&] (std::size_t i) { return wrap (a.lanes[i], b.lanes[i], '-'); });
    }

    friend batch operator* (const batch& a, const batch& b) noexcept
    {
        return fromEachLane ([&] (std::size_t i) { return wrap (a.lanes[i], b.lanes[i], '*'); });
    }

    friend batch operator/ (const batch& a, const batch& b) noexcept
    {
        static_assert (std::is_floating_point_v<T>);
        return fromEachLane ([&] (std::size_t i) { return a.lanes[i] / b.lanes[i]; });
    }

    friend batch operator- (const batch& a) noexcept
    {
        return fromEachLane ([&] (std::size_t i) { return wrap (T (0), a.lanes[i], 'n'); });
    }

    friend batch operator& (const batch& a, const batch& b) noexcept
    {
        return fromEachLane ([&] (std::size_t i) { return bits (a.lanes[i], b.lanes[i], '&'); });
    }

    friend batch operator^ (const batch& a, const batch& b) noexcept
    {
        return fromEachLane ([&] (std::size_t i) { return bits (a.lanes[i], b.lanes[i], '^'); });
    }

    /** Logical for unsigned lanes, arithmetic for signed ones (as the instructions xsimd takes). */
    friend batch operator<< (const batch& a, int shift) noexcept
    {
        static_assert (std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        return fromEachLane ([&] (std::size_t i) { return (T) (U) ((U) a.lanes[i] << shift); });
    }

    friend batch operator>> (const batch& a, int shift) noexcept
    {
        static_assert (std::is_integral_v<T>);
        return fromEachLane ([&] (std::size_t i) { return (T) (a.lanes[i] >> shift); });
    }

    batch& operator^= (const batch& b) noexcept { return *this = *this ^ b; }

    friend batch_bool<T, Arch> operator== (const batch& a, const batch& b) noexcept
    {
        return batch_bool<T, Arch>::fromEachLane ([&] (std::size_t i) { return a.lanes[i] == b.lanes[i]; });
    }

    /** Ordered, as AVX and AVX-512 compare: false where either lane is NaN. */
    friend batch_bool<T, Arch> operator!= (const batch& a, const batch& b) noexcept
    {
        return batch_bool<T, Arch>::fromEachLane ([&] (std::size_t i)
                                                  { return a.lanes[i] < b.lanes[i] || a.lanes[i] > b.lanes[i]; });
    }

    friend batch_bool<T, Arch> operator<(const batch& a, const batch& b) noexcept
    {
        return batch_bool<T, Arch>::fromEachLane ([&] (std::size_t i) { return a.lanes[i] < b.lanes[i]; });
    }

    friend batch_bool<T, Arch> operator<= (const batch& a, const batch& b) noexcept
    {
        return batch_bool<T, Arch>::fromEachLane ([&] (std::size_t i) { return a.lanes[i] <= b.lanes[i]; });
    }

    friend batch_bool<T, Arch> operator> (const batch& a, const batch& b) noexcept
    {
        return batch_bool<T, Arch>::fromEachLane ([&] (std::size_t i) { return a.lanes[i] > b.lanes[i]; });
    }

    friend batch_bool<T, Arch> operator>= (const batch& a, const batch& b) noexcept
    {
        return batch_bool<T, Arch>::fromEachLane ([&] (std::size_t i) { return a.lanes[i] >= b.lanes[i]; });
    }

private:
    /** Integer lanes wrap around, as the instructions' do (and signed overflow must not be
        left to the compiler). */
    static T wrap (T a, T b, char operation) noexcept
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            switch (operation)
            {
                case '+':
                    return a + b;
                case '-':
                    return a - b;
                case '*':
                    return a * b;
                default:
                    return -b;
            }
        }
        else
        {
            using U = std::make_unsigned_t<T>;

            switch (operation)
            {
                case '+':
                    return (T) (U) ((U) a + (U) b);
                case '-':
                    return (T) (U) ((U) a - (U) b);
                case '*':
                    return (T) (U) ((U) a * (U) b);
                default:
                    return (T) (U) (U (0) - (U) b);
            }
        }
    }

    static T bits (T a, T b, char operation) noexcept
    {
        using U = std::conditional_t<sizeof (T) == 8, std::uint64_t, std::uint32_t>;
        static_assert (sizeof (T) == sizeof (U));
        U x, y;
        std::memcpy (&x, &a, sizeof x);
        std::memcpy (&y, &b, sizeof y);
        const U result = operation == '&' ? (x & y) : (x ^ y);
        T value;
        std::memcpy (&value, &result, sizeof value);
        return value;
    }
};

/** A mask of a batch's lanes. */
template <typename T, typename Arch>
class batch_bool
{
public:
    static constexpr std::size_t size = batch<T, Arch>::size;

    bool lanes[size] = {};

    batch_bool() noexcept = default;

    template <typename Function>
    static batch_bool fromEachLane (Function&& f) noexcept
    {
        batch_bool b;

        for (std::size_t i = 0; i < size; ++i)
            b.lanes[i] = f (i);

        return b;
    }
};

//==============================================================================
template <typename T, typename Arch>
inline batch<T, Arch> select (const batch_bool<T, Arch>& mask, const batch<T, Arch>& a,
                              const batch<T, Arch>& b) noexcept
{
    return batch<T, Arch>::fromEachLane ([&] (std::size_t i) { return mask.lanes[i] ? a.lanes[i] : b.lanes[i]; });
}

template <typename T, typename Arch>
inline bool all (const batch_bool<T, Arch>& mask) noexcept
{
    for (const auto lane : mask.lanes)
        if (!lane)
            return false;

    return true;
}

template <typename T, typename Arch>
inline bool any (const batch_bool<T, Arch>& mask) noexcept
{
    for (const auto lane : mask.lanes)
        if (lane)
            return true;

    return false;
}

template <typename T, typename Arch>
inline bool none (const batch_bool<T, Arch>& mask) noexcept
{
    return !any (mask);
}

/** minps / maxps: the first argument where it is the smaller (larger), else the second (so
    the second where either is NaN, and for +0 and -0). */
template <typename T, typename Arch>
inline batch<T, Arch> min (const batch<T, Arch>& a, const batch<T, Arch>& b) noexcept
{
    return batch<T, Arch>::fromEachLane ([&] (std::size_t i)
                                         { return a.lanes[i] < b.lanes[i] ? a.lanes[i] : b.lanes[i]; });
}

template <typename T, typename Arch>
inline batch<T, Arch> max (const batch<T, Arch>& a, const batch<T, Arch>& b) noexcept
{
    return batch<T, Arch>::fromEachLane ([&] (std::size_t i)
                                         { return a.lanes[i] > b.lanes[i] ? a.lanes[i] : b.lanes[i]; });
}

template <typename T, typename Arch>
inline batch<T, Arch> abs (const batch<T, Arch>& x) noexcept
{
    static_assert (std::is_floating_point_v<T>);
    return batch<T, Arch>::fromEachLane ([&] (std::size_t i) { return std::fabs (x.lanes[i]); });
}

template <typename T, typename Arch>
inline batch<T, Arch> sqrt (const batch<T, Arch>& x) noexcept
{
    return batch<T, Arch>::fromEachLane ([&] (std::size_t i) { return std::sqrt (x.lanes[i]); });
}

template <typename T, typename Arch>
inline batch<T, Arch> floor (const batch<T, Arch>& x) noexcept
{
    return batch<T, Arch>::fromEachLane ([&] (std::size_t i) { return std::floor (x.lanes[i]); });
}

template <typename T, typename Arch>
inline batch_bool<T, Arch> isnan (const batch<T, Arch>& x) noexcept
{
    return batch_bool<T, Arch>::fromEachLane ([&] (std::size_t i) { return std::isnan (x.lanes[i]); });
}

namespace detail
{
/** x × y + z, rounded once where the register fuses, else twice. */
template <bool fused, typename T>
inline T multiplyAdd (T x, T y, T z) noexcept
{
    if constexpr (fused)
        return std::fma (x, y, z);
    else
        return x * y + z;
}
} // namespace detail

/** x × y + z. */
template <typename T, typename Arch>
inline batch<T, Arch> fma (const batch<T, Arch>& x, const batch<T, Arch>& y, const batch<T, Arch>& z) noexcept
{
    return batch<T, Arch>::fromEachLane ([&] (std::size_t i)
                                         { return detail::multiplyAdd<Arch::fused> (x.lanes[i], y.lanes[i], z.lanes[i]); });
}

/** -(x × y) + z. */
template <typename T, typename Arch>
inline batch<T, Arch> fnma (const batch<T, Arch>& x, const batch<T, Arch>& y, const batch<T, Arch>& z) noexcept
{
    return batch<T, Arch>::fromEachLane (
        [&] (std::size_t i) { return detail::multiplyAdd<Arch::fused> (-x.lanes[i], y.lanes[i], z.lanes[i]); });
}

//==============================================================================
// Conversions

/** A float or double truncated (or rounded, by the current mode) to a 32-bit integer as the
    conversion instructions do: NaN and values out of range give 0x80000000. */
template <typename Integer, typename Real>
inline Integer toInteger (Real x) noexcept
{
    constexpr auto limit = (Real) 2147483648.0;

    if (!(x >= -limit && x < limit))
        return std::numeric_limits<Integer>::min();

    return (Integer) x;
}

template <typename To, typename From, typename Arch>
inline batch<To, Arch> batch_cast (const batch<From, Arch>& x) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    return batch<To, Arch>::fromEachLane (
        [&] (std::size_t i)
        {
            if constexpr (std::is_integral_v<To> && std::is_floating_point_v<From>)
                return toInteger<To> (x.lanes[i]);
            else
                return (To) x.lanes[i];
        });
}

/** The float lanes rounded to the nearest integer, halves to even (cvtps2dq). Below 2^22,
    adding and taking away 1.5 × 2^23 rounds so exactly, without the C library's nearbyint,
    which saves and restores the floating-point state on every call. */
template <typename Arch>
inline batch<std::int32_t, Arch> nearbyint_as_int (const batch<float, Arch>& x) noexcept
{
    return batch<std::int32_t, Arch>::fromEachLane (
        [&] (std::size_t i)
        {
            const auto value = x.lanes[i];

            if (std::fabs (value) < 4194304.0f)
                return (std::int32_t) ((value + 12582912.0f) - 12582912.0f);

            return toInteger<std::int32_t> (std::nearbyint (value));
        });
}

template <typename To, typename From, typename Arch>
inline To bitwise_cast (const batch<From, Arch>& x) noexcept
{
    static_assert (sizeof (To) == sizeof (x));
    To result;
    std::memcpy (result.lanes, x.lanes, sizeof result.lanes);
    return result;
}

//==============================================================================
/** The sum of a register's lanes in the instructions' order: halves added lane by lane down
    to four lanes (AVX-512 first folds 16 lanes to 8), then (l0 + l1) + (l2 + l3). */
template <typename Arch>
inline float hadd (const batch<float, Arch>& x) noexcept
{
    using T = float;

    if constexpr (batch<T, Arch>::size == 1)
    {
        return x.lanes[0];
    }
    else
    {
        static_assert (batch<T, Arch>::size >= 8);
        T sums[batch<T, Arch>::size];
        std::memcpy (sums, x.lanes, sizeof sums);

        for (auto width = batch<T, Arch>::size / 2; width >= 4; width /= 2)
            for (std::size_t i = 0; i < width; ++i)
                sums[i] = sums[i + width] + sums[i];

        return (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }
}

//==============================================================================
// The vector maths the kernels take from the library: its float exp and log, operation by
// operation (the same reductions, constants and fused steps).

namespace detail
{
inline float floatFromBits (std::uint32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

inline std::int32_t bitsOf (float value) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

template <bool fused>
inline float expLane (float a) noexcept
{
    const auto log2Hi = floatFromBits (0x3f318000u), log2Lo = floatFromBits (0xb95e8083u);
    const auto k = std::nearbyint (1.442695040888963407359924681001892137426645954152986f * a);
    auto x = multiplyAdd<fused> (-k, log2Hi, a);
    x = multiplyAdd<fused> (-k, log2Lo, x);

    const auto y =
        multiplyAdd<fused> (x,
                  multiplyAdd<fused> (x,
                            multiplyAdd<fused> (x, multiplyAdd<fused> (x, floatFromBits (0x3ab778cfu), floatFromBits (0x3c098d8bu)),
                                      floatFromBits (0x3d2aa957u)),
                            floatFromBits (0x3e2aa9a5u)),
                  floatFromBits (0x3f000000u));
    x = multiplyAdd<fused> (y, x * x, x) + 1.0f;

    // ldexp (x, k) by the exponent's bits.
    const auto exponent = (std::uint32_t) toInteger<std::int32_t> (k) + 127u;
    x = x * floatFromBits (exponent << 23);

    if (a <= -88.3762626647949f)
        return 0.0f;

    if (a >= 88.3762626647949f)
        return std::numeric_limits<float>::infinity();

    return x;
}

template <bool fused>
inline float logLane (float input) noexcept
{
    auto x = input;
    std::int32_t k = 0;
    const auto nonZero = input != 0.0f;

    if (input < std::numeric_limits<float>::min() && nonZero)
    {
        k -= 23;
        x = x * 8388608.0f;
    }

    auto ix = (std::int32_t) ((std::uint32_t) bitsOf (x) + (0x3f800000u - 0x3f3504f3u));
    k += (ix >> 23) - 0x7f;
    ix = (ix & 0x007fffff) + 0x3f3504f3;
    x = floatFromBits ((std::uint32_t) ix);

    const auto f = x - 1.0f;
    const auto s = f / (2.0f + f);
    const auto z = s * s;
    const auto w = z * z;
    const auto t1 = w * multiplyAdd<fused> (w, floatFromBits (0x3e789e26u), floatFromBits (0x3eccce13u));
    const auto t2 = z * multiplyAdd<fused> (w, floatFromBits (0x3e91e9eeu), floatFromBits (0x3f2aaaaau));
    const auto r = t2 + t1;
    const auto hfsq = 0.5f * f * f;
    const auto dk = (float) k;
    const auto result =
        multiplyAdd<fused> (dk, floatFromBits (0x3f318000u), multiplyAdd<fused> (s, hfsq + r, dk * floatFromBits (0xb95e8083u)) - hfsq + f);

    if (!(input >= 0.0f))
        return std::numeric_limits<float>::quiet_NaN();

    if (!nonZero)
        return -std::numeric_limits<float>::infinity();

    return input == std::numeric_limits<float>::infinity() ? input : result;
}
} // namespace detail

template <typename Arch>
inline batch<float, Arch> exp (const batch<float, Arch>& x) noexcept
{
    return batch<float, Arch>::fromEachLane ([&] (std::size_t i) { return detail::expLane<Arch::fused> (x.lanes[i]); });
}

template <typename Arch>
inline batch<float, Arch> log (const batch<float, Arch>& x) noexcept
{
    return batch<float, Arch>::fromEachLane ([&] (std::size_t i) { return detail::logLane<Arch::fused> (x.lanes[i]); });
}

namespace constants
{
template <typename Batch>
inline Batch log_2() noexcept
{
    using T = typename Batch::value_type;
    return Batch ((T) 0.6931471805599453094172321214581765680755001343602553);
}
} // namespace constants
} // namespace emulated
} // namespace
