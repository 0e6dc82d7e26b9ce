#pragma once

/** The instruction sets the voice renderer runs on.

    The voice renderer is one source compiled once for each path: the scalar one over
    registers of one voice (plain float and double arithmetic, built everywhere), and the SIMD
    ones over their registers of 4, 8 or 16 voices.
    The widest path the processor and the operating system support is chosen once per
    process; NIMBREL_SIMD ("scalar", "sse2", "avx2", "avx512", "emulated8" or "emulated16")
    asks for another one, which is how the tests run every path on one machine.

    The emulated paths are the same source over registers of 8 and 16 lanes emulated with
    plain arrays (engine/simd/EmulatedLanes.h): they give what AVX2 and AVX-512 give, on any
    processor, so that every width's layout runs in tests everywhere. Only the test programs
    link them, and only NIMBREL_SIMD chooses them.
*/
enum class SimdPath
{
    scalar,     // one voice a register
    sse2,
    avx2,       // with FMA
    avx512,     // F and DQ (which every AVX-512 processor but the Xeon Phi has), with AVX2 and FMA
    emulated8,  // AVX2's 8 lanes, emulated
    emulated16, // AVX-512's 16 lanes, emulated
};

constexpr SimdPath allSimdPaths[]{SimdPath::scalar, SimdPath::sse2,      SimdPath::avx2,
                                  SimdPath::avx512, SimdPath::emulated8, SimdPath::emulated16};

/** "scalar", "sse2", "avx2", "avx512", "emulated8" or "emulated16". */
const char* getSimdPathName (SimdPath path) noexcept;

/** Reads a path's name; false (and result untouched) for anything else. */
bool parseSimdPath (const char* name, SimdPath& result) noexcept;

/** Whether this build holds the path and this machine can run it (the processor has the
    instructions and the operating system saves their registers). The scalar path always runs. */
bool isSimdPathSupported (SimdPath path) noexcept;

/** The widest supported path of the processor's own (never an emulated one). */
SimdPath getWidestSimdPath() noexcept;

/** The path asked for through NIMBREL_SIMD when it is set, else the widest. A path this
    machine or build cannot run falls back to the widest one below it (an emulated path this
    build lacks to the widest real one). Read once, on the first call. */
SimdPath getChosenSimdPath() noexcept;

/** What NIMBREL_SIMD asked for on the first call of getChosenSimdPath: false when it was unset
    or named no path. */
bool getRequestedSimdPath (SimdPath& result) noexcept;
