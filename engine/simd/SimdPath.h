#pragma once

/** The instruction sets the voice renderer runs on.

    The lane renderer is one source compiled once for each SIMD path; the scalar path is the
    voice-by-voice renderer, kept as the reference every other path is measured against.
    The widest path the processor and the operating system support is chosen once per
    process; NIMBREL_SIMD ("scalar", "sse2", "avx2" or "avx512") asks for another one, which
    is how the tests run every path on one machine.
*/
enum class SimdPath
{
    scalar,
    sse2,
    avx2,  // with FMA
    avx512 // F and DQ (which every AVX-512 processor but the Xeon Phi has), with AVX2 and FMA
};

constexpr SimdPath allSimdPaths[]{SimdPath::scalar, SimdPath::sse2, SimdPath::avx2, SimdPath::avx512};

/** "scalar", "sse2", "avx2" or "avx512". */
const char* getSimdPathName (SimdPath path) noexcept;

/** Reads a path's name; false (and result untouched) for anything else. */
bool parseSimdPath (const char* name, SimdPath& result) noexcept;

/** Whether this build holds the path and this machine can run it (the processor has the
    instructions and the operating system saves their registers). The scalar path always runs. */
bool isSimdPathSupported (SimdPath path) noexcept;

/** The widest supported path. */
SimdPath getWidestSimdPath() noexcept;

/** The path asked for through NIMBREL_SIMD when it is set, else the widest. A path this
    machine cannot run falls back to the widest one below it. Read once, on the first call. */
SimdPath getChosenSimdPath() noexcept;

/** What NIMBREL_SIMD asked for on the first call of getChosenSimdPath: false when it was unset
    or named no path. */
bool getRequestedSimdPath (SimdPath& result) noexcept;
