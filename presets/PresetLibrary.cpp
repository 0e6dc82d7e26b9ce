#include "presets/PresetLibrary.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFile.h"
#include "presets/SafeFileIo.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
const juce::String allPadsCategory { "All Pads" };
const juce::String favouritesCategory { "Favourites" };
const juce::String userCategory { "User" };

std::atomic<juce::int64> stampSettleTime { 2000000000 };

/** The presets folder as the last scan of the process read it, shared by every library that
    scans that folder: a host that creates many instances reads each file once, and later
    scans read only the files that are new or changed. A file is taken from here only while
    it has the stamp it was read with (place, size, modification and change times); a file
    gone from the folder goes from here too. Looking at every file's stamp is most of a scan
    of many files, so while the kernel reports no change in the folder since the last scan,
    and every file there is one whose changes it would report, the last scan stands.

    Scans run where instances are created (any thread but the audio thread, which never
    scans): they take turns under the lock. */
class SharedFolderScan
{
public:
    static SharedFolderScan& get()
    {
        static SharedFolderScan scan;
        return scan;
    }

    std::vector<PresetRecord> scan (const juce::File& folder)
    {
        const std::lock_guard<std::mutex> heldWhileScanning (lock);

        if (folder.getFullPathName() != folderPath)
        {
            files.clear();
            listed.clear();
            folderPath = folder.getFullPathName();
            folderWatch.stop();
            everyFileWatched = false;
        }

        // Nothing in the folder changed since the last scan, and every file is one whose
        // changes the folder's notifications show and whose stamp is trusted: the last scan
        // still holds, in the folder's own order.
        if (folderWatch.isWatching() && folderWatch.unchangedSinceLastAsked() && everyFileWatched)
        {
            std::vector<PresetRecord> presets;
            presets.reserve (listed.size());
            for (const auto* file : listed)
                presets.push_back (*file->preset);
            return presets;
        }

        // Watched from before the listing, so what changes during it is seen next time.
        if (! folderWatch.isWatching())
            folderWatch.watch (folder);
        else
            folderWatch.unchangedSinceLastAsked();

        // A file stamped shortly before it was read could be written again within the same
        // tick of the file system's clock, size and all, and still carry the same stamp: only
        // a file whose times lie well before its reading is trusted to be what was read.
        const auto readAt = SafeFileIo::fileClockNow();
        const auto trustedBefore = readAt - stampSettleTime.load();
        ++generation;

        std::vector<PresetRecord> presets;
        presets.reserve (files.size());
        listed.clear();
        everyFileWatched = true;

        // Every name the folder lists is counted, and every file kept (read now or before).
        size_t namesListed = 0, filesKept = 0;

        auto keep = [&] (ReadFile& file)
        {
            ++filesKept;
            file.generation = generation;
            everyFileWatched = everyFileWatched && file.trusted && file.stamp.soleName;
            if (file.preset)
            {
                presets.push_back (*file.preset);
                listed.push_back (&file);
            }
        };

        // Found by the first call, used by the second on the same name.
        ReadFile* known = nullptr;

        SafeFileIo::visitRegularFilesIn (
            folder, ".qvpreset",
            [&] (std::string_view fileName)
            {
                ++namesListed;
                const auto found = files.find (std::string (fileName));
                known = found != files.end() && found->second.trusted ? &found->second : nullptr;
                return known != nullptr;
            },
            [&] (std::string_view, const SafeFileIo::FileStamp& stamp)
            {
                if (known->stamp != stamp)
                    return false;

                keep (*known);
                return true;
            },
            [&] (std::string_view fileName, const SafeFileIo::FileStamp& stamp, const juce::MemoryBlock& content)
            {
                auto& file = files[std::string (fileName)];
                file.stamp = stamp;
                file.trusted = stamp.modified < trustedBefore && stamp.changed < trustedBefore;
                const auto name = juce::String::fromUTF8 (fileName.data(), (int) fileName.size());
                file.preset = PresetFile::presetFromFileContent (name, content.getData(), content.getSize());
                keep (file);
            });

        // A name left out (a link leading nowhere, a file that could not be read) could turn
        // into a preset without a notification of this folder: the next scan looks again.
        everyFileWatched = everyFileWatched && namesListed == filesKept;

        // What this scan did not see is gone (or no longer readable).
        for (auto it = files.begin(); it != files.end();)
            it = it->second.generation == generation ? std::next (it) : files.erase (it);

        return presets;
    }

private:
    SharedFolderScan() = default;

    struct ReadFile
    {
        SafeFileIo::FileStamp stamp;
        bool trusted = false;
        juce::uint64 generation = 0;
        std::optional<PresetRecord> preset; // nothing for a file the reader refused
    };

    std::mutex lock;
    juce::String folderPath;
    std::unordered_map<std::string, ReadFile> files; // its elements stay where they are
    std::vector<const ReadFile*> listed;              // the presets of the last scan, in its order
    juce::uint64 generation = 0;

