#include "processor/NimbrelAudioProcessor.h"

#include "editor/AetherLookAndFeels.h"
#include "editor/NimbrelAudioProcessorEditor.h"
#include "processor/ParameterLayout.h"

NimbrelAudioProcessor::NimbrelAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (stateType), createParameterLayout())
{
    // Before the preset start-up, whose engine reset reads the counter.
    if (juce::SystemStats::getEnvironmentVariable ("NIMBREL_FIXED_CLOCK", {}) == "1")
        engine.millisecondCounter = &fixedMillisecondCounter;

    cacheParameterPointers();
    startPresetLibrary();
}

juce::uint32 NimbrelAudioProcessor::fixedMillisecondCounter() noexcept
{
    return 0x00C0FFEEu;
}

NimbrelAudioProcessor::~NimbrelAudioProcessor() = default;

const juce::String NimbrelAudioProcessor::getName() const
{
    return "Nimbrel";
}

double NimbrelAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool NimbrelAudioProcessor::acceptsMidi() const
{
    return true;
}

bool NimbrelAudioProcessor::producesMidi() const
{
    return false;
}

bool NimbrelAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* NimbrelAudioProcessor::createEditor()
{
    return new NimbrelAudioProcessorEditor (*this);
}

bool NimbrelAudioProcessor::hasEditor() const
{
    return true;
}

int NimbrelAudioProcessor::getNumPrograms()
{
    return 1;
}

int NimbrelAudioProcessor::getCurrentProgram()
{
    return 0;
}

void NimbrelAudioProcessor::setCurrentProgram (int)
{
}

const juce::String NimbrelAudioProcessor::getProgramName (int)
{
    // Hosts list the single program by this name, and validators refuse a nameless one.
    // It never changes, so no host has to be told about a new name.
    return getName();
}

void NimbrelAudioProcessor::changeProgramName (int, const juce::String&)
{
}

bool NimbrelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The editors' shared look-and-feels live from the first instance until the module unloads.
    aetherButtonLookAndFeel();
    aetherComboLookAndFeel();
    return new NimbrelAudioProcessor();
}
