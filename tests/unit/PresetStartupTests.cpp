/*
 * Checks what a freshly built processor holds after its start-up preset load, run inside a
 * ScopedTempHome. It expects 99 factory presets in nine banks, with preset 0 applied to the
 * parameters and to the current patch and the voice generator seeded from it. Further tests
 * replace the user list or the favourites in memory. They then check categories, names per
 * category, index lookups, favourite flags and what capturing the current settings returns.
 */
#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/PresetExpectations.h"
#include "support/TestHome.h"

namespace
{
class FreshInstance : public ::testing::Test
{
protected:
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};

PresetRecord userPreset (const juce::String& name, const juce::String& category)
{
    PresetRecord record;
    record.name = name;
    record.category = category;
    record.cutoff = 777.0f;
    return record;
}
} // namespace

TEST_F (FreshInstance, StartsOnFactoryPresetZero)
{
    ASSERT_EQ (processor.presetLibrary.factoryPresets.size(), 99u);
    const auto& first = processor.presetLibrary.factoryPresets.front();

    // Index 0 with the factory flag set names the first factory preset, and getCurrentPresetName
    // must agree with the stored name field.
    EXPECT_EQ (processor.currentPresetIndex, 0);
    EXPECT_TRUE (processor.currentPresetIsFactory);
    EXPECT_EQ (processor.currentPresetName, "Aurora Bloom");
    EXPECT_EQ (processor.currentPresetCategory, "Foundations");
    EXPECT_EQ (processor.getCurrentPresetName(), "Aurora Bloom");

    expectParametersHold (processor, first);
    expectSettingsAfterParameters (processor, first, processor.currentPatch);
    EXPECT_EQ (processor.currentPatch.name, "Aurora Bloom");
    // The output gain follower already equals preset 0's gain straight after construction.
    EXPECT_EQ (processor.engine.output.smoothedGain, first.gain);
}

TEST_F (FreshInstance, VoiceGeneratorStartsFromPresetZeroSeed)
{
    EXPECT_EQ (processor.engine.voicePool.voiceRandom.getSeed(), 185663488);

    // Matching 16 draws against a juce::Random built with the same seed shows that nothing took
    // numbers from the generator after it was seeded.
    juce::Random reference (185663488);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (processor.engine.voicePool.voiceRandom.nextInt(), reference.nextInt()) << i;
}

TEST_F (FreshInstance, OutputLevelAndSynthesisModeKeepTheirDefaults)
{
    // Untouched by the start-up: each still holds its own default, as its parameter reports it.
    for (const auto* id : { "output", "orvastMode" })
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }
    // Passing the opposite value as the second argument keeps the check from passing because of
    // that argument alone.
    EXPECT_FALSE (processor.getBoolParameterValue ("orvastMode", true));

    processor.setFloatParameter ("output", 0.25f);
    processor.setBoolParameter ("orvastMode", true);

    // Three preset changes, ending on the start-up preset 0, must leave the output level and
    // synthesis mode where they were set, so selecting a preset carries neither.
    for (const int index : { 42, 98, 0 })
        processor.setCurrentPreset (index);

    EXPECT_NEAR (processor.getFloatParameterValue ("output", -1.0f), 0.25f, 1.0e-6f);
    EXPECT_TRUE (processor.getBoolParameterValue ("orvastMode", false));
}

TEST_F (FreshInstance, CategoriesAreTheSpecialThreeThenTheNineBanks)
{
    const juce::StringArray expected { "All Pads", "Favourites", "User", "Foundations", "Warm Bloom", "Air Motion",
                                       "Slow Drift", "Wide Field", "Harmonic Glass", "Organic Grain", "Deep Night",
                                       "Pulse Memory" };

    EXPECT_EQ (processor.getCategories(), expected);
    EXPECT_EQ (processor.getNumFactoryPresets(), 99);
}

TEST_F (FreshInstance, UserCategoriesFollowTheBanksOnlyWhenNew)
{
    processor.presetLibrary.userPresets = { userPreset ("A", "Warm Bloom"), userPreset ("B", "User"), userPreset ("C", "Field Notes"),
                              userPreset ("D", "Favourites"), userPreset ("E", "Field Notes"), userPreset ("F", "All Pads") };

    const auto categories = processor.getCategories();

    // 13 is the 12 fixed and bank entries plus Field Notes once. Warm Bloom, User, Favourites and
    // All Pads already exist, and the second Field Notes is a duplicate.
    ASSERT_EQ (categories.size(), 13);
    EXPECT_EQ (categories[12], "Field Notes");
}

