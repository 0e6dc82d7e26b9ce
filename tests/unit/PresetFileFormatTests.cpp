/*
 * Tests the preset file format: the bytes written for the default record, the property tree's
 * order and value types, exact round trips of random and extreme records, and how each key type
 * reads its attribute text. It also checks defaults for missing keys, the handling of other roots,
 * the removal of control characters and the rejection of malformed documents. The second half
 * checks that the direct byte reader, presetFromFileContent, agrees with JUCE's general XML parser
 * followed by the same name and category fallbacks. It runs on written records, edge values,
 * hand-made documents and thousands of mutations of real files. Records are compared, filled and
 * checked key by key through the settings X-macro, which expands a given macro once per setting
 * with its kind and key.
 */
#include <gtest/gtest.h>

#include "presets/PresetKeys.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

#include <cstring>
#include <functional>
#include <optional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Reads the raw bytes instead of text, so carriage returns and every other byte reach the
// comparisons unchanged.
juce::String readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

// Compares bit patterns rather than values, so 0 and -0 count as different while identical NaN
// patterns count as equal.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** Every difference between two records, one line each, so a failure names the key. */
juce::String differences (const PresetRecord& a, const PresetRecord& b)
{
    juce::String result;
    if (a.name != b.name)
        result << "name: [" << a.name << "] vs [" << b.name << "]\n";
    if (a.category != b.category)
        result << "category: [" << a.category << "] vs [" << b.category << "]\n";

    // Floats are printed in scientific form with 9 decimals, enough to tell any two floats apart
    // in a failure message.
    auto text = [] (auto x) {
        if constexpr (std::is_same_v<decltype (x), bool>)
            return juce::String (x ? "true" : "false");
        else if constexpr (std::is_same_v<decltype (x), float>)
            return juce::String ((double) x, 9, true);
        else
            return juce::String (x);
    };
    // Floats are compared by bits and every other kind with ==, so a signed zero or a last-bit
    // rounding change is reported.
    auto same = [] (auto x, auto y) {
        if constexpr (std::is_same_v<decltype (x), float>)
            return sameBits (x, y);
        else
            return x == y;
    };
// Expands to one comparison per setting, and #key turns the member name into the line's label.
#define NIMBREL_COMPARE_KEY(kind, key) \
    if (! same (a.key, b.key))          \
        result << #key << ": " << text (a.key) << " vs " << text (b.key) << "\n";
    NIMBREL_PRESET_SETTINGS (NIMBREL_COMPARE_KEY)
#undef NIMBREL_COMPARE_KEY

    return result;
}

/** Writes text as a file in the test's own folder and reads it as a preset file. */
class PresetDocumentTest : public ::testing::Test
{
protected:
    // The file name matters, because a document with an empty name attribute takes its name from
    // the file.
    std::optional<PresetRecord> readDocument (const juce::String& text, const juce::String& fileName = "Doc.qvpreset")
    {
        const auto file = home.getFolder().getChildFile (fileName);
        file.replaceWithText (text);
        return PresetFile::readPresetFile (file);
    }

    PresetRecord readAttributes (const juce::String& attributes)
    {
        // Every document gets the name "T", so name fallbacks do not interfere. A refused document
        // yields the default record, and the EXPECT reports which attributes caused it.
        const auto read = readDocument ("<NIMBREL_PRESET name=\"T\" " + attributes + "/>");
        EXPECT_TRUE (read.has_value()) << attributes;
        return read.value_or (PresetRecord {});
    }

    ScopedTempHome home;
};

PresetRecord randomRecord (juce::Random& random)
{
    // Names mix characters that XML must escape with plain and non-ASCII text.
    static const juce::String alphabet = juce::String::fromUTF8 ("abcXYZ 019\"&<>'/=;#\xc3\xa9\xe2\x98\x85\xf0\x9f\x8e\xb9");

    // Between 0 and 23 characters, each drawn from the alphabet above.
    auto randomText = [&random] {
        juce::String text;
        const auto length = random.nextInt (24);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.nextInt (alphabet.length())];
        return text;
    };

    // Reinterprets random 32-bit patterns as floats and retries until one is finite. This lets
    // extremes, subnormals and negative zero turn up.
    auto randomFloat = [&random] {
        for (;;)
        {
            const auto bits = (juce::uint32) random.nextInt();
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            if (std::isfinite (value))
                return value;
        }
    };

    PresetRecord record;
    record.name = randomText();
    record.category = randomText();

    // Floats are half raw bit patterns and half uniform values in plus or minus 20000. Bools are
    // coin flips and ints span their full range; any other kind is filled from nextInt64.
    auto fill = [&] (auto& field) {
        using Field = std::decay_t<decltype (field)>;
        if constexpr (std::is_same_v<Field, float>)
            field = random.nextBool() ? randomFloat() : (float) (random.nextDouble() * 2.0 - 1.0) * 20000.0f;
        else if constexpr (std::is_same_v<Field, bool>)
            field = random.nextBool();
        else if constexpr (std::is_same_v<Field, int>)
            field = random.nextInt();
        else
            field = random.nextInt64();
    };
