/*
 * Checks the factory preset list that the preset library builds. It covers the list's size, names,
 * categories and seeds by bank and slot, known values and counts, and the ranges every preset
 * keeps. It also checks that each bank step changes only the settings allowed to that bank, how
 * many random draws each helper takes, that a rebuild changes nothing, and that the list still
 * reads line for line as the checked-in golden text. Most tests read the one list that factoryList
 * builds. Others regenerate a preset from its seed, or replay a juce::Random with the same seed to
 * count and compare draws.
 */
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "presets/PresetDraws.h"
#include "presets/WordTables.h"
#include "presets/PresetLibrary.h"
#include "support/PresetRecordText.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
/** The factory list as the preset library builds it, built once for the whole suite. */
const std::vector<PresetRecord>& factoryList()
{
    // A function-local static is initialised once, on first call, so every test shares one build
    // and pays its cost once.
    static const std::vector<PresetRecord> list = []
    {
        // An empty File is passed as the library's location; only the factory presets are read
        // here.
        PresetLibrary library { juce::File() };
        library.buildFactoryPresets();
        return library.factoryPresets;
    }();

    return list;
}

template <typename Predicate>
int countPresets (Predicate predicate)
{
    int count = 0;
    for (const auto& preset : factoryList())
        if (predicate (preset))
            ++count;
    return count;
}

// Prefixes every description line with the preset's index, so a golden-file difference names the
// preset it came from.
std::vector<std::string> describeFactoryList()
{
    std::vector<std::string> lines;
    const auto& list = factoryList();

    for (size_t index = 0; index < list.size(); ++index)
        for (const auto& line : describePresetRecord (list[index]))
            lines.push_back (std::to_string (index) + " " + line);

    return lines;
}

// The directory comes from the NIMBREL_TEST_DATA_DIR macro, joined by string-literal concatenation
// at compile time.
const char* goldenFile() { return NIMBREL_TEST_DATA_DIR "/factory-presets.txt"; }
} // namespace

TEST (FactoryPresets, NamesCategoriesAndSeedsFollowBankAndSlot)
{
    struct Expected
    {
        size_t index;
        const char* name;
        const char* category;
        juce::int64 seed;
    };

    // The listed seeds step by 1 per slot and 64 per bank, eleven slots to a bank: index 50 is
    // bank 4, slot 6, and 185663488 + 4 × 64 + 6 = 185663750.
    const Expected cases[] = {
        { 0, "Aurora Bloom", "Foundations", 185663488 },
        { 10, "Halo Bloom", "Foundations", 185663498 },
        { 11, "Aurora Current", "Warm Bloom", 185663552 },
        { 50, "Prism Drift", "Wide Field", 185663750 },
        { 98, "Halo Circuit", "Pulse Memory", 185664010 },
    };

    const auto& list = factoryList();
    // 99 presets are nine banks of eleven; ASSERT stops the test before indexing a shorter list.
    ASSERT_EQ (list.size(), 99u);

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.index);
        EXPECT_EQ (list[expected.index].name, juce::String (expected.name));
        EXPECT_EQ (list[expected.index].category, juce::String (expected.category));
        EXPECT_EQ (list[expected.index].seed, expected.seed);
    }

    // A set keeps one entry per distinct name, so its size falls short of the list's if any name
    // repeats.
    std::set<juce::String> names;
    for (const auto& preset : list)
        names.insert (preset.name);
    EXPECT_EQ (names.size(), list.size()) << "factory preset names must be distinct";
}

TEST (FactoryPresets, SeedsAndBankSeeds)
{
    // Bank 8, slot 10 is index 98, the last preset, whose seed is listed above.
    EXPECT_EQ (factoryPresetSeed (0, 0), 185663488);
    EXPECT_EQ (factoryPresetSeed (8, 10), 185664010);
    EXPECT_EQ (factoryBankSeed (185663488), 1411799519);
}

