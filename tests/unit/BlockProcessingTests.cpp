/*
 * Drives NimbrelAudioProcessor through whole blocks as a host would and checks the state its
 * engine keeps. It covers per-note hold counts and voice gates under note-ons, note-offs and
 * channel-mode controllers, the mode-change latch and its sparkle reseed, and the output gain law.
 * It also covers blocks before prepare and after releaseResources, clamping of extreme patch
 * values, sound that does not depend on block size, and the all-sound-off controller. Fixtures fix
 * the millisecond counter (and, for preset 10, the voice random seed) before prepareToPlay so
 * every run renders alike. Each case builds its own processor inside a ScopedTempHome, declared
 * first so it exists before the processor and is destroyed after it.
 */
#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"
#include "support/TestHome.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Sample rate and block size that PreparedProcessor and the mode-change test pass to
// prepareToPlay.
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

/** A processor prepared as a host would, with the millisecond counter fixed. */
struct PreparedProcessor
{
    // Members are built in declaration order, so home and processor both exist before this body
    // runs; the counter is set before prepareToPlay so prepare and every later block read the
    // fixed time.
    explicit PreparedProcessor (double rate = testRate, int block = testBlock)
    {
        processor.engine.millisecondCounter = &driver::fixedMillisecondCounter;
        processor.prepareToPlay (rate, block);
    }

    // Declared before processor so the temporary home is in place while the processor is built and
    // is torn down only after it.
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};

// Scans the pool in order and returns the first active voice on the note, or nullptr; inactive
// voices that still carry the note number are skipped.
const SynthVoice* findVoice (const NimbrelAudioProcessor& processor, int note)
{
    for (const auto& voice : processor.engine.voicePool.voices)
        if (voice.active && voice.note == note)
            return &voice;

    return nullptr;
}

// True only for a voice whose gate is open and whose release has not begun; a missing voice gives
// false.
bool isHeld (const NimbrelAudioProcessor& processor, int note)
{
    const auto* voice = findVoice (processor, note);
    return voice != nullptr && voice->gate && ! voice->released;
}

// The opposite state: gate closed and release begun. A voice with the gate open but marked
// released, or with neither, satisfies neither helper.
bool isReleased (const NimbrelAudioProcessor& processor, int note)
{
    const auto* voice = findVoice (processor, note);
    return voice != nullptr && ! voice->gate && voice->released;
}

/** Events at the block's end act after the block is rendered, so the voices are seen as
    the events left them (a quiet voice released mid-block could already have retired). */
void sendEvents (NimbrelAudioProcessor& processor, const std::vector<juce::MidiMessage>& events)
{
    // Every event is stamped with this value, the block's length, so all of them share one
    // position and are taken in the order given.
    constexpr int blockSize = 64;
    juce::MidiBuffer midi;

    for (const auto& event : events)
        midi.addEvent (event, blockSize);

    driver::renderBlock (processor, blockSize, midi);
}
} // namespace

