#include "engine/voice/VoiceLanes.h"

#include "engine/Phase.h"
#include "engine/filters/CutoffLimit.h"
#include "engine/layers/TextureGates.h"
#include "engine/modulators/GlobalModulators.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/noise/NoiseSource.h"
#include "engine/oscillators/MorphWavetables.h"
#include "engine/oscillators/WaveShapes.h"
#include "engine/output/OutputStage.h"
#include "engine/output/Sparkle.h"
#include "engine/voice/VoicePool.h"
#include "engine/voice/VoiceRetirement.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

/** sin and cos of an angle by rotation, in double precision: the slow LFO's phase steps by
    a fixed amount within a stretch, so the sines read from it need no sine call per sample. */
struct Rotation
{
    double sine = 0.0, cosine = 1.0;

    void start (double angle) noexcept
    {
        sine = std::sin (angle);
        cosine = std::cos (angle);
    }

    void rotate (const Rotation& by) noexcept
    {
        const auto s = sine * by.cosine + cosine * by.sine;
        cosine = cosine * by.cosine - sine * by.sine;
        sine = s;
    }
};

/** The slow LFO and the sines of its phase's multiples that the voices read. */
struct SlowLfoRotations
{
    static constexpr double multiples[]{1.0, 0.37, 0.61, 0.42, 0.52};
    Rotation angle[5], step[5], unwrap[5];
    double phaseStep = 0.0;

    void start (double phase, double newPhaseStep) noexcept
    {
        phaseStep = newPhaseStep;

        for (int i = 0; i < 5; ++i)
        {
            angle[i].start (multiples[i] * phase + (i == 1 ? 1.4 : 0.0));
            step[i].start (multiples[i] * phaseStep);
            // Wrapping the phase by 2π turns each multiple back by its share of 2π.
            unwrap[i].start (-multiples[i] * twoPi);
        }
    }

    void advance (bool wrapped) noexcept
    {
        for (int i = 0; i < 5; ++i)
        {
            angle[i].rotate (step[i]);

            if (wrapped && i != 0)
                angle[i].rotate (unwrap[i]);
        }
    }
};

/** sin and cos of |x| up to 0.1 by their series, to double precision (the terms scaled by
    products, not divided: this runs every sample, and the results are used as floats). */
void smallSinCos (double x, double& sine, double& cosine) noexcept
{
    const auto x2 = x * x;
    sine = x *
           (1.0 - x2 * (1.0 / 6.0) * (1.0 - x2 * (1.0 / 20.0) * (1.0 - x2 * (1.0 / 42.0) * (1.0 - x2 * (1.0 / 72.0)))));
    cosine = 1.0 - x2 * 0.5 *
                       (1.0 - x2 * (1.0 / 12.0) *
                                  (1.0 - x2 * (1.0 / 30.0) * (1.0 - x2 * (1.0 / 56.0) * (1.0 - x2 * (1.0 / 90.0)))));
}

int typeIndex (VoiceFilter::Type type) noexcept
{
    return type == VoiceFilter::Type::bandpass ? 1 : (type == VoiceFilter::Type::highpass ? 2 : 0);
}

void buildLaneWavetables (LaneWavetables& tables) noexcept
{
    const auto& morph = getMorphWavetables();

    for (int t = 0; t < 4; ++t)
    {
        const auto& lower = morph[(size_t) t];
        const auto& upper = morph[(size_t) std::min (t + 1, 3)];

        for (int i = 0; i < laneWavetableSize; ++i)
        {
            const auto next = (size_t) ((i + 1) % laneWavetableSize);
            auto* quad = tables.quads + 4 * (t * laneWavetableSize + i);
            quad[0] = lower[(size_t) i];
            quad[1] = lower[next] - lower[(size_t) i];
            quad[2] = upper[(size_t) i];
            quad[3] = upper[next] - upper[(size_t) i];
        }
    }
}
} // namespace

struct VoiceLanes::Storage
{
    VoiceLaneState state;
    LaneVoiceConstants voices;
    LaneStretchConstants stretch;
    LaneChunk chunk;
    LaneOutput output;
    LaneWavetables wavetables;

    int laneVoice[laneVoiceCount]{}; // the voice index of each lane
    bool alive[laneVoiceCount]{};    // not yet retired in this stretch
    bool anySounding[laneChunkLength]{};
    SlowLfoRotations slowLfo;
};

VoiceLanes::VoiceLanes() : storage (std::make_unique<Storage>())
{
    buildLaneWavetables (storage->wavetables);
    setPath (getChosenSimdPath());
}

