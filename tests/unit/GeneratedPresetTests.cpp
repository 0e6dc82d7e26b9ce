/*
 * Tests the two kinds of generated preset: inspired presets that generateInspiredPreset builds
 * from a seed and a running number, and evolved presets that evolvePreset builds from a captured
 * record, a mode flag and a juce::Random the caller owns. The helpers in the anonymous namespace
 * turn a record into a key-to-text map through describePresetRecord, so settings can be compared
 * by key. They also list inclusive bounds as pointers to float members, so any record can be
 * range-checked. Inspired tests replay juce::Random with the same seed to confirm which draws were
 * taken. Evolve tests run hundreds of seeds over factory, chained and damaged inputs. Processor
 * tests run under ScopedTempHome and check the shared running number and that applying a generated
 * preset leaves both preset lists alone.
 */
#include <gtest/gtest.h>

#include "presets/PresetKeys.h"
#include "presets/FactoryPresets.h"
#include "presets/GeneratedPresets.h"
#include "presets/PresetDraws.h"
#include "presets/WordTables.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/PresetRecordText.h"
#include "support/TestHome.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace
{
/** The record's settings by key, as exact text. */
std::map<std::string, std::string> settingsByKey (const PresetRecord& record)
{
    // Keys come out sorted by std::map, so two records compare key by key whatever order the
    // description lines have.
    std::map<std::string, std::string> settings;
    for (const auto& line : describePresetRecord (record))
    {
        // Each line is split at its first space: the text before it is the key and everything
        // after it is the value, further spaces included. A key that appears twice keeps the later
        // line's value.
        const auto space = line.find (' ');
        settings[line.substr (0, space)] = line.substr (space + 1);
    }
    return settings;
}

void expectSettingsKept (const PresetRecord& before, const PresetRecord& after, const std::vector<std::string>& keys)
{
    // Values are compared as the exact text the description prints, so a float that changes in any
    // printed digit counts as changed. at() throws when a key is absent from either description,
    // so a misspelt key fails the test rather than comparing two empty values.
    const auto a = settingsByKey (before), b = settingsByKey (after);
    for (const auto& key : keys)
        EXPECT_EQ (a.at (key), b.at (key)) << key << " must keep its value";
}

// One inclusive bound pair for a float setting, reached through a pointer to a PresetRecord member
// so one loop can check any record. The key is used only in failure messages.
struct Limit
{
    float PresetRecord::*setting;
    const char* key;
    float lo, hi;
};

// The limits every evolve step keeps, whatever the captured value: the same in both modes.
const std::vector<Limit> sharedLimits {
    { &PresetRecord::osc1Fine, "osc1Fine", -2.5f, 2.5f },
    { &PresetRecord::osc2Fine, "osc2Fine", -5.0f, 5.0f },
    { &PresetRecord::oscMix, "oscMix", 0.28f, 0.78f },
    { &PresetRecord::gain, "gain", 0.68f, 0.88f },
    { &PresetRecord::pulseWidth, "pulseWidth", 0.38f, 0.62f },
    { &PresetRecord::attack, "attack", 0.65f, 2.8f },
    { &PresetRecord::decay, "decay", 0.8f, 2.8f },
    { &PresetRecord::sustain, "sustain", 0.68f, 1.0f },
    { &PresetRecord::release, "release", 1.4f, 4.6f },
    { &PresetRecord::cutoff, "cutoff", 700.0f, 7200.0f },
    { &PresetRecord::resonance, "resonance", 0.03f, 0.54f },
    { &PresetRecord::filterEnvAmount, "filterEnvAmount", 0.04f, 0.32f },
    { &PresetRecord::filterDrive, "filterDrive", 0.0f, 0.85f },
    { &PresetRecord::filterKeyTrack, "filterKeyTrack", 0.1f, 0.45f },
    { &PresetRecord::unisonSpread, "unisonSpread", 8.0f, 34.0f },
    { &PresetRecord::chorusRate, "chorusRate", 0.06f, 0.45f },
    { &PresetRecord::chorusDepth, "chorusDepth", 0.28f, 0.68f },
    { &PresetRecord::chorusMix, "chorusMix", 0.12f, 0.52f },
    { &PresetRecord::reverbSize, "reverbSize", 0.58f, 0.95f },
    { &PresetRecord::reverbMix, "reverbMix", 0.16f, 0.62f },
    { &PresetRecord::lfo1Rate, "lfo1Rate", 0.025f, 0.28f },
    { &PresetRecord::lfo1Depth, "lfo1Depth", 0.045f, 0.2f },
    { &PresetRecord::lfo3Rate, "lfo3Rate", 0.05f, 0.6f },
    { &PresetRecord::lfo3Depth, "lfo3Depth", 0.02f, 0.72f },
    { &PresetRecord::rnd1Rate, "rnd1Rate", 0.02f, 0.4f },
    { &PresetRecord::rnd2Rate, "rnd2Rate", 0.01f, 0.3f },
    { &PresetRecord::rnd3Rate, "rnd3Rate", 0.005f, 0.24f },
    { &PresetRecord::rnd1Depth, "rnd1Depth", 0.0f, 0.44f },
    { &PresetRecord::rnd2Depth, "rnd2Depth", 0.0f, 0.38f },
    { &PresetRecord::rnd3Depth, "rnd3Depth", 0.0f, 0.3f },
    { &PresetRecord::engine1Mix, "engine1Mix", 0.16f, 0.7f },
    { &PresetRecord::engine2Mix, "engine2Mix", 0.1f, 0.62f },
    { &PresetRecord::engine3Mix, "engine3Mix", 0.08f, 0.52f },
    { &PresetRecord::env2Attack, "env2Attack", 0.05f, 3.5f },
    { &PresetRecord::env2Decay, "env2Decay", 0.08f, 3.8f },
    { &PresetRecord::env2Sustain, "env2Sustain", 0.2f, 1.0f },
    { &PresetRecord::env2Release, "env2Release", 0.1f, 6.0f },
    { &PresetRecord::env3Attack, "env3Attack", 0.08f, 7.0f },
    { &PresetRecord::env3Decay, "env3Decay", 0.08f, 5.0f },
    { &PresetRecord::env3Sustain, "env3Sustain", 0.2f, 1.0f },
    { &PresetRecord::env3Release, "env3Release", 0.2f, 8.0f },
};

// Bounds an Orvast-mode evolve keeps on the macro and effect amounts. The hidden aura, envelope
// and motion levels have no entry here because that mode must leave them as captured (see
// keptInOrvastMode).
const std::vector<Limit> orvastLimits {
    { &PresetRecord::aether, "aether", 0.16f, 0.96f },
    { &PresetRecord::drift, "drift", 0.14f, 0.96f },
    { &PresetRecord::tone, "tone", 0.12f, 0.94f },
    { &PresetRecord::motion, "motion", 0.12f, 0.96f },
    { &PresetRecord::depth, "depth", 0.24f, 0.98f },
    { &PresetRecord::width, "width", 0.24f, 0.98f },
    { &PresetRecord::space, "space", 0.24f, 0.98f },
    { &PresetRecord::air, "air", 0.10f, 0.98f },
    { &PresetRecord::warmth, "warmth", 0.10f, 0.94f },
    { &PresetRecord::chorusAmount, "chorusAmount", 0.3f, 0.92f },
    { &PresetRecord::ensembleAmount, "ensembleAmount", 0.0f, 0.72f },
    { &PresetRecord::dimensionAmount, "dimensionAmount", 0.0f, 0.72f },
    { &PresetRecord::reverbAmount, "reverbAmount", 0.34f, 0.96f },
    { &PresetRecord::sparkleAmount, "sparkleAmount", 0.0f, 0.78f },
    { &PresetRecord::glowAmount, "glowAmount", 0.0f, 0.86f },
};

// In the normal mode the ensemble and dimension amounts may also be reset to 0 or redrawn
// into 0.3..0.78 and 0.28..0.76, and three hidden levels may get a clamped boost.
const std::vector<Limit> normalLimits {
    { &PresetRecord::aether, "aether", 0.18f, 0.94f },
    { &PresetRecord::drift, "drift", 0.18f, 0.92f },
    { &PresetRecord::tone, "tone", 0.18f, 0.90f },
    { &PresetRecord::motion, "motion", 0.16f, 0.92f },
    { &PresetRecord::depth, "depth", 0.30f, 0.96f },
    { &PresetRecord::width, "width", 0.42f, 0.98f },
    { &PresetRecord::space, "space", 0.42f, 0.98f },
    { &PresetRecord::air, "air", 0.14f, 0.96f },
    { &PresetRecord::warmth, "warmth", 0.14f, 0.90f },
    { &PresetRecord::chorusAmount, "chorusAmount", 0.38f, 0.92f },
    { &PresetRecord::ensembleAmount, "ensembleAmount", 0.0f, 0.78f },
    { &PresetRecord::dimensionAmount, "dimensionAmount", 0.0f, 0.76f },
    { &PresetRecord::reverbAmount, "reverbAmount", 0.42f, 0.96f },
    { &PresetRecord::sparkleAmount, "sparkleAmount", 0.0f, 0.86f },
    { &PresetRecord::glowAmount, "glowAmount", 0.06f, 0.92f },
    { &PresetRecord::auraAmount, "auraAmount", 0.06f, 1.0f },
    { &PresetRecord::auraMorph, "auraMorph", 0.04f, 0.54f },
    { &PresetRecord::auraRate, "auraRate", 0.008f, 0.22f },
    { &PresetRecord::harmonicGlowAmount, "harmonicGlowAmount", 0.02f, 1.0f },
    { &PresetRecord::harmonicTilt, "harmonicTilt", 0.18f, 0.9f },
    { &PresetRecord::airTextureAmount, "airTextureAmount", 0.02f, 1.0f },
    { &PresetRecord::airTextureColor, "airTextureColor", 0.1f, 0.96f },
    { &PresetRecord::env2Amount, "env2Amount", 0.08f, 0.58f },
    { &PresetRecord::env2Rate, "env2Rate", 0.08f, 0.92f },
    { &PresetRecord::env3Amount, "env3Amount", 0.06f, 0.52f },
    { &PresetRecord::env3Rate, "env3Rate", 0.04f, 0.82f },
    { &PresetRecord::internalMotion1, "internalMotion1", 0.02f, 0.72f },
    { &PresetRecord::internalMotion2, "internalMotion2", 0.02f, 0.68f },
    { &PresetRecord::internalMotion3, "internalMotion3", 0.02f, 0.68f },
    { &PresetRecord::slowDriftAmount, "slowDriftAmount", 0.02f, 0.42f },
    { &PresetRecord::voiceVariation, "voiceVariation", 0.02f, 0.4f },
};

// Keys whose printed value must match the captured record after an evolve in either mode. Because
// seed is listed, an evolved preset always carries the captured seed.
const std::vector<std::string> keptInBothModes {
    "seed", "pwmEnabled", "softClipEnabled", "velocityToAmp", "velocityToFilter", "filterBypass",
    "filterMode", "filterModel", "filterSlope", "glideTime", "whiteNoiseMix", "pinkNoiseMix",
    "noiseColor", "noiseFilterCutoff", "unisonPhaseWidth", "unisonRandomPhaseEnabled", "delayTime",
    "delayFeedback", "delayMix", "reverbDamp", "lfo1Target", "lfo2Rate", "lfo2Depth", "lfo2Target",
};

// Extra keys Orvast mode must not touch: the switches, engine and filter modes, and the hidden
// levels that normalLimits bounds in the other mode.
const std::vector<std::string> keptInOrvastMode {
    "ensemble", "dimension", "breathe", "infinite", "engine1Mode", "engine2Mode", "engine3Mode",
    "filter1Mode", "filter2Mode", "filter3Mode", "auraCharacter", "auraAmount", "auraMorph", "auraRate",
    "harmonicGlowAmount", "harmonicTilt", "airTextureAmount", "airTextureColor", "env2Amount", "env2Rate",
    "env3Amount", "env3Rate", "internalMotion1", "internalMotion2", "internalMotion3", "slowDriftAmount",
    "voiceVariation",
};

// The normal mode may move most Orvast-kept settings, but it must leave these two switches as
// captured.
const std::vector<std::string> keptInNormalMode { "delayEnabled", "lfo2Enabled" };

/** A captured sound with every float far outside any limit, and odd indices and switches. */
PresetRecord wildRecord (float value)
{
    // Starts from a default record, so every setting that is not a float keeps its default value.
    PresetRecord record;
#define NIMBREL_SET_WILD_Float(key) record.key = value;
#define NIMBREL_SET_WILD_Int(key)
#define NIMBREL_SET_WILD_Bool(key)
#define NIMBREL_SET_WILD_Int64(key)
// Pastes the kind onto the macro name, so each entry picks the Float, Int, Bool or Int64 variant.
// Only the Float variant writes; the others expand to nothing.
#define NIMBREL_SET_WILD(Kind, key) NIMBREL_SET_WILD_##Kind (key)
    // NIMBREL_PRESET_SETTINGS applies the given macro to each kind-and-key pair, so this one line
    // sets every float setting to value.
    NIMBREL_PRESET_SETTINGS (NIMBREL_SET_WILD)
#undef NIMBREL_SET_WILD
#undef NIMBREL_SET_WILD_Float
#undef NIMBREL_SET_WILD_Int
#undef NIMBREL_SET_WILD_Bool
#undef NIMBREL_SET_WILD_Int64
    return record;
}

void expectWithinLimits (const PresetRecord& record, const std::vector<Limit>& limits)
{
    for (const auto& limit : limits)
    {
        // The setting is read through the member pointer held in the limit.
        const float value = record.*(limit.setting);
        // Written as value >= lo && value <= hi rather than a negated range test. Every comparison
        // with NaN is false, so a NaN left in a record fails this check instead of passing it.
        EXPECT_TRUE (value >= limit.lo && value <= limit.hi)
            << limit.key << " = " << value << " outside " << limit.lo << ".." << limit.hi;
    }
}
} // namespace

