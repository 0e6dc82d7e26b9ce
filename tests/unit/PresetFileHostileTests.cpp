#include <gtest/gtest.h>

#include "presets/PresetFile.h"
#include "presets/SafeFileIo.h"
#include "support/TestHome.h"

#include <atomic>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const validDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                  "<NIMBREL_PRESET name=\"Valid\" category=\"Keys\" cutoff=\"1200.0\"/>\r\n";

class HostilePresetFile : public ::testing::Test
{
protected:
    juce::File write (const juce::String& fileName, const juce::String& text)
    {
        const auto file = home.getFolder().getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::File writeBytes (const juce::String& fileName, const void* data, size_t size)
    {
        const auto file = home.getFolder().getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithData (data, size));
        return file;
    }

    ScopedTempHome home;
};

/** Keeps trying to open a FIFO for writing, without blocking, until stopped; if a reader
    ever holds it open, feeds it a preset, so that a reader that wrongly opened it neither
    hangs the test nor goes unnoticed. */
class FifoFeeder
{
public:
    explicit FifoFeeder (const juce::File& fifo)
        : thread ([this, path = fifo.getFullPathName().toStdString()] {
              while (! stop.load())
              {
                  const auto fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                  {
                      const char text[] = "<NIMBREL_PRESET name=\"FromFifo\"/>";
                      [[maybe_unused]] const auto written = ::write (fd, text, sizeof (text) - 1);
                      ::close (fd);
                  }
                  std::this_thread::sleep_for (std::chrono::milliseconds (2));
              }
          })
    {
    }

    ~FifoFeeder()
    {
        stop = true;
        thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace

TEST_F (HostilePresetFile, ExternalEntityIsNeverResolved)
{
    const auto secret = write ("secret.txt", "SECRET-MARKER");
    const auto url = "file://" + secret.getFullPathName();

    const juce::String documents[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE p [<!ENTITY e SYSTEM \"" + url + "\">]>\n<NIMBREL_PRESET name=\"&e;\"/>",
        "<!DOCTYPE p SYSTEM \"" + url + "\"><NIMBREL_PRESET name=\"x\"/>",
        "<!DOCTYPE p [<!ENTITY e \"internal\">]><NIMBREL_PRESET name=\"&e;\"/>",
        "<NIMBREL_PRESET name=\"&e;\"><!ENTITY e SYSTEM \"" + url + "\"></NIMBREL_PRESET>",
    };

    for (const auto& text : documents)
        EXPECT_FALSE (PresetFile::readPresetFile (write ("entity.qvpreset", text)).has_value()) << text;

    // An undeclared entity reference expands to nothing that comes from outside the file.
    const auto undeclared = PresetFile::readPresetFile (write ("undeclared.qvpreset", "<NIMBREL_PRESET name=\"a&e;b\"/>"));
    if (undeclared.has_value())
    {
        EXPECT_FALSE (undeclared->name.contains ("SECRET"));
    }
}

TEST_F (HostilePresetFile, DeepNestingIsRefusedWithoutRecursion)
{
    juce::String text ("<NIMBREL_PRESET name=\"deep\">");
    text.preallocateBytes (10000 * 8);
    for (int i = 0; i < 10000; ++i)
        text << "<a>";
    for (int i = 0; i < 10000; ++i)
        text << "</a>";
    text << "</NIMBREL_PRESET>";

    EXPECT_FALSE (PresetFile::readPresetFile (write ("deep.qvpreset", text)).has_value());

    // Shallow children are merely ignored.
    const auto shallow = PresetFile::readPresetFile (write ("shallow.qvpreset", "<NIMBREL_PRESET name=\"ok\"><a><b/></a></NIMBREL_PRESET>"));
    ASSERT_TRUE (shallow.has_value());
    EXPECT_EQ (shallow->name, "ok");
}

TEST_F (HostilePresetFile, FilesBeyondTheSizeCapAreRefusedUnread)
{
    // A 50 MB file that starts like a valid preset, made sparse so the test stays quick.
    const auto big = write ("big.qvpreset", "<NIMBREL_PRESET name=\"Big\"/>");
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 50 * 1024 * 1024), 0);
    EXPECT_FALSE (PresetFile::readPresetFile (big).has_value());

    // The cap itself: a valid document padded to exactly the cap reads, one byte more does not.
    const juce::String head ("<NIMBREL_PRESET name=\"Edge\"/>");
    juce::MemoryBlock padded;
    padded.append (head.toRawUTF8(), head.getNumBytesAsUTF8());
    padded.setSize (SafeFileIo::maxFileBytes, false);
    std::memset (static_cast<char*> (padded.getData()) + head.getNumBytesAsUTF8(), ' ',
                 SafeFileIo::maxFileBytes - head.getNumBytesAsUTF8());

    const auto atCap = writeBytes ("cap.qvpreset", padded.getData(), padded.getSize());
    const auto read = PresetFile::readPresetFile (atCap);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->name, "Edge");

