#include "engine/simd/LaneKernels.h"

// Each path's table is defined by its own build of engine/simd/kernels/LaneKernels.cpp.
#if NIMBREL_HAS_LANES_SSE2
extern const LaneKernels sse2LaneKernels;
#endif
#if NIMBREL_HAS_LANES_AVX2
extern const LaneKernels avx2LaneKernels;
#endif
#if NIMBREL_HAS_LANES_AVX512
extern const LaneKernels avx512LaneKernels;
#endif

const LaneKernels* getLaneKernels (SimdPath path) noexcept
{
    switch (path)
    {
#if NIMBREL_HAS_LANES_SSE2
        case SimdPath::sse2:
            return &sse2LaneKernels;
#endif
#if NIMBREL_HAS_LANES_AVX2
        case SimdPath::avx2:
            return &avx2LaneKernels;
#endif
#if NIMBREL_HAS_LANES_AVX512
        case SimdPath::avx512:
            return &avx512LaneKernels;
#endif
        default:
            return nullptr;
    }
}
