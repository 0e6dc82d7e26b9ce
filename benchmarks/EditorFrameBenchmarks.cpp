// One visualiser frame as the open window paints it: the visualiser's tick invalidates the bands
// of its frame area, and the window then paints everything there, from the bottom up (the editor's own background,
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

    // The bands the visualiser's tick invalidates, in window pixels.
    juce::RectangleList<int> bands;
    for (const auto& band : window.visionCore.getFrameBands())
        bands.add (window.getLocalArea (&window.visionCore, band));
    const auto frameArea = bands.getBounds();
    for (auto _ : state)
    {
        window.visionCore.setPhase (window.visionCore.getPhase() + 0.045f);
        juce::Graphics g (image);
        g.reduceClipRegion (bands);
        window.paintEntireComponent (g, true);
    }
    benchmark::DoNotOptimize (image.getPixelAt (frameArea.getCentreX(), frameArea.getCentreY()));

    processor.editorBeingDeleted (editor.get());
}
BENCHMARK (BM_VisualiserFrameInWindow)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
