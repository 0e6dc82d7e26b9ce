#include "presets/PresetFile.h"

#include "engine/PresetKeys.h"
#include "presets/SafeFileIo.h"
#include "presets/SafeXml.h"

#include <cmath>
#include <limits>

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

/** The attributes the record reads, copied from the root element into a tree. Only known
    keys are copied: a hostile root with a huge number of attributes costs a linear scan
    per key instead of building a property set of all of them. */
juce::ValueTree treeFromElement (const juce::XmlElement& root)
{
    juce::ValueTree tree (rootType);

    auto copy = [&] (const juce::Identifier& key) {
        if (root.hasAttribute (key.toString()))
            tree.setProperty (key, root.getStringAttribute (key.toString()), nullptr);
    };

    copy (nameKey);
    copy (categoryKey);
#define NIMBREL_COPY_KEY(kind, key) copy (juce::Identifier (#key));
    NIMBREL_PRESET_FILE_SETTINGS (NIMBREL_COPY_KEY)
#undef NIMBREL_COPY_KEY

    return tree;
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

    return narrowToFiniteFloat (tree[key].toString().getDoubleValue()).value_or (fallback);
}

int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    return SafeXml::parseSaturatingInt (tree[key].toString());
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    const auto text = tree[key].toString();
    if (SafeXml::parseSaturatingInt (text) != 0)
        return true;

    const auto word = text.trim();
    return word.equalsIgnoreCase ("true") || word.equalsIgnoreCase ("yes");
}

juce::int64 readInt64 (const juce::ValueTree& tree, const juce::Identifier& key, juce::int64 fallback)
{
    if (! tree.hasProperty (key))
        return fallback;

    return SafeXml::parseSaturatingInt64 (tree[key].toString());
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
    return presetFromTree (treeFromElement (root));
}

std::optional<PresetRecord> readPresetFile (const juce::File& file)
{
    const auto content = SafeFileIo::readRegularFile (file);
    if (! content)
        return {};

    const auto root = parseDocument (content->getData(), content->getSize());
    if (root == nullptr)
        return {};

    auto preset = presetFromDocument (*root);

    if (preset.name.isEmpty())
        preset.name = withoutControlCharacters (file.getFileNameWithoutExtension());

    if (preset.category.isEmpty())
        preset.category = "User";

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
