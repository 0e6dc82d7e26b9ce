/*
 * Decides which instruction-set path the voice renderer runs. A path counts as supported when the
 * build provides its lane kernels and the processor and operating system can run it. The choice is
 * made once per process: it is the widest supported path at or below the one NIMBREL_SIMD names,
 * or at or below avx512 when the variable names none. Parsing and naming share one table, so
 * parseSimdPath accepts exactly the strings getSimdPathName returns.
 */
#include "engine/simd/SimdPath.h"

#include "engine/simd/LaneKernels.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Only the hardware side of support: whether the build holds the path's kernels is checked
// separately in isSimdPathSupported.
bool processorRuns (SimdPath path) noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // GCC's run-time check also asks the operating system (XGETBV) whether it saves the
    // wide registers, which CPUID alone does not tell.
    __builtin_cpu_init();

    switch (path)
    {
        case SimdPath::scalar:
            return true;
        case SimdPath::sse2:
            return __builtin_cpu_supports ("sse2");
        case SimdPath::avx2:
            // The avx2 path also needs FMA, so a processor with AVX2 but without FMA falls back to
            // sse2.
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        case SimdPath::avx512:
            return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") &&
                   __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        case SimdPath::emulated8:
        case SimdPath::emulated16:
            // The emulated paths use plain arrays, so any processor runs them.
            return true; // the baseline instruction set
    }

    return false;
#else
    // Without GCC's x86 checks, only the paths that need no special instructions report as
    // runnable.
    return path == SimdPath::scalar || path == SimdPath::emulated8 || path == SimdPath::emulated16;
#endif
}

// Counts down the enum from the given path and returns the first supported one; scalar, at index
// 0, is the fallback. For example, emulated8 on a build without emulated kernels tries avx512,
// avx2 and sse2 in turn.
SimdPath widestSupportedUpTo (SimdPath widest) noexcept
{
    for (auto index = (int) widest; index > 0; --index)
        if (isSimdPathSupported ((SimdPath) index))
            return (SimdPath) index;

    return SimdPath::scalar;
}

struct PathChoice
{
    bool requested = false;
    SimdPath requestedPath = SimdPath::scalar;
    SimdPath chosen = SimdPath::scalar;
};

PathChoice choosePath() noexcept
{
    PathChoice choice;
    const auto* request = std::getenv ("NIMBREL_SIMD");
    choice.requested = request != nullptr && parseSimdPath (request, choice.requestedPath);
    // An unset or unknown request behaves as a request for avx512, the widest processor path.
    choice.chosen = widestSupportedUpTo (choice.requested ? choice.requestedPath : SimdPath::avx512);
    return choice;
}

const PathChoice& getPathChoice() noexcept
{
    // The static local makes the environment read and the choice happen once, on first use, and
    // shares them between getChosenSimdPath and getRequestedSimdPath.
    static const PathChoice choice = choosePath();
    return choice;
}
} // namespace

const char* getSimdPathName (SimdPath path) noexcept
{
    switch (path)
    {
        case SimdPath::scalar:
            return "scalar";
        case SimdPath::sse2:
            return "sse2";
        case SimdPath::avx2:
            return "avx2";
        case SimdPath::avx512:
            return "avx512";
        case SimdPath::emulated8:
            return "emulated8";
        case SimdPath::emulated16:
            return "emulated16";
    }

    return "scalar";
}

bool parseSimdPath (const char* name, SimdPath& result) noexcept
{
    if (name == nullptr)
        return false;

    // Exact, case-sensitive match against each path's name; an empty string or any other text
    // leaves result untouched and returns false.
    for (const auto path : allSimdPaths)
    {
        if (std::strcmp (name, getSimdPathName (path)) == 0)
        {
            result = path;
            return true;
        }
    }

    return false;
}

bool isSimdPathSupported (SimdPath path) noexcept
{
    if (path == SimdPath::scalar)
        return true;

    // Both the kernels and the processor must be present; a build without a path's kernels never
    // reports it, even on hardware that could run it.
    return getLaneKernels (path) != nullptr && processorRuns (path);
}

SimdPath getWidestSimdPath() noexcept
{
    return widestSupportedUpTo (SimdPath::avx512);
}

SimdPath getChosenSimdPath() noexcept
{
    return getPathChoice().chosen;
}

bool getRequestedSimdPath (SimdPath& result) noexcept
{
    const auto& choice = getPathChoice();

    if (choice.requested)
        result = choice.requestedPath;

    return choice.requested;
}
