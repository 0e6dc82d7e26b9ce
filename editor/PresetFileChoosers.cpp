// SAVE and LOAD: asynchronous file choosers whose results go to the processor's preset
// operations. Each result callback holds its own chooser (so a dialog outlives a later click
// that replaces fileChooser) and reaches the editor only while the editor still exists; the
// editor closes the dialogs still open when it goes.
#include "editor/NimbrelAudioProcessorEditor.h"

#include "presets/PresetFolder.h"
#include "processor/NimbrelAudioProcessor.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_BSD
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace
{
const juce::String presetExtension (".qvpreset");
const juce::String presetPattern ("*.qvpreset");
} // namespace

void NimbrelAudioProcessorEditor::launchWithJuce (juce::FileChooser& chooser, const ChooserRequest& request,
                                                  std::function<void (const juce::File&)> onResult)
{
    chooser.launchAsync (request.flags, [onResult = std::move (onResult)] (const juce::FileChooser& finished)
                         { onResult (finished.getResult()); });
}

juce::File NimbrelAudioProcessorEditor::getChooserFolder()
{
    if (auto folder = presetFolderLocation(); folder != juce::File())
        return folder;

    // Without a presets folder (HOME unusable) the dialogs start in the account's own home
    // folder: asking JUCE for it would read the same HOME.
#if JUCE_LINUX || JUCE_BSD
    std::vector<char> buffer (16384);
    passwd entry {};
    passwd* found = nullptr;

    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        if (const juce::File home (found->pw_dir); home.isDirectory())
            return home;
#else
    if (const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory); home.isDirectory())
        return home;
#endif

    return juce::File::getCurrentWorkingDirectory();
}

juce::File NimbrelAudioProcessorEditor::getSaveProposal() const
{
    const auto current = processorRef.getCurrentPresetName();
    const auto name = current.isEmpty() ? juce::String ("Nimbrel Preset") : current;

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
    launchChooser ({"Save Nimbrel preset", getSaveProposal(), presetPattern,
                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles},
                   &NimbrelAudioProcessorEditor::onSaveChooserResult);
}

void NimbrelAudioProcessorEditor::launchLoadChooser()
{
    launchChooser ({"Load Nimbrel preset", getChooserFolder(), presetPattern,
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles},
                   &NimbrelAudioProcessorEditor::onLoadChooserResult);
}

void NimbrelAudioProcessorEditor::launchChooser (const ChooserRequest& request,
                                                 void (NimbrelAudioProcessorEditor::*handleResult) (const juce::File&))
{
    fileChooser = std::make_shared<juce::FileChooser> (request.title, request.startingLocation, request.patterns, true);

    // The callback holds its own chooser, so a dialog stays alive after a later click replaces
    // fileChooser, and reaches the editor only if the editor still exists when the dialog answers.
    // It holds it through a hold that the editor can empty when it closes.
    auto hold = std::make_shared<ChooserHold> (fileChooser);
    openChooserHolds.erase (std::remove_if (openChooserHolds.begin(), openChooserHolds.end(),
                                            [] (const auto& weakHold) { return weakHold.expired(); }),
                            openChooserHolds.end());
    openChooserHolds.push_back (hold);

    chooserLauncher (
        *fileChooser, request,
        [editor = SafePointer<NimbrelAudioProcessorEditor> (this), hold, handleResult] (const juce::File& result)
        {
            juce::ignoreUnused (hold);
            if (auto* alive = editor.getComponent())
                (alive->*handleResult) (result);
        });
}

void NimbrelAudioProcessorEditor::onSaveChooserResult (const juce::File& result)
{
    if (result == juce::File())
        return;

    const auto file = result.hasFileExtension (presetExtension) ? result : result.withFileExtension (presetExtension);

    // The text before the last dot: empty for a file named only ".qvpreset", which the
    // processor then names itself (juce::File would keep the whole name there).
    const auto name = file.getFileName().upToLastOccurrenceOf (".", false, false);

    if (!processorRef.saveUserPreset (file, name, "User"))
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
