#include <benchmark/benchmark.h>

#include "engine/simd/SimdPath.h"
#include "processor/NimbrelAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <vector>

/*  processBlock at 48 kHz in 512-sample blocks with a number of held voices, in the normal
    mode (two unison copies) or the Orvast mode with "unisonVoices" 16, for the default sound
    and a heavy one (high aether, air and glow, Morph waves on both oscillators).

    Counters: "rtf" is CPU time per second of audio (the real-time factor; 1 = one full core);
    "worst_over_mean" is the slowest steady-state block over the mean block time. The label
    names the SIMD path that ran: the widest this machine has, or the one NIMBREL_SIMD names.
*/

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

juce::uint32 fixedCounter() noexcept
{
    return 0x00C0FFEEu;
}

void setParameter (NimbrelAudioProcessor& processor, const char* id, float plainValue)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void processBlockScenario (benchmark::State& state)
{
    const auto orvast = state.range (0) != 0;
    const auto numVoices = (int) state.range (1);
    const auto heavy = state.range (2) != 0;

    NimbrelAudioProcessor processor;
    processor.engine.millisecondCounter = &fixedCounter;

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    processor.currentPatch = PresetRecord {};
    processor.engine.voicePool.voiceRandom.setSeed (1);

    if (orvast)
    {
        setParameter (processor, "orvastMode", 1.0f);
        setParameter (processor, "unisonVoices", 16.0f);
    }

    if (heavy)
    {
        for (const auto* id : { "aether", "air", "glowAmount" })
            setParameter (processor, id, 0.95f);
        setParameter (processor, "waveType", 0.0f);
        setParameter (processor, "osc2WaveType", 0.0f);
    }

    processor.setRateAndBufferSizeDetails (benchRate, benchBlock);
    processor.prepareToPlay (benchRate, benchBlock);

    juce::AudioBuffer<float> buffer (2, benchBlock);
    juce::MidiBuffer midi;
    for (int i = 0; i < numVoices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + 2 * i, (juce::uint8) 100), 0);

    // Warm-up: past the attacks, into the held sound.
    processor.processBlock (buffer, midi);
    for (int i = 0; i < (int) (2.0 * benchRate) / benchBlock; ++i)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }

    std::vector<double> blockSeconds;
    blockSeconds.reserve (1 << 16);

    for (auto _ : state)
    {
        midi.clear();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();

        if (blockSeconds.size() < blockSeconds.capacity())
            blockSeconds.push_back (std::chrono::duration<double> (end - start).count());
    }

    const auto audioSeconds = (double) benchBlock / benchRate * (double) state.iterations();
    state.counters["rtf"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    if (! blockSeconds.empty())
    {
        auto sum = 0.0;
        for (const auto s : blockSeconds)
            sum += s;
        const auto mean = sum / (double) blockSeconds.size();
        state.counters["worst_over_mean"] = *std::max_element (blockSeconds.begin(), blockSeconds.end()) / mean;
    }

    state.counters["active_voices"] = processor.engine.voicePool.countActiveVoices();
    state.counters["unison"] = processor.engine.voicePool.effectiveUnison;
    state.SetLabel (getSimdPathName (processor.engine.lanes.getPath())); // NIMBREL_SIMD picks another
    processor.releaseResources();
}
} // namespace

BENCHMARK (processBlockScenario)
    ->ArgNames ({ "orvast", "voices", "heavy" })
    ->ArgsProduct ({ { 0 }, { 1, 8, 13, 32 }, { 0, 1 } })
    ->ArgsProduct ({ { 1 }, { 1, 9, 13, 32 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (1.0);