//==============================================================================
TEST (InspiredPresets, KnownSeedGivesItsKnownSound)
{
    // A fixed seed pinned to exact results. Any change to the order or number of draws inside
    // generateInspiredPreset changes these expectations.
    constexpr juce::int64 seed = 185663488;
    const auto p = generateInspiredPreset (seed, 1);

    // The first three draws of that seed pick style 4, the second name and the category
    // "Warm Pads", which the style then replaces.
    juce::Random replay (seed);
    // Each nextInt bound must match the one the generator uses, or the replayed picks drift away
    // from its draws.
    EXPECT_EQ (replay.nextInt (5), 4);
    EXPECT_EQ (replay.nextInt (15), 1);
    EXPECT_EQ (juce::String (inspiredCategories[(size_t) replay.nextInt (6)]), "Warm Pads");

    // The name stem comes from the second draw and the number 1 from the running-number argument.
    // The category then becomes the one style 4 prescribes, not the drawn "Warm Pads".
    EXPECT_EQ (p.name, "Slow Aurora 1");
    EXPECT_EQ (p.category, "Cinematic");
    EXPECT_EQ (p.seed, seed);
    EXPECT_EQ (p.waveType, 3);
    EXPECT_EQ (p.osc2WaveType, 4);
    EXPECT_EQ (p.osc2Coarse, 12);
    EXPECT_EQ (p.unisonVoices, 6);
    EXPECT_TRUE (p.delayEnabled);
    EXPECT_FALSE (p.lfo2Enabled);
    EXPECT_TRUE (p.ensemble);
    EXPECT_TRUE (p.dimension);
    EXPECT_EQ (p.auraCharacter, 3);
    // Six unison voices give depth 0.72, the same voices-to-depth step the style test below
    // checks. The cutoff comes from further draws, so it gets a small tolerance.
    EXPECT_FLOAT_EQ (p.depth, 0.72f);
    EXPECT_NEAR (p.cutoff, 3520.21f, 0.005f);
}

