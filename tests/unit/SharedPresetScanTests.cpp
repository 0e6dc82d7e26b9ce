// The instances of a process share what they read of the presets folder. Whatever the shared
// scan keeps, every new instance must list exactly the presets the folder holds now.

#include <gtest/gtest.h>

#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/PresetExpectations.h"
#include "support/TestHome.h"

#include <thread>

#include <unistd.h>

namespace
{
const PresetRecord* findUserPreset (const PresetLibrary& library, const juce::String& name)
{
    for (const auto& preset : library.userPresets)
        if (preset.name == name)
            return &preset;

    return nullptr;
}

class SharedPresetScan : public ::testing::Test
{
protected:
    SharedPresetScan()
    {
        // Files written a moment ago are trusted at once: here the shared scan keeps and
        // hands on whatever it read, as it does for files older than the default two seconds.
        PresetLibrary::setStampSettleTime (0);
    }

    ~SharedPresetScan() override { PresetLibrary::setStampSettleTime (2000000000); }

    juce::File folder() const { return NimbrelAudioProcessor::getPresetFolder(); }

    void writePreset (const juce::String& name, float cutoff)
    {
        PresetRecord preset;
        preset.name = name;
        preset.category = "User";
        preset.cutoff = cutoff;
        ASSERT_TRUE (PresetFile::writePresetFile (preset, folder().getChildFile (name + ".qvpreset")));
    }

    ScopedTempHome home;
};
} // namespace

TEST_F (SharedPresetScan, EveryNewInstanceListsWhatTheFolderHoldsNow)
{
    writePreset ("Alpha", 1000.0f);
    writePreset ("Beta", 2000.0f);
    writePreset ("Gamma", 3000.0f);
    ASSERT_TRUE (folder().getChildFile ("Damaged.qvpreset").replaceWithText ("<NIMBREL_PRESET name=\"Dam"));

    NimbrelAudioProcessor first;
    EXPECT_EQ (sortedUserPresetNames (first.presetLibrary), juce::StringArray ({ "Alpha", "Beta", "Gamma" }));

    // Saved by one instance, listed by the next.
    first.setFloatParameter ("cutoff", 4321.0f);
    first.updatePatchFromParameters();
    ASSERT_TRUE (first.saveUserPreset (folder().getChildFile ("Delta"), "Delta", "User"));

    NimbrelAudioProcessor second;
    EXPECT_EQ (sortedUserPresetNames (second.presetLibrary), juce::StringArray ({ "Alpha", "Beta", "Delta", "Gamma" }));
    ASSERT_NE (findUserPreset (second.presetLibrary, "Delta"), nullptr);
    EXPECT_EQ (findUserPreset (second.presetLibrary, "Delta")->cutoff, 4321.0f);
    EXPECT_TRUE (second.getPresetNamesForCategory ("User").contains ("Delta"));

    // Changed behind the scan's back, in place: the same size, another modification time.
    const auto beta = folder().getChildFile ("Beta.qvpreset");
    const auto sizeBefore = beta.getSize();
    const auto oldText = beta.loadFileAsString();
    const auto newText = oldText.replace ("cutoff=\"2000.0\"", "cutoff=\"2500.0\"");
    ASSERT_NE (newText, oldText);
    {
        juce::FileOutputStream out (beta);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out.writeText (newText, false, false, nullptr);
    }
    ASSERT_EQ (beta.getSize(), sizeBefore);
    ASSERT_TRUE (beta.setLastModificationTime (beta.getLastModificationTime() + juce::RelativeTime::seconds (5.0)));

    // Removed, and a damaged file mended.
    ASSERT_TRUE (folder().getChildFile ("Gamma.qvpreset").deleteFile());
    writePreset ("Damaged", 5000.0f);

    NimbrelAudioProcessor third;
    EXPECT_EQ (sortedUserPresetNames (third.presetLibrary), juce::StringArray ({ "Alpha", "Beta", "Damaged", "Delta" }));
    ASSERT_NE (findUserPreset (third.presetLibrary, "Beta"), nullptr);
    EXPECT_EQ (findUserPreset (third.presetLibrary, "Beta")->cutoff, 2500.0f);

    // Nothing changed since: the same list, then a change after it is seen as well.
    NimbrelAudioProcessor fourth;
    EXPECT_EQ (sortedUserPresetNames (fourth.presetLibrary), sortedUserPresetNames (third.presetLibrary));
    EXPECT_EQ (findUserPreset (fourth.presetLibrary, "Beta")->cutoff, 2500.0f);

    ASSERT_TRUE (beta.setLastModificationTime (beta.getLastModificationTime() + juce::RelativeTime::seconds (5.0)));
    {
        juce::FileOutputStream out (beta);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out.writeText (oldText, false, false, nullptr);
    }

    NimbrelAudioProcessor fifth;
    ASSERT_NE (findUserPreset (fifth.presetLibrary, "Beta"), nullptr);
    EXPECT_EQ (findUserPreset (fifth.presetLibrary, "Beta")->cutoff, 2000.0f);

    // The earlier instances keep their own lists until they scan again.
    EXPECT_EQ (sortedUserPresetNames (first.presetLibrary), juce::StringArray ({ "Alpha", "Beta", "Delta", "Gamma" }));
    second.presetLibrary.scanUserPresets();
    EXPECT_EQ (sortedUserPresetNames (second.presetLibrary), sortedUserPresetNames (third.presetLibrary));
}