TEST_F (FreshInstance, AllPadsListsEveryPresetWithFavouritesFirst)
{
    processor.presetLibrary.userPresets = { userPreset ("Mine", "User"), userPreset ("Aurora Bloom", "User") };
    processor.presetLibrary.favourites = { "F:Lunar Bloom" };

    auto names = processor.getPresetNamesForCategory ("All Pads");

    // 99 factory names plus both user names: the user copy of Aurora Bloom is listed beside the
    // factory one, not merged with it.
    ASSERT_EQ (names.size(), 101);
    // The single favourite key names factory preset 3, so it leads and every other name keeps list
    // order.
    EXPECT_EQ (names[0], processor.presetLibrary.factoryPresets[3].name);

    juce::StringArray expectedRest;
    for (size_t i = 0; i < processor.presetLibrary.factoryPresets.size(); ++i)
        if (i != 3)
            expectedRest.add (processor.presetLibrary.factoryPresets[i].name);
    expectedRest.add ("Mine");
    expectedRest.add ("Aurora Bloom");

    names.removeRange (0, 1);
    EXPECT_EQ (names, expectedRest);
}

TEST_F (FreshInstance, AUserCopyOfAFactoryNameIsReachableOnlyThroughItsOwnCategories)
{
    processor.presetLibrary.userPresets = { userPreset ("Aurora Bloom", "Foundations"), userPreset ("Halo Circuit", "Mine") };

    // Factory lookups win, so the user copy stored in Foundations is found only through User, at
    // 99, the first user index.
    EXPECT_EQ (processor.findPresetIndex ("All Pads", "Aurora Bloom"), 0);
    EXPECT_EQ (processor.findPresetIndex ("Favourites", "Aurora Bloom"), 0);
    EXPECT_EQ (processor.findPresetIndex ("Foundations", "Aurora Bloom"), 0);
    EXPECT_EQ (processor.findPresetIndex ("User", "Aurora Bloom"), 99);
    EXPECT_EQ (processor.findPresetIndex ("Mine", "Halo Circuit"), 100);
    // Halo Circuit also names factory preset 98, the last in Pulse Memory; only "Mine" leads to
    // the user one at 100.
    EXPECT_EQ (processor.findPresetIndex ("Pulse Memory", "Halo Circuit"), 98);
    EXPECT_EQ (processor.findPresetIndex ("User", "Solar Veil"), -1);
    EXPECT_EQ (processor.findPresetIndex ("Deep Night", "solar veil"), -1);
    // 7 × 11 + 2: Deep Night is bank index 7 in banks of 11, and Solar Veil is its third preset.
    EXPECT_EQ (processor.findPresetIndex ("Deep Night", "Solar Veil"), 7 * 11 + 2);

    EXPECT_EQ (processor.getPresetNamesForCategory ("All Pads").size(), 101);
    EXPECT_EQ (processor.getPresetNamesForCategory ("User"), (juce::StringArray { "Aurora Bloom", "Halo Circuit" }));

    processor.presetLibrary.favourites = { "U:Aurora Bloom" };
    EXPECT_TRUE (processor.isFavourite ("Aurora Bloom", false));
    EXPECT_FALSE (processor.isFavourite ("Aurora Bloom", true));
    // The current preset is still factory 0, and only the user key is set.
    EXPECT_FALSE (processor.isCurrentPresetFavourite());

    processor.setCurrentPreset (99);
    EXPECT_FALSE (processor.currentPresetIsFactory);
    EXPECT_EQ (processor.currentPresetIndex, 99);
    EXPECT_TRUE (processor.isCurrentPresetFavourite());
}

TEST_F (FreshInstance, CaptureAfterSelectingAFactoryPresetEqualsItAsTheParametersHoldIt)
{
    for (const int index : { 0, 11, 50, 76, 98 })
    {
        processor.setCurrentPreset (index);
        const auto captured = processor.capturePreset();

        SCOPED_TRACE (index);
        expectSettingsAfterParameters (processor, processor.presetLibrary.factoryPresets[(size_t) index], captured);
        // Capture does not take the preset's name or category: every index yields the same name
        // and All Pads, while the seed comes from the selected preset.
        EXPECT_EQ (captured.name, "Ethereal Horizons");
        EXPECT_EQ (captured.category, "All Pads");
        EXPECT_EQ (captured.seed, processor.presetLibrary.factoryPresets[(size_t) index].seed);
    }
}
