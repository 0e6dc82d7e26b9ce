/*
 * Checks how PresetLibrary indexes one combined list of presets: factory entries come first and
 * user entries follow, so a user preset's index is the factory count plus its place in the user
 * list. A fixture fills the lists and the favourite keys in memory, with no presets folder. Each
 * test then reads one of four things: the category list, the names shown per category, the index
 * found for a category and name, or the favourite flags. The last test applies the same fill to a
 * processor's library to check the current preset's favourite state.
 */
#include <gtest/gtest.h>

#include "presets/PresetLibrary.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

namespace
{
// Only name and category are set; every other field keeps its PresetRecord default.
PresetRecord named (const juce::String& name, const juce::String& category)
{
    PresetRecord record;
    record.name = name;
    record.category = category;
    return record;
}

/** Small lists with the awkward cases in them: a name in both lists and three times in
    the user list, user categories equal to a bank, to "User" and to "Favourites". */
class PresetIndex : public ::testing::Test
{
protected:
    PresetIndex() { fill (library); }

    // Static so the last test can fill a processor's own library the same way. Combined indices
    // are Aurora 0, Shared 1, Glass 2 and Dusk 3 for the factory list, and 4 (Mine1) to 9 (Shared
    // in Live) for the user list.
    static void fill (PresetLibrary& l)
    {
        l.factoryPresets = { named ("Aurora", "Bank1"), named ("Shared", "Bank1"),
                             named ("Glass", "Bank2"), named ("Dusk", "Bank2") };

        l.userPresets = { named ("Mine1", "User"),  named ("Shared", "Bank2"), named ("Mine2", "Live"),
                          named ("Faux", "Favourites"), named ("Mine3", "Live"), named ("Shared", "Live") };

        // A key is "F:" or "U:" plus the name, so "U:Shared" marks both user Shareds (5 and 9) but
        // not the factory Shared at 1.
        l.favourites = { "F:Glass", "U:Mine3", "U:Shared" };
    }

    PresetLibrary library { juce::File() }; // no folder: the lists alone
};

juce::StringArray list (std::initializer_list<const char*> names)
{
    juce::StringArray result;
    for (auto* n : names)
        result.add (n);
    return result;
}
} // namespace

TEST_F (PresetIndex, CategoriesAreTheSpecialThreeThenEachStoredCategoryOnce)
{
    // Bank1 and Bank2 come from the factory list. Of the user categories only Live is new, so
    // User, Bank2 and Favourites are not repeated.
    EXPECT_EQ (library.getCategories(), list ({ "All Pads", "Favourites", "User", "Bank1", "Bank2", "Live" }));
    EXPECT_EQ (library.getNumFactoryPresets(), 4);
}

TEST_F (PresetIndex, CategoriesAreCaseSensitive)
{
    library.userPresets.push_back (named ("Mine4", "live"));
    library.userPresets.push_back (named ("Mine5", "user"));

    EXPECT_EQ (library.getCategories(),
               list ({ "All Pads", "Favourites", "User", "Bank1", "Bank2", "Live", "live", "user" }));
}

