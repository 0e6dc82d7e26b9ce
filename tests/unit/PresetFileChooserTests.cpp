/*
 * Tests the editor's save and load file dialogs without opening any window. FakeDialogs replaces
 * the editor's chooser launcher, so each button click only records its request and callback, and a
 * test later delivers a chosen file, oldest dialog first. ChooserFixture builds a processor and
 * editor under a temporary home, installs the fake, and pairs one click with one answer in save
 * and load. Snapshot captures parameters, preset lists and both combo boxes, so a failed or
 * cancelled choice can be compared with the state before it. The tests check the requests, the
 * proposed save name, how saved and loaded files are named and listed, failures, and answers that
 * arrive after the editor has closed.
 */
#include <gtest/gtest.h>

#include "editor/NimbrelAudioProcessorEditor.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/PresetExpectations.h"
#include "support/TestHome.h"

#include <memory>

#if JUCE_LINUX || JUCE_BSD
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace
{
using Request = NimbrelAudioProcessorEditor::ChooserRequest;

/** Stands in for the dialogs: keeps each launch's request and callback, and answers when told. */
struct FakeDialogs
{
    // One recorded dialog: the request exactly as the editor passed it, and the callback that
    // hands the chosen file back to the editor.
    struct Launch
    {
        Request request;
        std::function<void (const juce::File&)> answer;
    };

    // The launcher ignores the FileChooser it is given, so no real dialog ever opens. The lambda
    // keeps a pointer to this object, which must therefore stay alive while the editor can still
    // launch a dialog.
    void install (NimbrelAudioProcessorEditor& editor)
    {
        editor.chooserLauncher = [this] (juce::FileChooser&, const Request& request,
                                         std::function<void (const juce::File&)> answer) {
            launches.push_back ({request, std::move (answer)});
        };
    }

    /** Answers the oldest open dialog, then lets go of its callback as JUCE does. */
    void answer (const juce::File& result)
    {
        // Inside a void helper, a fatal assertion only returns from answer; the calling test then
        // continues with nothing delivered.
        ASSERT_FALSE (launches.empty());
        // The launch is moved out and erased before its callback runs. A callback that opens
        // another dialog therefore appends to the vector without touching the callback that is
        // running. The local copy, and whatever its callback captured, is destroyed when answer
        // returns.
        auto launch = std::move (launches.front());
        launches.erase (launches.begin());
        launch.answer (result);
    }

    // Launches in the order they were opened; answer always consumes the front one.
    std::vector<Launch> launches;
};

struct ChooserFixture
{
    ChooserFixture()
    {
        processor = std::make_unique<NimbrelAudioProcessor>();
        // The fixture's unique_ptr owns the editor rather than the processor, so closeEditor must
        // tell the processor with editorBeingDeleted before deleting it.
        editor.reset (dynamic_cast<NimbrelAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        dialogs.install (*editor);
        // Resolved after the processor exists, so it lies under the temporary home set up by the
        // first member.
        folder = NimbrelAudioProcessor::getPresetFolder();
    }

    ~ChooserFixture() { closeEditor(); }

    void closeEditor()
    {
        // The null check lets closeEditor run twice: once from a test, and again from the
        // destructor.
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Because answer takes the oldest launch, this helper assumes that no earlier dialog is still
    // waiting for an answer.
    void save (const juce::File& result)
    {
        editor->onSaveButtonClick();
        dialogs.answer (result);
    }

    void load (const juce::File& result)
    {
        editor->onLoadButtonClick();
        dialogs.answer (result);
    }

    /** What a failed or cancelled save or load must leave as it was. */
    struct Snapshot
    {
        // Normalised values as getValue returns them, in the processor's parameter order.
        std::vector<float> parameters;
        juce::StringArray userPresets, categories, favourites;
        juce::String currentName, categoryText, presetText;
        int currentIndex = 0, categoryId = 0, presetId = 0;

        bool operator== (const Snapshot& other) const
        {
            return parameters == other.parameters && userPresets == other.userPresets &&
                   categories == other.categories && favourites == other.favourites &&
                   currentName == other.currentName && categoryText == other.categoryText &&
                   presetText == other.presetText && currentIndex == other.currentIndex &&
                   categoryId == other.categoryId && presetId == other.presetId;
        }
    };

    // Reads the processor and the editor's combo boxes, so it needs a live editor.
    Snapshot snapshot() const
    {
        Snapshot s;
        for (auto* p : processor->getParameters())
            s.parameters.push_back (p->getValue());
        for (const auto& preset : processor->presetLibrary.userPresets)
            s.userPresets.add (preset.name);
        s.categories = processor->getCategories();
        s.favourites = processor->presetLibrary.favourites;
        s.currentName = processor->currentPresetName;
        s.currentIndex = processor->currentPresetIndex;
        s.categoryText = editor->categoryBox.getText();
        s.categoryId = editor->categoryBox.getSelectedId();
        s.presetText = editor->presetBox.getText();
        s.presetId = editor->presetBox.getSelectedId();
        return s;
    }

    // A failed write ends only this helper; ASSERT_TRUE cannot stop the test from here.
    void writeFile (const juce::File& file, const juce::String& text) const
    {
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // Declared first, so the temporary home exists before the constructor body creates the
    // processor and is torn down only after the editor and processor are gone.
    ScopedTempHome home;
    std::unique_ptr<NimbrelAudioProcessor> processor;
    std::unique_ptr<NimbrelAudioProcessorEditor> editor;
    FakeDialogs dialogs;
    juce::File folder;
};

// Builds a minimal preset document with CR LF line endings. Name and category are pasted in
// without escaping, so callers pass plain words; the cutoff is formatted by juce::String.
juce::String presetXml (const juce::String& name, const juce::String& category, float cutoff)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<NIMBREL_PRESET name=\"" + name + "\" category=\"" +
           category + "\" cutoff=\"" + juce::String (cutoff) + "\"/>\r\n";
}
} // namespace

TEST (PresetFileChoosers, SaveAndLoadAskWithTheirTitlesPlacesAndPatterns)
{
    ChooserFixture f;
    f.editor->onSaveButtonClick();
    f.editor->onLoadButtonClick();
    // Neither dialog is answered, so both requests stay recorded side by side.
    ASSERT_EQ (f.dialogs.launches.size(), 2u);

    const auto& save = f.dialogs.launches[0].request;
    EXPECT_EQ (save.title, "Save Nimbrel preset");
    // A fresh processor proposes the first factory preset's name plus the preset extension, inside
    // the presets folder.
    EXPECT_EQ (save.startingLocation, f.folder.getChildFile (f.processor->presetLibrary.factoryPresets[0].name + ".qvpreset"));
    EXPECT_EQ (save.patterns, "*.qvpreset");
    EXPECT_EQ (save.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles);

    const auto& load = f.dialogs.launches[1].request;
    EXPECT_EQ (load.title, "Load Nimbrel preset");
    EXPECT_EQ (load.startingLocation, f.folder);
    EXPECT_EQ (load.patterns, "*.qvpreset");
    EXPECT_EQ (load.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    // After INSPIRE the proposal is the generated name.
    f.editor->onInspireButtonClick();
    // The last launch is this third click, so back() reads its request.
    f.editor->onSaveButtonClick();
    EXPECT_EQ (f.dialogs.launches.back().request.startingLocation,
               f.folder.getChildFile (f.processor->currentPresetName + ".qvpreset"));
}

// The current name may come from a preset file: the proposal must stay a plain file directly
// inside the presets folder.
TEST (PresetFileChoosers, TheSaveProposalIsALegalFileNameInsideThePresetsFolder)
{
    struct Case
    {
        const char* presetName;
        const char* proposed;
    };
    // Path separators are dropped and dots kept. "../../../etc/passwd" loses its slashes and
    // becomes "......etcpasswd" before the extension is added. ".." plus ".qvpreset" gives
    // "...qvpreset". An existing extension is not stripped, and an empty name takes a fallback.
    const Case cases[] = {
        {"Glass Pad", "Glass Pad.qvpreset"},
        {"../../../etc/passwd", "......etcpasswd.qvpreset"},
        {"a/b\\c", "abc.qvpreset"},
        {"..", "...qvpreset"},
        {"~root", "~root.qvpreset"},
        {"/tmp/x", "tmpx.qvpreset"},
        {"Twice.qvpreset", "Twice.qvpreset.qvpreset"},
        {"", "Nimbrel Preset.qvpreset"},
    };

    ChooserFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.presetName);
        // The proposal is requested right after the name is set, with no editor refresh in
        // between.
        f.processor->currentPresetName = juce::String::fromUTF8 (c.presetName);
        const auto proposal = f.editor->getSaveProposal();
        // The parent-directory check is what keeps the proposal directly inside the folder,
        // whatever the name held.
        EXPECT_EQ (proposal.getParentDirectory(), f.folder);
        EXPECT_EQ (proposal.getFileName(), c.proposed);
    }
}

#if JUCE_LINUX || JUCE_BSD
// Linux and BSD only, because the expected folder comes from the password database through
// getpwuid.
TEST (PresetFileChoosers, WithoutAPresetsFolderTheDialogsStartInTheHomeFolderAndCreateNothing)
{
    // A HOME that cannot hold the presets folder: the dialogs start in the account's home
    // folder instead of resolving HOME against the working directory (where JUCE asserts and
    // whatever follows would land), and no folder or file of ours is created.
    ScopedTempHome home;
    // A working folder inside the temporary home is made current, so anything resolved against a
    // relative HOME lands where the loop below can search for it.
    const auto workingFolder = home.getFolder().getChildFile ("working");
    ASSERT_TRUE (workingFolder.createDirectory());
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());

    // The account's home comes from the password database, independently of HOME, which the loop
    // overrides.
    const auto* account = getpwuid (getuid());
    ASSERT_NE (account, nullptr);
    const juce::File accountHome (account->pw_dir);
    // If the account's home directory does not exist, the test expects the dialogs to start in the
    // working folder instead.
    const auto expectedFolder = accountHome.isDirectory() ? accountHome : workingFolder;

    // Three unusable values: a relative path, an empty string and a bare tilde.
    for (const auto* unusable : { "relhome", "", "~" })
    {
        SCOPED_TRACE (std::string ("HOME=") + unusable);
        ScopedEnvironmentVariable unusableHome ("HOME", unusable);

        // The processor and editor are built only after HOME is overridden, so the presets folder
        // is resolved against the unusable value.
        NimbrelAudioProcessor processor;
        std::unique_ptr<NimbrelAudioProcessorEditor> editor (
            dynamic_cast<NimbrelAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        FakeDialogs dialogs;
        dialogs.install (*editor);

        editor->onSaveButtonClick();
        editor->onLoadButtonClick();
        ASSERT_EQ (dialogs.launches.size(), 2u);
        EXPECT_EQ (dialogs.launches[1].request.startingLocation, expectedFolder);
        EXPECT_EQ (dialogs.launches[0].request.startingLocation,
                   expectedFolder.getChildFile (processor.currentPresetName + ".qvpreset"));

        // The same teardown order as closeEditor: the processor is told first, then the editor is
        // deleted.
        processor.editorBeingDeleted (editor.get());
        editor.reset();

        // (JUCE's first native chooser asks gsettings about the desktop, which keeps a cache
        // under HOME wherever that resolves: GLib's doing, not the choosers'.)
        for (const auto* ours : { "Kestrune Audio", ".config", "Presets", "Favourites.txt", "*.qvpreset" })
            EXPECT_TRUE (workingFolder.findChildFiles (juce::File::findFilesAndDirectories, true, ours).isEmpty()) << ours;
    }

    // Restores the working directory for the tests that follow.
    previousWorkingFolder.setAsCurrentWorkingDirectory();
}
#endif

// The preset name is the typed file name before its last dot, and the file is written with the
// preset extension. "A.B.C" gives file "A.B.qvpreset" and name "A.B". "Pad.QVPRESET" is kept as
// typed, so the extension match ignores case. ".qvpreset" has an empty stem and takes the name the
// case lists.
TEST (PresetFileChoosers, ASavedNameIsTheChosenFileNameBeforeItsLastDot)
{
    struct Case
    {
        const char* typed;
        const char* written;
        const char* presetName;
    };
    const Case cases[] = {
        {"Pad", "Pad.qvpreset", "Pad"},           {"Pad.txt", "Pad.qvpreset", "Pad"},
        {"A.B.C", "A.B.qvpreset", "A.B"},         {"Pad.QVPRESET", "Pad.QVPRESET", "Pad"},
        {".qvpreset", ".qvpreset", "User Drift"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // A new fixture for each case, so every save starts from an empty user list.
        ChooserFixture f;
        f.save (f.folder.getChildFile (c.typed));

        EXPECT_TRUE (f.folder.getChildFile (c.written).existsAsFile());
        ASSERT_EQ (f.processor->presetLibrary.userPresets.size(), 1u);
        EXPECT_EQ (f.processor->presetLibrary.userPresets[0].name, c.presetName);
        EXPECT_EQ (f.processor->presetLibrary.userPresets[0].category, "User");
        EXPECT_EQ (f.processor->currentPresetName, c.presetName);
        EXPECT_FALSE (f.processor->currentPresetIsFactory);
        EXPECT_EQ (f.editor->categoryBox.getText(), "User");
        EXPECT_EQ (f.editor->presetBox.getNumItems(), 1);
        EXPECT_EQ (f.editor->presetBox.getSelectedId(), 1);
        // The combo box item carries some prefix before the preset name, so only the ending is
        // checked.
        EXPECT_TRUE (f.editor->presetBox.getText().endsWith (" " + juce::String (c.presetName)));
    }
}

TEST (PresetFileChoosers, SavingAgainReplacesTheFileAndThePresetWithoutAsking)
{
    ChooserFixture f;
    const auto file = f.folder.getChildFile ("Pad.qvpreset");
    f.save (file);
    // A macro is captured as it stands.
    f.processor->parameters.getParameter ("aether")->setValueNotifyingHost (0.25f);
    // "Pad" without an extension resolves to the same file as the first save, which replaces both
    // the file and the listed preset.
    f.save (f.folder.getChildFile ("Pad"));

    ASSERT_EQ (f.processor->presetLibrary.userPresets.size(), 1u);
    const auto stored = juce::parseXML (file);
    ASSERT_NE (stored, nullptr);
    EXPECT_NEAR (stored->getDoubleAttribute ("aether"), 0.25, 1.0e-3);
    EXPECT_NEAR (f.processor->presetLibrary.userPresets[0].aether, 0.25f, 1.0e-3f);
    // Both answers consumed their launches, and the replacing save added no confirmation dialog.
    EXPECT_TRUE (f.dialogs.launches.empty()); // no question in between
}

TEST (PresetFileChoosers, ALoadJoinsTheUserListUnderItsStoredName)
{
    ChooserFixture f;
    f.save (f.folder.getChildFile ("Pad"));
    const auto padFile = f.folder.getChildFile ("Pad.qvpreset");
    const auto padText = padFile.loadFileAsString();

    // Another file that calls itself "Pad" replaces the listed preset, not the file on disk.
    const auto other = f.home.getFolder().getChildFile ("elsewhere.qvpreset");
    // A file outside the presets folder that claims the name "Pad", with another category and a
    // cutoff of 1234.
    f.writeFile (other, presetXml ("Pad", "Glassworks", 1234.0f));
    f.load (other);

    ASSERT_EQ (f.processor->presetLibrary.userPresets.size(), 1u);
    EXPECT_EQ (f.processor->presetLibrary.userPresets[0].category, "Glassworks");
    // The loaded preset replaces the list entry only; the saved file keeps its bytes.
    EXPECT_EQ (padFile.loadFileAsString(), padText);
    EXPECT_EQ (f.processor->currentPresetName, "Pad");
    // The bar shows "User" whatever the file's category; the new word joins the categories.
    EXPECT_EQ (f.editor->categoryBox.getText(), "User");
    EXPECT_TRUE (f.processor->getCategories().contains ("Glassworks"));
    juce::StringArray categories;
    for (int i = 0; i < f.editor->categoryBox.getNumItems(); ++i)
        categories.add (f.editor->categoryBox.getItemText (i));
    EXPECT_TRUE (categories.contains ("Glassworks"));

    // An XML document of another kind loads as the default record.
    const auto foreign = f.home.getFolder().getChildFile ("foreign.xml");
    // The root element has another name and no known attributes, so every key keeps its default.
    f.writeFile (foreign, "<?xml version=\"1.0\"?>\n<SOMETHING_ELSE colour=\"blue\"/>\n");
    f.load (foreign);
    EXPECT_EQ (f.processor->currentPresetName, "Ethereal Horizons");
    // The default name differs from "Pad", so the foreign file becomes a second user preset
    // instead of replacing the first.
    EXPECT_EQ (f.processor->presetLibrary.userPresets.size(), 2u);
    // A default-constructed record supplies the expected values.
    const PresetRecord defaults;
    EXPECT_FLOAT_EQ (f.processor->parameters.getRawParameterValue ("aether")->load(), defaults.aether);
    // The cutoff of 1234 loaded just before does not survive either.
    expectParametersHold (*f.processor, defaults);
    EXPECT_EQ (f.editor->categoryBox.getText(), "User");
}

TEST (PresetFileChoosers, FailedOrCancelledChoicesChangeNothing)
{
    ChooserFixture f;
    // Marking a favourite and moving the cutoff gives the snapshot non-default state that a
    // wrongful change would disturb.
    f.processor->toggleCurrentPresetFavourite();
    f.editor->refreshPresetBrowser();
    f.processor->parameters.getParameter ("cutoff")->setValueNotifyingHost (0.3f);

    const auto notXml = f.home.getFolder().getChildFile ("notes.qvpreset");
    f.writeFile (notXml, "just some words, no markup");
    const auto blocked = f.folder.getChildFile ("Blocked.qvpreset");
    // The save below types "Blocked", which gets the extension and collides with this directory.
    ASSERT_TRUE (blocked.createDirectory()); // a folder where the file should go: root cannot write through it

    const auto before = f.snapshot();
    struct Case
    {
        const char* what;
        bool isSave;
        juce::File result;
    };
    // An empty File stands for a cancelled dialog; every other case hands over something that
    // cannot be read or written.
    const Case cases[] = {
        {"save cancelled", true, {}},
        {"load cancelled", false, {}},
        {"load a folder", false, f.folder},
        {"load a missing file", false, f.folder.getChildFile ("Missing.qvpreset")},
        {"load text that is not XML", false, notXml},
        {"save where a folder stands", true, f.folder.getChildFile ("Blocked")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.isSave)
            f.save (c.result);
        else
            f.load (c.result);
        // Each case is compared with the state taken before any of them ran, so the changes cannot
        // build up unnoticed from case to case.
        EXPECT_TRUE (f.snapshot() == before);
    }
    EXPECT_TRUE (blocked.isDirectory());
}

TEST (PresetFileChoosers, AnAnswerAfterTheEditorIsGoneSavesAndLoadsNothing)
{
    ChooserFixture f;
    const auto importable = f.home.getFolder().getChildFile ("late.qvpreset");
    f.writeFile (importable, presetXml ("Late", "User", 900.0f));

    f.editor->onSaveButtonClick();
    // Weak pointers observe each chooser's lifetime without keeping it alive.
    const std::weak_ptr<juce::FileChooser> saveChooser = f.editor->fileChooser;
    f.editor->onLoadButtonClick();
    ASSERT_EQ (f.dialogs.launches.size(), 2u);
    const std::weak_ptr<juce::FileChooser> loadChooser = f.editor->fileChooser;
    // The editor is destroyed while both dialogs are still waiting for an answer.
    f.closeEditor();

    // Both dialogs close with the window: their choosers are gone, though the callbacks live on.
    EXPECT_TRUE (saveChooser.expired());
    EXPECT_TRUE (loadChooser.expired());
    // Both callbacks still run, after their editor is gone.
    f.dialogs.answer (f.folder.getChildFile ("Late"));
    f.dialogs.answer (importable);

    EXPECT_FALSE (f.folder.getChildFile ("Late.qvpreset").exists());
    EXPECT_TRUE (f.processor->presetLibrary.userPresets.empty());
    // The current index is unchanged from the fresh processor's 0.
    EXPECT_EQ (f.processor->currentPresetIndex, 0);
}

// A second click gives the editor a new chooser, but the first one stays alive. It expires only
// after its own launch has been answered and the callback released.
TEST (PresetFileChoosers, EachOpenDialogHoldsItsOwnChooserAndAnswersOnItsOwn)
{
    ChooserFixture f;
    f.editor->onSaveButtonClick();
    const std::weak_ptr<juce::FileChooser> first = f.editor->fileChooser;
    f.editor->onSaveButtonClick();
    ASSERT_NE (f.editor->fileChooser, first.lock());

    EXPECT_FALSE (first.expired());
    f.dialogs.answer (f.folder.getChildFile ("One"));
    EXPECT_TRUE (first.expired());
    f.dialogs.answer (f.folder.getChildFile ("Two"));

    // Both saves are kept, and the later answer decides the current preset.
    ASSERT_EQ (f.processor->presetLibrary.userPresets.size(), 2u);
    EXPECT_EQ (f.processor->currentPresetName, "Two");
    // The editor keeps the last chooser until the next click.
    EXPECT_NE (f.editor->fileChooser, nullptr);
}