#define NIMBREL_FILL_KEY(kind, key) fill (record.key);
    NIMBREL_PRESET_SETTINGS (NIMBREL_FILL_KEY)
#undef NIMBREL_FILL_KEY

    return record;
}
} // namespace

TEST (PresetFileFormat, DefaultRecordWritesTheExpectedFileByteForByte)
{
    ScopedTempHome home;
    const auto file = home.getFolder().getChildFile ("Default.qvpreset");
    ASSERT_TRUE (PresetFile::writePresetFile (PresetRecord {}, file));

    // The expected file lives in the test data directory, given to the build as
    // NIMBREL_TEST_DATA_DIR.
    const auto expectedFile = juce::File (NIMBREL_TEST_DATA_DIR).getChildFile ("DefaultPreset.qvpreset");
    ASSERT_TRUE (expectedFile.existsAsFile());

    const auto written = readBytes (file);
    const auto expected = readBytes (expectedFile);

    EXPECT_EQ (file.getSize(), expectedFile.getSize());

    juce::StringArray writtenLines, expectedLines;
    // Splitting on LF alone leaves each CR at the end of its line, which is why the expected lines
    // below end in "\r".
    writtenLines.addTokens (written, "\n", {});
    expectedLines.addTokens (expected, "\n", {});
    EXPECT_EQ (writtenLines.size(), expectedLines.size());
    EXPECT_EQ (writtenLines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r");
    // The second line holds only CR, so the declaration is followed by one blank line.
    EXPECT_EQ (writtenLines[1], "\r");
    EXPECT_TRUE (writtenLines[2].startsWith ("<NIMBREL_PRESET name=\"Ethereal Horizons\" category=\"All Pads\" aether=\"0.3499999940395355\""));
    EXPECT_EQ (writtenLines[writtenLines.size() - 2], expectedLines[expectedLines.size() - 2]);
    EXPECT_TRUE (written.endsWith ("filter3Mode=\"2\"/>\r\n"));

    // Every line ends in CR LF: no bare LF anywhere.
    EXPECT_EQ (written.replace ("\r\n", "").indexOfChar ('\n'), -1);
    // Values keep their kind on disk: a float is written with a decimal point, the 64-bit seed and
    // the int as plain integers, and a bool as 1.
    EXPECT_TRUE (written.contains (" cutoff=\"3200.0\""));
    EXPECT_TRUE (written.contains (" seed=\"1\""));
    EXPECT_TRUE (written.contains (" unisonVoices=\"4\""));
    EXPECT_TRUE (written.contains (" chorus=\"1\""));

    // The full comparison comes last, after the narrower checks have pinned down where a
    // difference lies.
    EXPECT_EQ (written, expected);
}

TEST (PresetFileFormat, TreeHoldsTheTypedPropertiesInFileOrder)
{
    const auto tree = PresetFile::presetToTree (PresetRecord {});

    EXPECT_EQ (tree.getType().toString(), "NIMBREL_PRESET");
    // 120 properties: name, category and the 118 settings, in file order, so an index names a
    // fixed key.
    ASSERT_EQ (tree.getNumProperties(), 120);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "name");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "category");
    EXPECT_EQ (tree.getPropertyName (23).toString(), "seed");
    EXPECT_EQ (tree.getPropertyName (99).toString(), "voiceVariation");
    EXPECT_EQ (tree.getPropertyName (119).toString(), "filter3Mode");

    EXPECT_TRUE (tree["aether"].isDouble());
    EXPECT_TRUE (tree["unisonVoices"].isInt());
    EXPECT_TRUE (tree["chorus"].isBool());
    // The test fixes the tree type of each kind: double, int and bool, and a string for the 64-bit
    // seed.
    EXPECT_TRUE (tree["seed"].isString());
}

