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

/** The voice pieces written once on their sample type, as engine/simd/LanePieces.h runs
    them for the tests. */
enum class LanePiece
{
    ladder,            // in: x, cutoff, resonance; settings: sample rate
    ripple,            // in: x, cutoff, velocity; settings: Orvast shape (0 or 1), aether, smoothing
    stateVariable,     // in: x, cutoff, resonance; settings: π / sample rate; out: low, band, high
    cutoffLimits,      // in: cutoff; settings: floor, ceiling; out: the filter's, the audio range's
    clipAndSaturation, // in: y; settings: drive, drive k, tanh (k); out: the clip, the saturation, the drive
    secondFilter,      // in: env2, cutoff, resonance; settings: env2 amount, aether, lfo2, rnd2, ceiling
    engineBlend,       // in: h, w, t, d, u, env3; settings: three mixes, six modulators; out: blend, w1, w2, w3
    dcBlocker,         // in: x; settings: pole
    pan,               // in: sway, spread, slow drift, pan; settings: drift, width, amount; out: target, left, right
    sideSignal,        // in: y, texture sum; settings: Orvast (0 or 1), slow LFO
};

/** Cases side by side in the registers, each a short run of steps through fresh state: case
    i's value at step t of input k is inputs[k][i * steps + t], and likewise its outputs. */
struct LanePieceJob
{
    LanePiece piece;
    const float* inputs[6];
    float* outputs[4];
    int cases, steps;
    float settings[12];
    int modes[3];                        // the engines' recipes (engineBlend)
    const RippleCoefficientTable* table; // the ripple's, or null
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

    /** Runs a piece of engine/simd/LanePieces.h over its cases. */
    void (*evaluatePiece) (const LanePieceJob& job) noexcept;
};

/** The path's table, or null for a path this build does not hold. */
const LaneKernels* getLaneKernels (SimdPath path) noexcept;
