#include "processor/NimbrelAudioProcessor.h"

#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"
#include "presets/SafeFileIo.h"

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

    file.replaceWithText (favourites.joinIntoString ("\n"), false, false, "\r\n");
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
