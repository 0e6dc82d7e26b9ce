// Lives through what a loaded module lives through: static initialisation, JUCE starting, the
// shared look-and-feels built before any widget (as the processor builds them), widgets taking
// them, painting and giving them back, JUCE shutting down, and static destruction tearing the
// look-and-feels down. A Debug build reports
// any assertion or leaked object on the way (JUCE prints both); the unit tests read that output.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/AetherLookAndFeels.h"

#include <iostream>

int main()
{
    {
        juce::ScopedJuceInitialiser_GUI juce;
        aetherButtonLookAndFeel();
        aetherComboLookAndFeel();

        juce::TextButton modeSwitch ("SOFT"), effectToggle ("CHORUS");
        modeSwitch.setComponentID ("mode-switch");
        effectToggle.setComponentID ("effect-toggle");
        juce::ComboBox presetBox;

        for (auto* button : {&modeSwitch, &effectToggle})
        {
            button->setLookAndFeel (&aetherButtonLookAndFeel());
            button->setBounds (0, 0, 184, 25);
        }
        presetBox.setLookAndFeel (&aetherComboLookAndFeel());
        presetBox.setBounds (0, 0, 200, 20);

        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        modeSwitch.paintEntireComponent (g, true);
        effectToggle.paintEntireComponent (g, true);
        presetBox.paintEntireComponent (g, true);
        aetherComboLookAndFeel().drawPopupMenuBackground (g, 200, 40);

        for (auto* component : std::initializer_list<juce::Component*>{&modeSwitch, &effectToggle, &presetBox})
            component->setLookAndFeel (nullptr);
    }

    std::cout << "look-and-feel lifetime probe finished" << std::endl;
    return 0;
}