//==============================================================================
TEST (BlockProcessingHoldCounts, NoteOnAndOffSequences)
{
    using driver::noteOffMessage;
    using driver::noteOnMessage;

    // expectedCount is the hold count left on note 60 after the events, and expectHeld whether its
    // voice is still gated.
    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> events;
        int expectedCount;
        bool expectHeld;
    };

    // 65 identical note-ons on note 60; the copies below append 63 and then one more note-off, so
    // the last list has 64 offs against the count's cap of 64.
    std::vector<juce::MidiMessage> sixtyFiveOns (65, noteOnMessage (60));
    auto sixtyFiveOnsSixtyThreeOffs = sixtyFiveOns;
    sixtyFiveOnsSixtyThreeOffs.insert (sixtyFiveOnsSixtyThreeOffs.end(), 63, noteOffMessage (60));
    auto sixtyFiveOnsSixtyFourOffs = sixtyFiveOnsSixtyThreeOffs;
    sixtyFiveOnsSixtyFourOffs.push_back (noteOffMessage (60));

    // For 65 ons the count stops at 64, so 63 offs leave 1 and the 64th brings it to 0. The
    // channel case turns note 60 on at channel 1 and off at channel 9, so the count must ignore
    // the channel.
    const std::vector<Case> cases {
        { "one on", { noteOnMessage (60) }, 1, true },
        { "two ons, one off keeps sounding", { noteOnMessage (60), noteOnMessage (60), noteOffMessage (60) }, 1, true },
        { "two ons, two offs release",
          { noteOnMessage (60), noteOnMessage (60), noteOffMessage (60), noteOffMessage (60) }, 0, false },
        { "note-on with velocity 0 counts as a note-off", { noteOnMessage (60), noteOnMessage (60, 0) }, 0, false },
        { "65 ons cap at 64", sixtyFiveOns, 64, true },
        { "63 offs after the cap still hold", sixtyFiveOnsSixtyThreeOffs, 1, true },
        { "the 64th off releases", sixtyFiveOnsSixtyFourOffs, 0, false },
        { "off on another channel still counts", { noteOnMessage (60, 100, 1), noteOffMessage (60, 9) }, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Built inside the loop so no count or voice carries over from the previous case.
        PreparedProcessor fixture;
        auto& processor = fixture.processor;

        sendEvents (processor, c.events);

        EXPECT_EQ (processor.engine.voicePool.noteHoldCounts[60], c.expectedCount);
        EXPECT_EQ (isHeld (processor, 60), c.expectHeld);

        // A count of zero must come with the voice still present and in release; this relies on
        // sendEvents acting at the block's end, before the voice could retire.
        if (! c.expectHeld)
        {
            EXPECT_TRUE (isReleased (processor, 60));
        }

        // Only one voice ever plays the note, however many note-ons arrive.
        auto voicesOnNote = 0;
        // Counts active voices on note 60 directly rather than through findVoice, which would stop
        // at the first match.
        for (const auto& voice : processor.engine.voicePool.voices)
            voicesOnNote += (voice.active && voice.note == 60) ? 1 : 0;
        EXPECT_EQ (voicesOnNote, 1);
    }
}

TEST (BlockProcessingHoldCounts, NoteOffWithoutNoteOnStillReleases)
{
    PreparedProcessor fixture;
    auto& processor = fixture.processor;

    sendEvents (processor, { driver::noteOnMessage (62) });
    // ASSERT stops the test if the note never started, since the release check below would then
    // mean nothing.
    ASSERT_TRUE (isHeld (processor, 62));

    // A count that has dropped to 0 behind the voice's back (as after a reset of the counts)
    // must not keep the note-off from acting.
    processor.engine.voicePool.noteHoldCounts[62] = 0;
    sendEvents (processor, { driver::noteOffMessage (62) });

    // The note-off must leave the count at 0 rather than take it below zero, and must still move
    // the voice into release.
    EXPECT_EQ (processor.engine.voicePool.noteHoldCounts[62], 0);
    EXPECT_TRUE (isReleased (processor, 62));
}

