#pragma once

#include "engine/simd/SimdPath.h"
#include "engine/simd/VoiceLaneData.h"

#include <cstdint>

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

/** The pieces the kernels share with plain floats and doubles (engine/FastMath.h,
    engine/Phase.h, engine/noise/Xorshift.h, engine/oscillators/WaveShapes.h), one entry per
    template the tests hold each width to its float instantiation with. */
enum class LanePiece
{
    exp2Double,   // doubleOut[i] = exp2Double (doubles[i])
    advancePhase, // doubleOut[i] = doubles[i] advanced by increments[i] and wrapped
    xorshift,     // states[i] advanced, out[i] its draw
    softSaw,      // out[i] = the shape at phase doubles[i]
    triangle,
    pulse,           // of width x[i]
    oscillatorShape, // shape `shape` of brightness x[i]
    morphRead,       // out[i] = the tables' read at doubles[i] cycles (any), morph x[i]
    morphPhaseRead,  // the same at a phase doubles[i] from 0 to 2π
};

/** The arrays and factors of one evaluation of a piece: count values in each array the piece
    reads or writes (the others may be null). */
struct LanePieceJob
{
    LanePiece piece = LanePiece::exp2Double;
    int count = 0;
    const double* doubles = nullptr; // phases, or exp2Double's argument
    const double* increments = nullptr;
    const float* x = nullptr;
    std::uint32_t* states = nullptr;
    float* out = nullptr;
    double* doubleOut = nullptr;
    int shape = 0;
    float b = 0.0f, c = 0.0f; // warmth and edge
    float pulseShiftSin = 0.0f, pulseShiftCos = 1.0f, morphShiftSin = 0.0f, morphShiftCos = 1.0f;
    const LaneWavetables* tables = nullptr; // the morph reads'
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

    /** Evaluates one shared piece on this path's registers. */
    void (*evaluatePiece) (const LanePieceJob& job) noexcept;

    /** Runs a voice piece written once on its sample type over cases side by side in the
        registers (engine/simd/VoicePieces.h), for the tests. */
    void (*evaluateVoicePiece) (const struct VoicePieceJob& job) noexcept;
};

/** The path's table, or null for a path this build does not hold. */
const LaneKernels* getLaneKernels (SimdPath path) noexcept;
