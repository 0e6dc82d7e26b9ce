#include "presets/SafeFileIo.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <limits>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX
 #include <sys/inotify.h>
 #include <sys/vfs.h>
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

/** Reads an open regular file (info is its fstat) into content, sized to what was read;
    false when it holds more than maxBytes or cannot be read. */
bool readOpenFile (int fd, const struct stat& info, juce::MemoryBlock& content, std::size_t maxBytes)
{
    if (info.st_size > 0 && (std::size_t) info.st_size > maxBytes)
        return false;

    // Room for the size the file reports and one byte more, so that reaching the end is seen
    // at once; a file that grew (or lied about its size) gets more room, up to one byte past
    // the cap, so that it is recognised as too large rather than cut short.
    content.setSize (std::min (maxBytes, (std::size_t) std::max<off_t> (0, info.st_size)) + 1);
    std::size_t total = 0;

    while (total <= maxBytes)
    {
        if (total == content.getSize())
            content.setSize (std::min (maxBytes + 1, 2 * total));

        auto* data = static_cast<char*> (content.getData());
        const auto got = ::read (fd, data + total, content.getSize() - total);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        total += (std::size_t) got;
    }

    if (total > maxBytes)
        return false;

    content.setSize (total);
    return true;
}

FileStamp stampOf (const struct stat& info)
{
    FileStamp stamp;
    stamp.device = (juce::uint64) info.st_dev;
    stamp.inode = (juce::uint64) info.st_ino;
    stamp.size = (juce::int64) info.st_size;
    stamp.modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    stamp.changed = (juce::int64) info.st_ctim.tv_sec * 1000000000 + (juce::int64) info.st_ctim.tv_nsec;
    stamp.soleName = info.st_nlink == 1;
    return stamp;
}
#endif

/** False when a character of well-formed UTF-8 sequences is written in more bytes than it
    needs. JUCE's check lets such forms through and its decoding turns them into the plain
    character: an overlong quote or NUL would then end a value or the whole text where a
    reader of the bytes sees none. */
bool hasNoOverlongForms (const char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i + 1 < size; ++i)
    {
        const auto lead = (juce::uint8) bytes[i], next = (juce::uint8) bytes[i + 1];

        if (lead == 0xc0 || lead == 0xc1 || (lead == 0xe0 && next < 0xa0) || (lead == 0xf0 && next < 0x90))
            return false;
    }

    return size == 0 || ((juce::uint8) bytes[size - 1] & 0xfe) != 0xc0;
}
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    juce::MemoryBlock content;

#if JUCE_WINDOWS
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    content.setSize (maxBytes + 1);
    auto* data = static_cast<char*> (content.getData());
    std::size_t total = 0;

    while (total <= maxBytes)
    {
        const auto got = in.read (data + total, (int) (maxBytes + 1 - total));
        if (got <= 0)
            break;
        total += (std::size_t) got;
    }

    if (total > maxBytes)
        return {};

    content.setSize (total);
#else
    // The type is checked before opening (opening a FIFO or some devices blocks or has
    // side effects) and again on the open descriptor, in case the path changed between.
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0 || ! isRegularFile (info))
        return {};

    if (info.st_size > 0 && (std::size_t) info.st_size > maxBytes)
        return {};

    FileDescriptor fd (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat (fd.get(), &info) != 0 || ! isRegularFile (info)
        || ! readOpenFile (fd.get(), info, content, maxBytes))
        return {};
#endif

    return content;
}

void readRegularFilesIn (const juce::File& folder, std::string_view suffix,
                         const std::function<void (const juce::String&, const juce::MemoryBlock&)>& use, std::size_t maxBytes)
{
    visitRegularFilesIn (
        folder, suffix, [] (std::string_view) { return false; }, [] (std::string_view, const FileStamp&) { return false; },
        [&use] (std::string_view fileName, const FileStamp&, const juce::MemoryBlock& content)
        { use (juce::String::fromUTF8 (fileName.data(), (int) fileName.size()), content); },
        maxBytes);
}

juce::int64 fileClockNow()
{
#if JUCE_WINDOWS
    return juce::Time::currentTimeMillis() * 1000000;
#else
    struct timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return (juce::int64) now.tv_sec * 1000000000 + (juce::int64) now.tv_nsec;
#endif
}

void visitRegularFilesIn (const juce::File& folder, std::string_view suffix,
                          const std::function<bool (std::string_view)>& mayTakeWithoutReading,
                          const std::function<bool (std::string_view, const FileStamp&)>& takeWithoutReading,
                          const std::function<void (std::string_view, const FileStamp&, const juce::MemoryBlock&)>& use,
                          std::size_t maxBytes)
{
    if (folder.getFullPathName().isEmpty())
        return;

#if JUCE_WINDOWS
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + juce::String (suffix.data(), suffix.size())))
    {
        FileStamp stamp;
        stamp.size = file.getSize();
        stamp.modified = file.getLastModificationTime().toMilliseconds() * 1000000;
        stamp.changed = file.getCreationTime().toMilliseconds() * 1000000;

        const auto name = file.getFileName().toStdString();
        if (mayTakeWithoutReading (name) && takeWithoutReading (name, stamp))
            continue;

        if (const auto content = readRegularFile (file, maxBytes))
            use (name, stamp, *content);
    }
