#pragma once

#include "engine/filters/RippleSettings.h"

#include <cstdint>

/*  What the lane renderer works on: the voices of one stretch laid out across voices
    (structure of arrays; lane v of every field is the stretch's v-th active voice, in voice
    order), the constants of the stretch, and the tables of one chunk of samples that the
    scalar passes fill before and read after the lanes. Plain data, no JUCE: the lane kernels
    (one build per SIMD path) and the engine both include it.
*/

constexpr int laneVoiceCount = 32;
constexpr int laneUnisonCount = 16;

/** Samples per chunk: the scalar pre-pass fills this many rows of its tables, then the lanes
    render them. The slow sines the lanes step by rotation start again from their phases at
    every chunk, which keeps the rotations' rounding small. */
constexpr int laneChunkLength = 32;

constexpr int laneWavetableSize = 256;

/** The four morph tables for reads across them: entry k × 256 + i holds table k's value at i
    and its step to the next entry (t[(i + 1) % 256] - t[i], the same float difference an
    interpolated read forms), then the same two of the next table up (table 3 for table 3),
    so that one 16-byte load gives everything a read between two tables needs. */
struct LaneWavetables
{
    alignas (64) float quads[4 * laneWavetableSize * 4];
};

/** Per-voice state carried from sample to sample: loaded from the voices when a stretch starts
    and stored back into them when it ends. */
struct VoiceLaneState
{
    alignas (64) double frequency[laneVoiceCount];

    // The unison copies' phases and steps, at oscillatorSlot: copy-major stretches keep each
    // voice's copies side by side, the others each copy's voices.
    alignas (64) double osc1Phase[laneUnisonCount * laneVoiceCount];
    alignas (64) double osc1Increment[laneUnisonCount * laneVoiceCount];
    alignas (64) double osc2Phase[laneUnisonCount * laneVoiceCount];
    alignas (64) double osc2Increment[laneUnisonCount * laneVoiceCount];
    alignas (64) double corePhase[laneVoiceCount];
    alignas (64) double glowPhase[laneVoiceCount];
    alignas (64) double harmonicPhase[laneVoiceCount];
    alignas (64) double subPhase[laneVoiceCount];
    alignas (64) double wavetablePhase[laneVoiceCount];
    alignas (64) double partialPhase[laneVoiceCount];
    alignas (64) double auraPhase[laneVoiceCount];
    alignas (64) double auraLfoPhase[laneVoiceCount];
    alignas (64) double sinePhase[3][laneVoiceCount];
    alignas (64) double detunedPhase[laneVoiceCount];
    alignas (64) double wobblePhase[laneVoiceCount];
    alignas (64) double airNoisePhase[laneVoiceCount];
    alignas (64) double grainPosition[laneVoiceCount];

    alignas (64) std::uint32_t randomState[laneVoiceCount];

    alignas (64) float pulseWidth[laneVoiceCount];
    alignas (64) float flutterNoise[laneVoiceCount];
    alignas (64) float airTexture[2][laneVoiceCount];
    alignas (64) float airNoise[2][laneVoiceCount];
    alignas (64) float airDrift[2][laneVoiceCount];
    alignas (64) float grainStart[2][laneVoiceCount];
    alignas (64) float grainMorph[2][laneVoiceCount];
    alignas (64) float driftA[laneVoiceCount];
    alignas (64) float driftATarget[laneVoiceCount];
    alignas (64) float driftB[laneVoiceCount];
    alignas (64) float driftBTarget[laneVoiceCount];
    alignas (64) float slowDrift[laneVoiceCount];
    alignas (64) float slowDriftTarget[laneVoiceCount];
    alignas (64) float cutoff[laneVoiceCount];
    alignas (64) float resonance[laneVoiceCount];
    alignas (64) float env2Follower[laneVoiceCount];
    alignas (64) float env3Follower[laneVoiceCount];
    alignas (64) float env3Smoothed[laneVoiceCount];
    alignas (64) float startRamp[laneVoiceCount];
    alignas (64) float stealOffset[laneVoiceCount];
    alignas (64) float sideSignal[laneVoiceCount];
    alignas (64) float pan[laneVoiceCount];
    alignas (64) float textureSum[laneVoiceCount];
    alignas (64) float dcInput[laneVoiceCount];
    alignas (64) float dcOutput[laneVoiceCount];
    alignas (64) float ladder[4][laneVoiceCount];
    alignas (64) float ripple[5][laneVoiceCount];

