/*
 * Renders the pool's active voices one after another, sample by sample, each step a free function
 * of the voice it works on. renderVoicesOneByOne ticks the global modulators once per sample,
 * hands that frame to renderSample, then runs sparkle and the output stage on the stereo sum.
 * Inside renderSample each voice steps its followers, envelopes and walks. It then renders its
 * core and engine layers, drive and filters, level, texture layers, pan and side signal, in that
 * order. All carry-over from one sample to the next lives in the voice and in the pool's noise,
 * sparkle and output state.
 */
#include "tests/oracle/VoiceByVoiceRenderer.h"

#include "engine/FastMath.h"
#include "engine/Phase.h"
#include "engine/filters/CutoffLimit.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/voice/VoicePanLaw.h"
#include "engine/voice/VoiceRetirement.h"
#include "tests/oracle/EngineLayerSteps.h"
#include "tests/oracle/GlobalModulatorSteps.h"
#include "tests/oracle/OscillatorRenderer.h"
#include "tests/oracle/TextureLayers.h"
#include "tests/oracle/VoiceFilterSection.h"
#include "tests/oracle/VoiceModulators.h"

#include <cmath>

namespace
{
/** The stereo sum of the voices for one sample. */
struct Mix
{
    float left = 0.0f;
    float right = 0.0f;
    // Set when any voice checked this sample is sounding, including one that ends during it; the
    // sparkle stage reads it.
    bool anySounding = false;
};

// An exact float compare, so any smoothed change, however small, still reaches the setter, and a
// value that holds still costs nothing.
void setFilterCutoffAndResonance (VoiceFilter& filter, float cutoffHz, float resonance) noexcept
{
    if (filter.getCutoffFrequency() != cutoffHz)
        filter.setCutoffFrequency (cutoffHz);

    if (filter.getResonance() != resonance)
        filter.setResonance (resonance);
}


/** One output sample of every active voice, with this sample's global modulators; the voices
    draw their noise and hiss from the noise source. Voices that have died away are freed on
    the way. */
Mix renderSample (VoicePool& pool, const MacroSnapshot& snapshot, const PresetRecord& p,
                                        const VoiceRenderConstants& c, const ModulatorFrame& m, bool controlTick,
                                        NoiseSource& noise)
{
    const auto& mods = c.modulators;

    // Built once per sample and shared by every voice; only env2Value is rewritten per voice
    // before the filters run.
    VoiceFilterInputs filterInputs;
    filterInputs.resonanceCeiling = c.rMax;
    filterInputs.rippleNormalSmoothing = pool.rates.rippleNormalSmoothing;
    filterInputs.rippleOrvastSmoothing = pool.rates.rippleOrvastSmoothing;
    filterInputs.rippleCoefficients = pool.rates.getRippleCoefficients();
    filterInputs.lfo2Value = m.lfo2Value;
    filterInputs.rnd2Out = m.rnd2Out;

    Mix mix;

    // The pan movement's slow-LFO angle is shared by every voice: sin (a + b) from the
    // sine and cosine of each part.
    const auto panLfoSin = std::sin (0.61 * m.slowLfoPhase);
    const auto panLfoCos = std::cos (0.61 * m.slowLfoPhase);

    // voiceIndex also indexes c.panSeedSin and c.panSeedCos, so those must hold an entry for every
    // voice slot in the pool.
    for (size_t voiceIndex = 0; voiceIndex < pool.voices.size(); ++voiceIndex)
    {
        auto& voice = pool.voices[voiceIndex];

        if (! voice.active)
            continue;

        if (c.gates.slowDriftOn)
            advanceSlowDrift (voice, p.slowDriftAmount, pool.rates.scale);

        advanceGateFollowers (voice, mods.env2FollowerRate, mods.env3FollowerRate);

        // Each envelope advances once per active voice and sample, even for a voice that then ends
        // before this sample.
        const auto ampValue = voice.ampEnvelope.getNextSample();
        const auto env2Value = voice.env2.getNextSample();
        const auto env3Value = voice.env3.getNextSample();

        // runControlTick reads env3Smoothed, so the smoother must step before the control tick
        // below.
        advanceEnv3Smoother (voice, env3Value, pool.rates);
        advanceDriftWalks (voice, mods.motionSoft, pool.rates.scale);

        // Core: the oscillator mix, or under load one plain sine.
        float h;

        // controlTick is always false in economy, so no pitch modulation or unison reaches this
        // sine; the phase moves by frequency times phaseScale alone.
        if (c.economy)
        {
            advancePhase (voice.corePhase, voice.frequency * c.phaseScale);
            h = 0.42f * std::sin ((float) voice.corePhase);
        }
        else
        {
            // Refreshes the unison increments that the two renderOscillator calls consume, and the
            // filter settings used later in this sample.
            if (controlTick)
                runControlTick (pool, voice, snapshot, p, c, m, env2Value);

            const auto o1 = renderOscillator (voice, 0, m.lfo1Value, m.lfo2Value, snapshot, p, pool.effectiveUnison,
                                              pool.rates.pulseWidthSmoothing);
            const auto o2 = renderOscillator (voice, 1, m.lfo1Value, m.lfo2Value, snapshot, p, pool.effectiveUnison,
                                              pool.rates.pulseWidthSmoothing);
            // A linear crossfade: effectiveOscMix 0 gives only o1, 1 only o2; with 0.25, o1 = 1
            // and o2 = 0 the core is 0.75 × 0.85 = 0.6375.
            h = (snapshot.effectiveOscMix * o2 + (1.0f - snapshot.effectiveOscMix) * o1) * 0.85f;
        }

        // In orvast mode the core goes to the drive without the engine layers.
        const auto engine = c.orvastMode ? h
                                         : renderEngineLayers (voice, snapshot, c.engineSettings, c.sampleRate, h, m,
                                                               mods.motionSoft);

        const auto noiseSample = c.economy ? 0.0f : 0.09f * noise.nextNoiseSample (p);
        const auto hiss = c.gates.hissOn ? noise.renderHissLayer (c.gates) : 0.0f;

        const auto x = driveVoice (engine + noiseSample + hiss, c.driveK, c.driveTanh, c.driveNorm);

        float y = x;

        if (c.filtersOn)
        {
            filterInputs.env2Value = env2Value;
            y = processVoiceFilters (voice, x, snapshot, filterInputs, p, c.sampleRate);
        }

        // Amplitude stage.
        stepVoiceLevel (voice, ampValue, p.velocityToAmp, c.levelRise, c.levelFall);
        // Checked before the end test, so a voice that ends on this sample still marks the sample
        // as sounding.
        mix.anySounding = mix.anySounding || isVoiceSounding (voice);

        // A voice that ends here adds nothing to the mix: its texture layers, pan, side signal and
        // DC blocker do not run.
        if (endsBeforeSample (voice, ampValue))
        {
            voice.reset();
            continue;
        }

        // partialWeights and auraPulseShift stay null here.
        TextureContext context { snapshot, p, c.sampleRate, m.slowLfoOut, mods.motionSoft, mods.driftSoft };
        context.rates = &pool.rates;
        const auto wobble = renderTextureLayers (voice, context, c.gates, ampValue);

        // clamp01 holds startRamp in 0..1; from 0 with a step of 0.01 it reaches full level after
        // 100 samples.
        voice.startRamp = clamp01 (voice.startRamp + c.startRampStep);

        // Economy drops the wobble and the texture layers and scales the filtered sample by 0.92.
        auto v = c.economy ? 0.92f * y : wobble * y + voice.textureSum;
        v *= voice.level;

        // The breathe gain sways between 0.82 and 1.0, each voice at its own phase.
        if (snapshot.breathe)
            v *= 0.91f + 0.09f * (float) std::sin (0.42 * m.slowLfoPhase + voice.breathePhase);

        v = voice.startRamp * v;

        // stealOffset decays geometrically by stealDecay per sample; once its magnitude falls to
        // 1e-6 it is neither added nor decayed any more.
        if (std::abs (voice.stealOffset) > 0.000001f)
        {
            v += voice.stealOffset;
            voice.stealOffset *= pool.rates.stealDecay;
        }

        // DC blocker.
        const auto d = blockDc (v, voice.dcInput, voice.dcOutput, pool.rates.dcBlockerPole);

        // Equal-power pan.
        const auto target =
            panTarget ((float) (c.panSeedSin[voiceIndex] * panLfoCos + c.panSeedCos[voiceIndex] * panLfoSin),
                       voice.spreadSeed + voice.panOffset, voice.slowDrift, snapshot.drift, snapshot.width,
                       clamp01 (p.slowDriftAmount));
        // A one-pole glide toward the target, so pan moves never jump.
        voice.pan += (target - voice.pan) * c.panRate;
        float gainLeft, gainRight;
        equalPowerGains (voice.pan, gainLeft, gainRight);

        // Side signal.
        const auto sideBase = sideSignalBase (c.orvastMode, y, voice.textureSum, m.slowLfoOut);
        // Scaled by level and startRamp, so the side signal follows the voice's loudness and fades
        // in with it.
        const auto sideTarget = c.sideScale * voice.level * sideBase * voice.startRamp;
        voice.sideSignal += (sideTarget - voice.sideSignal) * c.sideRate;

        // The side signal goes in with opposite signs on left and right, widening the image
        // without changing the mid sum.
        mix.left += c.voiceGain * (d * gainLeft + voice.sideSignal);
        mix.right += c.voiceGain * (d * gainRight - voice.sideSignal);

        // Ended after its contribution is already in the mix.
        if (endsAfterSample (voice))
            voice.reset();
    }

    return mix;
}
} // namespace

