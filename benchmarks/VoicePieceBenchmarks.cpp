#include <benchmark/benchmark.h>

#include "engine/noise/Xorshift.h"
#include "processor/NimbrelAudioProcessor.h"

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

std::unique_ptr<NimbrelAudioProcessor> makePreparedProcessor()
{
    auto processor = std::make_unique<NimbrelAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, 512);
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

/** Both oscillators of one voice for one sample; argument 0 is the mode, 1 the copy count. */
void renderOscillatorPair (benchmark::State& state)
{
    auto processor = makePreparedProcessor();
    MacroSnapshot snapshot;
    snapshot.orvastMode = state.range (0) != 0;
    snapshot.oscBrightness = 0.5f;
    snapshot.oscWarmth = 0.5f;
    snapshot.oscEdge = 0.4f;
    processor->effectiveUnison = (int) state.range (1);
    processor->currentPatch.waveType = 0;
    processor->currentPatch.osc2WaveType = 4;

    SynthVoice voice;
    for (int j = 0; j < SynthVoice::maxUnison; ++j)
    {
        voice.osc1Increments[(size_t) j] = 0.01 + 0.0001 * j;
        voice.osc2Increments[(size_t) j] = 0.015 + 0.0001 * j;
    }

    for (auto _ : state)
    {
        auto v = processor->renderOscillator (voice, 0, 0.1f, 0.2f, snapshot);
        v += processor->renderOscillator (voice, 1, 0.1f, 0.2f, snapshot);
        benchmark::DoNotOptimize (v);
    }
    state.SetItemsProcessed (state.iterations());
}

/** The voice filter section for one sample; argument 0 selects the routing. */
void processVoiceFilterSample (benchmark::State& state)
{
    auto processor = makePreparedProcessor();
    const auto routing = state.range (0);
    MacroSnapshot snapshot;
    snapshot.orvastMode = routing >= 2;
    snapshot.aether = 0.5f;
    snapshot.driveNorm = 0.2f;
    processor->currentPatch.filter1Mode = routing == 0 ? 1 : 3;
    processor->currentPatch.filterModel = routing == 3 ? 1 : 0;

    SynthVoice voice;
    for (auto* f : { &voice.filter1, &voice.filter2 })
    {
        f->prepare ({ sampleRate, 512, 1 });
        f->setCutoffFrequency (2000.0f);
        f->setResonance (0.9f);
    }
    VoiceFilterInputs inputs { 0.5f, 0.1f, 0.0f, 2.35f };
    juce::uint32 seed = 1234u;

    for (auto _ : state)
    {
        inputs.env2Value = 0.5f + 0.25f * nextXorshiftBipolar (seed); // moves the second filter's cutoff
        benchmark::DoNotOptimize (processor->processVoiceFilters (voice, nextXorshiftBipolar (seed), snapshot, inputs));
    }
    state.SetItemsProcessed (state.iterations());
}

/** The effects chain on one 512-sample stereo block with every stage running. */
void processEffectsBlock (benchmark::State& state)
{
    auto processor = makePreparedProcessor();
    for (const auto* id : { "chorus", "ensemble", "dimension", "reverb" })
        processor->setBoolParameter (id, true);
    processor->currentPatch.delayEnabled = true;

    juce::AudioBuffer<float> block (2, 512);
    juce::uint32 seed = 99u;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            block.setSample (ch, i, 0.3f * nextXorshiftBipolar (seed));

    for (auto _ : state)
    {
        processor->processEffects (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
} // namespace

BENCHMARK (renderOscillatorPair)->ArgNames ({ "orvast", "copies" })->Args ({ 0, 2 })->Args ({ 1, 2 })->Args ({ 1, 16 });
BENCHMARK (processVoiceFilterSample)->ArgName ("routing")->DenseRange (0, 3);
BENCHMARK (processEffectsBlock)->Unit (benchmark::kMicrosecond);
