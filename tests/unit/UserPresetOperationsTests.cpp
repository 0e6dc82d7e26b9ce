/*
 * Exercises what a processor does with user presets: toggling favourites and writing the
 * favourites file, saving the current patch under a chosen file name, and importing a preset file
 * from anywhere. It also checks that each of these leaves the state unchanged when it fails. The
 * fixture builds a temporary home before its processor, so every preset folder path resolves
 * inside it, and LibrarySnapshot records the fields a failed operation must leave alone. The later
 * tests import files with extreme values and play a held chord through playChord, which counts
 * non-finite samples and tracks the peak, to show such files still render in range.
 */
#include <gtest/gtest.h>

#include <functional>

#include "presets/PresetKeys.h"
#include "presets/PresetFile.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace
{
juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString();
}

/** What a failed operation must leave as it was. */
struct LibrarySnapshot
{
    // Keeps the number of user presets but not their contents, along with the current preset's
    // index, factory flag, name and category, two patch values and the favourites list.
    explicit LibrarySnapshot (const NimbrelAudioProcessor& p)
        : index (p.currentPresetIndex), isFactory (p.currentPresetIsFactory), name (p.currentPresetName),
          category (p.currentPresetCategory), patchName (p.currentPatch.name), cutoff (p.currentPatch.cutoff),
          voiceVariation (p.currentPatch.voiceVariation), userPresetCount (p.presetLibrary.userPresets.size()),
          favourites (p.presetLibrary.favourites)
    {
    }

    // Floats are compared exactly, since an unchanged field holds the very same value.
    bool operator== (const LibrarySnapshot& o) const
    {
        return index == o.index && isFactory == o.isFactory && name == o.name && category == o.category
               && patchName == o.patchName && cutoff == o.cutoff && voiceVariation == o.voiceVariation
               && userPresetCount == o.userPresetCount && favourites == o.favourites;
    }

    int index;
    bool isFactory;
    juce::String name, category, patchName;
    float cutoff, voiceVariation;
    size_t userPresetCount;
    juce::StringArray favourites;
};

class UserPresetOperations : public ::testing::Test
{
protected:
    // Resolved on each call from the current HOME, which is the fixture's temporary home while the
    // test runs.
    juce::File presetFolder() const { return NimbrelAudioProcessor::getPresetFolder(); }

    int factoryCount() { return processor.getNumFactoryPresets(); }

    /** Every entry of the presets folder, sorted and joined. */
    juce::String presetFolderEntries() const
    {
        juce::StringArray names;
        // Not recursive, and without ignoreHiddenFiles, so a leftover dot-named temporary file
        // would show in the list.
        for (const auto& f : presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (true);
        return names.joinIntoString (", ");
    }

    // Declared before processor, so the temporary home exists when the processor is constructed
    // and outlives it when the fixture is torn down.
    ScopedTempHome home;
    NimbrelAudioProcessor processor;
};
} // namespace

TEST_F (UserPresetOperations, TogglingTwiceRestoresTheListAndRewritesTheFile)
{
    const auto favouritesFile = PresetLibrary (NimbrelAudioProcessor::getPresetFolder()).getFavouritesFile();
    processor.presetLibrary.favourites = { "U:Someone Else" };
    // A factory preset's favourite key is F: plus its name; the start-up preset is asserted to be
    // a factory one so this key applies.
    const auto key = "F:" + processor.currentPresetName;
    ASSERT_TRUE (processor.currentPresetIsFactory);

    // Adding appends after the existing entry and rewrites the whole file in list order, joined
    // with CRLF.
    EXPECT_TRUE (processor.toggleCurrentPresetFavourite());
    EXPECT_EQ (processor.presetLibrary.favourites, juce::StringArray ("U:Someone Else", key));
    EXPECT_EQ (fileText (favouritesFile), "U:Someone Else\r\n" + key);

    // Removing returns false and leaves the other entry alone in the file.
    EXPECT_FALSE (processor.toggleCurrentPresetFavourite());
    EXPECT_EQ (processor.presetLibrary.favourites, juce::StringArray ({ "U:Someone Else" }));
    EXPECT_EQ (fileText (favouritesFile), "U:Someone Else");

    // A key held twice goes in one toggle.
    processor.presetLibrary.favourites = juce::StringArray (key, "U:Someone Else", key);
    // Every copy of the key is removed, not just the first.
    EXPECT_FALSE (processor.toggleCurrentPresetFavourite());
    EXPECT_EQ (processor.presetLibrary.favourites, juce::StringArray ({ "U:Someone Else" }));

    // A new instance reads back what the last toggle wrote.
    EXPECT_TRUE (processor.toggleCurrentPresetFavourite());
    // The last toggle added the key back, so the new instance must read both entries from the
    // file.
    NimbrelAudioProcessor next;
    next.presetLibrary.loadFavourites();
    EXPECT_EQ (next.presetLibrary.favourites, processor.presetLibrary.favourites);
    EXPECT_TRUE (next.isFavourite (processor.currentPresetName, true));
}