    // The two state-variable filters: state, coefficients and type (0 low-pass, 1 band-pass,
    // 2 high-pass), as VoiceFilter keeps them, and the cutoff and resonance last given.
    alignas (64) float filterCutoff[2][laneVoiceCount];
    alignas (64) float filterResonance[2][laneVoiceCount];
    alignas (64) float filterS1[2][laneVoiceCount];
    alignas (64) float filterS2[2][laneVoiceCount];
    alignas (64) float filterG[2][laneVoiceCount];
    alignas (64) float filterR2[2][laneVoiceCount];
    alignas (64) float filterH[2][laneVoiceCount];
    alignas (64) std::int32_t filterType[2][laneVoiceCount];
};

/** Where copy `copy` of the voice in lane `lane` keeps its oscillator phase and step. */
constexpr int oscillatorSlot (bool copyMajor, int copy, int lane) noexcept
{
    return copyMajor ? lane * laneUnisonCount + copy : copy * laneVoiceCount + lane;
}

/** Per-voice values fixed for a stretch (the voice's own constants and what the stretch's
    macros make of them). */
struct LaneVoiceConstants
{
    alignas (64) float velocity[laneVoiceCount];
    alignas (64) float gate[laneVoiceCount]; // 1 while the key is held, else 0
    alignas (64) float keyTrackRatio[laneVoiceCount];
    alignas (64) float detuneCents[laneVoiceCount];
    alignas (64) float cutoffVariation[laneVoiceCount];
    alignas (64) float spreadSeed[laneVoiceCount];
    alignas (64) float panOffset[laneVoiceCount];
    alignas (64) float phaseVariation[laneVoiceCount];

    alignas (64) double panSeedSin[laneVoiceCount]; // sin and cos of 2.3 × spreadSeed
    alignas (64) double panSeedCos[laneVoiceCount];
    alignas (64) double breatheSin[laneVoiceCount]; // sin and cos of breathePhase
    alignas (64) double breatheCos[laneVoiceCount];
    alignas (64) double seedSin[laneVoiceCount]; // sin and cos of spreadSeed
    alignas (64) double seedCos[laneVoiceCount];
    alignas (64) float offsetSinFloat[laneVoiceCount]; // sin and cos of 0.6 × phaseVariation
    alignas (64) float offsetCosFloat[laneVoiceCount];

    // Phase steps in radians per sample, and the frequencies that per-sample factors scale.
    alignas (64) double wobbleIncrement[laneVoiceCount];
    alignas (64) double auraLfoIncrement[laneVoiceCount]; // 0 where the aura does not run
    alignas (64) double subIncrement[laneVoiceCount];
    alignas (64) double glowIncrement[laneVoiceCount];
    alignas (64) double coreIncrement[laneVoiceCount]; // the economy sine
    alignas (64) double harmonicBase[laneVoiceCount];  // before its slow-LFO factor
    alignas (64) double wavetableBase[laneVoiceCount]; // the engine source's frequency before its LFO factor
    alignas (64) double shimmerBase[laneVoiceCount];   // the shimmer's frequency before its drift factor
    alignas (64) double shimmerSpread[laneVoiceCount]; // the shimmer's side reads' offset in radians
    alignas (64) double partialBase[laneVoiceCount];   // the partial stack's frequency F

    alignas (64) float auraOn[laneVoiceCount]; // 1 where the aura's level (which the voice's phase variation moves) is
                                               // above silence
    alignas (64) float auraLevel[laneVoiceCount];
    alignas (64) std::int32_t partialCount[laneVoiceCount];
    alignas (64) float partialNorm[laneVoiceCount]; // the sum of the count's weights
};

/** The stretch's settings and constants that every voice shares. Macro names are the
    snapshot's fields; patch settings are limited as their one use limits them. */
