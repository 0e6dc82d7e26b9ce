#include "engine/NimbrelEngine.h"

#include "engine/oscillators/MorphWavetables.h"

#include <algorithm>

void NimbrelEngine::prepare (const juce::dsp::ProcessSpec& spec, const PresetRecord& patch)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    const auto maxBlock = (int) std::max (1u, spec.maximumBlockSize);
    maximumBlockSize = maxBlock;
    const auto seedCounter = readSeedCounter();

    voicePool.prepare (sampleRate, maxBlock, patch);
    modulators.prepare (sampleRate, seedCounter);
    noise.prepare (sampleRate, maxBlock);
    sparkle.prepare (sampleRate);
    output.prepare();
    output.setSampleRate (sampleRate);
    effects.prepare ({ sampleRate, (juce::uint32) maxBlock, std::max (1u, spec.numChannels) });
    modeChange.prepare (sampleRate);

    // The morph wavetables are built on first use: here, before any render pass, so the
    // audio thread only ever reads them.
    getMorphWavetables();

    prepared = true;
    applyPatch (patch);
}

void NimbrelEngine::release()
{
    voicePool.release();
    modulators.clearModulatorOutputs();
    output.prepare();
    effects.reset();
    modeChange.reset();
}

void NimbrelEngine::reset (const PresetRecord& patch)
{
    const auto seedCounter = readSeedCounter();

    voicePool.reset (patch);
    modulators.reset (seedCounter);
    noise.reset (seedCounter);
    sparkle.reset (seedCounter);
    output.reset (patch.gain);

    // Memories cleared, settings kept. Resetting an effect that was never prepared is safe:
    // it holds no memory yet.
    effects.reset();
}

void NimbrelEngine::allSoundOff() noexcept
{
    voicePool.silence();
    sparkle.silence();
    output.prepare();
    effects.reset();
}

void NimbrelEngine::applyPatch (const PresetRecord& patch)
{
    effects.applyPatch (patch);
    noise.applyPatch (patch, sampleRate);
    voicePool.applyPatch (patch);
}

void NimbrelEngine::startRecord (const PresetRecord& record)
{
    // The seed goes in unchanged, so a record always starts its voices the same way.
    voicePool.voiceRandom.setSeed (record.seed);
    // A record read from a file may hold any gain, and the follower would take about a
    // second to come down from it, playing far above full scale until then.
    output.smoothedGain = juce::jlimit (0.0f, 1.0f, record.gain);
}

void NimbrelEngine::followMode (bool orvastMode, const PresetRecord& patch)
{
    if (modeChange.followMode (orvastMode))
        reset (patch);
}

//==============================================================================
void NimbrelEngine::renderStretch (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                   const PresetRecord& patch, const MacroSnapshot& snapshot)
{
    // Refers to the block's own channels: no copy, and no allocation below 32 channels.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), startSample, numSamples);
    renderVoices (view, patch, snapshot);
}

void NimbrelEngine::renderVoices (juce::AudioBuffer<float>& view, const PresetRecord& patch,
                                  const MacroSnapshot& snapshot)
{
    const auto numSamples = view.getNumSamples();

    if (numSamples < 1 || view.getNumChannels() < 1)
        return;

    const auto activeVoices = voicePool.countActiveVoices();
    const auto setup = modulators.computeModulatorSetup (snapshot, patch);
    const auto c = voicePool.computeVoiceRenderConstants (snapshot, patch, activeVoices, setup);

    voicePool.effectiveUnison = c.unison;

    if (voiceRendererForTests != nullptr)
        voiceRendererForTests (*this, view, patch, snapshot, c);
    else
        lanes.render (view, patch, snapshot, c, voicePool, modulators, noise, sparkle, output);
}