TEST (BlockProcessingHoldCounts, AllNotesOffReleasesEveryVoiceOnAnyChannel)
{
    struct Case
    {
        int controller;
        int channel;
        bool releases;
    };

    // Controller 123 (all notes off in the MIDI standard) must release on channel 1 and on channel
    // 16; controllers 121 and 7 must leave every note held.
    const std::vector<Case> cases { { 123, 1, true }, { 123, 16, true }, { 121, 1, false }, { 7, 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("controller ") + juce::String (c.controller) + " channel " + juce::String (c.channel));
        PreparedProcessor fixture;
        auto& processor = fixture.processor;

        // Note 60 is struck twice, so its count is 2, while 64 and 67 sound on channels 3 and 12:
        // the controller must clear counts above one and act across channels.
        sendEvents (processor, { driver::noteOnMessage (60), driver::noteOnMessage (60), driver::noteOnMessage (64, 90, 3),
                                 driver::noteOnMessage (67, 80, 12) });
        sendEvents (processor, { driver::controllerMessage (c.controller, c.channel) });

        for (const auto note : { 60, 64, 67 })
        {
            EXPECT_EQ (isReleased (processor, note), c.releases) << "note " << note;
            // Released notes must have their counts at zero; held notes keep a nonzero count.
            EXPECT_EQ (processor.engine.voicePool.noteHoldCounts[(size_t) note] == 0, c.releases) << "note " << note;
        }

        if (c.releases)
        {
            // Counts start afresh: one note-on and one note-off release again.
            sendEvents (processor, { driver::noteOnMessage (60), driver::noteOffMessage (60) });
            // Had the earlier count of 2 survived the controller, this on-off pair would leave 1
            // instead of 0.
            EXPECT_EQ (processor.engine.voicePool.noteHoldCounts[60], 0);
        }
    }
}

//==============================================================================
TEST (BlockProcessingModeChange, FirstBlockLatchesWithoutResetLaterChangesReset)
{
    // Runs once starting in each mode, so both directions of a change are covered.
    for (const auto startInOrvast : { false, true })
    {
        SCOPED_TRACE (startInOrvast ? "starting in the Orvast mode" : "starting in the normal mode");
        ScopedTempHome home;
        NimbrelAudioProcessor processor;
        processor.engine.millisecondCounter = &driver::fixedMillisecondCounter;
        // Set before prepareToPlay, so the first block meets the starting mode as already in
        // force.
        driver::setParameter (processor, "orvastMode", startInOrvast ? 1.0f : 0.0f);
        processor.prepareToPlay (testRate, testBlock);

        // The sparkle generator only moves while a voice sounds: its state shows a reset.
        const auto untouchedSparkle = processor.engine.sparkle.sparkleState;
        // The value the sparkle state takes when a reset reseeds it from the fixed counter; the
        // ASSERT_NE makes sure a reseed and an untouched state can be told apart.
        const auto reseededSparkle = driver::fixedMillisecondCounter() ^ 0x13579BDFu;
        ASSERT_NE (untouchedSparkle, reseededSparkle);

        // First block after prepare: the mode is latched (modeSeen, lastOrvastMode) but nothing is
        // reset, muted or faded.
        driver::renderBlock (processor, testBlock);
        EXPECT_TRUE (processor.engine.modeChange.modeSeen);
        EXPECT_EQ (processor.engine.modeChange.lastOrvastMode, startInOrvast);
        EXPECT_EQ (processor.engine.sparkle.sparkleState, untouchedSparkle);
        EXPECT_EQ (processor.engine.modeChange.muteSamplesRemaining, 0);
        EXPECT_EQ (processor.engine.modeChange.fadeGain, 1.0f);

        // A second block in the same mode changes nothing either.
        driver::renderBlock (processor, testBlock);
        EXPECT_EQ (processor.engine.sparkle.sparkleState, untouchedSparkle);

        // Flipping the mode and rendering 256 samples triggers the reset: the sparkle is reseeded,
        // the fade gain drops to 0 and the mute has 576 − 256 = 320 samples left.
        driver::setParameter (processor, "orvastMode", startInOrvast ? 0.0f : 1.0f);
        driver::renderBlock (processor, 256);
        EXPECT_EQ (processor.engine.modeChange.lastOrvastMode, ! startInOrvast);
        EXPECT_EQ (processor.engine.sparkle.sparkleState, reseededSparkle);
        EXPECT_EQ (processor.engine.modeChange.muteSamplesRemaining, 576 - 256);
        EXPECT_EQ (processor.engine.modeChange.fadeGain, 0.0f);

        // A new prepare unlatches: the next block latches again without a reset.
        processor.engine.sparkle.sparkleState = untouchedSparkle;
        processor.prepareToPlay (testRate, testBlock);
        EXPECT_FALSE (processor.engine.modeChange.modeSeen);
        // prepareToPlay also clears the mute and fade still pending from the change above.
        EXPECT_EQ (processor.engine.modeChange.muteSamplesRemaining, 0);
        EXPECT_EQ (processor.engine.modeChange.fadeGain, 1.0f);
        driver::renderBlock (processor, testBlock);
        EXPECT_EQ (processor.engine.sparkle.sparkleState, untouchedSparkle);
    }
}

