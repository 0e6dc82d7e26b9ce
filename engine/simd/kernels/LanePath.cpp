/*  One SIMD path of the engine: this source is compiled once per path, with that path's
    instruction set and NIMBREL_LANE_PATH naming it, and defines that path's LaneKernels.
    It includes nothing from JUCE: all of its code is the path's own (see LaneArch.h).
*/

#include "engine/simd/LaneKernels.h"
#include "engine/simd/LaneMath.h"
#include "engine/simd/LaneSums.h"
#include "engine/voice/VoiceLaneKernel.h"

#include "engine/simd/VoicePieces.h"

namespace
{
Floats applyMath (LaneMathFunction function, Floats x, Floats y) noexcept
{
    switch (function)
    {
        case LaneMathFunction::sin:
            return laneSin (x);
        case LaneMathFunction::cos:
        {
            Floats s, c;
            laneSinCos (x, s, c);
            return c;
        }
        case LaneMathFunction::tanh:
            return laneTanh (x);
        case LaneMathFunction::exp:
            return laneExp (x);
        case LaneMathFunction::tan:
            return laneTan (x);
        case LaneMathFunction::pow:
            return lanePow (x, y);
        case LaneMathFunction::exp2Rounded:
            return laneExp2Rounded (x);
    }

    return x;
}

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
            ys[i] = y != nullptr ? y[at] : 0.0f;
        }

        applyMath (function, Floats::load_aligned (xs), Floats::load_aligned (ys)).store_aligned (results);

        for (int i = 0; i < laneCount && start + i < count; ++i)
            out[start + i] = results[i];
    }
}

void sumEachRegisterOf (const float* registers, float* out) noexcept
{
    Floats loaded[laneCount];

    for (int i = 0; i < laneCount; ++i)
        loaded[i] = Floats::load_unaligned (registers + i * laneCount);

    sumEachRegister (loaded).store_unaligned (out);
}

void evaluateVoicePiece (const VoicePieceJob& job) noexcept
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

                for (int i = 0; i < laneCount && first + i < job.cases && job.outputs[k] != nullptr; ++i)
                    job.outputs[k][(first + i) * job.steps + step] = values[i];
            }
        }
    }
}
} // namespace

#if NIMBREL_LANE_PATH == 0
#define NIMBREL_LANE_TABLE scalarLaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::scalar
#elif NIMBREL_LANE_PATH == 1
#define NIMBREL_LANE_TABLE sse2LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::sse2
#elif NIMBREL_LANE_PATH == 2
#define NIMBREL_LANE_TABLE avx2LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::avx2
#elif NIMBREL_LANE_PATH == 3
#define NIMBREL_LANE_TABLE avx512LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::avx512
#elif NIMBREL_LANE_PATH == 4
#define NIMBREL_LANE_TABLE emulated8LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::emulated8
#else
#define NIMBREL_LANE_TABLE emulated16LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::emulated16
#endif

extern const LaneKernels NIMBREL_LANE_TABLE;
const LaneKernels NIMBREL_LANE_TABLE{NIMBREL_LANE_SIMD_PATH, laneCount,         &evaluateMath,
                                     &sumEachRegisterOf,     &renderVoiceLanes, &evaluateVoicePiece};
