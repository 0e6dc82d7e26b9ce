/*
 * Moves voices between the per-voice records and the lane arrays the SIMD renderer steps.
 * loadVoice copies a voice's running state into one lane and works out that lane's per-stretch
 * constants. storeVoice copies the state back once the stretch is rendered, and fillUnusedLanes
 * pads the register past the last voice. Loading and storing share transferVoiceState, which walks
 * every carried field once and lets a lambda pick the direction, so a field added there travels
 * both ways. The two filters go through their accessors separately, and a voice's lane and
 * copyMajor flag must match between its load and its store.
 */
#include "engine/voice/LaneVoiceTransfer.h"

#include "engine/Phase.h"
#include "engine/layers/TextureGates.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/oscillators/WaveShapes.h"
#include "engine/voice/VoicePool.h"

#include <algorithm>
#include <cmath>

namespace
{
// Used for the sub step, which advances by π rather than 2π per cycle of the note.
constexpr double pi = juce::MathConstants<double>::pi;

// Lane code for a filter type: bandpass is 1, highpass is 2, and lowpass or any other type is 0.
// storeVoice maps the code back through the same order.
int typeIndex (VoiceFilter::Type type) noexcept
{
    return type == VoiceFilter::Type::bandpass ? 1 : (type == VoiceFilter::Type::highpass ? 2 : 0);
}

/** Every field a voice keeps that the lanes carry from one stretch to the next, handed to
    `move` as (lane field, voice field): loading and storing take one list, so that neither
    can forget a field the other carries. */
template <typename LaneState, typename Voice, typename Move>
void transferVoiceState (LaneState& s, Voice& voice, bool copyMajor, int lane, Move&& move) noexcept
{
    const auto l = (size_t) lane;

    // Unison copies go through oscillatorSlot, which places copy j of this lane's voice according
    // to the layout; every other field sits at index lane. All laneUnisonCount slots are moved,
    // whatever the patch's unison count.
    for (int j = 0; j < laneUnisonCount; ++j)
    {
        const auto slot = (size_t) oscillatorSlot (copyMajor, j, lane);
        move (s.osc1Phase[slot], voice.osc1Phases[(size_t) j]);
        move (s.osc1Increment[slot], voice.osc1Increments[(size_t) j]);
        move (s.osc2Phase[slot], voice.osc2Phases[(size_t) j]);
        move (s.osc2Increment[slot], voice.osc2Increments[(size_t) j]);
    }

    move (s.corePhase[l], voice.corePhase);
    move (s.glowPhase[l], voice.glowPhase);
    move (s.harmonicPhase[l], voice.harmonicPhase);
    move (s.subPhase[l], voice.subPhase);
    move (s.wavetablePhase[l], voice.wavetablePhase);
    move (s.partialPhase[l], voice.partialPhase);
    move (s.auraPhase[l], voice.auraPhase);
    move (s.auraLfoPhase[l], voice.auraLfoPhase);

    for (int i = 0; i < 3; ++i)
        move (s.sinePhase[i][l], voice.sinePhases[(size_t) i]);

    move (s.detunedPhase[l], voice.detunedPhase);
    move (s.wobblePhase[l], voice.wobblePhase);
    move (s.airNoisePhase[l], voice.airNoisePhase);
    move (s.grainPosition[l], voice.grainPosition);
    move (s.randomState[l], voice.randomState);
    move (s.pulseWidth[l], voice.pulseWidth);
    move (s.flutterNoise[l], voice.flutterNoise);

    for (int i = 0; i < 2; ++i)
    {
        move (s.airTexture[i][l], voice.airTextureState[(size_t) i]);
        move (s.airNoise[i][l], voice.airNoiseState[(size_t) i]);
        move (s.airDrift[i][l], voice.airDriftState[(size_t) i]);
        move (s.grainStart[i][l], voice.grainStarts[(size_t) i]);
        move (s.grainMorph[i][l], voice.grainMorphs[(size_t) i]);
    }

    move (s.driftA[l], voice.driftA);
    move (s.driftATarget[l], voice.driftATarget);
    move (s.driftB[l], voice.driftB);
    move (s.driftBTarget[l], voice.driftBTarget);
    move (s.slowDrift[l], voice.slowDrift);
    move (s.slowDriftTarget[l], voice.slowDriftTarget);
    move (s.cutoff[l], voice.cutoff);
    move (s.resonance[l], voice.resonance);
    move (s.env2Follower[l], voice.env2Follower);
    move (s.env3Follower[l], voice.env3Follower);
    move (s.env3Smoothed[l], voice.env3Smoothed);
    move (s.startRamp[l], voice.startRamp);
    move (s.stealOffset[l], voice.stealOffset);
    move (s.sideSignal[l], voice.sideSignal);
    move (s.pan[l], voice.pan);
    move (s.textureSum[l], voice.textureSum);
    move (s.dcInput[l], voice.dcInput);
    move (s.dcOutput[l], voice.dcOutput);

    for (int i = 0; i < 4; ++i)
        move (s.ladder[i][l], voice.ladderStages[(size_t) i]);

    for (int i = 0; i < 5; ++i)
        move (s.ripple[i][l], voice.rippleStates[(size_t) i]);
}


// Copies lane from-1 into lanes from..to-1. For example, from 5 and to 8 gives lanes 5, 6 and 7
// the value of lane 4. Needs from ≥ 1, which fillUnusedLanes checks.
template <typename T, size_t N>
void fillTail (T (&values)[N], int from, int to) noexcept
{
    for (int lane = from; lane < to; ++lane)
        values[lane] = values[from - 1];
}

// Same as above, for each row of a per-lane table such as the three sine phases or the ladder's
// four stages.
template <typename T, size_t M, size_t N>
void fillTail (T (&values)[M][N], int from, int to) noexcept
{
    for (auto& row : values)
        for (int lane = from; lane < to; ++lane)
            row[lane] = row[from - 1];
}

// Voice-major oscillator slots only: for each copy j, the spare lanes take that copy's value from
// the last voice.
void fillCopyTail (double (&values)[laneUnisonCount * laneVoiceCount], int from, int to) noexcept
{
    for (int j = 0; j < laneUnisonCount; ++j)
        for (int lane = from; lane < to; ++lane)
            values[oscillatorSlot (false, j, lane)] = values[oscillatorSlot (false, j, from - 1)];
}
} // namespace

