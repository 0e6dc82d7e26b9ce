/*
 * Drives whole blocks through the processor to check how voices are rendered. The tests cover a
 * mid-block note-on that leaves earlier samples silent, and events at one sample position
 * rendering nothing between them. They also cover held voices outliving a silent envelope while
 * released ones retire, finite and audible output at six sample rates in both modes, and no
 * allocation after warm-up. RenderFixture gives each test a prepared processor; play adds note-ons
 * at one position and renders one block.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"
#include "support/TestHome.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

/** The renderer through the processor (MIDI split into stretches, retirement, whole blocks):
    a processor on the default sound with a fixed voice seed and millisecond counter, prepared. */
struct RenderFixture
{
    explicit RenderFixture (double rate = testRate, int block = testBlock)
    {
        // Set first, so that everything after it in the constructor runs with the fixed counter in
        // place.
        processor.engine.millisecondCounter = &driver::fixedMillisecondCounter;
        driver::resetToDefaultSound (processor);
        processor.prepareToPlay (rate, block);
    }

    void play (const std::vector<int>& notes, int position = 0, int blockSize = testBlock)
    {
        juce::MidiBuffer midi;
        for (const auto note : notes)
            midi.addEvent (driver::noteOnMessage (note), position);
        driver::renderBlock (processor, blockSize, midi);
    }

    // Declared before the processor, so it is constructed before the processor and destroyed after
    // it.
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};
} // namespace

//==============================================================================
TEST (VoiceRendererStretches, NoteOnMidBlockLeavesEarlierSamplesSilent)
{
    RenderFixture fixture;
    auto& processor = fixture.processor;

    juce::MidiBuffer midi;
    // Note-on at sample 100 with velocity 127. Samples 0 to 99 must be exact zeros in both
    // channels, and sample 100 must already be nonzero.
    midi.addEvent (driver::noteOnMessage (60, 127), 100);
    const auto block = driver::renderBlock (processor, testBlock, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (block.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;

        EXPECT_NE (block.getSample (ch, 100), 0.0f);
        EXPECT_GT (block.getMagnitude (ch, 100, testBlock - 100), 0.0f);
    }
}

TEST (VoiceRendererStretches, EventsAtOnePositionRenderNothingBetweenThem)
{
    // A note-off of a note nobody plays changes no voice: whether it comes before, after
    // or not at all beside a note-on at the same position, the audio is the same.
    auto render = [] (bool withOff, bool offFirst)
    {
        RenderFixture fixture;
        auto& processor = fixture.processor;
        // Each render starts from a fresh fixture with note 48 sounding from the first block, so
        // all three compared blocks begin from the same state.
        fixture.play ({ 48 }, 0);

        juce::MidiBuffer midi;
        if (withOff && offFirst)
            midi.addEvent (driver::noteOffMessage (99), 201);
        midi.addEvent (driver::noteOnMessage (64), 201);
        if (withOff && ! offFirst)
            midi.addEvent (driver::noteOffMessage (99), 201);

        return driver::renderBlock (processor, testBlock, midi);
    };

    const auto reference = render (false, false);

    for (const auto offFirst : { false, true })
    {
        const auto other = render (true, offFirst);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < testBlock; ++i)
                ASSERT_EQ (other.getSample (ch, i), reference.getSample (ch, i)) << "sample " << i;
    }
}

//==============================================================================
TEST (VoiceRendererRetirement, HeldVoicesStayReleasedVoicesRetire)
{
    RenderFixture fixture;
    auto& processor = fixture.processor;
    // A 1 ms attack and 50 ms release let the envelope reach sustain, and later silence, within a
    // few blocks.
    processor.currentPatch.attack = 0.001f;
    processor.currentPatch.release = 0.05f;
    fixture.play ({ 60 });

    // Held at silence: the amp envelope still runs, so the voice stays.
    driver::setParameter (processor, "sustain", 0.0f);
    // 20 blocks of 512 at 48 kHz is 10240 samples, about 0.21 s, far past the 1 ms attack at zero
    // sustain, yet the held voice must stay active.
    for (int b = 0; b < 20; ++b)
        driver::renderBlock (processor, testBlock);
    EXPECT_TRUE (processor.engine.voicePool.voices[0].active);

    juce::MidiBuffer midi;
    midi.addEvent (driver::noteOffMessage (60), 0);
    driver::renderBlock (processor, testBlock, midi);

    // Up to 400 blocks, about 4.3 s at 48 kHz, stopping as soon as the voice is retired. A retired
    // voice also gives up its note, which reads -1.
    for (int b = 0; b < 400 && processor.engine.voicePool.voices[0].active; ++b)
        driver::renderBlock (processor, testBlock);

    EXPECT_FALSE (processor.engine.voicePool.voices[0].active);
    EXPECT_EQ (processor.engine.voicePool.voices[0].note, -1);
}

