#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

#include "engine/PresetRecord.h"

/** The ".qvpreset" document: reading and writing single values of a preset tree, and
    whole preset files. Preset files are outside input: reading goes through the bounded
    file access of SafeFileIo and the in-memory parser of SafeXml. */
namespace PresetFile
{
/** The document's root element; a saved plug-in state carries the sound as one such element. */
constexpr const char* documentTag = "NIMBREL_PRESET";

/** Nesting allowed in a preset document; real files are a single element. */
constexpr int maxNestingDepth = 16;

void writeProperty (juce::ValueTree& tree, const juce::Identifier& key, const juce::var& value);

/** A record as a "NimbrelPreset" tree with one property per setting. */
juce::ValueTree presetToTree (const PresetRecord& preset);
/** The record a tree describes, over the default record: unknown keys are ignored, the name
    and category kept to one line, a missing category "User". */
PresetRecord presetFromTree (const juce::ValueTree& tree);

/** Each returns the property of key converted to its type, or fallback when the tree lacks
    the key. A float that does not read as a finite single-precision number keeps fallback;
    integers saturate at the limits of their type. */
float readFloat (const juce::ValueTree& tree, const juce::Identifier& key, float fallback);
int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback);
bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback);
juce::int64 readInt64 (const juce::ValueTree& tree, const juce::Identifier& key, juce::int64 fallback);

/** The text with every control character, line breaks included, and every code point
    that is no character replaced by a space, so that it fits on one line of any list. */
juce::String withoutControlCharacters (const juce::String& text);

/** The bytes of the document for a record, exactly as written to disk. */
juce::MemoryBlock documentBytes (const PresetRecord& preset);

/** The root element of a document held in memory, or nullptr when the bytes are not
    UTF-8, declare a DOCTYPE or entity, nest too deeply or are not well-formed XML. */
std::unique_ptr<juce::XmlElement> parseDocument (const void* data, std::size_t size);

/** The record a document's root element describes (presetFromTree over its known keys). */
PresetRecord presetFromDocument (const juce::XmlElement& root);

/** Reads a preset file: nothing when the file is refused (see SafeFileIo and
    parseDocument). An empty name becomes the file's name without its extension, an
    empty category "User". */
std::optional<PresetRecord> readPresetFile (const juce::File& file);

/** readPresetFile on content already read from the file of that name (without its folder). */
std::optional<PresetRecord> presetFromFileContent (const juce::String& fileName, const void* data, std::size_t size);

/** Writes the record's document to target through a temporary file; false changes nothing. */
bool writePresetFile (const PresetRecord& preset, const juce::File& target);
} // namespace PresetFile