VoiceLanes::~VoiceLanes() = default;

void VoiceLanes::setPath (SimdPath newPath) noexcept
{
    path = isSimdPathSupported (newPath) ? newPath : SimdPath::scalar;
    kernels = getLaneKernels (path);

    if (kernels == nullptr)
        path = SimdPath::scalar;
}

//==============================================================================
namespace
{
void loadStretchConstants (LaneStretchConstants& k, const VoiceRenderConstants& c, const MacroSnapshot& s,
                           const PresetRecord& p, const VoicePool& pool, double sampleRate) noexcept
{
    const auto& g = c.gates;
    const auto& m = c.modulators;
    const auto& engine = c.engineSettings;
    const auto sr = (float) sampleRate;

    k.orvastMode = c.orvastMode;
    k.economy = c.economy;
    k.filtersOn = c.filtersOn;
    k.breathe = s.breathe;
    k.unison = c.unison;
    k.voiceGain = c.voiceGain;
    k.phaseScale = c.phaseScale;
    k.sampleRate = sr;

    k.aether = s.aether;
    k.tone = s.tone;
    k.air = s.air;
    k.motion = s.motion;
    k.drift = s.drift;
    k.space = s.space;
    k.glow = s.glow;
    k.width = s.width;
    k.motionMod = s.motionMod;
    k.motionSoft = m.motionSoft;

    const auto& rates = pool.rates;
    const auto& rate = rates.scale;
    k.dcBlockerPole = rates.dcBlockerPole;
    k.stealDecay = rates.stealDecay;
    k.cutoffSmoothing = rates.cutoffSmoothing;
    k.pulseWidthSmoothing = rates.pulseWidthSmoothing;
    k.env3Rise = rates.env3Rise;
    k.env3Fall = rates.env3Fall;
    k.flutterPole = rates.flutterPole;
    k.flutterGain = rates.flutterGain;
    k.noiseGain = rates.noiseGain;

    k.env2FollowerRate = m.env2FollowerRate;
    k.driftStep = rate.step (0.0014f * m.motionSoft + 0.00055f);
    k.env3FollowerRate = m.env3FollowerRate;
    k.slowDriftOn = g.slowDriftOn;
    k.slowDriftStep = rate.step (0.00032f * clamp01 (p.slowDriftAmount) + 0.00004f);
    k.slowDriftAmount = clamp01 (p.slowDriftAmount);
    k.slowDriftAmountSetting = p.slowDriftAmount;

    k.fine = c.fine;
    k.osc2ToneRatio = c.osc2ToneRatio;
    std::copy (c.spreadRatios.begin(), c.spreadRatios.end(), k.spreadRatios);
    k.cutMacro = c.cutMacro;
    k.patchCutoff = p.cutoff;
    k.filterEnvAmount = p.filterEnvAmount;
    k.env2Amount = clamp01 (p.env2Amount);
    k.velocityToFilter = p.velocityToFilter;
    k.rMax = c.rMax;
    k.lfo1Depth = c.lfo1Depth;
    k.lfo2Depth = c.lfo2Depth;
    k.lfo1Pitch = c.lfo1Pitch;
    k.lfo1Cutoff = c.lfo1Cutoff;
    k.lfo2Pitch = c.lfo2Pitch;
    k.lfo2Cutoff = c.lfo2Cutoff;
    k.internalMotion1 = clamp01 (p.internalMotion1);
    k.internalMotion2 = clamp01 (p.internalMotion2);

    k.waveType[0] = p.waveType;
    k.waveType[1] = p.osc2WaveType;
    k.oscMix = s.effectiveOscMix;
    k.oscBrightness = s.oscBrightness;
    k.oscWarmth = s.oscWarmth;
    k.oscEdge = s.oscEdge;
    const MorphPulseShift morphShift (s.oscWarmth);
    k.morphShiftSin = morphShift.sine;
    k.morphShiftCos = morphShift.cosine;
    const auto pulseAngle = juce::MathConstants<float>::pi * (0.31f + 0.15f * s.oscWarmth);
    k.pulseShiftSin = std::sin (pulseAngle);
    k.pulseShiftCos = std::cos (pulseAngle);
    k.pulseWidthModulation = p.pwmEnabled;
    k.lfo1PulseWidth = (p.lfo1Target & 2) != 0;
    k.lfo2PulseWidth = p.lfo2Enabled && (p.lfo2Target & 2) != 0;
    k.pulseWidth = p.pulseWidth;

    for (int i = 0; i < 3; ++i)
    {
        k.engineModes[i] = engine.modes[(size_t) i];
        k.engineMixes[i] = engine.mixes[(size_t) i];
    }

    // Only engine 1's recipes 0 and 4 and engine 2's recipe 0 hear the oscillators.
    k.oscillatorsHeard = c.orvastMode || k.engineModes[0] == 0 || k.engineModes[0] == 4 || k.engineModes[1] == 0;
    k.engineLfo1Depth = engine.lfo1Depth;
    k.engineVelocityToFilter = engine.velocityToFilter;
    k.wavetableLevel = clamp01 (0.48f * s.aether + 0.22f + 0.16f * s.depth + 0.08f * s.air);
    k.threeSineLevel = clamp01 (0.38f * s.tone + 0.16f + 0.16f * s.depth + 0.14f * engine.internalMotion1);
    k.detunedLevel = clamp01 (0.2f * s.tone + 0.08f + 0.15f * s.air + 0.12f * engine.internalMotion2);

    k.driveK = c.driveK;
    k.driveTanh = c.driveTanh;
    k.driveNorm = c.driveNorm;
    k.startRampStep = c.startRampStep;
    k.panRate = c.panRate;
    k.sideRate = c.sideRate;
    k.sideScale = c.sideScale;

    // "Ladder" plays as the state-variable filter; "Ladder Tone" and "Allpass" as "Clip".
    k.filter1Mode = juce::jlimit (0, 3, p.filter1Mode);
    if (k.filter1Mode == 2)
        k.filter1Mode = 1;
    k.filter3Mode = juce::jlimit (0, 1, juce::jlimit (0, 3, p.filter3Mode));
    k.filterModel = p.filterModel;
    k.filterSlope = p.filterSlope;
    k.rippleMix = c.orvastMode ? clamp01 (0.42f * s.aether + 0.12f) : clamp01 (0.24f * s.aether + 0.1f);
    k.rippleSmoothing = c.orvastMode ? rates.rippleOrvastSmoothing : rates.rippleNormalSmoothing;
    const auto* rippleCoefficients = rates.getRippleCoefficients();
    k.rippleFirst = rippleCoefficients != nullptr ? rippleCoefficients->first.data() : nullptr;
    k.rippleSecond = rippleCoefficients != nullptr ? rippleCoefficients->second.data() : nullptr;
    k.rippleLowest = RippleCoefficientTable::lowest;
    k.ripplePositionScale = RippleCoefficientTable::positionScale;
    k.rippleLastStep = RippleCoefficientTable::size - 2;
    k.filterCutoffCeiling = (float) (0.49 * sampleRate);
    k.filterCutoffFloor = juce::jmin (1.0f, k.filterCutoffCeiling);
    k.piOverSampleRate = (float) (pi / sampleRate);

    // The texture layers: each runs while its gate and its own level allow it.
    const auto silent = textureSilenceLevel;
    k.subOn = g.subOn;
    k.harmonicOn = g.harmonicOn;
    k.flutterOn = g.flutterOn;
    k.auraOn = g.auraOn;
    k.wobbleMoves = g.wobbleOn || s.breathe;
    k.flutterNoiseOn = g.flutterNoiseOn;
    k.subAmount = g.subAmount;
    k.harmonicAmount = g.harmonicAmount;
    k.flutterAmount = g.flutterAmount;
    k.wobbleDepth = s.orvastMode
                        ? 0.03f * s.motionMod + 0.024f * s.driftMod
                        : 0.014f * m.motionSoft + 0.01f + 0.012f * m.driftSoft + 0.01f * clamp01 (p.internalMotion1);
    k.textureSmoothing = juce::jlimit (rate.lowerLimit (0.00025f), 1.0f, 1.0f / (0.01f * sr));
    k.limiterScale = 0.1f * s.depth + 0.12f + 0.06f * s.driveNorm;

    k.auraCharacter = juce::jlimit (0, 3, p.auraCharacter);
    k.auraMorph = clamp01 (p.auraMorph);
    k.auraBrightness = clamp01 (0.44f * s.air + 0.3f * s.tone + 0.22f * s.aether + 0.3f * s.glow);
    k.auraWarmth = clamp01 (0.62f * (1.0f - s.tone) + 0.1f * s.aether);
    const MorphPulseShift auraShift (k.auraWarmth);
    k.auraShiftSin = auraShift.sine;
    k.auraShiftCos = auraShift.cosine;
    k.env3Amount = clamp01 (p.env3Amount);

    k.glowLevel = clamp01 (0.2f * s.aether + p.harmonicGlowAmount + 0.1f * s.air + 0.34f * s.glow);
    k.glowOn = g.glowOn && k.glowLevel > silent;
    k.harmonicTilt = p.harmonicTilt;
    const float glowOffsets[]{0.58f, 0.12f, 1.04f, 1.77f};

    for (int i = 0; i < 4; ++i)
    {
        k.glowOffsetSin[i] = std::sin (glowOffsets[i]);
        k.glowOffsetCos[i] = std::cos (glowOffsets[i]);
    }

    k.airTextureLevel =
        clamp01 (0.6f * p.airTextureAmount + 0.55f * s.airSquared + 0.2f * s.air + 0.05f * s.aether + 0.08f * s.glow);
    k.airTextureOn = g.airTextureOn && k.airTextureLevel > silent;
    k.airTextureColour = clamp01 (0.52f * p.airTextureColor + 0.3f * s.air + 0.08f * s.tone + 0.22f * s.glow);
    k.airTextureRates[0] = rate.step (0.012f * k.airTextureColour + 0.0018f + 0.0025f * s.motion);
    k.airTextureRates[1] = rate.step (0.01f * k.airTextureColour + 0.004f);
    k.airNoiseRates[0] = rate.step (0.01f * s.air + 0.0018f + 0.004f * s.motion);
    k.airNoiseRates[1] = rate.step (0.018f * s.tone + 0.01f + 0.008f * s.air);
    k.airDriftRates[0] = rate.step (0.015f * s.air + 0.008f + 0.006f * s.motion);
    k.airDriftRates[1] = rate.step (0.0045f * s.space + 0.0016f + 0.002f * s.motion);

    k.shimmerLevel = clamp01 (0.34f * s.aether + 0.18f * s.motion + 0.24f * p.auraMorph + 0.12f * p.internalMotion2 +
                              0.12f * p.harmonicGlowAmount);
    k.shimmerOn = g.shimmerAllowed && k.shimmerLevel > silent;
    k.shimmerSpreadAmount =
        clamp01 ((0.3f * s.air + 0.42f * s.tone + 0.28f * s.aether + 0.16f * p.internalMotion2 - 0.34f) * 1.65f);
    k.shimmerGain = juce::jlimit (0.45f, 1.35f, 0.32f * s.tone + 0.72f + 0.24f * s.air - 0.08f * s.warmth);

    k.partialLevel = clamp01 (0.28f * s.aether + 0.2f * s.tone + 0.12f * s.depth + 0.26f * p.harmonicGlowAmount +
                              0.1f * p.internalMotion1);
    k.partialOn = g.partialOn && k.partialLevel > silent;
    k.partialShimmerDepth = 0.18f * s.motion + 0.1f + 0.08f * clamp01 (p.internalMotion2);
    k.partialChorus =
        clamp01 ((0.34f * s.air + 0.34f * s.tone + 0.22f * s.aether + 0.12f * p.internalMotion1 - 0.3f) * 1.55f);
    k.partialGain = juce::jlimit (0.55f, 1.35f, 0.25f * s.air + 0.75f + 0.2f * s.tone - 0.08f * s.warmth);
    std::copy (std::begin (g.partialWeights), std::end (g.partialWeights), k.partialWeights);

    k.granularLevel =
        clamp01 (0.22f * m.motionSoft + 0.22f * s.air + 0.2f * s.aether + 0.12f * s.space + 0.18f * p.auraMorph);
    k.granularOn = g.granularOn && k.granularLevel > silent;
    k.granularCloud =
        clamp01 ((0.3f * s.air + 0.26f * s.tone + 0.24f * m.motionSoft + 0.2f * p.internalMotion2 - 0.33f) * 1.7f);
    k.grainSize = juce::jlimit (0.04f, 0.28f, 0.14f * s.space + 0.07f + 0.08f * s.air + 0.04f * m.motionSoft);
    k.grainCloudOffset = 0.026f * s.space + 0.014f + 0.014f * m.motionSoft;
    k.granularGain = juce::jlimit (0.6f, 1.38f, 0.2f * s.air + 0.74f + 0.18f * s.tone - 0.06f * s.warmth);
    const auto grainsPerSecond =
        juce::jlimit (1.6f, 18.0f, 6.0f * m.motionSoft + 2.2f + 1.8f * s.drift + 1.8f * p.internalMotion2);
    k.grainIncrement = grainsPerSecond / sampleRate;

    k.airNoiseLevel = clamp01 (0.28f * s.air + 0.18f * s.motion + 0.12f * s.depth + 0.26f * p.airTextureAmount +
                               0.1f * p.internalMotion3);
    k.airNoiseOn = g.airNoiseOn && k.airNoiseLevel > silent;
    k.airNoiseGain = juce::jlimit (0.5f, 1.38f, 0.22f * s.tone + 0.74f + 0.24f * s.air - 0.1f * s.warmth);

    k.airDriftLevel =
        clamp01 (0.34f * s.air + 0.18f * s.space + 0.12f * s.motion + 0.14f * p.airTextureColor + 0.1f * p.env2Amount);
    k.airDriftOn = g.airDriftOn && k.airDriftLevel > silent;
    k.airDriftGain = juce::jlimit (0.6f, 1.36f, 0.26f * s.air + 0.76f + 0.16f * s.space + 0.1f * s.tone);
}

/** Each voice's copies side by side where that takes fewer registers than each copy's
    voices: many copies of few voices. */
bool runsCopyMajor (const LaneStretchConstants& k, int numLanes, int groupLanes) noexcept
{
    if (k.economy || numLanes == 0)
        return false;

    const auto registers = [] (int count, int size) { return (count + size - 1) / size; };
    return numLanes * registers (k.unison, groupLanes) < registers (numLanes, groupLanes) * k.unison;
}

} // namespace