TEST_F (UserPresetOperations, GeneratedPresetIsToggledAsAUserKey)
{
    // A record applied directly is not a factory preset, so its key takes the U: prefix with the
    // name as given.
    PresetRecord generated;
    generated.name = "Inspired 7";
    processor.applyPreset (generated);
    ASSERT_FALSE (processor.currentPresetIsFactory);

    EXPECT_TRUE (processor.toggleCurrentPresetFavourite());
    EXPECT_EQ (processor.presetLibrary.favourites, juce::StringArray ({ "U:Inspired 7" }));
}

TEST_F (UserPresetOperations, SavingTwiceUnderOneNameKeepsOneEntry)
{
    // User presets are indexed after all factory presets: the first saved one takes index f, the
    // second f + 1.
    const auto f = factoryCount();

    // The chosen file has no extension; the save adds .qvpreset, as the folder listing at the end
    // shows.
    ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile ("Pad"), "Pad", "User"));
    ASSERT_EQ (processor.presetLibrary.userPresets.size(), 1u);
    EXPECT_EQ (processor.currentPresetIndex, f);
    EXPECT_FALSE (processor.currentPresetIsFactory);
    EXPECT_EQ (processor.currentPresetName, "Pad");
    EXPECT_EQ (processor.currentPresetCategory, "User");
    EXPECT_EQ (processor.currentPatch.name, "Pad");

    ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile ("Other"), "Other", "Keys"));
    EXPECT_EQ (processor.currentPresetIndex, f + 1);

    // The second save of "Pad" replaces the first, in its place, and rewrites the file.
    processor.setFloatParameter ("cutoff", 1500.0f);
    // Copies the parameter change into currentPatch, which is what the save below is checked
    // against; without it the entry would keep the earlier cutoff.
    processor.updatePatchFromParameters();
    // Same name again: the entry at index 0 is replaced in place and the current index goes back
    // to f, while Other stays second.
    ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile ("Pad.qvpreset"), "Pad", "User"));
    ASSERT_EQ (processor.presetLibrary.userPresets.size(), 2u);
    EXPECT_EQ (processor.currentPresetIndex, f);
    EXPECT_EQ (processor.presetLibrary.userPresets[0].name, "Pad");
    EXPECT_EQ (processor.presetLibrary.userPresets[0].cutoff, 1500.0f);
    EXPECT_EQ (processor.presetLibrary.userPresets[1].name, "Other");

    // Read back from disk, so the rewrite itself is checked and not only the in-memory entry.
    const auto reread = PresetFile::readPresetFile (presetFolder().getChildFile ("Pad.qvpreset"));
    ASSERT_TRUE (reread.has_value());
    EXPECT_EQ (reread->cutoff, 1500.0f);

    // Only the two preset files: no temporary file is left behind.
    EXPECT_EQ (presetFolderEntries(), "Other.qvpreset, Pad.qvpreset");
}

TEST_F (UserPresetOperations, SavedFileNamesAndDefaultNames)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };

    // Any extension other than .qvpreset, matched regardless of case, is replaced by it. Pad.txt
    // becomes Pad.qvpreset and A.B becomes A.qvpreset, while Loud.QVPRESET keeps its own spelling.
    const Case cases[] = {
        { "Pad", "Pad.qvpreset" },
        { "Pad.txt", "Pad.qvpreset" },
        { "Loud.QVPRESET", "Loud.QVPRESET" },
        { "A.B", "A.qvpreset" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile (c.chosen), "N", "User")) << c.chosen;
        EXPECT_TRUE (presetFolder().getChildFile (c.written).existsAsFile()) << c.chosen;
    }

    // The file names as chosen are not created alongside.
    EXPECT_FALSE (presetFolder().getChildFile ("Pad.txt").exists());
    EXPECT_FALSE (presetFolder().getChildFile ("A.B").exists());

    // An empty name and category fall back to User Drift and User.
    ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile ("Unnamed"), "", ""));
    EXPECT_EQ (processor.currentPresetName, "User Drift");
    EXPECT_EQ (processor.currentPresetCategory, "User");

    // A name taken from a file name may hold a line break; the preset keeps it on one line.
    ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile ("Two"), "Two\nLines", "Cat\rX"));
    // Each line break character becomes a single space: "Two\nLines" gives "Two Lines" and
    // "Cat\rX" gives "Cat X".
    EXPECT_EQ (processor.currentPresetName, "Two Lines");
    EXPECT_EQ (processor.currentPresetCategory, "Cat X");
}