struct LaneStretchConstants
{
    // Mode and load
    bool orvastMode, economy, filtersOn, breathe;
    int unison;
    float voiceGain;
    double phaseScale; // 2π / sample rate
    float sampleRate;

    // Macros
    float aether, tone, air, motion, drift, space, glow, width;
    float motionMod, motionSoft;

    // The per-sample constants at the running rate (as the scalar renderer takes them)
    float dcBlockerPole, stealDecay, cutoffSmoothing, pulseWidthSmoothing, env3Rise, env3Fall;
    float flutterPole, flutterGain, noiseGain;

    // Per-voice modulators
    float env2FollowerRate, env3FollowerRate;
    float driftStep; // the two random walks' glide
    bool slowDriftOn;
    float slowDriftStep;          // the slow-drift walk's glide
    float slowDriftAmount;        // limited to 0..1
    float slowDriftAmountSetting; // as the patch holds it (the glow reads it so)

    // Control path
    float fine;
    double osc2ToneRatio;
    alignas (64) double spreadRatios[laneUnisonCount];
    float cutMacro, patchCutoff, filterEnvAmount, env2Amount, velocityToFilter, rMax;
    float lfo1Depth, lfo2Depth;
    bool lfo1Pitch, lfo1Cutoff, lfo2Pitch, lfo2Cutoff;
    float internalMotion1, internalMotion2; // limited to 0..1

    // Oscillators. Copy-major: each voice's unison copies share registers (for many copies of
    // few voices), rather than each copy's voices.
    bool copyMajor;
    int waveType[2];
    float oscMix, oscBrightness, oscWarmth, oscEdge;
    float morphShiftSin, morphShiftCos; // the morph pulse's shift for oscWarmth
    float pulseShiftSin, pulseShiftCos; // the pulse-type wave's shift, width 0.31 + 0.15 × oscWarmth
    bool pulseWidthModulation, lfo1PulseWidth, lfo2PulseWidth;
    float pulseWidth;      // the patch's, before its modulation
    bool oscillatorsHeard; // false when no engine recipe reads the oscillator mix

    // Engine layers
    int engineModes[3];
    float engineMixes[3];
    float engineLfo1Depth, engineVelocityToFilter;
    float wavetableLevel, threeSineLevel, detunedLevel;

    // Voice path
    float driveK, driveTanh, driveNorm;
    float startRampStep, panRate, sideRate, sideScale;

    // Filter section
    int filter1Mode, filter3Mode, filterModel, filterSlope; // filter 1 and 3 as they play (2 as 1 and so on)
    RippleShape rippleShape;                                // the mode's
    RippleSettings ripple;
    float filterCutoffFloor, filterCutoffCeiling; // the cutoff handed to a state-variable filter
    float piOverSampleRate;

    // Texture layers: each on only while its gate and its level allow it
    bool subOn, harmonicOn, flutterOn, auraOn, glowOn, airTextureOn, shimmerOn, partialOn, granularOn, airNoiseOn,
        airDriftOn;
    bool wobbleMoves, flutterNoiseOn;
    float subAmount, harmonicAmount, flutterAmount;
    float wobbleDepth;
    float textureSmoothing; // the normal mode's textureSum follower
    float limiterScale;     // 0.1 depth + 0.12 + 0.06 driveNorm
    int auraCharacter;
    float auraMorph, auraBrightness, auraWarmth, auraShiftSin, auraShiftCos, env3Amount;
    float glowLevel, harmonicTilt;
    float glowOffsetSin[4], glowOffsetCos[4]; // of the glow partials' constant offsets 0.58, 0.12, 1.04, 1.77
    float airTextureLevel, airTextureColour;  // T and k of the air texture
    float airTextureRates[2], airNoiseRates[2], airDriftRates[2]; // the air layers' two-stage walks
    float shimmerLevel, shimmerSpreadAmount, shimmerGain;
    float partialLevel, partialShimmerDepth, partialChorus, partialGain;
    float partialWeights[11];
    float granularLevel, granularCloud, grainSize, grainCloudOffset, granularGain;
    double grainIncrement; // grains per sample
    float airNoiseLevel, airNoiseGain;
    float airDriftLevel, airDriftGain;