TEST (InspiredPresets, NameCarriesTheRunningNumber)
{
    EXPECT_EQ (generateInspiredPreset (185663488, 1).name, "Slow Aurora 1");
    EXPECT_EQ (generateInspiredPreset (185663488, 427).name, "Slow Aurora 427");

    // The number only names the preset: every setting is the seed's.
    auto renamed = generateInspiredPreset (185663488, 427);
    // Renaming the later preset and comparing whole descriptions shows that the running number
    // reaches nothing but the name.
    renamed.name = "Slow Aurora 1";
    EXPECT_EQ (describePresetRecord (renamed), describePresetRecord (generateInspiredPreset (185663488, 1)));
}

TEST (InspiredPresets, SeedIsBuiltWithoutSignedShifts)
{
    // The double is truncated into the low 32 bits (1234.9 becomes 1234) and the int fills the
    // high 32 bits (1 becomes 0x100000000).
    EXPECT_EQ (makeInspiredSeed (1234.9, 0), 1234);
    EXPECT_EQ (makeInspiredSeed (0.0, 1), (juce::int64) 0x100000000LL);
    // A negative draw fills the upper half; the seed's sign bit comes from it.
    EXPECT_EQ ((juce::uint64) makeInspiredSeed (1234.0, -1), 0xFFFFFFFF000004D2ULL);
    // INT_MIN places only the top bit in the high half, so the seed is negative while the low half
    // holds 0x7FFFFFFF unchanged.
    EXPECT_EQ ((juce::uint64) makeInspiredSeed ((double) 0x7FFFFFFF, std::numeric_limits<int>::min()),
               0x800000007FFFFFFFULL);
}

