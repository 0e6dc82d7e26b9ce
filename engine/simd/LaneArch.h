#pragma once

/*  The SIMD types of one lane path. Only the lane kernels include this: each of them is one
    source compiled once per path with that path's instruction set, NIMBREL_LANE_PATH telling
    which (0 the scalar path, one voice a register; 1 SSE2, 2 AVX2 with FMA, 3 AVX-512; 4 and 5
    the emulated registers of 8 and 16 lanes; 0, 4 and 5 are EmulatedLanes.h's plain arrays,
    with the baseline instruction set). Everything here has internal
    linkage, so the copies compiled for different instruction sets never meet at link time.

    xsimd gives the types, the arithmetic and the vector maths; the few operations it lacks
    (changing between float lanes and the double lanes beside them, table reads by index) are
    spelled out here for each instruction set, and lane by lane for the emulated registers.
*/

#if NIMBREL_LANE_PATH == 0 || NIMBREL_LANE_PATH >= 4
#include "engine/simd/EmulatedLanes.h"
#else
#include <xsimd/xsimd.hpp>
#endif

#include <cstdint>

/** For a step the kernels take per copy and sample, whose call would cost as much as its work
    where a register holds one voice. */
#if defined(__GNUC__)
#define NIMBREL_LANE_INLINE __attribute__ ((always_inline))
#elif defined(_MSC_VER)
#define NIMBREL_LANE_INLINE __forceinline
#else
#define NIMBREL_LANE_INLINE
#endif

#if !defined(NIMBREL_LANE_PATH)
#error "NIMBREL_LANE_PATH must name the path this source is compiled for"
#endif

namespace
{
#if NIMBREL_LANE_PATH == 0
// One voice a register: each operation is one float or double operation, unfused.
namespace xsimd = emulated;
using LaneArch = emulated::Register<1, false>;
#elif NIMBREL_LANE_PATH == 1
using LaneArch = xsimd::sse2;
#elif NIMBREL_LANE_PATH == 2
using LaneArch = xsimd::fma3<xsimd::avx2>;
#elif NIMBREL_LANE_PATH == 3
using LaneArch = xsimd::avx512f;
#elif NIMBREL_LANE_PATH == 4 || NIMBREL_LANE_PATH == 5
// The kernels name their vector operations as xsimd's; on the emulated paths those names are
// the emulated registers' (no xsimd header is included there).
namespace xsimd = emulated;
using LaneArch = emulated::Register<NIMBREL_LANE_PATH == 4 ? 8 : 16>;
#else
#error "unknown NIMBREL_LANE_PATH"
#endif

using Floats = xsimd::batch<float, LaneArch>;
using Doubles = xsimd::batch<double, LaneArch>;
using Ints = xsimd::batch<std::int32_t, LaneArch>;
using Uints = xsimd::batch<std::uint32_t, LaneArch>;
using FloatMask = xsimd::batch_bool<float, LaneArch>;
using DoubleMask = xsimd::batch_bool<double, LaneArch>;

/** Float lanes per register; the double lanes of the same voices fill two registers, or one
    where a register holds one voice. */
constexpr int laneCount = (int) Floats::size;
constexpr int halfLaneCount = (int) Doubles::size;
constexpr bool oneDoubleRegister = laneCount == halfLaneCount;
static_assert (laneCount == 2 * halfLaneCount || (laneCount == 1 && oneDoubleRegister));

/** The voices of one float register in double precision: low holds lanes 0 to
    halfLaneCount - 1, high the rest. With one voice a register, low holds it and high stays
    0: what is done to high then is never stored, and the compiler drops it. */
struct DoubleLanes
{
    Doubles low, high;
};

inline DoubleLanes toDoubles (Floats x) noexcept
{
#if NIMBREL_LANE_PATH == 1
    const __m128 v = x;
    return {_mm_cvtps_pd (v), _mm_cvtps_pd (_mm_movehl_ps (v, v))};
#elif NIMBREL_LANE_PATH == 2
    const __m256 v = x;
    return {_mm256_cvtps_pd (_mm256_castps256_ps128 (v)), _mm256_cvtps_pd (_mm256_extractf128_ps (v, 1))};
#elif NIMBREL_LANE_PATH == 3
    const __m512 v = x;
    return {_mm512_cvtps_pd (_mm512_castps512_ps256 (v)),
            _mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1)))};
#else
    if constexpr (oneDoubleRegister)
        return {Doubles ((double) x.lanes[0]), Doubles (0.0)};
    else
        return {Doubles::fromEachLane ([&] (std::size_t i) { return (double) x.lanes[i]; }),
                Doubles::fromEachLane ([&] (std::size_t i) { return (double) x.lanes[i + halfLaneCount]; })};
#endif
}

/** Both halves rounded to float, as a cast of each value would round it. */
inline Floats toFloats (Doubles low, Doubles high) noexcept
{
#if NIMBREL_LANE_PATH == 1
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
#elif NIMBREL_LANE_PATH == 2
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
#elif NIMBREL_LANE_PATH == 3
    const __m512d lowAsWide = _mm512_castps_pd (_mm512_castps256_ps512 (_mm512_cvtpd_ps (low)));
    return _mm512_castpd_ps (_mm512_insertf64x4 (lowAsWide, _mm256_castps_pd (_mm512_cvtpd_ps (high)), 1));
#else
    if constexpr (oneDoubleRegister)
    {
        (void) high;
        return Floats ((float) low.lanes[0]);
    }
    else
    {
        return Floats::fromEachLane (
            [&] (std::size_t i)
            { return (float) (i < (std::size_t) halfLaneCount ? low.lanes[i] : high.lanes[i - halfLaneCount]); });
    }
#endif
}

