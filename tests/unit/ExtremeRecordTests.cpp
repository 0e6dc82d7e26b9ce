#include <gtest/gtest.h>

#include "engine/Phase.h"
#include "presets/PresetFile.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/TestHome.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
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
// The faults these records can cause show from the chord's first samples on; a sixteenth of
// a second keeps the table quick under the sanitizers, and a short attack has the chord
// sounding by then.
constexpr double chordSeconds = 0.0625;

/** A chord held for chordSeconds; every sample's square summed, non-finite ones counted. */
struct ChordResult
{
    int nonFiniteSamples = 0;
    double rms = 0.0;
    // Every phase of every voice within one turn either side of 0 afterwards: a phase
    // driven far below 0 (a start phase, a negative rate) would never advance back.
    bool phasesBounded = true;
};

ChordResult playChord (NimbrelAudioProcessor& instrument)
{
    ChordResult result;
    double sumOfSquares = 0.0;
    int count = 0;
    const int numBlocks = (int) std::ceil (chordSeconds * chordRate / chordBlock);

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

    const auto bounded = [&result] (double phase) { result.phasesBounded = result.phasesBounded && std::abs (phase) < twoPi; };

    for (const auto& voice : instrument.engine.voicePool.voices)
    {
        for (const auto* phases : { &voice.osc1Phases, &voice.osc2Phases })
            for (const auto phase : *phases)
                bounded (phase);

        for (const auto phase : voice.sinePhases)
            bounded (phase);

        for (const auto phase : { voice.corePhase, voice.glowPhase, voice.harmonicPhase, voice.subPhase, voice.wavetablePhase,
                                  voice.partialPhase, voice.auraPhase, voice.auraLfoPhase, voice.detunedPhase, voice.wobblePhase,
                                  voice.breathePhase, voice.airNoisePhase })
            bounded (phase);
    }

    return result;
}

/** A processor that plays record after record: applying a record resets the engine, so
    each starts from the same state without paying for a construction. */
class ExtremeRecordPlayer
{
public:
    ExtremeRecordPlayer()
    {
        instrument.engine.millisecondCounter = &driver::fixedMillisecondCounter;
        driver::resetToDefaultSound (instrument);
        instrument.prepareToPlay (chordRate, chordBlock);
    }

    /** The default record as a file would give it, with some keys replaced by text,
        applied the way an imported preset is, in the normal or the Orvast mode. */
    ChordResult play (const std::vector<std::pair<const char*, const char*>>& keys, bool orvastMode = false)
    {
        driver::setParameter (instrument, "orvastMode", orvastMode ? 1.0f : 0.0f);

        auto tree = PresetFile::presetToTree (PresetRecord {});
        tree.setProperty ("attack", "0.05", nullptr);
        for (const auto& [key, text] : keys)
            tree.setProperty (juce::Identifier (key), juce::String (text), nullptr);

        instrument.applyPreset (PresetFile::presetFromTree (tree));
        return playChord (instrument);
    }

private:
    ScopedTempHome home;
    NimbrelAudioProcessor instrument;
};

// About -60 dBFS: far below any sounding pad, far above the output stage's silence.
constexpr double audibleFloor = 1.0e-3;
// About -12 dBFS, twice the loudest chord in-range values make here (Orvast copies all in
// phase): an extreme record plays a sound that in-range values could make, never the
// saturated blast of a layer driven to 1e26.
constexpr double loudnessCeiling = 0.25;

/** Where a setting is heard: the default record in either mode, or one that makes the oscillators'
    start phases and pulse width audible (the "Blend" shape on both, random phases off,
    engine layer 1 playing the oscillator mix), in either mode. */
struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> keys;
    bool orvastMode;
};

const Setting defaultRecord { "", {}, false };
const Setting defaultRecordOrvast { "InOrvastMode", {}, true };
const std::vector<std::pair<const char*, const char*>> audibleOscillators {
    { "waveType", "4" }, { "osc2WaveType", "4" }, { "unisonRandomPhaseEnabled", "0" }, { "engine1Mode", "0" }
};
const Setting normalOscillators { "InNormalModeOscillators", audibleOscillators, false };
const Setting orvastOscillators { "InOrvastModeOscillators", audibleOscillators, true };

