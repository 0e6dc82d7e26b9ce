#include "editor/NimbrelAudioProcessorEditor.h"

#include "editor/AetherLookAndFeels.h"
#include "processor/NimbrelAudioProcessor.h"

NimbrelAudioProcessorEditor::NimbrelAudioProcessorEditor (NimbrelAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), nimbrel (processorToEdit)
{
    setSize (1180, 720);

    aboutButton.setButtonText ("ABOUT");
    aboutButton.setLookAndFeel (&aetherButtonLookAndFeel());
    aboutButton.onClick = [this] { onAboutButtonClick(); };
    addAndMakeVisible (aboutButton);

    // Last child, so it lies above everything; hidden until ABOUT shows it.
    aboutOverlay = std::make_unique<AboutOverlay> (*this);
    addAndMakeVisible (*aboutOverlay);
    aboutOverlay->setVisible (false);

    resized();
}

NimbrelAudioProcessorEditor::~NimbrelAudioProcessorEditor()
{
    aboutButton.setLookAndFeel (nullptr);
}

void NimbrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0f1a));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText (nimbrel.getName(), getLocalBounds(), juce::Justification::centred);
}

void NimbrelAudioProcessorEditor::resized()
{
    aboutButton.setBounds (1074, 50, 76, 25);
    if (aboutOverlay != nullptr)
        aboutOverlay->setBounds (getLocalBounds());
}

void NimbrelAudioProcessorEditor::onAboutButtonClick()
{
    if (aboutOverlay == nullptr)
        return;
    aboutOverlay->setBounds (0, 0, getWidth(), getHeight());
    aboutOverlay->setVisible (true);
    aboutOverlay->toFront (true);
}