TEST (InspiredPresets, StylesKeepTheirRulesOverManySeeds)
{
    const PresetRecord defaults;

    struct Style
    {
        int waveType, osc2WaveType, osc2Coarse;
        std::set<int> unisonCounts;
    };

    // Each category fixes the waveforms and coarse interval and allows two unison counts; Air Pads
    // uses 4 or 6 and the rest 6 or 8.
    const std::map<juce::String, Style> styles {
        { "Warm Pads", { 2, 0, -12, { 6, 8 } } },
        { "Motion Pads", { 4, 1, 0, { 6, 8 } } },
        { "Air Pads", { 1, 3, 7, { 4, 6 } } },
        { "Deep Pads", { 0, 2, -12, { 6, 8 } } },
        { "Cinematic", { 3, 4, 12, { 6, 8 } } },
    };

    std::set<juce::String> stylesSeen;
    bool deepWithInfinite = false;

    for (juce::int64 run = 0; run < 300; ++run)
    {
        // The multiplication is done in uint64 so it wraps instead of overflowing a signed value.
        // Seeds differ across the 300 runs and reach the sign bit.
        const auto seed = (juce::int64) (0x9E3779B97F4A7C15ULL * (juce::uint64) (run + 1));
        const auto p = generateInspiredPreset (seed, 1);
        SCOPED_TRACE (seed);

        // Stops this run when the category is not a style, since styles.at would throw on it.
        ASSERT_EQ (styles.count (p.category), 1u) << p.category;
        const auto& style = styles.at (p.category);
        stylesSeen.insert (p.category);

        EXPECT_EQ (p.seed, seed);
        EXPECT_EQ (p.waveType, style.waveType);
        EXPECT_EQ (p.osc2WaveType, style.osc2WaveType);
        EXPECT_EQ (p.osc2Coarse, style.osc2Coarse);
        EXPECT_EQ (style.unisonCounts.count (p.unisonVoices), 1u);

        // The first word pair comes from the name table, the running number follows.
        EXPECT_TRUE (p.name.endsWith (" 1"));
        // Drops the two characters " 1" to leave the table name.
        const auto stem = p.name.dropLastCharacters (2);
        EXPECT_NE (std::find_if (inspiredPresetNames.begin(), inspiredPresetNames.end(),
                                 [&] (const char* n) { return stem == n; }),
                   inspiredPresetNames.end());

        // Settings no step writes keep the default record's values.
        expectSettingsKept (defaults, p, { "lfo1Shape", "lfo2Shape", "lfo3Shape", "lfo3Rate", "lfo3Depth",
                                           "engine1Mode", "engine2Mode", "engine3Mode", "engine1Mix",
                                           "engine2Mix", "engine3Mix", "rnd1Rate", "rnd2Rate", "rnd3Rate",
                                           "rnd1Depth", "rnd2Depth", "rnd3Depth", "filter1Mode", "filter2Mode",
                                           "filter3Mode", "env2Attack", "env2Decay", "env2Sustain",
                                           "env2Release", "env3Attack", "env3Decay", "env3Sustain",
                                           "env3Release" });

        EXPECT_FALSE (p.filterBypass);
        EXPECT_EQ (p.filterSlope, 0);
        EXPECT_TRUE (p.chorus);
        EXPECT_TRUE (p.reverb);

        if (p.category != "Deep Pads")
        {
            EXPECT_FALSE (p.infinite);
            EXPECT_FALSE (p.breathe);
        }
        else
        {
            // Only Deep Pads may turn infinite on. Runs are collected so that the check after the
            // loop can demand at least one such seed.
            deepWithInfinite = deepWithInfinite || p.infinite;
        }

        // With delay off, the delay settings keep the default record's values (0.25, 0.18 and a
        // mix of 0).
        if (! p.delayEnabled)
        {
            EXPECT_EQ (p.delayTime, 0.25f);
            EXPECT_EQ (p.delayFeedback, 0.18f);
            EXPECT_EQ (p.delayMix, 0.0f);
        }

        // The macros of the final pass follow the style's cutoff, voices and spread.
        EXPECT_EQ (p.tone, PresetMath::clamp01 ((p.cutoff - 800.0f) * (0.95f - 0.14f) / (6200.0f - 800.0f) + 0.14f));
        EXPECT_EQ (p.aether, PresetMath::clamp01 ((p.cutoff - 800.0f) * (0.92f - 0.16f) / (6200.0f - 800.0f) + 0.16f));
        // Depth steps with the voice count: 4 gives 0.52, 6 gives 0.72 and 8 gives 0.92.
        const float expectedDepth = p.unisonVoices == 4 ? 0.52f : (p.unisonVoices == 6 ? 0.72f : 0.92f);
        EXPECT_NEAR (p.depth, expectedDepth, 1.0e-6f);
        EXPECT_GE (p.width, 0.42f);
        EXPECT_LE (p.width, 0.98f);
        // Chorus and reverb amounts follow their mixes. A chorusMix of 0.3 gives 0.3 * 0.85 + 0.4
        // = 0.655.
        EXPECT_EQ (p.chorusAmount, PresetMath::clamp01 (p.chorusMix * 0.85f + 0.4f));
        EXPECT_EQ (p.reverbAmount, PresetMath::clamp01 (p.reverbMix * 0.85f + 0.42f));
    }

    // All five styles must come up somewhere in the 300 seeds.
    EXPECT_EQ (stylesSeen.size(), styles.size());
    EXPECT_TRUE (deepWithInfinite) << "Deep Pads has its own infinite chance";
}

