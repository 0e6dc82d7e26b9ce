/*
 * Renders one chunk of samples for one register of voices at a time, in the voice's per-sample
 * order of steps. That order is: random walks and gate followers, control tick, oscillators or
 * economy sine, engine blend, drive, filters, texture layers, then level, breathe, start ramp,
 * steal offset, DC blocker, pan and side signal. renderVoiceLanes makes one LaneGroupRenderer per
 * register of laneCount lanes. Its constructor starts the slow rotating sines from the stored
 * phases, and renderSample is then called for each row in order. Per-voice state is loaded from
 * VoiceLaneState at base and stored back on every step. The exception is the rotations, which live
 * in the renderer for the one chunk.
 */
#pragma once

/*  The voice renderer across voices: every active voice's per-sample steps, one register of
    voices at a time, in the order the voice-by-voice renderer takes them within each sample.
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
    // Each rotation starts from its angle at the chunk's first sample and must be advanced exactly
    // when its driving phase advances, or its sine drifts away from the stored phase it mirrors.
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
};

// Renders one register of voices, lanes base to base + usedLanes - 1, for every row of one chunk.
// It holds references into the job and writes only the state and the output.
class LaneGroupRenderer
{
public:
    // Worked numbers, for 10 lanes with 8 to a register. firstLane 8 gives usedLanes = min (8, 2)
    // = 2. Unison 5 gives copyRegisters = (5 + 7) / 8 = 1 with everyCopyOn false; unison 16 gives
    // 2 registers with everyCopyOn true.
    LaneGroupRenderer (const LaneRenderJob& job, int firstLane) noexcept
        : s (*job.state), v (*job.voices), c (*job.stretch), k (*job.chunk), t (*job.wavetables), out (*job.output),
          base (firstLane), chunkStart (job.chunkStart), usedLanes (std::min (laneCount, job.numLanes - firstLane)),
          copyRegisters ((c.unison + laneCount - 1) / laneCount), everyCopyOn (c.unison % laneCount == 0)
    {
        // Restarting the rotations here means every chunk begins from the stored double phases, so
        // float rotation rounding never builds up past one chunk.
        startRotations();

        // The values loaded from copyIndices at j × laneCount are compared lane by lane with
        // unison. Lanes whose value is not below it are masked out of the sums and phase stores.
        // The mask is kept in double and float forms for the two register kinds.
        for (int j = 0; j < copyRegisters; ++j)
        {
            const auto copies = loadLanes (copyIndices, j * laneCount);
            copyOn[j] = {copies.low < Doubles ((double) c.unison), copies.high < Doubles ((double) c.unison)};
            copyOnFloat[j] = toFloats (copies) < Floats ((float) c.unison);
        }
    }

    void renderSample (int row) noexcept;

private:
    // References into the job: s and out are written, the others only read.
    VoiceLaneState& s;
    const LaneVoiceConstants& v;
    const LaneStretchConstants& c;
    const LaneChunk& k;
    const LaneWavetables& t;
    LaneOutput& out;
    // The first lane of this register; every voiceFloat and voiceDouble load starts here.
    const int base;
    // Added to the row to give the sample's position within the stretch, whose parity decides the
    // normal mode's control tick.
    const int chunkStart;
    const int usedLanes;     // lanes of this register that hold a voice
    const int copyRegisters; // registers a voice's copies fill, copy-major
    const bool everyCopyOn;  // copy-major: the copies fill their registers, so no lane waits
    // The chunk's slow sines for these lanes, valid only while this renderer lives.
    GroupRotations r;
    DoubleLaneMask copyOn[laneUnisonCount / laneCount]; // copy-major: the copies that play
    FloatMask copyOnFloat[laneUnisonCount / laneCount];

    // Load one register of a per-voice array, beginning at lane base.
    Floats voiceFloat (const float* values) const noexcept { return loadLanes (values, base); }
    DoubleLanes voiceDouble (const double* values) const noexcept { return loadLanes (values, base); }

    void startRotations() noexcept;
    void runControlTick (int row, Floats env2Value) noexcept;
    Floats copyValues (int waveIndex, const DoubleLanes& phase, Floats width) const noexcept;
    Floats renderOscillator (int oscillator, Floats widthTarget) noexcept;
    Floats renderCopies (int oscillator, float widthTarget) noexcept;
    Floats renderEngineLayers (int row, Floats h) noexcept;
    Floats processFilters (int row, Floats x, Floats env2Value) noexcept;
    Floats processRipple (Floats x, float depthLimit, float depthScale, float velocityScale,
                          float depthOffset) noexcept;
    Floats processLadder (Floats x) noexcept;
    Floats renderTextureLayers (int row, Floats ampValue) noexcept;
};

//==============================================================================
inline void LaneGroupRenderer::startRotations() noexcept
{
    // Angles are formed in double from the stored phases and only then narrowed to float, so large
    // phases lose no precision before the rotation starts.
    const auto seed = toDoubles (voiceFloat (v.spreadSeed));
    const auto wobblePhase = voiceDouble (s.wobblePhase);
    // When the wobble does not move, its step is zero, so the four rotations that follow it stand
    // still for the whole chunk.
    const auto wobbleStep = c.wobbleMoves ? voiceDouble (v.wobbleIncrement) : broadcast (0.0);
    const auto wobbleStepFloat = toFloats (wobbleStep);

    r.wobble.start (toFloats (seed + wobblePhase), wobbleStepFloat);
    r.flutter.start (toFloats (broadcast (0.43) * wobblePhase + broadcast (2.0)),
                     toFloats (broadcast (0.43) * wobbleStep));
    r.airTexture.start (toFloats (broadcast (2.1) * seed + broadcast (0.47) * wobblePhase),
                        toFloats (broadcast (0.47) * wobbleStep));

    // This rate must match the one renderTextureLayers passes to unwrap, or a wrap shifts the
    // angle by the wrong amount.
    const auto airDriftRate = (double) (0.18f * c.motion + 0.33f);
    r.airDrift.start (toFloats (broadcast (airDriftRate) * wobblePhase + broadcast (3.1) * seed),
                      toFloats (broadcast (airDriftRate) * wobbleStep));

    // The glow's five partials are all derived from this one rotation by the multiple-angle
    // recurrence.
    r.glowPartial.start (asFloats (voiceDouble (s.glowPhase)), toFloats (voiceDouble (v.glowIncrement)));

    const auto auraLfoPhase = voiceDouble (s.auraLfoPhase);
    // auraLfoIncrement is zero where the aura does not run, so the four rotations on the aura LFO
    // phase hold still in those lanes.
    const auto auraStep = voiceDouble (v.auraLfoIncrement);
    const auto glowRate = (double) (0.22f * c.internalMotion2 + 0.34f);
    r.glowSway.start (toFloats (broadcast (glowRate) * auraLfoPhase + broadcast (1.7) * seed),
                      toFloats (broadcast (glowRate) * auraStep));
    const auto shimmerRate = (double) (0.45f * c.internalMotion2 + 0.7f);
    r.shimmerSway.start (toFloats (broadcast (shimmerRate) * auraLfoPhase + broadcast (1.5) * seed),
                         toFloats (broadcast (shimmerRate) * auraStep));
    r.seriesStep.start (toFloats (broadcast (0.05) * auraLfoPhase + broadcast (0.73)),
                        toFloats (broadcast (0.05) * auraStep));
    r.seriesStart.start (toFloats (broadcast (0.25) * auraLfoPhase + broadcast (1.2) * seed),
                         toFloats (broadcast (0.25) * auraStep));

    // The air-noise step is shared by every voice and changes from row to row. This rotation
    // therefore starts with no step, and advanceBy feeds it each row's shared sine and cosine.
    r.airNoise.start (toFloats (broadcast (2.4) * seed + voiceDouble (s.airNoisePhase)), Floats (0.0f));
    // Grain position counts in grains, so the window angle is 2π × position. A wrap of position by
    // 1 shifts the angle by 2π and needs no unwrap.
    r.grainWindow.start (toFloats (broadcast (laneTwoPi) * voiceDouble (s.grainPosition)),
                         Floats ((float) (laneTwoPi * c.grainIncrement)));
}

//==============================================================================
/** Pitch, the unison steps, and the cutoff and resonance with their filters' coefficients. */
inline void LaneGroupRenderer::runControlTick (int row, Floats env2Value) noexcept
{
    // Runs on even stretch positions in the normal mode and on every sample in orvast mode. The
    // increments, cutoff, resonance and coefficients it stores hold until the next tick.
    const auto lfo1 = k.lfo1Value[row], lfo2 = k.lfo2Value[row], lfo3 = k.lfo3Out[row], slow = k.slowLfoOut[row];
    const auto e3 = clamp01Lanes (voiceFloat (s.env3Smoothed));

    // Pitch offset in semitones.
    auto p1 = Floats (0.0f);

    // The LFO1 pitch depth grows with the smoothed third envelope and is limited to 1.2. For
    // example, e3 = 1 and depth 1 give 1.45, limited to 1.2, so LFO1 at 1 adds 0.096 semitones
    // before the overall limit.
    if (c.lfo1Pitch)
        p1 = limitLanes (0.0f, 1.2f, (Floats (0.45f) * e3 + Floats (1.0f)) * Floats (c.lfo1Depth)) * Floats (lfo1) *
             Floats (0.08f);

    const auto p2 = c.lfo2Pitch ? lfo2 * c.lfo2Depth * 0.06f : 0.0f;
    // All pitch movement together is held within ±0.055 semitones, whatever the LFOs add.
    const auto pitch = limitLanes (-0.055f, 0.055f,
                                   Floats ((0.007f * c.aether + 0.005f + 0.004f * c.motionSoft) * lfo3) + p1 +
                                       Floats (p2) + Floats ((0.055f * c.motionMod + 0.045f) * slow));

    // Unison steps: each copy's spread ratio is fixed for the stretch.
    const auto voiceRatio = toDoubles (
        laneExp2Rounded ((voiceFloat (v.detuneCents) / Floats (100.0f) + Floats (c.fine) + pitch) / Floats (12.0f)));
    // voiceRatio is 2^((detune/100 + fine + pitch)/12): a detune of 100 cents with fine and pitch
    // at 0 gives about 1.0595. Multiplied by the frequency and 2π / sample rate, this is the step
    // in radians per sample.
    const auto baseIncrement = voiceRatio * voiceDouble (s.frequency) * broadcast (c.phaseScale);

    if (c.copyMajor)
    {
        // The voice increments go through a small array so each lane's value can be broadcast
        // across the register of that voice's copies.
        alignas (64) double voiceIncrements[laneCount];
        storeLanes (voiceIncrements, 0, baseIncrement);

        for (int lane = 0; lane < usedLanes; ++lane)
        {
            const auto slot = oscillatorSlot (true, 0, base + lane);

            for (int j = 0; j < copyRegisters; ++j)
            {
                const auto at = slot + j * laneCount;
                const auto increment = loadLanes (c.spreadRatios, j * laneCount) * broadcast (voiceIncrements[lane]);
                const auto increment2 = increment * broadcast (c.osc2ToneRatio);

                // When some copies are masked out, stores merge with what the slots held, so
                // copies past unison keep their old increments.
                if (everyCopyOn)
                {
                    storeLanes (s.osc1Increment, at, increment);
                    storeLanes (s.osc2Increment, at, increment2);
                }
                else
                {
                    storeLanes (s.osc1Increment, at,
                                selectLanes (copyOn[j], increment, loadLanes (s.osc1Increment, at)));
                    storeLanes (s.osc2Increment, at,
                                selectLanes (copyOn[j], increment2, loadLanes (s.osc2Increment, at)));
                }
            }
        }
    }
    else
    {
        // Voice-major layout: copy j's register of voices sits at j × laneVoiceCount + base, and
        // only the first unison copies are written.
        for (int j = 0; j < c.unison; ++j)
        {
            const auto at = oscillatorSlot (false, j, base);
            const auto increment = broadcast (c.spreadRatios[j]) * baseIncrement;
            storeLanes (s.osc1Increment, at, increment);
            storeLanes (s.osc2Increment, at, increment * broadcast (c.osc2ToneRatio));
        }
    }

    // Cutoff target in Hz.
    const auto velocity = voiceFloat (v.velocity);
    // movement = 1 + 0.35 lfo2 + 0.12 rnd2, held to 0.65..1.5. lfo2 = 1 and rnd2 = 1 give 1.47;
    // lfo2 = -1 and rnd2 = -1 give 0.53, raised to 0.65.
    const auto movement = std::min (std::max (1.0f + 0.35f * lfo2 + 0.12f * k.rnd2Out[row], 0.65f), 1.5f);
    auto x = Floats (c.cutMacro * c.patchCutoff * movement) * voiceFloat (v.keyTrackRatio) *
             (Floats (4.0f) * env2Value * Floats (c.filterEnvAmount) + Floats (1.0f)) *
             (Floats (1.0f) + voiceFloat (v.cutoffVariation)) *
             (Floats ((0.18f * c.tone + 0.18f + 0.08f * c.air) * c.env2Amount) * voiceFloat (s.env2Follower) +
              Floats (1.0f));

    // Velocity scales the cutoff only when velocityToFilter is positive: 0.5 at full velocity
    // multiplies it by 2.5.
    if (c.velocityToFilter > 0.0f)
        x = x * (Floats (3.0f * c.velocityToFilter) * velocity + Floats (1.0f));

    x = x * ((Floats (0.06f) * e3 + Floats (1.0f) + Floats (0.06f * k.rnd1Out[row])) *
             (Floats (0.3f * c.aether) * velocity + Floats (1.0f)));

    auto offset = (0.24f * c.motionMod + 0.18f) * slow;

    if (c.lfo1Cutoff)
        offset += 0.8f * lfo1 * c.lfo1Depth;

    if (c.lfo2Cutoff)
        offset += 0.8f * lfo2 * c.lfo2Depth;

    auto offsets = Floats (offset);

    // Orvast mode leaves the third LFO's motion and the slow drift out of the offset.
    if (!c.orvastMode)
        offsets = offsets + (Floats (0.09f * lfo3 * c.internalMotion1) +
                             Floats (0.08f) * voiceFloat (s.slowDrift) * Floats (c.slowDriftAmount));

    if (c.breathe)
    {
        // sin (spreadSeed + 0.52 × slow LFO phase) from the sines and cosines of both parts.
        const auto seedSin = voiceDouble (v.seedSin), seedCos = voiceDouble (v.seedCos);
        // The angle-addition identity sin (a + b) = sin a cos b + cos a sin b, from the voice's
        // seed pair and the row's shared pair, avoids a sine per lane.
        const auto sway = seedSin * broadcast (k.cutoffLfoCos[row]) + seedCos * broadcast (k.cutoffLfoSin[row]);
        offsets = offsets + Floats (0.08f) * toFloats (sway);
    }

    // Holding the offsets to -0.55..0.85 puts the target between 0.45 and 1.85 times x, before the
    // 20 Hz to 20 kHz limit.
    offsets = limitLanes (-0.55f, 0.85f, offsets);
    const auto cutoffTarget = limitLanes (20.0f, 20000.0f, (Floats (1.0f) + offsets) * x);

    auto cutoff = voiceFloat (s.cutoff);
    auto resonance = voiceFloat (s.resonance);
    // Cutoff and resonance glide toward their targets by one smoothing step per tick, so a skipped
    // tick leaves them where they are.
    cutoff = limitLanes (20.0f, 20000.0f, cutoff + (cutoffTarget - cutoff) * Floats (c.cutoffSmoothing));
    resonance = limitLanes (0.01f, c.rMax,
                            resonance + (Floats (k.resonanceTarget[row]) - resonance) * Floats (c.cutoffSmoothing));
    storeLanes (s.cutoff, base, cutoff);
    storeLanes (s.resonance, base, resonance);

    // Filter 1's coefficients only where it is heard; the normal mode sets filter 2 per sample.
    const auto filterCutoff = limitFilterCutoffLanes (cutoff, c.filterCutoffFloor, c.filterCutoffCeiling);
    // Filter 1's coefficients are set only where processFilters runs it: model 0 in orvast mode,
    // or filter1Mode 1 in the normal mode.
    const auto filter1Heard = c.orvastMode ? c.filterModel == 0 : c.filter1Mode == 1;

    if (filter1Heard)
        setFilterLanes (s, 0, base, filterCutoff, resonance, c.piOverSampleRate);

    // In orvast mode, the second state-variable filter is the cascade for filterSlope 1 on model
    // 0, with the same cutoff and resonance.
    if (c.orvastMode && c.filterModel == 0 && c.filterSlope == 1)
        setFilterLanes (s, 1, base, filterCutoff, resonance, c.piOverSampleRate);
}

