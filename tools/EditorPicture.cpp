// Renders the plug-in's editor, as a new instance opens it, into a PNG file: the picture of the
// window that the README shows. It builds the processor and its editor in this process (the
// plug-in's own code, drawn by JUCE's software renderer), so it needs no display.
#include "processor/NimbrelAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: nimbrel-editor-picture OUT.png" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));

    auto processor = std::make_unique<NimbrelAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << "the processor made no editor" << std::endl;
        return 1;
    }

    editor->setSize (1180, 720);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")"
              << std::endl;
    // As a host's wrapper does before deleting the view.
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor.reset();
    return 0;
}
