#include "processor/NimbrelAudioProcessor.h"

#include "presets/PresetFile.h"
#include "presets/SafeXml.h"

#include <cmath>
#include <map>
#include <optional>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"
const juce::Identifier presetIndexAttribute { "factoryPresetIndex" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const char* const parameterTag = "PARAM";

/** True when the whole text (white space aside) reads as a number that is finite as a float.
    JUCE's own reader is used because it ignores the locale, as the saved texts do. */
bool isFiniteNumberText (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    // An exponent too long for JUCE's reader is refused: the parameter reads this text again.
    auto p = trimmed.getCharPointer();
    bool overlongExponent = false;
    const auto value = (float) SafeXml::readDoubleValue (p, &overlongExponent);
    return p.isEmpty() && std::isfinite (value) && ! overlongExponent;
}

/** The first child element of exactly this name. XML names are case-sensitive, and JUCE's
    own look-ups compare without case (and assert on a near miss). */
const juce::XmlElement* findChild (const juce::XmlElement& parent, juce::StringRef tagName)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tagName)
            return child;

    return nullptr;
}

/** The plain value the parameter itself holds once it is given this one: on its range and
    its grid (a switch at 0 or 1, a choice at a whole index, a stepped value on its step). */
float settledValue (const juce::RangedAudioParameter& parameter, float plain)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (plain));
}

/** The parameter tree to restore: one PARAM per host parameter, in the order the live tree
    has them, holding only an id and a value. A parameter takes the first PARAM of its id;
    when that one has no usable value, or there is none, it keeps the value it has. Nothing
    else the block carries reaches the tree, so nothing else is ever saved again.

    Every value is the one its parameter settles on. JUCE keeps the tree's text where the
    parameter's value does not change (a saved 0.95325 where 0.953 is held), so a value off
    the grid would otherwise be saved again as it came and snapped only by a later restore:
    every save of a restored project would differ from the last. */
juce::ValueTree makeRestoredTree (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& root)
{
    std::map<juce::String, juce::String> savedValues;

    for (auto* element : root.getChildIterator())
        if (element->getTagName() == parameterTag && element->hasAttribute (idProperty.toString()))
            savedValues.emplace (element->getStringAttribute (idProperty.toString()),
                                 element->getStringAttribute (valueProperty.toString(), {}));

    const auto live = parameters.copyState();
    juce::ValueTree restored (live.getType());

    for (const auto& child : live)
    {
        const auto id = child[idProperty].toString();
        auto value = child[valueProperty];

        const auto saved = savedValues.find (id);
        if (saved != savedValues.end() && isFiniteNumberText (saved->second))
            value = saved->second;

        // Read as the parameter reads its tree (a text through var's conversion).
        if (const auto* parameter = parameters.getParameter (id))
            value = settledValue (*parameter, (float) value);

        juce::ValueTree parameter (child.getType());
        parameter.setProperty (idProperty, id, nullptr);
        parameter.setProperty (valueProperty, value, nullptr);
        restored.appendChild (parameter, nullptr);
    }

    return restored;
}
} // namespace

void NimbrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A save never sees half of a preset change or of a restore.
    const juce::ScopedLock heldWhileSaving (stateLock);

    auto state = parameters.copyState();
    state.setProperty (presetIndexAttribute, currentPresetIndex, nullptr);

    auto xml = state.createXml();
    if (xml == nullptr)
        return;

    // The sound itself, in the preset file's own form: the settings no host parameter
    // carries, the name and the category.
    auto sound = appliedPreset;
    sound.name = currentPresetName;
    sound.category = currentPresetCategory;

    if (auto element = PresetFile::presetToTree (sound).createXml())
        xml->addChildElement (element.release());

    copyXmlToBinary (*xml, destData);
}

void NimbrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A real state is a few kilobytes; anything far beyond is no state of ours.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateBytes)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return;

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return;

    // Text that is not valid UTF-8 is a damaged block like any other: nothing changes, and
    // no undecodable bytes are carried into the saved state.
    const auto* textStart = bytes + 8;
    const auto textLength = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (textStart, textLength))
        return;

    const auto text = juce::String::fromUTF8 (textStart, textLength);
    const auto xml = SafeXml::parse (text);
    if (xml == nullptr || xml->getTagName() != stateType)
        return;

    const juce::ScopedLock heldWhileRestoring (stateLock);

    const auto tree = makeRestoredTree (parameters, *xml);

    const auto index = xml->hasAttribute (presetIndexAttribute.toString())
                           ? SafeXml::parseSaturatingInt (xml->getStringAttribute (presetIndexAttribute.toString()))
                           : -1;

    // Older states carry no sound: they restore the parameters and the index alone.
    std::optional<PresetRecord> sound;
    if (auto* element = findChild (*xml, PresetFile::documentTag))
        sound = PresetFile::presetFromDocument (*element);

    if (sound)
    {
        // The same start as applying the preset, except that the host parameters take the
        // saved values rather than the record's.
        const juce::ScopedLock heldDuringChange (getCallbackLock());
        startSound (*sound);
    }

    parameters.replaceState (tree);
    settleNormalisedValues();

    currentPresetIndex = index;

    if (sound)
    {
        {
            const juce::ScopedLock heldDuringCopy (getCallbackLock());
            updatePatchFromParameters();
        }

        appliedPreset = *sound;
        currentPresetName = sound->name;
        currentPresetCategory = sound->category;
        currentPresetIsFactory = index >= 0 && index < getNumFactoryPresets();
    }
}

void NimbrelAudioProcessor::settleNormalisedValues()
{
    // A switch keeps whatever normalised value a host last sent it (0.6 reads as on), and
    // JUCE passes over a restored value that equals the plain value already held, so the host
    // would go on reading its own in-between value. Each parameter is left on the normalised
    // value of the plain value it now holds.
    for (size_t i = 0; i < hostParameters.size(); ++i)
    {
        auto* parameter = hostParameters[i];
        auto* raw = rawParameters[i];
        if (parameter == nullptr || raw == nullptr)
            continue;

        const auto exact = parameter->convertTo0to1 (raw->load());
        if (parameter->getValue() != exact)
            parameter->setValueNotifyingHost (exact);
    }
}