TEST (FactoryPresets, FirstPresetHasItsKnownValues)
{
    const auto& p = factoryList().front();

    EXPECT_EQ (p.waveType, 4);
    EXPECT_EQ (p.osc2WaveType, 1);
    EXPECT_EQ (p.osc2Coarse, 7);
    EXPECT_EQ (p.unisonVoices, 4);
    EXPECT_TRUE (p.ensemble);
    EXPECT_TRUE (p.dimension);
    EXPECT_FALSE (p.delayEnabled);
    EXPECT_FALSE (p.lfo2Enabled);
    EXPECT_EQ (p.lfo1Shape, 2);
    EXPECT_EQ (p.engine1Mode, 3);
    EXPECT_EQ (p.filter1Mode, 1);
    EXPECT_EQ (p.auraCharacter, 0);
    EXPECT_NEAR (p.gain, 0.8766f, 0.00005f);
    EXPECT_NEAR (p.cutoff, 1353.77f, 0.005f);
}

TEST (FactoryPresets, CountsOverTheWholeList)
{
    // The two unison counts sum to 99, so every preset has 4 or 8 voices.
    EXPECT_EQ (countPresets ([] (const PresetRecord& p) { return p.unisonVoices == 4; }), 54);
    EXPECT_EQ (countPresets ([] (const PresetRecord& p) { return p.unisonVoices == 8; }), 45);
    EXPECT_EQ (countPresets ([] (const PresetRecord& p) { return p.delayEnabled; }), 58);
    EXPECT_EQ (countPresets ([] (const PresetRecord& p) { return p.lfo2Enabled; }), 40);
    EXPECT_EQ (countPresets ([] (const PresetRecord& p) { return p.ensemble; }), 66);
    EXPECT_EQ (countPresets ([] (const PresetRecord& p) { return p.dimension; }), 90);
    EXPECT_EQ (countPresets ([] (const PresetRecord& p) { return p.breathe; }), 5);
    EXPECT_EQ (countPresets ([] (const PresetRecord& p) { return p.infinite; }), 3);
}