//==============================================================================
TEST (VoiceRendererOutput, FiniteAtEverySampleRateInBothModes)
{
    for (const auto rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto orvast : { false, true })
        {
            SCOPED_TRACE (juce::String (rate) + (orvast ? " Hz, Orvast" : " Hz, normal"));
            ScopedTempHome home;
            NimbrelAudioProcessor processor;
            processor.engine.millisecondCounter = &driver::fixedMillisecondCounter;
            driver::resetToDefaultSound (processor);

            // A harsh corner: every macro up, resonant, bright, fast modulation.
            for (const auto* id : { "aether", "drift", "tone", "motion", "depth", "width", "space", "air", "warmth",
                                    "sparkleAmount", "glowAmount", "lfo1Depth", "lfo3Depth" })
                driver::setParameter (processor, id, 1.0f);
            driver::setParameter (processor, "cutoff", 20000.0f);
            driver::setParameter (processor, "resonance", 2.0f);
            driver::setParameter (processor, "filterDrive", 5.0f);
            driver::setParameter (processor, "unisonVoices", 16.0f);
            driver::setParameter (processor, "osc2Coarse", 24.0f);
            driver::setParameter (processor, "attack", 0.01f);
            driver::setParameter (processor, "orvastMode", orvast ? 1.0f : 0.0f);
            // Set on the patch directly, alongside the orvastMode parameter.
            processor.currentPatch.filterModel = orvast ? 1 : 0;

            const auto blockSize = 1024;
            processor.prepareToPlay (rate, blockSize);

            juce::MidiBuffer midi;
            for (const auto note : { 24, 72, 108, 127 })
                midi.addEvent (driver::noteOnMessage (note, 127), 0);

            auto heard = 0.0f;
            // Whole blocks for about 0.15 s. At 22050 Hz, 3307 / 1024 gives 3 blocks; at 192000
            // Hz, 28800 / 1024 gives 28.
            const auto blocks = (int) (rate * 0.15) / blockSize;

            for (int b = 0; b < blocks; ++b)
            {
                // The four full-velocity note-ons go into the first block only; later blocks get
                // an empty buffer.
                auto block = driver::renderBlock (processor, blockSize, b == 0 ? midi : juce::MidiBuffer {});
                ASSERT_TRUE (driver::allFinite (block)) << "block " << b;
                heard = std::max (heard, driver::peak (block, 0, blockSize));
            }

            // The peak over all blocks must pass 0.01, so silent output cannot pass the finite
            // check alone.
            EXPECT_GT (heard, 0.01f);
        }
    }
}

TEST (VoiceRendererOutput, NoHeapAllocationInProcessBlockAfterWarmUp)
{
    for (const auto orvast : { false, true })
    {
        SCOPED_TRACE (orvast ? "Orvast" : "normal");
        RenderFixture fixture;
        auto& processor = fixture.processor;
        driver::setParameter (processor, "orvastMode", orvast ? 1.0f : 0.0f);
        driver::setParameter (processor, "unisonVoices", 16.0f);
        driver::setParameter (processor, "ensemble", 1.0f);
        driver::setParameter (processor, "dimension", 1.0f);
        driver::setParameter (processor, "ensembleAmount", 1.0f);
        driver::setParameter (processor, "dimensionAmount", 1.0f);
        processor.currentPatch.delayEnabled = true;
        processor.currentPatch.delayMix = 0.3f;

        juce::AudioBuffer<float> buffer (2, testBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        // One processBlock with an empty buffer before counting serves as the warm-up.
        processor.processBlock (buffer, midi);

        // Notes in, a mode change, controllers, and 14 voices for the economy state.
        std::vector<juce::MidiBuffer> blocks (8);
        for (auto& b : blocks)
            b.ensureSize (4096);

        // Block 0 spreads note-ons 40 to 75 over samples 0 to 259, at i × 37. Block 2 adds notes
        // 80 to 87 at samples 10 to 17.
        for (int i = 0; i < 8; ++i)
            blocks[0].addEvent (driver::noteOnMessage (40 + i * 5), i * 37);
        for (int i = 0; i < 8; ++i)
            blocks[2].addEvent (driver::noteOnMessage (80 + i), 10 + i);
        // Controller 123 goes in block 4. Note 61 starts at sample 0 of block 5 and stops at
        // sample 511, the last sample of block 6.
        blocks[4].addEvent (driver::controllerMessage (123, 4), 300);
        blocks[5].addEvent (driver::noteOnMessage (61), 0);
        blocks[6].addEvent (driver::noteOffMessage (61), 511);

        ScopedAllocationCounter counter;

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            // Before block 3 the mode parameter flips to the other mode, so the mode change falls
            // inside the counted span.
            if (i == 3)
                processor.parameters.getParameter ("orvastMode")->setValueNotifyingHost (orvast ? 0.0f : 1.0f);

            // The count is compared per block, so a failure names the block that allocated.
            const auto before = counter.getAllocationCount();
            processor.processBlock (buffer, blocks[i]);
            EXPECT_EQ (counter.getAllocationCount(), before) << "block " << i;
        }
    }
}
