#include <benchmark/benchmark.h>

#include "engine/effects/EffectsChain.h"
#include "engine/filters/VoiceFilterSection.h"
#include "engine/noise/NoiseSource.h"
#include "engine/noise/Xorshift.h"
#include "engine/oscillators/OscillatorRenderer.h"
#include "engine/voice/VoicePool.h"

namespace
{
constexpr double sampleRate = 48000.0;

/** Both oscillators of one voice for one sample; argument 0 is the mode, 1 the copy count. */
void renderOscillatorPair (benchmark::State& state)
{
    PresetRecord patch;
    MacroSnapshot snapshot;
    snapshot.orvastMode = state.range (0) != 0;
    snapshot.oscBrightness = 0.5f;
    snapshot.oscWarmth = 0.5f;
    snapshot.oscEdge = 0.4f;
    const auto unison = (int) state.range (1);
    patch.waveType = 0;
    patch.osc2WaveType = 4;

    SynthVoice voice;
    for (int j = 0; j < SynthVoice::maxUnison; ++j)
    {
        voice.osc1Increments[(size_t) j] = 0.01 + 0.0001 * j;
        voice.osc2Increments[(size_t) j] = 0.015 + 0.0001 * j;
    }

    for (auto _ : state)
    {
        auto v = renderOscillator (voice, 0, 0.1f, 0.2f, snapshot, patch, unison);
        v += renderOscillator (voice, 1, 0.1f, 0.2f, snapshot, patch, unison);
        benchmark::DoNotOptimize (v);
    }
    state.SetItemsProcessed (state.iterations());
}

/** The voice filter section for one sample; argument 0 selects the routing. */
void processVoiceFilterSample (benchmark::State& state)
{
    PresetRecord patch;
    const auto routing = state.range (0);
    MacroSnapshot snapshot;
    snapshot.orvastMode = routing >= 2;
    snapshot.aether = 0.5f;
    snapshot.driveNorm = 0.2f;
    patch.filter1Mode = routing == 0 ? 1 : 3;
    patch.filterModel = routing == 3 ? 1 : 0;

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
        const auto x = nextXorshiftBipolar (seed);
        benchmark::DoNotOptimize (processVoiceFilters (voice, x, snapshot, inputs, patch, sampleRate));
    }
    state.SetItemsProcessed (state.iterations());
}

/** The effects chain on one 512-sample stereo block with every stage running. */
void processEffectsBlock (benchmark::State& state)
{
    PresetRecord patch;
    patch.delayEnabled = true;
    EffectsChain effects;
    effects.prepare ({ sampleRate, 512, 2 });
    effects.applyPatch (patch);
    // Every switch on, each amount as the record holds it.
    const EffectAmounts amounts { patch.chorusAmount, patch.ensembleAmount, patch.dimensionAmount, patch.reverbAmount };

    juce::AudioBuffer<float> block (2, 512);
    juce::uint32 seed = 99u;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            block.setSample (ch, i, 0.3f * nextXorshiftBipolar (seed));

    for (auto _ : state)
    {
        effects.process (block, patch, amounts);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
/** The shared noise stream alone, as the voices take it: for each of 32 samples, every one of
    eight voices draws its noise and then its hiss, into a table of samples by voices. The
    stream is one chain of dependent steps, so its time per draw is that chain's latency. */
void drawNoiseStream (benchmark::State& state)
{
    constexpr int rows = 32, voices = 8;
    PresetRecord patch;
    patch.whiteNoiseMix = 0.3f;
    patch.pinkNoiseMix = 0.5f;
    TextureGates gates;
    gates.hissOn = true;
    gates.hissLevel = 0.02f;

    NoiseSource noise;
    noise.prepare (sampleRate, 512);
    noise.reset (1u);
    noise.applyPatch (patch, sampleRate);

    float noiseTable[rows][voices], hissTable[rows][voices];

    for (auto _ : state)
    {
        auto stream = noise;

        for (int row = 0; row < rows; ++row)
            for (int voice = 0; voice < voices; ++voice)
            {
                noiseTable[row][voice] = stream.nextNoiseSample (patch);
                hissTable[row][voice] = stream.renderHissLayer (gates);
            }

        noise = stream;
        benchmark::DoNotOptimize (noiseTable);
        benchmark::DoNotOptimize (hissTable);
        benchmark::ClobberMemory();
    }
    // Items: one voice's noise and hiss for one sample.
    state.SetItemsProcessed (state.iterations() * rows * voices);
}
/** The note-on work of an eight-note chord: each key's voice chosen and started (its random
    draws, envelopes and phases). The keys are let go after it, and the next chord's first
    note-on frees their voices, which never sounded, as it frees voices that have died away. */
void startChordVoices (benchmark::State& state)
{
    constexpr int chord[] = { 36, 43, 52, 59, 62, 66, 69, 76 };
    PresetRecord patch;
    VoicePool pool;
    pool.prepare (sampleRate, 64, patch);
    pool.applyPatch (patch);

    for (auto _ : state)
    {
        for (const auto note : chord)
            pool.pressKey (note, 0.6f, patch);

        benchmark::DoNotOptimize (pool.voices.data());
        benchmark::ClobberMemory();

        for (const auto note : chord)
            pool.releaseKey (note);
    }
    state.SetItemsProcessed (state.iterations() * 8);
}
} // namespace

BENCHMARK (drawNoiseStream);
BENCHMARK (startChordVoices);
BENCHMARK (renderOscillatorPair)->ArgNames ({ "orvast", "copies" })->Args ({ 0, 2 })->Args ({ 1, 2 })->Args ({ 1, 16 });
BENCHMARK (processVoiceFilterSample)->ArgName ("routing")->DenseRange (0, 3);
BENCHMARK (processEffectsBlock)->Unit (benchmark::kMicrosecond);
