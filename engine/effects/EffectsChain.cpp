#include "processor/NimbrelAudioProcessor.h"

#include "engine/effects/BandSaturation.h"
#include "engine/effects/EffectMix.h"
#include "engine/oscillators/MorphWavetables.h"

#include <cmath>

namespace
{
/** out := mix × wet + (1 − mix) × dry on channels 0 and 1. */
void mixBackStereo (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& wet, int numSamples, float mix) noexcept
{
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        const auto* processed = wet.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            out[i] = mix * processed[i] + (1.0f - mix) * out[i];
    }
}

void copyStereo (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples) noexcept
{
    for (int channel = 0; channel < 2; ++channel)
        destination.copyFrom (channel, 0, source, channel, 0, numSamples);
}
} // namespace

NimbrelAudioProcessor::EffectAmounts NimbrelAudioProcessor::readEffectAmounts() const noexcept
{
    auto amount = [this] (ParamId switchId, bool switchFallback, ParamId amountId, float amountFallback)
    {
        return readBoolParameter (switchId, switchFallback) ? readRawParameter (amountId, amountFallback) : 0.0f;
    };

    const auto& p = currentPatch;
    return { amount (ParamId::chorus, p.chorus, ParamId::chorusAmount, p.chorusAmount),
             amount (ParamId::ensemble, p.ensemble, ParamId::ensembleAmount, p.ensembleAmount),
             amount (ParamId::dimension, p.dimension, ParamId::dimensionAmount, p.dimensionAmount),
             amount (ParamId::reverb, p.reverb, ParamId::reverbAmount, p.reverbAmount) };
}

void NimbrelAudioProcessor::processEffects (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples < 1 || numChannels < 1)
        return;

    const auto amounts = readEffectAmounts();

    // The saturation has no switch: it colours every stereo block.
    if (numChannels == 2)
        processBandSaturation (buffer, numSamples);

    processModulationStage (buffer, numSamples, numChannels, amounts);
    processDelayStage (buffer, numSamples, numChannels);
    processReverbStage (buffer, numSamples, numChannels, amounts);
}

void NimbrelAudioProcessor::processBandSaturation (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto k = makeBandSaturationCoefficients (sampleRate);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
        left[i] = processBandSaturationSample (left[i], satLowLeft, satMidLeft, k);

    for (int i = 0; i < numSamples; ++i)
        right[i] = processBandSaturationSample (right[i], satLowRight, satMidRight, k);
}

void NimbrelAudioProcessor::processModulationStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                                    const EffectAmounts& amounts) noexcept
{
    const auto mix = modulationMixAmount (amounts.chorus, amounts.ensemble, amounts.dimension, currentPatch.chorusMix);

    // The chorus needs the scratch copy, so a block longer than the prepared size skips it.
    if (! modulationStageActive (amounts.chorus, amounts.ensemble, amounts.dimension, mix) || numChannels != 2
        || effectsChannels < 2 || effectsBuffer.getNumChannels() < 2 || effectsBuffer.getNumSamples() < numSamples)
        return;

    copyStereo (effectsBuffer, buffer, numSamples);

    const auto settings = makeChorusSettings (amounts.chorus, amounts.ensemble, amounts.dimension,
                                              currentPatch.chorusRate, currentPatch.chorusDepth);
    chorus.setRate (settings.rateHz);
    chorus.setDepth (settings.depth);
    chorus.setCentreDelay (settings.centreDelayMs);
    chorus.setFeedback (settings.feedback);
    chorus.setMix (1.0f);

    juce::dsp::AudioBlock<float> block (effectsBuffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
    chorus.process (juce::dsp::ProcessContextReplacing<float> (block));

    mixBackStereo (buffer, effectsBuffer, numSamples, mix);
}

void NimbrelAudioProcessor::processDelayStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
{
    const auto mix = clampSetting (0.0f, 0.34f, currentPatch.delayMix);

    // While off, the lines keep what they hold: switching back on replays it.
    if (! currentPatch.delayEnabled || ! (mix > 0.001f) || effectsChannels < 1)
        return;

    const auto times = makeDelayTimes (sampleRate, currentPatch.delayTime);
    delayLeft.setDelay (times.left);
    delayRight.setDelay (times.right);

    const auto feedback = clampSetting (0.05f, 0.62f, currentPatch.delayFeedback);
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels == 2 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto xL = left[i];
        const auto xR = right != nullptr ? right[i] : xL;

        // Each line is read before it is written, so an echo comes exactly D samples later.
        const auto dL = delayLeft.popSample (0);
        delayLeft.pushSample (0, std::tanh (feedback * dL + xL + 0.1f * xR));
        left[i] = xL + mix * dL;

        if (right != nullptr)
        {
            const auto dR = delayRight.popSample (0);
            delayRight.pushSample (0, std::tanh (feedback * dR + xR + 0.1f * xL));
            right[i] = xR + mix * dR;
        }
    }
}

void NimbrelAudioProcessor::processReverbStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                                const EffectAmounts& amounts) noexcept
{
    reverbParameters.roomSize = clampSetting (0.18f, 0.98f, currentPatch.reverbSize);
    reverbParameters.damping = clampSetting (0.12f, 0.88f, currentPatch.reverbDamp);
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);

    const auto mix = reverbMixAmount (amounts.reverb, currentPatch.reverbMix);

    if (! (amounts.reverb > 0.01f) || ! (mix > 0.001f) || numChannels != 2 || effectsBuffer.getNumChannels() < 2
        || effectsBuffer.getNumSamples() < numSamples)
        return;

    copyStereo (effectsBuffer, buffer, numSamples);
    reverb.processStereo (effectsBuffer.getWritePointer (0), effectsBuffer.getWritePointer (1), numSamples);
    mixBackStereo (buffer, effectsBuffer, numSamples, mix);
}

void NimbrelAudioProcessor::prepareEffects (const juce::dsp::ProcessSpec& spec)
{
    // The morph wavetables are built on first use; prepareToPlay runs this before any render
    // pass, so the audio thread only ever reads them.
    getMorphWavetables();

    satLowLeft = satLowRight = satMidLeft = satMidRight = 0.0f;

    chorus.prepare (spec);
    chorus.reset();
    delayLeft.prepare (spec);
    delayLeft.reset();
    delayRight.prepare (spec);
    delayRight.reset();
    effectsChannels = (int) spec.numChannels;

    // Grows only: a smaller block size keeps the memory already held.
    effectsBuffer.setSize (2, (int) spec.maximumBlockSize, false, false, true);

    reverb.reset();
    reverb.setSampleRate (spec.sampleRate);
}

void NimbrelAudioProcessor::resetEffects()
{
    satLowLeft = satLowRight = satMidLeft = satMidRight = 0.0f;
    chorus.reset();
    delayLeft.reset();
    delayRight.reset();
    reverb.reset();
}