TEST_F (UserPresetOperations, FailedSaveChangesNothing)
{
    ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile ("Kept"), "Kept", "User"));
    // Taken after one good save, so the snapshot holds one user preset that is also the current
    // preset.
    const LibrarySnapshot before (processor);
    const auto keptText = fileText (presetFolder().getChildFile ("Kept.qvpreset"));

    // Tests run as root, so permissions cannot refuse a write: a plain file where a folder
    // should be can, and so can a folder where the preset file should be.
    const auto blocker = presetFolder().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    ASSERT_TRUE (presetFolder().getChildFile ("Taken.qvpreset").createDirectory());

    // Targets are a path under a plain file, a two-level path under it, a path that is a
    // directory, and the empty File. Each save must fail without touching library state.
    const juce::File unwritable[] = { blocker.getChildFile ("Pad.qvpreset"), blocker.getChildFile ("sub/Pad"),
                                      presetFolder().getChildFile ("Taken.qvpreset"), juce::File() };

    for (const auto& target : unwritable)
    {
        EXPECT_FALSE (processor.saveUserPreset (target, "Kept", "User")) << target.getFullPathName();
        EXPECT_TRUE (LibrarySnapshot (processor) == before) << target.getFullPathName();
    }

    // The existing preset file keeps its exact text, so failed saves under the same preset name
    // did not overwrite it.
    EXPECT_EQ (fileText (presetFolder().getChildFile ("Kept.qvpreset")), keptText);
    // No temporary or partial file is left in the folder by any of the failures.
    EXPECT_EQ (presetFolderEntries(), "blocker, Kept.qvpreset, Taken.qvpreset");
    // The empty File must not turn into a file at the root made by appending the extension.
    EXPECT_FALSE (juce::File ("/.qvpreset").exists());
}

TEST_F (UserPresetOperations, SavedPresetIsFoundByANewInstancesScan)
{
    processor.setFloatParameter ("cutoff", 2100.0f);
    processor.updatePatchFromParameters();
    // The name has a space and no extension; the new instance must find it as Shared Pad under
    // User with the changed cutoff.
    ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile ("Shared Pad"), "Shared Pad", "User"));

    NimbrelAudioProcessor next;
    next.presetLibrary.scanUserPresets();
    ASSERT_EQ (next.presetLibrary.userPresets.size(), 1u);
    EXPECT_EQ (next.presetLibrary.userPresets[0].name, "Shared Pad");
    EXPECT_EQ (next.presetLibrary.userPresets[0].category, "User");
    EXPECT_EQ (next.presetLibrary.userPresets[0].cutoff, 2100.0f);
    EXPECT_TRUE (next.getPresetNamesForCategory ("User").contains ("Shared Pad"));
}