TEST (GeneratedPresets, ProcessorNumbersBothKindsInOneRun)
{
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
    // A fresh processor starts numbering at 1. Inspired and evolved presets share one counter, so
    // three presses use 1, 2 and 3 and leave it at 4.
    ASSERT_EQ (processor.generatedPresetCounter, 1);

    const auto inspired = processor.createInspiredPreset();
    const auto evolved = processor.createEvolvedPreset();
    const auto again = processor.createInspiredPreset();

    EXPECT_TRUE (inspired.name.endsWith (" 1")) << inspired.name;
    EXPECT_EQ (evolved.name, "Evolved Drift 2");
    EXPECT_TRUE (again.name.endsWith (" 3")) << again.name;
    EXPECT_EQ (processor.generatedPresetCounter, 4);
    // Each press draws a fresh seed instead of reusing the last one.
    EXPECT_NE (inspired.seed, again.seed) << "each press draws a fresh seed";
}

TEST (GeneratedPresets, ApplyingEitherKindJoinsNoList)
{
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
    // Selects a listed preset first, so the index change to -1 after applying is visible.
    processor.setCurrentPreset (0);
    ASSERT_EQ (processor.currentPresetIndex, 0);
    const auto factoryCount = processor.presetLibrary.factoryPresets.size();
    const auto userCount = processor.presetLibrary.userPresets.size();

    const auto inspired = processor.createInspiredPreset();
    processor.applyPreset (inspired);
    EXPECT_EQ (processor.currentPresetIndex, -1);
    EXPECT_FALSE (processor.currentPresetIsFactory);
    EXPECT_EQ (processor.currentPresetName, inspired.name);
    EXPECT_EQ (processor.currentPatch.seed, inspired.seed);

    processor.setCurrentPreset (5);
    ASSERT_EQ (processor.currentPresetIndex, 5);

    const auto evolved = processor.createEvolvedPreset();
    // The preset is evolved from the current factory preset 5, and its seed is compared with that
    // entry.
    EXPECT_EQ (evolved.seed, processor.presetLibrary.factoryPresets[5].seed) << "an evolved preset keeps the captured seed";
    processor.applyPreset (evolved);
    EXPECT_EQ (processor.currentPresetIndex, -1);
    EXPECT_EQ (processor.currentPresetName, evolved.name);
    EXPECT_EQ (processor.currentPresetCategory, "All Pads");

    // Applying either kind adds nothing to the factory or user lists.
    EXPECT_EQ (processor.presetLibrary.factoryPresets.size(), factoryCount);
    EXPECT_EQ (processor.presetLibrary.userPresets.size(), userCount);
}

