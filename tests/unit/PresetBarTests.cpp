/*
 * UI tests for the editor's preset bar, driven by simulated mouse clicks and by combo-box
 * selections. BarFixture creates a processor under a temporary home, opens its editor and attaches
 * a MouseDriver to it. The tests then read the box items, parameter values and the favourites file
 * to see what each control did. List items carry a white or black star prefix that marks favourite
 * state.
 */
#include <gtest/gtest.h>

#include "editor/NimbrelAudioProcessorEditor.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/MouseDriver.h"
#include "support/PresetExpectations.h"
#include "support/TestHome.h"

#include <memory>

namespace
{
// Prefix for list items and for the favourite button when the preset is not a favourite; blackStar
// marks a favourite.
const juce::String whiteStar = juce::String::charToString (0x2606);
const juce::String blackStar = juce::String::charToString (0x2605);

struct BarFixture
{
    BarFixture()
    {
        processor = std::make_unique<NimbrelAudioProcessor>();
        open();
    }

    ~BarFixture()
    {
        // The processor is told before the editor is deleted, so it no longer refers to an editor
        // that is about to be destroyed.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    void open()
    {
        // The fixture takes ownership of the editor that createEditorIfNeeded returns.
        editor.reset (dynamic_cast<NimbrelAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        editor->setVisible (true);
        // A new MouseDriver is bound to each editor that open creates.
        mouse = std::make_unique<MouseDriver> (*editor);
    }

    // Clicks the centre of the button's bounds, which are in its parent's coordinates.
    void click (juce::Component& button) { mouse->click (button.getBounds().getCentre().toFloat()); }

    /** A user's choice in a box: JUCE tells the box's listener (asynchronously, which the tests
        cannot wait for without a message loop; the callback is the same). */
    static void choose (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
            {
                // Items are matched by their displayed text, star prefix included; the synchronous
                // notification runs the listener before choose returns.
                box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
                return;
            }
        // A missing item fails the test but lets it continue.
        ADD_FAILURE() << "no item " << text;
    }

    juce::StringArray presetItems() const
    {
        juce::StringArray items;
        for (int i = 0; i < editor->presetBox.getNumItems(); ++i)
            items.add (editor->presetBox.getItemText (i));
        return items;
    }

    juce::StringArray categoryItems() const
    {
        juce::StringArray items;
        for (int i = 0; i < editor->categoryBox.getNumItems(); ++i)
            items.add (editor->categoryBox.getItemText (i));
        return items;
    }

    // value reads the normalised 0 to 1 value; set notifies the host just as a host-driven change
    // would.
    float value (const juce::String& id) const { return processor->parameters.getParameter (id)->getValue(); }
    void set (const juce::String& id, float v) { processor->parameters.getParameter (id)->setValueNotifyingHost (v); }

    juce::StringArray favouritesFile() const
    {
        juce::StringArray lines;
        // One entry per line with blank lines dropped; the tests expect factory favourites as "F:"
        // plus the name and user favourites as "U:" plus the name.
        lines.addLines (processor->presetLibrary.getFavouritesFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // Declared first, so the temporary home exists before the processor and is removed after it;
    // the editor is reset explicitly in the destructor before the processor goes.
    ScopedTempHome home;
    std::unique_ptr<NimbrelAudioProcessor> processor;
    std::unique_ptr<NimbrelAudioProcessorEditor> editor;
    std::unique_ptr<MouseDriver> mouse;
};
} // namespace

TEST (PresetBar, ANewEditorListsAllPadsWithTheFirstFactoryPresetSelected)
{
    BarFixture bar;
    auto& editor = *bar.editor;

    // Twelve categories, "All Pads" first with id 1; it lists 99 presets with ids 1 to 99, each
    // prefixed with a white star.
    EXPECT_EQ (editor.categoryBox.getNumItems(), 12);
    EXPECT_EQ (bar.categoryItems(), bar.processor->getCategories());
    EXPECT_EQ (editor.categoryBox.getText(), "All Pads");
    EXPECT_EQ (editor.categoryBox.getSelectedId(), 1);

    const auto names = bar.processor->getPresetNamesForCategory ("All Pads");
    ASSERT_EQ (names.size(), 99);
    ASSERT_EQ (editor.presetBox.getNumItems(), 99);
    for (int i = 0; i < 99; ++i)
    {
        EXPECT_EQ (editor.presetBox.getItemId (i), i + 1);
        EXPECT_EQ (editor.presetBox.getItemText (i), whiteStar + " " + names[i]);
    }
    // The first "All Pads" entry is the first factory preset, the one loaded on construction.
    EXPECT_EQ (names[0], bar.processor->presetLibrary.factoryPresets[0].name);
    EXPECT_EQ (editor.presetBox.getSelectedId(), 1);
    EXPECT_EQ (editor.favouriteButton.getButtonText(), whiteStar);
    EXPECT_EQ (bar.processor->currentPresetIndex, 0);
}

TEST (PresetBar, StepButtonsWrapAroundAndLoadWhatTheySelect)
{
    BarFixture bar;
    auto& editor = *bar.editor;
    const auto names = bar.processor->getPresetNamesForCategory ("All Pads");

    // "<" on the first item wraps to item 99, which is index 98; ">" on the last wraps back to
    // item 1.
    bar.click (editor.prevPresetButton);
    EXPECT_EQ (editor.presetBox.getSelectedId(), 99);
    EXPECT_EQ (bar.processor->currentPresetName, names[98]);
    EXPECT_EQ (bar.processor->currentPresetIndex, 98);

    bar.click (editor.nextPresetButton);
    EXPECT_EQ (editor.presetBox.getSelectedId(), 1);
    EXPECT_EQ (bar.processor->currentPresetIndex, 0);

    // After INSPIRE nothing is selected: ">" takes item 2 and "<" the last.
    bar.click (editor.inspireButton);
    ASSERT_EQ (editor.presetBox.getSelectedId(), 0);
    bar.click (editor.nextPresetButton);
    EXPECT_EQ (bar.processor->currentPresetName, names[1]);
    // EVOLVE also leaves nothing selected, so "<" then takes the last item.
    bar.click (editor.evolveButton);
    bar.click (editor.prevPresetButton);
    EXPECT_EQ (bar.processor->currentPresetName, names[98]);
}

TEST (PresetBar, EmptyOrSingleListsStepNowhere)
{
    BarFixture bar;
    auto& editor = *bar.editor;

    // Under a fresh home both categories are empty.
    for (const auto* category : {"Favourites", "User"})
    {
        SCOPED_TRACE (category);
        BarFixture::choose (editor.categoryBox, category);
        EXPECT_EQ (editor.presetBox.getNumItems(), 0);
        EXPECT_EQ (editor.presetBox.getSelectedId(), 0);

        // Cutoff is changed before stepping, so a load would restore it; an unchanged value shows
        // that nothing was loaded.
        bar.set ("cutoff", 0.123f);
        const auto cutoff = bar.value ("cutoff");
        const auto name = bar.processor->currentPresetName;
        bar.click (editor.prevPresetButton);
        bar.click (editor.nextPresetButton);
        EXPECT_EQ (bar.processor->currentPresetName, name);
        EXPECT_EQ (bar.value ("cutoff"), cutoff);
    }

    // One user preset, already selected: neither step loads it again.
    ASSERT_TRUE (bar.processor->saveUserPreset (NimbrelAudioProcessor::getPresetFolder().getChildFile ("Solo.qvpreset"),
                                                "Solo", "User"));
    // Rebuilds the lists so the newly saved file appears under "User".
    editor.refreshPresetBrowser();
    ASSERT_EQ (editor.presetBox.getNumItems(), 1);
    ASSERT_EQ (editor.presetBox.getSelectedId(), 1);
    bar.set ("cutoff", 0.321f);
    const auto cutoff = bar.value ("cutoff");
    bar.click (editor.prevPresetButton);
    bar.click (editor.nextPresetButton);
    EXPECT_EQ (bar.value ("cutoff"), cutoff);
}

TEST (PresetBar, ChoosingACategoryReloadsTheCurrentPresetOrLoadsItsFirst)
{
    BarFixture bar;
    auto& editor = *bar.editor;
    const auto preset = bar.processor->presetLibrary.factoryPresets[0];
    const auto listed = preset.category;
    // Read right after construction, when the first factory preset is loaded.
    const auto loadedCutoff = bar.value ("cutoff");
    const auto loadedAether = bar.value ("aether");

    // A category that lists the current preset loads it again, discarding the changes.
    bar.set ("cutoff", 0.9f);
    bar.set ("aether", 0.05f);
    BarFixture::choose (editor.categoryBox, listed);
    EXPECT_EQ (editor.categoryBox.getText(), listed);
    EXPECT_EQ (bar.processor->currentPresetName, preset.name);
    EXPECT_FLOAT_EQ (bar.value ("cutoff"), loadedCutoff);
    EXPECT_FLOAT_EQ (bar.value ("aether"), loadedAether);
    expectParametersHold (*bar.processor, preset);
    EXPECT_EQ (editor.presetBox.getText(), whiteStar + " " + preset.name);

    // One that does not list it loads its first preset.
    juce::String other;
    // Picks the last listed category other than the preset's own and "All Pads" that has any
    // presets.
    for (const auto& category : bar.processor->getCategories())
        if (category != listed && category != "All Pads" &&
            !bar.processor->getPresetNamesForCategory (category).isEmpty())
            other = category;
    ASSERT_TRUE (other.isNotEmpty());
    BarFixture::choose (editor.categoryBox, other);
    EXPECT_EQ (bar.processor->currentPresetName, bar.processor->getPresetNamesForCategory (other)[0]);
    EXPECT_EQ (editor.presetBox.getSelectedId(), 1);
}

TEST (PresetBar, TheStarMarksTheCurrentPresetAndWritesTheFavouritesFile)
{
    BarFixture bar;
    auto& editor = *bar.editor;

    // A preset further down, so that marking it moves it to the top of "All Pads".
    BarFixture::choose (editor.presetBox, whiteStar + " " + bar.processor->presetLibrary.factoryPresets[5].name);
    // Choosing an item in the box loads it.
    const auto name = bar.processor->currentPresetName;
    ASSERT_EQ (name, bar.processor->presetLibrary.factoryPresets[5].name);

    bar.click (editor.favouriteButton);
    EXPECT_EQ (editor.favouriteButton.getButtonText(), blackStar);
    EXPECT_EQ (editor.presetBox.getItemText (0), blackStar + " " + name);
    EXPECT_EQ (editor.presetBox.getSelectedId(), 1);
    // Marking writes one factory entry and moves the preset to item 1, still selected.
    EXPECT_EQ (bar.favouritesFile(), juce::StringArray ("F:" + name));

    bar.click (editor.favouriteButton);
    EXPECT_EQ (editor.favouriteButton.getButtonText(), whiteStar);
    // Unmarking returns the preset to its original position, index 5.
    EXPECT_EQ (bar.presetItems().indexOf (whiteStar + " " + name), 5);
    EXPECT_TRUE (bar.favouritesFile().isEmpty());

    // A generated preset is a user favourite under its generated name; the sound stays.
    bar.click (editor.inspireButton);
    const auto generated = bar.processor->currentPresetName;
    bar.click (editor.favouriteButton);
    // A generated sound is saved as a user favourite, and the sound itself stays loaded.
    EXPECT_EQ (bar.favouritesFile(), juce::StringArray ("U:" + generated));
    EXPECT_EQ (editor.favouriteButton.getButtonText(), blackStar);
    EXPECT_EQ (bar.processor->currentPresetName, generated);
    EXPECT_EQ (editor.presetBox.getSelectedId(), 1);
}

TEST (PresetBar, InspireAndEvolveApplyANewSoundAndTouchNoListOrFile)
{
    struct Case
    {
        const char* button;
        const char* shown;
    };
    // Each case builds its own fixture and home, so the first button's effects never reach the
    // second case.
    for (const auto& c : {Case{"INSPIRE", "Inspired Sound"}, Case{"EVOLVE", "Evolved Drift"}})
    {
        SCOPED_TRACE (c.button);
        BarFixture bar;
        auto& editor = *bar.editor;
        const auto categories = bar.categoryItems();
        const auto presets = bar.presetItems();
        const auto folder = NimbrelAudioProcessor::getPresetFolder();
        // Counts files and directories recursively, so any write under the preset folder would
        // change the total.
        const auto filesBefore = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();
        const auto before = bar.processor->currentPresetName;

        bar.click (juce::String (c.button) == "INSPIRE" ? editor.inspireButton : editor.evolveButton);

        // The new sound is not a listed preset: no index, not factory, nothing selected, and its
        // own label in the box.
        EXPECT_NE (bar.processor->currentPresetName, before);
        EXPECT_EQ (bar.processor->currentPresetIndex, -1);
        EXPECT_FALSE (bar.processor->currentPresetIsFactory);
        EXPECT_EQ (editor.presetBox.getText(), c.shown);
        EXPECT_EQ (editor.presetBox.getSelectedId(), 0);
        EXPECT_EQ (editor.categoryBox.getText(), "All Pads");
        EXPECT_EQ (bar.categoryItems(), categories);
        EXPECT_EQ (bar.presetItems(), presets);
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), filesBefore);
        EXPECT_EQ (editor.favouriteButton.getButtonText(), whiteStar);
    }
}
