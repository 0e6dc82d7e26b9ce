/*
 * Checks where the user preset folder lives and what the preset library reads from and writes to
 * it. It covers three things: the folder path derived from HOME, the favourites text file with its
 * line parsing and whole-file writes, and the scan that turns preset files directly inside the
 * folder into records. Each test works in a temporary home or folder, so the folder the static
 * getPresetFolder returns, and every file the library touches, belong to that test alone. Unusual
 * entries such as FIFOs, oversized sparse files and links to devices are made with POSIX calls to
 * show the reader refuses them.
 */
#include <gtest/gtest.h>

#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/PresetExpectations.h"
#include "support/TempFolder.h"
#include "support/TestHome.h"

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Builds the path the code under test is expected to use under a temporary home, so tests compare
// against a path they spell out instead of asking the code for it.
juce::File expectedPresetFolder (const ScopedTempHome& home)
{
    return home.getFolder().getChildFile (".config/Kestrune Audio/Nimbrel/Presets");
}

// Reads the file as raw bytes, so line endings come back exactly as written.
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
    // The folder two levels up must not exist yet, so the call below has to create several parent
    // folders and not just the last one.
    ASSERT_FALSE (expected.getParentDirectory().getParentDirectory().exists());

    // getPresetFolder is static and creates the folder as it resolves it, as the isDirectory check
    // after it shows.
    const auto folder = NimbrelAudioProcessor::getPresetFolder();
    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (PresetLibrary (folder).getFavouritesFile(), expected.getChildFile ("Favourites.txt"));

    // A new instance in a fresh home starts with no user presets and no favourites.
    ScopedTempHome freshHome;
    NimbrelAudioProcessor processor;
    processor.presetLibrary.loadFavourites();
    processor.presetLibrary.scanUserPresets();
    // Nothing here asks for the folder directly, yet it must exist under the second home after
    // constructing the processor and running its two library calls.
    EXPECT_TRUE (expectedPresetFolder (freshHome).isDirectory());
    EXPECT_TRUE (processor.presetLibrary.userPresets.empty());
    EXPECT_TRUE (processor.presetLibrary.favourites.isEmpty());
}

TEST (UserPresetLibrary, UnusableHomeMeansNoPresetsFolderAndCreatesNothing)
{
    // An empty HOME would put the folder at the root of the file system, a relative one
    // under whatever the working directory is (and JUCE asserts on it), "~" would resolve
    // through itself. Each means no presets folder: nothing is read, nothing created.
    ScopedTempHome home;
    // This is where an empty HOME would lead. Whether it existed beforehand is recorded, so the
    // check at the end only blames this test.
    const juce::File atRoot ("/.config/Kestrune Audio");
    const bool existedBefore = atRoot.exists();

    // The working directory is a fresh folder of its own, so whatever a relative path
    // would create shows up there.
    const auto workingFolder = home.getFolder().getChildFile ("working");
    ASSERT_TRUE (workingFolder.createDirectory());
    // Kept so it can be restored after the loop, since the working directory is process-wide and
    // later tests share it.
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());

    // Covers an empty value, relative paths with and without a slash or a dot prefix, and tilde
    // forms. Each gets its own ScopedEnvironmentVariable that goes out of scope at the end of the
    // iteration.
    for (const auto* unusable : { "", "relhome", "relhome/sub", "./here", "../up", "~", "~/x" })
    {
        SCOPED_TRACE (std::string ("HOME=") + unusable);
        ScopedEnvironmentVariable unusableHome ("HOME", unusable);
        // An unusable HOME resolves to the default-constructed File, and a library built on it has
        // no favourites file either.
        EXPECT_EQ (NimbrelAudioProcessor::getPresetFolder(), juce::File());
        EXPECT_EQ (PresetLibrary (NimbrelAudioProcessor::getPresetFolder()).getFavouritesFile(), juce::File());

        NimbrelAudioProcessor processor;
        processor.presetLibrary.loadFavourites();
        processor.presetLibrary.scanUserPresets();
        EXPECT_TRUE (processor.presetLibrary.userPresets.empty());

        // A favourite still changes in memory, but it could not be saved.
        EXPECT_FALSE (processor.toggleCurrentPresetFavourite());
        // The toggle reported false although the favourite is now on, so its result cannot be read
        // as the new favourite state alone.
        EXPECT_TRUE (processor.isCurrentPresetFavourite());

        // The first count skips hidden entries and the second counts only names starting with a
        // dot, so together they cover every entry, including a .config folder that a relative HOME
        // would create.
        EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                       + workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"),
                   0);
    }

    // Restored before the final checks so later tests run in the usual working directory.
    previousWorkingFolder.setAsCurrentWorkingDirectory();

    if (! existedBefore)
    {
        EXPECT_FALSE (atRoot.exists());
    }
    EXPECT_FALSE (juce::File ("/Favourites.txt").exists());
}