TEST (GeneratedPresets, EvolveReadsTheSynthesisMode)
{
    // In the Orvast mode the hidden settings are never touched; in the normal mode they
    // are jittered on every press.
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
    // setValueNotifyingHost takes a normalised value, so 1 turns Orvast mode on and 0 turns it
    // off.
    auto* orvast = processor.parameters.getParameter ("orvastMode");
    ASSERT_NE (orvast, nullptr);

    // Compares three hidden settings of a result with the processor's current patch, from which
    // the evolve starts.
    const auto hiddenUnchanged = [&processor] (const PresetRecord& p)
    {
        return p.auraMorph == processor.currentPatch.auraMorph && p.env2Rate == processor.currentPatch.env2Rate
               && p.voiceVariation == processor.currentPatch.voiceVariation;
    };

    orvast->setValueNotifyingHost (1.0f);
    for (int press = 0; press < 20; ++press)
        EXPECT_TRUE (hiddenUnchanged (processor.createEvolvedPreset()));

    orvast->setValueNotifyingHost (0.0f);
    // A single normal-mode press is expected to move at least one of the three.
    EXPECT_FALSE (hiddenUnchanged (processor.createEvolvedPreset()));
}

//==============================================================================
TEST (EvolvedPresets, JitterMovesWithinRangeAndLimits)
{
    struct Case
    {
        float value, range, lo, hi;
    };

    // Each case holds a captured value, a jitter range and bounds, including out-of-limit, crossed
    // and infinite inputs.
    const Case cases[] = {
        { 0.5f, 0.1f, 0.18f, 0.94f },
        { 400.0f, 1300.0f, 700.0f, 7200.0f }, // below the limit: the lower bound wins
        { 0.95f, 0.04f, 0.68f, 0.88f },       // above the limit: at most hi
        { 0.5f, 0.1f, 0.6f, 0.4f },           // crossed limits: lo is tested first
        { std::numeric_limits<float>::infinity(), 0.1f, 0.0f, 1.0f },
        { -std::numeric_limits<float>::infinity(), 0.1f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        for (juce::int64 seed = 1; seed < 200; ++seed)
        {
            juce::Random random (seed), replay (seed);
            const float result = jitter (random, c.value, c.range, c.lo, c.hi);

            // Replays the one draw jitter takes: nextFloat in [0, 1) is mapped to [value - range,
            // value + range).
            const float moved = (replay.nextFloat() * (2.0f * c.range) - c.range) + c.value;
            // Clamps with lo tested first. In the crossed case, 0.5 ± 0.1 is always below lo 0.6,
            // so the result is 0.6 even though that exceeds hi 0.4. A +infinity input gives hi and
            // -infinity gives lo.
            const float expected = c.lo > moved ? c.lo : (c.hi < moved ? c.hi : moved);
            EXPECT_EQ (result, expected) << c.value << " seed " << seed;
            // If both generators yield the same next value, jitter consumed exactly one draw.
            EXPECT_EQ (random.nextInt(), replay.nextInt()) << "one draw";
        }
    }

    juce::Random random (3);
    // 400 + 299 stays below 700, so any draw ends at the lower bound.
    EXPECT_EQ (jitter (random, 400.0f, 299.0f, 700.0f, 7200.0f), 700.0f);
    // A NaN value comes back as the lower bound 0.2.
    EXPECT_EQ (jitter (random, std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.2f, 0.9f), 0.2f);
}

TEST (EvolvedPresets, NameCategoryAndNumber)
{
    juce::Random random (11);
    const auto captured = generateInspiredPreset (185663488, 1);

    // Both modes share one Random, so each call uses different draws; name and category must not
    // depend on them.
    for (bool orvast : { false, true })
    {
        const auto p = evolvePreset (captured, 7, orvast, random);
        EXPECT_EQ (p.name, "Evolved Drift 7");
        EXPECT_EQ (p.category, "All Pads");
    }
}

TEST (EvolvedPresets, StayWithinLimitsOverManyRuns)
{
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
    // The loop indexes entries up to 98, so at least 99 factory presets must be built.
    processor.presetLibrary.buildFactoryPresets();
    const auto& factory = processor.presetLibrary.factoryPresets;

    for (bool orvast : { false, true })
    {
        SCOPED_TRACE (orvast ? "Orvast mode" : "normal mode");
        // A fixed seed per mode keeps every run repeatable.
        juce::Random random (orvast ? 2024 : 1999);
        const auto& modeLimits = orvast ? orvastLimits : normalLimits;
        bool sawFilterOff = false, sawStepped = false;

        for (int run = 0; run < 300; ++run)
        {
            // Start from factory sounds, chained evolves, and damaged captured values.
            PresetRecord captured;
            // Inputs rotate by run: a factory sound, a factory sound already evolved once, and a
            // record with every float at ±1e6.
            if (run % 3 == 0)
                captured = factory[(size_t) (run % 99)];
            else if (run % 3 == 1)
                captured = evolvePreset (factory[(size_t) ((run * 7) % 99)], run, orvast, random);
            else
                captured = wildRecord (run % 2 == 0 ? 1.0e6f : -1.0e6f);

            const auto p = evolvePreset (captured, run, orvast, random);
            expectWithinLimits (p, sharedLimits);
            expectWithinLimits (p, modeLimits);

            expectSettingsKept (captured, p, keptInBothModes);
            expectSettingsKept (captured, p, orvast ? keptInOrvastMode : keptInNormalMode);

            EXPECT_TRUE (p.chorus);
            EXPECT_TRUE (p.reverb);

            // Wave types must stay in 0..4 and LFO shapes in 0..3 even for wild inputs, whose
            // indices keep their defaults.
            for (int index : { p.waveType, p.osc2WaveType })
                EXPECT_TRUE (index >= 0 && index <= 4);
            for (int shape : { p.lfo1Shape, p.lfo2Shape, p.lfo3Shape })
                EXPECT_TRUE (shape >= 0 && shape <= 3);
            // The coarse interval must be one of evolveCoarseIntervals, whatever the captured
            // value was.
            EXPECT_NE (std::find (evolveCoarseIntervals.begin(), evolveCoarseIntervals.end(), p.osc2Coarse),
                       evolveCoarseIntervals.end());
            EXPECT_TRUE (p.unisonVoices == 4 || p.unisonVoices == 6 || p.unisonVoices == 8);

            if (! orvast)
            {
                for (int mode : { p.engine1Mode, p.engine2Mode, p.engine3Mode })
                    EXPECT_TRUE (mode >= 0 && mode <= 4);
                for (int mode : { p.filter1Mode, p.filter2Mode, p.filter3Mode })
                {
                    EXPECT_TRUE (mode >= 0 && mode <= 3);
                    sawFilterOff = sawFilterOff || mode == 0;
                }
                sawStepped = sawStepped || p.lfo1Shape == 3 || p.lfo2Shape == 3 || p.lfo3Shape == 3;

                EXPECT_TRUE (p.auraCharacter >= 0 && p.auraCharacter <= 3);
                // In normal mode an amount is 0 when its switch is off. When the switch is on, the
                // amount is at least the redraw floor that the limits comment names.
                if (! p.ensemble)
                    EXPECT_EQ (p.ensembleAmount, 0.0f);
                else
                    EXPECT_GE (p.ensembleAmount, 0.2f);
                if (! p.dimension)
                    EXPECT_EQ (p.dimensionAmount, 0.0f);
                else
                    EXPECT_GE (p.dimensionAmount, 0.18f);

                // Breathe and infinite are only ever switched on, never off.
                EXPECT_TRUE (p.breathe || ! captured.breathe);
                EXPECT_TRUE (p.infinite || ! captured.infinite);
            }
        }

        if (! orvast)
        {
            // Over 300 runs the normal mode must at least once switch a filter stage off and at
            // least once pick shape 3.
            EXPECT_TRUE (sawFilterOff) << "the normal mode can switch a filter stage off";
            EXPECT_TRUE (sawStepped) << "the normal mode can choose the stepped LFO shape";
        }
    }
}

TEST (EvolvedPresets, NotANumberIsPulledIntoRange)
{
    juce::Random random (77);
    // Every float is NaN. Any NaN left in a bounded setting fails expectWithinLimits, because its
    // comparisons are false.
    const auto p = evolvePreset (wildRecord (std::numeric_limits<float>::quiet_NaN()), 1, false, random);
    expectWithinLimits (p, sharedLimits);
    expectWithinLimits (p, normalLimits);
}

TEST (EvolvedPresets, AuraCharacterStepsToAnotherCharacter)
{
    // In the normal mode a passing 0.12 chance moves the character to one of the other three,
    // and a stored value near the int limit must not overflow.
    for (int stored : { 0, 1, 2, 3, std::numeric_limits<int>::max() })
    {
        bool changed = false;
        for (juce::int64 seed = 1; seed < 300; ++seed)
        {
            PresetRecord captured;
            captured.auraCharacter = stored;
            juce::Random random (seed);
            const auto p = evolvePreset (captured, 1, false, random);

            // Any changed character must land in 0..3, including when stepping from INT_MAX.
            if (p.auraCharacter != stored)
            {
                changed = true;
                EXPECT_TRUE (p.auraCharacter >= 0 && p.auraCharacter <= 3) << p.auraCharacter;
            }
        }
        // Over 299 seeds the 0.12 chance must pass at least once for each stored value.
        EXPECT_TRUE (changed) << stored;
    }
}
