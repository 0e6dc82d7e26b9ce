#include "presets/PresetFile.h"

#include "presets/PresetKeys.h"
#include "presets/SafeFileIo.h"
#include "presets/SafeXml.h"

#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace
{
const juce::Identifier rootType { PresetFile::documentTag };
const juce::Identifier nameKey { "name" };
const juce::Identifier categoryKey { "category" };

juce::var toVar (float value) { return (double) value; }
juce::var toVar (int value) { return value; }
juce::var toVar (bool value) { return value; }
juce::var toVar (juce::int64 value) { return juce::String (value); } // a var's int64 would not keep its text form

/** A double narrowed to float, or nothing when it is not finite or lies beyond the float
    range (values within half a step of the largest float still round to it). */
std::optional<float> narrowToFiniteFloat (double value)
{
    if (! std::isfinite (value))
        return {};

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    const auto overflowsAt = largest + std::ldexp (1.0, 103); // half the float step at the top

    const auto magnitude = std::abs (value);
    if (magnitude >= overflowsAt)
        return {};

    if (magnitude > largest)
        return (float) std::copysign (largest, value);

    return (float) value;
}

bool isReplaced (juce::juce_wchar c)
{
    const auto code = (juce::uint32) c;
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) // C0, DEL and C1 controls
           || code == 0x2028 || code == 0x2029               // line and paragraph separators
           || (code >= 0xd800 && code <= 0xdfff)             // lone surrogates
           || code > 0x10ffff;
}

using TextPointer = juce::String::CharPointerType;

/** The double a plain decimal (optional minus, digits, optionally a point and more digits)
    stands for, when JUCE's reading keeps every one of its digits: at most 18 of them once
    the integer part's leading zeros are dropped, and not a negative zero, which JUCE reads
    as either sign depending on its digits. Read by the standard library, which rounds as
    correctly as the C library JUCE hands its digits to. Nothing for any other text. */
std::optional<double> readPlainDecimal (const char* text, const char* end)
{
    const auto* p = text;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;

    auto digits = 0;
    auto anyNonZero = false;
    const auto* integerStart = p;

    for (; p < end && *p >= '0' && *p <= '9'; ++p)
    {
        anyNonZero = anyNonZero || *p != '0';
        if (anyNonZero)
            ++digits;
    }

    if (p == integerStart)
        return {};

    if (p < end && *p == '.')
    {
        const auto* fractionStart = ++p;

        for (; p < end && *p >= '0' && *p <= '9'; ++p)
        {
            anyNonZero = anyNonZero || *p != '0';
            ++digits;
        }

        if (p == fractionStart)
            return {};
    }

    if (p != end || digits > 18 || (negative && ! anyNonZero))
        return {};

    double value = 0.0;
    const auto result = std::from_chars (text, end, value);

    if (result.ec != std::errc() || result.ptr != end)
        return {};

    return value;
}

// The text conversions of the readers below, on a value's text up to its end. Each stops
// at the first character it cannot use, so the text needs no terminator of its own.
float floatFromText (TextPointer text, TextPointer end, float fallback)
{
    auto value = readPlainDecimal (text.getAddress(), end.getAddress());

    if (! value)
        value = SafeXml::readDoubleValue (text);

    return narrowToFiniteFloat (*value).value_or (fallback);
}

int intFromText (TextPointer text, int) { return SafeXml::parseSaturatingInt (juce::StringRef (text)); }

juce::int64 int64FromText (TextPointer text, juce::int64) { return SafeXml::parseSaturatingInt64 (juce::StringRef (text)); }

bool boolFromText (TextPointer text, TextPointer end, bool)
{
    if (SafeXml::parseSaturatingInt (juce::StringRef (text)) != 0)
        return true;

    if (*text == '0' && text + 1 == end)
        return false; // the common case, without building a string

    const auto word = juce::String (text, end).trim();
    return word.equalsIgnoreCase ("true") || word.equalsIgnoreCase ("yes");
}

using Setter = void (*) (PresetRecord&, TextPointer, TextPointer);

#define NIMBREL_TEXT_TO_Float(text, end, fallback) floatFromText (text, end, fallback)
#define NIMBREL_TEXT_TO_Int(text, end, fallback) intFromText (text, fallback)
#define NIMBREL_TEXT_TO_Int64(text, end, fallback) int64FromText (text, fallback)
#define NIMBREL_TEXT_TO_Bool(text, end, fallback) boolFromText (text, end, fallback)
#define NIMBREL_SETTING_ENTRY(kind, key)                                                                    \
    { #key, [] (PresetRecord& preset, TextPointer text, TextPointer end)                                   \
      {                                                                                                     \
          juce::ignoreUnused (end);                                                                         \
          preset.key = NIMBREL_TEXT_TO_##kind (text, end, preset.key);                                      \
      } },

struct SettingEntry
{
    std::string_view key;
    Setter set;
};