TEST (PresetFileFormat, RandomRecordsRoundTripExactlyThroughDocumentsAndTrees)
{
    ScopedTempHome home;
    // A fixed seed makes every run produce the same 200 records.
    juce::Random random (20240611);
    const auto file = home.getFolder().getChildFile ("RoundTrip.qvpreset");

    for (int i = 0; i < 200; ++i)
    {
        auto record = randomRecord (random);
        if (record.name.isEmpty())
            record.name = "N"; // an empty name would read back as the file's name
        if (record.category.isEmpty())
            record.category = "C";

        // Goes from bytes to the parser to a record without touching the disk; the tree path below
        // is checked separately.
        const auto bytes = PresetFile::documentBytes (record);
        const auto root = PresetFile::parseDocument (bytes.getData(), bytes.getSize());
        ASSERT_NE (root, nullptr) << "record " << i;
        EXPECT_EQ (differences (record, PresetFile::presetFromDocument (*root)), "") << "record " << i;

        const auto fromTree = PresetFile::presetFromTree (PresetFile::presetToTree (record));
        EXPECT_EQ (differences (record, fromTree), "") << "record " << i;

        // The same through the disk, for a few of them (each write is flushed to the device).
        if (i % 20 == 0)
        {
            ASSERT_TRUE (PresetFile::writePresetFile (record, file));
            const auto fromFile = PresetFile::readPresetFile (file);
            ASSERT_TRUE (fromFile.has_value());
            EXPECT_EQ (differences (record, *fromFile), "") << "record " << i;
        }
    }
}

TEST (PresetFileFormat, ExtremeValuesRoundTripExactly)
{
    ScopedTempHome home;
    const auto file = home.getFolder().getChildFile ("Extremes.qvpreset");
    constexpr auto floatLimits = std::numeric_limits<float> {};

    // Includes the largest magnitude, the smallest normal and the smallest subnormal with both
    // signs, values around where the decimal notation may switch, thirds and tenths, and both
    // zeros.
    const float floats[] = { floatLimits.max(), -floatLimits.max(), floatLimits.min(), floatLimits.denorm_min(),
                             -floatLimits.denorm_min(), 1.0e-6f, 1.0e-5f, 9.99999e5f, 1.0e6f, 1.0e30f, -1.0e30f,
                             0.1f, 1.0f / 3.0f, 99999.99f, 123456.7f, 0.0f, -0.0f };

    for (const auto value : floats)
    {
        PresetRecord record;
        record.cutoff = value;
        // Negation flips each sign, so for -0.0f the cutoff stays -0 while the attack is +0, and
        // both must keep their sign bit.
        record.attack = -value;
        // Only positive values take the maxima, so both zeros and all negatives test the minima of
        // int and int64.
        record.seed = value > 0.0f ? std::numeric_limits<juce::int64>::max() : std::numeric_limits<juce::int64>::min();
        record.unisonVoices = value > 0.0f ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();

        ASSERT_TRUE (PresetFile::writePresetFile (record, file));
        const auto read = PresetFile::readPresetFile (file);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (differences (record, *read), "") << value;
    }
}