//==============================================================================
TEST (BlockProcessingOutputLevel, OutputParameterMapsToDecibels)
{
    // output is the normalised parameter value; expectedGain is the linear gain and tolerance the
    // allowed error, wider for the default case.
    struct Case
    {
        float output; // negative: left at its default
        double expectedGain;
        double tolerance;
    };

    // 33·v − 24 dB: −24 dB, +9 dB, −7.5 dB, and the default of about −3 dB (7/11 on the
    // parameter's 0.001 grid).
    const std::vector<Case> cases { { 0.0f, 0.0630957, 1.0e-6 }, { 1.0f, 2.8183829, 3.0e-5 },
                                    { 0.5f, 0.4216965, 5.0e-6 }, { -1.0f, 0.7079458, 2.0e-3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        ScopedTempHome home;
        NimbrelAudioProcessor processor;

        // A negative output leaves the parameter at its default, which sits on the 0.001 grid near
        // 7/11: 33 · 0.636 − 24 ≈ −3.01 dB, a gain of about 0.7070, inside the 2e-3 tolerance
        // around 0.7079.
        if (c.output >= 0.0f)
            driver::setParameter (processor, "output", c.output);

        // A buffer of ones makes every output sample equal the applied gain, checked on both
        // channels and all 16 samples.
        juce::AudioBuffer<float> ones (2, 16);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 16);

        // The processor is not prepared here; the gain must still follow the parameter.
        processor.applyOutputLevel (ones);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 16; ++i)
                ASSERT_NEAR (ones.getSample (ch, i), c.expectedGain, c.tolerance);
    }

}

TEST (BlockProcessingOutputLevel, GainFollowsTheControlFromBlockToBlock)
{
    // One processor: each block takes the control as it stands, back and forth.
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
    // Pairs of parameter value and expected gain. Checking the first sample of each block as well
    // as the last shows the new gain applies from the block's start, with no ramp from the
    // previous value.
    const std::pair<float, double> steps[] { { 0.0f, 0.0630957 }, { 1.0f, 2.8183829 }, { 1.0f, 2.8183829 },
                                            { 0.5f, 0.4216965 }, { 0.0f, 0.0630957 } };

    for (const auto& [output, expectedGain] : steps)
    {
        SCOPED_TRACE (output);
        driver::setParameter (processor, "output", output);

        juce::AudioBuffer<float> ones (2, 8);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 8);

        processor.applyOutputLevel (ones);
        EXPECT_NEAR (ones.getSample (0, 0), expectedGain, 3.0e-5);
        EXPECT_NEAR (ones.getSample (1, 7), expectedGain, 3.0e-5);
    }
}

//==============================================================================
//==============================================================================
TEST (BlockProcessingLifecycle, BlockBeforePrepareIsSilentAndTouchesNothing)
{
    ScopedTempHome home;
    NimbrelAudioProcessor processor;

    // Filled with 0.5 so a block that left the buffer untouched would fail the silence check.
    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 256);

    juce::MidiBuffer midi;
    midi.addEvent (driver::noteOnMessage (60), 0);
    // processBlock before any prepareToPlay: the output must be cleared, the MIDI buffer emptied
    // and the note-on ignored, leaving no voice and a zero count.
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (findVoice (processor, 60), nullptr);
    EXPECT_EQ (processor.engine.voicePool.noteHoldCounts[60], 0);
}

