#pragma once

/*  The voice renderer's register of voices: every active voice's per-sample steps, one
    register of voices at a time, in the order each voice's steps take them within a sample.
    What is sequential across voices (the shared noise stream, the envelopes that decide a
    voice's end, the sums in voice order) is done by the scalar passes around this; what each
    voice draws from its own generator is drawn here, in its order.

    Only the lane kernels include this (see LaneArch.h).
*/

#include "engine/layers/AuraCharacters.h"
#include "engine/simd/LaneShapes.h"
#include "engine/simd/LaneSums.h"

namespace
{
/** The slow sines of one register of voices, stepped by rotation through one chunk. */
struct GroupRotations
{
    RotatingSine wobble;      // spreadSeed + wobble phase
    RotatingSine flutter;     // 0.43 × wobble phase + 2
    RotatingSine airTexture;  // 2.1 × spreadSeed + 0.47 × wobble phase
    RotatingSine airDrift;    // (0.18 motion + 0.33) × wobble phase + 3.1 × spreadSeed
    RotatingSine glowPartial; // the glow phase
    RotatingSine glowSway;    // (0.22 internalMotion2 + 0.34) × aura LFO phase + 1.7 × spreadSeed
    RotatingSine shimmerSway; // (0.45 internalMotion2 + 0.7) × aura LFO phase + 1.5 × spreadSeed
    RotatingSine seriesStep;  // 0.05 × aura LFO phase + 0.73: the partials' sway series
    RotatingSine seriesStart; // 0.25 × aura LFO phase + 1.2 × spreadSeed
    RotatingSine airNoise;    // 2.4 × spreadSeed + air-noise phase
    RotatingSine grainWindow; // 2π × grain position
    RotatingSine harmonic;    // the harmonic phase, by its step without the slow LFO's share
    RotatingSine harmonicSaw; // 0.503 × harmonic phase + 0.9, likewise
    Floats harmonicStep;      // the harmonic phase's step without the slow LFO's factor

    // The glow partials' offsets with their small movements, and the movements u and m they
    // were last turned to.
    Floats glowTurnSin[4], glowTurnCos[4], glowU, glowM;

    // The multiples of their phases that the air drift and the two sways turn by: fixed for
    // the stretch, read again where their phase wraps.
    double airDriftRate = 0.0, glowSwayRate = 0.0, shimmerSwayRate = 0.0;
};

class LaneGroupRenderer
{
public:
    LaneGroupRenderer (const LaneRenderJob& job, int firstLane) noexcept
        : s (*job.state), v (*job.voices), c (*job.stretch), k (*job.chunk), t (*job.wavetables), out (*job.output),
          base (firstLane), chunkStart (job.chunkStart), usedLanes (std::min (laneCount, job.numLanes - firstLane)),
          copyRegisters ((c.unison + laneCount - 1) / laneCount), everyCopyOn (c.unison % laneCount == 0)
    {
        startRotations();

        for (int j = 0; j < copyRegisters; ++j)
        {
            const auto copies = loadLanes (copyIndices, j * laneCount);
            copyOn[j] = {copies.low < Doubles ((double) c.unison), copies.high < Doubles ((double) c.unison)};
            copyOnFloat[j] = toFloats (copies) < Floats ((float) c.unison);
        }
    }

    // The hot steps are inlined by hand: the kernel is one large unit, and without this what
    // else it holds moves the compiler's choices of what to inline on the per-sample path.
    NIMBREL_LANE_INLINE void renderSample (int row) noexcept;

private:
    VoiceLaneState& s;
    const LaneVoiceConstants& v;
    const LaneStretchConstants& c;
    const LaneChunk& k;
    const LaneWavetables& t;
    LaneOutput& out;
    const int base;
    const int chunkStart;
    const int usedLanes;     // lanes of this register that hold a voice
    const int copyRegisters; // registers a voice's copies fill, copy-major
    const bool everyCopyOn;  // copy-major: the copies fill their registers, so no lane waits
    GroupRotations r;
    int fewestPartials = 10, mostPartials = 2; // the partial stack's counts over the register's lanes
    DoubleLanes grainStartA, grainStartB;      // the previous and the current grain's start and tables
    MorphBlend<Floats> grainA, grainB;
    DoubleLanes auraOffset;                             // π × the voice's phase variation: the aura wave's offset
    Floats partialScale;                                // 1 / the partial stack's sum of weights
    bool auraHeard = false;                             // whether any lane plays the aura
    DoubleLaneMask copyOn[laneUnisonCount / laneCount]; // copy-major: the copies that play
    FloatMask copyOnFloat[laneUnisonCount / laneCount];

    Floats voiceFloat (const float* values) const noexcept { return loadLanes (values, base); }
    DoubleLanes voiceDouble (const double* values) const noexcept { return loadLanes (values, base); }

    void startRotations() noexcept;
    void startTextureLayers() noexcept;
    NIMBREL_LANE_INLINE void runControlTick (int row, Floats env2Value) noexcept;
    NIMBREL_LANE_INLINE Floats copyValues (int waveIndex, const DoubleLanes& phase, Floats width) const noexcept;
    Floats renderOscillator (int oscillator, Floats widthTarget) noexcept;
    Floats renderCopies (int oscillator, float widthTarget) noexcept;
    Floats renderEngineLayers (int row, Floats h) noexcept;
    Floats processFilters (int row, Floats x, Floats env2Value) noexcept;
    Floats processRipple (Floats x) noexcept;
    Floats processLadder (Floats x) noexcept;
    Floats renderTextureLayers (int row, Floats ampValue) noexcept;
};
} // namespace
