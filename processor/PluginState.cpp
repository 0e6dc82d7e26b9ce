#include "processor/NimbrelAudioProcessor.h"

#include "processor/SafeXml.h"

#include <cmath>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"
const juce::Identifier presetIndexAttribute { "factoryPresetIndex" };

/** A value tree has no text elements (JUCE asserts on them and drops them): text that a
    damaged block carries between elements is dropped here first. The depth is bounded by
    SafeXml's nesting limit. */
void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}

/** True when the whole text (white space aside) reads as a number that is finite as a float.
    JUCE's own reader is used because it ignores the locale, as the saved texts do. */
bool isFiniteNumberText (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    auto p = trimmed.getCharPointer();
    const auto value = (float) juce::CharacterFunctions::readDoubleValue (p);
    return p.isEmpty() && std::isfinite (value);
}
} // namespace

void NimbrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty (presetIndexAttribute, currentPresetIndex, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void NimbrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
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
    auto xml = SafeXml::parse (text);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    removeTextElements (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // A value that is not a finite number (nan, inf, out of range, or no number at all)
    // keeps the parameter where it is.
    for (auto child : tree)
    {
        if (! child.hasProperty ("value") || isFiniteNumberText (child.getProperty ("value").toString()))
            continue;

        const auto id = child.getProperty ("id").toString();
        if (auto* raw = parameters.getRawParameterValue (id))
            child.setProperty ("value", raw->load(), nullptr);
        else
            child.removeProperty ("value", nullptr);
    }

    parameters.replaceState (tree);
    settleNormalisedValues();

    currentPresetIndex = xml->hasAttribute (presetIndexAttribute.toString())
                             ? SafeXml::parseSaturatingInt (xml->getStringAttribute (presetIndexAttribute.toString()))
                             : -1;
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