TEST (UserPresetLibrary, FavouritesFileIsParsedTrimmedAndWrittenWhole)
{
    ScopedTempFolder folder;
    const auto file = PresetLibrary (folder.getFolder()).getFavouritesFile();

    struct Case
    {
        const char* text;
        juce::StringArray expected;
    };

    // Cases cover CRLF, lone LF and lone CR line ends, blank and whitespace-only lines that are
    // dropped, spaces and tabs trimmed at both ends, duplicates kept in order, and an empty file
    // giving an empty list.
    const Case cases[] = {
        { "F:Glass Choir\r\n\r\n   \r\n U:My Pad \r\n", { "F:Glass Choir", "U:My Pad" } },
        { "F:A\nF:B\rF:C\r\nF:A", { "F:A", "F:B", "F:C", "F:A" } }, // every line end; duplicates stay
        { "\t U:Tabbed\t", { "U:Tabbed" } },
        { "", {} },
    };

    for (const auto& c : cases)
    {
        // A null lineEndings argument makes JUCE write the text unchanged; the default would turn
        // every line end into CRLF and hide the LF and CR cases.
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));
        // A fresh library per case, so nothing from the previous case's load remains in it.
        PresetLibrary library (folder.getFolder());
        library.loadFavourites();
        EXPECT_EQ (library.favourites, c.expected) << c.text;
    }

    PresetLibrary library (folder.getFolder());
    library.favourites = { "F:One", "U:Two" };
    library.saveFavourites();
    // Entries are joined with CRLF and the write replaces the whole file, so two entries give
    // exactly this text.
    EXPECT_EQ (fileText (file), "F:One\r\nU:Two"); // no line end after the last line

    library.favourites.clear();
    library.saveFavourites();
    EXPECT_TRUE (file.existsAsFile());
    // An empty list leaves an empty file in place rather than deleting it.
    EXPECT_EQ (file.getSize(), 0);

    // Leftover temporary files would show up beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (UserPresetLibrary, HostileFavouritesFilesLeaveTheListEmpty)
{
    ScopedTempFolder folder;
    PresetLibrary library (folder.getFolder());
    const auto file = library.getFavouritesFile();

    // Larger than the cap (sparse), a FIFO, a folder, a link to a device, invalid UTF-8.
    ASSERT_TRUE (file.replaceWithText ("F:Big"));
    // truncate extends the file to 50 MiB without writing data, giving a sparse file larger than
    // the cap at little disk cost.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 50 * 1024 * 1024), 0);
    // A stale entry is seeded, so the check shows that a refused load clears the list instead of
    // leaving earlier contents.
    library.favourites = { "F:Stale" };
    library.loadFavourites();
    EXPECT_TRUE (library.favourites.isEmpty());

    ASSERT_TRUE (file.deleteFile());
    // A FIFO with no writer blocks a plain open for reading until a writer appears; the load must
    // still return with an empty list.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    library.loadFavourites();
    EXPECT_TRUE (library.favourites.isEmpty());

    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    library.loadFavourites();
    EXPECT_TRUE (library.favourites.isEmpty());

    ASSERT_TRUE (file.deleteRecursively());
    // /dev/zero reads as an endless run of zero bytes; the true argument lets the link replace
    // whatever is at the path.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
    library.loadFavourites();
    EXPECT_TRUE (library.favourites.isEmpty());

    ASSERT_TRUE (file.deleteFile());
    // One valid line followed by bytes that are not valid UTF-8: the whole file is refused, not
    // just the bad line.
    const char invalid[] = "F:A\r\nF:\xff\xfe";
    ASSERT_TRUE (file.replaceWithData (invalid, sizeof (invalid) - 1));
    library.loadFavourites();
    EXPECT_TRUE (library.favourites.isEmpty());
}

TEST (UserPresetLibrary, ScanListsEveryReadablePresetFileDirectlyInTheFolder)
{
    ScopedTempFolder temp;
    const auto folder = temp.getFolder();

    // ASSERT_TRUE inside the lambda returns from the lambda only, so a failed write records a
    // failure and the test carries on.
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
    // Declares an external entity naming a local file; the preset must not be listed, so the
    // entity's contents never become a preset name.
    write ("entity.qvpreset", "<!DOCTYPE p [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><NIMBREL_PRESET name=\"&e;\"/>");
    write ("notes.txt", "<NIMBREL_PRESET name=\"Not A Preset File\"/>");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    write ("sub/deep.qvpreset", "<NIMBREL_PRESET name=\"Too Deep\"/>");
    ASSERT_TRUE (folder.getChildFile ("folder.qvpreset").createDirectory());
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.qvpreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.qvpreset"), true));
    write ("big.qvpreset", "<NIMBREL_PRESET name=\"Big\"/>");
    ASSERT_EQ (::truncate (folder.getChildFile ("big.qvpreset").getFullPathName().toRawUTF8(), 50 * 1024 * 1024), 0);

    PresetLibrary library (folder);
    library.scanUserPresets();

    // Five of the fourteen entries directly in the folder are listed: Alpha, both Twin files as
    // separate entries despite the shared name, and the two files without a usable name, listed as
    // Nameless Pad and Ethereal Horizons. Non-XML, empty, entity-declaring, wrong-extension,
    // nested, directory, FIFO, device-link and oversized entries are all left out.
    EXPECT_EQ (sortedUserPresetNames (library),
               juce::StringArray ({ "Alpha", "Ethereal Horizons", "Nameless Pad", "Twin", "Twin" }));

    // Files with an empty or missing category are expected to get User.
    for (const auto& preset : library.userPresets)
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
    library.scanUserPresets();
    EXPECT_EQ (library.userPresets.size(), 5u);
}

TEST (UserPresetLibrary, PresetWrittenByOneInstanceIsFoundByTheNextInstancesScan)
{
    ScopedTempHome home;

    PresetRecord record;
    record.name = "Shared \"Night\" & <Day>";
    record.category = "User";
    record.cutoff = 1234.5f;
    // Written through the static folder path before any processor exists. The name holds a quote,
    // an ampersand and angle brackets, so it must survive escaping in the file and parsing during
    // the scan.
    ASSERT_TRUE (PresetFile::writePresetFile (record, NimbrelAudioProcessor::getPresetFolder().getChildFile ("Shared.qvpreset")));

    NimbrelAudioProcessor processor;
    processor.presetLibrary.scanUserPresets();
    ASSERT_EQ (processor.presetLibrary.userPresets.size(), 1u);
    EXPECT_EQ (processor.presetLibrary.userPresets[0].name, record.name);
    EXPECT_EQ (processor.presetLibrary.userPresets[0].cutoff, 1234.5f);
}