    padded.append (" ", 1);
    EXPECT_FALSE (PresetFile::readPresetFile (writeBytes ("over.qvpreset", padded.getData(), padded.getSize())).has_value());
}

TEST_F (HostilePresetFile, FifosDevicesAndFoldersAreNeverOpened)
{
    const auto fifo = home.getFolder().getChildFile ("pipe.qvpreset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    {
        FifoFeeder feeder (fifo);
        EXPECT_FALSE (PresetFile::readPresetFile (fifo).has_value());
        EXPECT_FALSE (SafeFileIo::readRegularFile (fifo).has_value());
    }

    const auto link = home.getFolder().getChildFile ("zero.qvpreset");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (link, true));

    const juce::File refused[] = { juce::File ("/dev/zero"), juce::File ("/dev/urandom"), juce::File ("/dev/null"),
                                   link, home.getFolder(), juce::File(), home.getFolder().getChildFile ("missing.qvpreset") };

    for (const auto& file : refused)
        EXPECT_FALSE (PresetFile::readPresetFile (file).has_value()) << file.getFullPathName();

    // A link to a regular file is read like the file itself.
    const auto target = write ("target.qvpreset", validDocument);
    const auto goodLink = home.getFolder().getChildFile ("link.qvpreset");
    ASSERT_TRUE (target.createSymbolicLink (goodLink, true));
    EXPECT_TRUE (PresetFile::readPresetFile (goodLink).has_value());
}

TEST_F (HostilePresetFile, NonFiniteValuesKeepTheDefaults)
{
    const auto read = PresetFile::readPresetFile (
        write ("nan.qvpreset", "<NIMBREL_PRESET name=\"N\" category=\"C\" aether=\"nan\" cutoff=\"inf\" attack=\"-inf\" "
                               "gain=\"NaN\" release=\"  -INF\" sustain=\"1e39\" reverbMix=\"-1e999\" decay=\"1e30\"/>"));
    ASSERT_TRUE (read.has_value());

    const PresetRecord defaults;
    EXPECT_EQ (read->aether, defaults.aether);
    EXPECT_EQ (read->cutoff, defaults.cutoff);
    EXPECT_EQ (read->attack, defaults.attack);
    EXPECT_EQ (read->gain, defaults.gain);
    EXPECT_EQ (read->release, defaults.release);
    EXPECT_EQ (read->sustain, defaults.sustain);
    EXPECT_EQ (read->reverbMix, defaults.reverbMix);
    EXPECT_EQ (read->decay, 1.0e30f); // large but finite: read as it is
}

