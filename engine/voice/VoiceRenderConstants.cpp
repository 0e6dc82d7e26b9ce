/*
 * Derives the render settings for one stretch from the macro snapshot, the patch and the current
 * voice load. The unison count shrinks as more voices are active, and the voice gain is chosen
 * from that count. computeVoiceRenderConstants gathers these together with pitch ratios, per-voice
 * key tracking and pan angles, LFO routes, drive terms and follower rates. The result is one
 * VoiceRenderConstants value that the renderer reads for the whole stretch.
 */
#include "engine/voice/VoicePool.h"

#include "engine/Phase.h"
#include "engine/layers/EngineLayers.h"
#include "engine/layers/TextureGates.h"
#include "engine/modulators/UnitShaping.h"

#include <cmath>

namespace
{
// From this many active voices the economy state applies and unison falls to one copy.
constexpr int economyVoiceCount = 14;
// From this many active voices unison is capped at two copies.
constexpr int reducedUnisonVoiceCount = 10;

bool hasRoute (int targetMask, int route) noexcept
{
    // Routes are bits of the target mask, so a target of 12 turns on both the cutoff and the
    // resonance route.
    return (targetMask & route) != 0;
}

constexpr int pitchRoute = 1;
constexpr int cutoffRoute = 4;
constexpr int resonanceRoute = 8;
} // namespace

int VoicePool::computeEffectiveUnison (int unisonVoices, bool orvastMode, int activeVoices) noexcept
{
    // Example with 8 copies asked for, within maxUnison, in the Orvast mode: 8 copies below 10
    // active voices, 2 from 10 and 1 from 14. The normal mode gives at most 2 at any load.
    auto unison = juce::jlimit (1, SynthVoice::maxUnison, unisonVoices);

    if (! orvastMode)
        unison = std::min (unison, 2);

    if (activeVoices >= economyVoiceCount)
        unison = 1;
    else if (activeVoices >= reducedUnisonVoiceCount)
        unison = std::min (unison, 2);

    return unison;
}

float VoicePool::computeVoiceGain (int unisonVoices, bool orvastMode, int activeVoices) noexcept
{
    const auto played = computeEffectiveUnison (unisonVoices, orvastMode, activeVoices);
    // With 0 active voices no load step applies, so this is the count the patch plays unloaded.
    const auto wanted = computeEffectiveUnison (unisonVoices, orvastMode, 0);

    // Example: the normal mode with 2 copies at 3 voices gives 0.9 / sqrt 2 ≈ 0.64.
    if (! orvastMode || played == wanted)
        return 0.9f / std::sqrt ((float) played);

    // A voice's copies are averaged and then scaled by 1 / sqrt (copies), so uncorrelated
    // copies sound at 0.9 / copies: cutting 16 copies to 2 would raise every voice by 18 dB.
    // The two copies played from 10 voices take the level of the copies wanted. From 14 the
    // economy state's sine stands in for those two, with the step the normal mode takes there
    // from two copies to the sine; the copies left out below two are still made up for.
    const auto reduced = computeEffectiveUnison (unisonVoices, orvastMode, reducedUnisonVoiceCount);

    // Example with 8 copies wanted in the Orvast mode: at 16 voices reduced is 2, so the gain is
    // 0.9 × 2 / 8 = 0.225.
    if (activeVoices >= economyVoiceCount)
        return 0.9f * (float) reduced / (float) wanted;

    // At 12 voices the same patch gets 0.9 × sqrt 2 / 8 ≈ 0.159, against 0.9 / sqrt 8 ≈ 0.318
    // unloaded.
    return 0.9f * std::sqrt ((float) played) / (float) wanted;
}