const SettingEntry settingEntries[] = { NIMBREL_PRESET_FILE_SETTINGS (NIMBREL_SETTING_ENTRY) };

#undef NIMBREL_SETTING_ENTRY
#undef NIMBREL_TEXT_TO_Float
#undef NIMBREL_TEXT_TO_Int
#undef NIMBREL_TEXT_TO_Int64
#undef NIMBREL_TEXT_TO_Bool

constexpr int nameIndex = -1;
constexpr int categoryIndex = -2;
constexpr auto numSettings = std::size (settingEntries);

/** Every key a preset reads, by name: the settings by their position, the name and the
    category by the two indices above. Built once, read by any thread. */
const std::unordered_map<std::string_view, int>& keyIndices()
{
    static const auto indices = []
    {
        std::unordered_map<std::string_view, int> map;
        map.reserve (numSettings + 2);
        map.emplace ("name", nameIndex);
        map.emplace ("category", categoryIndex);

        for (size_t i = 0; i < numSettings; ++i)
            map.emplace (settingEntries[i].key, (int) i);

        return map;
    }();

    return indices;
}

/** A record built from a document's attributes in one pass: each attribute's name is looked
    up once, and only the first attribute of a name counts, as XmlElement's own look-ups
    would find it. Keys it does not know are ignored. */
class AttributeReader
{
public:
    void read (std::string_view name, TextPointer value, TextPointer end)
    {
        const auto index = findIndex (name);

        if (index == unknownIndex)
            return;

        if (index == nameIndex || index == categoryIndex)
        {
            auto& seenIt = index == nameIndex ? seenName : seenCategory;
            if (seenIt)
                return;

            seenIt = true;
            // Names and categories end up in lists and in the favourites file, one per line.
            (index == nameIndex ? preset.name : preset.category) = PresetFile::withoutControlCharacters (juce::String (value, end));
            return;
        }

        if (seen[(size_t) index])
            return;

        seen.set ((size_t) index);
        settingEntries[index].set (preset, value, end);
    }

    PresetRecord finish()
    {
        if (! seenCategory)
            preset.category = "User";

        return std::move (preset);
    }

private:
    static constexpr int unknownIndex = -3;

    /** Our writer puts the settings in table order: the next one is tried before the map. */
    int findIndex (std::string_view name)
    {
        if (expected < numSettings && settingEntries[expected].key == name)
            return (int) expected++;

        const auto& indices = keyIndices();
        const auto found = indices.find (name);

        if (found == indices.end())
            return unknownIndex;

        if (found->second >= 0)
            expected = (size_t) found->second + 1;

        return found->second;
    }

    PresetRecord preset;
    std::bitset<numSettings> seen;
    size_t expected = 0;
    bool seenName = false, seenCategory = false;
};

