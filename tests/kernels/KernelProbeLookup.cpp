/*
 * Maps each SimdPath to the probe table built for it, or to null for paths this build lacks or
 * this machine cannot run. Each extern table is defined by a per-path build of KernelProbes.cpp,
 * and the guards below reference only the tables that were compiled.
 */
#include "tests/kernels/KernelProbes.h"

// Each path's probes are defined by its own build of tests/kernels/KernelProbes.cpp, beside the
// engine's kernel for that path.
extern const KernelProbes scalarKernelProbes;
#if NIMBREL_HAS_LANES_SSE2
extern const KernelProbes sse2KernelProbes;
#endif
#if NIMBREL_HAS_LANES_AVX2
extern const KernelProbes avx2KernelProbes;
#endif
#if NIMBREL_HAS_LANES_AVX512
extern const KernelProbes avx512KernelProbes;
#endif
#if NIMBREL_HAS_EMULATED_LANES
extern const KernelProbes emulated8KernelProbes;
extern const KernelProbes emulated16KernelProbes;
#endif

namespace
{
const KernelProbes* getBuiltProbes (SimdPath path) noexcept
{
    switch (path)
    {
        case SimdPath::scalar:
            return &scalarKernelProbes;
#if NIMBREL_HAS_LANES_SSE2
        case SimdPath::sse2:
            return &sse2KernelProbes;
#endif
#if NIMBREL_HAS_LANES_AVX2
        case SimdPath::avx2:
            return &avx2KernelProbes;
#endif
#if NIMBREL_HAS_LANES_AVX512
        case SimdPath::avx512:
            return &avx512KernelProbes;
#endif
#if NIMBREL_HAS_EMULATED_LANES
        case SimdPath::emulated8:
            return &emulated8KernelProbes;
        case SimdPath::emulated16:
            return &emulated16KernelProbes;
#endif
        // Paths compiled out of this build land here.
        default:
            return nullptr;
    }
}
} // namespace

const KernelProbes* getKernelProbes (SimdPath path) noexcept
{
    // The support check comes first, so a table built for an instruction set is not returned on a
    // machine without that set.
    return isSimdPathSupported (path) ? getBuiltProbes (path) : nullptr;
}
