/*
 * Renders voices sample by sample, one register of lanes at a time. renderVoiceLanes builds a
 * LaneGroupRenderer for each group of laneCount lanes and calls renderSample for every row.
 * renderSample advances the random walks and followers, then runs the control tick, oscillators,
 * layers, drive, filters, steal fade, DC blocker, pan and side signal before writing left and
 * right. Lane state lives in s, per-stretch voice constants in v, per-row shared values in k and
 * stretch-wide settings in c. State that changes is stored back to s within each sample, so the
 * next row reads it.
 */
#pragma once

/*  The voice renderer: every active voice's per-sample steps, one register of voices at a
    time (engine/voice/LaneGroupRenderer.h), the steps of each kind beside the other units of
    that kind. Only the lane kernels include this (see LaneArch.h).
*/

#include "engine/filters/LaneVoiceFilters.h"
#include "engine/layers/LaneEngineLayers.h"
#include "engine/layers/LaneTextureLayers.h"
#include "engine/oscillators/LaneOscillators.h"
#include "engine/voice/VoicePanLaw.h"

namespace
{
//==============================================================================
inline void LaneGroupRenderer::startRotations() noexcept
{
    // Each rotation starts at a multiple of a base phase plus an offset from the voice's seed, and
    // steps at the same multiple of that base's step, so it stays locked to the base for the
    // stretch. Flutter, for example, turns at 0.43× the wobble and starts 2 rad ahead of 0.43 ×
    // its phase.
    const auto seed = toDoubles (voiceFloat (v.spreadSeed));
    const auto wobblePhase = voiceDouble (s.wobblePhase);
    // With wobble off the step is 0, so wobble, flutter, air texture and air drift hold still for
    // the stretch.
    const auto wobbleStep = c.wobbleMoves ? voiceDouble (v.wobbleIncrement) : broadcast (0.0);
    const auto wobbleStepFloat = toFloats (wobbleStep);

    r.wobble.start (toFloats (seed + wobblePhase), wobbleStepFloat);
    r.flutter.start (toFloats (broadcast (0.43) * wobblePhase + broadcast (2.0)),
                     toFloats (broadcast (0.43) * wobbleStep));
    r.airTexture.start (toFloats (broadcast (2.1) * seed + broadcast (0.47) * wobblePhase),
                        toFloats (broadcast (0.47) * wobbleStep));

    // Also kept in r. The rate is 0.33 at motion 0 and 0.51 at motion 1.
    const auto airDriftRate = r.airDriftRate = (double) (0.18f * c.motion + 0.33f);
    r.airDrift.start (toFloats (broadcast (airDriftRate) * wobblePhase + broadcast (3.1) * seed),
                      toFloats (broadcast (airDriftRate) * wobbleStep));

    // The glow partial turns at the glow phase's own step.
    r.glowPartial.start (asFloats (voiceDouble (s.glowPhase)), toFloats (voiceDouble (v.glowIncrement)));

    // Glow sway, shimmer sway and both series rotations follow the aura LFO. loadVoice sets its
    // step to 0 where the aura does not run, which freezes them.
    const auto auraLfoPhase = voiceDouble (s.auraLfoPhase);
    const auto auraStep = voiceDouble (v.auraLfoIncrement);
    const auto glowRate = r.glowSwayRate = (double) (0.22f * c.internalMotion2 + 0.34f);
    r.glowSway.start (toFloats (broadcast (glowRate) * auraLfoPhase + broadcast (1.7) * seed),
                      toFloats (broadcast (glowRate) * auraStep));
    const auto shimmerRate = r.shimmerSwayRate = (double) (0.45f * c.internalMotion2 + 0.7f);
    r.shimmerSway.start (toFloats (broadcast (shimmerRate) * auraLfoPhase + broadcast (1.5) * seed),
                         toFloats (broadcast (shimmerRate) * auraStep));
    r.seriesStep.start (toFloats (broadcast (0.05) * auraLfoPhase + broadcast (0.73)),
                        toFloats (broadcast (0.05) * auraStep));
    r.seriesStart.start (toFloats (broadcast (0.25) * auraLfoPhase + broadcast (1.2) * seed),
                         toFloats (broadcast (0.25) * auraStep));

    // Air noise gets only a start angle; its step is 0.
    r.airNoise.start (toFloats (broadcast (2.4) * seed + voiceDouble (s.airNoisePhase)), Floats (0.0f));
    // grainPosition is a fraction of a turn, so 2π times it gives the window's angle. Every lane
    // steps by the same 2π × grainIncrement.
    r.grainWindow.start (toFloats (broadcast (laneTwoPi) * voiceDouble (s.grainPosition)),
                         Floats ((float) (laneTwoPi * c.grainIncrement)));
}

//==============================================================================
/** Pitch, the unison steps, and the cutoff and resonance with their filters' coefficients. */
inline void LaneGroupRenderer::runControlTick (int row, Floats env2Value) noexcept
{
    // Shared modulator values for this row, the same for every lane.
    const auto lfo1 = k.lfo1Value[row], lfo2 = k.lfo2Value[row], lfo3 = k.lfo3Out[row], slow = k.slowLfoOut[row];
    const auto e3 = clamp01 (voiceFloat (s.env3Smoothed));

    // Pitch offset in semitones.
    auto p1 = Floats (0.0f);

    // LFO 1's pitch depth grows by up to 45% with the smoothed third envelope and is capped at
    // 1.2, then multiplied by lfo1 and 0.08.
    if (c.lfo1Pitch)
        p1 = limit (0.0f, 1.2f, (Floats (0.45f) * e3 + Floats (1.0f)) * Floats (c.lfo1Depth)) * Floats (lfo1) *
             Floats (0.08f);

    const auto p2 = c.lfo2Pitch ? lfo2 * c.lfo2Depth * 0.06f : 0.0f;
    // The sum is clamped to ±0.055 semitones, whatever the terms add up to.
    const auto pitch = limit (-0.055f, 0.055f,
                                   Floats ((0.007f * c.aether + 0.005f + 0.004f * c.motionSoft) * lfo3) + p1 +
                                       Floats (p2) + Floats ((0.055f * c.motionMod + 0.045f) * slow));

    // Unison steps: each copy's spread ratio is fixed for the stretch.
    const auto voiceRatio = toDoubles (
        laneExp2Rounded ((voiceFloat (v.detuneCents) / Floats (100.0f) + Floats (c.fine) + pitch) / Floats (12.0f)));
    // The semitone offset becomes a ratio, 2^((cents/100 + fine + pitch)/12); 5 cents of detune
    // with no other offset gives about 1.0029. The result is each lane's step before the unison
    // spread.
    const auto baseIncrement = voiceRatio * voiceDouble (s.frequency) * broadcast (c.phaseScale);

    // In copy-major layout each voice's copies fill copyRegisters registers of their own, so steps
    // are worked out voice by voice, for the usedLanes voices only.
    if (c.copyMajor)
    {
        alignas (64) double voiceIncrements[laneCount];
        // Spilled to memory so that one voice's step can be read as a scalar.
        storeLanes (voiceIncrements, 0, baseIncrement);

        for (int lane = 0; lane < usedLanes; ++lane)
        {
            const auto slot = oscillatorSlot (true, 0, base + lane);

            for (int j = 0; j < copyRegisters; ++j)
            {
                const auto at = slot + j * laneCount;
                const auto increment = loadLanes (c.spreadRatios, j * laneCount) * broadcast (voiceIncrements[lane]);
                const auto increment2 = increment * broadcast (c.osc2ToneRatio);

                // When some copies are off, copyOn[j] keeps those slots' previous steps instead of
                // writing new ones.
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
        // In voice-major layout one register per copy holds that copy for every voice in the
        // group, so one multiply by the copy's spread ratio covers them all. Only the first
        // c.unison copies are updated.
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
    // The cutoff target is a product of several factors. They are the patch cutoff with macro and
    // modulator movement, key tracking, the filter envelope (up to 1 + 4 × amount at full
    // envelope), the voice's cutoff variation and the env2 follower's lift.
    auto x = Floats (c.cutMacro * c.patchCutoff * cutoffMovement (lfo2, k.rnd2Out[row])) * voiceFloat (v.keyTrackRatio) *
             (Floats (4.0f) * env2Value * Floats (c.filterEnvAmount) + Floats (1.0f)) *
             (Floats (1.0f) + voiceFloat (v.cutoffVariation)) *
             (Floats ((0.18f * c.tone + 0.18f + 0.08f * c.air) * c.env2Amount) * voiceFloat (s.env2Follower) +
              Floats (1.0f));

    // Velocity multiplies in only when its amount is positive, giving up to 1 + 3 × amount at full
    // velocity.
    if (c.velocityToFilter > 0.0f)
        x = x * (Floats (3.0f * c.velocityToFilter) * velocity + Floats (1.0f));

    x = x * ((Floats (0.06f) * e3 + Floats (1.0f) + Floats (0.06f * k.rnd1Out[row])) *
             (Floats (0.3f * c.aether) * velocity + Floats (1.0f)));

    // Offsets are a fraction added to 1. The slow LFO always contributes, each LFO adds its share
    // when routed to cutoff, and outside orvast mode so do the third LFO and the slow drift walk.
    auto offset = (0.24f * c.motionMod + 0.18f) * slow;

    if (c.lfo1Cutoff)
        offset += 0.8f * lfo1 * c.lfo1Depth;

    if (c.lfo2Cutoff)
        offset += 0.8f * lfo2 * c.lfo2Depth;

    auto offsets = Floats (offset);

    if (!c.orvastMode)
        offsets = offsets + (Floats (0.09f * lfo3 * c.internalMotion1) +
                             Floats (0.08f) * voiceFloat (s.slowDrift) * Floats (c.slowDriftAmount));

    if (c.breathe)
    {
        // sin (spreadSeed + 0.52 × slow LFO phase) from the sines and cosines of both parts.
        const auto seedSin = voiceDouble (v.seedSin), seedCos = voiceDouble (v.seedCos);
        const auto sway = seedSin * broadcast (k.cutoffLfoCos[row]) + seedCos * broadcast (k.cutoffLfoSin[row]);
        offsets = offsets + Floats (0.08f) * toFloats (sway);
    }

    // Clamped to -0.55..0.85, so the target stays between 0.45× and 1.85× of x before the
    // audio-range limit.
    offsets = limit (-0.55f, 0.85f, offsets);
    const auto cutoffTarget = limitToAudioRange ((Floats (1.0f) + offsets) * x);

    auto cutoff = voiceFloat (s.cutoff);
    auto resonance = voiceFloat (s.resonance);
    // One-pole glide toward the target. Resonance glides toward the row's shared target and stays
    // within 0.01..rMax.
    cutoff = limitToAudioRange (cutoff + (cutoffTarget - cutoff) * Floats (c.cutoffSmoothing));
    resonance = limit (0.01f, c.rMax,
                            resonance + (Floats (k.resonanceTarget[row]) - resonance) * Floats (c.cutoffSmoothing));
    storeLanes (s.cutoff, base, cutoff);
    storeLanes (s.resonance, base, resonance);

    // Filter 1's coefficients only where it is heard; the normal mode sets filter 2 per sample.
    const auto filterCutoff = limitFilterCutoff (cutoff, c.filterCutoffFloor, c.filterCutoffCeiling);
    // Filter 1's coefficients are set only for filter model 0 in orvast mode, or filter1Mode 1
    // otherwise. Filter 2 gets these coefficients here only for orvast model 0 at slope 1.
    const auto filter1Heard = c.orvastMode ? c.filterModel == 0 : c.filter1Mode == 1;

    if (filter1Heard)
        setFilterLanes (s, 0, base, filterCutoff, resonance, c.piOverSampleRate);

    if (c.orvastMode && c.filterModel == 0 && c.filterSlope == 1)
        setFilterLanes (s, 1, base, filterCutoff, resonance, c.piOverSampleRate);
}

//==============================================================================
inline void LaneGroupRenderer::renderSample (int row) noexcept
{
    // Lanes that are not sounding still run every step below, but write 0 to both outputs.
    const auto sounding = loadLanes (k.sounding[row], base) != Floats (0.0f);
    const auto gateOn = voiceFloat (v.gate) != Floats (0.0f);
    // One random state per lane is threaded through each draw below in a fixed order and stored
    // once after the last. Reordering the draws changes the sequence each walk gets.
    auto randomState = loadLanes (s.randomState, base);

    // Slow-drift walk, then the gate followers.
    if (c.slowDriftOn)
    {
        auto drift = voiceFloat (s.slowDrift), target = voiceFloat (s.slowDriftTarget);
        // A new target is drawn only in lanes where the walk has come within 0.015 of it; other
        // lanes keep their target.
        target = drawBipolarWhere (randomState, xsimd::abs (target - drift) < Floats (0.015f), target);
        drift = drift + (target - drift) * Floats (c.slowDriftStep);
        storeLanes (s.slowDrift, base, drift);
        storeLanes (s.slowDriftTarget, base, target);
    }

    {
        auto f2 = voiceFloat (s.env2Follower), f3 = voiceFloat (s.env3Follower);
        const auto rate2 = Floats (c.env2FollowerRate), rate3 = Floats (c.env3FollowerRate);
        // Followers rise toward 1 while the gate is open and fall toward 0 when it closes, at 0.22
        // of the rise rate for env2 and 0.16 for env3.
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
        // Rises at env3Rise and falls at env3Fall, chosen per lane by whether the envelope is
        // above the smoothed value.
        smoothed = smoothed + (env3Value - smoothed) *
                                  xsimd::select (env3Value >= smoothed, Floats (c.env3Rise), Floats (c.env3Fall));
        storeLanes (s.env3Smoothed, base, smoothed);

        auto a = voiceFloat (s.driftA), aTarget = voiceFloat (s.driftATarget);
        auto b = voiceFloat (s.driftB), bTarget = voiceFloat (s.driftBTarget);
        // The two walks redraw when within 0.02 of their targets and share driftStep.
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

    // Economy mode skips the control tick and the oscillators, so unison steps, cutoff and filter
    // coefficients keep their last values. The core sine stands in at 0.42.
    if (c.economy)
    {
        auto core = voiceDouble (s.corePhase);
        advanceLanes (core, voiceDouble (v.coreIncrement));
        storeLanes (s.corePhase, base, core);
        h = Floats (0.42f) * laneSin (asFloats (core));
    }
    else
    {
        // Uses the parity of the absolute sample position, so the every-other-sample control tick
        // stays on the same samples across chunk boundaries. Orvast mode runs it every sample.
        const auto position = chunkStart + row;

        if (c.orvastMode || (position % 2) == 0)
            runControlTick (row, env2Value);

        // Each routed LFO adds its value × its depth × 0.25 to the pulse width.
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
        // Crossfade by oscMix, then scale by 0.85. For example, oscMix 0.25 gives 0.6375 × o1 +
        // 0.2125 × o2.
        h = (Floats (c.oscMix) * o2 + Floats (1.0f - c.oscMix) * o1) * Floats (0.85f);
    }

    // Orvast mode bypasses the engine layers and uses the oscillator mix directly.
    const auto engine = c.orvastMode ? h : renderEngineLayers (row, h);
    const auto noise = c.economy ? Floats (0.0f) : Floats (0.09f) * loadLanes (k.noise[row], base);
    const auto hiss = loadLanes (k.hiss[row], base);

    // Drive.
    const auto x = driveVoice (engine + noise + hiss, c.driveK, c.driveTanh, c.driveNorm);
    // With filters off, the driven signal passes on unfiltered.
    const auto y = c.filtersOn ? processFilters (row, x, env2Value) : x;

    // The amplitude stage, the envelopes and the voice's end were worked out before the lanes.
    const auto level = loadLanes (k.level[row], base);

    const auto wobble = renderTextureLayers (row, ampValue);

    auto startRamp = voiceFloat (s.startRamp);
    // Climbs by startRampStep each sample up to 1, and scales the voice's signal and side target.
    startRamp = clamp01 (startRamp + Floats (c.startRampStep));
    storeLanes (s.startRamp, base, startRamp);

    const auto textureSum = voiceFloat (s.textureSum);
    // Economy mode leaves out the texture layers' wobble and sum.
    auto voiceSignal = c.economy ? Floats (0.92f) * y : wobble * y + textureSum;
    voiceSignal = voiceSignal * level;

    if (c.breathe)
    {
        const auto sway = voiceDouble (v.breatheCos) * broadcast (k.breatheLfoSin[row]) +
                          voiceDouble (v.breatheSin) * broadcast (k.breatheLfoCos[row]);
        // The sway is the sine of the breathe angle plus the LFO angle, in -1..1, so the level
        // moves between 0.82 and 1.0.
        voiceSignal = voiceSignal * (Floats (0.91f) + Floats (0.09f) * toFloats (sway));
    }

    voiceSignal = startRamp * voiceSignal;

    auto stealOffset = voiceFloat (s.stealOffset);
    // The stolen voice's last output is added and decays by stealDecay each sample. Once its size
    // is 1e-6 or less it is neither added nor decayed further.
    const auto stealing = xsimd::abs (stealOffset) > Floats (0.000001f);
    voiceSignal = xsimd::select (stealing, voiceSignal + stealOffset, voiceSignal);
    stealOffset = xsimd::select (stealing, stealOffset * Floats (c.stealDecay), stealOffset);
    storeLanes (s.stealOffset, base, stealOffset);

    // DC blocker.
    auto dcInput = voiceFloat (s.dcInput), dcOutput = voiceFloat (s.dcOutput);
    // blockDc updates dcInput and dcOutput in place; both go back to s for the next sample.
    const auto d = blockDc (voiceSignal, dcInput, dcOutput, c.dcBlockerPole);
    storeLanes (s.dcInput, base, dcInput);
    storeLanes (s.dcOutput, base, dcOutput);

    // Equal-power pan.
    const auto panSway = toFloats (voiceDouble (v.panSeedSin) * broadcast (k.panLfoCos[row]) +
                                   voiceDouble (v.panSeedCos) * broadcast (k.panLfoSin[row]));
    const auto target = panTarget (panSway, voiceFloat (v.spreadSeed) + voiceFloat (v.panOffset),
                                   voiceFloat (s.slowDrift), c.drift, c.width, c.slowDriftAmount);
    auto pan = voiceFloat (s.pan);
    // One-pole glide at panRate toward the target; the equal-power gains come from the smoothed
    // pan.
    pan = pan + (target - pan) * Floats (c.panRate);
    storeLanes (s.pan, base, pan);
    Floats gainLeft, gainRight;
    equalPowerGains (pan, gainLeft, gainRight);

    // Side signal.
    const auto sideBase = sideSignalBase (c.orvastMode, y, textureSum, k.slowLfoOut[row]);
    // The side signal follows its target through a one-pole at sideRate. It is added to the left
    // channel and subtracted from the right.
    const auto sideTarget = Floats (c.sideScale) * level * sideBase * startRamp;
    auto side = voiceFloat (s.sideSignal);
    side = side + (sideTarget - side) * Floats (c.sideRate);
    storeLanes (s.sideSignal, base, side);

    const auto gain = Floats (c.voiceGain);
    // Both channels are scaled by voiceGain and written at this group's lanes for the row.
    storeLanes (out.left[row], base, xsimd::select (sounding, gain * (d * gainLeft + side), Floats (0.0f)));
    storeLanes (out.right[row], base, xsimd::select (sounding, gain * (d * gainRight - side), Floats (0.0f)));
}

/** Renders one chunk for every lane, one register of voices at a time. */
inline void renderVoiceLanes (const LaneRenderJob& job) noexcept
{
    // Groups start every laneCount lanes from lane 0; for example, numLanes 10 with laneCount 4
    // gives groups at 0, 4 and 8. Each group renders all rows before the next one starts.
    for (int first = 0; first < job.numLanes; first += laneCount)
    {
        LaneGroupRenderer group (job, first);

        for (int row = 0; row < job.numSamples; ++row)
            group.renderSample (row);
    }
}
} // namespace
