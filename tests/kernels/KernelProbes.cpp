/*  One SIMD path's probes for the tests: this source is compiled once per path exactly as the
    engine's kernel (engine/simd/kernels/LanePath.cpp) is, with that path's instruction set and
    NIMBREL_LANE_PATH naming it, and runs the lane pieces on that path's registers. Linked into
    the engine tests alone.
*/

// The kernel's own headers, so that each piece runs here with the very overloads for the
// path's registers that the kernel declares before it.
#include "engine/voice/VoiceLaneKernel.h"
#include "tests/kernels/KernelProbes.h"
#include "tests/kernels/VoicePieces.h"

namespace
{
// Dispatches to the lane maths on whole registers, and y is read only by pow. cos comes from
// polySinCos, which discards the sine. The final return is reached only for a value outside the
// enum, and passes x through.
Floats applyMath (LaneMathFunction function, Floats x, Floats y) noexcept
{
    switch (function)
    {
        case LaneMathFunction::sin:
            return polySin (x);
        case LaneMathFunction::cos:
        {
            Floats s, c;
            polySinCos (x, s, c);
            return c;
        }
        case LaneMathFunction::tanh:
            return fastTanh (x);
        case LaneMathFunction::exp:
            return laneExp (x);
        case LaneMathFunction::tan:
            return laneTan (x);
        case LaneMathFunction::pow:
            return lanePow (x, y);
        case LaneMathFunction::exp2Rounded:
            return exp2Rounded (x);
    }

    return x;
}

// Walks the arrays one register at a time through aligned scratch buffers, so callers may pass
// unaligned arrays of any length. Example with laneCount 8 and count 10: the second pass loads
// x[8], x[9] and then x[8] six more times, but writes back only out[8] and out[9].
void evaluateMath (LaneMathFunction function, const float* x, const float* y, float* out, int count) noexcept
{
    for (int start = 0; start < count; start += laneCount)
    {
        // The last, partial register is padded with the first input value.
        alignas (64) float xs[laneCount];
        alignas (64) float ys[laneCount];
        alignas (64) float results[laneCount];

        for (int i = 0; i < laneCount; ++i)
        {
            const auto at = start + i < count ? start + i : start;
            xs[i] = x[at];
            // A null y reads as 0 for the one-argument functions.
            ys[i] = y != nullptr ? y[at] : 0.0f;
        }

        applyMath (function, Floats::load_aligned (xs), Floats::load_aligned (ys)).store_aligned (results);

        for (int i = 0; i < laneCount && start + i < count; ++i)
            out[start + i] = results[i];
    }
}

// Walks the job one register at a time, as evaluateMath does. Each job array is read only when
// non-null, giving 0 for absent inputs and 1 for absent states, because a xorshift state of zero
// stays zero. The piece writes one of out, doubleOut or states, and the others keep their zero
// initialisation. Results are copied back only into the arrays the job supplies.
void evaluatePieceOf (const LanePieceJob& job) noexcept
{
    for (int start = 0; start < job.count; start += laneCount)
    {
        // The last, partial register is padded with the first value.
        alignas (64) double doubles[laneCount]{}, increments[laneCount]{}, doubleOut[laneCount]{};
        alignas (64) float x[laneCount]{}, out[laneCount]{};
        alignas (64) std::uint32_t states[laneCount]{};

        for (int i = 0; i < laneCount; ++i)
        {
            const auto at = start + i < job.count ? start + i : start;
            doubles[i] = job.doubles != nullptr ? job.doubles[at] : 0.0;
            increments[i] = job.increments != nullptr ? job.increments[at] : 0.0;
            x[i] = job.x != nullptr ? job.x[at] : 0.0f;
            states[i] = job.states != nullptr ? job.states[at] : 1u;
        }

        const auto phase = loadLanes (doubles, 0);
        const auto a = loadLanes (x, 0);
        auto state = loadLanes (states, 0);

        switch (job.piece)
        {
            case LanePiece::exp2Double:
                // exp2Double is applied to each half of the double register separately through
                // eachHalf.
                storeLanes (doubleOut, 0, eachHalf (phase, [] (auto half) { return exp2Double (half); }));
                break;
            case LanePiece::advancePhase:
            {
                // advancePhase updates its argument in place, so it advances a copy of the loaded
                // phases.
                auto advanced = phase;
                advancePhase (advanced, loadLanes (increments, 0));
                storeLanes (doubleOut, 0, advanced);
                break;
            }
            case LanePiece::xorshift:
                storeLanes (out, 0, nextXorshiftBipolar (state));
                storeLanes (states, 0, state);
                break;
            case LanePiece::softSaw:
                storeLanes (out, 0, softSawShape (phase));
                break;
            case LanePiece::triangle:
                storeLanes (out, 0, triangleShape (phase));
                break;
            case LanePiece::pulse:
                storeLanes (out, 0, pulseShape (phase, a));
                break;
            case LanePiece::oscillatorShape:
                // The shifts go in as {sin, cos} pairs, and the job's defaults of 0 and 1 give a
                // shift of zero angle.
                storeLanes (out, 0,
                            oscillatorShape (job.shape, phase, a, job.b, job.c, {job.pulseShiftSin, job.pulseShiftCos},
                                             {job.morphShiftSin, job.morphShiftCos}));
                break;
            case LanePiece::morphRead:
                // The morph amount goes through morphBlend before the blended read, while
                // morphPhaseRead passes it raw to readMorph.
                storeLanes (out, 0, readMorphBlend (*job.tables, morphBlend (a), phase));
                break;
            case LanePiece::morphPhaseRead:
                storeLanes (out, 0, readMorph (*job.tables, phase, a));
                break;
        }

        for (int i = 0; i < laneCount && start + i < job.count; ++i)
        {
            if (job.out != nullptr)
                job.out[start + i] = out[i];

            if (job.doubleOut != nullptr)
                job.doubleOut[start + i] = doubleOut[i];

            // For pieces other than xorshift the loaded states go back unchanged.
            if (job.states != nullptr)
                job.states[start + i] = states[i];
        }
    }
}

// Loads laneCount consecutive registers from the flat array, each starting at registers + i *
// laneCount, and stores sumEachRegister's result unaligned into out. registers must hold laneCount
// * laneCount floats, and out must hold laneCount.
void sumEachRegisterOf (const float* registers, float* out) noexcept
{
    Floats loaded[laneCount];

    for (int i = 0; i < laneCount; ++i)
        loaded[i] = Floats::load_unaligned (registers + i * laneCount);

    sumEachRegister (loaded).store_unaligned (out);
}

// Each group of laneCount cases gets a fresh VoicePieceState and runs all its steps in order,
// since that state carries from one step to the next. Values are read and written case-major: with
// steps 4, case 2 at step 1 sits at index 9.
void evaluateVoicePieceOf (const VoicePieceJob& job) noexcept
{
    for (int first = 0; first < job.cases; first += laneCount)
    {
        VoicePieceState<Floats> state;

        for (int step = 0; step < job.steps; ++step)
        {
            // A last, partial register is padded with its first case.
            Floats in[6], out[4] = {Floats (0.0f), Floats (0.0f), Floats (0.0f), Floats (0.0f)};

            for (int k = 0; k < 6; ++k)
            {
                alignas (64) float values[laneCount] = {};

                // A null input leaves its register at zero.
                for (int i = 0; i < laneCount && job.inputs[k] != nullptr; ++i)
                {
                    const auto at = first + i < job.cases ? first + i : first;
                    values[i] = job.inputs[k][at * job.steps + step];
                }

                in[k] = Floats::load_aligned (values);
            }

            stepVoicePiece (job, state, in, out);

            for (int k = 0; k < 4; ++k)
            {
                alignas (64) float values[laneCount];
                out[k].store_aligned (values);

                // Null outputs and padded lanes are skipped.
                for (int i = 0; i < laneCount && first + i < job.cases && job.outputs[k] != nullptr; ++i)
                    job.outputs[k][(first + i) * job.steps + step] = values[i];
            }
        }
    }
}
} // namespace