#else
    struct DirCloser
    {
        void operator() (DIR* d) const noexcept { ::closedir (d); }
    };

    std::unique_ptr<DIR, DirCloser> dir (::opendir (folder.getFullPathName().toRawUTF8()));
    if (dir == nullptr)
        return;

    const auto folderFd = ::dirfd (dir.get());
    juce::MemoryBlock content;

    while (const auto* entry = ::readdir (dir.get()))
    {
        const std::string_view name (entry->d_name);

        if (name == "." || name == ".." || name.size() < suffix.size()
            || name.substr (name.size() - suffix.size()) != suffix)
            continue;

        // Only a regular file is opened, as in readRegularFile: the listing says what an
        // entry is, and a link (or a file system that does not say) is looked up first, as is
        // a file the caller may take without reading (a link is followed, as opening it is).
        const auto mayTake = mayTakeWithoutReading (name);
        struct stat info {};
        if ((entry->d_type != DT_REG || mayTake)
            && ((entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                || ::fstatat (folderFd, entry->d_name, &info, 0) != 0 || ! isRegularFile (info)))
            continue;

        // A link's target may change where no notification of this folder sees it.
        const auto soleName = entry->d_type == DT_REG;

        if (mayTake)
        {
            auto listed = stampOf (info);
            listed.soleName = listed.soleName && soleName;
            if (takeWithoutReading (name, listed))
                continue;
        }

        FileDescriptor fd (::openat (folderFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

        if (fd.get() < 0 || ::fstat (fd.get(), &info) != 0 || ! isRegularFile (info)
            || ! readOpenFile (fd.get(), info, content, maxBytes))
            continue;

        auto read = stampOf (info);
        read.soleName = read.soleName && soleName;
        use (name, read, content);
    }
#endif
}

FolderWatch::~FolderWatch()
{
    stop();
}

void FolderWatch::stop()
{
#if JUCE_LINUX
    if (descriptor >= 0)
        ::close (descriptor);
#endif
    descriptor = -1;
    watched = {};
}

bool FolderWatch::watch (const juce::File& folder)
{
    stop();

#if JUCE_LINUX
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return false;

    // Only where every change comes through this machine's kernel: a network or user-space
    // file system can change without a notification here.
    struct statfs fileSystem {};
    if (::statfs (path.toRawUTF8(), &fileSystem) != 0)
        return false;

    constexpr long localFileSystems[] = { 0xEF53 /* ext2/3/4 */, 0x58465342 /* XFS */, 0x9123683E /* Btrfs */,
                                          0x01021994 /* tmpfs */, 0xF2F52010 /* F2FS */ };
    if (std::find (std::begin (localFileSystems), std::end (localFileSystems), (long) fileSystem.f_type)
        == std::end (localFileSystems))
        return false;

    descriptor = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0)
        return false;

    constexpr auto events = IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MODIFY
                            | IN_MOVE_SELF | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
    if (::inotify_add_watch (descriptor, path.toRawUTF8(), events) < 0)
    {
        stop();
        return false;
    }

    watched = path;
    return true;
#else
    juce::ignoreUnused (folder);
    return false;
#endif
}

bool FolderWatch::unchangedSinceLastAsked()
{
#if JUCE_LINUX
    if (descriptor < 0)
        return false;

    // Any notification at all is a change: which file it names does not matter here.
    alignas (inotify_event) char events[4096];
    auto unchanged = true;

    for (;;)
    {
        const auto got = ::read (descriptor, events, sizeof (events));
        if (got > 0)
        {
            unchanged = false;

            // The folder gone, moved or replaced, or notifications lost: this watch is over.
            for (auto at = 0; at + (int) sizeof (inotify_event) <= got;)
            {
                inotify_event event;
                std::memcpy (&event, events + at, sizeof (event));
                if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW | IN_UNMOUNT)) != 0)
                {
                    stop();
                    return false;
                }

                at += (int) sizeof (inotify_event) + (int) event.len;
            }

            continue;
        }

        if (got < 0 && errno == EINTR)
            continue;

        // Nothing more to read (EAGAIN); anything else and the watch can tell no more.
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            stop();
            return false;
        }

        return unchanged;
    }
#else
    return false;
#endif
}

std::optional<std::string_view> findUtf8Text (const void* data, std::size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (size == 0)
        return std::string_view();

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return {};

    // A NUL would silently end the text early; invalid UTF-8 would make JUCE's
    // conversion assert. Neither belongs in one of our files. Text of plain ASCII (most
    // files) is valid UTF-8 as it stands, which a pass of simple byte tests shows quickly.
    if (std::memchr (bytes, 0, size) != nullptr)
        return {};

    unsigned char highBits = 0;
    for (std::size_t i = 0; i < size; ++i)
        highBits |= (unsigned char) bytes[i];

    if ((highBits & 0x80) != 0
        && ! (juce::CharPointer_UTF8::isValidString (bytes, (int) size) && hasNoOverlongForms (bytes, size)))
        return {};

    return std::string_view (bytes, size);
}

std::optional<juce::String> decodeUtf8 (const void* data, std::size_t size)
{
    const auto text = findUtf8Text (data, size);
    if (! text)
        return {};

    if (text->empty())
        return juce::String();

    return juce::String (juce::CharPointer_UTF8 (text->data()), juce::CharPointer_UTF8 (text->data() + text->size()));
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
