#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

/** File access for files that come from outside (preset files, the favourites file).

    Reading never trusts a path: only a regular file is opened (a FIFO, a device or a
    folder is refused before it is opened, so nothing can block or stream forever), at
    most a fixed number of bytes is read whatever size the file reports, and a larger
    file is refused as a whole. Writing goes through a temporary file beside the target
    that replaces the target only once it is complete.
*/
namespace SafeFileIo
{
/** Real presets and favourites lists are a few KB; anything past this is refused. */
constexpr std::size_t maxFileBytes = 1u << 20;

/** The whole content of a regular file of at most maxBytes, or nothing. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes = maxFileBytes);

/** The bytes as text when they are valid UTF-8 without NUL characters (an optional
    byte-order mark is dropped), else nothing. */
std::optional<juce::String> decodeUtf8 (const void* data, std::size_t size);

/** Every regular file directly in folder whose name ends with suffix (letter case counts),
    in the order the folder lists them, read as readRegularFile reads: use is called with
    each file's name and its content; a file that cannot be read is left out. Nothing that
    is not a regular file is opened. */
void readRegularFilesIn (const juce::File& folder, std::string_view suffix,
                         const std::function<void (const juce::String& fileName, const juce::MemoryBlock&)>& use,
                         std::size_t maxBytes = maxFileBytes);

/** What identifies one version of a file without reading it: where it is, its size and its
    modification and change times (nanoseconds since 1970). A file written again, renamed
    over or touched gets another stamp. */
struct FileStamp
{
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = -1;
    juce::int64 modified = 0, changed = 0;
    /** A plain file of one name (no link to it, none from it): every change to it is a change
        in its folder. Not part of the stamp. */
    bool soleName = false;

    bool operator== (const FileStamp& other) const noexcept
    {
        return device == other.device && inode == other.inode && size == other.size && modified == other.modified
               && changed == other.changed;
    }
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

/** The clock the file system stamps files with, in the stamps' unit. */
juce::int64 fileClockNow();

/** readRegularFilesIn for a reader that keeps what it read: every regular file directly in
    folder whose name ends with suffix, in the order the folder lists them, is offered to
    takeWithoutReading with its name (the listing's own bytes) and its stamp, where
    mayTakeWithoutReading says it might take it; only when it does not is the file read, as
    readRegularFilesIn reads it, and handed to use with the stamp of the open file it was read
    from. A file that cannot be read is left out. */
void visitRegularFilesIn (
    const juce::File& folder, std::string_view suffix, const std::function<bool (std::string_view fileName)>& mayTakeWithoutReading,
    const std::function<bool (std::string_view fileName, const FileStamp&)>& takeWithoutReading,
    const std::function<void (std::string_view fileName, const FileStamp&, const juce::MemoryBlock&)>& use,
    std::size_t maxBytes = maxFileBytes);

/** Tells whether anything in one folder may have changed: a file added, removed, renamed,
    written or touched there, or the folder itself moved or removed. On Linux, on a local file
    system, through the kernel's notifications; elsewhere (or when the kernel refuses) it
    cannot tell, and a change is always possible. */
class FolderWatch
{
public:
    FolderWatch() = default;
    ~FolderWatch();

    /** Watches folder from now on, in place of any folder watched before; false when it cannot. */
    bool watch (const juce::File& folder);
    /** True only while the folder is watched and nothing in it has changed since the last call
        (or since the watch began); every notification so far is used up. */
    bool unchangedSinceLastAsked();

    bool isWatching() const noexcept { return descriptor >= 0; }
    void stop();

private:
    int descriptor = -1;
    juce::String watched;

    JUCE_DECLARE_NON_COPYABLE (FolderWatch)
};

/** The bytes without an optional byte-order mark when they are valid UTF-8 without NUL
    characters, else nothing: decodeUtf8's test, without building the string. */
std::optional<std::string_view> findUtf8Text (const void* data, std::size_t size);

/** readRegularFile followed by decodeUtf8. */
std::optional<juce::String> readUtf8TextFile (const juce::File& file, std::size_t maxBytes = maxFileBytes);

/** Writes the bytes to a temporary file beside target, then renames it onto target.
    The temporary name ends in ".part", so it never matches a pattern the target's own
    extension would. True only when the write, the flush and the rename all succeeded;
    on failure the target is left as it was and the temporary file is removed. */
bool replaceFileContent (const juce::File& target, const void* data, std::size_t size);
} // namespace SafeFileIo
