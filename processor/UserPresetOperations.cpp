#include "processor/NimbrelAudioProcessor.h"

#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"

juce::File NimbrelAudioProcessor::getPresetFolder()
{
    // Without a known application-data folder there is no presets folder at all:
    // nothing is created anywhere else.
    const auto folder = presetFolderLocation();
    if (folder != juce::File())
        folder.createDirectory();

    return folder;
}

bool NimbrelAudioProcessor::importPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    const auto preset = PresetFile::readPresetFile (file);
    if (! preset)
        return false;

    // The index and name set after applyPreset belong to the same change.
    const juce::ScopedLock heldWhileChanging (stateLock);

    const auto position = presetLibrary.storeUserPreset (*preset);
    applyPreset (*preset);

    currentPresetIndex = presetLibrary.getNumFactoryPresets() + position;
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

    const auto position = presetLibrary.storeUserPreset (preset);
    applyPreset (preset);

    currentPresetIndex = presetLibrary.getNumFactoryPresets() + position;
    currentPresetIsFactory = false;
    currentPresetName = preset.name;
    currentPresetCategory = preset.category;
    return true;
}

bool NimbrelAudioProcessor::toggleCurrentPresetFavourite()
{
    // A host may restore a state, and with it the current preset, from another thread.
    const juce::ScopedLock heldWhileToggling (stateLock);
    return presetLibrary.toggleFavourite (currentPresetName, currentPresetIsFactory);
}