//==============================================================================
/** One unison copy's wave in each lane. */
inline Floats LaneGroupRenderer::copyValues (int waveIndex, const DoubleLanes& phase, Floats width) const noexcept
{
    // Orvast waves, with e as the phase in cycles. The triangle runs from -1 at e = 0 to 1 at e =
    // 0.5, and the saw from -1 to 1 across the cycle. The square follows the sign of the sine.
    if (c.orvastMode)
    {
        const auto e = toFloats (phase * broadcast (laneCyclesPerRadian));

        switch (waveIndex)
        {
            case 0:
                return laneSin (asFloats (phase));
            case 1:
                return xsimd::select (laneSin (asFloats (phase)) >= Floats (0.0f), Floats (1.0f), Floats (-1.0f));
            case 2:
                return Floats (1.0f) - Floats (2.0f) * xsimd::abs (Floats (2.0f) * e - Floats (1.0f));
            case 3:
                return Floats (2.0f) * e - Floats (1.0f);
            case 4:
                // The pulse is high while e is below the width, which is held to 0.05..0.95 here
                // as well.
                return xsimd::select (e < clampLanes (width, 0.05f, 0.95f), Floats (1.0f), Floats (-1.0f));
            default:
                return Floats (0.0f);
        }
    }

    // Normal-mode waves go through the shared shapers with this stretch's brightness, warmth and
    // edge. Any wave index other than 1 to 4 takes the morph shape.
    const auto a = Floats (c.oscBrightness);

    switch (waveIndex)
    {
        case 1:
            return shapeLanes (3, phase, a, c.oscWarmth, c.oscEdge, c.pulseShiftSin, c.pulseShiftCos);
        case 2:
            return shapeLanes (2, phase, a, c.oscWarmth, c.oscEdge, 0.0f, 1.0f);
        case 3:
            return shapeLanes (1, phase, a, c.oscWarmth, c.oscEdge, 0.0f, 1.0f);
        case 4:
            return pulseLanes (phase, width) * Floats (0.62f + 0.12f * c.oscBrightness + 0.12f * c.oscEdge);
        default:
            return morphLanes (phase, a, c.oscWarmth, c.oscEdge, c.morphShiftSin, c.morphShiftCos);
    }
}

