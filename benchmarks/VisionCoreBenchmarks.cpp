// The visualiser repaints 30 times a second on the message thread: the cost of one frame, its
// nineteen parameter reads included, painted by JUCE's software renderer into an image of the
// visualiser's design size at scale 1 and 2.
#include <benchmark/benchmark.h>

#include "editor/VisionCore.h"
#include "processor/NimbrelAudioProcessor.h"

static void BM_VisionCorePaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    NimbrelAudioProcessor processor;
    VisionCore visionCore (processor);
    visionCore.stopTimer(); // the benchmark advances the phase itself
    visionCore.setBounds (0, 0, 280, 320);
    juce::Image image (juce::Image::ARGB, (int) (280.0f * scale), (int) (320.0f * scale), true);

    for (auto _ : state)
    {
        state.PauseTiming();
        image.clear (image.getBounds());
        visionCore.setPhase (visionCore.getPhase() + 0.045f);
        state.ResumeTiming();

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        visionCore.paint (g);
    }
    benchmark::DoNotOptimize (image.getPixelAt (140, 160));
}
BENCHMARK (BM_VisionCorePaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
