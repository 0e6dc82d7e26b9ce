/*
 * Copies one stretch's settings from the render constants, macro snapshot, preset and pool rates
 * into the LaneStretchConstants block that the lane kernels read, and works out levels, gates,
 * rates and products there so the per-sample code only looks them up. runsCopyMajor then chooses
 * how voices and their unison copies are laid out across registers. It reads the economy flag and
 * unison count, so loadStretchConstants must have filled the block first.
 */
#include "engine/voice/LaneStretchSetup.h"

#include "engine/Phase.h"
#include "engine/filters/CutoffLimit.h"
#include "engine/layers/TextureGates.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/oscillators/WaveShapes.h"
#include "engine/voice/VoicePool.h"

#include <algorithm>
#include <cmath>

namespace
{
// Used only for piOverSampleRate.
constexpr double pi = juce::MathConstants<double>::pi;
} // namespace

void loadStretchConstants (LaneStretchConstants& k, const VoiceRenderConstants& c, const MacroSnapshot& s,
                           const PresetRecord& p, const VoicePool& pool, double sampleRate) noexcept
{
    const auto& g = c.gates;
    const auto& m = c.modulators;
    const auto& engine = c.engineSettings;
    // A float copy for the float fields; piOverSampleRate and grainIncrement divide by the double
    // sampleRate instead.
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

    // Each rate.step call below passes its expression through the pool's scale; only the
    // expressions are fixed in this file.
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
    // With motionSoft at 0 the step is taken from 0.00055, and at 1 from 0.00195.
    k.driftStep = rate.step (0.0014f * m.motionSoft + 0.00055f);
    k.env3FollowerRate = m.env3FollowerRate;
    k.slowDriftOn = g.slowDriftOn;
    // The step and amount use the clamped value, while slowDriftAmountSetting keeps the preset's
    // value as it stands.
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
    // The warmth shifts are stored as sine and cosine pairs, so the kernel needs no trigonometry
    // of its own for them.
    const MorphPulseShift morphShift (s.oscWarmth);
    k.morphShiftSin = morphShift.sine;
    k.morphShiftCos = morphShift.cosine;
    const auto pulseShift = shapePulseShift (s.oscWarmth);
    k.pulseShiftSin = pulseShift.sine;
    k.pulseShiftCos = pulseShift.cosine;
    k.pulseWidthModulation = p.pwmEnabled;
    // Bit 2 of a target routes that LFO to pulse width; LFO 2 must also be enabled, while LFO 1
    // has no such check here.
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
    // For example, aether 0.5 with depth and air at 0 gives 0.24 + 0.22 = 0.46.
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
    // After the clamp the kernel only sees modes 0, 1 and 3: a preset value of 5 becomes 3, and 2
    // becomes 1.
    if (k.filter1Mode == 2)
        k.filter1Mode = 1;
    // The inner clamp to 0..3 and the outer clamp to 0..1 leave any value above 1 reading as 1 (3
    // becomes 1) and any negative value reading as 0.
    k.filter3Mode = juce::jlimit (0, 1, juce::jlimit (0, 3, p.filter3Mode));
    k.filterModel = p.filterModel;
    k.filterSlope = p.filterSlope;
    // Orvast mode picks both the ripple shape and its smoothing; the wet mix follows aether for
    // whichever shape is chosen.
    k.rippleShape = c.orvastMode ? orvastModeRipple : normalModeRipple;
    k.ripple = {c.orvastMode ? rates.rippleOrvastSmoothing : rates.rippleNormalSmoothing,
                rippleWetMix (k.rippleShape, s.aether), rates.getRippleCoefficients()};
    const FilterCutoffRange cutoffRange (sampleRate);
    k.filterCutoffCeiling = cutoffRange.ceiling;
    k.filterCutoffFloor = cutoffRange.floor;
    // At 48000 Hz this is about 6.545e-5.
    k.piOverSampleRate = (float) (pi / sampleRate);

    // The texture layers: each runs while its gate and its own level allow it.
    const auto silent = textureSilenceLevel;
    k.subOn = g.subOn;
    k.harmonicOn = g.harmonicOn;
    k.flutterOn = g.flutterOn;
    k.auraOn = g.auraOn;
    // The wobble moves when its gate is on or when breathe is set, even with the gate off.
    k.wobbleMoves = g.wobbleOn || s.breathe;
    k.flutterNoiseOn = g.flutterNoiseOn;
    k.subAmount = g.subAmount;
    k.harmonicAmount = g.harmonicAmount;
    k.flutterAmount = g.flutterAmount;
    // This reads the snapshot's orvastMode, while k.orvastMode above comes from the render
    // constants. In normal mode, with every input at 0, the depth is 0.01.
    k.wobbleDepth = s.orvastMode
                        ? 0.03f * s.motionMod + 0.024f * s.driftMod
                        : 0.014f * m.motionSoft + 0.01f + 0.012f * m.driftSoft + 0.01f * clamp01 (p.internalMotion1);
    // The coefficient 1 / (0.01 × sr) comes to 1/480 ≈ 0.00208 at 48 kHz. It is held between the
    // pool's lower limit for 0.00025 and 1.
    k.textureSmoothing = juce::jlimit (rate.lowerLimit (0.00025f), 1.0f, 1.0f / (0.01f * sr));
    k.limiterScale = 0.1f * s.depth + 0.12f + 0.06f * s.driveNorm;

    k.auraCharacter = juce::jlimit (0, 3, p.auraCharacter);
    k.auraMorph = clamp01 (p.auraMorph);
    k.auraBrightness = clamp01 (0.44f * s.air + 0.3f * s.tone + 0.22f * s.aether + 0.3f * s.glow);
    k.auraWarmth = auraWarmth (s);
    const MorphPulseShift auraShift (k.auraWarmth);
    k.auraShiftSin = auraShift.sine;
    k.auraShiftCos = auraShift.cosine;
    k.env3Amount = clamp01 (p.env3Amount);

    // Each layer below is switched on only when its gate allows it and its clamped level is above
    // textureSilenceLevel.
    const auto levels = computeTextureLevels (s, p);
    k.glowLevel = clamp01 (levels.glow);
    k.glowOn = g.glowOn && k.glowLevel > silent;
    k.harmonicTilt = p.harmonicTilt;
    const float glowOffsets[]{0.58f, 0.12f, 1.04f, 1.77f};

    // The sine and cosine of each fixed offset are worked out once per stretch, not per sample.
    for (int i = 0; i < 4; ++i)
    {
        k.glowOffsetSin[i] = std::sin (glowOffsets[i]);
        k.glowOffsetCos[i] = std::cos (glowOffsets[i]);
    }

    k.airTextureLevel = clamp01 (levels.airTexture);
    k.airTextureOn = g.airTextureOn && k.airTextureLevel > silent;
    k.airTextureColour = clamp01 (0.52f * p.airTextureColor + 0.3f * s.air + 0.08f * s.tone + 0.22f * s.glow);
    k.airTextureRates[0] = rate.step (0.012f * k.airTextureColour + 0.0018f + 0.0025f * s.motion);
    k.airTextureRates[1] = rate.step (0.01f * k.airTextureColour + 0.004f);
    k.airNoiseRates[0] = rate.step (0.01f * s.air + 0.0018f + 0.004f * s.motion);
    k.airNoiseRates[1] = rate.step (0.018f * s.tone + 0.01f + 0.008f * s.air);
    k.airDriftRates[0] = rate.step (0.015f * s.air + 0.008f + 0.006f * s.motion);
    k.airDriftRates[1] = rate.step (0.0045f * s.space + 0.0016f + 0.002f * s.motion);

    // auraMorph and internalMotion2 enter unclamped here; only the weighted sum is clamped.
    k.shimmerLevel = clamp01 (0.34f * s.aether + 0.18f * s.motion + 0.24f * p.auraMorph + 0.12f * p.internalMotion2 +
                              0.12f * p.harmonicGlowAmount);
    k.shimmerOn = g.shimmerAllowed && k.shimmerLevel > silent;
    // The sum is lowered by 0.34 and scaled by 1.65 before clamping: air, tone and aether at 0.5
    // with internalMotion2 at 0 give (0.5 − 0.34) × 1.65 = 0.264.
    k.shimmerSpreadAmount =
        clamp01 ((0.3f * s.air + 0.42f * s.tone + 0.28f * s.aether + 0.16f * p.internalMotion2 - 0.34f) * 1.65f);
    k.shimmerGain = juce::jlimit (0.45f, 1.35f, 0.32f * s.tone + 0.72f + 0.24f * s.air - 0.08f * s.warmth);

    k.partialLevel = clamp01 (levels.partial);
    k.partialOn = g.partialOn && k.partialLevel > silent;
    k.partialShimmerDepth = 0.18f * s.motion + 0.1f + 0.08f * clamp01 (p.internalMotion2);
    k.partialChorus =
        clamp01 ((0.34f * s.air + 0.34f * s.tone + 0.22f * s.aether + 0.12f * p.internalMotion1 - 0.3f) * 1.55f);
    k.partialGain = juce::jlimit (0.55f, 1.35f, 0.25f * s.air + 0.75f + 0.2f * s.tone - 0.08f * s.warmth);
    // The weights are copied whole; the sway loop further down reads 11 of them.
    std::copy (std::begin (g.partialWeights), std::end (g.partialWeights), k.partialWeights);

    k.granularLevel =
        clamp01 (0.22f * m.motionSoft + 0.22f * s.air + 0.2f * s.aether + 0.12f * s.space + 0.18f * p.auraMorph);
    k.granularOn = g.granularOn && k.granularLevel > silent;
    k.granularCloud =
        clamp01 ((0.3f * s.air + 0.26f * s.tone + 0.24f * m.motionSoft + 0.2f * p.internalMotion2 - 0.33f) * 1.7f);
    k.grainSize = juce::jlimit (0.04f, 0.28f, 0.14f * s.space + 0.07f + 0.08f * s.air + 0.04f * m.motionSoft);
    k.grainCloudOffset = 0.026f * s.space + 0.014f + 0.014f * m.motionSoft;
    k.granularGain = juce::jlimit (0.6f, 1.38f, 0.2f * s.air + 0.74f + 0.18f * s.tone - 0.06f * s.warmth);
    // This is a count per second held to 1.6..18. Dividing by the sample rate turns it into a
    // per-sample advance: 6 grains per second at 48000 Hz gives 0.000125.
    const auto grainsPerSecond =
        juce::jlimit (1.6f, 18.0f, 6.0f * m.motionSoft + 2.2f + 1.8f * s.drift + 1.8f * p.internalMotion2);
    k.grainIncrement = grainsPerSecond / sampleRate;

    k.airNoiseLevel = clamp01 (levels.airNoise);
    k.airNoiseOn = g.airNoiseOn && k.airNoiseLevel > silent;
    k.airNoiseGain = juce::jlimit (0.5f, 1.38f, 0.22f * s.tone + 0.74f + 0.24f * s.air - 0.1f * s.warmth);

    k.airDriftLevel = clamp01 (levels.airDrift);
    k.airDriftOn = g.airDriftOn && k.airDriftLevel > silent;
    k.airDriftGain = juce::jlimit (0.6f, 1.36f, 0.26f * s.air + 0.76f + 0.16f * s.space + 0.1f * s.tone);

    // What the layers would otherwise work out from these every sample. The sums that move a
    // phase's step are the very ones the layers take, so those steps stay as they were.
    k.auraGain = 0.07f * k.auraMorph + 0.08f + 0.05f * s.glow;
    k.auraFollowerScale = 0.42f * k.env3Amount + 0.48f;
    k.auraDriftOffset = 0.08f * s.drift;
    k.glowTiltBase = 0.58f * p.harmonicTilt + 0.26f * s.air + 0.1f * s.drift;
    k.glowSwayDepth = 0.04f * s.motion + 0.04f + 0.04f * s.drift;
    k.glowAmountOffset = 0.06f * s.glow;
    k.glowFollowerScale = 0.3f * k.env3Amount + 0.56f;
    k.glowWeights[0] = 0.08f * s.aether + 0.16f;
    k.glowWeights[1] = 0.04f * s.aether + 0.24f;
    k.glowWeights[2] = 0.03f * (1.0f - s.tone) + 0.03f;
    k.glowWeights[3] = 0.12f * s.air + 0.08f;
    k.glowWeights[4] = 0.04f * s.air + 0.01f + 0.02f * s.drift;
    k.airTextureFollowerScale = 0.26f * k.env2Amount + 0.44f;
    k.airTextureOutput = k.airTextureLevel * (0.05f * k.airTextureColour + 0.06f);
    k.shimmerMorphOffset = 0.58f * s.aether + 0.18f * s.tone + 0.12f * s.air;
    k.shimmerOutput = k.shimmerLevel * k.shimmerGain * 0.26f;

    // Each partial's sway is its weight times the shimmer depth.
    for (int i = 0; i < 11; ++i)
        k.partialSwayWeights[i] = k.partialWeights[i] * k.partialShimmerDepth;

    k.partialFollowerScale = 0.34f * k.env3Amount + 0.42f;
    k.partialOutput = k.partialLevel * k.partialGain * 0.22f;
    k.partialChorusDrift = 0.12f * k.slowDriftAmount;
    k.granularFollowerScale = 0.22f * k.env2Amount + 0.32f;
    k.granularOutput = k.granularLevel * k.granularGain * 0.3f;
    k.granularJitterDrift = 0.1f * k.slowDriftAmount;
    k.airNoiseOutput = k.airNoiseLevel * k.airNoiseGain * 0.2f;
    k.airDriftFeed = 0.35f * s.air + 0.55f + 0.18f * s.space;
    k.airDriftFollowerScale = 0.3f * k.env2Amount + 0.4f;
    k.airDriftOutput = k.airDriftLevel * k.airDriftGain * 0.24f;
    // Each Keep and Share pair satisfies keep + 3 × share = 1, so the mix of the source and three
    // spread voices stays at unit weight. A spread of 0.264 gives keep 0.736 and share 0.088.
    k.shimmerSpreadKeep = 1.0f - k.shimmerSpreadAmount;
    k.shimmerSpreadShare = k.shimmerSpreadAmount / 3.0f;
    k.partialChorusKeep = 1.0f - k.partialChorus;
    k.partialChorusShare = k.partialChorus / 3.0f;
    k.granularCloudKeep = 1.0f - k.granularCloud;
    k.granularCloudShare = k.granularCloud / 3.0f;
}

// Returns false in economy mode or when there are no lanes; otherwise it compares how many
// registers each layout needs.
bool runsCopyMajor (const LaneStretchConstants& k, int numLanes, int groupLanes) noexcept
{
    if (k.economy || numLanes == 0)
        return false;

    // This is ceiling division: 9 lanes in groups of 8 fill 2 registers.
    const auto registers = [] (int count, int size) { return (count + size - 1) / size; };
    // Copy-major takes numLanes × registers(unison) registers and voice-major takes
    // registers(numLanes) × unison. With 3 voices, unison 8 and groups of 8, that is 3 against 8,
    // so copy-major is chosen. With 8 voices and unison 3 it is 8 against 3, so voice-major is
    // kept. A tie also keeps voice-major.
    return numLanes * registers (k.unison, groupLanes) < registers (numLanes, groupLanes) * k.unison;
}
