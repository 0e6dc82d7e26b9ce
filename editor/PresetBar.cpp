// The preset bar: the category and preset boxes, the step buttons, the star, INSPIRE and EVOLVE.
// The editor keeps no preset state of its own: every list is asked of the processor again, and
// every change to either box made here is silent, except stepPreset's selection, which loads.
#include "editor/NimbrelAudioProcessorEditor.h"

#include "processor/NimbrelAudioProcessor.h"

namespace
{
const juce::String allPads ("All Pads");

juce::String starred (bool favourite)
{
    return juce::String::charToString (favourite ? 0x2605 : 0x2606); // black or white star
}

/** The category the bar shows: the box's text, or "All Pads" while it has none. */
juce::String shownCategory (const juce::ComboBox& categoryBox)
{
    const auto text = categoryBox.getText();
    return text.isEmpty() ? allPads : text;
}
} // namespace

void NimbrelAudioProcessorEditor::refreshPresetBrowser()
{
    auto category = shownCategory (categoryBox);
    const auto numFactoryPresets = processorRef.getNumFactoryPresets();

    categoryBox.clear (juce::dontSendNotification);
    const auto categories = processorRef.getCategories();
    for (int i = 0; i < categories.size(); ++i)
        if (categories[i].isNotEmpty()) // a combo box item needs a text; its id stays unused
            categoryBox.addItem (categories[i], i + 1);

    if (!categories.contains (category))
        category = allPads;
    categoryBox.setText (category, juce::dontSendNotification);

    presetBox.clear (juce::dontSendNotification);
    const auto names = processorRef.getPresetNamesForCategory (category);
    for (int j = 0; j < names.size(); ++j)
    {
        const auto index = processorRef.findPresetIndex (category, names[j]);
        const auto favourite = index >= 0 && processorRef.isFavourite (names[j], index < numFactoryPresets);
        presetBox.addItem (starred (favourite) + " " + names[j], j + 1);
    }

    auto target = processorRef.getCurrentPresetName();
    if (!names.contains (target) && !names.isEmpty())
        target = names[0];
    if (target.isNotEmpty() && names.contains (target))
        presetBox.setSelectedId (names.indexOf (target) + 1, juce::dontSendNotification);

    updateFavouriteButton();
}

void NimbrelAudioProcessorEditor::loadSelectedPreset()
{
    const auto category = shownCategory (categoryBox);
    const auto names = processorRef.getPresetNamesForCategory (category);
    const auto id = presetBox.getSelectedId();

    if (id < 1 || id > names.size())
        return;

    const auto index = processorRef.findPresetIndex (category, names[id - 1]);
    if (index < 0)
        return;

    processorRef.setCurrentPreset (index);
    refreshPresetBrowser();
}

void NimbrelAudioProcessorEditor::stepPreset (int delta)
{
    const auto names = processorRef.getPresetNamesForCategory (shownCategory (categoryBox));
    const auto n = names.size();
    if (n == 0)
        return;

    auto current = presetBox.getSelectedId();
    if (current < 1 || current > n)
        current = juce::jmax (1, names.indexOf (processorRef.getCurrentPresetName()) + 1);

    const auto next = ((current - 1 + n + delta) % n) + 1;

    // The one programmatic change that loads: the box's change callback runs before this returns.
    presetBox.setSelectedId (next, juce::sendNotificationSync);
}

void NimbrelAudioProcessorEditor::updateFavouriteButton()
{
    const auto favourite = processorRef.isCurrentPresetFavourite();
    favouriteButton.setButtonText (starred (favourite));
    favouriteButton.setColour (juce::TextButton::textColourOffId,
                               favourite ? juce::Colour (0xffffbe52)
                                         : juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    favouriteButton.repaint();
}

void NimbrelAudioProcessorEditor::onPrevPresetButtonClick()
{
    stepPreset (-1);
}

void NimbrelAudioProcessorEditor::onNextPresetButtonClick()
{
    stepPreset (+1);
}

void NimbrelAudioProcessorEditor::onCategoryBoxChange()
{
    refreshPresetBrowser();
    loadSelectedPreset();
}

void NimbrelAudioProcessorEditor::onPresetBoxChange()
{
    loadSelectedPreset();
}

void NimbrelAudioProcessorEditor::onFavouriteButtonClick()
{
    processorRef.toggleCurrentPresetFavourite();
    updateFavouriteButton();
    refreshPresetBrowser();
}

void NimbrelAudioProcessorEditor::onInspireButtonClick()
{
    processorRef.applyPreset (processorRef.createInspiredPreset());
    presetBox.setText ("Inspired Sound", juce::dontSendNotification);
    updateFavouriteButton();
}

void NimbrelAudioProcessorEditor::onEvolveButtonClick()
{
    processorRef.applyPreset (processorRef.createEvolvedPreset());
    presetBox.setText ("Evolved Drift", juce::dontSendNotification);
    updateFavouriteButton();
}
