#include "engine/simd/LaneKernels.h"

// Each path's table is defined by its own build of engine/simd/kernels/LanePath.cpp.
extern const LaneKernels scalarLaneKernels;
#if NIMBREL_HAS_LANES_SSE2
extern const LaneKernels sse2LaneKernels;
#endif
#if NIMBREL_HAS_LANES_AVX2
extern const LaneKernels avx2LaneKernels;
#endif
#if NIMBREL_HAS_LANES_AVX512
extern const LaneKernels avx512LaneKernels;
#endif

// The emulated paths' tables are linked into the test programs only: a weak reference, left
// null (and so unsupported) in the plug-in, which then carries none of their code.
#if NIMBREL_EMULATED_LANES_LINKABLE
extern const LaneKernels emulated8LaneKernels __attribute__ ((weak, visibility ("hidden")));
extern const LaneKernels emulated16LaneKernels __attribute__ ((weak, visibility ("hidden")));
#endif

const LaneKernels* getLaneKernels (SimdPath path) noexcept
{
    switch (path)
    {
        case SimdPath::scalar:
            return &scalarLaneKernels;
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
#if NIMBREL_EMULATED_LANES_LINKABLE
        case SimdPath::emulated8:
            return &emulated8LaneKernels;
        case SimdPath::emulated16:
            return &emulated16LaneKernels;
#endif
        default:
            return nullptr;
    }
}