TEST (FactoryPresets, EveryPresetKeepsTheFactoryInvariants)
{
    for (const auto& p : factoryList())
    {
        SCOPED_TRACE (p.name.toStdString());

        for (int mode : { p.filter1Mode, p.filter2Mode, p.filter3Mode })
        {
            EXPECT_GE (mode, 1);
            EXPECT_LE (mode, 3);
        }

        for (int shape : { p.lfo1Shape, p.lfo2Shape, p.lfo3Shape })
        {
            EXPECT_GE (shape, 0);
            EXPECT_LE (shape, 2) << "factory LFO shapes never draw Stepped";
        }

        for (int mode : { p.engine1Mode, p.engine2Mode, p.engine3Mode })
        {
            EXPECT_GE (mode, 0);
            EXPECT_LE (mode, 4);
        }

        EXPECT_GE (p.waveType, 0);
        EXPECT_LE (p.waveType, 4);
        EXPECT_GE (p.osc2WaveType, 0);
        EXPECT_LE (p.osc2WaveType, 4);
        // The coarse interval must be one of the entries of coarseIntervals, not merely lie within
        // their range.
        EXPECT_NE (std::find (coarseIntervals.begin(), coarseIntervals.end(), p.osc2Coarse), coarseIntervals.end());
        EXPECT_TRUE (p.unisonVoices == 4 || p.unisonVoices == 8);
        EXPECT_GE (p.auraCharacter, 0);
        EXPECT_LE (p.auraCharacter, 3);

        // These are fixed across the list: chorus and reverb on, bypass and PWM off, and the
        // global filter settings, LFO 1 target, glide and velocity amounts at one value each.
        EXPECT_TRUE (p.chorus);
        EXPECT_TRUE (p.reverb);
        EXPECT_FALSE (p.filterBypass);
        EXPECT_FALSE (p.pwmEnabled);
        EXPECT_TRUE (p.softClipEnabled);
        EXPECT_EQ (p.filterMode, 0);
        EXPECT_EQ (p.filterModel, 0);
        EXPECT_EQ (p.filterSlope, 0);
        EXPECT_EQ (p.lfo1Target, 4);
        EXPECT_EQ (p.glideTime, 0.0f);
        EXPECT_EQ (p.velocityToAmp, 0.0f);
        EXPECT_EQ (p.velocityToFilter, 0.0f);

        // Every macro, amount and hidden level lies in 0..1, and the drawn ranges hold.
        for (float unit : { p.aether, p.drift, p.tone, p.motion, p.depth, p.width, p.space, p.air, p.warmth,
                            p.chorusAmount, p.ensembleAmount, p.dimensionAmount, p.reverbAmount,
                            p.sparkleAmount, p.glowAmount, p.auraAmount, p.auraMorph, p.harmonicGlowAmount,
                            p.harmonicTilt, p.airTextureAmount, p.airTextureColor, p.env2Amount, p.env2Rate,
                            p.env3Amount, p.env3Rate, p.internalMotion1, p.internalMotion2, p.internalMotion3,
                            p.slowDriftAmount, p.voiceVariation })
        {
            EXPECT_GE (unit, 0.0f);
            EXPECT_LE (unit, 1.0f);
        }

        EXPECT_GE (p.auraRate, 0.008f);
        EXPECT_LE (p.auraRate, 0.22f);
        EXPECT_GE (p.warmth, 0.14f);
        EXPECT_GE (p.gain, 0.68f);
        EXPECT_LT (p.gain, 0.88f);
        EXPECT_GE (p.cutoff, 640.0f);
        EXPECT_LT (p.cutoff, 6200.0f);
        EXPECT_GE (p.unisonSpread, 13.0f);
        EXPECT_LT (p.unisonSpread, 32.0f);
        // A widener's switch is on exactly when its amount is above 0.
        EXPECT_EQ (p.ensemble, p.ensembleAmount > 0.0f);
        EXPECT_EQ (p.dimension, p.dimensionAmount > 0.0f);
    }
}

// Regenerates each preset from its seed, name and category and compares the two descriptions line
// by line; any line that differs must belong to a key in the bank's allowed set.
TEST (FactoryPresets, BankStepChangesOnlyItsOwnSettings)
{
    // What each bank may change on top of the generator (besides the normalisation,
    // which the generator's values already satisfy).
    const std::map<juce::String, std::set<std::string>> bankSettings {
        { "Foundations", { "motion", "depth", "attack", "release", "delayEnabled", "delayMix" } },
        { "Warm Bloom", { "warmth", "tone", "cutoff", "air" } },
        { "Air Motion", { "air", "motion", "tone", "harmonicGlowAmount", "airTextureAmount" } },
        { "Slow Drift", { "lfo1Rate", "lfo1Depth", "lfo3Rate", "motion", "attack", "release", "slowDriftAmount" } },
        { "Wide Field", { "width", "depth", "unisonVoices", "unisonSpread", "ensemble", "dimension",
                          "ensembleAmount", "dimensionAmount" } },
        { "Harmonic Glass", { "tone", "air", "warmth", "resonance", "harmonicGlowAmount", "engine1Mode",
                              "engine2Mode" } },
        { "Organic Grain", { "motion", "air", "internalMotion2", "airTextureAmount", "engine2Mode", "engine3Mode" } },
        { "Deep Night", { "warmth", "tone", "cutoff", "motion", "space", "reverbAmount" } },
        { "Pulse Memory", { "motion", "lfo1Rate", "lfo1Depth", "lfo2Enabled", "lfo2Rate", "lfo2Depth",
                            "delayEnabled", "delayTime", "delayFeedback", "delayMix" } },
    };

    for (const auto& finished : factoryList())
    {
        SCOPED_TRACE (finished.name.toStdString());
        const auto generated = generateFactoryPreset (finished.seed, finished.name, finished.category);
        // at throws for a category missing from the map, so a preset in an unlisted bank fails
        // here rather than passing.
        const auto& allowed = bankSettings.at (finished.category);

        const auto before = describePresetRecord (generated);
        const auto after = describePresetRecord (finished);
        // Lines are paired by position, so both descriptions must have the same length before the
        // loop.
        ASSERT_EQ (before.size(), after.size());

        for (size_t line = 0; line < before.size(); ++line)
        {
            if (before[line] == after[line])
                continue;

            // The key is the text before the first space of a description line.
            const auto key = before[line].substr (0, before[line].find (' '));
            EXPECT_TRUE (allowed.count (key) != 0) << "bank step changed " << key;
        }
    }
}