TEST_F (UserPresetOperations, ImportAppliesTheFileWithoutCopyingIt)
{
    const auto elsewhere = home.getFolder().getChildFile ("Downloads/Imported.qvpreset");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    // The root element is not NIMBREL_PRESET, yet the import still reads its attributes; the file
    // lies outside the preset folder.
    ASSERT_TRUE (elsewhere.replaceWithText ("<Anything name=\"Imported\" category=\"Keys\" voiceVariation=\"0.5\" cutoff=\"900\"/>"));

    // The imported preset joins the user list and becomes current at index f, the first user slot.
    const auto f = factoryCount();
    ASSERT_TRUE (processor.importPresetFile (elsewhere));
    ASSERT_EQ (processor.presetLibrary.userPresets.size(), 1u);
    EXPECT_EQ (processor.currentPresetIndex, f);
    EXPECT_FALSE (processor.currentPresetIsFactory);
    EXPECT_EQ (processor.currentPresetName, "Imported");
    EXPECT_EQ (processor.currentPresetCategory, "Keys");
    EXPECT_EQ (processor.currentPatch.voiceVariation, 0.5f);
    EXPECT_EQ (processor.currentPatch.cutoff, 900.0f);

    // Importing a file of the same name again replaces the entry.
    ASSERT_TRUE (elsewhere.replaceWithText ("<NIMBREL_PRESET name=\"Imported\" cutoff=\"950\"/>"));
    // The rewritten file has no category, so the replaced entry falls back to User instead of
    // keeping Keys.
    ASSERT_TRUE (processor.importPresetFile (elsewhere));
    ASSERT_EQ (processor.presetLibrary.userPresets.size(), 1u);
    EXPECT_EQ (processor.presetLibrary.userPresets[0].cutoff, 950.0f);
    EXPECT_EQ (processor.currentPresetCategory, "User");

    // The import did not copy the file into the preset folder, so a fresh scan finds nothing.
    NimbrelAudioProcessor next;
    next.presetLibrary.scanUserPresets();
    EXPECT_TRUE (next.presetLibrary.userPresets.empty());
}

TEST_F (UserPresetOperations, RefusedImportsChangeNothing)
{
    const auto folder = home.getFolder();
    ASSERT_TRUE (folder.getChildFile ("junk.qvpreset").replaceWithText ("not XML"));
    ASSERT_TRUE (folder.getChildFile ("entity.qvpreset").replaceWithText ("<!DOCTYPE p [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><p name=\"&e;\"/>"));
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.qvpreset").getFullPathName().toRawUTF8(), 0600), 0);

    const LibrarySnapshot before (processor);
    // The empty File, a missing file, a directory, non-XML text, a document declaring an external
    // entity, a FIFO and a device: each is refused with the snapshot unchanged.
    const juce::File refused[] = { juce::File(), folder.getChildFile ("missing.qvpreset"), folder,
                                   folder.getChildFile ("junk.qvpreset"), folder.getChildFile ("entity.qvpreset"),
                                   folder.getChildFile ("pipe.qvpreset"), juce::File ("/dev/zero") };

    for (const auto& file : refused)
    {
        EXPECT_FALSE (processor.importPresetFile (file)) << file.getFullPathName();
        EXPECT_TRUE (LibrarySnapshot (processor) == before) << file.getFullPathName();
    }
}

namespace
{
// Non-finite samples are counted separately, so a NaN never reaches the peak through std::max.
struct ChordResult
{
    int nonFiniteSamples = 0;
    float peak = 0.0f;
};

/** Holds a four-note chord for about half a second, then releases it. */
ChordResult playChord (NimbrelAudioProcessor& instrument, int blockSize)
{
    ChordResult result;
    // One stereo buffer serves every block; the caller must already have prepared the processor
    // for this block size.
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Notes go on in block 0 and off in block 45. At 512 samples and 48 kHz the chord is held for
    // 23040 samples, 0.48 s, then released for 7680 more.
    for (int block = 0; block < 60; ++block)
    {
        juce::MidiBuffer midi;
        for (const int note : { 48, 55, 60, 64 })
        {
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (block == 45)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        }

        instrument.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (ch, i);
                if (std::isfinite (sample))
                    result.peak = std::max (result.peak, std::abs (sample));
                else
                    ++result.nonFiniteSamples;
            }
        }
    }

    return result;
}
} // namespace