void loadVoice (VoiceLaneState& s, LaneVoiceConstants& v, int lane, const SynthVoice& voice, int voiceIndex,
                const VoiceRenderConstants& c, const LaneStretchConstants& k, const MacroSnapshot& snapshot,
                const PresetRecord& p, double sampleRate) noexcept
{
    const auto l = (size_t) lane;
    // Loaded but not written back by storeVoice; the control tick reads it as the base of each
    // unison step.
    s.frequency[l] = voice.frequency;

    // Voice into lane, through the same field list storeVoice uses with the assignment reversed.
    transferVoiceState (s, voice, k.copyMajor, lane,
                        [] (auto& laneValue, const auto& voiceValue) { laneValue = voiceValue; });

    // Filter state is read through accessors as well as raw members, so it is moved here rather
    // than in the shared list.
    const VoiceFilter* filters[]{&voice.filter1, &voice.filter2};

    for (int f = 0; f < 2; ++f)
    {
        s.filterCutoff[f][l] = filters[f]->getCutoffFrequency();
        s.filterResonance[f][l] = filters[f]->getResonance();
        s.filterS1[f][l] = filters[f]->s1;
        s.filterS2[f][l] = filters[f]->s2;
        s.filterG[f][l] = filters[f]->g;
        s.filterR2[f][l] = filters[f]->r2;
        s.filterH[f][l] = filters[f]->h;
        // Kept as a number beside the floats; see typeIndex for the codes.
        s.filterType[f][l] = typeIndex (filters[f]->getType());
    }

    // The voice's constants for this stretch.
    v.velocity[l] = voice.velocity;
    // Gate as 1 or 0, so the lanes can compare it against zero.
    v.gate[l] = voice.gate ? 1.0f : 0.0f;
    // Per-voice tables in the renderer's constants are indexed by voiceIndex, the pool slot, not
    // by lane.
    v.keyTrackRatio[l] = c.keyTrackRatios[(size_t) voiceIndex];
    v.detuneCents[l] = voice.detuneCents;
    v.cutoffVariation[l] = voice.cutoffVariation;
    v.spreadSeed[l] = voice.spreadSeed;
    v.panOffset[l] = voice.panOffset;
    v.phaseVariation[l] = voice.phaseVariation;
    v.panSeedSin[l] = c.panSeedSin[(size_t) voiceIndex];
    v.panSeedCos[l] = c.panSeedCos[(size_t) voiceIndex];
    // The breathe phase itself stays with the voice. The lanes get its sine and cosine, which the
    // kernel combines with a shared LFO's sine and cosine to get the sine of the summed angle
    // without a per-lane sin.
    v.breatheSin[l] = std::sin (voice.breathePhase);
    v.breatheCos[l] = std::cos (voice.breathePhase);
    // Same treatment for the spread seed, used by the kernel's breathe cutoff sway.
    v.seedSin[l] = std::sin ((double) voice.spreadSeed);
    v.seedCos[l] = std::cos ((double) voice.spreadSeed);
    // The angle is 0.6 × phaseVariation. For example, a variation of 0.1 gives sin ≈ 0.06 and cos
    // ≈ 0.998.
    v.offsetSinFloat[l] = (float) std::sin (0.6 * (double) voice.phaseVariation);
    v.offsetCosFloat[l] = (float) std::cos (0.6 * (double) voice.phaseVariation);

    const auto& s0 = snapshot;
    const auto& m = c.modulators;
    // Per-sample step of the wobble phase. It starts from a base of 0.005, raised by motion,
    // drift, the third internal motion and 0.022 in infinite mode, then scaled by the voice's rate
    // variation with a 0.35 weight. With every term off and rateVariation 0 it is 0.005 ×
    // phaseScale.
    v.wobbleIncrement[l] = (double) ((0.012f * m.motionSoft + 0.005f + 0.02f * m.driftSoft +
                                      0.009f * clamp01 (p.internalMotion3) + (s0.infinite ? 0.022f : 0.0f)) *
                                     (0.35f * voice.rateVariation + 1.0f)) *
                           c.phaseScale;

    // The aura LFO advances only when the layer is on and the voice's level is above
    // textureSilenceLevel. Otherwise its step is 0 and the phase holds.
    const auto auraLevel = clamp01 (auraLevelOf (s0, p, voice.phaseVariation));
    const auto auraRuns = k.auraOn && auraLevel > textureSilenceLevel;
    // Clamped to 0.004..0.45 before the phaseScale factor is applied.
    const auto auraRate = juce::jlimit (0.004f, 0.45f,
                                        (1.3f * p.internalMotion2 + 0.65f + 0.4f * s0.drift + 0.18f * s0.motion) *
                                            p.auraRate * (0.2f * voice.rateVariation + 1.0f));
    v.auraOn[l] = auraRuns ? 1.0f : 0.0f;
    v.auraLevel[l] = auraLevel;
    v.auraLfoIncrement[l] = auraRuns ? (double) auraRate * c.phaseScale : 0.0;

    // Half of 2π f / sampleRate, so the sub phase turns at half the note frequency. At 440 Hz and
    // 48 kHz that is about 0.0288 rad per sample.
    v.subIncrement[l] = pi * voice.frequency / sampleRate;
    // Glow and core share the note's step, scaled by phaseScale.
    v.glowIncrement[l] = voice.frequency * c.phaseScale;
    v.coreIncrement[l] = voice.frequency * c.phaseScale;
    // h lies in 0..1, which puts the harmonic's ratio between 1.5× and 2× the note, stored as a
    // radian step per sample.
    const auto h = clamp01 (0.45f * s0.aether + 0.55f * s0.air);
    v.harmonicBase[l] = (0.5f * h + 1.5f) * voice.frequency * twoPi / sampleRate;
    // These three bases are frequencies, not per-sample steps. For example, with tone and air at 0
    // the wavetable base is half the note.
    v.wavetableBase[l] = (0.36f * s0.tone + 0.5f + 0.24f * s0.air) * voice.frequency;
    v.shimmerBase[l] = (0.4f * s0.tone + 0.5f + 0.25f * s0.air) * voice.frequency;
    v.shimmerSpread[l] = (0.22f * s0.motion + 0.35f) * voice.frequency * twoPi / sampleRate;
    v.partialBase[l] = (0.35f * s0.tone + 0.75f + 0.22f * s0.aether) * voice.frequency;

    // partialStackCount gives the count for this base and sample rate. The norm then sums
    // partialWeights from index 1 up to that count, so a count of 0 leaves it at 0.
    const auto count = partialStackCount (v.partialBase[l], sampleRate);
    auto norm = 0.0f;

    for (int partial = 1; partial <= count; ++partial)
        norm += k.partialWeights[partial];

    v.partialCount[l] = count;
    v.partialNorm[l] = norm;
}