TEST (FactoryPresets, BankStepKeepsWhatWasDerivedFromTheGenerator)
{
    const auto& list = factoryList();

    // Warm Bloom redraws the cutoff, but the macros derived from the generator's cutoff stay.
    const auto& warm = list[11];
    // Index 11 is the first Warm Bloom preset.
    EXPECT_NEAR (warm.aether, 0.699f, 0.0005f);
    EXPECT_NEAR (warm.cutoff, 2379.8f, 0.05f);

    // Indices 0 to 10 are the Foundations bank.
    for (size_t index = 0; index < 11; ++index)
    {
        EXPECT_FALSE (list[index].delayEnabled);
        EXPECT_EQ (list[index].delayMix, 0.0f);
    }

    // Foundations turns delay off after the fact: the drift bonus, the drawn times and the
    // dimension the delay forced stay. No Foundations seed draws delay, so take one that does.
    const auto withDelay = std::find_if (list.begin(), list.end(), [] (const PresetRecord& p)
                                         { return generateFactoryPreset (p.seed, p.name, p.category).delayEnabled; });
    // At least one seed must draw delay, or the checks below test nothing.
    ASSERT_NE (withDelay, list.end());

    // The bank step is applied by hand, with the bank random that the seed gives, to a record
    // generated under the Foundations name.
    const auto generated = generateFactoryPreset (withDelay->seed, "Delayed", "Foundations");
    auto finished = generated;
    juce::Random bankRandom (factoryBankSeed (generated.seed));
    applyBankCharacter (finished, "Foundations", bankRandom);

    EXPECT_FALSE (finished.delayEnabled);
    EXPECT_EQ (finished.delayMix, 0.0f);
    // Only the switch and mix are reset. The drawn time and feedback survive, and the time differs
    // from a blank record's, so it really was drawn.
    EXPECT_EQ (finished.delayTime, generated.delayTime);
    EXPECT_EQ (finished.delayFeedback, generated.delayFeedback);
    EXPECT_NE (finished.delayTime, PresetRecord().delayTime);
    EXPECT_EQ (finished.drift, generated.drift);
    EXPECT_GE (finished.drift, 0.18f);
    EXPECT_TRUE (finished.dimension);

    // Wide Field sets eight voices and both wideners; Pulse Memory leaves the LFO 2 target alone.
    for (size_t index = 44; index < 55; ++index)
    {
        // Indices 44 to 54 are bank 4, Wide Field.
        EXPECT_EQ (list[index].unisonVoices, 8);
        EXPECT_TRUE (list[index].ensemble);
        EXPECT_TRUE (list[index].dimension);
    }

    // Indices 88 to 98 are bank 8, Pulse Memory.
    for (size_t index = 88; index < 99; ++index)
    {
        const auto& p = list[index];
        const auto drawn = generateFactoryPreset (p.seed, p.name, p.category);
        EXPECT_TRUE (p.lfo2Enabled);
        EXPECT_TRUE (p.delayEnabled);
        EXPECT_EQ (p.lfo2Target, drawn.lfo2Target);
    }
}