TEST_F (PresetDocumentTest, ValuesReadByTheirKeyType)
{
    struct Case
    {
        const char* attributes;
        std::function<bool (const PresetRecord&)> holds;
    };

    // Bools read true for any case of "true" or "yes", with or without surrounding spaces, and for
    // non-zero integers; "0.9" reads false. Ints take the leading integer and clamp, so 7.9 gives
    // 7 and 3000000000 gives INT_MAX. A float that is non-numeric reads 0, but a non-finite value
    // or one beyond float range keeps the default 3200. A huge negative exponent gives a negative
    // zero.
    const Case cases[] = {
        { "chorus=\"0\" reverb=\"0\"", [] (auto& r) { return ! r.chorus && ! r.reverb; } },
        { "infinite=\"TRUE\"", [] (auto& r) { return r.infinite; } },
        { "infinite=\" yes \"", [] (auto& r) { return r.infinite; } },
        { "infinite=\"Yes\"", [] (auto& r) { return r.infinite; } },
        { "infinite=\"2\"", [] (auto& r) { return r.infinite; } },
        { "infinite=\"-1\"", [] (auto& r) { return r.infinite; } },
        { "chorus=\"no\"", [] (auto& r) { return ! r.chorus; } },
        { "chorus=\"false\"", [] (auto& r) { return ! r.chorus; } },
        { "chorus=\"abc\"", [] (auto& r) { return ! r.chorus; } },
        { "chorus=\"\"", [] (auto& r) { return ! r.chorus; } },
        { "chorus=\"0.9\"", [] (auto& r) { return ! r.chorus; } },
        { "unisonVoices=\"7.9\"", [] (auto& r) { return r.unisonVoices == 7; } },
        { "unisonVoices=\" 12abc\"", [] (auto& r) { return r.unisonVoices == 12; } },
        { "unisonVoices=\"word\"", [] (auto& r) { return r.unisonVoices == 0; } },
        { "unisonVoices=\"3000000000\"", [] (auto& r) { return r.unisonVoices == std::numeric_limits<int>::max(); } },
        { "osc2Coarse=\"-3000000000\"", [] (auto& r) { return r.osc2Coarse == std::numeric_limits<int>::min(); } },
        { "seed=\"-12\"", [] (auto& r) { return r.seed == -12; } },
        { "seed=\"123456789012345\"", [] (auto& r) { return r.seed == 123456789012345LL; } },
        { "seed=\"99999999999999999999\"", [] (auto& r) { return r.seed == std::numeric_limits<juce::int64>::max(); } },
        { "seed=\"-9223372036854775808\"", [] (auto& r) { return r.seed == std::numeric_limits<juce::int64>::min(); } },
        { "seed=\"x\"", [] (auto& r) { return r.seed == 0; } },
        { "cutoff=\"word\"", [] (auto& r) { return r.cutoff == 0.0f; } },
        { "cutoff=\"50000\"", [] (auto& r) { return r.cutoff == 50000.0f; } },
        { "cutoff=\" -1.5e3Hz\"", [] (auto& r) { return r.cutoff == -1500.0f; } },
        { "cutoff=\"nan\"", [] (auto& r) { return r.cutoff == 3200.0f; } },
        { "cutoff=\"inf\"", [] (auto& r) { return r.cutoff == 3200.0f; } },
        { "cutoff=\"-Infinity\"", [] (auto& r) { return r.cutoff == 3200.0f; } },
        { "cutoff=\"1e39\"", [] (auto& r) { return r.cutoff == 3200.0f; } },
        { "cutoff=\"1e400\"", [] (auto& r) { return r.cutoff == 3200.0f; } },
        // Exponents too long for an int: the infinity or the zero they stand for.
        { "cutoff=\"1e4005960461\"", [] (auto& r) { return r.cutoff == 3200.0f; } },
        { "cutoff=\"0e99999999999\"", [] (auto& r) { return r.cutoff == 3200.0f; } },
        { "cutoff=\"-2.5E-000000000012345678901\"", [] (auto& r) { return r.cutoff == 0.0f && std::signbit (r.cutoff); } },
        { "cutoff=\"2.5e+00000000000000000003\"", [] (auto& r) { return r.cutoff == 2500.0f; } },
        { "lfo1Target=\"\"", [] (auto& r) { return r.lfo1Target == 0; } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (c.holds (readAttributes (c.attributes))) << c.attributes;
}

TEST_F (PresetDocumentTest, MissingKeysKeepTheDefaultRecordsValues)
{
    const auto onlyName = readDocument ("<NIMBREL_PRESET name=\"Only\"/>");
    ASSERT_TRUE (onlyName.has_value());

    PresetRecord expected;
    expected.name = "Only";
    // A missing category reads as "User", like an empty one.
    expected.category = "User";
    EXPECT_EQ (differences (expected, *onlyName), "");

    const auto noName = readDocument ("<NIMBREL_PRESET category=\"Keys\"/>");
    ASSERT_TRUE (noName.has_value());
    // A missing name keeps the default record's name, whereas a present but empty name falls back
    // to the file name, as shown below.
    EXPECT_EQ (noName->name, "Ethereal Horizons");
    EXPECT_EQ (noName->category, "Keys");

    // The tree reader keeps an empty name; the file reader falls back to the file name.
    juce::ValueTree emptyName ("NIMBREL_PRESET");
    emptyName.setProperty ("name", "", nullptr);
    EXPECT_EQ (PresetFile::presetFromTree (emptyName).name, "");
    EXPECT_EQ (PresetFile::presetFromTree (emptyName).category, "User");

    const auto emptyFromFile = readDocument ("<NIMBREL_PRESET name=\"\" category=\"\"/>", "Dusk Pad.qvpreset");
    ASSERT_TRUE (emptyFromFile.has_value());
    EXPECT_EQ (emptyFromFile->name, "Dusk Pad");
    EXPECT_EQ (emptyFromFile->category, "User");
}

TEST_F (PresetDocumentTest, OtherRootNamesChildrenAndUnknownAttributesAreIgnored)
{
    const auto plain = readDocument ("<NIMBREL_PRESET name=\"P\" cutoff=\"1234.5\" seed=\"7\"/>");
    const auto decorated = readDocument ("<?xml version=\"1.0\"?>\r\n<!-- saved elsewhere -->\r\n"
                                         "<SomethingElse colour=\"red\" name=\"P\" cutoff=\"1234.5\" seed=\"7\" output=\"1\">"
                                         "<child cutoff=\"1\"/>text<![CDATA[<x>]]></SomethingElse>");
    ASSERT_TRUE (plain.has_value());
    ASSERT_TRUE (decorated.has_value());
    EXPECT_EQ (differences (*plain, *decorated), "");
    EXPECT_EQ (plain->cutoff, 1234.5f);
}

TEST_F (PresetDocumentTest, NamesAndCategoriesLoseControlCharacters)
{
    const auto read = readDocument ("<NIMBREL_PRESET name=\"two&#10;lines&#13;&#9;tab&#127;\" category=\"a&#x85;b&#x2028;c\"/>");
    ASSERT_TRUE (read.has_value());
    // Each control character becomes one space: the CR and tab give the two spaces before "tab",
    // and the last reference gives the trailing space.
    EXPECT_EQ (read->name, "two lines  tab ");
    // Each of the two character references in the category becomes one space.
    EXPECT_EQ (read->category, "a b c");

    // Character references beyond Unicode or into the surrogate range become spaces too.
    const auto odd = readDocument ("<NIMBREL_PRESET name=\"x&#x110000;y&#xD800;z&#0;\"/>");
    ASSERT_TRUE (odd.has_value());
    // Only the start is checked; the result must still be valid UTF-8 however the rest is mapped.
    EXPECT_TRUE (odd->name.startsWith ("x y z")) << odd->name;
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (odd->name.toRawUTF8(), (int) odd->name.getNumBytesAsUTF8()));
}

TEST_F (PresetDocumentTest, DocumentsThatAreNotWellFormedAreRejected)
{
    // Empty or blank input, plain text, an unfinished tag, a child left open and an unterminated
    // attribute value must all be refused.
    const char* documents[] = {
        "",
        "   \r\n",
        "just text",
        "<NIMBREL_PRESET name=\"x\"",
        "<NIMBREL_PRESET name=\"x\"><open></NIMBREL_PRESET>",
        "<NIMBREL_PRESET name=\"unterminated/>",
    };

    for (const auto* text : documents)
        EXPECT_FALSE (readDocument (text).has_value()) << text;
}

//==============================================================================
namespace
{
/** What the general parser makes of a document: JUCE's XML element, read key by key. */
std::optional<PresetRecord> readThroughTheParser (const juce::MemoryBlock& bytes, const juce::File& file)
{
    const auto root = PresetFile::parseDocument (bytes.getData(), bytes.getSize());
    if (root == nullptr)
        return {};

    auto preset = PresetFile::presetFromDocument (*root);
    if (preset.name.isEmpty())
        preset.name = PresetFile::withoutControlCharacters (file.getFileNameWithoutExtension());
    if (preset.category.isEmpty())
        preset.category = "User";
    return preset;
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // Only the UTF-8 bytes, with no terminating zero, as a file would hold them.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** The file reader (which reads plain documents straight from their bytes) against the
    general parser, on the same bytes: both refuse, or both give the same record. */
void expectSameAsTheParser (const juce::MemoryBlock& bytes, const juce::String& what)
{
    // The path is never opened; only its file name is used, and it surfaces as the record's name
    // when the document has none.
    const juce::File file ("/nowhere/Named By File.qvpreset");
    const auto direct = PresetFile::presetFromFileContent (file.getFileName(), bytes.getData(), bytes.getSize());
    const auto parsed = readThroughTheParser (bytes, file);

    // Inside this void helper, a mismatch only returns from it, and the caller moves on to the
    // next input.
    ASSERT_EQ (direct.has_value(), parsed.has_value()) << what;
    if (direct)
    {
        EXPECT_EQ (differences (*parsed, *direct), "") << what;
    }
}
} // namespace

TEST (PresetFileFormat, FilesReadAsTheGeneralParserReadsThem)
{
    // Written records: the documents the reader meets nearly always.
    juce::Random random (7719);
    // The documents the writer produces, which the direct reader meets most often.
    for (int i = 0; i < 200; ++i)
        expectSameAsTheParser (PresetFile::documentBytes (randomRecord (random)), "random record " + juce::String (i));

    // Values at the edges of the plain-decimal reading, in a key of each kind.
    const char* const values[] = { "0", "-0", "-0.0", "-000", "0.0", "00.50", "-1.25", "1e3", "+1", ".5", "5.",
                                   " 1.5", "1.5abc", "1,5", "123456789012345678", "1234567890123456789",
                                   "0.100000000000000005551115123125783", "0.000000000000000001234",
                                   "3.4028235677973366e38", "3.4028236e38", "1e-46", "-1e-46", "nan", "inf", "", " ",
                                   "true", " yes ", "2", "-7", "99999999999999999999", "1\xc3\xa9" };
    // One key of each kind (float, int, bool and 64-bit int), each tried with every value in a
    // document whose declaration ends in a bare LF.
    for (const auto* key : { "cutoff", "unisonVoices", "chorus", "seed" })
        for (const auto* value : values)
            expectSameAsTheParser (bytesOf (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NIMBREL_PRESET name=\"V\" ")
                                            + key + "=\"" + juce::String::fromUTF8 (value) + "\"/>"),
                                   juce::String (key) + " = [" + value + "]");

    // Documents the direct reading leaves to the parser, and some it takes itself.
    const char* const documents[] = {
        "<NIMBREL_PRESET name=\"A\" cutoff=\"100\" cutoff=\"200\" name=\"B\"/>",
        "<NIMBREL_PRESET name='Single' cutoff='150'/>",
        "<NIMBREL_PRESET name=\"Tom &amp; Jerry\" cutoff=\"150\"/>",
        "<NIMBREL_PRESET name=\"&#x41;&#66;\" category=\"&lt;&gt;\"/>",
        "<NIMBREL_PRESET\tname=\"Tabs\"\r\n\tcutoff = \"300\"   />",
        "<NIMBREL_PRESET name=\"Line\nBreak\" category=\"\t\"/>",
        "<NIMBREL_PRESET name=\"\" category=\"\"/>",
        "<NIMBREL_PRESET/>",
        "<Other colour=\"red\" name=\"P\" output=\"1\"/>",
        "<NIMBREL_PRESET name=\"P\"></NIMBREL_PRESET>",
        "<NIMBREL_PRESET name=\"P\"><child cutoff=\"1\"/></NIMBREL_PRESET>",
        "<?xml version=\"1.0\"?><NIMBREL_PRESET name=\"OtherDeclaration\"/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><NIMBREL_PRESET name=\"Comment\"/>",
        "\xef\xbb\xbf<NIMBREL_PRESET name=\"Bom\"/>",
        "<NIMBREL_PRESET name=\"Trailing\"/>  \r\n",
        "<NIMBREL_PRESET name=\"Junk\"/>junk",
        "<NIMBREL_PRESET name=\"Open\"",
        "<NIMBREL_PRESET name=\"Unclosed/>",
        "<NIMBREL_PRESET name=\"NoSpace\"cutoff=\"1\"/>",
        "< NIMBREL_PRESET name=\"Gap\"/>",
        "<NIMBREL_PRESET 1bad=\"x\" name=\"BadName\"/>",
        "<NIMBREL_PRESET name=\"Caf\xc3\xa9 \xe2\x80\xa8 Pad\" category=\"\xe9\"/>",
        "",
        "   ",
    };
    // strlen gives the byte length; the empty and blank documents are included.
    for (size_t i = 0; i < std::size (documents); ++i)
        expectSameAsTheParser (juce::MemoryBlock (documents[i], std::strlen (documents[i])), "document " + juce::String ((int) i));
}

namespace
{
/** One attribute of a document as written: the space before it up to its closing quote. */
struct AttributeSpan
{
    // start is the white-space character before the attribute's name; end is one past its closing
    // quote.
    size_t start, end;
};

// Looks for each `="`, walks back to the nearest white space and forward to the next quote. In `<P
// name="x"`, `="` is at 7, the space at 2 and the quote at 10, giving the span [2, 11). Spans that
// would begin before the first '<' are skipped.
std::vector<AttributeSpan> attributeSpans (const std::string& text)
{
    std::vector<AttributeSpan> spans;
    for (auto equals = text.find ("=\""); equals != std::string::npos; equals = text.find ("=\"", equals + 2))
    {
        const auto start = text.find_last_of (" \t\r\n", equals);
        const auto close = text.find ('"', equals + 2);
        if (start == std::string::npos || close == std::string::npos || start < text.find ('<'))
            continue;
        spans.push_back ({ start, close + 1 });
    }
    return spans;
}

/** A real preset file changed in one of the ways a damaged, hand-edited or hostile file
    differs from ours: at the level of its attributes first, then byte by byte. */
std::string mutated (const std::string& original, juce::Random& random)
{
    static const char* const values[] = {
        "", " ", "  12", "1e309", "-1e309", "1e-400", "123456789012345678901234567890", "-99999999999999999999",
        "0.1000000000000000055511151231257827", "3.4028235677973366e38", "3.40282357e38", "nan", "-inf", "INF",
        "0x1p3", "1.5e", "1.5e+", "-.5", "+7", "7.9", "1,5", "\t3", "true", "YES", " no ", "2", "-0", "-0.0",
        "\xc0\xa2", "\xc0\x80", "\xe0\x80\xa2", "\xf0\x80\x80\xa2", "\xc1\xbf", "\xed\xa0\x80", "\xed\xbf\xbf",
        "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xef\xbb\xbf", "\xe2\x80\xa8", "\xc2\x85", "\x80", "\xe2\x82",
        "\xc3\xa9t\xc3\xa9", "&amp;", "&#x41;", "&#0;", "&#xD800;", "&lt;&gt;", "<", ">", "'", "\x7f", "\x01" };
    static const char* const splices[] = {
        "<!-- c -->", "<!--", "-->", "<![CDATA[x]]>", "<![CDATA[", "]]>", "<?pi x?>", "<?xml version=\"1.0\"?>",
        "<!DOCTYPE x>", "<!ENTITY e \"v\">", "&e;", "&amp;", "&#10;", "&#x110000;", "<child/>", "</NIMBREL_PRESET>",
        "<", ">", "/>", "/", "=", "\"", "'", "&", " ", "\t", "\r\n", "\x0b", "\x0c", "\xc2\xa0", "\xef\xbb\xbf",
        "\xc0\xa2", "\xc0\x80", "\x80", "\xff", " extra=\"1\"", " cutoff=\"99\"", " name=\"Second\"", " a:b=\"1\"" };
    static const char* const spaces[] = { "", " ", "  ", "\t", "\r\n", "\n   ", "\r", "\x0b", "\xc2\xa0" };
    static const char interestingBytes[] = { '"', '\'', '<', '>', '&', '/', '=', ' ', '\t', '\r', '\n', '\0', '0', '9',
                                             '-', '+', '.', 'e', 'x', '?', '!', (char) 0x80, (char) 0xc0, (char) 0xff };

    // Picks one entry of any table, each entry equally likely.
    auto pick = [&random] (const auto& table) { return table[random.nextInt ((int) std::size (table))]; };

    auto text = original;
    const auto spans = attributeSpans (text);

    if (! spans.empty())
    {
        const auto& span = spans[(size_t) random.nextInt ((int) spans.size())];
        // other may be the same span as span.
        const auto& other = spans[(size_t) random.nextInt ((int) spans.size())];
        const auto attribute = text.substr (span.start, span.end - span.start);
        // valueStart is the offset, within the attribute, of the value's first character;
        // valueLength leaves out the closing quote. For ` name="x"` they are 7 and 1.
        const auto valueStart = text.find ("=\"", span.start) + 2 - span.start;
        const auto valueLength = attribute.size() - 1 - valueStart;

        switch (random.nextInt (7))
        {
            case 0: // another value
                text.replace (span.start + valueStart, valueLength, pick (values));
                break;
            case 1: // text inside the value
                // The insertion point ranges from the value's first character to just before its
                // closing quote.
                text.insert (span.start + valueStart + (size_t) random.nextInt ((int) valueLength + 1), pick (values));
                break;
            case 2: // two attributes swapped
                // The later attribute is replaced first, so the earlier span's offsets still hold
                // for the second replacement. When span does not come first, nothing is swapped.
                if (span.start < other.start)
                {
                    const auto second = text.substr (other.start, other.end - other.start);
                    text.replace (other.start, other.end - other.start, attribute);
                    text.replace (span.start, span.end - span.start, second);
                }
                break;
            case 3: // the same name again, before or after, with another value
            {
                auto copy = attribute;
                copy.replace (valueStart, valueLength, pick (values));
                // Inserting the copy at either edge of other repeats the key, sometimes right
                // beside the original.
                text.insert (random.nextBool() ? other.start : other.end, copy);
                break;
            }
            case 4: // other white space around the name, the equals sign or the value
            {
                // The four places are the white space before the name, the name's first character,
                // the equals sign and the opening quote. Only the white space itself is replaced;
                // elsewhere text is inserted, so an empty pick there removes the separating space.
                const size_t at[] = { span.start, span.start + 1, span.start + valueStart - 2,
                                      span.start + valueStart - 1 };
                const auto where = pick (at);
                text.replace (where, where == span.start ? 1 : 0, pick (spaces));
                break;
            }
            case 5: // single quotes, or a quote lost
                if (random.nextBool())
                {
                    // Both quotes of the value become single quotes.
                    text[span.start + valueStart - 1] = '\'';
                    text[span.end - 1] = '\'';
                }
                else
                {
                    // Drops either the closing or the opening quote.
                    text.erase (random.nextBool() ? span.end - 1 : span.start + valueStart - 1, 1);
                }
                break;
            default: // left as written
                break;
        }
    }

    // Stops early once the text is empty, since a position cannot be drawn from an empty string.
    for (int edits = random.nextInt (3); --edits >= 0 && ! text.empty();)
    {
        const auto at = (size_t) random.nextInt ((int) text.size());
        switch (random.nextInt (4))
        {
            case 0: text[at] = random.nextBool() ? pick (interestingBytes) : (char) random.nextInt (256); break;
            case 1: text.insert (at, pick (splices)); break;
            // Removes up to 11 characters; std::string::erase stops at the end of the text.
            case 2: text.erase (at, (size_t) random.nextInt (12)); break;
            // Cuts the text off at the chosen position.
            default: text.resize (at); break;
        }
    }

    return text;
}
} // namespace

TEST (PresetFileFormat, MutatedFilesReadAsTheGeneralParserReadsThem)
{
    // Real files, mutated: the direct reading must either give exactly the general parser's
    // record (every float bit for bit, never a non-finite one) or leave the file to it.
    std::vector<std::string> originals;
    auto addOriginal = [&originals] (const juce::MemoryBlock& bytes)
    { originals.emplace_back ((const char*) bytes.getData(), bytes.getSize()); };

    // Built with an empty File and used only for its factory records; every 24th one becomes an
    // original.
    PresetLibrary library { juce::File() };
    library.buildFactoryPresets();
    for (size_t i = 0; i < library.factoryPresets.size(); i += 24)
        addOriginal (PresetFile::documentBytes (library.factoryPresets[i]));

    juce::Random random (5150);
    for (int i = 0; i < 3; ++i)
        addOriginal (PresetFile::documentBytes (randomRecord (random)));

    juce::MemoryBlock dataFile;
    ASSERT_TRUE (juce::File (NIMBREL_TEST_DATA_DIR).getChildFile ("DefaultPreset.qvpreset").loadFileAsData (dataFile));
    addOriginal (dataFile);

    int readByBoth = 0;
    for (int iteration = 0; iteration < 4000; ++iteration)
    {
        // Cycles through the originals, so each one is mutated about equally often.
        const auto text = mutated (originals[(size_t) iteration % originals.size()], random);
        const juce::MemoryBlock bytes (text.data(), text.size());
        const juce::File file ("/nowhere/Named By File.qvpreset");

        const auto direct = PresetFile::presetFromFileContent (file.getFileName(), bytes.getData(), bytes.getSize());
        const auto parsed = readThroughTheParser (bytes, file);

        // The first disagreement stops the test and prints the mutated text that caused it.
        ASSERT_EQ (direct.has_value(), parsed.has_value()) << "iteration " << iteration << ":\n" << text;
        if (! direct)
            continue;

        ++readByBoth;
        ASSERT_EQ (differences (*parsed, *direct), "") << "iteration " << iteration << ":\n" << text;

        // Applied to every float key of a record both readers accepted, so the direct reader can
        // never hand out a non-finite value.
        auto finite = [] (auto x) {
            if constexpr (std::is_same_v<decltype (x), float>)
                return std::isfinite (x);
            else
                return true;
        };
#define NIMBREL_EXPECT_FINITE(kind, key) ASSERT_TRUE (finite (direct->key)) << #key << ", iteration " << iteration;
        NIMBREL_PRESET_SETTINGS (NIMBREL_EXPECT_FINITE)
#undef NIMBREL_EXPECT_FINITE
    }

    // Most mutations keep a readable file, so both readings are compared, not only refusals.
    EXPECT_GT (readByBoth, 1000);
}

TEST (PresetFileFormat, DecimalsReadExactlyAsJuceReadsThem)
{
    // Every float value is read as JUCE's own text reading gives it, narrowed to a float:
    // plain decimals of any length (across the 18 digits JUCE keeps), with leading zeros,
    // negative zeros, and forms the plain reading leaves to JUCE.
    juce::StringArray values { "-0", "-0.0", "-000", "-0.000", "0", "0.0", "00.50", "-00.25", "1e3", "-1E-3", "+1",
                               ".5", "5.", " 1.5", "1.5abc", "1,5", "0x10", "", "-", ".",
                               // JUCE keeps 18 digits: the 19th would round this one up to the next float.
                               "1.000000059604644889" };

    juce::Random random (4412);
    // 3000 random plain decimals: an optional minus and 1 to 12 integer digits, each of the first
    // two zero about half the time. A third of them have no fraction; the rest have 1 to 22
    // fraction digits.
    for (int i = 0; i < 3000; ++i)
    {
        juce::String text;
        if (random.nextBool())
            text << "-";
        const auto integerDigits = 1 + random.nextInt (12);
        const auto fractionDigits = random.nextInt (3) == 0 ? 0 : 1 + random.nextInt (22);
        for (int d = 0; d < integerDigits; ++d)
            text << (d < 2 && random.nextBool() ? 0 : random.nextInt (10));
        if (fractionDigits > 0)
        {
            text << ".";
            for (int d = 0; d < fractionDigits; ++d)
                text << random.nextInt (10);
        }
        values.add (text);
    }

    for (const auto& value : values)
    {
        const auto document = "<NIMBREL_PRESET name=\"V\" cutoff=\"" + value + "\"/>";
        const auto bytes = bytesOf (document);
        const auto read = PresetFile::presetFromFileContent ("V.qvpreset", bytes.getData(), bytes.getSize());
        ASSERT_TRUE (read.has_value()) << value;

        // The expected value is JUCE's double narrowed to float. A result that is not finite or
        // lies beyond float range keeps the default cutoff instead.
        const auto juceValue = value.getDoubleValue();
        const auto expected = std::isfinite (juceValue) && std::abs (juceValue) <= (double) std::numeric_limits<float>::max()
                                  ? (float) juceValue
                                  : PresetRecord {}.cutoff;
        // Compared by bits, so "-0" must give a negative zero whenever JUCE's reading does.
        EXPECT_TRUE (sameBits (read->cutoff, expected)) << value << ": " << read->cutoff << " vs " << expected;
    }
}
