#include "editor/NimbrelAudioProcessorEditor.h"

#include "processor/NimbrelAudioProcessor.h"

NimbrelAudioProcessorEditor::NimbrelAudioProcessorEditor (NimbrelAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), nimbrel (processorToEdit)
{
    setSize (1180, 720);
}

NimbrelAudioProcessorEditor::~NimbrelAudioProcessorEditor() = default;

void NimbrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0f1a));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText (nimbrel.getName(), getLocalBounds(), juce::Justification::centred);
}
