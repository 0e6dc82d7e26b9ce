#include "processor/NimbrelAudioProcessor.h"

#include "processor/SafeXml.h"

#include <cmath>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"
const juce::Identifier presetIndexAttribute { "factoryPresetIndex" };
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

    const auto text = juce::String::fromUTF8 (bytes + 8, juce::jmin (sizeInBytes - 8, length));
    auto xml = SafeXml::parse (text);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // A value that is not a finite number keeps the parameter where it is.
    for (auto child : tree)
    {
        if (! child.hasProperty ("value"))
            continue;

        const auto value = (float) child.getProperty ("value").toString().getDoubleValue();
        if (std::isfinite (value))
            continue;

        const auto id = child.getProperty ("id").toString();
        if (auto* raw = parameters.getRawParameterValue (id))
            child.setProperty ("value", raw->load(), nullptr);
        else
            child.removeProperty ("value", nullptr);
    }

    parameters.replaceState (tree);

    currentPresetIndex = xml->hasAttribute (presetIndexAttribute.toString())
                             ? SafeXml::parseSaturatingInt (xml->getStringAttribute (presetIndexAttribute.toString()))
                             : -1;
}