/** One oscillator: the mean of its unison copies, whose phases advance. */
inline Floats LaneGroupRenderer::renderOscillator (int oscillator, Floats widthTarget) noexcept
{
    // Voice-major layout: copy j of every lane lives in one register at oscillatorSlot (false, j,
    // base).
    auto* phases = oscillator == 0 ? s.osc1Phase : s.osc2Phase;
    const auto* increments = oscillator == 0 ? s.osc1Increment : s.osc2Increment;
    const auto waveIndex = c.waveType[oscillator];
    const auto pulse = waveIndex == 4;
    auto sum = Floats (0.0f);
    // The width smoother steps once per copy within a sample, so with unison 4 it takes four steps
    // toward the target each sample.
    auto width = pulse ? voiceFloat (s.pulseWidth) : Floats (0.0f);
    const auto clampedTarget = clampLanes (widthTarget, 0.05f, 0.95f);

    for (int j = 0; j < c.unison; ++j)
    {
        const auto at = oscillatorSlot (false, j, base);
        auto phase = loadLanes (phases, at);

        // The voice's pulse-width smoother steps once per copy.
        if (pulse)
            width = width + (clampedTarget - width) * Floats (c.pulseWidthSmoothing);

        // Phases and the width smoother advance even when the mix is not heard; only the wave
        // evaluation is skipped.
        if (c.oscillatorsHeard)
            sum = sum + copyValues (waveIndex, phase, width);

        advanceLanes (phase, loadLanes (increments, at));
        storeLanes (phases, at, phase);
    }

    if (pulse)
        storeLanes (s.pulseWidth, base, width);

    // The mean over the copies: with unison 3, each copy's wave counts one third.
    return sum / Floats ((float) c.unison);
}

/** The same, copy-major: each voice's copies side by side, one voice after another. */
inline Floats LaneGroupRenderer::renderCopies (int oscillator, float widthTarget) noexcept
{
    auto* phases = oscillator == 0 ? s.osc1Phase : s.osc2Phase;
    const auto* increments = oscillator == 0 ? s.osc1Increment : s.osc2Increment;
    const auto waveIndex = c.waveType[oscillator];
    const auto pulse = waveIndex == 4;
    // Copy-major layout: each lane's copies fill copyRegisters registers side by side, so the loop
    // goes lane by lane and the width smoother runs in scalar code.
    const auto clampedTarget = std::min (std::max (widthTarget, 0.05f), 0.95f);
    // Zeroed so that width entries past unison read 0 in the last register. Those lanes are masked
    // out of the sum unless every copy plays.
    alignas (64) float widths[laneUnisonCount] = {};
    Floats sums[laneCount];

    for (int lane = 0; lane < laneCount; ++lane)
    {
        sums[lane] = Floats (0.0f);

        // Lanes without a voice contribute a zero sum and leave their phases untouched.
        if (lane >= usedLanes)
            continue;

        // The smoother's steps, one per copy, in the copies' order.
        if (pulse)
        {
            auto width = s.pulseWidth[base + lane];

            for (int j = 0; j < c.unison; ++j)
            {
                width = width + (clampedTarget - width) * c.pulseWidthSmoothing;
                widths[j] = width;
            }

            s.pulseWidth[base + lane] = width;
        }

        const auto slot = oscillatorSlot (true, 0, base + lane);

        for (int j = 0; j < copyRegisters; ++j)
        {
            const auto at = slot + j * laneCount;
            const auto phase = loadLanes (phases, at);

            if (c.oscillatorsHeard)
            {
                const auto value = copyValues (waveIndex, phase, loadLanes (widths, j * laneCount));
                // Masked copies add nothing, so only the first unison copies enter the mean.
                sums[lane] = sums[lane] + (everyCopyOn ? value : xsimd::select (copyOnFloat[j], value, Floats (0.0f)));
            }

            auto next = phase;
            advanceLanes (next, loadLanes (increments, at));
            // Copies past unison keep their phase.
            storeLanes (phases, at, everyCopyOn ? next : selectLanes (copyOn[j], next, phase));
        }
    }

    // sums[lane] holds that lane's copies across a register. sumEachRegister gives one total per
    // lane, which is divided by unison for the mean.
    return sumEachRegister (sums) / Floats ((float) c.unison);
}

//==============================================================================
namespace
{
// Each of the three engines picks a mix of the core h, wavetable w, three-sine tri, detuned d and
// sub according to its mode. Any mode other than 0 to 3 takes the default mix, and any engine
// other than 0 and 1 takes the third table.
inline Floats engineRecipe (int engine, int mode, Floats h, Floats w, Floats tri, Floats d, Floats sub) noexcept
{
    if (engine == 0)
    {
        switch (mode)
        {
            case 0:
                return Floats (0.9f) * h;
            case 1:
                return Floats (1.05f) * w;
            case 2:
                return Floats (0.95f) * tri;
            case 3:
                return Floats (0.92f) * (Floats (0.45f) * w + d);
            default:
                return Floats (0.38f) * h + Floats (0.52f) * w + Floats (0.2f) * tri;
        }
    }

    if (engine == 1)
    {
        switch (mode)
        {
            case 0:
                return Floats (0.72f) * h;
            case 1:
                return Floats (1.1f) * tri;
            case 2:
                return Floats (1.02f) * (Floats (0.36f) * d + Floats (0.64f) * tri);
            case 3:
                return Floats (0.82f) * tri + Floats (0.28f) * w;
            default:
                // This is the only recipe that reads sub, which is why renderEngineLayers
                // evaluates the sub sine only for engine 1 in mode 4.
                return Floats (0.26f) * sub + Floats (0.72f) * tri;
        }
    }

    switch (mode)
    {
        case 0:
            return Floats (1.16f) * d;
        case 1:
            return Floats (0.16f) * w + Floats (0.56f) * d;
        case 2:
            return Floats (0.32f) * w + Floats (0.52f) * d;
        case 3:
            return Floats (0.26f) * tri + Floats (0.48f) * d;
        default:
            return Floats (0.22f) * w + Floats (0.44f) * d + Floats (0.18f) * tri;
    }
}
} // namespace

/** The three engines' blend around the core h; their phases always advance. */
inline Floats LaneGroupRenderer::renderEngineLayers (int row, Floats h) noexcept
{
    // Runs only outside orvast mode. The wavetable, three-sine and detuned phases advance on every
    // call, whether or not a recipe reads them.
    const auto lfo1 = k.lfo1Value[row], lfo3 = k.lfo3Out[row];
    const auto phaseScale = broadcast (c.phaseScale);
    const auto frequency = voiceDouble (s.frequency);

    // Wavetable source.
    const auto morph = clamp01Lanes (
        Floats ((0.08f * c.motionSoft + 0.14f) * lfo3 + 0.62f * c.aether + 0.11f * lfo1 * c.engineLfo1Depth) +
        Floats (0.1f) * voiceFloat (v.velocity) * Floats (c.engineVelocityToFilter) + Floats (0.22f));
    // morph sits 0.22 above its modulation and is limited to 0..1; it sets the read position
    // across the four morph tables.
    auto wavetablePhase = voiceDouble (s.wavetablePhase);
    advanceLanes (wavetablePhase,
                  voiceDouble (v.wavetableBase) * broadcast ((double) k.wavetableRatio[row]) * phaseScale);
    storeLanes (s.wavetablePhase, base, wavetablePhase);
    // w reads the morph tables at the newly advanced phase. The per-row wavetable ratio is the
    // shared LFO3 pitch factor.
    const auto w = readMorphLanes (t, wavetablePhase, morph) * Floats (c.wavetableLevel) * Floats (0.24f);

    // Three inharmonic sines.
    const auto driftA = voiceFloat (s.driftA), driftB = voiceFloat (s.driftB);
    // ratio = 2^((2.4 driftA + 14 (tone - 0.5) + lfo3 term) / 12). With tone 0.5 and no drift or
    // LFO this gives 1, so sine 0 runs at the voice's frequency and sines 1 and 2 near 1.507 and
    // 2.273 times it.
    const auto ratio = laneExp2Rounded (
        (Floats (2.4f) * driftA + Floats (14.0f * (c.tone - 0.5f)) + Floats ((0.08f * c.motionSoft + 0.06f) * lfo3)) /
        Floats (12.0f));
    const auto sineBase = frequency * toDoubles (ratio);
    auto sine0 = voiceDouble (s.sinePhase[0]), sine1 = voiceDouble (s.sinePhase[1]),
         sine2 = voiceDouble (s.sinePhase[2]);
    advanceLanes (sine0, sineBase * phaseScale);
    advanceLanes (sine1, toDoubles (Floats (0.022f) * driftA + Floats (1.507f)) * sineBase * phaseScale);
    advanceLanes (sine2, toDoubles (Floats (0.028f) * driftB + Floats (2.273f)) * sineBase * phaseScale);
    storeLanes (s.sinePhase[0], base, sine0);
    storeLanes (s.sinePhase[1], base, sine1);
    storeLanes (s.sinePhase[2], base, sine2);
    const auto tri = (Floats (0.64f) * laneSin (asFloats (sine0)) + Floats (0.24f) * laneSin (asFloats (sine1)) +
                      Floats (0.16f) * laneSin (asFloats (sine2))) *
                     Floats (c.threeSineLevel) * Floats (0.34f);

    // Slightly detuned sine (offset in cents).
    const auto cents = laneExp2Rounded (
        (Floats ((6.0f * c.motionSoft + 9.0f) * lfo3 + 34.0f * (c.tone - 0.5f)) + Floats (18.0f) * driftB) /
        Floats (1200.0f));
    auto detuned = voiceDouble (s.detunedPhase);
    advanceLanes (detuned, frequency * toDoubles (cents) * phaseScale);
    storeLanes (s.detunedPhase, base, detuned);
    const auto d = laneSin (asFloats (detuned)) * Floats (c.detunedLevel) * Floats (0.22f);

    // The sub layer owns this phase; the engines only read it.
    const auto sub = c.engineModes[1] == 4 ? laneSin (asFloats (voiceDouble (s.subPhase))) : Floats (0.0f);

    // Each engine's weight is its mix plus small LFO, random and envelope terms, limited to 0..1.
    const auto e = clamp01Lanes (voiceFloat (s.env3Smoothed));
    const auto w1 =
        clamp01Lanes (Floats (0.03f * lfo1 + c.engineMixes[0] + 0.08f * k.rnd1Out[row]) + Floats (0.02f) * e);
    const auto w2 = clamp01Lanes (Floats (0.03f * k.lfo2Value[row] + c.engineMixes[1] + 0.072f * k.rnd2Out[row]) +
                                  Floats (0.016f) * e);
    const auto w3 =
        clamp01Lanes (Floats (0.03f * lfo3 + c.engineMixes[2] + 0.072f * k.rnd3Out[row]) + Floats (0.02f) * e);
    // The floor keeps the division finite when all three weights are 0. Otherwise the weights are
    // normalised, so weights 0.5, 0.5 and 0 give half of each of the first two recipes.
    const auto n = xsimd::max (w1 + w2 + w3, Floats (0.0001f));

    return (w1 / n) * engineRecipe (0, c.engineModes[0], h, w, tri, d, sub) +
           (w2 / n) * engineRecipe (1, c.engineModes[1], h, w, tri, d, sub) +
           (w3 / n) * engineRecipe (2, c.engineModes[2], h, w, tri, d, sub);
}