TEST (BlockProcessingLifecycle, HostRatesAndReleaseResources)
{
    ScopedTempHome home;
    NimbrelAudioProcessor processor;

    // Non-positive rates fall back to 44100 Hz; a zero block size is passed along with the
    // negative rate.
    processor.prepareToPlay (0.0, 512);
    EXPECT_EQ (processor.engine.getSampleRate(), 44100.0);
    processor.prepareToPlay (-48000.0, 0);
    EXPECT_EQ (processor.engine.getSampleRate(), 44100.0);

    // A valid rate is taken as given, and the effects buffer must hold at least two channels and
    // the prepared block length.
    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (processor.engine.getSampleRate(), 96000.0);
    EXPECT_GE (processor.engine.effects.effectsBuffer.getNumChannels(), 2);
    EXPECT_GE (processor.engine.effects.effectsBuffer.getNumSamples(), 256);

    sendEvents (processor, { driver::noteOnMessage (60) });
    ASSERT_TRUE (isHeld (processor, 60));

    // releaseResources must stop the held voice, clear its count, unlatch the mode and set
    // effectiveUnison back to 1.
    processor.releaseResources();
    EXPECT_EQ (findVoice (processor, 60), nullptr);
    EXPECT_EQ (processor.engine.voicePool.noteHoldCounts[60], 0);
    EXPECT_FALSE (processor.engine.modeChange.modeSeen);
    EXPECT_EQ (processor.engine.voicePool.effectiveUnison, 1);
}

TEST (BlockProcessingLifecycle, ExtremeRecordsReachJuceObjectsInRange)
{
    // Preset files are read without range checks: nothing here may trip a JUCE assertion
    // (the test main turns those into failures) or leave a filter unstable.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Each extreme value is tried at several rates, since the upper limit checked below is half
    // the rate.
    for (const auto rate : { 22050.0, 32000.0, 44100.0, 192000.0 })
    {
        for (const auto extreme : { -1.0e9f, 0.0f, 1.0e9f, nan, inf })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, setting " + juce::String (extreme));
            ScopedTempHome home;
            NimbrelAudioProcessor processor;
            processor.prepareToPlay (rate, 128);

            auto& patch = processor.currentPatch;
            // Every listed setting gets the same value, NaN and infinity included; filterMode is
            // set to 2 in every case.
            patch.chorusRate = patch.chorusDepth = extreme;
            patch.reverbSize = patch.reverbDamp = extreme;
            patch.noiseFilterCutoff = patch.cutoff = patch.resonance = extreme;
            patch.filterMode = 2;
            // The patch is pushed into the engine and the engine reset before the filters are
            // read.
            processor.applyPatchToEngine();
            processor.resetEngine();

            // Only the first voice's first filter is inspected: its cutoff must lie strictly
            // between 0 and half the rate and its resonance be positive, and the noise filter's
            // cutoff must lie in the same range.
            const auto& filter = processor.engine.voicePool.voices[0].filter1;
            EXPECT_GT (filter.getCutoffFrequency(), 0.0f);
            EXPECT_LT (filter.getCutoffFrequency(), (float) (rate * 0.5));
            EXPECT_GT (filter.getResonance(), 0.0f);
            EXPECT_GT (processor.engine.noise.noiseFilter.getCutoffFrequency(), 0.0f);
            EXPECT_LT (processor.engine.noise.noiseFilter.getCutoffFrequency(), (float) (rate * 0.5));
        }
    }
}

//==============================================================================
namespace
{
/** A processor on factory preset 10 (chorus and reverb both in use), prepared for 256 samples. */
struct PresetTenAt256
{
    // The counter and the voice random seed are set before prepareToPlay, so two fixtures render
    // the same samples and their outputs can be compared.
    PresetTenAt256()
    {
        processor.engine.millisecondCounter = &driver::fixedMillisecondCounter;
        processor.setCurrentPreset (10);
        processor.engine.voicePool.voiceRandom.setSeed (1);
        processor.prepareToPlay (testRate, preparedBlock);
    }

