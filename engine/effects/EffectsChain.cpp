/*
 * Runs the shared effects on a rendered block in a fixed order, with each stage changing the
 * buffer in place for the next. The chorus and reverb each work on a copy in the scratch buffer
 * and are blended back by a mix amount, while the delay adds its echoes directly. prepare must run
 * before process, so that the scratch buffer, the stored sample rate and the effect objects match
 * the host's spec. applyPatch only gives the chorus and reverb values they accept until a block
 * sets its own.
 */
#include "engine/effects/EffectsChain.h"

#include "engine/FastMath.h"
#include "engine/effects/BandSaturation.h"
#include "engine/effects/EffectMix.h"

#include <cmath>

namespace
{
/** out := mix × wet + (1 − mix) × dry on channels 0 and 1. */
void mixBackStereo (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& wet, int numSamples, float mix) noexcept
{
    // Channels 0 and 1 only: both callers first check that each buffer has two channels and enough
    // samples.
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        const auto* processed = wet.getReadPointer (channel);

        // With mix 0.2, a dry 1.0 and a wet 0.5 give 0.2 × 0.5 + 0.8 × 1.0 = 0.9.
        for (int i = 0; i < numSamples; ++i)
            out[i] = mix * processed[i] + (1.0f - mix) * out[i];
    }
}

void copyStereo (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples) noexcept
{
    for (int channel = 0; channel < 2; ++channel)
        destination.copyFrom (channel, 0, source, channel, 0, numSamples);
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

void EffectsChain::process (juce::AudioBuffer<float>& buffer, const PresetRecord& patch,
                            const EffectAmounts& amounts) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // Limited to two, so further channels pass through untouched; a mono block gets only the
    // delay, since the other stages need two channels.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    // An empty block returns before any effect state moves.
    if (numSamples < 1 || numChannels < 1)
        return;

    // The saturation has no switch: it colours every stereo block.
    if (numChannels == 2)
        processBandSaturation (buffer, numSamples);

    // Each stage hears the one before it, so the delay echoes the chorused sound and the reverb
    // acts on both.
    processModulationStage (buffer, numSamples, numChannels, amounts, patch);
    processDelayStage (buffer, numSamples, numChannels, patch);
    processReverbStage (buffer, numSamples, numChannels, amounts, patch);
}

void EffectsChain::processBandSaturation (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // Recomputed every block from the stored rate: at 48 kHz, low = 160 / 48000 ≈ 0.0033 and mid =
    // 2100 / 48000 ≈ 0.044, both inside their limits.
    const auto k = makeBandSaturationCoefficients (sampleRate);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // Each channel keeps its own band states across blocks, so the splits carry on without a jump
    // at block edges.
    for (int i = 0; i < numSamples; ++i)
        left[i] = processBandSaturationSample (left[i], satLowLeft, satMidLeft, k);

    for (int i = 0; i < numSamples; ++i)
        right[i] = processBandSaturationSample (right[i], satLowRight, satMidRight, k);
}

