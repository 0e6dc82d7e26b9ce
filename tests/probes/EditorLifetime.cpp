// Opens and closes the plug-in's editor the way hosts do, many times over and with two
// instances at once, then lets the module's statics go. A Debug build reports every JUCE
// assertion and leaked object on the way (and the sanitizers any leak at exit); a unit test
// runs it and reads that output.
#include "processor/NimbrelAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
std::unique_ptr<juce::AudioProcessorEditor> openEditor (NimbrelAudioProcessor& processor, int width, int height,
                                                        bool paint = true)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (width, height);
    if (paint)
        editor->createComponentSnapshot (editor->getLocalBounds()); // every widget draws once
    return editor;
}

void closeEditor (NimbrelAudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace

int main()
{
    {
        juce::ScopedJuceInitialiser_GUI juce;

        {
            NimbrelAudioProcessor processor;
            for (int round = 0; round < 50; ++round)
            {
                auto editor = openEditor (processor, round % 2 == 0 ? 1180 : 885, round % 2 == 0 ? 720 : 540,
                                          round % 10 == 0);
                closeEditor (processor, editor);
            }
        }

        // Two instances share the look-and-feels: either editor may close first.
        for (const bool firstClosesFirst : {true, false})
        {
            NimbrelAudioProcessor first, second;
            auto firstEditor = openEditor (first, 1180, 720);
            auto secondEditor = openEditor (second, 2360, 1440);

            if (firstClosesFirst)
                closeEditor (first, firstEditor);
            closeEditor (second, secondEditor);
            if (!firstClosesFirst)
                closeEditor (first, firstEditor);
        }
    }

    std::cout << "editor lifetime probe finished" << std::endl;
    return 0;
}
