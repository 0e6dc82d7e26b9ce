// One visualiser frame as the open window paints it: the visualiser's tick invalidates its frame
// area, and the window then paints everything there, from the bottom up (the editor's own background,
// the orbs beside it, the visualiser, anything over it), as a peer paints a dirty region. The
// window is 1180 x 720 at scale 1 and 2360 x 1440 at scale 2.
#include <benchmark/benchmark.h>

#include "editor/NimbrelAudioProcessorEditor.h"
#include "processor/NimbrelAudioProcessor.h"

#include <memory>

static void BM_VisualiserFrameInWindow (benchmark::State& state)
{
    const auto scale = (int) state.range (0);
    NimbrelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& window = dynamic_cast<NimbrelAudioProcessorEditor&> (*editor);
    window.visionCore.stopTimer(); // the benchmark advances the phase itself
    window.setSize (1180 * scale, 720 * scale);

    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    {
        // The window as it first shows: whatever the editor keeps between frames is made here.
        juce::Graphics g (image);
        window.paintEntireComponent (g, true);
    }

    // The area the visualiser's tick invalidates, in window pixels.
    const auto frameArea = window.getLocalArea (&window.visionCore, window.visionCore.getFrameArea());
    for (auto _ : state)
    {
        window.visionCore.setPhase (window.visionCore.getPhase() + 0.045f);
        juce::Graphics g (image);
        g.reduceClipRegion (frameArea);
        window.paintEntireComponent (g, true);
    }
    benchmark::DoNotOptimize (image.getPixelAt (frameArea.getCentreX(), frameArea.getCentreY()));

    processor.editorBeingDeleted (editor.get());
}
BENCHMARK (BM_VisualiserFrameInWindow)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