void runControlTick (const VoicePool& pool, SynthVoice& voice, const MacroSnapshot& s, const PresetRecord& p,
                                const VoiceRenderConstants& c, const ModulatorFrame& m, float env2Value) noexcept
{
    // Clamped to 0..1 before it scales the LFO1 pitch depth and the cutoff.
    const auto e3 = clamp01 (voice.env3Smoothed);

    // Pitch offset in semitones.
    const auto p1 = c.lfo1Pitch ? juce::jlimit (0.0f, 1.2f, (0.45f * e3 + 1.0f) * c.lfo1Depth) * m.lfo1Value * 0.08f : 0.0f;
    const auto p2 = c.lfo2Pitch ? m.lfo2Value * c.lfo2Depth * 0.06f : 0.0f;
    // The total offset stays within ±0.055 semitones, whatever the LFO depths add up to.
    const auto pitch = juce::jlimit (-0.055f, 0.055f,
                                     (0.007f * s.aether + 0.005f + 0.004f * c.modulators.motionSoft) * m.lfo3Out + p1 + p2
                                         + (0.055f * s.motionMod + 0.045f) * m.slowLfoOut);

    // Unison increments. The spread counts in 1/1200 of a semitone, detune and fine in cents;
    // each copy's spread ratio is fixed for the stretch.
    const auto voiceRatio = (double) exp2Rounded ((voice.detuneCents / 100.0f + c.fine + pitch) / 12.0f);
    const auto baseIncrement = voiceRatio * voice.frequency * c.phaseScale;

    // Only the first c.unison entries are rewritten; entries past it keep their earlier values.
    for (int j = 0; j < c.unison; ++j)
    {
        const auto increment = c.spreadRatios[(size_t) j] * baseIncrement;
        voice.osc1Increments[(size_t) j] = increment;
        // Oscillator 2 always runs at the fixed osc2ToneRatio of oscillator 1's copy.
        voice.osc2Increments[(size_t) j] = increment * c.osc2ToneRatio;
    }

    // Cutoff target in Hz. The LFO2 and RND2 factor acts whatever "lfo2Enabled" says.
    auto x = c.cutMacro * p.cutoff * cutoffMovement (m.lfo2Value, m.rnd2Out)
             * c.keyTrackRatios[(size_t) (&voice - pool.voices.data())]
             * (4.0f * env2Value * p.filterEnvAmount + 1.0f) * (1.0f + voice.cutoffVariation)
             * ((0.18f * s.tone + 0.18f + 0.08f * s.air) * clamp01 (p.env2Amount) * voice.env2Follower + 1.0f);

    // With velocityToFilter 0.5 and velocity 1 the cutoff is multiplied by 2.5.
    if (p.velocityToFilter > 0.0f)
        x *= 3.0f * p.velocityToFilter * voice.velocity + 1.0f;

    x *= (0.06f * e3 + 1.0f + 0.06f * m.rnd1Out) * (0.3f * s.aether * voice.velocity + 1.0f);

    auto offset = (0.24f * s.motionMod + 0.18f) * m.slowLfoOut;

    if (c.lfo1Cutoff)
        offset += 0.8f * m.lfo1Value * c.lfo1Depth;

    if (c.lfo2Cutoff)
        offset += 0.8f * m.lfo2Value * c.lfo2Depth;

    if (! c.orvastMode)
        offset += 0.09f * m.lfo3Out * clamp01 (p.internalMotion1) + 0.08f * voice.slowDrift * clamp01 (p.slowDriftAmount);

    if (s.breathe)
        offset += 0.08f * (float) std::sin ((double) voice.spreadSeed + 0.52 * m.slowLfoPhase);

    // The offset bounds hold the target between 0.45 and 1.85 times x before the audio-range
    // limit.
    offset = juce::jlimit (-0.55f, 0.85f, offset);
    const auto cutoffTarget = limitToAudioRange ((1.0f + offset) * x);

    // Resonance target.
    auto resonanceSum = 0.03f * m.slowLfoOut;

    if (! c.orvastMode)
        resonanceSum += 0.03f * s.motionBipolar;

    if (c.lfo1Resonance)
        resonanceSum += 0.35f * m.lfo1Value * c.lfo1Depth;

    if (c.lfo2Resonance)
        resonanceSum += 0.35f * m.lfo2Value * c.lfo2Depth;

    // With resonanceSum 0 and resonance 1, r = 0.99 / 1.99 ≈ 0.497; with outDrive 1 and rMax 2.35
    // the target is about 0.58 × 2.34 + 0.01 ≈ 1.37.
    const auto r = clamp01 (((resonanceSum + 1.0f) * p.resonance - 0.01f) / 1.99f);
    const auto resonanceTarget = juce::jlimit (0.01f, c.rMax, std::pow (r, 0.78f) * c.outDrive * (c.rMax - 0.01f) + 0.01f);

    // Cutoff and resonance glide with the same coefficient, and each result is limited again after
    // the step.
    const auto smoothing = pool.rates.cutoffSmoothing;
    voice.cutoff = limitToAudioRange (voice.cutoff + (cutoffTarget - voice.cutoff) * smoothing);
    voice.resonance = juce::jlimit (0.01f, c.rMax, voice.resonance + (resonanceTarget - voice.resonance) * smoothing);

    // Each setter recomputes the coefficients (a tan): set only what changed. In the normal
    // mode the filter section gives filter 2 its own cutoff and resonance before every
    // sample it filters, so the values set here would never be heard.
    const auto filterCutoff = limitFilterCutoff (voice.cutoff, c.sampleRate);
    // Filter 1 takes these settings in both modes.
    setFilterCutoffAndResonance (voice.filter1, filterCutoff, voice.resonance);

    if (c.orvastMode)
        setFilterCutoffAndResonance (voice.filter2, filterCutoff, voice.resonance);
}

void renderVoicesOneByOne (NimbrelEngine& engine, juce::AudioBuffer<float>& view, const PresetRecord& patch,
                           const MacroSnapshot& snapshot, const VoiceRenderConstants& c)
{
    for (int k = 0; k < view.getNumSamples(); ++k)
    {
        const auto m = tickModulators (engine.modulators, snapshot, c.modulators, patch);
        // In the normal mode the control tick runs on samples 0, 2, 4… of each block, in orvast
        // mode on every sample, and in economy never; the count restarts with each call.
        const auto controlTick = ! c.economy && (c.orvastMode || (k % 2) == 0);

        auto mix = renderSample (engine.voicePool, snapshot, patch, c, m, controlTick, engine.noise);

        // Sparkle works on the sum of all voices, after the last voice is mixed.
        engine.sparkle.renderSparkle (mix.left, mix.right, snapshot, mix.anySounding, m.slowLfoOut);
        engine.output.finishOutputSample (view, k, mix.left, mix.right, snapshot, c.economy, patch);
    }
}