//==============================================================================
inline Floats LaneGroupRenderer::processRipple (Floats x, float depthLimit, float depthScale, float velocityScale,
                                                float depthOffset) noexcept
{
    // Two first-order all-pass stages around a feedback path. depth is limited to 0..depthLimit
    // from the aether and the velocity. a follows the smoothed cutoff: 0.18 at 0 Hz and 0.88 at 20
    // kHz.
    const auto depth =
        limitLanes (0.0f, depthLimit,
                    Floats (depthScale * c.aether + depthOffset) + Floats (velocityScale) * voiceFloat (v.velocity));
    const auto a =
        limitLanes (0.06f, 0.94f, Floats (0.7f) * voiceFloat (s.cutoff) / Floats (20000.0f) + Floats (0.18f));

    auto x1 = loadLanes (s.ripple[0], base), y1 = loadLanes (s.ripple[1], base);
    auto x2 = loadLanes (s.ripple[2], base), y2 = loadLanes (s.ripple[3], base);
    auto feedback = loadLanes (s.ripple[4], base);

    const auto u = depth * feedback + x;
    auto c1 = limitLanes (-0.98f, 0.98f, a);
    // Without a shape table, c1 follows a and c2 is -0.82 a, both held within ±0.98 so each stage
    // stays stable.
    auto c2 = limitLanes (-0.98f, 0.98f, limitLanes (-0.98f, 0.98f, Floats (-0.82f) * a));

    // With a table, a is mapped to a fractional index capped at the last step, and both
    // coefficients are linearly interpolated between neighbouring entries.
    if (c.rippleFirst != nullptr)
    {
        const auto position = (a - Floats (c.rippleLowest)) * Floats (c.ripplePositionScale);
        const auto index = xsimd::min (xsimd::batch_cast<std::int32_t> (position), Ints (c.rippleLastStep));
        const auto fraction = position - xsimd::batch_cast<float> (index);
        const auto next = index + Ints (1);
        const auto first = gather (c.rippleFirst, index), second = gather (c.rippleSecond, index);
        c1 = first + (gather (c.rippleFirst, next) - first) * fraction;
        c2 = second + (gather (c.rippleSecond, next) - second) * fraction;
    }

    // Each stage updates its one-sample delays in place. The feedback then follows the stages'
    // difference from their input at the smoothing rate.
    const auto stage1 = x1 - c1 * u + c1 * y1;
    x1 = u;
    y1 = stage1;
    const auto stage2 = x2 - c2 * stage1 + c2 * y2;
    x2 = stage1;
    y2 = stage2;
    feedback = feedback + (stage2 - u - feedback) * Floats (c.rippleSmoothing);

    storeLanes (s.ripple[0], base, x1);
    storeLanes (s.ripple[1], base, y1);
    storeLanes (s.ripple[2], base, x2);
    storeLanes (s.ripple[3], base, y2);
    storeLanes (s.ripple[4], base, feedback);

    // The mixed wet difference is added to the dry input and limited to ±3.
    return limitLanes (-3.0f, 3.0f, (stage2 - u) * Floats (c.rippleMix) + x);
}

inline Floats LaneGroupRenderer::processLadder (Floats x) noexcept
{
    // g = 1 - exp (-2π × 1.08 × fc / sample rate): fc = 1 kHz at 48 kHz gives about 0.132. fc is
    // held to 20 Hz..19.5 kHz.
    const auto fc = limitLanes (20.0f, 19500.0f, voiceFloat (s.cutoff));
    const auto g = Floats (1.0f) - laneExp (Floats (-6.28318530717958647692f * 1.08f) * fc / Floats (c.sampleRate));
    const auto res = limitLanes (0.01f, 2.0f, voiceFloat (s.resonance));
    // Feedback rises along a 1.15 power curve, from 0 at resonance 0.01 to 3.2 at resonance 2.
    const auto feedback = Floats (3.2f) * lanePow ((res - Floats (0.01f)) / Floats (1.99f), Floats (1.15f));

    const auto saturate = [] (Floats value) { return laneTanh (Floats (1.04f) * value); };

    auto s1 = loadLanes (s.ladder[0], base), s2 = loadLanes (s.ladder[1], base);
    auto s3 = loadLanes (s.ladder[2], base), s4 = loadLanes (s.ladder[3], base);
    // The input is the saturated difference between x and the fed-back fourth stage. Each of the
    // four one-pole stages then steps toward the saturated output of the stage before it.
    const auto u = laneTanh (Floats (1.18f) * (x - feedback * s4));

    s1 = s1 + g * (u - saturate (s1));
    const auto t1 = saturate (s1);
    s2 = s2 + g * (t1 - saturate (s2));
    const auto t2 = saturate (s2);
    s3 = s3 + g * (t2 - saturate (s3));
    const auto t3 = saturate (s3);
    s4 = s4 + g * (t3 - saturate (s4));

    storeLanes (s.ladder[0], base, s1);
    storeLanes (s.ladder[1], base, s2);
    storeLanes (s.ladder[2], base, s3);
    storeLanes (s.ladder[3], base, s4);
    return laneTanh (Floats (0.96f) * s4);
}

/** The voice filter section and its closing saturation (outside the economy state, unbypassed). */
inline Floats LaneGroupRenderer::processFilters (int row, Floats x, Floats env2Value) noexcept
{
    auto y = x;

    // Orvast mode: the ripple first, then model 0's state-variable filter (two in cascade for
    // slope 1), or the ladder for any other model.
    if (c.orvastMode)
    {
        y = processRipple (y, 0.88f, 0.56f, 0.08f, 0.18f);

        if (c.filterModel == 0)
        {
            y = processFilterLanes (s, 0, base, y);

            if (c.filterSlope == 1)
                y = processFilterLanes (s, 1, base, y);
        }
        else
        {
            y = processLadder (y);
        }
    }
    else
    {
        // Normal mode: filter1Mode 3 is the ripple and 1 is the state-variable filter; any other
        // mode passes the signal through. Filter 2 then always runs.
        if (c.filter1Mode == 3)
            y = processRipple (y, 0.42f, 0.3f, 0.06f, 0.14f);
        else if (c.filter1Mode == 1)
            y = processFilterLanes (s, 0, base, y);

        // The second filter is always a 12 dB low-pass here, with its own cutoff law.
        Ints (0).store_aligned (s.filterType[1] + base);
        const auto cutoff = voiceFloat (s.cutoff);
        const auto movement =
            std::min (std::max (1.0f + 0.35f * k.lfo2Value[row] + 0.12f * k.rnd2Out[row], 0.65f), 1.5f);
        // Filter 2's cutoff rises with env2 from 0.52 times the smoothed cutoff and is limited to
        // 30 Hz..20 kHz. Its resonance is 0.86 of the smoothed one, and both are set every sample.
        const auto filter2Cutoff = limitLanes (30.0f, 20000.0f,
                                               (Floats (1.55f * c.env2Amount + 0.75f) * env2Value + Floats (0.52f)) *
                                                   cutoff * Floats (0.3f * c.aether + 0.8f) * Floats (movement));
        const auto resonance = limitLanes (0.01f, c.rMax, Floats (0.86f) * voiceFloat (s.resonance));
        setFilterLanes (s, 1, base, limitFilterCutoffLanes (filter2Cutoff, c.filterCutoffFloor, c.filterCutoffCeiling),
                        resonance, c.piOverSampleRate);
        y = processFilterLanes (s, 1, base, y);

        // filterMode 3 value 1 adds tanh (1.18 y) at a gain of 0.94.
        if (c.filter3Mode == 1)
            y = laneTanh (Floats (1.18f) * y) * Floats (0.94f);
    }

    // The closing saturation blends y toward a tanh of it. driveNorm 0 gives a 15 % blend at gain
    // 0.85; driveNorm 1 gives a 55 % blend at gain 1.45.
    return y + (laneTanh (y * Floats (0.85f + 0.6f * c.driveNorm)) - y) * Floats (0.15f + 0.4f * c.driveNorm);
}

//==============================================================================
/** The texture layers after the amplitude stage: their phases, walks and draws, the
    limited mix into textureSum, and the wobble factor (returned) for the filtered core. */
