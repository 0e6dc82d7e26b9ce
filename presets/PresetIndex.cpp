/*
 * Answers the preset browser's questions about categories, names, positions and favourites from
 * the processor's factoryPresets, userPresets and favourites lists. Each query that reads
 * factoryPresets first calls buildFactoryPresets. A preset's position counts factory presets
 * first, then user presets after them. Favourites are looked up by a key that marks whether the
 * name belongs to a factory or a user preset. The current preset's name and factory flag are read
 * under stateLock.
 */
#include "processor/NimbrelAudioProcessor.h"

namespace
{
const juce::String allPadsCategory { "All Pads" };
const juce::String favouritesCategory { "Favourites" };
const juce::String userCategory { "User" };
} // namespace

// Names, categories and favourite keys are compared exactly throughout: letter case
// matters and nothing is trimmed.

juce::StringArray NimbrelAudioProcessor::getCategories()
{
    buildFactoryPresets();

    // The three fixed lists come first, then each preset category in order of first appearance; a
    // preset whose category is already listed, such as "User", adds nothing.
    juce::StringArray categories { allPadsCategory, favouritesCategory, userCategory };

    for (const auto& preset : factoryPresets)
        categories.addIfNotAlreadyThere (preset.category);

    for (const auto& preset : userPresets)
        categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

juce::StringArray NimbrelAudioProcessor::getPresetNamesForCategory (const juce::String& category)
{
    buildFactoryPresets();

    const auto wantsAll = category == allPadsCategory;
    const auto wantsFavourites = category == favouritesCategory;
    const auto wantsUser = category == userCategory;

    juce::StringArray favouriteNames, otherNames;

    auto consider = [&] (const PresetRecord& preset, bool isFactory)
    {
        const auto favourite = isFavourite (preset.name, isFactory);
        // "User" takes every user preset whatever its own category, and "All Pads" takes every
        // preset.
        const auto matches = wantsAll || (wantsUser && ! isFactory) || category == preset.category;
        const auto listed = wantsFavourites ? favourite : matches;

        if (listed)
            (favourite ? favouriteNames : otherNames).add (preset.name);
    };

    for (const auto& preset : factoryPresets)
        consider (preset, true);

    for (const auto& preset : userPresets)
        consider (preset, false);

    // Favourites lead, each group keeping factory-then-user order: a favourite user "B" and a
    // plain factory "A" give ["B", "A"].
    favouriteNames.addArray (otherNames);
    return favouriteNames;
}

int NimbrelAudioProcessor::findPresetIndex (const juce::String& category, const juce::String& name)
{
    buildFactoryPresets();

    // "Favourites" matches any preset of that name here, favourite or not.
    const auto anyList = category == allPadsCategory || category == favouritesCategory;

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[i];
        if (preset.name == name && (anyList || category == preset.category))
            return (int) i;
    }

    // User positions follow the factory ones: with 5 factory presets, the user preset at position
    // 2 is index 7.
    const auto numFactory = (int) factoryPresets.size();

    for (size_t j = 0; j < userPresets.size(); ++j)
    {
        const auto& preset = userPresets[j];
        if (preset.name == name && (anyList || category == userCategory || category == preset.category))
            return numFactory + (int) j;
    }

    // Returns -1 when no preset of that name fits the category.
    return -1;
}

int NimbrelAudioProcessor::getNumFactoryPresets()
{
    buildFactoryPresets();
    return (int) factoryPresets.size();
}

juce::String NimbrelAudioProcessor::getCurrentPresetName() const
{
    // A host may restore a state from another thread meanwhile.
    const juce::ScopedLock heldWhileReading (stateLock);
    return currentPresetName;
}

juce::String NimbrelAudioProcessor::makeFavouriteKey (const juce::String& name, bool isFactory)
{
    // The prefix keeps same-named presets apart: "F:Pad" and "U:Pad".
    return (isFactory ? "F:" : "U:") + name;
}

bool NimbrelAudioProcessor::isFavourite (const juce::String& name, bool isFactory) const
{
    return favourites.contains (makeFavouriteKey (name, isFactory), false);
}

bool NimbrelAudioProcessor::isCurrentPresetFavourite() const
{
    // The lock makes the name and factory flag a matching pair.
    const juce::ScopedLock heldWhileReading (stateLock);
    return isFavourite (currentPresetName, currentPresetIsFactory);
}
