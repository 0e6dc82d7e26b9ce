#pragma once

#include "engine/simd/SimdPath.h"
#include "engine/simd/VoiceLaneData.h"

/** The functions of one SIMD path, compiled from engine/simd/kernels/ with that path's
    instruction set. The engine reaches a path only through this table. */

/** The lane maths the tests check against the C library, one entry per function of
    engine/simd/LaneMath.h. */
enum class LaneMathFunction
{
    sin,
    cos,
    tanh,
    exp,
    tan,
    pow, // x^y
    exp2Rounded,
};

struct LaneKernels
{
    SimdPath path;
    int floatLanes; // floats per register: voices rendered side by side

    /** out[i] = f (x[i]) (or f (x[i], y[i])) for i < count; y may be null for one-argument
        functions. count need not be a multiple of the lane count. */
    void (*evaluateMath) (LaneMathFunction function, const float* x, const float* y, float* out, int count) noexcept;

    /** out[i] = the sum of registers[i * floatLanes] to registers[i * floatLanes + floatLanes - 1]
        for i < floatLanes: the sum across a voice's copies, as the renderer takes it. */
    void (*sumEachRegister) (const float* registers, float* out) noexcept;

    /** Renders one chunk of a stretch for every lane (engine/voice/VoiceLaneKernel.h). */
    void (*renderVoices) (const LaneRenderJob& job) noexcept;

    /** Runs a voice piece written once on its sample type over cases side by side in the
        registers (engine/simd/VoicePieces.h), for the tests. */
    void (*evaluateVoicePiece) (const struct VoicePieceJob& job) noexcept;
};

/** The path's table, or null for a path this build does not hold. */
const LaneKernels* getLaneKernels (SimdPath path) noexcept;