inline Floats LaneGroupRenderer::renderTextureLayers (int row, Floats e) noexcept
{
    const auto slow = k.slowLfoOut[row];
    const auto frequency = voiceDouble (s.frequency);
    const auto phaseScale = broadcast (c.phaseScale);
    // The voice's generator state is loaded once and stored at the end. The draws below come in a
    // fixed order: flutter noise, air texture, the two grain draws, air noise, air drift. Layers
    // that are off are skipped.
    auto randomState = loadLanes (s.randomState, base);

    // renderEngineLayers runs earlier in the sample, so it reads this phase as it stood before
    // this advance.
    if (c.subOn)
    {
        auto phase = voiceDouble (s.subPhase);
        advanceLanes (phase, voiceDouble (v.subIncrement));
        storeLanes (s.subPhase, base, phase);
    }

    auto harmonicPhase = voiceDouble (s.harmonicPhase);

    if (c.harmonicOn)
    {
        // harmonicBase is already in radians per sample; the slow LFO scales it by 0.6 % per unit.
        advanceLanes (harmonicPhase, voiceDouble (v.harmonicBase) * broadcast ((double) (0.006f * slow + 1.0f)));
        storeLanes (s.harmonicPhase, base, harmonicPhase);
    }

    // The four rotations tied to the wobble phase advance with it, and only when it moves.
    if (c.wobbleMoves)
    {
        auto wobble = voiceDouble (s.wobblePhase);
        const auto before = wobble;
        advanceLanes (wobble, voiceDouble (v.wobbleIncrement));
        storeLanes (s.wobblePhase, base, wobble);
        r.wobble.advance();
        r.flutter.advance();
        r.airTexture.advance();
        r.airDrift.advance();

        // These rotations follow angles of the form rate × stored phase + constant. When the
        // stored phase wraps, those angles jump by rate × the wrap, and unwrap applies that jump
        // in the wrapped lanes. Each call gets the same rate that startRotations used.
        if (anyLaneWrapped (before, wobble))
        {
            const auto wrapped = wrappedLanes (before, wobble);
            r.flutter.unwrap (wrapped, 0.43);
            r.airTexture.unwrap (wrapped, 0.47);
            r.airDrift.unwrap (wrapped, (double) (0.18f * c.motion + 0.33f));
        }
    }

    auto flutterNoise = voiceFloat (s.flutterNoise);

    // One-pole filtered noise. With this generator off, flutterNoise keeps its last value, which
    // the flutter and air texture layers still read.
    if (c.flutterNoiseOn)
    {
        flutterNoise = Floats (c.flutterPole) * flutterNoise +
                       Floats (c.flutterGain) * drawBipolar (randomState) * Floats (c.noiseGain);
        storeLanes (s.flutterNoise, base, flutterNoise);
    }

    // Returned for the filtered core, using the wobble rotation as advanced this sample.
    const auto wobbleFactor = Floats (1.0f) + r.wobble.sine * Floats (c.wobbleDepth);

    const auto env2Follower = voiceFloat (s.env2Follower);
    const auto env3Follower = voiceFloat (s.env3Follower);
    const auto slowDrift = voiceFloat (s.slowDrift);
    const auto zero = Floats (0.0f);
    auto sub = zero, harmonic = zero, flutter = zero, aura = zero, glow = zero, airTexture = zero;
    auto shimmer = zero, partials = zero, granular = zero, airNoise = zero, airDrift = zero;

    // A triangle of the sub phase advanced above, scaled by subAmount.
    if (c.subOn)
        sub = triangleLanes (voiceDouble (s.subPhase)) * Floats (c.subAmount);

    if (c.harmonicOn)
    {
        const auto tri = triangleLanes (broadcast (2.01) * harmonicPhase + broadcast (1.7));
        const auto saw = softSawLanes (broadcast (0.503) * harmonicPhase + broadcast (0.9));
        harmonic = (Floats (0.1f) * tri + Floats (0.22f) * saw + Floats (0.62f) * laneSin (asFloats (harmonicPhase))) *
                   Floats (c.harmonicAmount);
    }

    if (c.flutterOn)
        flutter = (Floats (0.3f) * r.flutter.sine + Floats (0.7f)) * Floats (c.flutterAmount) * flutterNoise;

    auto auraLfoPhase = voiceDouble (s.auraLfoPhase);

    if (c.auraOn)
    {
        // on marks the lanes whose aura level is above silence. Their core and aura phases
        // advance; the other lanes stand still and output 0.
        const auto on = voiceFloat (v.auraOn) != zero;
        const auto before = auraLfoPhase;
        advanceLanes (auraLfoPhase, voiceDouble (v.auraLfoIncrement));
        storeLanes (s.auraLfoPhase, base, auraLfoPhase);

        // The slow sines on the aura LFO phase step with it (by nothing where the aura is off).
        r.glowSway.advance();
        r.shimmerSway.advance();
        r.seriesStep.advance();
        r.seriesStart.advance();

        // The rates here must match those in startRotations.
        if (anyLaneWrapped (before, auraLfoPhase))
        {
            const auto wrapped = wrappedLanes (before, auraLfoPhase);
            r.glowSway.unwrap (wrapped, (double) (0.22f * c.internalMotion2 + 0.34f));
            r.shimmerSway.unwrap (wrapped, (double) (0.45f * c.internalMotion2 + 0.7f));
            r.seriesStep.unwrap (wrapped, 0.05);
            r.seriesStart.unwrap (wrapped, 0.25);
        }

        // This sine moves the aura's two frequencies, so it is taken afresh every sample.
        const auto f =
            Floats (0.5f) * laneSin (toFloats (broadcast (0.9) * toDoubles (slowDrift) + auraLfoPhase)) + Floats (0.5f);
        // f runs 0..1 from the slow drift and the aura LFO phase. m then scales the character's
        // slopes for the aura and core frequency ratios.
        const auto m = (Floats (0.22f) * f + Floats (0.1f) + Floats (0.08f * c.drift) + Floats (0.12f * slow)) *
                       Floats (c.auraMorph);

        const auto& character = auraCharacterFor (c.auraCharacter);
        const auto auraShape = character.auraShape, coreShape = character.coreShape;
        const auto auraRatio = Floats (character.auraBase) + Floats (character.auraSlope) * m;
        const auto coreRatio = Floats (character.coreBase) + Floats (character.coreSlope) * m;

        auto corePhase = voiceDouble (s.corePhase), auraPhase = voiceDouble (s.auraPhase);
        advanceLanes (corePhase, selectLanes (on, toDoubles (coreRatio) * frequency * phaseScale, broadcast (0.0)));
        advanceLanes (auraPhase, selectLanes (on, toDoubles (auraRatio) * frequency * phaseScale, broadcast (0.0)));
        storeLanes (s.corePhase, base, corePhase);
        storeLanes (s.auraPhase, base, auraPhase);

        const auto a = Floats (c.auraBrightness);
        // Shape index 0 or below takes the morph wave with the aura's shift; the others go through
        // shapeLanes with no shift.
        const auto shape = [&] (int index, const DoubleLanes& phase, Floats brightness)
        {
            if (index <= 0)
                return morphLanes (phase, brightness, c.auraWarmth, c.aether, c.auraShiftSin, c.auraShiftCos);

            // The pulse wave (shape 3) is none of the characters' shapes.
            return shapeLanes (index, phase, brightness, c.auraWarmth, c.aether, 0.0f, 1.0f);
        };

        // The aura wave is offset by phaseVariation × π and brightened slightly as f rises; the
        // core wave uses the plain brightness.
        const auto x = shape (auraShape, toDoubles (voiceFloat (v.phaseVariation)) * broadcast (lanePi) + auraPhase,
                              (Floats (0.14f) * f + Floats (0.86f)) * a);
        const auto y = shape (coreShape, corePhase, a);
        // The mix is 0.32 aura and 0.68 core, scaled by the env3 follower from a floor of 0.16.
        aura = xsimd::select (
            on,
            (Floats (0.32f) * x + Floats (0.68f) * y) * Floats (0.07f * c.auraMorph + 0.08f + 0.05f * c.glow) *
                (Floats (0.42f * c.env3Amount + 0.48f) * env3Follower + Floats (0.16f)) * voiceFloat (v.auraLevel),
            zero);
    }

    if (c.glowOn)
    {
        // The rotation and the stored glow phase advance together; the partials read the rotation,
        // not the phase.
        r.glowPartial.advance();
        auto glowPhase = voiceDouble (s.glowPhase);
        advanceLanes (glowPhase, voiceDouble (v.glowIncrement));
        storeLanes (s.glowPhase, base, glowPhase);

        // m is held to -1..1 and the tilt to 0..1; m also drives the small movements of partials 5
        // and 7.
        const auto m = limitLanes (
            -1.0f, 1.0f, Floats (0.45f * c.slowDriftAmountSetting + 0.55f) * slowDrift + Floats (0.85f * slow));
        const auto tilt =
            clamp01Lanes (Floats (0.58f * c.harmonicTilt + 0.26f * c.air + 0.1f * c.drift) + Floats (0.08f) * m);
        const auto u = r.glowSway.sine * Floats (0.04f * c.motion + 0.04f + 0.04f * c.drift);

        // The five partials by the multiple-angle recurrence on the glow phase, each turned by
        // its offset: a constant and a small movement.
        const auto s1 = r.glowPartial.sine, c1 = r.glowPartial.cosine;
        // The recurrence s(n) = 2 cos θ s(n-1) - s(n-2) gives the sines and cosines of 2θ to 7θ.
        // For example, c2 = 2 cos²θ - 1. Only multiples 1, 2, 3, 5 and 7 are used.
        const auto twoC = Floats (2.0f) * c1;
        const auto s2 = twoC * s1, c2 = twoC * c1 - Floats (1.0f);
        const auto s3 = twoC * s2 - s1, c3 = twoC * c2 - c1;
        const auto s4 = twoC * s3 - s2, c4 = twoC * c3 - c2;
        const auto s5 = twoC * s4 - s3, c5 = twoC * c4 - c3;
        const auto s6 = twoC * s5 - s4, c6 = twoC * c5 - c4;
        const auto s7 = twoC * s6 - s5, c7 = twoC * c6 - c5;

        // Computes sin (nθ + k + μ) by angle addition. The sine and cosine of the constant offset
        // k are precomputed per stretch, and those of the small movement μ come from smallSinCos.
        const auto turned = [&] (Floats sn, Floats cn, int offset, Floats movement)
        {
            Floats ms, mc;
            smallSinCos (movement, ms, mc);
            const auto ks = Floats (c.glowOffsetSin[offset]), kc = Floats (c.glowOffsetCos[offset]);
            return sn * (kc * mc - ks * ms) + cn * (ks * mc + kc * ms);
        };

        // Partial 3 sways against u and partial 2 against the tilt. Partial 1 stays unturned, and
        // partials 5 and 7 move with m.
        const auto sum =
            turned (s3, c3, 0, Floats (-0.8f) * u) * (Floats (0.08f * c.aether + 0.16f) + Floats (0.2f) * u) +
            turned (s2, c2, 1, u) * (Floats (0.04f * c.aether + 0.24f) - Floats (0.06f) * tilt) +
            s1 * Floats (0.03f * (1.0f - c.tone) + 0.03f) +
            turned (s5, c5, 2, Floats (0.2f) * m) * (Floats (0.12f * c.air + 0.08f) + Floats (0.06f) * tilt) +
            turned (s7, c7, 3, Floats (-0.14f) * m) * Floats (0.04f * c.air + 0.01f + 0.02f * c.drift);

        glow = sum * (Floats (0.08f) * tilt + Floats (0.18f) + Floats (0.06f * c.glow)) *
               (Floats (0.3f * c.env3Amount + 0.56f) * env3Follower + Floats (0.1f)) * Floats (c.glowLevel);
    }

    if (c.airTextureOn)
    {
        // Two-stage smoothing of a fresh draw: the first stage follows the draw and the second
        // follows the first.
        auto state0 = loadLanes (s.airTexture[0], base), state1 = loadLanes (s.airTexture[1], base);
        const auto x = drawBipolar (randomState) * Floats (c.noiseGain);
        state0 = state0 + Floats (c.airTextureRates[0]) * (x - state0);
        state1 = state1 + (state0 - state1) * Floats (c.airTextureRates[1]);
        storeLanes (s.airTexture[0], base, state0);
        storeLanes (s.airTexture[1], base, state1);

        // The sway joins this voice's rotation with the row's shared LFO pair.
        const auto sway = r.airTexture.sinPlus (Floats (k.airTextureLfoSin[row]), Floats (k.airTextureLfoCos[row]));
        airTexture = (Floats (0.28f) * sway + Floats (0.72f)) *
                     (Floats (0.18f) * flutterNoise + Floats (0.82f) * state1) *
                     (Floats (0.26f * c.env2Amount + 0.44f) * env2Follower + Floats (0.14f)) *
                     Floats (c.airTextureLevel) * Floats (0.05f * c.airTextureColour + 0.06f);
    }

    if (c.shimmerOn)
    {
        // The shimmer shares s.wavetablePhase with the engine wavetable source, so when both run
        // the phase advances twice in one sample.
        auto wavetablePhase = voiceDouble (s.wavetablePhase);
        const auto drift =
            Floats (0.012f) * slowDrift * Floats (c.slowDriftAmount) + Floats (0.02f * slow) + Floats (1.0f);
        advanceLanes (wavetablePhase, voiceDouble (v.shimmerBase) * toDoubles (drift) * phaseScale);
        storeLanes (s.wavetablePhase, base, wavetablePhase);

        const auto morph = clamp01Lanes (Floats (0.2f) * (Floats (0.5f) * r.shimmerSway.sine + Floats (0.5f)) +
                                         Floats (0.58f * c.aether) + Floats (0.18f * c.tone) + Floats (0.12f * c.air) +
                                         Floats (0.1f * slow));
        auto value = readMorphLanes (t, wavetablePhase, morph);

        // The side reads sit ±shimmerSpread radians away, converted to cycles, and are averaged
        // with the centre read. An amount of 1 gives the plain mean of the three reads; amounts at
        // or below 0.0005 skip the side reads.
        if (c.shimmerSpreadAmount > 0.0005f)
        {
            const auto d = voiceDouble (v.shimmerSpread);
            const auto sides = morphBlendLanes (clamp01Lanes (Floats (0.08f * slow) + morph));
            const auto toCycles = broadcast (1.0 / laneTwoPi);
            const auto below = readBlendLanes (t, sides, (wavetablePhase - d) * toCycles);
            const auto above = readBlendLanes (t, sides, (wavetablePhase + d) * toCycles);
            value = value + ((below + above + value) / Floats (3.0f) - value) * Floats (c.shimmerSpreadAmount);
        }

        shimmer = Floats (c.shimmerLevel) * value * Floats (c.shimmerGain) * Floats (0.26f);
    }

    if (c.partialOn)
    {
        auto partialPhase = voiceDouble (s.partialPhase);
        const auto drift =
            Floats (0.012f) * slowDrift * Floats (c.slowDriftAmount) + Floats (0.018f * slow) + Floats (1.0f);
        advanceLanes (partialPhase, voiceDouble (v.partialBase) * toDoubles (drift) * phaseScale);
        storeLanes (s.partialPhase, base, partialPhase);

        // sin (k θ + b) for the partials and sin (k θ' + b') for their sway. The partials turn
        // by rotation, sine and cosine together, which keeps float precision whatever θ is (the
        // three-term recurrence loses it where θ nears 0 or π); the sway's step lies between
        // 0.73 and 1.04, where the three-term recurrence is well conditioned.
        Floats stepSin, stepCos;
        // The step angle is the partial phase nudged by the slow LFO. Its sine and cosine drive
        // the rotation once per partial.
        laneSinCos (toFloats (partialPhase + broadcast (0.04 * (double) slow)), stepSin, stepCos);
        const auto offsetSin = voiceFloat (v.offsetSinFloat), offsetCos = voiceFloat (v.offsetCosFloat);
        const auto turnSin = Floats ((float) k.partialOffsetSin[row]),
                   turnCos = Floats ((float) k.partialOffsetCos[row]);
        // The rotation starts at the angle offset + turn, so after partial n it holds the sine and
        // cosine of offset + turn + nθ.
        auto partialSin = offsetSin * turnCos + offsetCos * turnSin;
        auto partialCos = offsetCos * turnCos - offsetSin * turnSin;

        const auto swayTwoCos = Floats (2.0f) * r.seriesStep.cosine;
        // The sway recurrence is seeded with sin (start - step) and sin (start), so its first
        // value is sin (start + step).
        auto swayPrevious = r.seriesStart.sine * r.seriesStep.cosine - r.seriesStart.cosine * r.seriesStep.sine;
        auto swayCurrent = r.seriesStart.sine;

        const auto count = xsimd::batch_cast<float> (loadLanes (v.partialCount, base));
        const auto depth = Floats (c.partialShimmerDepth);
        auto sum = zero;
        // The loop runs to the highest count among the register's lanes, at least 2. Lanes with
        // fewer partials stop adding once the loop passes their count. partialWeights[0] is never
        // read.
        auto highest = 2;

        for (int lane = 0; lane < laneCount; ++lane)
            highest = std::max (highest, (int) v.partialCount[base + lane]);

        for (int partial = 1; partial <= highest; ++partial)
        {
            const auto turned = partialSin * stepCos + partialCos * stepSin;
            partialCos = partialCos * stepCos - partialSin * stepSin;
            partialSin = turned;
            const auto swayValue = swayTwoCos * swayCurrent - swayPrevious;
            swayPrevious = swayCurrent;
            swayCurrent = swayValue;

            const auto term = Floats (c.partialWeights[partial]) * partialSin * (swayValue * depth + Floats (1.0f));
            sum = xsimd::select (Floats ((float) partial) <= count, sum + term, sum);
        }

        // Dividing by the sum of the count's weights keeps the partial stack's scale the same,
        // whatever the count.
        sum = sum / voiceFloat (v.partialNorm);

        // Two copies offset by ±o around the phase are saturated; the amount blends the sum toward
        // the mean of those copies and the centre.
        if (c.partialChorus > 0.0005f)
        {
            const auto phase = asFloats (partialPhase);
            const auto o = Floats (0.12f) * slowDrift * Floats (c.slowDriftAmount) + Floats (0.18f * slow);
            Floats ps, pc, os, oc;
            laneSinCos (phase, ps, pc);
            smallSinCos (o, os, oc);
            const auto a = laneTanh ((Floats (0.14f) * (ps * oc + pc * os) + sum) * Floats (1.08f));
            const auto b = laneTanh ((Floats (0.14f) * (ps * oc - pc * os) + sum) * Floats (1.08f));
            sum = sum + ((a + sum + b) / Floats (3.0f) - sum) * Floats (c.partialChorus);
        }

        partials = laneTanh (Floats (1.1f) * sum) * Floats (c.partialLevel) * Floats (c.partialGain) *
                   (Floats (0.34f * c.env3Amount + 0.42f) * env3Follower + Floats (0.2f)) * Floats (0.22f);
    }

    if (c.granularOn)
    {
        // Grain position counts in grains; crossing 1 starts a new grain in those lanes.
        auto position = voiceDouble (s.grainPosition);
        position = position + broadcast (c.grainIncrement);
        r.grainWindow.advance();

        auto start0 = loadLanes (s.grainStart[0], base), start1 = loadLanes (s.grainStart[1], base);
        auto morph0 = loadLanes (s.grainMorph[0], base), morph1 = loadLanes (s.grainMorph[1], base);
        const auto boundaryLow = position.low >= Doubles (1.0), boundaryHigh = position.high >= Doubles (1.0);

        // The body runs only when some lane crosses, so most samples skip the draws and stores.
        if (xsimd::any (boundaryLow) || xsimd::any (boundaryHigh))
        {
            // The current grain becomes the previous one, fading out while the new one fades in.
            const auto boundary = toFloats (xsimd::select (boundaryLow, Doubles (1.0), Doubles (0.0)),
                                            xsimd::select (boundaryHigh, Doubles (1.0), Doubles (0.0))) != zero;
            start0 = xsimd::select (boundary, start1, start0);
            morph0 = xsimd::select (boundary, morph1, morph0);
            // Where the boundary falls, the position drops by exactly 1 and keeps its fraction
            // past the boundary.
            position = {xsimd::select (boundaryLow, position.low - Doubles (1.0), position.low),
                        xsimd::select (boundaryHigh, position.high - Doubles (1.0), position.high)};
            // Draws happen only in boundary lanes: the start first, then the morph. A draw in
            // -1..1 puts the start in 0..1.
            const auto x = drawBipolarWhere (randomState, boundary, zero);
            start1 = xsimd::select (boundary, Floats (0.5f) * x + Floats (0.5f), start1);
            const auto y = drawBipolarWhere (randomState, boundary, zero);
            morph1 = xsimd::select (
                boundary,
                clamp01Lanes (Floats (0.58f * c.aether + 0.16f * c.tone + 0.12f * c.air) + Floats (0.22f) * y), morph1);
            storeLanes (s.grainStart[0], base, start0);
            storeLanes (s.grainStart[1], base, start1);
            storeLanes (s.grainMorph[0], base, morph0);
            storeLanes (s.grainMorph[1], base, morph1);
        }

        storeLanes (s.grainPosition, base, position);

        const auto grainA = morphBlendLanes (morph0);
        const auto grainB = morphBlendLanes (morph1);
        const auto wrapped = [] (const DoubleLanes& p) { return p - floorLanes (p); };
        const auto one = broadcast (1.0);
        const auto x = position;
        const auto y = wrapped (x + broadcast (0.5));
        const auto size = broadcast ((double) c.grainSize);
        const auto jitter = toDoubles (Floats (0.1f * c.slowDriftAmount) * slowDrift + Floats (0.08f * slow));

        // Each grain's read position is its offset into the table cycle, wrapped to 0..1; grain
        // B's position runs half a grain behind grain A's.
        const auto posA = wrapped (x * size + toDoubles (start0) + jitter + one);
        const auto posB = wrapped (y * size + toDoubles (start1) - jitter + one);

        // The second grain runs half a grain behind: its window is the complement of the first.
        const auto cosine = Floats (0.5f) * r.grainWindow.cosine;
        const auto windowA = Floats (0.5f) - cosine;
        const auto windowB = Floats (0.5f) + cosine;

        auto g = (readBlendLanes (t, grainB, posB, Cycles::withinOne) * windowB +
                  readBlendLanes (t, grainA, posA, Cycles::withinOne) * windowA) *
                 Floats (0.92f);

        // The cloud reads each grain ±grainCloudOffset away and blends toward the mean of the
        // three reads, like the shimmer spread.
        if (c.granularCloud > 0.0005f)
        {
            const auto d = broadcast ((double) c.grainCloudOffset);
            const auto plus = (readBlendLanes (t, grainA, wrapped (posA + d + one), Cycles::withinOne) * windowA +
                               readBlendLanes (t, grainB, wrapped (posB + d + one), Cycles::withinOne) * windowB) *
                              Floats (0.92f);
            const auto minus = (readBlendLanes (t, grainA, wrapped (posA - d + one), Cycles::withinOne) * windowA +
                                readBlendLanes (t, grainB, wrapped (posB - d + one), Cycles::withinOne) * windowB) *
                               Floats (0.92f);
            g = g + ((minus + g + plus) / Floats (3.0f) - g) * Floats (c.granularCloud);
        }

        granular = (Floats (0.22f * c.env2Amount + 0.32f) * env2Follower + Floats (0.16f)) * Floats (c.granularLevel) *
                   g * Floats (c.granularGain) * Floats (0.3f);
    }

    if (c.airNoiseOn)
    {
        auto state0 = loadLanes (s.airNoise[0], base), state1 = loadLanes (s.airNoise[1], base);
        const auto x = drawBipolar (randomState) * Floats (c.noiseGain);
        state0 = state0 + Floats (c.airNoiseRates[0]) * (x - state0);
        // The second stage follows the draw minus the first stage, which is a high-passed
        // remainder of the noise.
        state1 = state1 + Floats (c.airNoiseRates[1]) * (x - state0 - state1);
        storeLanes (s.airNoise[0], base, state0);
        storeLanes (s.airNoise[1], base, state1);

        auto phase = voiceDouble (s.airNoisePhase);
        advanceLanes (phase, broadcast (k.airNoiseStep[row]));
        storeLanes (s.airNoisePhase, base, phase);
        // Every voice's air-noise phase takes the same step per row, so the rotation advances by
        // that row's shared sine and cosine.
        r.airNoise.advanceBy (k.airNoiseStepSin[row], k.airNoiseStepCos[row]);

        airNoise = (Floats (0.38f) * state0 + Floats (0.62f) * state1) * Floats (c.airNoiseLevel) *
                   (Floats (0.24f) * r.airNoise.sine + Floats (0.76f)) * Floats (c.airNoiseGain) * Floats (0.2f);
    }

    if (c.airDriftOn)
    {
        auto state0 = loadLanes (s.airDrift[0], base), state1 = loadLanes (s.airDrift[1], base);
        const auto x = drawBipolar (randomState) * Floats (c.noiseGain);
        state0 = state0 + Floats (c.airDriftRates[0]) * (x - state0);
        // The second stage follows a scaled copy of the first, which sets the drift's level from
        // the air and space macros.
        state1 =
            state1 + Floats (c.airDriftRates[1]) * (Floats (0.35f * c.air + 0.55f + 0.18f * c.space) * state0 - state1);
        storeLanes (s.airDrift[0], base, state0);
        storeLanes (s.airDrift[1], base, state1);

        const auto sway = r.airDrift.sinPlus (Floats (k.airDriftLfoSin[row]), Floats (k.airDriftLfoCos[row]));
        airDrift = Floats (c.airDriftLevel) * state1 * (Floats (0.26f) * sway + Floats (0.74f)) *
                   (Floats (0.3f * c.env2Amount + 0.4f) * env2Follower + Floats (0.18f)) * Floats (c.airDriftGain) *
                   Floats (0.24f);
    }

    storeLanes (s.randomState, base, randomState);

    // The air drift is not tied to the amp envelope: it carries the tail until the voice retires.
    const auto groupA = e * (partials + shimmer + granular + airNoise) + airDrift;
    const auto groupB = e * (Floats (0.82f) * harmonic + sub + Floats (0.68f) * flutter) + aura + glow + airTexture;

    // limiter = 1 / (1 + limiterScale (0.74 |A| + 0.62 |B|)), held to 0.48..1. For example, scale
    // 0.2 with |A| = 1 and |B| = 0 gives about 0.871.
    const auto limiter =
        limitLanes (0.48f, 1.0f,
                    Floats (1.0f) / ((Floats (0.74f) * xsimd::abs (groupA) + Floats (0.62f) * xsimd::abs (groupB)) *
                                         Floats (c.limiterScale) +
                                     Floats (1.0f)));
    const auto mix = (groupB + groupA) * limiter;

    // Orvast mode takes the mix as it is; the normal mode follows it by textureSmoothing each
    // sample.
    if (c.orvastMode)
    {
        storeLanes (s.textureSum, base, mix);
    }
    else
    {
        const auto sum = voiceFloat (s.textureSum);
        storeLanes (s.textureSum, base, sum + (mix - sum) * Floats (c.textureSmoothing));
    }

    return wobbleFactor;
}