void storeVoice (const VoiceLaneState& s, bool copyMajor, int lane, SynthVoice& voice) noexcept
{
    const auto l = (size_t) lane;
    // Lane into voice, through the same field list loadVoice uses.
    transferVoiceState (s, voice, copyMajor, lane,
                        [] (const auto& laneValue, auto& voiceValue) { voiceValue = laneValue; });

    VoiceFilter* filters[]{&voice.filter1, &voice.filter2};
    const VoiceFilter::Type types[]{VoiceFilter::Type::lowpass, VoiceFilter::Type::bandpass,
                                    VoiceFilter::Type::highpass};

    for (int f = 0; f < 2; ++f)
    {
        auto& filter = *filters[f];
        // The lane's type code is clamped to 0..2 before it indexes types.
        filter.setType (types[juce::jlimit (0, 2, (int) s.filterType[f][l])]);

        // The coefficients the lanes worked out for that cutoff and resonance, as they are: the
        // next stretch takes over from them without working out their tangents again.
        filter.setCoefficients (s.filterCutoff[f][l], s.filterResonance[f][l], s.filterG[f][l], s.filterH[f][l],
                                s.filterR2[f][l]);
        // The integrator states go back exactly as the lanes left them, so the next stretch
        // continues from the same point.
        filter.s1 = s.filterS1[f][l];
        filter.s2 = s.filterS2[f][l];
    }
}

