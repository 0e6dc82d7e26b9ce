/*
 * Renders three scripted performances through a fresh processor and compares every stereo sample,
 * in order, against one stored file of raw floats. Each scenario builds its processor from scratch
 * with a fixed millisecond counter and the default sound, applies its own settings, then asks once
 * per block for the MIDI to play. The renders are interleaved frame by frame and laid end to end,
 * scenario after scenario, so the stored file only fits this exact list, order, block size and
 * block count. When NIMBREL_WRITE_GOLDEN starts with '1', the test writes the file and skips
 * instead of comparing.
 */
#include <gtest/gtest.h>

#include "engine/simd/SimdPath.h"
#include "support/ProcessorDriver.h"
#include "support/TestHome.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

/*  A fixed render of the whole instrument (fixed voice seed, fixed millisecond counter),
    kept in tests/data: every change to the engine's arithmetic shows here. Speed work must
    leave it within 1e-5. After an intended change of the sound, regenerate it with
        NIMBREL_WRITE_GOLDEN=1 nimbrel_unit_tests --gtest_filter='GoldenRender*'
*/

namespace
{
// Rate, block size and tolerance are baked into the stored render; a new rate or block size
// changes every sample and means writing the file again.
constexpr double goldenRate = 48000.0;
constexpr int goldenBlock = 512;
constexpr float goldenTolerance = 1.0e-5f;

// One scripted performance: how long it runs, what it changes before playback starts, and which
// MIDI it plays in each block.
struct Scenario
{
    const char* name;
    int numBlocks;
    // Runs after the default sound is restored and before prepareToPlay, so anything set here is
    // already in place when the engine is prepared.
    std::function<void (NimbrelAudioProcessor&)> setUp;
    // Called once per block with the block index, starting at 0; event sample offsets must fall
    // inside the 512-sample block.
    std::function<void (int block, juce::MidiBuffer&)> events;
};

std::vector<Scenario> makeScenarios()
{
    // The scenarios' order is the order of their data in the stored file.
    return {
        { "normal mode, default sound: a chord held, then released", 120,
          [] (NimbrelAudioProcessor&) {},
          [] (int block, juce::MidiBuffer& midi)
          {
              // Block 0: notes 48, 52, 56, 60, 64 with second argument 70 to 110, at offsets 0,
              // 31, 62, 93, 124, so the chord starts up in steps inside the first block.
              if (block == 0)
                  for (int i = 0; i < 5; ++i)
                      midi.addEvent (driver::noteOnMessage (48 + i * 4, 70 + i * 10), 31 * i);
              // Block 70 starts at sample 35840, about 0.75 s in; the releases at offsets 100 to
              // 104 leave 50 blocks of tail.
              if (block == 70)
                  for (int i = 0; i < 5; ++i)
                      midi.addEvent (driver::noteOffMessage (48 + i * 4), 100 + i);
          } },
        { "Orvast mode, 16 copies, ladder, breathe and routed LFOs", 48,
          [] (NimbrelAudioProcessor& p)
          {
              driver::setParameter (p, "orvastMode", 1.0f);
              driver::setParameter (p, "unisonVoices", 16.0f);
              driver::setParameter (p, "breathe", 1.0f);
              driver::setParameter (p, "lfo2Enabled", 1.0f);
              driver::setParameter (p, "lfo2Depth", 0.6f);
              driver::setParameter (p, "waveType", 4.0f);
              driver::setParameter (p, "attack", 0.05f);
              // These patch fields are written directly rather than through parameters; the masks
              // come to 13 and 15.
              p.currentPatch.filterModel = 1;
              p.currentPatch.lfo1Target = 1 | 4 | 8;
              p.currentPatch.lfo2Target = 1 | 2 | 4 | 8;
          },
          [] (int block, juce::MidiBuffer& midi)
          {
              if (block == 0)
                  for (const auto note : { 45, 57, 64 })
                      midi.addEvent (driver::noteOnMessage (note, 110), 7);
          } },
        { "normal mode under load: 15 voices", 24,
          [] (NimbrelAudioProcessor& p) { driver::setParameter (p, "aether", 0.9f); },
          [] (int block, juce::MidiBuffer& midi)
          {
              // Fifteen notes, 40 to 68 in steps of 2, all at offset 0 with the default second
              // argument.
              if (block == 0)
                  for (int i = 0; i < 15; ++i)
                      midi.addEvent (driver::noteOnMessage (40 + i * 2), 0);
              // Only note 40 is released, mid-block at offset 256, while the other fourteen keep
              // sounding.
              if (block == 12)
                  midi.addEvent (driver::noteOffMessage (40), 256);
          } },
    };
}

// Builds a processor for one scenario, renders it block by block and returns interleaved
// left/right samples, also checking which SIMD path did the work.
std::vector<float> renderScenario (const Scenario& scenario)
{
    // Declared first so it outlives the processor, which is destroyed before it.
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
    // Swapped in before reset and prepare so that nothing reads the real clock and the render
    // repeats exactly.
    processor.engine.millisecondCounter = &driver::fixedMillisecondCounter;
    driver::resetToDefaultSound (processor);
    scenario.setUp (processor);
    processor.prepareToPlay (goldenRate, goldenBlock);

    std::vector<float> samples;
    // The first scenario, for example, needs 120 × 512 × 2 = 122880 floats.
    samples.reserve ((size_t) (scenario.numBlocks * goldenBlock * 2));

    for (int b = 0; b < scenario.numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        scenario.events (b, midi);
        const auto block = driver::renderBlock (processor, goldenBlock, midi);

        // Frame-major interleaving: frame i, channel ch sits at index 2i + ch, which the
        // comparison's frame/channel report undoes.
        for (int i = 0; i < goldenBlock; ++i)
            for (int ch = 0; ch < 2; ++ch)
                samples.push_back (block.getSample (ch, i));
    }

    // The render must have run on the path this run stands for (CI forces each in turn).
    const auto chosen = getChosenSimdPath();
    // EXPECT rather than ASSERT so the samples are still returned and compared when the path is
    // wrong.
    EXPECT_EQ (processor.engine.lanes.getPath(), chosen);

    // ... and that must be the one asked for, not a fallback from a path this build lacks.
    if (SimdPath requested; getRequestedSimdPath (requested))
    {
        EXPECT_EQ (chosen, requested) << "NIMBREL_SIMD names a path this build or machine does not run";
    }

    // The last-rendered path is only compared for vector paths; the scalar path is not checked
    // this way.
    if (chosen != SimdPath::scalar)
    {
        EXPECT_EQ (processor.engine.lanes.getLastRenderedPath(), chosen);
    }

    return samples;
}

juce::File goldenFile()
{
    return juce::File (NIMBREL_TEST_DATA_DIR).getChildFile ("golden-render.f32");
}
} // namespace