//==============================================================================
inline void LaneGroupRenderer::renderSample (int row) noexcept
{
    // sounding gates only the output at the end; every lane's state steps, sounding or not.
    const auto sounding = loadLanes (k.sounding[row], base) != Floats (0.0f);
    const auto gateOn = voiceFloat (v.gate) != Floats (0.0f);
    // The generator state is stored before renderTextureLayers, which loads it afresh, so one
    // sample's draws chain through both methods.
    auto randomState = loadLanes (s.randomState, base);

    // Slow-drift walk, then the gate followers.
    if (c.slowDriftOn)
    {
        auto drift = voiceFloat (s.slowDrift), target = voiceFloat (s.slowDriftTarget);
        // A new slow-drift target is drawn only where the walk is within 0.015 of its target;
        // elsewhere the target is kept.
        target = drawBipolarWhere (randomState, xsimd::abs (target - drift) < Floats (0.015f), target);
        drift = drift + (target - drift) * Floats (c.slowDriftStep);
        storeLanes (s.slowDrift, base, drift);
        storeLanes (s.slowDriftTarget, base, target);
    }

    {
        auto f2 = voiceFloat (s.env2Follower), f3 = voiceFloat (s.env3Follower);
        const auto rate2 = Floats (c.env2FollowerRate), rate3 = Floats (c.env3FollowerRate);
        // While the gate is on, each follower rises toward 1 at its rate. After release it falls
        // toward 0 at 0.22 (env2) or 0.16 (env3) of that rate.
        f2 = xsimd::select (gateOn, f2 + (Floats (1.0f) - f2) * rate2,
                            f2 + (Floats (0.0f) - f2) * Floats (0.22f) * rate2);
        f3 = xsimd::select (gateOn, f3 + (Floats (1.0f) - f3) * rate3,
                            f3 + (Floats (0.0f) - f3) * Floats (0.16f) * rate3);
        storeLanes (s.env2Follower, base, f2);
        storeLanes (s.env3Follower, base, f3);
    }

    const auto ampValue = loadLanes (k.amp[row], base);
    const auto env2Value = loadLanes (k.env2[row], base);
    const auto env3Value = loadLanes (k.env3[row], base);

    // The smoothed third envelope, then the two random walks.
    {
        auto smoothed = voiceFloat (s.env3Smoothed);
        // The smoothed envelope rises at env3Rise and falls at env3Fall, chosen lane by lane.
        smoothed = smoothed + (env3Value - smoothed) *
                                  xsimd::select (env3Value >= smoothed, Floats (c.env3Rise), Floats (c.env3Fall));
        storeLanes (s.env3Smoothed, base, smoothed);

        auto a = voiceFloat (s.driftA), aTarget = voiceFloat (s.driftATarget);
        auto b = voiceFloat (s.driftB), bTarget = voiceFloat (s.driftBTarget);
        // Target A is drawn before target B, each only where its walk is within 0.02 of its
        // target.
        aTarget = drawBipolarWhere (randomState, xsimd::abs (aTarget - a) < Floats (0.02f), aTarget);
        bTarget = drawBipolarWhere (randomState, xsimd::abs (bTarget - b) < Floats (0.02f), bTarget);
        const auto step = Floats (c.driftStep);
        a = a + (aTarget - a) * step;
        b = b + (bTarget - b) * step;
        storeLanes (s.driftA, base, a);
        storeLanes (s.driftATarget, base, aTarget);
        storeLanes (s.driftB, base, b);
        storeLanes (s.driftBTarget, base, bTarget);
    }

    storeLanes (s.randomState, base, randomState);

    // Core: the oscillator mix, or under load one plain sine.
    Floats h;

    // Economy mode skips the control tick, so the increments, cutoff and filter coefficients keep
    // their last values. It also drops the noise but keeps the hiss.
    if (c.economy)
    {
        auto core = voiceDouble (s.corePhase);
        advanceLanes (core, voiceDouble (v.coreIncrement));
        storeLanes (s.corePhase, base, core);
        h = Floats (0.42f) * laneSin (asFloats (core));
    }
    else
    {
        const auto position = chunkStart + row;

        // The normal mode ticks on even stretch positions: chunkStart 32 with row 1 is position
        // 33, which skips the tick. Orvast mode ticks every sample.
        if (c.orvastMode || (position % 2) == 0)
            runControlTick (row, env2Value);

        // The patch width, plus 0.25 × depth × LFO for each enabled LFO; it is clamped to
        // 0.05..0.95 when used.
        auto widthTarget = c.pulseWidth;

        if (c.pulseWidthModulation)
        {
            if (c.lfo1PulseWidth)
                widthTarget += k.lfo1Value[row] * c.lfo1Depth * 0.25f;
            if (c.lfo2PulseWidth)
                widthTarget += k.lfo2Value[row] * c.lfo2Depth * 0.25f;
        }

        const auto o1 = c.copyMajor ? renderCopies (0, widthTarget) : renderOscillator (0, Floats (widthTarget));
        const auto o2 = c.copyMajor ? renderCopies (1, widthTarget) : renderOscillator (1, Floats (widthTarget));
        // oscMix 0 is all oscillator 1 and 1 is all oscillator 2.
        h = (Floats (c.oscMix) * o2 + Floats (1.0f - c.oscMix) * o1) * Floats (0.85f);
    }

    // Orvast mode skips the engine layers and passes the core on.
    const auto engine = c.orvastMode ? h : renderEngineLayers (row, h);
    const auto noise = c.economy ? Floats (0.0f) : Floats (0.09f) * loadLanes (k.noise[row], base);
    const auto hiss = loadLanes (k.hiss[row], base);

    // Drive.
    const auto driven = (engine + noise + hiss) * Floats (0.75f);
    // driveTanh scales the tanh's output, and driveNorm 0 leaves the driven signal unchanged.
    const auto x = driven + (laneTanh (Floats (c.driveK) * driven) / Floats (c.driveTanh) - driven) * Floats (0.65f) *
                                Floats (c.driveNorm);
    const auto y = c.filtersOn ? processFilters (row, x, env2Value) : x;

    // The amplitude stage, the envelopes and the voice's end were worked out before the lanes.
    const auto level = loadLanes (k.level[row], base);

    // The texture layers run after the filters and before the level, so the wobble and textureSum
    // used below are this sample's.
    const auto wobble = renderTextureLayers (row, ampValue);

    auto startRamp = voiceFloat (s.startRamp);
    // The start ramp rises by startRampStep each sample and stays at 1.
    startRamp = clamp01Lanes (startRamp + Floats (c.startRampStep));
    storeLanes (s.startRamp, base, startRamp);

    const auto textureSum = voiceFloat (s.textureSum);
    // Economy mode uses 0.92 of the filtered core and leaves out the wobble and textureSum, though
    // the layers still ran.
    auto voiceSignal = c.economy ? Floats (0.92f) * y : wobble * y + textureSum;
    voiceSignal = voiceSignal * level;

    if (c.breathe)
    {
        const auto sway = voiceDouble (v.breatheCos) * broadcast (k.breatheLfoSin[row]) +
                          voiceDouble (v.breatheSin) * broadcast (k.breatheLfoCos[row]);
        // With the sway within ±1, the breathe factor stays within 0.82..1.
        voiceSignal = voiceSignal * (Floats (0.91f) + Floats (0.09f) * toFloats (sway));
    }

    voiceSignal = startRamp * voiceSignal;

    auto stealOffset = voiceFloat (s.stealOffset);
    // The steal offset is added and decays by stealDecay each sample. Once its magnitude falls to
    // 1e-6 or below, it is neither added nor decayed.
    const auto stealing = xsimd::abs (stealOffset) > Floats (0.000001f);
    voiceSignal = xsimd::select (stealing, voiceSignal + stealOffset, voiceSignal);
    stealOffset = xsimd::select (stealing, stealOffset * Floats (c.stealDecay), stealOffset);
    storeLanes (s.stealOffset, base, stealOffset);

    // DC blocker.
    const auto dcInput = voiceFloat (s.dcInput), dcOutput = voiceFloat (s.dcOutput);
    // A one-pole DC blocker: d = x - previous x + pole × previous d.
    const auto d = voiceSignal - dcInput + Floats (c.dcBlockerPole) * dcOutput;
    storeLanes (s.dcInput, base, voiceSignal);
    storeLanes (s.dcOutput, base, d);

    // Equal-power pan.
    const auto panSway = toFloats (voiceDouble (v.panSeedSin) * broadcast (k.panLfoCos[row]) +
                                   voiceDouble (v.panSeedCos) * broadcast (k.panLfoSin[row]));
    // The target comes from the voice's seed and offset spread by width, plus drift sway and slow
    // drift, held to ±0.86.
    const auto panTarget =
        limitLanes (-0.86f, 0.86f,
                    Floats (0.18f * c.drift) * panSway +
                        (voiceFloat (v.spreadSeed) + voiceFloat (v.panOffset)) * Floats (0.56f * c.width + 0.16f) +
                        Floats (0.08f) * voiceFloat (s.slowDrift) * Floats (c.slowDriftAmount));
    auto pan = voiceFloat (s.pan);
    pan = pan + (panTarget - pan) * Floats (c.panRate);
    storeLanes (s.pan, base, pan);
    // Equal-power gains: pan 0 gives 0.707 on both sides, and pan 0.86 gives about 0.265 left and
    // 0.964 right.
    const auto gainLeft = xsimd::sqrt ((Floats (1.0f) - pan) * Floats (0.5f));
    const auto gainRight = xsimd::sqrt ((Floats (1.0f) + pan) * Floats (0.5f));

    // Side signal.
    const auto slow = k.slowLfoOut[row];
    // In orvast mode the side signal follows the filtered core; in the normal mode it mostly
    // follows textureSum.
    const auto sideBase =
        c.orvastMode ? Floats (0.1f * slow) * y : Floats (0.95f) * textureSum + Floats (0.06f * slow) * y;
    const auto sideTarget = Floats (c.sideScale) * level * sideBase * startRamp;
    auto side = voiceFloat (s.sideSignal);
    side = side + (sideTarget - side) * Floats (c.sideRate);
    storeLanes (s.sideSignal, base, side);

    const auto gain = Floats (c.voiceGain);
    // Lanes that do not sound write 0, though their state has advanced. The side signal is added
    // on the left and subtracted on the right.
    storeLanes (out.left[row], base, xsimd::select (sounding, gain * (d * gainLeft + side), Floats (0.0f)));
    storeLanes (out.right[row], base, xsimd::select (sounding, gain * (d * gainRight - side), Floats (0.0f)));
}

/** Renders one chunk for every lane, one register of voices at a time. */
inline void renderVoiceLanes (const LaneRenderJob& job) noexcept
{
    // One renderer per register renders every row before the next register starts. The last
    // register may hold fewer than laneCount voices.
    for (int first = 0; first < job.numLanes; first += laneCount)
    {
        LaneGroupRenderer group (job, first);

        for (int row = 0; row < job.numSamples; ++row)
            group.renderSample (row);
    }
}
} // namespace
