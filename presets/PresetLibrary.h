#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "engine/PresetRecord.h"

/** The presets: the factory bank, the user presets read from the library's folder and the
    favourites list kept there. It is handed its folder; an empty File is a library without
    one, which reads and writes nothing.

    Names, categories and favourite keys are compared exactly throughout: letter case
    matters and nothing is trimmed.
*/
class PresetLibrary
{
public:
    explicit PresetLibrary (juce::File presetFolder);

    const juce::File& getFolder() const noexcept { return folder; }
    /** "Favourites.txt" in the folder, or an empty File without a folder. */
    juce::File getFavouritesFile() const;

    /** The 99 factory presets, generated on first use. */
    void buildFactoryPresets();
    int getNumFactoryPresets();
    /** Factory presets first, then user presets; nullptr outside both lists. */
    const PresetRecord* getPreset (int index);

    juce::StringArray getCategories();
    juce::StringArray getPresetNamesForCategory (const juce::String& category);
    int findPresetIndex (const juce::String& category, const juce::String& name);

    static juce::String makeFavouriteKey (const juce::String& name, bool isFactory);
    bool isFavourite (const juce::String& name, bool isFactory) const;
    /** Adds or removes the favourite and saves the list; true when it is a favourite now and
        the list was saved (a list that could not be written keeps the change in memory). */
    bool toggleFavourite (const juce::String& name, bool isFactory);

    void loadFavourites();
    /** Writes the list whole; false when there is no folder or the file could not be written. */
    bool saveFavourites();
    /** Reads every "*.qvpreset" file in the folder; a refused file is left out. The libraries
        of one process share what they read of a folder: a file is read again only once it is
        new or its stamp (size, modification and change times) is not the one it was read with. */
    void scanUserPresets();
    /** A file's stamp is taken to stand for its content only once the file has been left alone
        this long before it is read (2 s by default: beyond the coarsest clocks file systems
        stamp with), as a file written twice within one tick of that clock keeps its stamp.
        For tests, which cannot wait. */
    static void setStampSettleTime (juce::int64 nanoseconds) noexcept;

    /** Replaces the first user preset of the same name, else appends; returns its position. */
    int storeUserPreset (const PresetRecord& preset);

    std::vector<PresetRecord> factoryPresets;
    std::vector<PresetRecord> userPresets;
    juce::StringArray favourites;

private:
    juce::File folder;
};