void fillUnusedLanes (VoiceLaneState& s, LaneVoiceConstants& v, bool copyMajor, int from, int to) noexcept
{
    // A from of 0 leaves no voice to copy from; a from ≥ to leaves no spare lane.
    if (from <= 0 || from >= to)
        return;

    // Every lane field loadVoice writes appears below. A field added there needs a line here as
    // well, or the spare lanes keep whatever an earlier stretch left in them.
    fillTail (s.frequency, from, to);
    // Copy-major stretches read no oscillator slot past the last voice.
    if (!copyMajor)
    {
        fillCopyTail (s.osc1Phase, from, to);
        fillCopyTail (s.osc1Increment, from, to);
        fillCopyTail (s.osc2Phase, from, to);
        fillCopyTail (s.osc2Increment, from, to);
    }

    fillTail (s.corePhase, from, to);
    fillTail (s.glowPhase, from, to);
    fillTail (s.harmonicPhase, from, to);
    fillTail (s.subPhase, from, to);
    fillTail (s.wavetablePhase, from, to);
    fillTail (s.partialPhase, from, to);
    fillTail (s.auraPhase, from, to);
    fillTail (s.auraLfoPhase, from, to);
    fillTail (s.sinePhase, from, to);
    fillTail (s.detunedPhase, from, to);
    fillTail (s.wobblePhase, from, to);
    fillTail (s.airNoisePhase, from, to);
    fillTail (s.grainPosition, from, to);
    fillTail (s.randomState, from, to);
    fillTail (s.pulseWidth, from, to);
    fillTail (s.flutterNoise, from, to);
    fillTail (s.airTexture, from, to);
    fillTail (s.airNoise, from, to);
    fillTail (s.airDrift, from, to);
    fillTail (s.grainStart, from, to);
    fillTail (s.grainMorph, from, to);
    fillTail (s.driftA, from, to);
    fillTail (s.driftATarget, from, to);
    fillTail (s.driftB, from, to);
    fillTail (s.driftBTarget, from, to);
    fillTail (s.slowDrift, from, to);
    fillTail (s.slowDriftTarget, from, to);
    fillTail (s.cutoff, from, to);
    fillTail (s.resonance, from, to);
    fillTail (s.env2Follower, from, to);
    fillTail (s.env3Follower, from, to);
    fillTail (s.env3Smoothed, from, to);
    fillTail (s.startRamp, from, to);
    fillTail (s.stealOffset, from, to);
    fillTail (s.sideSignal, from, to);
    fillTail (s.pan, from, to);
    fillTail (s.textureSum, from, to);
    fillTail (s.dcInput, from, to);
    fillTail (s.dcOutput, from, to);
    fillTail (s.ladder, from, to);
    fillTail (s.ripple, from, to);
    fillTail (s.filterCutoff, from, to);
    fillTail (s.filterResonance, from, to);
    fillTail (s.filterS1, from, to);
    fillTail (s.filterS2, from, to);
    fillTail (s.filterG, from, to);
    fillTail (s.filterR2, from, to);
    fillTail (s.filterH, from, to);
    fillTail (s.filterType, from, to);

    // The constants get the same padding, so the spare lanes run as copies of the last voice.
    fillTail (v.velocity, from, to);
    fillTail (v.gate, from, to);
    fillTail (v.keyTrackRatio, from, to);
    fillTail (v.detuneCents, from, to);
    fillTail (v.cutoffVariation, from, to);
    fillTail (v.spreadSeed, from, to);
    fillTail (v.panOffset, from, to);
    fillTail (v.phaseVariation, from, to);
    fillTail (v.panSeedSin, from, to);
    fillTail (v.panSeedCos, from, to);
    fillTail (v.breatheSin, from, to);
    fillTail (v.breatheCos, from, to);
    fillTail (v.seedSin, from, to);
    fillTail (v.seedCos, from, to);
    fillTail (v.offsetSinFloat, from, to);
    fillTail (v.offsetCosFloat, from, to);
    fillTail (v.wobbleIncrement, from, to);
    fillTail (v.auraLfoIncrement, from, to);
    fillTail (v.subIncrement, from, to);
    fillTail (v.glowIncrement, from, to);
    fillTail (v.coreIncrement, from, to);
    fillTail (v.harmonicBase, from, to);
    fillTail (v.wavetableBase, from, to);
    fillTail (v.shimmerBase, from, to);
    fillTail (v.shimmerSpread, from, to);
    fillTail (v.partialBase, from, to);
    fillTail (v.auraOn, from, to);
    fillTail (v.auraLevel, from, to);
    fillTail (v.partialCount, from, to);
    fillTail (v.partialNorm, from, to);
}