TEST (FactoryPresets, UnknownBankOnlyNormalises)
{
    PresetRecord record;
    record.filter1Mode = 0;
    record.filter2Mode = 7;
    record.filter3Mode = -3;
    record.chorus = false;
    record.reverb = false;
    record.filterBypass = true;
    record.motion = 0.123f;

    juce::Random random (42);
    // The lowercase name matches no bank, so only normalisation runs: filter modes are clamped
    // into 1..3 (0 to 1, 7 to 3, −3 to 1), chorus and reverb forced on, bypass forced off, motion
    // kept.
    applyBankCharacter (record, "foundations", random);

    EXPECT_EQ (record.category, "foundations");
    EXPECT_EQ (record.filter1Mode, 1);
    EXPECT_EQ (record.filter2Mode, 3);
    EXPECT_EQ (record.filter3Mode, 1);
    EXPECT_TRUE (record.chorus);
    EXPECT_TRUE (record.reverb);
    EXPECT_FALSE (record.filterBypass);
    EXPECT_EQ (record.motion, 0.123f);
    // Equal next values from this generator and a fresh seed-42 one show the step drew nothing.
    EXPECT_EQ (random.nextInt(), juce::Random (42).nextInt()) << "an unknown bank draws nothing";
}

TEST (FactoryPresets, DrawOperationsTakeOneDrawEach)
{
    juce::Random random (7), replay (7);

    // randomRange takes one nextFloat f and scales it into the range as low + f × (high − low).
    const float value = randomRange (random, 0.3f, 0.78f);
    EXPECT_EQ (value, 0.3f + replay.nextFloat() * (0.78f - 0.3f));

    EXPECT_EQ (chance (random, 0.5f), replay.nextFloat() < 0.5f);
    // chance with 0 is always false and with 1 always true, yet each still takes a draw, which the
    // replay skips to stay in step.
    EXPECT_FALSE (chance (random, 0.0f));
    replay.nextFloat();
    EXPECT_TRUE (chance (random, 1.0f)) << "nextFloat stays below 1";
    replay.nextFloat();

    // An empty range still draws once; the final nextInt comparison proves both generators stand
    // at the same point.
    EXPECT_EQ (randomRange (random, 5.0f, 5.0f), 5.0f);
    replay.nextFloat();
    EXPECT_EQ (random.nextInt(), replay.nextInt());
}

TEST (FactoryPresets, HiddenSettingsTakeSeventeenDraws)
{
    PresetRecord record;
    juce::Random random (185663488), replay (185663488);

    randomiseHiddenSettings (record, random);
    for (int draw = 0; draw < 17; ++draw)
        replay.nextInt();

    // Equal values here mean randomiseHiddenSettings advanced the generator exactly as far as
    // seventeen nextInt calls.
    EXPECT_EQ (random.nextInt(), replay.nextInt());
}

