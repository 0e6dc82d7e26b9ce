#include "presets/SafeFileIo.h"

#include <cstring>
#include <limits>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace SafeFileIo
{
namespace
{
#if ! JUCE_WINDOWS
bool isRegularFile (const struct stat& info)
{
    return S_ISREG (info.st_mode);
}

class FileDescriptor
{
public:
    explicit FileDescriptor (int fd) : descriptor (fd) {}
    ~FileDescriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    int get() const { return descriptor; }

private:
    int descriptor;
    JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
};
#endif
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    juce::MemoryBlock content (maxBytes + 1);
    auto* data = static_cast<char*> (content.getData());
    std::size_t total = 0;

#if JUCE_WINDOWS
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    while (total <= maxBytes)
    {
        const auto got = in.read (data + total, (int) (maxBytes + 1 - total));
        if (got <= 0)
            break;
        total += (std::size_t) got;
    }
#else
    // The type is checked before opening (opening a FIFO or some devices blocks or has
    // side effects) and again on the open descriptor, in case the path changed between.
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0 || ! isRegularFile (info))
        return {};

    if (info.st_size > 0 && (std::size_t) info.st_size > maxBytes)
        return {};

    FileDescriptor fd (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat (fd.get(), &info) != 0 || ! isRegularFile (info))
        return {};

    // Reads one byte past the cap so that a file which grew (or lied about its size) is
    // recognised as too large rather than cut short.
    while (total <= maxBytes)
    {
        const auto got = ::read (fd.get(), data + total, maxBytes + 1 - total);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return {};
        }
        if (got == 0)
            break;
        total += (std::size_t) got;
    }
#endif

    if (total > maxBytes)
        return {};

    content.setSize (total);
    return content;
}

std::optional<juce::String> decodeUtf8 (const void* data, std::size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (size == 0)
        return juce::String();

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return {};

    // A NUL would silently end the text early; invalid UTF-8 would make JUCE's
    // conversion assert. Neither belongs in one of our files.
    if (std::memchr (bytes, 0, size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return {};

    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + size));
}

std::optional<juce::String> readUtf8TextFile (const juce::File& file, std::size_t maxBytes)
{
    if (auto content = readRegularFile (file, maxBytes))
        return decodeUtf8 (content->getData(), content->getSize());

    return {};
}

bool replaceFileContent (const juce::File& target, const void* data, std::size_t size)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".part").getNonexistentSibling (false);

    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return false;

        written = size == 0 || out.write (data, size);
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    if (written && temporary.replaceFileIn (target))
        return true;

    temporary.deleteFile();
    return false;
}
} // namespace SafeFileIo