TEST_F (PresetIndex, NamesPerCategoryPutFavouritesFirst)
{
    struct Case
    {
        const char* category;
        juce::StringArray expected;
    };

    // All Pads trace: list order is Aurora, Shared(1), Glass*, Dusk, Mine1, Shared(5)*, Mine2,
    // Faux, Mine3*, Shared(9)*. The starred favourites move to the front in list order and the
    // rest follow. "User" takes every user preset whatever its stored category, while "Favourites"
    // leaves out Faux, whose stored category is only a string.
    const std::vector<Case> cases {
        { "All Pads", list ({ "Glass", "Shared", "Mine3", "Shared", "Aurora", "Shared", "Dusk", "Mine1", "Mine2", "Faux" }) },
        { "Favourites", list ({ "Glass", "Shared", "Mine3", "Shared" }) },
        { "User", list ({ "Shared", "Mine3", "Shared", "Mine1", "Mine2", "Faux" }) },
        { "Bank1", list ({ "Aurora", "Shared" }) },
        { "Bank2", list ({ "Glass", "Shared", "Dusk" }) },
        { "Live", list ({ "Mine3", "Shared", "Mine2" }) },
        { "Nowhere", {} },
        { "bank1", {} },
        { "Bank1 ", {} },
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (library.getPresetNamesForCategory (c.category), c.expected) << c.category;
}

TEST_F (PresetIndex, WithoutFavouritesListsKeepListOrderAndFavouritesIsEmpty)
{
    library.favourites.clear();

    EXPECT_EQ (library.getPresetNamesForCategory ("All Pads"),
               list ({ "Aurora", "Shared", "Glass", "Dusk", "Mine1", "Shared", "Mine2", "Faux", "Mine3", "Shared" }));
    EXPECT_TRUE (library.getPresetNamesForCategory ("Favourites").isEmpty());
}

TEST_F (PresetIndex, FindTakesFactoryBeforeUserAndComparesExactly)
{
    struct Case
    {
        const char* category;
        const char* name;
        int expected;
    };

    // Factory entries are searched first, so Shared resolves to 1 wherever the factory Shared
    // belongs to the category. Bank2 and User hold only user Shareds, giving 5, and Live holds
    // only the one at 9. Names and categories must match exactly, case and trailing spaces
    // included.
    const std::vector<Case> cases {
        { "All Pads", "Shared", 1 },
        { "Favourites", "Shared", 1 },
        { "Bank1", "Shared", 1 },
        { "Bank2", "Shared", 5 },
        { "User", "Shared", 5 },
        { "Live", "Shared", 9 },
        { "All Pads", "Dusk", 3 },
        { "Bank2", "Dusk", 3 },
        { "Live", "Mine2", 6 },
        { "User", "Mine2", 6 },
        { "All Pads", "Mine2", 6 },
        { "Favourites", "Mine2", 6 },  // the favourite state is not looked at
        { "Favourites", "Faux", 7 },
        { "User", "Aurora", -1 },
        { "Bank2", "Aurora", -1 },
        { "Bank1", "Mine1", -1 },
        { "All Pads", "aurora", -1 },
        { "All Pads", "Aurora ", -1 },
        { "all pads", "Aurora", -1 },
        { "", "Aurora", -1 },
        { "All Pads", "", -1 },
        { "All Pads", "Nothing", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (library.findPresetIndex (c.category, c.name), c.expected) << c.category << " / " << c.name;
}

TEST_F (PresetIndex, FavouriteKeysSeparateFactoryAndUserPresets)
{
    EXPECT_EQ (PresetLibrary::makeFavouriteKey ("Aurora Bloom", true), "F:Aurora Bloom");
    EXPECT_EQ (PresetLibrary::makeFavouriteKey ("Aurora Bloom", false), "U:Aurora Bloom");
    EXPECT_EQ (PresetLibrary::makeFavouriteKey ("", true), "F:");

    struct Case
    {
        const char* name;
        bool isFactory;
        bool expected;
    };

    // A key carries the list it came from: Glass is a favourite only as a factory preset, Shared
    // only as a user one.
    for (const auto& c : { Case { "Glass", true, true }, Case { "Glass", false, false }, Case { "Shared", false, true },
                           Case { "Shared", true, false }, Case { "glass", true, false }, Case { "Glass ", true, false },
                           Case { "Mine3", false, true }, Case { "Mine3", true, false } })
        EXPECT_EQ (library.isFavourite (c.name, c.isFactory), c.expected) << c.name << " " << c.isFactory;
}

TEST_F (PresetIndex, CurrentPresetFavouriteUsesTheListItCameFrom)
{
    struct Case
    {
        int index;
        const char* name;
        bool expected;
    };

    ScopedTempHome home;
    NimbrelAudioProcessor processor;
    // Filled after construction, so the indices below refer to the fixture's lists, not to the
    // processor's own presets.
    fill (processor.presetLibrary);

    // Indices 1 and 5 are both named Shared and only 5 is a favourite, so the flag must follow
    // whether the current index falls in the factory part or the user part.
    for (const auto& c : { Case { 2, "Glass", true }, Case { 1, "Shared", false }, Case { 5, "Shared", true },
                           Case { 0, "Aurora", false }, Case { 8, "Mine3", true } })
    {
        processor.setCurrentPreset (c.index);
        EXPECT_EQ (processor.getCurrentPresetName(), c.name);
        EXPECT_EQ (processor.isCurrentPresetFavourite(), c.expected) << c.index;
    }
}