//==============================================================================
namespace
{
/** Every field a voice keeps that the lanes carry from one stretch to the next, handed to
    `move` as (lane field, voice field): loading and storing take one list, so that neither
    can forget a field the other carries. */
template <typename LaneState, typename Voice, typename Move>
void transferVoiceState (LaneState& s, Voice& voice, bool copyMajor, int lane, Move&& move) noexcept
{
    const auto l = (size_t) lane;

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

void loadVoice (VoiceLaneState& s, LaneVoiceConstants& v, int lane, const SynthVoice& voice, int voiceIndex,
                const VoiceRenderConstants& c, const LaneStretchConstants& k, const MacroSnapshot& snapshot,
                const PresetRecord& p, double sampleRate) noexcept
{
    const auto l = (size_t) lane;
    s.frequency[l] = voice.frequency;

    transferVoiceState (s, voice, k.copyMajor, lane,
                        [] (auto& laneValue, const auto& voiceValue) { laneValue = voiceValue; });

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
        s.filterType[f][l] = typeIndex (filters[f]->getType());
    }

    // The voice's constants for this stretch.
    v.velocity[l] = voice.velocity;
    v.gate[l] = voice.gate ? 1.0f : 0.0f;
    v.keyTrackRatio[l] = c.keyTrackRatios[(size_t) voiceIndex];
    v.detuneCents[l] = voice.detuneCents;
    v.cutoffVariation[l] = voice.cutoffVariation;
    v.spreadSeed[l] = voice.spreadSeed;
    v.panOffset[l] = voice.panOffset;
    v.phaseVariation[l] = voice.phaseVariation;
    v.panSeedSin[l] = c.panSeedSin[(size_t) voiceIndex];
    v.panSeedCos[l] = c.panSeedCos[(size_t) voiceIndex];
    v.breatheSin[l] = std::sin (voice.breathePhase);
    v.breatheCos[l] = std::cos (voice.breathePhase);
    v.seedSin[l] = std::sin ((double) voice.spreadSeed);
    v.seedCos[l] = std::cos ((double) voice.spreadSeed);
    v.offsetSinFloat[l] = (float) std::sin (0.6 * (double) voice.phaseVariation);
    v.offsetCosFloat[l] = (float) std::cos (0.6 * (double) voice.phaseVariation);

    const auto& s0 = snapshot;
    const auto& m = c.modulators;
    v.wobbleIncrement[l] = (double) ((0.012f * m.motionSoft + 0.005f + 0.02f * m.driftSoft +
                                      0.009f * clamp01 (p.internalMotion3) + (s0.infinite ? 0.022f : 0.0f)) *
                                     (0.35f * voice.rateVariation + 1.0f)) *
                           c.phaseScale;

    const auto auraLevel =
        clamp01 (0.26f * s0.aether + p.auraAmount + 0.08f * s0.air + 0.24f * s0.glow + 0.08f * voice.phaseVariation);
    const auto auraRuns = k.auraOn && auraLevel > textureSilenceLevel;
    const auto auraRate = juce::jlimit (0.004f, 0.45f,
                                        (1.3f * p.internalMotion2 + 0.65f + 0.4f * s0.drift + 0.18f * s0.motion) *
                                            p.auraRate * (0.2f * voice.rateVariation + 1.0f));
    v.auraOn[l] = auraRuns ? 1.0f : 0.0f;
    v.auraLevel[l] = auraLevel;
    v.auraLfoIncrement[l] = auraRuns ? (double) auraRate * c.phaseScale : 0.0;

    v.subIncrement[l] = pi * voice.frequency / sampleRate;
    v.glowIncrement[l] = voice.frequency * c.phaseScale;
    v.coreIncrement[l] = voice.frequency * c.phaseScale;
    const auto h = clamp01 (0.45f * s0.aether + 0.55f * s0.air);
    v.harmonicBase[l] = (0.5f * h + 1.5f) * voice.frequency * twoPi / sampleRate;
    v.wavetableBase[l] = (0.36f * s0.tone + 0.5f + 0.24f * s0.air) * voice.frequency;
    v.shimmerBase[l] = (0.4f * s0.tone + 0.5f + 0.25f * s0.air) * voice.frequency;
    v.shimmerSpread[l] = (0.22f * s0.motion + 0.35f) * voice.frequency * twoPi / sampleRate;
    v.partialBase[l] = (0.35f * s0.tone + 0.75f + 0.22f * s0.aether) * voice.frequency;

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
    transferVoiceState (s, voice, copyMajor, lane,
                        [] (const auto& laneValue, auto& voiceValue) { voiceValue = laneValue; });

    VoiceFilter* filters[]{&voice.filter1, &voice.filter2};
    const VoiceFilter::Type types[]{VoiceFilter::Type::lowpass, VoiceFilter::Type::bandpass,
                                    VoiceFilter::Type::highpass};

    for (int f = 0; f < 2; ++f)
    {
        auto& filter = *filters[f];
        filter.setType (types[juce::jlimit (0, 2, (int) s.filterType[f][l])]);

        // The scalar renderer's coefficients, from the cutoff and resonance the lanes gave last.
        if (filter.getCutoffFrequency() != s.filterCutoff[f][l])
            filter.setCutoffFrequency (s.filterCutoff[f][l]);

        if (filter.getResonance() != s.filterResonance[f][l])
            filter.setResonance (s.filterResonance[f][l]);

        filter.s1 = s.filterS1[f][l];
        filter.s2 = s.filterS2[f][l];
    }
}

template <typename T, size_t N>
void fillTail (T (&values)[N], int from, int to) noexcept
{
    for (int lane = from; lane < to; ++lane)
        values[lane] = values[from - 1];
}

template <typename T, size_t M, size_t N>
void fillTail (T (&values)[M][N], int from, int to) noexcept
{
    for (auto& row : values)
        for (int lane = from; lane < to; ++lane)
            row[lane] = row[from - 1];
}

void fillCopyTail (double (&values)[laneUnisonCount * laneVoiceCount], int from, int to) noexcept
{
    for (int j = 0; j < laneUnisonCount; ++j)
        for (int lane = from; lane < to; ++lane)
            values[oscillatorSlot (false, j, lane)] = values[oscillatorSlot (false, j, from - 1)];
}

/** The lanes past the last voice, up to the end of its register, repeat the last voice. */
void fillUnusedLanes (VoiceLaneState& s, LaneVoiceConstants& v, bool copyMajor, int from, int to) noexcept
{
    if (from <= 0 || from >= to)
        return;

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
} // namespace

//==============================================================================
void VoiceLanes::render (juce::AudioBuffer<float>& view, const PresetRecord& patch, const MacroSnapshot& snapshot,
                         const VoiceRenderConstants& c, VoicePool& pool, GlobalModulators& modulators,
                         NoiseSource& noise, Sparkle& sparkle, OutputStage& output) noexcept
{
    jassert (kernels != nullptr);
    auto& st = *storage;
    const auto numSamples = view.getNumSamples();
    const auto sampleRate = pool.sampleRate;
    lastRenderedPath = path;

    // The lanes: the active voices, in voice order.
    auto numLanes = 0;

    for (int i = 0; i < VoicePool::numVoices; ++i)
    {
        if (pool.voices[(size_t) i].active)
        {
            st.laneVoice[numLanes] = i;
            st.alive[numLanes] = true;
            ++numLanes;
        }
    }

    loadStretchConstants (st.stretch, c, snapshot, patch, pool, sampleRate);
    st.stretch.copyMajor = runsCopyMajor (st.stretch, numLanes, kernels->floatLanes);

    for (int lane = 0; lane < numLanes; ++lane)
        loadVoice (st.state, st.voices, lane, pool.voices[(size_t) st.laneVoice[lane]], st.laneVoice[lane], c,
                   st.stretch, snapshot, patch, sampleRate);

    const auto groupLanes = kernels->floatLanes;
    const auto usedLanes = (numLanes + groupLanes - 1) / groupLanes * groupLanes;
    fillUnusedLanes (st.state, st.voices, st.stretch.copyMajor, numLanes, usedLanes);

    // The slow LFO's rate and depth are fixed for the stretch, so its sines rotate.
    const auto& setup = c.modulators;
    float slowRate, slowDepth;

    if (snapshot.orvastMode)
    {
        slowRate = 0.055f * snapshot.motionMod + 0.11f * snapshot.driftMod + (snapshot.infinite ? 0.08f : 0.0f);
        slowDepth = 0.1f * snapshot.motionMod + 0.18f * snapshot.driftMod + (snapshot.infinite ? 0.16f : 0.0f);
    }
    else
    {
        slowRate = 0.065f * setup.driftSoft + 0.014f + 0.02f * setup.motionSoft + (snapshot.infinite ? 0.05f : 0.0f);
        slowDepth = 0.1f * setup.driftSoft + 0.03f + 0.04f * setup.motionSoft + (snapshot.infinite ? 0.1f : 0.0f);
    }

    const auto slowStep = (double) slowRate * twoPi / sampleRate;
    st.slowLfo.start (modulators.slowLfoPhase, slowStep);

    const auto internalMotion2 = clamp01 (patch.internalMotion2);
    const auto& gates = c.gates;

    LaneRenderJob job{&st.state, &st.voices, &st.stretch, &st.chunk, &st.wavetables, &st.output, numLanes, 0, 0};

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += laneChunkLength)
    {
        const auto rows = std::min (laneChunkLength, numSamples - chunkStart);
        auto& k = st.chunk;

        // The scalar pre-pass: first the shared modulators of every sample.
        for (int row = 0; row < rows; ++row)
        {
            const auto lfo1 = modulators.tickLfo1 (patch);
            const auto lfo2 = modulators.tickLfo2 (patch);

            const auto before = modulators.slowLfoPhase;
            advancePhase (modulators.slowLfoPhase, slowStep);
            st.slowLfo.advance (modulators.slowLfoPhase < before);
            const auto slowLfoOut =
                (float) (0.32 * st.slowLfo.angle[1].sine + 0.68 * st.slowLfo.angle[0].sine) * slowDepth;

            modulators.tickLfo3 (patch);
            modulators.tickRandomModulators (setup.rnd1Rate, setup.rnd2Rate, setup.rnd3Rate);

            k.lfo1Value[row] = lfo1;
            k.lfo2Value[row] = lfo2;
            k.lfo3Out[row] = setup.lfo3Level * modulators.lfo3Smoothed;
            k.slowLfoOut[row] = slowLfoOut;
            k.rnd1Out[row] = modulators.rnd1Value * setup.rnd1Depth;
            k.rnd2Out[row] = modulators.rnd2Value * setup.rnd2Depth;
            k.rnd3Out[row] = modulators.rnd3Value * setup.rnd3Depth;
            k.wavetableRatio[row] = std::exp2 ((0.1f * snapshot.aether + 0.08f) * k.lfo3Out[row] / 12.0f);

            k.panLfoSin[row] = st.slowLfo.angle[2].sine;
            k.panLfoCos[row] = st.slowLfo.angle[2].cosine;
            k.breatheLfoSin[row] = st.slowLfo.angle[3].sine;
            k.breatheLfoCos[row] = st.slowLfo.angle[3].cosine;
            k.cutoffLfoSin[row] = st.slowLfo.angle[4].sine;
            k.cutoffLfoCos[row] = st.slowLfo.angle[4].cosine;

            smallSinCos (0.18 * (double) slowLfoOut, k.partialOffsetSin[row], k.partialOffsetCos[row]);
            const auto airTextureAngle = (float) (5.0 * (double) slowLfoOut);
            k.airTextureLfoSin[row] = std::sin (airTextureAngle);
            k.airTextureLfoCos[row] = std::cos (airTextureAngle);
            const auto airDriftAngle = (float) (1.3 * (double) slowLfoOut);
            k.airDriftLfoSin[row] = std::sin (airDriftAngle);
            k.airDriftLfoCos[row] = std::cos (airDriftAngle);
            k.airNoiseStep[row] =
                (double) (0.72f * snapshot.motion + 0.18f + 0.36f * internalMotion2 + 0.08f * slowLfoOut) *
                c.phaseScale;
            double stepSin, stepCos;
            smallSinCos (k.airNoiseStep[row], stepSin, stepCos);
            k.airNoiseStepSin[row] = (float) stepSin;
            k.airNoiseStepCos[row] = (float) stepCos;

            // The control tick's resonance target is the same for every voice.
            if (!c.economy && (c.orvastMode || ((chunkStart + row) % 2) == 0))
            {
                auto resonanceSum = 0.03f * slowLfoOut;

                if (!c.orvastMode)
                    resonanceSum += 0.03f * snapshot.motionBipolar;

                if (c.lfo1Resonance)
                    resonanceSum += 0.35f * lfo1 * c.lfo1Depth;

                if (c.lfo2Resonance)
                    resonanceSum += 0.35f * lfo2 * c.lfo2Depth;

                const auto r = clamp01 (((resonanceSum + 1.0f) * patch.resonance - 0.01f) / 1.99f);
                k.resonanceTarget[row] =
                    juce::jlimit (0.01f, c.rMax, std::pow (r, 0.78f) * c.outDrive * (c.rMax - 0.01f) + 0.01f);
            }
        }

        // Each voice's envelopes, amplitude and end, then its draws from the one noise stream:
        // in every sample each voice that is active when the sample starts takes its noise,
        // then its hiss, in voice order. The envelopes are each voice's own; taking them
        // sample by sample beside the draws lets the processor overlap both, where the
        // stream's filter is one long chain. The stream is a copy, whose state the compiler
        // can keep in registers between the table's stores.
        std::fill (std::begin (st.anySounding), std::end (st.anySounding), false);
        auto stream = noise;
        const auto velocityToAmp = patch.velocityToAmp;
        const auto drawNoise = !c.economy;
        const auto hissOn = gates.hissOn;

        for (int row = 0; row < rows; ++row)
        {
            for (int lane = 0; lane < usedLanes; ++lane)
            {
                const auto l = (size_t) lane;

                if (lane >= numLanes || !st.alive[lane])
                {
                    k.amp[row][l] = k.env2[row][l] = k.env3[row][l] = k.level[row][l] = 0.0f;
                    k.sounding[row][l] = 0.0f;
                    k.noise[row][l] = k.hiss[row][l] = 0.0f;
                    continue;
                }

                auto& voice = pool.voices[(size_t) st.laneVoice[lane]];
                const auto ampValue = voice.ampEnvelope.getNextSample();
                k.amp[row][l] = ampValue;
                k.env2[row][l] = voice.env2.getNextSample();
                k.env3[row][l] = voice.env3.getNextSample();

                k.noise[row][l] = drawNoise ? stream.nextNoiseSample (patch) : 0.0f;
                k.hiss[row][l] = hissOn ? stream.renderHissLayer (gates) : 0.0f;

                stepVoiceLevel (voice, ampValue, velocityToAmp, c.levelRise, c.levelFall);
                k.level[row][l] = voice.level;

                if (isVoiceSounding (voice))
                    st.anySounding[row] = true;

                if (endsBeforeSample (voice, ampValue))
                {
                    // Retired before it adds anything to this sample (it has drawn its noise).
                    voice.reset();
                    st.alive[lane] = false;
                    k.sounding[row][l] = 0.0f;
                    continue;
                }

                k.sounding[row][l] = 1.0f;

                if (endsAfterSample (voice))
                {
                    voice.reset();
                    st.alive[lane] = false;
                }
            }
        }

        noise = stream;

        job.numSamples = rows;
        job.chunkStart = chunkStart;
        kernels->renderVoices (job);

        // The voices' sums in voice order, then the glints and the output stage.
        for (int row = 0; row < rows; ++row)
        {
            auto left = 0.0f, right = 0.0f;

            for (int lane = 0; lane < numLanes; ++lane)
            {
                left += st.output.left[row][(size_t) lane];
                right += st.output.right[row][(size_t) lane];
            }

            sparkle.renderSparkle (left, right, snapshot, st.anySounding[row], k.slowLfoOut[row]);
            output.finishOutputSample (view, chunkStart + row, left, right, snapshot, c.economy, patch);
        }
    }

    for (int lane = 0; lane < numLanes; ++lane)
        if (st.alive[lane])
            storeVoice (st.state, st.stretch.copyMajor, lane, pool.voices[(size_t) st.laneVoice[lane]]);
}