TEST_F (SharedPresetScan, AnotherFolderIsScannedForItself)
{
    writePreset ("Here", 1000.0f);
    NimbrelAudioProcessor here;
    EXPECT_EQ (sortedUserPresetNames (here.presetLibrary), juce::StringArray ({ "Here" }));

    {
        ScopedTempHome elsewhere;
        writePreset ("There", 2000.0f);
        NimbrelAudioProcessor there;
        EXPECT_EQ (sortedUserPresetNames (there.presetLibrary), juce::StringArray ({ "There" }));
    }

    NimbrelAudioProcessor again;
    EXPECT_EQ (sortedUserPresetNames (again.presetLibrary), juce::StringArray ({ "Here" }));
    EXPECT_TRUE (sortedUserPresetNames (PresetLibrary ({})).isEmpty()) << "a library without a folder reads nothing";
}

TEST_F (SharedPresetScan, LibrariesScanningAtOnceEachSeeTheWholeFolder)
{
    for (int i = 0; i < 40; ++i)
        writePreset ("Preset " + juce::String (i), 100.0f + (float) i);

    juce::StringArray expected;
    for (int i = 0; i < 40; ++i)
        expected.add ("Preset " + juce::String (i));
    expected.sort (false);

    // Hosts may create instances on threads of their own.
    constexpr int numThreads = 4;
    std::vector<juce::StringArray> seen ((size_t) numThreads * 5);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int round = 0; round < 5; ++round)
                {
                    PresetLibrary library (folder());
                    library.scanUserPresets();
                    seen[(size_t) (t * 5 + round)] = sortedUserPresetNames (library);
                }
            });

    for (auto& thread : threads)
        thread.join();

    for (const auto& names : seen)
        EXPECT_EQ (names, expected);
}

TEST_F (SharedPresetScan, ALinkIsFollowedAnewEveryTime)
{
    // A link's target lives elsewhere: nothing in the presets folder tells when it changes.
    const auto elsewhere = home.getFolder().getChildFile ("elsewhere.qvpreset");
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(),
                          folder().getChildFile ("Linked.qvpreset").getFullPathName().toRawUTF8()),
               0);
    writePreset ("Plain", 1000.0f);

    NimbrelAudioProcessor before;
    EXPECT_EQ (sortedUserPresetNames (before.presetLibrary), juce::StringArray ({ "Plain" }));

    PresetRecord linked;
    linked.name = "Linked";
    linked.cutoff = 1500.0f;
    ASSERT_TRUE (PresetFile::writePresetFile (linked, elsewhere));

    NimbrelAudioProcessor after;
    EXPECT_EQ (sortedUserPresetNames (after.presetLibrary), juce::StringArray ({ "Linked", "Plain" }));

    linked.cutoff = 2500.0f;
    ASSERT_TRUE (PresetFile::writePresetFile (linked, elsewhere));

    NimbrelAudioProcessor later;
    ASSERT_NE (findUserPreset (later.presetLibrary, "Linked"), nullptr);
    EXPECT_EQ (findUserPreset (later.presetLibrary, "Linked")->cutoff, 2500.0f);
}
