/*
 * Drives the hosted module through two playback runs: an eight-note chord rendered by the bench
 * and checked for level, stereo spread and silence after its tail, and a state saved while a chord
 * sounds and restored into a second instance. The helpers measure RMS and peak over sample ranges
 * of a rendered buffer, build the chord sequence, and feed blocks to an instance by hand so that
 * state can be taken between blocks. playBlocks adds into sums the caller owns, so each run is
 * measured on its own.
 */
#include "integration/HostedPlugin.h"

#include <cmath>

namespace
{
constexpr double playbackRate = 48000.0;
constexpr int playbackBlock = 512;

// Turns a dB threshold into linear gain: -40 dB gives 10^-2 = 0.01 and -90 dB about 3.2e-5.
float decibelsToGain (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

// All channels are pooled: the squares of every sample in the range go into one double sum,
// divided by channels times samples. The range must lie inside the buffer, and a length of zero
// divides by zero.
double rmsOver (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    auto sum = 0.0;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = startSample; i < startSample + numSamples; ++i)
            sum += (double) audio.getSample (ch, i) * (double) audio.getSample (ch, i);

    return std::sqrt (sum / (double) (audio.getNumChannels() * numSamples));
}

// Largest absolute sample over every channel in the range, starting from zero, so a silent range
// yields 0.
float peakOver (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    auto peak = 0.0f;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max (peak, audio.getMagnitude (ch, startSample, numSamples));

    return peak;
}

juce::MidiMessageSequence chordHeldFor (double seconds)
{
    juce::MidiMessageSequence events;

    for (const auto note : { 36, 43, 52, 59, 62, 66, 69, 76 })
    {
        events.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
        // Every note off falls at the same time, so the whole chord enters its release together.
        events.addEvent (juce::MidiMessage::noteOff (1, note), seconds);
    }

    // Links each note on to its matching note off within the sequence.
    events.updateMatchedPairs();
    return events;
}

// Plays numBlocks stereo blocks of playbackBlock samples. firstBlockMidi goes only with the first
// block, so notes started there keep sounding in later blocks. The square of every output sample
// is added to sumSquares, and any non-finite sample clears allFinite; neither is reset here, so
// the caller sets them first.
void playBlocks (juce::AudioPluginInstance& plugin, int numBlocks, juce::MidiBuffer firstBlockMidi, double& sumSquares,
                 bool& allFinite)
{
    juce::AudioBuffer<float> buffer (2, playbackBlock);

    for (int b = 0; b < numBlocks; ++b)
    {
        // Cleared every time, so each block starts from silence rather than from the previous
        // block's output.
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 0)
            midi = firstBlockMidi;

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < playbackBlock; ++i)
            {
                const auto sample = buffer.getSample (ch, i);
                allFinite = allFinite && std::isfinite (sample);
                sumSquares += (double) sample * (double) sample;
            }
    }
}
} // namespace