    SafeFileIo::FolderWatch folderWatch;
    bool everyFileWatched = false; // by the watch, each file trusted: nothing to look at again
};
} // namespace

PresetLibrary::PresetLibrary (juce::File presetFolder) : folder (std::move (presetFolder))
{
}

juce::StringArray PresetLibrary::getCategories()
{
    buildFactoryPresets();

    juce::StringArray categories { allPadsCategory, favouritesCategory, userCategory };

    for (const auto& preset : factoryPresets)
        categories.addIfNotAlreadyThere (preset.category);

    for (const auto& preset : userPresets)
        categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

juce::StringArray PresetLibrary::getPresetNamesForCategory (const juce::String& category)
{
    buildFactoryPresets();

    const auto wantsAll = category == allPadsCategory;
    const auto wantsFavourites = category == favouritesCategory;
    const auto wantsUser = category == userCategory;

    juce::StringArray favouriteNames, otherNames;

    auto consider = [&] (const PresetRecord& preset, bool isFactory)
    {
        const auto favourite = isFavourite (preset.name, isFactory);
        const auto matches = wantsAll || (wantsUser && ! isFactory) || category == preset.category;
        const auto listed = wantsFavourites ? favourite : matches;

        if (listed)
            (favourite ? favouriteNames : otherNames).add (preset.name);
    };

    for (const auto& preset : factoryPresets)
        consider (preset, true);

    for (const auto& preset : userPresets)
        consider (preset, false);

    favouriteNames.addArray (otherNames);
    return favouriteNames;
}

int PresetLibrary::findPresetIndex (const juce::String& category, const juce::String& name)
{
    buildFactoryPresets();

    const auto anyList = category == allPadsCategory || category == favouritesCategory;

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[i];
        if (preset.name == name && (anyList || category == preset.category))
            return (int) i;
    }

    const auto numFactory = (int) factoryPresets.size();

    for (size_t j = 0; j < userPresets.size(); ++j)
    {
        const auto& preset = userPresets[j];
        if (preset.name == name && (anyList || category == userCategory || category == preset.category))
            return numFactory + (int) j;
    }

    return -1;
}

int PresetLibrary::getNumFactoryPresets()
{
    buildFactoryPresets();
    return (int) factoryPresets.size();
}

const PresetRecord* PresetLibrary::getPreset (int index)
{
    const auto numFactory = getNumFactoryPresets();

    if (index < 0 || index >= numFactory + (int) userPresets.size())
        return nullptr;

    return index < numFactory ? &factoryPresets[(size_t) index] : &userPresets[(size_t) (index - numFactory)];
}

juce::String PresetLibrary::makeFavouriteKey (const juce::String& name, bool isFactory)
{
    return (isFactory ? "F:" : "U:") + name;
}

bool PresetLibrary::isFavourite (const juce::String& name, bool isFactory) const
{
    return favourites.contains (makeFavouriteKey (name, isFactory), false);
}

//==============================================================================
juce::File PresetLibrary::getFavouritesFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Favourites.txt");
}

void PresetLibrary::loadFavourites()
{
    favourites.clear();

    const auto file = getFavouritesFile();
    if (! file.existsAsFile())
        return;

    if (const auto text = SafeFileIo::readUtf8TextFile (file))
    {
        favourites.addLines (*text);
        favourites.removeEmptyStrings (true);
        favourites.trim();
    }
}

bool PresetLibrary::saveFavourites()
{
    const auto file = getFavouritesFile();
    if (file == juce::File())
        return false;

    folder.createDirectory();

    // Through our own temporary file rather than File::replaceWithText, which asserts when
    // the folder cannot be written; here an unwritable file just keeps the list in memory.
    const auto text = favourites.joinIntoString ("\r\n");
    return SafeFileIo::replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void PresetLibrary::scanUserPresets()
{
    userPresets.clear();

    if (folder == juce::File())
        return;

    userPresets = SharedFolderScan::get().scan (folder);
}

void PresetLibrary::setStampSettleTime (juce::int64 nanoseconds) noexcept
{
    stampSettleTime = nanoseconds;
}

int PresetLibrary::storeUserPreset (const PresetRecord& preset)
{
    for (size_t i = 0; i < userPresets.size(); ++i)
    {
        if (userPresets[i].name == preset.name)
        {
            userPresets[i] = preset;
            return (int) i;
        }
    }

    userPresets.push_back (preset);
    return (int) userPresets.size() - 1;
}

bool PresetLibrary::toggleFavourite (const juce::String& name, bool isFactory)
{
    const auto key = makeFavouriteKey (name, isFactory);
    const bool wasFavourite = favourites.contains (key);

    if (wasFavourite)
        favourites.removeString (key);
    else
        favourites.add (key);

    // A favourite that could not be saved is not reported as made: the list keeps it in
    // memory for this instance only.
    const auto saved = saveFavourites();
    return ! wasFavourite && saved;
}
