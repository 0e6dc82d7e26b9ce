#pragma once

#include "engine/simd/SimdPath.h"
#include "engine/simd/VoiceLaneData.h"

#include <cstdint>

/*  The tests' way into a SIMD path's own code: tests/kernels/KernelProbes.cpp is compiled once
    per path with that path's instruction set, as the engine's kernel is, and defines that path's
    KernelProbes, which run the lane pieces on that path's registers. Test programs only: the
    engine and the plug-in carry none of this. */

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

/** The voice pieces written once on their sample type (tests/kernels/VoicePieces.h). */
enum class VoicePiece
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
struct VoicePieceJob
{
    VoicePiece piece;
    const float* inputs[6];
    float* outputs[4];
    int cases, steps;
    float settings[12];
    int modes[3];                        // the engines' recipes (engineBlend)
    const RippleCoefficientTable* table; // the ripple's, or null
};

struct KernelProbes
{
    SimdPath path;
    int floatLanes; // floats per register

    /** out[i] = f (x[i]) (or f (x[i], y[i])) for i < count; y may be null for one-argument
        functions. count need not be a multiple of the lane count. */
    void (*evaluateMath) (LaneMathFunction function, const float* x, const float* y, float* out, int count) noexcept;

    /** out[i] = the sum of registers[i * floatLanes] to registers[i * floatLanes + floatLanes - 1]
        for i < floatLanes: the sum across a voice's copies, as the renderer takes it. */
    void (*sumEachRegister) (const float* registers, float* out) noexcept;

    /** Evaluates one shared piece on this path's registers. */
    void (*evaluatePiece) (const LanePieceJob& job) noexcept;

    /** Runs a voice piece over cases side by side in the registers. */
    void (*evaluateVoicePiece) (const VoicePieceJob& job) noexcept;
};

/** The path's probes, or null where this build or this machine lacks the path (isSimdPathSupported). */
const KernelProbes* getKernelProbes (SimdPath path) noexcept;
