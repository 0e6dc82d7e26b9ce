#include "editor/NimbrelAudioProcessorEditor.h"

#include "processor/NimbrelAudioProcessor.h"

NimbrelAudioProcessorEditor::NimbrelAudioProcessorEditor (NimbrelAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), nimbrel (processorToEdit)
{
    setSize (1180, 720);
    setResizable (true, true);
    setResizeLimits (885, 540, 2360, 1440);
    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio (1180.0 / 720.0);
}

NimbrelAudioProcessorEditor::~NimbrelAudioProcessorEditor() = default;

void NimbrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0f1a));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText (nimbrel.getName(), getLocalBounds(), juce::Justification::centred);
}
