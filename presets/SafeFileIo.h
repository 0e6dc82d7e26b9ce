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