    // The block size given to prepareToPlay; the block-size test plays its reference in blocks of
    // exactly this size.
    static constexpr int preparedBlock = 256;
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};

/** Plays a two-note chord for heldSamples, releases it, and renders tailSamples more, in
    blocks of blockSize; counts every allocation made inside processBlock. */
std::vector<float> playChordInBlocks (NimbrelAudioProcessor& processor, int blockSize, int heldSamples, int tailSamples,
                                      size_t& allocations)
{
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, blockSize);
    // total need not be a multiple of blockSize; the last block is cut to what remains.
    const auto total = heldSamples + tailSamples;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = std::min (blockSize, total - start);
        // The last argument keeps the buffer's storage when it shrinks, and it never grows past
        // the constructed blockSize, so resizing between blocks allocates nothing.
        buffer.setSize (2, length, false, false, true);
        juce::MidiBuffer midi;

        for (const auto note : { 48, 55 })
        {
            // Both note-ons go at sample 0 of the first block.
            if (start == 0)
                midi.addEvent (driver::noteOnMessage (note), 0);

            // The note-offs go in the one block whose range contains sample heldSamples, at its
            // offset there: with blocks of 4096 and heldSamples 24000, the block starting at 20480
            // gets them at 3520.
            if (heldSamples >= start && heldSamples < start + length)
                midi.addEvent (driver::noteOffMessage (note), heldSamples - start);
        }

        {
            // Only processBlock runs inside the counter's scope, so building the MIDI buffer and
            // copying the output are not counted.
            ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            allocations += counter.getAllocationCount();
        }

        // Only the left channel's first length samples are kept, so a shortened last block adds
        // just what it rendered.
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    }

    return left;
}

double decibels (double gain)
{
    // Clamping at 1e-12 puts silence at −240 dB instead of minus infinity, so EXPECT_NEAR still
    // gets a finite number.
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}
} // namespace

TEST (BlockProcessingBlockSize, LongerAndShorterBlocksSoundAsThePreparedSize)
{
    // At 48 kHz that is half a second held and a quarter second of release.
    constexpr int held = 24000;
    constexpr int tail = 12000;

    size_t referenceAllocations = 0;
    PresetTenAt256 reference;
    const auto expected = playChordInBlocks (reference.processor, PresetTenAt256::preparedBlock, held, tail,
                                             referenceAllocations);
    // The held level is measured over the second half of the hold, from 12000 to 24000, leaving
    // out the onset; the tail runs from the note-off to the end.
    const auto expectedHeld = driver::rms (expected, held / 2, held);
    const auto expectedTail = driver::rms (expected, held, held + tail);
    // The reference must actually sound in both spans, or the comparisons below would only compare
    // near-silence.
    ASSERT_GT (expectedHeld, 1.0e-3);
    ASSERT_GT (expectedTail, 1.0e-4);

    // Sizes below and above the prepared 256, from single samples up to 8192; each must match the
    // reference within 0.5 dB in both spans and allocate nothing in processBlock.
    for (const auto blockSize : { 1, 64, 512, 4096, 8192 })
    {
        SCOPED_TRACE (blockSize);
        size_t allocations = 0;
        PresetTenAt256 fixture;
        const auto played = playChordInBlocks (fixture.processor, blockSize, held, tail, allocations);

        EXPECT_NEAR (decibels (driver::rms (played, held / 2, held)), decibels (expectedHeld), 0.5);
        EXPECT_NEAR (decibels (driver::rms (played, held, held + tail)), decibels (expectedTail), 0.5);
        EXPECT_EQ (allocations, 0u);
    }
}

