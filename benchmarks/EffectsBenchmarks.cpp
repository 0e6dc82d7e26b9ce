#include <benchmark/benchmark.h>

#include "engine/effects/EffectsChain.h"
#include "engine/noise/Xorshift.h"

namespace
{
constexpr double sampleRate = 48000.0;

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
} // namespace

BENCHMARK (processEffectsBlock)->Unit (benchmark::kMicrosecond);
