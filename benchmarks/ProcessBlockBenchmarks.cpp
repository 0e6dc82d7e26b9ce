#include <benchmark/benchmark.h>

#include "processor/NimbrelAudioProcessor.h"

namespace
{
/** One 512-sample stereo block at 48 kHz with an eight-note chord held. */
void processBlockHeldChord (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    NimbrelAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (const auto note : { 36, 43, 52, 59, 62, 66, 69, 76 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.6f), 0);

    buffer.clear();
    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["realtime_x"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
    processor.releaseResources();
}
} // namespace

BENCHMARK (processBlockHeldChord)->Unit (benchmark::kMicrosecond);