bool isSimpleNameStart (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isSimpleNameChar (char c) noexcept
{
    return isSimpleNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Reads the documents our writer makes, and any of the same plain form, straight from
    their bytes: the writer's XML declaration (or none), then one empty element whose
    attributes are plain names with double-quoted values free of entities. The result is
    exactly what the general parser would give; anything else (comments, child elements,
    entities, other quotes or declarations, more attributes than the parser allows)
    returns nothing, and the caller takes the general parser's way. The bytes are valid
    UTF-8 without NUL characters. */
std::optional<PresetRecord> readPlainDocument (const char* data, std::size_t size)
{
    constexpr std::string_view declaration { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" };

    auto* p = data;
    auto* const end = data + size;

    auto skipSpace = [&]
    {
        const auto* start = p;
        while (p < end && isSpace (*p))
            ++p;
        return p != start;
    };

    auto readName = [&]
    {
        const auto* start = p;
        if (p < end && isSimpleNameStart (*p))
            while (++p < end && isSimpleNameChar (*p)) {}
        return std::string_view (start, (size_t) (p - start));
    };

    if ((std::size_t) (end - p) >= declaration.size() && std::string_view (p, declaration.size()) == declaration)
        p += declaration.size();

    skipSpace();

    if (p == end || *p++ != '<' || readName().empty())
        return {};

    AttributeReader reader;
    int attributes = 0;

    for (;;)
    {
        const auto spaced = skipSpace();

        if (end - p >= 2 && p[0] == '/' && p[1] == '>')
        {
            p += 2;
            break;
        }

        if (! spaced || ++attributes > SafeXml::maxAttributes)
            return {};

        const auto name = readName();
        if (name.empty())
            return {};

        skipSpace();
        if (p == end || *p++ != '=')
            return {};

        skipSpace();
        if (p == end || *p++ != '"')
            return {};

        const auto* value = p;
        while (p < end && *p != '"' && *p != '&')
            ++p;

        if (p == end || *p != '"')
            return {};

        reader.read (name, TextPointer (value), TextPointer (p));
        ++p;
    }

    skipSpace();

    if (p != end)
        return {};

    return reader.finish();
}
} // namespace

namespace PresetFile
{
void writeProperty (juce::ValueTree& tree, const juce::Identifier& key, const juce::var& value)
{
    tree.setProperty (key, value, nullptr);
}

float readFloat (const juce::ValueTree& tree, const juce::Identifier& key, float fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    const auto text = tree[key].toString();
    return floatFromText (text.getCharPointer(), text.getCharPointer().findTerminatingNull(), fallback);
}

int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    return intFromText (tree[key].toString().getCharPointer(), fallback);
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    const auto text = tree[key].toString();
    return boolFromText (text.getCharPointer(), text.getCharPointer().findTerminatingNull(), fallback);
}

juce::int64 readInt64 (const juce::ValueTree& tree, const juce::Identifier& key, juce::int64 fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    return int64FromText (tree[key].toString().getCharPointer(), fallback);
}

juce::String withoutControlCharacters (const juce::String& text)
{
    bool clean = true;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (isReplaced (p.getAndAdvance()))
            clean = false;

    if (clean)
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += isReplaced (c) ? juce::juce_wchar (' ') : c;
    }

    return result;
}

juce::MemoryBlock documentBytes (const PresetRecord& preset)
{
    juce::MemoryOutputStream out;

    if (auto xml = presetToTree (preset).createXml())
        xml->writeTo (out, juce::XmlElement::TextFormat());

    return out.getMemoryBlock();
}

std::unique_ptr<juce::XmlElement> parseDocument (const void* data, std::size_t size)
{
    if (auto text = SafeFileIo::decodeUtf8 (data, size))
        return SafeXml::parse (*text, maxNestingDepth);

    return nullptr;
}

PresetRecord presetFromDocument (const juce::XmlElement& root)
{
    AttributeReader reader;

    for (int i = 0; i < root.getNumAttributes(); ++i)
    {
        const auto& name = root.getAttributeName (i);
        const auto& value = root.getAttributeValue (i);
        reader.read (std::string_view (name.toRawUTF8(), name.getNumBytesAsUTF8()), value.getCharPointer(),
                     value.getCharPointer().findTerminatingNull());
    }

    return reader.finish();
}

std::optional<PresetRecord> readPresetFile (const juce::File& file)
{
    const auto content = SafeFileIo::readRegularFile (file);
    if (! content)
        return {};

    return presetFromFileContent (file.getFileName(), content->getData(), content->getSize());
}

std::optional<PresetRecord> presetFromFileContent (const juce::String& fileName, const void* data, std::size_t size)
{
    const auto text = SafeFileIo::findUtf8Text (data, size);
    if (! text)
        return {};

    auto preset = readPlainDocument (text->data(), text->size());

    if (! preset)
    {
        const auto root = SafeXml::parse (juce::String::fromUTF8 (text->data(), (int) text->size()), maxNestingDepth);
        if (root == nullptr)
            return {};

        preset = presetFromDocument (*root);
    }

    // The file's name without its extension, as File::getFileNameWithoutExtension gives it.
    if (preset->name.isEmpty())
    {
        const auto dot = fileName.lastIndexOfChar ('.');
        preset->name = withoutControlCharacters (dot > 0 ? fileName.substring (0, dot) : fileName);
    }

    if (preset->category.isEmpty())
        preset->category = "User";

    return preset;
}

bool writePresetFile (const PresetRecord& preset, const juce::File& target)
{
    const auto bytes = documentBytes (preset);
    if (bytes.isEmpty())
        return false;

    return SafeFileIo::replaceFileContent (target, bytes.getData(), bytes.getSize());
}
} // namespace PresetFile

juce::ValueTree PresetFile::presetToTree (const PresetRecord& preset)
{
    juce::ValueTree tree (rootType);

    PresetFile::writeProperty (tree, nameKey, preset.name);
    PresetFile::writeProperty (tree, categoryKey, preset.category);
#define NIMBREL_WRITE_KEY(kind, key) PresetFile::writeProperty (tree, juce::Identifier (#key), toVar (preset.key));
    NIMBREL_PRESET_FILE_SETTINGS (NIMBREL_WRITE_KEY)
#undef NIMBREL_WRITE_KEY

    return tree;
}

PresetRecord PresetFile::presetFromTree (const juce::ValueTree& tree)
{
    PresetRecord preset;

    // Names and categories end up in lists and in the favourites file, one per line.
    if (tree.hasProperty (nameKey))
        preset.name = PresetFile::withoutControlCharacters (tree[nameKey].toString());

    preset.category = tree.hasProperty (categoryKey)
                          ? PresetFile::withoutControlCharacters (tree[categoryKey].toString())
                          : juce::String ("User");

#define NIMBREL_READ_KEY(kind, key) preset.key = PresetFile::read##kind (tree, juce::Identifier (#key), preset.key);
    NIMBREL_PRESET_SETTINGS (NIMBREL_READ_KEY)
#undef NIMBREL_READ_KEY

    return preset;
}
