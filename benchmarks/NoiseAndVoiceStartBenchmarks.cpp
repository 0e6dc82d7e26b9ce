#include <benchmark/benchmark.h>

#include "engine/noise/NoiseSource.h"
#include "engine/noise/Xorshift.h"
#include "engine/voice/VoicePool.h"

namespace
{
constexpr double sampleRate = 48000.0;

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
