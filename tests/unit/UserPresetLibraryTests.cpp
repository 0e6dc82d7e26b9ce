#include <gtest/gtest.h>

#include "presets/PresetFile.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File expectedPresetFolder (const ScopedTempHome& home)
{
    return home.getFolder().getChildFile (".config/Kestrune Audio/Nimbrel/Presets");
}

/** Sets an environment variable for its lifetime. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = std::make_unique<std::string> (old);
        ::setenv (name, value, 1);
    }

    ~ScopedEnvironment()
    {
        if (previous != nullptr)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::unique_ptr<std::string> previous;
};

juce::StringArray sortedUserPresetNames (const NimbrelAudioProcessor& processor)
{
    juce::StringArray names;
    for (const auto& preset : processor.userPresets)
        names.add (preset.name);
    names.sort (false);
    return names;
}

juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString();
}
} // namespace

TEST (UserPresetLibrary, PresetFolderIsCreatedWithItsParentsInTheApplicationDataFolder)
{
    ScopedTempHome home;
    const auto expected = expectedPresetFolder (home);
    ASSERT_FALSE (expected.getParentDirectory().getParentDirectory().exists());

    const auto folder = NimbrelAudioProcessor::getPresetFolder();
    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (NimbrelAudioProcessor::getFavouritesFile(), expected.getChildFile ("Favourites.txt"));

    // A new instance in a fresh home starts with no user presets and no favourites.
    ScopedTempHome freshHome;
    NimbrelAudioProcessor processor;
    processor.loadFavourites();
    processor.scanUserPresets();
    EXPECT_TRUE (expectedPresetFolder (freshHome).isDirectory());
    EXPECT_TRUE (processor.userPresets.empty());
    EXPECT_TRUE (processor.favourites.isEmpty());
}

TEST (UserPresetLibrary, UnknownApplicationDataFolderCreatesNothingAtTheRoot)
{
    ScopedTempHome home;
    const juce::File atRoot ("/.config/Kestrune Audio");
    const bool existedBefore = atRoot.exists();

    ScopedEnvironment emptyHome ("HOME", "");
    EXPECT_EQ (NimbrelAudioProcessor::getPresetFolder(), juce::File());
    EXPECT_EQ (NimbrelAudioProcessor::getFavouritesFile(), juce::File());

    NimbrelAudioProcessor processor;
    processor.loadFavourites();
    processor.scanUserPresets();
    processor.favourites.add ("F:Kept in memory");
    processor.saveFavourites();

    EXPECT_TRUE (processor.userPresets.empty());
    EXPECT_EQ (processor.favourites.size(), 1);
    if (! existedBefore)
    {
        EXPECT_FALSE (atRoot.exists());
    }
    EXPECT_FALSE (juce::File ("/Favourites.txt").exists());
}

TEST (UserPresetLibrary, FavouritesFileIsParsedTrimmedAndWrittenWhole)
{
    ScopedTempHome home;
    const auto file = NimbrelAudioProcessor::getFavouritesFile();

    struct Case
    {
        const char* text;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "F:Glass Choir\r\n\r\n   \r\n U:My Pad \r\n", { "F:Glass Choir", "U:My Pad" } },
        { "F:A\nF:B\rF:C\r\nF:A", { "F:A", "F:B", "F:C", "F:A" } }, // every line end; duplicates stay
        { "\t U:Tabbed\t", { "U:Tabbed" } },
        { "", {} },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));
        NimbrelAudioProcessor processor;
        processor.loadFavourites();
        EXPECT_EQ (processor.favourites, c.expected) << c.text;
    }

    NimbrelAudioProcessor processor;
    processor.favourites = { "F:One", "U:Two" };
    processor.saveFavourites();
    EXPECT_EQ (fileText (file), "F:One\r\nU:Two"); // no line end after the last line

    processor.favourites.clear();
    processor.saveFavourites();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);

    // Leftover temporary files would show up beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (UserPresetLibrary, HostileFavouritesFilesLeaveTheListEmpty)
{
    ScopedTempHome home;
    const auto file = NimbrelAudioProcessor::getFavouritesFile();
    NimbrelAudioProcessor processor;

    // Larger than the cap (sparse), a FIFO, a folder, a link to a device, invalid UTF-8.
    ASSERT_TRUE (file.replaceWithText ("F:Big"));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 50 * 1024 * 1024), 0);
    processor.favourites = { "F:Stale" };
    processor.loadFavourites();
    EXPECT_TRUE (processor.favourites.isEmpty());

    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    processor.loadFavourites();
    EXPECT_TRUE (processor.favourites.isEmpty());

    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    processor.loadFavourites();
    EXPECT_TRUE (processor.favourites.isEmpty());

    ASSERT_TRUE (file.deleteRecursively());
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
    processor.loadFavourites();
    EXPECT_TRUE (processor.favourites.isEmpty());

    ASSERT_TRUE (file.deleteFile());
    const char invalid[] = "F:A\r\nF:\xff\xfe";
    ASSERT_TRUE (file.replaceWithData (invalid, sizeof (invalid) - 1));
    processor.loadFavourites();
    EXPECT_TRUE (processor.favourites.isEmpty());
}

TEST (UserPresetLibrary, ScanListsEveryReadablePresetFileDirectlyInTheFolder)
{
    ScopedTempHome home;
    const auto folder = NimbrelAudioProcessor::getPresetFolder();

    auto write = [&folder] (const char* fileName, const char* text) {
        ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText (text));
    };

    write ("a.qvpreset", "<NIMBREL_PRESET name=\"Alpha\" category=\"Keys\" cutoff=\"800\"/>");
    write ("twin-1.qvpreset", "<NIMBREL_PRESET name=\"Twin\"/>");
    write ("twin-2.qvpreset", "<NIMBREL_PRESET name=\"Twin\"/>");
    write ("Nameless Pad.qvpreset", "<NIMBREL_PRESET name=\"\" category=\"\"/>");
    write ("no-name.qvpreset", "<NIMBREL_PRESET cutoff=\"500\"/>");
    write ("junk.qvpreset", "this is no XML");
    write ("empty.qvpreset", "");
    write ("entity.qvpreset", "<!DOCTYPE p [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><NIMBREL_PRESET name=\"&e;\"/>");
    write ("notes.txt", "<NIMBREL_PRESET name=\"Not A Preset File\"/>");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    write ("sub/deep.qvpreset", "<NIMBREL_PRESET name=\"Too Deep\"/>");
    ASSERT_TRUE (folder.getChildFile ("folder.qvpreset").createDirectory());
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.qvpreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.qvpreset"), true));
    write ("big.qvpreset", "<NIMBREL_PRESET name=\"Big\"/>");
    ASSERT_EQ (::truncate (folder.getChildFile ("big.qvpreset").getFullPathName().toRawUTF8(), 50 * 1024 * 1024), 0);

    NimbrelAudioProcessor processor;
    processor.scanUserPresets();

    EXPECT_EQ (sortedUserPresetNames (processor),
               juce::StringArray ({ "Alpha", "Ethereal Horizons", "Nameless Pad", "Twin", "Twin" }));

    for (const auto& preset : processor.userPresets)
    {
        if (preset.name == "Alpha")
        {
            EXPECT_EQ (preset.category, "Keys");
            EXPECT_EQ (preset.cutoff, 800.0f);
        }
        else if (preset.name == "Nameless Pad" || preset.name == "Ethereal Horizons")
        {
            EXPECT_EQ (preset.category, "User");
        }
    }

    // Scanning again replaces the list rather than adding to it.
    processor.scanUserPresets();
    EXPECT_EQ (processor.userPresets.size(), 5u);
}

TEST (UserPresetLibrary, PresetWrittenByOneInstanceIsFoundByTheNextInstancesScan)
{
    ScopedTempHome home;

    PresetRecord record;
    record.name = "Shared \"Night\" & <Day>";
    record.category = "User";
    record.cutoff = 1234.5f;
    ASSERT_TRUE (PresetFile::writePresetFile (record, NimbrelAudioProcessor::getPresetFolder().getChildFile ("Shared.qvpreset")));

    NimbrelAudioProcessor processor;
    processor.scanUserPresets();
    ASSERT_EQ (processor.userPresets.size(), 1u);
    EXPECT_EQ (processor.userPresets[0].name, record.name);
    EXPECT_EQ (processor.userPresets[0].cutoff, 1234.5f);
}