TEST (FactoryPresets, HiddenSettingsFollowTheMacros)
{
    // Sets every macro but warmth to value, and warmth on its own.
    const auto withMacros = [] (float value, float warmth)
    {
        PresetRecord record;
        record.aether = record.drift = record.tone = record.motion = record.depth = value;
        record.width = record.space = record.air = value;
        record.warmth = warmth;
        return record;
    };

    // Macros at 0: each level is its own drawn term alone.
    auto low = withMacros (0.0f, 0.0f);
    juce::Random random (99), replay (99);
    randomiseHiddenSettings (low, random);

    // With the macros at 0 each level equals its draw, so the replay reproduces the draws in
    // order: nextInt(4) for the character, then one randomRange per level.
    EXPECT_EQ (low.auraCharacter, replay.nextInt (4));
    EXPECT_EQ (low.auraAmount, randomRange (replay, 0.08f, 0.22f));
    EXPECT_EQ (low.auraMorph, randomRange (replay, 0.1f, 0.28f));
    EXPECT_EQ (low.auraRate, randomRange (replay, 0.018f, 0.085f));
    EXPECT_EQ (low.harmonicGlowAmount, randomRange (replay, 0.05f, 0.16f));

    // Macros at 1: the macro terms add to the drawn term, left to right.
    auto high = withMacros (1.0f, 0.0f);
    juce::Random highRandom (99), highReplay (99);
    randomiseHiddenSettings (high, highRandom);

    EXPECT_EQ (high.auraCharacter, highReplay.nextInt (4));
    // At macros 1 the aura amount is its draw plus 0.26 and 0.08; the replay's extra nextFloat
    // skips the aura morph draw before the rate.
    EXPECT_EQ (high.auraAmount, randomRange (highReplay, 0.08f, 0.22f) + 0.26f + 0.08f);
    highReplay.nextFloat();
    EXPECT_EQ (high.auraRate, randomRange (highReplay, 0.018f, 0.085f) + 0.05f + 0.04f);

    // Macros far outside 0..1 (a record checks nothing): the rate keeps to 0.008..0.22 and
    // every level to 0..1.
    for (float value : { -10.0f, 10.0f })
    {
        // Warmth runs opposite to the other macros; at −10 each tested level clamps to 0 and the
        // rate to 0.008, at 10 to 1 and 0.22.
        auto extreme = withMacros (value, -value);
        juce::Random extremeRandom (5);
        randomiseHiddenSettings (extreme, extremeRandom);

        EXPECT_EQ (extreme.auraRate, value < 0.0f ? 0.008f : 0.22f);
        for (float level : { extreme.auraAmount, extreme.harmonicTilt, extreme.env3Rate, extreme.voiceVariation })
            EXPECT_EQ (level, value < 0.0f ? 0.0f : 1.0f);
    }
}

TEST (FactoryPresets, SecondBuildChangesNothing)
{
    PresetLibrary library { juce::File() };
    library.buildFactoryPresets();
    ASSERT_EQ (library.factoryPresets.size(), 99u);
    // Keeps the vector's buffer address to show that the second build does not reallocate it.
    const auto* storage = library.factoryPresets.data();

    library.buildFactoryPresets();
    EXPECT_EQ (library.factoryPresets.size(), 99u);
    EXPECT_EQ (library.factoryPresets.data(), storage);

    // Each rebuilt preset must also describe the same as the suite's shared list.
    for (size_t index = 0; index < 99; ++index)
        EXPECT_EQ (describePresetRecord (library.factoryPresets[index]), describePresetRecord (factoryList()[index]));
}

TEST (FactoryPresets, MatchTheGoldenList)
{
    const auto actual = describeFactoryList();

    // NIMBREL_WRITE_GOLDEN_PRESETS=1 rewrites the checked-in list from the code, for review.
    if (const char* flag = std::getenv ("NIMBREL_WRITE_GOLDEN_PRESETS"); flag != nullptr && std::string (flag) == "1")
    {
        // Binary mode writes '\n' untranslated, so the golden file has the same line endings on
        // every platform; trunc drops the old contents.
        std::ofstream out (goldenFile(), std::ios::binary | std::ios::trunc);
        for (const auto& line : actual)
            out << line << '\n';
        ASSERT_TRUE (out.good());
    }

    // The file is read back even after writing, so a rewrite run also checks the round trip.
    std::ifstream in (goldenFile(), std::ios::binary);
    ASSERT_TRUE (in.good()) << "missing " << goldenFile();

    std::vector<std::string> expected;
    for (std::string line; std::getline (in, line);)
        expected.push_back (line);

    // A count mismatch stops the test before the line-by-line pass, which would otherwise index
    // past the shorter list.
    ASSERT_EQ (expected.size(), actual.size());

    int reported = 0;
    // Reports at most 20 differing lines, numbered from 1, so a broad change does not flood the
    // output.
    for (size_t line = 0; line < expected.size() && reported < 20; ++line)
    {
        if (expected[line] != actual[line])
        {
            ADD_FAILURE() << "line " << (line + 1) << ": expected \"" << expected[line] << "\", got \""
                          << actual[line] << "\"";
            ++reported;
        }
    }
}