    // What the texture layers scale by, worked out once a stretch: the follower scales
    // a × amount + b of each layer's envelope follower, and each layer's level, gain and
    // fixed factor in one product.
    float auraGain, auraFollowerScale, auraDriftOffset;
    float glowTiltBase, glowSwayDepth, glowAmountOffset, glowFollowerScale;
    float glowWeights[5]; // the partials' weights that do not move (3, 2, 1, 5, 7)
    float airTextureFollowerScale, airTextureOutput;
    float shimmerMorphOffset, shimmerOutput;
    float partialSwayWeights[11]; // partialWeights × partialShimmerDepth
    float partialFollowerScale, partialOutput, partialChorusDrift;
    float granularFollowerScale, granularOutput, granularJitterDrift;
    float airNoiseOutput;
    float airDriftFeed, airDriftFollowerScale, airDriftOutput;

    // The side reads' blends x + ((x + y + z) / 3 - x) × amount as x × keep + (x + y + z) × share.
    float shimmerSpreadKeep, shimmerSpreadShare, partialChorusKeep, partialChorusShare;
    float granularCloudKeep, granularCloudShare;
};

/** One chunk's rows: what the scalar pre-pass worked out for every sample (and, for each
    voice, what is sequential across voices or decides a voice's end). */
struct LaneChunk
{
    // Shared by every voice, per sample
    float lfo1Value[laneChunkLength], lfo2Value[laneChunkLength], lfo3Out[laneChunkLength];
    float slowLfoOut[laneChunkLength];
    float rnd1Out[laneChunkLength], rnd2Out[laneChunkLength], rnd3Out[laneChunkLength];
    float wavetableRatio[laneChunkLength];                                 // 2^((0.1 aether + 0.08) × lfo3Out / 12)
    float resonanceTarget[laneChunkLength];                                // the control tick's resonance target
    double panLfoSin[laneChunkLength], panLfoCos[laneChunkLength];         // of 0.61 × the slow LFO's phase
    double breatheLfoSin[laneChunkLength], breatheLfoCos[laneChunkLength]; // of 0.42 × it
    double cutoffLfoSin[laneChunkLength], cutoffLfoCos[laneChunkLength];   // of 0.52 × it
    double partialOffsetSin[laneChunkLength], partialOffsetCos[laneChunkLength]; // of 0.18 × slowLfoOut
    float airTextureLfoSin[laneChunkLength], airTextureLfoCos[laneChunkLength];  // of 5 × slowLfoOut
    float airDriftLfoSin[laneChunkLength], airDriftLfoCos[laneChunkLength];      // of 1.3 × slowLfoOut
    float airNoiseStepSin[laneChunkLength], airNoiseStepCos[laneChunkLength];    // of the air-noise phase's step
    double airNoiseStep[laneChunkLength];

    // Per voice and sample
    alignas (64) float amp[laneChunkLength][laneVoiceCount];
    alignas (64) float env2[laneChunkLength][laneVoiceCount];
    alignas (64) float env3[laneChunkLength][laneVoiceCount];
    alignas (64) float level[laneChunkLength][laneVoiceCount];
    alignas (64) float noise[laneChunkLength][laneVoiceCount]; // the noise and the hiss, drawn in voice order
    alignas (64) float hiss[laneChunkLength][laneVoiceCount];
    alignas (64) float sounding[laneChunkLength][laneVoiceCount]; // 1 where the voice adds to the sample
};

/** The lanes' share of each sample: per voice, what it adds to the left and right sums. */
struct LaneOutput
{
    alignas (64) float left[laneChunkLength][laneVoiceCount];
    alignas (64) float right[laneChunkLength][laneVoiceCount];
};

/** One call of a path's lane renderer: a chunk of a stretch for every lane. */
struct LaneRenderJob
{
    VoiceLaneState* state;
    const LaneVoiceConstants* voices;
    const LaneStretchConstants* stretch;
    const LaneChunk* chunk;
    const LaneWavetables* wavetables;
    LaneOutput* output;
    int numLanes;
    int numSamples; // rows of the chunk to render, at most laneChunkLength
    int chunkStart; // the chunk's first sample within the stretch (the control tick's parity)
};