TEST (GoldenRender, EverySampleMatchesTheStoredRender)
{
    const auto scenarios = makeScenarios();
    std::vector<std::vector<float>> renders;

    for (const auto& scenario : scenarios)
        renders.push_back (renderScenario (scenario));

    // Only the first character is read, so "1" and "10" both mean write.
    if (const auto* write = std::getenv ("NIMBREL_WRITE_GOLDEN"); write != nullptr && *write == '1')
    {
        // Deleted first because a JUCE FileOutputStream on an existing file writes at its end,
        // which would leave the old render in front.
        goldenFile().deleteFile();
        juce::FileOutputStream out (goldenFile());
        ASSERT_TRUE (out.openedOk());

        for (const auto& render : renders)
            for (const auto sample : render)
                out.writeFloat (sample);

        // Skipped rather than passed, so a writing run is never counted as a match.
        GTEST_SKIP() << "wrote " << goldenFile().getFullPathName();
    }

    // One stream read straight through: each scenario's comparison starts where the previous one
    // stopped.
    juce::FileInputStream in (goldenFile());
    ASSERT_TRUE (in.openedOk()) << "missing " << goldenFile().getFullPathName();

    for (size_t s = 0; s < scenarios.size(); ++s)
    {
        SCOPED_TRACE (scenarios[s].name);
        const auto& render = renders[s];
        auto worst = 0.0f;
        size_t worstIndex = 0;
        auto loudest = 0.0f;

        for (size_t i = 0; i < render.size(); ++i)
        {
            // ASSERT so that a short file stops the test instead of reading past the end.
            ASSERT_FALSE (in.isExhausted()) << "stored render too short";
            const auto stored = in.readFloat();
            const auto error = std::abs (stored - render[i]);
            loudest = std::max (loudest, std::abs (stored));

            // Written as a negation so that a NaN error, which fails every comparison, is also
            // taken as worst and then fails the tolerance check.
            if (! (error <= worst))
            {
                worst = error;
                worstIndex = i;
            }
        }

        RecordProperty ("worstDifference" + std::to_string (s), juce::String (worst, 9).toStdString());
        RecordProperty ("simdPath", getSimdPathName (getChosenSimdPath()));
        // worstIndex / 2 gives the frame and worstIndex % 2 the channel, matching the interleaving
        // in renderScenario.
        EXPECT_LE (worst, goldenTolerance) << "at frame " << worstIndex / 2 << ", channel " << worstIndex % 2;
        // Without this a silent stored file would match a silent engine.
        EXPECT_GT (loudest, 0.01f) << "the stored render is silent";
    }

    // Catches a stored file with data left over after all scenarios have been read.
    EXPECT_TRUE (in.isExhausted()) << "stored render longer than the scenarios";
}