TEST_F (HostedPluginTest, HeldChordSoundsInStereoAndFadesToSilence)
{
    auto plugin = load (playbackRate, playbackBlock);
    ASSERT_NE (plugin, nullptr);

    constexpr double holdSeconds = 4.0;
    constexpr double totalSeconds = 20.0;

    HostBench::RenderSettings settings;
    settings.sampleRate = playbackRate;
    settings.blockSize = playbackBlock;
    settings.seconds = totalSeconds;
    settings.numOutputChannels = 2;

    const auto result = HostBench::render (*plugin, settings, chordHeldFor (holdSeconds));
    const auto& audio = result.audio;
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), (int) (totalSeconds * playbackRate));

    EXPECT_EQ (result.nonFiniteSamples, 0);
    EXPECT_LT (result.peak, 2.0f);

    // The held pad is clearly audible once its attack is under way.
    const auto heldStart = (int) (1.0 * playbackRate);
    // Three seconds, from 1 s up to the note offs at 4 s.
    const auto heldLength = (int) ((holdSeconds - 1.0) * playbackRate);
    EXPECT_GT (rmsOver (audio, heldStart, heldLength), decibelsToGain (-40.0f));

    // Stereo: both sides sound, and they are not the same signal.
    auto difference = 0.0;
    for (int i = heldStart; i < heldStart + heldLength; ++i)
        difference += std::abs (audio.getSample (0, i) - audio.getSample (1, i));
    EXPECT_GT (audio.getRMSLevel (0, heldStart, heldLength), decibelsToGain (-46.0f));
    EXPECT_GT (audio.getRMSLevel (1, heldStart, heldLength), decibelsToGain (-46.0f));
    // The mean absolute left-right difference per sample must exceed 1e-4, so two identical
    // channels fail even when both are loud.
    EXPECT_GT (difference / heldLength, 1.0e-4);

    // After the release and the reverb tail, silence.
    const auto lastSecond = (int) ((totalSeconds - 1.0) * playbackRate);
    // The last second, 19 s to 20 s, starts 15 s after the note offs; its peak must stay under
    // about 3.2e-5.
    EXPECT_LT (peakOver (audio, lastSecond, (int) playbackRate), decibelsToGain (-90.0f));
}

TEST_F (HostedPluginTest, StateSavedMidPlayRestoresInASecondInstance)
{
    auto source = load (playbackRate, playbackBlock);
    ASSERT_NE (source, nullptr);
    source->prepareToPlay (playbackRate, playbackBlock);

    auto* aether = HostBench::findParameter (*source, "Aether");
    auto* cutoff = HostBench::findParameter (*source, "Cutoff");
    ASSERT_NE (aether, nullptr);
    ASSERT_NE (cutoff, nullptr);
    aether->setValueNotifyingHost (0.85f);
    cutoff->setValueNotifyingHost (0.3f);

    juce::MidiBuffer chord;
    for (const auto note : { 48, 55, 60, 64 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    auto sumBefore = 0.0;
    auto finite = true;
    // (int) (1.5 × 48000) / 512 = 72000 / 512 = 140 blocks, about 1.49 s, with the chord sent in
    // the first.
    playBlocks (*source, (int) (1.5 * playbackRate) / playbackBlock, chord, sumBefore, finite);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // Saving does not disturb the sound: the held chord plays on.
    auto sumAfter = 0.0;
    // Twenty more blocks with no MIDI; the chord is still held, because no note off was ever sent.
    playBlocks (*source, 20, {}, sumAfter, finite);
    EXPECT_TRUE (finite);
    // RMS over those blocks: 20 × 512 samples × 2 channels = 20480 squares.
    EXPECT_GT (std::sqrt (sumAfter / (20.0 * playbackBlock * 2.0)), decibelsToGain (-40.0f));

    auto restored = load (playbackRate, playbackBlock);
    ASSERT_NE (restored, nullptr);
    // The state is applied before this instance is prepared.
    restored->setStateInformation (state.getData(), (int) state.getSize());
    restored->prepareToPlay (playbackRate, playbackBlock);

    const auto& saved = source->getParameters();
    const auto& loaded = restored->getParameters();
    ASSERT_EQ (saved.size(), loaded.size());

    for (int i = 0; i < saved.size(); ++i)
        EXPECT_NEAR (loaded[i]->getValue(), saved[i]->getValue(), 1.0e-6f) << saved[i]->getName (64);

    // The second instance plays the restored sound.
    auto sumRestored = 0.0;
    auto restoredFinite = true;
    playBlocks (*restored, (int) (1.5 * playbackRate) / playbackBlock, chord, sumRestored, restoredFinite);
    EXPECT_TRUE (restoredFinite);
    // The divisor is 140 × 512 × 2 = 143360, the count of squares playBlocks summed.
    EXPECT_GT (std::sqrt (sumRestored / ((int) (1.5 * playbackRate) / playbackBlock * playbackBlock * 2.0)),
               decibelsToGain (-46.0f));

    source->releaseResources();
    restored->releaseResources();
}