#if NIMBREL_LANE_PATH == 0
// NIMBREL_LANE_PATH, set per build, picks the table's name and its path; any value other than 0 to
// 4 selects emulated16.
#define NIMBREL_PROBE_TABLE scalarKernelProbes
#define NIMBREL_PROBE_SIMD_PATH SimdPath::scalar
#elif NIMBREL_LANE_PATH == 1
#define NIMBREL_PROBE_TABLE sse2KernelProbes
#define NIMBREL_PROBE_SIMD_PATH SimdPath::sse2
#elif NIMBREL_LANE_PATH == 2
#define NIMBREL_PROBE_TABLE avx2KernelProbes
#define NIMBREL_PROBE_SIMD_PATH SimdPath::avx2
#elif NIMBREL_LANE_PATH == 3
#define NIMBREL_PROBE_TABLE avx512KernelProbes
#define NIMBREL_PROBE_SIMD_PATH SimdPath::avx512
#elif NIMBREL_LANE_PATH == 4
#define NIMBREL_PROBE_TABLE emulated8KernelProbes
#define NIMBREL_PROBE_SIMD_PATH SimdPath::emulated8
#else
#define NIMBREL_PROBE_TABLE emulated16KernelProbes
#define NIMBREL_PROBE_SIMD_PATH SimdPath::emulated16
#endif

// Declared extern first so that the const table has external linkage for KernelProbeLookup.cpp; a
// namespace-scope const would otherwise be internal.
extern const KernelProbes NIMBREL_PROBE_TABLE;
// floatLanes is this path's laneCount, and the four function pointers follow the member order of
// KernelProbes.
const KernelProbes NIMBREL_PROBE_TABLE{NIMBREL_PROBE_SIMD_PATH, laneCount,        &evaluateMath,
                                       &sumEachRegisterOf,      &evaluatePieceOf, &evaluateVoicePieceOf};
