#include "presets/PresetLibrary.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFile.h"
#include "presets/SafeFileIo.h"

namespace
{
const juce::String allPadsCategory { "All Pads" };
const juce::String favouritesCategory { "Favourites" };
const juce::String userCategory { "User" };
} // namespace

PresetLibrary::PresetLibrary (juce::File presetFolder) : folder (std::move (presetFolder))
{
}

juce::StringArray PresetLibrary::getCategories()
{
    buildFactoryPresets();

    juce::StringArray categories { allPadsCategory, favouritesCategory, userCategory };

    for (const auto& preset : factoryPresets)
        categories.addIfNotAlreadyThere (preset.category);

    for (const auto& preset : userPresets)
        categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

juce::StringArray PresetLibrary::getPresetNamesForCategory (const juce::String& category)
{
    buildFactoryPresets();

    const auto wantsAll = category == allPadsCategory;
    const auto wantsFavourites = category == favouritesCategory;
    const auto wantsUser = category == userCategory;

    juce::StringArray favouriteNames, otherNames;

    auto consider = [&] (const PresetRecord& preset, bool isFactory)
    {
        const auto favourite = isFavourite (preset.name, isFactory);
        const auto matches = wantsAll || (wantsUser && ! isFactory) || category == preset.category;
        const auto listed = wantsFavourites ? favourite : matches;

        if (listed)
            (favourite ? favouriteNames : otherNames).add (preset.name);
    };

    for (const auto& preset : factoryPresets)
        consider (preset, true);

    for (const auto& preset : userPresets)
        consider (preset, false);

    favouriteNames.addArray (otherNames);
    return favouriteNames;
}

int PresetLibrary::findPresetIndex (const juce::String& category, const juce::String& name)
{
    buildFactoryPresets();

    const auto anyList = category == allPadsCategory || category == favouritesCategory;

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[i];
        if (preset.name == name && (anyList || category == preset.category))
            return (int) i;
    }

    const auto numFactory = (int) factoryPresets.size();

    for (size_t j = 0; j < userPresets.size(); ++j)
    {
        const auto& preset = userPresets[j];
        if (preset.name == name && (anyList || category == userCategory || category == preset.category))
            return numFactory + (int) j;
    }

    return -1;
}

int PresetLibrary::getNumFactoryPresets()
{
    buildFactoryPresets();
    return (int) factoryPresets.size();
}

const PresetRecord* PresetLibrary::getPreset (int index)
{
    const auto numFactory = getNumFactoryPresets();

    if (index < 0 || index >= numFactory + (int) userPresets.size())
        return nullptr;

    return index < numFactory ? &factoryPresets[(size_t) index] : &userPresets[(size_t) (index - numFactory)];
}

juce::String PresetLibrary::makeFavouriteKey (const juce::String& name, bool isFactory)
{
    return (isFactory ? "F:" : "U:") + name;
}

bool PresetLibrary::isFavourite (const juce::String& name, bool isFactory) const
{
    return favourites.contains (makeFavouriteKey (name, isFactory), false);
}

//==============================================================================
juce::File PresetLibrary::getFavouritesFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Favourites.txt");
}

void PresetLibrary::loadFavourites()
{
    favourites.clear();

    const auto file = getFavouritesFile();
    if (! file.existsAsFile())
        return;

    if (const auto text = SafeFileIo::readUtf8TextFile (file))
    {
        favourites.addLines (*text);
        favourites.removeEmptyStrings (true);
        favourites.trim();
    }
}

bool PresetLibrary::saveFavourites()
{
    const auto file = getFavouritesFile();
    if (file == juce::File())
        return false;

    folder.createDirectory();

    // Through our own temporary file rather than File::replaceWithText, which asserts when
    // the folder cannot be written; here an unwritable file just keeps the list in memory.
    const auto text = favourites.joinIntoString ("\r\n");
    return SafeFileIo::replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void PresetLibrary::scanUserPresets()
{
    userPresets.clear();

    if (folder == juce::File())
        return;

    SafeFileIo::readRegularFilesIn (folder, ".qvpreset", [this] (const juce::String& fileName, const juce::MemoryBlock& content)
    {
        if (auto preset = PresetFile::presetFromFileContent (fileName, content.getData(), content.getSize()))
            userPresets.push_back (std::move (*preset));
    });
}

int PresetLibrary::storeUserPreset (const PresetRecord& preset)
{
    for (size_t i = 0; i < userPresets.size(); ++i)
    {
        if (userPresets[i].name == preset.name)
        {
            userPresets[i] = preset;
            return (int) i;
        }
    }

    userPresets.push_back (preset);
    return (int) userPresets.size() - 1;
}

bool PresetLibrary::toggleFavourite (const juce::String& name, bool isFactory)
{
    const auto key = makeFavouriteKey (name, isFactory);
    const bool wasFavourite = favourites.contains (key);

    if (wasFavourite)
        favourites.removeString (key);
    else
        favourites.add (key);

    // A favourite that could not be saved is not reported as made: the list keeps it in
    // memory for this instance only.
    const auto saved = saveFavourites();
    return ! wasFavourite && saved;
}
