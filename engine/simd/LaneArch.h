#pragma once

/*  The SIMD types of one lane path. Only the lane kernels include this: each of them is one
    source compiled once per path with that path's instruction set, NIMBREL_LANE_PATH telling
    which (1 SSE2, 2 AVX2 with FMA, 3 AVX-512). Everything here has internal linkage, so the
    copies compiled for different instruction sets never meet at link time.

    xsimd gives the types, the arithmetic and the vector maths; the few operations it lacks
    (changing between float lanes and the double lanes beside them, table reads by index) are
    spelled out here for each instruction set.
*/

#include <xsimd/xsimd.hpp>

#include <cstdint>

#if !defined(NIMBREL_LANE_PATH)
#error "NIMBREL_LANE_PATH must name the path this source is compiled for"
#endif

namespace
{
#if NIMBREL_LANE_PATH == 1
using LaneArch = xsimd::sse2;
#elif NIMBREL_LANE_PATH == 2
using LaneArch = xsimd::fma3<xsimd::avx2>;
#elif NIMBREL_LANE_PATH == 3
using LaneArch = xsimd::avx512f;
#else
#error "unknown NIMBREL_LANE_PATH"
#endif

using Floats = xsimd::batch<float, LaneArch>;
using Doubles = xsimd::batch<double, LaneArch>;
using Ints = xsimd::batch<std::int32_t, LaneArch>;
using Uints = xsimd::batch<std::uint32_t, LaneArch>;
using FloatMask = xsimd::batch_bool<float, LaneArch>;
using DoubleMask = xsimd::batch_bool<double, LaneArch>;

/** Float lanes per register; the double lanes of the same voices fill two registers. */
constexpr int laneCount = (int) Floats::size;
constexpr int halfLaneCount = (int) Doubles::size;
static_assert (laneCount == 2 * halfLaneCount);

/** The voices of one float register in double precision: low holds lanes 0 to
    halfLaneCount - 1, high the rest. */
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
#else
    const __m512 v = x;
    return {_mm512_cvtps_pd (_mm512_castps512_ps256 (v)),
            _mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1)))};
#endif
}

/** Both halves rounded to float, as a cast of each value would round it. */
inline Floats toFloats (Doubles low, Doubles high) noexcept
{
#if NIMBREL_LANE_PATH == 1
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
#elif NIMBREL_LANE_PATH == 2
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
#else
    const __m512d lowAsWide = _mm512_castps_pd (_mm512_castps256_ps512 (_mm512_cvtpd_ps (low)));
    return _mm512_castpd_ps (_mm512_insertf64x4 (lowAsWide, _mm256_castps_pd (_mm512_cvtpd_ps (high)), 1));
#endif
}

inline Floats toFloats (const DoubleLanes& x) noexcept
{
    return toFloats (x.low, x.high);
}

/** A double mask of the low or high half of a float mask's lanes. */
inline DoubleLanes maskToDoubles (FloatMask mask) noexcept
{
    return toDoubles (xsimd::select (mask, Floats (1.0f), Floats (0.0f)));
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