/** The sum of a register's lanes. */
inline float reduceLanes (Floats x) noexcept
{
    return xsimd::hadd (x);
}

inline Floats toFloats (const DoubleLanes& x) noexcept
{
    return toFloats (x.low, x.high);
}

/** floor of |x| below 2^31. SSE2 has no rounding instruction: truncate through the integer
    conversion and step down where that went up. */
inline Doubles floorOf (Doubles x) noexcept
{
#if NIMBREL_LANE_PATH == 1
    const auto truncated = Doubles (_mm_cvtepi32_pd (_mm_cvttpd_epi32 (x)));
    return xsimd::select (truncated > x, truncated - Doubles (1.0), truncated);
#else
    return xsimd::floor (x);
#endif
}

inline Floats floorOf (Floats x) noexcept
{
#if NIMBREL_LANE_PATH == 1
    const auto truncated = Floats (_mm_cvtepi32_ps (_mm_cvttps_epi32 (x)));
    return xsimd::select (truncated > x, truncated - Floats (1.0f), truncated);
#else
    return xsimd::floor (x);
#endif
}

/** Both halves truncated to 32-bit integers, in lane order; every value must fit. */
inline Ints toInts (Doubles low, Doubles high) noexcept
{
#if NIMBREL_LANE_PATH == 1
    return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (low), _mm_cvttpd_epi32 (high));
#elif NIMBREL_LANE_PATH == 2
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm256_cvttpd_epi32 (low)), _mm256_cvttpd_epi32 (high), 1);
#elif NIMBREL_LANE_PATH == 3
    return _mm512_inserti64x4 (_mm512_castsi256_si512 (_mm512_cvttpd_epi32 (low)), _mm512_cvttpd_epi32 (high), 1);
#else
    if constexpr (oneDoubleRegister)
    {
        (void) high;
        return Ints (emulated::toInteger<std::int32_t> (low.lanes[0]));
    }
    else
    {
        return Ints::fromEachLane (
            [&] (std::size_t i)
            {
                return emulated::toInteger<std::int32_t> (i < (std::size_t) halfLaneCount
                                                              ? low.lanes[i]
                                                              : high.lanes[i - halfLaneCount]);
            });
    }
#endif
}

/** A double mask of the low or high half of a float mask's lanes. */
inline DoubleLanes maskToDoubles (FloatMask mask) noexcept
{
    return toDoubles (xsimd::select (mask, Floats (1.0f), Floats (0.0f)));
}

/** The four floats at quads + 4 × entries[i] in each lane, as four registers: a holds every
    lane's first float, d its last. Every entry must lie inside the table. */
inline void loadQuads (const float* quads, Ints entries, Floats& a, Floats& b, Floats& c, Floats& d) noexcept
{
    alignas (64) std::int32_t at[laneCount];
    (entries * Ints (4)).store_aligned (at);

#if NIMBREL_LANE_PATH == 1
    __m128 q0 = _mm_load_ps (quads + at[0]), q1 = _mm_load_ps (quads + at[1]);
    __m128 q2 = _mm_load_ps (quads + at[2]), q3 = _mm_load_ps (quads + at[3]);
    _MM_TRANSPOSE4_PS (q0, q1, q2, q3);
    a = q0;
    b = q1;
    c = q2;
    d = q3;
#elif NIMBREL_LANE_PATH == 2
    // Lanes i and i + 4 share a register, then each 128-bit half is transposed.
    const auto pair = [&] (int lane)
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_load_ps (quads + at[lane])),
                                     _mm_load_ps (quads + at[lane + 4]), 1);
    };
    const auto r0 = pair (0), r1 = pair (1), r2 = pair (2), r3 = pair (3);
    const auto t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
    const auto t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
    a = _mm256_shuffle_ps (t0, t2, 0x44);
    b = _mm256_shuffle_ps (t0, t2, 0xee);
    c = _mm256_shuffle_ps (t1, t3, 0x44);
    d = _mm256_shuffle_ps (t1, t3, 0xee);
#elif NIMBREL_LANE_PATH == 3
    const auto offsets = Ints::load_aligned (at);
    a = _mm512_i32gather_ps (offsets, quads, 4);
    b = _mm512_i32gather_ps (offsets + Ints (1), quads, 4);
    c = _mm512_i32gather_ps (offsets + Ints (2), quads, 4);
    d = _mm512_i32gather_ps (offsets + Ints (3), quads, 4);
#else
    a = Floats::fromEachLane ([&] (std::size_t i) { return quads[at[i]]; });
    b = Floats::fromEachLane ([&] (std::size_t i) { return quads[at[i] + 1]; });
    c = Floats::fromEachLane ([&] (std::size_t i) { return quads[at[i] + 2]; });
    d = Floats::fromEachLane ([&] (std::size_t i) { return quads[at[i] + 3]; });
#endif
}

/** table[indices[i]] in each lane; every index must lie inside the table. */
inline Floats gather (const float* table, Ints indices) noexcept
{
#if NIMBREL_LANE_PATH == 2
    return _mm256_i32gather_ps (table, indices, 4);
#elif NIMBREL_LANE_PATH == 3
    return _mm512_i32gather_ps (indices, table, 4);
#else
    alignas (64) std::int32_t at[laneCount];
    alignas (64) float values[laneCount];
    indices.store_aligned (at);

    for (int i = 0; i < laneCount; ++i)
        values[i] = table[at[i]];

    return Floats::load_aligned (values);
#endif
}
} // namespace