TEST_F (HostilePresetFile, BinaryGarbageAndBrokenTextAreRefused)
{
    juce::Random random (77);
    juce::MemoryBlock garbage (64 * 1024);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);

    EXPECT_FALSE (PresetFile::readPresetFile (writeBytes ("garbage.qvpreset", garbage.getData(), garbage.getSize())).has_value());

    // Well-formed apart from one invalid UTF-8 byte, or a NUL that would cut the text short.
    const char invalidUtf8[] = "<NIMBREL_PRESET name=\"a\xff\xfe\"/>";
    EXPECT_FALSE (PresetFile::readPresetFile (writeBytes ("utf8.qvpreset", invalidUtf8, sizeof (invalidUtf8) - 1)).has_value());

    const char withNul[] = "<NIMBREL_PRESET name=\"a\"/>\0<!-- after the NUL -->";
    EXPECT_FALSE (PresetFile::readPresetFile (writeBytes ("nul.qvpreset", withNul, sizeof (withNul) - 1)).has_value());

    // A character in more bytes than it needs (a NUL, a quote, an ampersand) would read as
    // that character once decoded, but not to a reader of the bytes.
    for (const auto* overlong : { "\xc0\x80", "\xc0\xa2", "\xe0\x80\xa6", "\xf0\x80\x80\xa2", "\xc1\xbf" })
    {
        const auto text = std::string ("<NIMBREL_PRESET name=\"a") + overlong + "b\" cutoff=\"100\"/>";
        const auto file = writeBytes ("overlong.qvpreset", text.data(), text.size());
        EXPECT_FALSE (PresetFile::readPresetFile (file).has_value()) << text;
        EXPECT_FALSE (SafeFileIo::decodeUtf8 (text.data(), text.size()).has_value()) << text;
    }

    // The shortest forms at the edges of each length are read.
    const char edges[] = "<NIMBREL_PRESET name=\"\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"/>";
    EXPECT_TRUE (PresetFile::readPresetFile (writeBytes ("edges.qvpreset", edges, sizeof (edges) - 1)).has_value());

    // A byte-order mark is allowed.
    const char withBom[] = "\xef\xbb\xbf<NIMBREL_PRESET name=\"Bom\"/>";
    const auto bom = PresetFile::readPresetFile (writeBytes ("bom.qvpreset", withBom, sizeof (withBom) - 1));
    ASSERT_TRUE (bom.has_value());
    EXPECT_EQ (bom->name, "Bom");
}

TEST_F (HostilePresetFile, HugeAttributeAndElementCountsStayCheap)
{
    // Close to the cap, with tens of thousands of distinct attribute names on the root
    // and as many small children: read (or refused) without blowing up.
    std::string text ("<NIMBREL_PRESET name=\"Many\"");
    for (int i = 0; text.size() < 500 * 1024; ++i)
        text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    text += ">";
    for (int i = 0; text.size() < 1000 * 1024; ++i)
        text += "<c" + std::to_string (i) + "/>";
    text += "</NIMBREL_PRESET>";

    const auto read = PresetFile::readPresetFile (writeBytes ("many.qvpreset", text.data(), text.size()));
    if (read.has_value())
    {
        EXPECT_EQ (read->name, "Many");
    }
}

TEST (PresetReaderFuzz, MutatedDocumentsNeverCrashOrLeakControlCharacters)
{
    // Starts from a real document and applies random byte edits, splices of XML syntax and
    // truncations; every outcome must be a refusal or a record with clean names.
    const auto seedBytes = PresetFile::documentBytes (PresetRecord {});
    const char* const splices[] = { "<", ">", "&", "&#", "&#x110000;", "&amp;", "\"", "'", "<!DOCTYPE x>", "<!--", "-->",
                                    "<![CDATA[", "]]>", "/>", "</", "<?", "?>", "\n", "\r", "\t", "&#10;", "\xc3", "\xff" };

    juce::Random random (99173);
    int accepted = 0;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock bytes (seedBytes);
        const auto edits = 1 + random.nextInt (6);

        for (int e = 0; e < edits && bytes.getSize() > 0; ++e)
        {
            const auto at = (size_t) random.nextInt ((int) bytes.getSize());
            switch (random.nextInt (4))
            {
                case 0: bytes[at] = (char) random.nextInt (256); break;
                case 1: bytes.removeSection (at, (size_t) random.nextInt (40)); break;
                case 2:
                {
                    const auto* splice = splices[random.nextInt ((int) std::size (splices))];
                    bytes.insert (splice, std::strlen (splice), at);
                    break;
                }
                default: bytes.setSize (at, false); break;
            }
        }

        const auto root = PresetFile::parseDocument (bytes.getData(), bytes.getSize());
        if (root == nullptr)
            continue;

        ++accepted;
        const auto preset = PresetFile::presetFromDocument (*root);
        for (const auto& text : { preset.name, preset.category })
        {
            ASSERT_EQ (PresetFile::withoutControlCharacters (text), text) << "iteration " << iteration;
            ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
        }
    }

    // The mutations are mild enough that the reader is exercised past the refusals.
    EXPECT_GT (accepted, 0);
}