struct ExtremeCase
{
    const char* key;
    const char* text;
    const Setting* setting;
    double floor = audibleFloor;
};

void PrintTo (const ExtremeCase& c, std::ostream* os)
{
    *os << c.key << "=" << c.text << " " << c.setting->name;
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
        for (const auto* setting : { &defaultRecord, &defaultRecordOrvast })
            for (const auto* key : hiddenSettings)
                cases.push_back ({ key, text, setting });

        // The default record never plays its oscillators' pulse width or start phases.
        for (const auto* setting : { &normalOscillators, &orvastOscillators })
            for (const auto* key : { "pulseWidth", "unisonPhaseWidth" })
                cases.push_back ({ key, text, setting });
    }

    // Integers stop reading at the first non-digit, so "1e30" is 1 to them: their extremes
    // are the saturated limits.
    for (const auto* text : { "3000000000", "-3000000000" })
        for (const auto* setting : { &defaultRecord, &defaultRecordOrvast })
            for (const auto* key : { "seed", "filterMode", "filterModel", "filterSlope", "lfo1Target", "lfo2Target", "auraCharacter" })
                cases.push_back ({ key, text, setting });

    // "1e30" is filterMode 1, the band-pass: in the Orvast mode, with no texture layers
    // around it, the low chord comes through near -66 dBFS. Quiet, as that in-range
    // choice is, yet never silent.
    for (auto& c : cases)
        if (std::string (c.key) == "filterMode" && std::string (c.text) == "1e30" && c.setting->orvastMode)
            c.floor = 0.1 * audibleFloor;

    return cases;
}

/** One processor for the whole table, gone before the test program shuts JUCE down. */
class ExtremeHiddenSetting : public ::testing::TestWithParam<ExtremeCase>
{
public:
    static void SetUpTestSuite() { player = std::make_unique<ExtremeRecordPlayer>(); }
    static void TearDownTestSuite() { player.reset(); }

protected:
    static std::unique_ptr<ExtremeRecordPlayer> player;
};

std::unique_ptr<ExtremeRecordPlayer> ExtremeHiddenSetting::player;
} // namespace

TEST (ExtremeRecords, DefaultRecordSoundsBetweenTheLimits)
{
    // Without this the audibility checks below could pass on an instrument that is silent anyway.
    ExtremeRecordPlayer player;
    const auto reference = player.play ({});
    EXPECT_EQ (reference.nonFiniteSamples, 0);
    EXPECT_GT (reference.rms, 4.0 * audibleFloor);
    EXPECT_LT (reference.rms, 0.1 * loudnessCeiling);
    EXPECT_TRUE (reference.phasesBounded);
}

TEST_P (ExtremeHiddenSetting, ChordStaysFiniteAndAudible)
{
    const auto& c = GetParam();
    auto keys = c.setting->keys;
    keys.emplace_back (c.key, c.text);
    const auto result = player->play (keys, c.setting->orvastMode);

    EXPECT_EQ (result.nonFiniteSamples, 0);
    EXPECT_GT (result.rms, c.floor);
    EXPECT_LT (result.rms, loudnessCeiling);
    EXPECT_TRUE (result.phasesBounded);
}

INSTANTIATE_TEST_SUITE_P (ExtremeRecords, ExtremeHiddenSetting, ::testing::ValuesIn (makeExtremeCases()),
                          [] (const auto& testInfo)
                          {
                              const auto& c = testInfo.param;
                              const std::string text (c.text);
                              const std::string value = text == "1e30"          ? "Huge"
                                                        : text == "-1e30"       ? "HugeNegative"
                                                        : text == "3000000000"  ? "Saturated"
                                                        : text == "-3000000000" ? "SaturatedNegative"
                                                                                : "Zero";
                              return std::string (c.key) + value + c.setting->name;
                          });