TEST_F (UserPresetOperations, ExtremeValuesInEveryKeyStillPlayAChordCleanly)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // The same chord on the start-up preset is audible, so silence below is no false pass.
    processor.prepareToPlay (rate, blockSize);
    // The reference runs on the fixture's processor before any file is imported, so it plays the
    // start-up preset.
    const auto reference = playChord (processor, blockSize);
    EXPECT_EQ (reference.nonFiniteSamples, 0);
    EXPECT_GT (reference.peak, 1.0e-3f);

    // Every key of an otherwise valid file at an extreme: parameters clamp theirs, the
    // settings without a parameter reach the engine as they are.
    const char* const extremes[] = { "1e30", "-1e30", "0", "3000000000", "-3000000000" };

    // Values beyond a float's usable range and beyond a 32-bit int: 3000000000 is above 2147483647
    // and -3000000000 below the minimum, while 0 covers the lower edge.
    for (const auto* value : extremes)
    {
        juce::String text ("<NIMBREL_PRESET name=\"Extreme\" category=\"User\"");
// NIMBREL_PRESET_FILE_SETTINGS calls the given macro once per key with its kind and name. This one
// stringizes the key, so for cutoff and 1e30 it appends the attribute cutoff="1e30".
#define NIMBREL_EXTREME_KEY(kind, key) text << " " #key "=\"" << value << "\"";
        NIMBREL_PRESET_FILE_SETTINGS (NIMBREL_EXTREME_KEY)
#undef NIMBREL_EXTREME_KEY
        text << "/>";

        const auto file = home.getFolder().getChildFile ("Extreme.qvpreset");
        ASSERT_TRUE (file.replaceWithText (text));

        // A new instance per value, prepared before the import, so no earlier extreme carries
        // over.
        NimbrelAudioProcessor instrument;
        instrument.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (instrument.importPresetFile (file)) << value;

        EXPECT_EQ (playChord (instrument, blockSize).nonFiniteSamples, 0) << "every key at " << value;
    }
}

TEST_F (UserPresetOperations, HugeGainInAFileNeverPlaysAboveFullScale)
{
    // The gain parameter clamps the record's gain; the output follower must start from the
    // clamped value too, or it spends about a second coming down from the file's.
    constexpr int blockSize = 512;

    for (const auto* gain : { "1e30", "-1e30", "3000000000" })
    {
        const auto file = home.getFolder().getChildFile ("Loud.qvpreset");
        // A short attack lets the chord reach full level well within the hold; the gain attribute
        // is the only extreme value.
        ASSERT_TRUE (file.replaceWithText (juce::String ("<NIMBREL_PRESET name=\"Loud\" attack=\"0.01\" gain=\"") + gain + "\"/>"));

        NimbrelAudioProcessor instrument;
        instrument.prepareToPlay (48000.0, blockSize);
        ASSERT_TRUE (instrument.importPresetFile (file));

        const auto result = playChord (instrument, blockSize);
        EXPECT_EQ (result.nonFiniteSamples, 0) << gain;
        EXPECT_LE (result.peak, 2.0f) << gain;
    }
}

TEST_F (UserPresetOperations, UnwritableFavouritesKeepTheChangeInMemoryAndSaySo)
{
    // Tests run as root, who may write anywhere: what is in the way is a plain file where
    // the presets folder should be, or a folder where the favourites file should be.
    struct Case
    {
        const char* name;
        std::function<juce::File (const juce::File& presets)> block;
    };

    const Case cases[] = {
        { "file in place of the folder", [] (const juce::File& presets)
          {
              // Removes the real folder and puts a plain file at its path, so neither the folder
              // nor the favourites file inside it can be created.
              presets.deleteRecursively();
              presets.replaceWithText ("in the way");
              return presets;
          } },
        { "folder in place of the file", [] (const juce::File& presets)
          {
              // The favourites path becomes a directory with a file in it, so writing the
              // favourites file there cannot succeed.
              const auto file = PresetLibrary (presets).getFavouritesFile();
              file.createDirectory();
              file.getChildFile ("inside").replaceWithText ("in the way");
              return file;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.presetLibrary.favourites.clear();
        // The obstacle is returned so it can be checked and removed once the case is done.
        const auto obstacle = c.block (presetFolder());

        const auto key = "F:" + processor.currentPresetName;
        // Saving fails, so the toggle returns false, yet the key is in the list and the preset
        // reads as a favourite.
        EXPECT_FALSE (processor.toggleCurrentPresetFavourite());
        EXPECT_EQ (processor.presetLibrary.favourites, juce::StringArray (key));
        EXPECT_TRUE (processor.isCurrentPresetFavourite());

        // The second toggle removes the key in memory and also returns false.
        EXPECT_FALSE (processor.toggleCurrentPresetFavourite());
        EXPECT_TRUE (processor.presetLibrary.favourites.isEmpty());

        // The obstacle is as it was, and no temporary file is left beside it.
        EXPECT_TRUE (obstacle.isDirectory() ? obstacle.getChildFile ("inside").existsAsFile()
                                            : fileText (obstacle) == "in the way");
        // A file matching .*.part beside the obstacle would be a temporary file left from the
        // failed write.
        EXPECT_EQ (obstacle.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".*.part"), 0);

        // Removed so the next case starts from a path the preset folder can be created at again.
        obstacle.deleteRecursively();
    }
}