VoiceRenderConstants VoicePool::computeVoiceRenderConstants (const MacroSnapshot& s, const PresetRecord& p,
                                                             int activeVoices, const ModulatorSetup& modulators) const
{
    const auto sr = (float) sampleRate;

    VoiceRenderConstants c;
    c.sampleRate = sampleRate;
    c.orvastMode = s.orvastMode;
    // economy uses the same threshold as computeEffectiveUnison, so the economy state always comes
    // with a single unison copy.
    c.economy = activeVoices >= economyVoiceCount;
    c.filtersOn = ! c.economy && ! p.filterBypass;
    c.unison = computeEffectiveUnison (p.unisonVoices, s.orvastMode, activeVoices);
    c.voiceGain = computeVoiceGain (p.unisonVoices, s.orvastMode, activeVoices);

    c.modulators = modulators;
    c.gates = computeTextureGates (s, p, c.modulators.motionSoft, activeVoices);
    c.engineSettings = makeEngineLayerSettings (p);

    c.phaseScale = twoPi / sampleRate;
    c.fine = p.osc1Fine / 100.0f;
    // Fine values are cents and coarse values semitones: coarse 7 with fine 0 gives 2^(7/12) ≈
    // 1.498.
    c.osc2Ratio = std::pow (2.0f, (p.osc2Fine / 100.0f + (float) p.osc2Coarse) / 12.0f);
    // The tone macro moves oscillator 2 by up to two semitones either way: tone 0 gives about
    // 0.891, 0.5 gives 1 and 1 gives about 1.122.
    c.toneRatio = std::pow (2.0f, (s.tone - 0.5f) * 4.0f / 12.0f);
    c.cutMacro = std::pow (2.0f, 0.34f * s.aetherMod + 0.72f * s.toneBipolar + 0.38f * s.airBipolar - 0.42f * s.warmthBipolar);
    // Filter model 0 gets the higher ceiling of 2.35; every other model gets 1.65.
    c.rMax = p.filterModel != 0 ? 1.65f : 2.35f;
    // Full drive (driveNorm 1) lowers the output scale to 0.86.
    c.outDrive = 1.0f - 0.14f * s.driveNorm;

    c.osc2ToneRatio = (double) c.osc2Ratio * (double) c.toneRatio;

    // Entries are written only for active voices; the others keep the zero they start with in this
    // fresh value.
    for (size_t i = 0; i < voices.size(); ++i)
    {
        if (voices[i].active)
        {
            // A voice on note 72 with key tracking 0.5 gets 2^(12 × 0.5 / 12) ≈ 1.414; note 60
            // always gives 1.
            c.keyTrackRatios[i] = std::exp2 ((float) (voices[i].note - 60) * p.filterKeyTrack / 12.0f);
            c.panSeedSin[i] = std::sin (2.3 * (double) voices[i].spreadSeed);
            c.panSeedCos[i] = std::cos (2.3 * (double) voices[i].spreadSeed);
        }
    }

    for (int j = 0; j < c.unison; ++j)
    {
        // Copies sit evenly from -1 to +1, so 3 copies give -1, 0 and +1, and a single copy sits
        // at 0. Entries past c.unison stay 0.
        const auto pos = c.unison >= 2 ? (float) j / (float) (c.unison - 1) * 2.0f - 1.0f : 0.0f;
        // With effectiveSpread 24, the outer copy gets exp2 (0.02 / 12) ≈ 1.00116.
        c.spreadRatios[(size_t) j] = std::exp2 ((double) (pos * s.effectiveSpread / 1200.0f) / 12.0);
    }

    c.lfo1Depth = p.lfo1Depth;
    c.lfo2Depth = p.lfo2Depth;
    // LFO 1's routes follow its target alone, while every LFO 2 route stays off unless lfo2Enabled
    // is set.
    c.lfo1Pitch = hasRoute (p.lfo1Target, pitchRoute);
    c.lfo1Cutoff = hasRoute (p.lfo1Target, cutoffRoute);
    c.lfo1Resonance = hasRoute (p.lfo1Target, resonanceRoute);
    c.lfo2Pitch = p.lfo2Enabled && hasRoute (p.lfo2Target, pitchRoute);
    c.lfo2Cutoff = p.lfo2Enabled && hasRoute (p.lfo2Target, cutoffRoute);
    c.lfo2Resonance = p.lfo2Enabled && hasRoute (p.lfo2Target, resonanceRoute);

    // driveK runs from 1 at driveNorm 0 to 2.15 at 1; its tanh is taken once here for the whole
    // stretch.
    c.driveK = 1.0f + 1.15f * s.driveNorm;
    c.driveTanh = std::tanh (c.driveK);
    c.driveNorm = s.driveNorm;
    // These already follow the rate; only their floors would cut the times short above 48 kHz.
    const auto& rate = rates.scale;
    // Each rate is a follower step of 1 / (time × rate): at 48 kHz with drift 0 the rise is 1 /
    // (0.0055 × 48000) ≈ 0.00379.
    c.levelRise = juce::jlimit (rate.lowerLimit (0.0008f), 1.0f, 1.0f / ((0.0055f - 0.0037f * s.drift) * sr));
    c.levelFall = juce::jlimit (rate.lowerLimit (0.0008f), 1.0f, 1.0f / (0.0065f * sr));
    c.startRampStep = juce::jlimit (rate.lowerLimit (0.0002f), 1.0f, 1.0f / (0.0035f * sr));
    c.panRate = juce::jlimit (rate.lowerLimit (0.0003f), 1.0f, 1.0f / (0.012f * sr));
    c.sideRate = juce::jlimit (rate.lowerLimit (0.0004f), 1.0f, 1.0f / (0.0075f * sr));
    // Example in the normal mode with width 1, motion 0 and internalMotion3 0: 0.62 × 0.44 =
    // 0.2728.
    c.sideScale = (s.orvastMode ? 0.52f : 0.62f) * (0.28f * s.width + 0.16f + 0.1f * s.motion + 0.06f * clamp01 (p.internalMotion3));
    return c;
}
