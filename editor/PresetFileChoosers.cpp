// SAVE and LOAD: asynchronous file choosers whose results go to the processor's preset
// operations. Each result callback holds its own chooser (so a dialog outlives a later click
// that replaces fileChooser) and reaches the editor only while the editor still exists.
#include "editor/NimbrelAudioProcessorEditor.h"

#include "processor/NimbrelAudioProcessor.h"

namespace
{
const juce::String presetExtension (".qvpreset");
const juce::String presetPattern ("*.qvpreset");
} // namespace

void NimbrelAudioProcessorEditor::launchWithJuce (juce::FileChooser& chooser, int chooserFlags,
                                                  std::function<void (const juce::File&)> onResult)
{
    chooser.launchAsync (chooserFlags, [onResult = std::move (onResult)] (const juce::FileChooser& finished)
                         { onResult (finished.getResult()); });
}

juce::File NimbrelAudioProcessorEditor::getChooserFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kestrune Audio")
        .getChildFile ("Nimbrel")
        .getChildFile ("Presets");
}

juce::File NimbrelAudioProcessorEditor::getSaveProposal() const
{
    const auto name =
        processorRef.currentPresetName.isEmpty() ? juce::String ("Nimbrel Preset") : processorRef.currentPresetName;

    // The name may come from a preset file: without separators it cannot leave the folder, and
    // joining it by hand keeps a leading "~" from reading as the home folder.
    const auto fileName = juce::File::createLegalFileName (name + presetExtension);
    return juce::File (getChooserFolder().getFullPathName() + juce::File::getSeparatorString() + fileName);
}

void NimbrelAudioProcessorEditor::onSaveButtonClick()
{
    launchSaveChooser();
}

void NimbrelAudioProcessorEditor::onLoadButtonClick()
{
    launchLoadChooser();
}

void NimbrelAudioProcessorEditor::launchSaveChooser()
{
    fileChooser = std::make_shared<juce::FileChooser> ("Save Nimbrel preset", getSaveProposal(), presetPattern, true);

    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    chooserLauncher (
        *fileChooser, chooserFlags,
        [editor = SafePointer<NimbrelAudioProcessorEditor> (this), chooser = fileChooser] (const juce::File& result)
        {
            juce::ignoreUnused (chooser); // held until the dialog has answered
            if (editor != nullptr)
                editor->onSaveChooserResult (result);
        });
}

void NimbrelAudioProcessorEditor::launchLoadChooser()
{
    fileChooser = std::make_shared<juce::FileChooser> ("Load Nimbrel preset", getChooserFolder(), presetPattern, true);

    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooserLauncher (
        *fileChooser, chooserFlags,
        [editor = SafePointer<NimbrelAudioProcessorEditor> (this), chooser = fileChooser] (const juce::File& result)
        {
            juce::ignoreUnused (chooser); // held until the dialog has answered
            if (editor != nullptr)
                editor->onLoadChooserResult (result);
        });
}

void NimbrelAudioProcessorEditor::onSaveChooserResult (const juce::File& result)
{
    if (result == juce::File())
        return;

    const auto file = result.hasFileExtension (presetExtension) ? result : result.withFileExtension (presetExtension);

    if (!processorRef.saveUserPreset (file, file.getFileNameWithoutExtension(), "User"))
        return;

    categoryBox.setText ("User", juce::dontSendNotification);
    refreshPresetBrowser();
}

void NimbrelAudioProcessorEditor::onLoadChooserResult (const juce::File& result)
{
    if (result == juce::File())
        return;

    if (!processorRef.importPresetFile (result))
        return;

    categoryBox.setText ("User", juce::dontSendNotification);
    refreshPresetBrowser();
}
