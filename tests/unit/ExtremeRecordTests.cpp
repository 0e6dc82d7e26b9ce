#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/TestHome.h"

#include <cmath>
#include <string>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

/*  The settings without a host parameter reach the engine exactly as a preset file holds
    them, so each is driven on its own to the extremes a file can hold (the reader turns a
    non-finite number into the default, so NaN and infinity never arrive): the instrument
    must still play the chord, with every sample finite and no assertion on the way.
*/

namespace
{
constexpr double chordRate = 48000.0;
constexpr int chordBlock = 512;

/** A chord held for a second; every sample's square summed, non-finite ones counted. */
struct ChordResult
{
    int nonFiniteSamples = 0;
    double rms = 0.0;
};

ChordResult playChordForASecond (NimbrelAudioProcessor& instrument)
{
    ChordResult result;
    double sumOfSquares = 0.0;
    int count = 0;
    const int numBlocks = (int) std::ceil (chordRate / chordBlock);

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (const int note : { 48, 55, 64 })
                midi.addEvent (driver::noteOnMessage (note, 100), 0);

        const auto buffer = driver::renderBlock (instrument, chordBlock, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            for (int i = 0; i < chordBlock; ++i)
            {
                const auto sample = buffer.getSample (ch, i);
                if (! std::isfinite (sample))
                {
                    ++result.nonFiniteSamples;
                    continue;
                }
                sumOfSquares += (double) sample * (double) sample;
                ++count;
            }
        }
    }

    result.rms = count > 0 ? std::sqrt (sumOfSquares / count) : 0.0;
    return result;
}

/** One processor for the whole table: applying a record resets the engine, so each case
    starts from the same state, and the cases do not pay for a construction each. */
class ExtremeRecordPlayer
{
public:
    ExtremeRecordPlayer()
    {
        instrument.millisecondCounter = &driver::fixedMillisecondCounter;
        driver::resetToDefaultSound (instrument);
        instrument.prepareToPlay (chordRate, chordBlock);
    }

    /** The default record as a file would give it, with some keys replaced by text,
        applied the way an imported preset is. */
    ChordResult play (std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        auto tree = NimbrelAudioProcessor::presetToTree (PresetRecord {});
        for (const auto& [key, text] : keys)
            tree.setProperty (juce::Identifier (key), juce::String (text), nullptr);

        instrument.applyPreset (NimbrelAudioProcessor::presetFromTree (tree));
        return playChordForASecond (instrument);
    }

private:
    ScopedTempHome home;
    NimbrelAudioProcessor instrument;
};

// About -60 dBFS: far below any sounding pad, far above the output stage's silence.
constexpr double audibleFloor = 1.0e-3;
// About -20 dBFS, some ten times the default chord: an extreme record plays a sound that
// in-range values could make, never a saturated blast.
constexpr double loudnessCeiling = 0.1;

struct ExtremeCase
{
    const char* key;
    const char* text;
    // A second key that makes the first one matter ("" for none).
    const char* companionKey;
    const char* companionText;
};

void PrintTo (const ExtremeCase& c, std::ostream* os)
{
    *os << c.key << "=" << c.text;
    if (*c.companionKey != 0)
        *os << " with " << c.companionKey << "=" << c.companionText;
}

std::vector<ExtremeCase> makeExtremeCases()
{
    const char* const hiddenSettings[] = {
        "seed", "pulseWidth", "pwmEnabled", "filterMode", "filterModel", "filterSlope", "glideTime",
        "unisonPhaseWidth", "unisonRandomPhaseEnabled", "lfo1Target", "lfo2Target", "auraCharacter",
        "auraAmount", "auraMorph", "auraRate", "harmonicGlowAmount", "harmonicTilt", "airTextureAmount",
        "airTextureColor", "env2Amount", "env2Rate", "env3Amount", "env3Rate", "internalMotion1",
        "internalMotion2", "internalMotion3", "slowDriftAmount", "voiceVariation",
    };

    std::vector<ExtremeCase> cases;

    for (const auto* text : { "1e30", "-1e30", "0" })
    {
        for (const auto* key : hiddenSettings)
            cases.push_back ({ key, text, "", "" });

        // The pulse width is heard only through the "Blend" shape, the fixed start phases
        // only with random phases off.
        cases.push_back ({ "pulseWidth", text, "waveType", "4" });
        cases.push_back ({ "unisonPhaseWidth", text, "unisonRandomPhaseEnabled", "0" });
    }

    return cases;
}

ExtremeRecordPlayer& sharedPlayer()
{
    static ExtremeRecordPlayer player;
    return player;
}

class ExtremeHiddenSetting : public ::testing::TestWithParam<ExtremeCase>
{
};
} // namespace

TEST (ExtremeRecords, DefaultRecordSoundsBetweenTheLimits)
{
    // Without this the audibility checks below could pass on an instrument that is silent anyway.
    const auto reference = sharedPlayer().play ({});
    EXPECT_EQ (reference.nonFiniteSamples, 0);
    EXPECT_GT (reference.rms, 4.0 * audibleFloor);
    EXPECT_LT (reference.rms, 0.25 * loudnessCeiling);
}

TEST_P (ExtremeHiddenSetting, ChordStaysFiniteAndAudible)
{
    const auto& c = GetParam();
    const auto result = *c.companionKey != 0 ? sharedPlayer().play ({ { c.key, c.text }, { c.companionKey, c.companionText } })
                                             : sharedPlayer().play ({ { c.key, c.text } });

    EXPECT_EQ (result.nonFiniteSamples, 0);
    EXPECT_GT (result.rms, audibleFloor);
    EXPECT_LT (result.rms, loudnessCeiling);
}

INSTANTIATE_TEST_SUITE_P (ExtremeRecords, ExtremeHiddenSetting, ::testing::ValuesIn (makeExtremeCases()),
                          [] (const auto& testInfo)
                          {
                              const auto& c = testInfo.param;
                              const std::string text (c.text);
                              const std::string value = text == "1e30" ? "Huge" : text == "-1e30" ? "HugeNegative" : "Zero";
                              return std::string (c.key) + value + (*c.companionKey != 0 ? "With" + std::string (c.companionKey) : "");
                          });