TEST (BlockProcessingAllSoundOff, ControllerOneTwentySilencesWithinTheBlock)
{
    // The controller is sent on channel 1 and on channel 16; both must act.
    for (const auto channel : { 1, 16 })
    {
        SCOPED_TRACE (channel);
        PresetTenAt256 fixture;
        auto& processor = fixture.processor;
        size_t allocations = 0;

        // A chord held long enough for the reverb and delay to fill.
        juce::MidiBuffer chord;
        for (const auto note : { 48, 55, 60, 64 })
            chord.addEvent (driver::noteOnMessage (note), 0);
        driver::renderBlock (processor, 256, chord);
        // 81 blocks of 256 samples in all, about 0.43 s at 48 kHz.
        for (int b = 0; b < 80; ++b)
            driver::renderBlock (processor, 256);

        juce::MidiBuffer panic;
        // Controller 120 at sample 100 of a 256-sample block, leaving 100 samples before it and
        // 156 from it on.
        panic.addEvent (driver::controllerMessage (120, channel), 100);
        juce::AudioBuffer<float> block (2, 256);
        // Cleared so nothing already in the buffer can account for the peaks measured below.
        block.clear();
        {
            ScopedAllocationCounter counter;
            processor.processBlock (block, panic);
            allocations = counter.getAllocationCount();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_GT (driver::peak (block, 0, 100), 1.0e-3f); // still sounding up to the controller
        EXPECT_LT (driver::peak (block, 100, 156), 1.0e-6f); // below -120 dBFS from it on

        // The next four blocks stay below the same threshold, so no tail returns after the cut.
        for (int b = 0; b < 4; ++b)
            EXPECT_LT (driver::peak (driver::renderBlock (processor, 256), 0, 256), 1.0e-6f);

        // Every voice in the pool must have been deactivated, not merely silenced.
        for (const auto& voice : processor.engine.voicePool.voices)
            EXPECT_FALSE (voice.active);

        // The instrument plays on: a new note sounds.
        juce::MidiBuffer note;
        note.addEvent (driver::noteOnMessage (60), 0);
        driver::renderBlock (processor, 256, note);
        auto sounding = 0.0f;
        // The new note may take time to rise, so the loudest of 40 further blocks is taken.
        for (int b = 0; b < 40; ++b)
            sounding = std::max (sounding, driver::peak (driver::renderBlock (processor, 256), 0, 256));
        EXPECT_GT (sounding, 1.0e-3f);
    }
}

TEST (BlockProcessingAllSoundOff, ControllerOneTwentyThreeReleasesAsNoteOffsDo)
{
    // The same chord released by controller 123 and by a note-off for each note: the same sound.
    std::vector<std::vector<float>> outputs;

    // One run releases with controller 123 on channel 9 at sample 100, the other with four
    // note-offs at the same offset; each starts from an identical fixture.
    for (const auto byController : { true, false })
    {
        PresetTenAt256 fixture;
        auto& processor = fixture.processor;

        juce::MidiBuffer chord;
        for (const auto note : { 48, 55, 60, 64 })
            chord.addEvent (driver::noteOnMessage (note), 0);
        driver::renderBlock (processor, 256, chord);
        for (int b = 0; b < 40; ++b)
            driver::renderBlock (processor, 256);

        juce::MidiBuffer release;
        if (byController)
            release.addEvent (driver::controllerMessage (123, 9), 100);
        else
            for (const auto note : { 48, 55, 60, 64 })
                release.addEvent (driver::noteOffMessage (note), 100);

        // Kept: the release block's left channel, followed by whatever renderBlocks returns at
        // index 0.
        const auto first = driver::renderBlock (processor, 256, release);
        std::vector<float> left (first.getReadPointer (0), first.getReadPointer (0) + 256);
        const auto after = driver::renderBlocks (processor, 40, 256);
        left.insert (left.end(), after[0].begin(), after[0].end());
        outputs.push_back (left);
    }

    // Exact equality: controller 123 must release the chord sample for sample as the note-offs do.
    EXPECT_EQ (outputs[0], outputs[1]);
    // From sample 7680 on, long after the release, the output still has level, so the notes fade
    // rather than stop.
    EXPECT_GT (driver::rms (outputs[0], 256 * 30), 1.0e-4); // a release, not a cut
}
