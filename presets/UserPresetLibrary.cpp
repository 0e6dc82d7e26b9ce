#include "processor/NimbrelAudioProcessor.h"

#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"
#include "presets/SafeFileIo.h"

namespace
{
/** Replaces the first user preset of the same name, else appends; returns its position. */
int storeUserPreset (std::vector<PresetRecord>& list, const PresetRecord& preset)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].name == preset.name)
        {
            list[i] = preset;
            return (int) i;
        }
    }

    list.push_back (preset);
    return (int) list.size() - 1;
}
} // namespace

juce::File NimbrelAudioProcessor::getPresetFolder()
{
    // Without a known application-data folder there is no presets folder at all:
    // nothing is created anywhere else.
    const auto folder = presetFolderLocation();
    if (folder != juce::File())
        folder.createDirectory();

    return folder;
}

juce::File NimbrelAudioProcessor::getFavouritesFile()
{
    const auto folder = getPresetFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Favourites.txt");
}

void NimbrelAudioProcessor::loadFavourites()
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

void NimbrelAudioProcessor::saveFavourites()
{
    const auto file = getFavouritesFile();
    if (file == juce::File())
        return;

    // Through our own temporary file rather than File::replaceWithText, which asserts when
    // the folder cannot be written; here an unwritable file just keeps the list in memory.
    const auto text = favourites.joinIntoString ("\r\n");
    SafeFileIo::replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void NimbrelAudioProcessor::scanUserPresets()
{
    userPresets.clear();

    const auto folder = getPresetFolder();
    if (folder == juce::File())
        return;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.qvpreset"))
        if (auto preset = PresetFile::readPresetFile (file))
            userPresets.push_back (std::move (*preset));
}

bool NimbrelAudioProcessor::importPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    const auto preset = PresetFile::readPresetFile (file);
    if (! preset)
        return false;

    const juce::ScopedLock heldWhileChanging (stateLock);
    const auto position = storeUserPreset (userPresets, *preset);
    applyPreset (*preset);

    currentPresetIndex = getNumFactoryPresets() + position;
    currentPresetIsFactory = false;
    currentPresetName = preset->name;
    currentPresetCategory = preset->category;
    return true;
}

bool NimbrelAudioProcessor::saveUserPreset (const juce::File& file, const juce::String& name, const juce::String& category)
{
    // An empty path would resolve to a file at the root of the file system.
    if (file.getFullPathName().isEmpty())
        return false;

    // The index and name set after applyPreset belong to the same change.
    const juce::ScopedLock heldWhileChanging (stateLock);

    auto preset = capturePreset();

    // The name comes from a chosen file name, which may hold line breaks: favourite keys
    // and the preset lists need it on one line, as for names read from files.
    preset.name = name.isEmpty() ? juce::String ("User Drift") : PresetFile::withoutControlCharacters (name);
    preset.category = category.isEmpty() ? juce::String ("User") : PresetFile::withoutControlCharacters (category);

    const auto target = file.getFileName().endsWithIgnoreCase (".qvpreset") ? file : file.withFileExtension (".qvpreset");

    if (! PresetFile::writePresetFile (preset, target))
        return false;

    const auto position = storeUserPreset (userPresets, preset);
    applyPreset (preset);

    currentPresetIndex = getNumFactoryPresets() + position;
    currentPresetIsFactory = false;
    currentPresetName = preset.name;
    currentPresetCategory = preset.category;
    return true;
}

bool NimbrelAudioProcessor::toggleCurrentPresetFavourite()
{
    const auto key = [this] {
        const juce::ScopedLock heldWhileReading (stateLock);
        return makeFavouriteKey (currentPresetName, currentPresetIsFactory);
    }();
    const bool wasFavourite = favourites.contains (key);

    if (wasFavourite)
        favourites.removeString (key);
    else
        favourites.add (key);

    saveFavourites();
    return ! wasFavourite;
}