void EffectsChain::processModulationStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                           const EffectAmounts& amounts, const PresetRecord& patch) noexcept
{
    const auto mix = modulationMixAmount (amounts.chorus, amounts.ensemble, amounts.dimension, patch.chorusMix);

    // The chorus needs the scratch copy, so a block longer than the prepared size skips it.
    if (! modulationStageActive (amounts.chorus, amounts.ensemble, amounts.dimension, mix) || numChannels != 2
        || effectsChannels < 2 || effectsBuffer.getNumChannels() < 2 || effectsBuffer.getNumSamples() < numSamples)
        return;

    // The chorus then runs on the copy alone, so buffer keeps the dry signal for the blend.
    copyStereo (effectsBuffer, buffer, numSamples);

    const auto settings = makeChorusSettings (amounts.chorus, amounts.ensemble, amounts.dimension,
                                              patch.chorusRate, patch.chorusDepth);
    chorus.setRate (settings.rateHz);
    chorus.setDepth (settings.depth);
    chorus.setCentreDelay (settings.centreDelayMs);
    chorus.setFeedback (settings.feedback);
    // Fully wet, because the dry-wet blend is done by mixBackStereo with the capped mix.
    chorus.setMix (1.0f);

    // Covers only numSamples of the scratch buffer, which may be longer.
    juce::dsp::AudioBlock<float> block (effectsBuffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
    chorus.process (juce::dsp::ProcessContextReplacing<float> (block));

    mixBackStereo (buffer, effectsBuffer, numSamples, mix);
}

void EffectsChain::processDelayStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                      const PresetRecord& patch) noexcept
{
    const auto mix = clampSetting (0.0f, 0.34f, patch.delayMix);

    // While off, the lines keep what they hold: switching back on replays it.
    if (! patch.delayEnabled || ! (mix > 0.001f) || effectsChannels < 1)
        return;

    const auto times = makeDelayTimes (sampleRate, patch.delayTime);
    delayLeft.setDelay (times.left);
    delayRight.setDelay (times.right);

    const auto feedback = clampSetting (0.05f, 0.62f, patch.delayFeedback);
    auto* left = buffer.getWritePointer (0);
    // In mono, right stays null and only the left line runs.
    auto* right = numChannels == 2 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto xL = left[i];
        const auto xR = right != nullptr ? right[i] : xL;

        // Each line is read before it is written, so an echo comes exactly D samples later.
        const auto dL = delayLeft.popSample (0);
        // Each line takes 0.1 of the other channel's input, and fastTanh saturates what is written
        // back.
        delayLeft.pushSample (0, fastTanh (feedback * dL + xL + 0.1f * xR));
        left[i] = xL + mix * dL;

        if (right != nullptr)
        {
            const auto dR = delayRight.popSample (0);
            delayRight.pushSample (0, fastTanh (feedback * dR + xR + 0.1f * xL));
            right[i] = xR + mix * dR;
        }
    }
}

void EffectsChain::processReverbStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                       const EffectAmounts& amounts, const PresetRecord& patch) noexcept
{
    // Set on every call, even when the stage then skips, so the reverb always holds the current
    // room and damping.
    reverbParameters.roomSize = clampSetting (0.18f, 0.98f, patch.reverbSize);
    reverbParameters.damping = clampSetting (0.12f, 0.88f, patch.reverbDamp);
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);

    const auto mix = reverbMixAmount (amounts.reverb, patch.reverbMix);

    // The negated comparisons also reject a NaN amount or mix.
    if (! (amounts.reverb > 0.01f) || ! (mix > 0.001f) || numChannels != 2 || effectsBuffer.getNumChannels() < 2
        || effectsBuffer.getNumSamples() < numSamples)
        return;

    copyStereo (effectsBuffer, buffer, numSamples);
    // The reverb is fully wet (wet 1, dry 0), so the copy holds only reverberated sound for the
    // blend.
    reverb.processStereo (effectsBuffer.getWritePointer (0), effectsBuffer.getWritePointer (1), numSamples);
    mixBackStereo (buffer, effectsBuffer, numSamples, mix);
}

void EffectsChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Used by the saturation coefficients and the delay lengths on every block.
    sampleRate = spec.sampleRate;

    chorus.prepare (spec);
    delayLeft.prepare (spec);
    delayRight.prepare (spec);
    // The delay stage runs only once this is at least 1, and the chorus stage only once it is at
    // least 2.
    effectsChannels = (int) spec.numChannels;

    // Grows only: a smaller block size keeps the memory already held.
    effectsBuffer.setSize (2, (int) spec.maximumBlockSize, false, false, true);

    reverb.setSampleRate (spec.sampleRate);
    // Clears the memories just sized, so the first block starts from silence.
    reset();
}

void EffectsChain::reset()
{
    satLowLeft = satLowRight = satMidLeft = satMidRight = 0.0f;
    chorus.reset();
    delayLeft.reset();
    delayRight.reset();
    reverb.reset();
}

void EffectsChain::applyPatch (const PresetRecord& patch)
{
    // process sets the chorus again before each use; these only have to be values the
    // chorus accepts (rate 0..100 Hz exclusive, depth 0..1).
    chorus.setRate (juce::jlimit (0.0f, 99.0f, finiteOr (patch.chorusRate, 0.0f)));
    chorus.setDepth (juce::jlimit (0.0f, 1.0f, finiteOr (patch.chorusDepth, 0.0f)));
    chorus.setMix (1.0f);

    // Wider limits than processReverbStage uses; the next active block narrows them.
    reverbParameters.roomSize = juce::jlimit (0.0f, 1.0f, finiteOr (patch.reverbSize, 0.0f));
    reverbParameters.damping = juce::jlimit (0.0f, 1.0f, finiteOr (patch.reverbDamp, 0.0f));
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);
}
