#include <benchmark/benchmark.h>

#include "processor/NimbrelAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <vector>

/*  processBlock with an eight-note chord held, at 48 kHz, through the processor as a host drives
    it: the cost per second of audio at each block size, and at small blocks the block that holds
    the chord's note-ons against a steady block of the same chord.

    Counters: "rtf" is CPU time per second of audio (1 = one full core); the note-on case gives
    the median note-on block and steady block in microseconds and "onset_over_steady", their
    ratio (medians over the rounds).
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int chord[] = { 36, 43, 52, 59, 62, 66, 69, 76 };

juce::uint32 fixedCounter() noexcept
{
    return 0x00C0FFEEu;
}

/** A processor at its default parameters and a fixed seed, prepared for the block size. */
void prepareProcessor (NimbrelAudioProcessor& processor, int blockSize)
{
    processor.engine.millisecondCounter = &fixedCounter;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** The chord's note-ons at sample 0, or spread over the block a step apart (each one then
    splits the block's render into another stretch). */
void addChord (juce::MidiBuffer& midi, int step = 0)
{
    auto position = 0;

    for (const auto note : chord)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.6f), position);
        position += step;
    }
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** The chord held, past its note-on block, in blocks of state.range (0) samples. */
void processBlockHeldChord (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    NimbrelAudioProcessor processor;
    prepareProcessor (processor, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    addChord (midi);

    buffer.clear();
    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto audioSeconds = (double) blockSize / sampleRate * (double) state.iterations();
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["rtf"] =
        benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    processor.releaseResources();
}

/** Rounds of: all sound off and a short silence, the chord's note-on block (timed), the chord
    held for a while, then a few steady blocks (timed). The iteration time is the note-on block.
    The second argument spreads the note-ons that many samples apart (0: all at the start). */
void processBlockChordOnset (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto step = (int) state.range (1);
    constexpr int silentBlocks = 4;
    constexpr int settleBlocks = 24;
    constexpr int steadyBlocks = 8;

    NimbrelAudioProcessor processor;
    prepareProcessor (processor, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    auto render = [&]
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
        midi.clear();
        return std::chrono::duration<double> (end - start).count();
    };

    std::vector<double> onsets, steady;
    onsets.reserve (1 << 14);
    steady.reserve (1 << 17);

    for (auto _ : state)
    {
        midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        render();

        for (int i = 0; i < silentBlocks; ++i)
            render();

        addChord (midi, step);
        const auto onset = render();
        state.SetIterationTime (onset);

        for (int i = 0; i < settleBlocks; ++i)
            render();

        for (int i = 0; i < steadyBlocks; ++i)
        {
            const auto seconds = render();
            if (steady.size() < steady.capacity())
                steady.push_back (seconds);
        }

        if (onsets.size() < onsets.capacity())
            onsets.push_back (onset);
    }

    const auto onsetMedian = median (onsets);
    const auto steadyMedian = median (steady);
    state.counters["onset_us"] = onsetMedian * 1.0e6;
    state.counters["steady_us"] = steadyMedian * 1.0e6;
    state.counters["onset_over_steady"] = steadyMedian > 0.0 ? onsetMedian / steadyMedian : 0.0;
    processor.releaseResources();
}
} // namespace

BENCHMARK (processBlockHeldChord)
    ->ArgName ("block")
    ->Arg (512)
    ->Arg (128)
    ->Arg (64)
    ->Arg (32)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockChordOnset)
    ->ArgNames ({ "block", "spread" })
    ->Args ({ 64, 0 })
    ->Args ({ 64, 8 })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
