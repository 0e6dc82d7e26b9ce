#include <benchmark/benchmark.h>

#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

#include <memory>

/*  A new instance with 0, 1,000 and 10,000 user presets in its folder: what a host pays each
    time it creates one (a scan creates many). The files are real preset documents of about
    4 KB, each with its own name, written once per count into a home of their own. */

namespace
{
class PresetHome
{
public:
    explicit PresetHome (int numPresets)
    {
        const auto folder = NimbrelAudioProcessor::getPresetFolder();
        PresetLibrary bank ({});
        bank.buildFactoryPresets();
        const auto& factory = bank.factoryPresets;

        for (int i = 0; i < numPresets; ++i)
        {
            auto preset = factory[(size_t) i % factory.size()];
            preset.name = "User Preset " + juce::String (i);
            preset.category = "User";
            PresetFile::writePresetFile (preset, folder.getChildFile ("User Preset " + juce::String (i) + ".qvpreset"));
        }
    }

private:
    ScopedTempHome home;
};

void newInstanceWithUserPresets (benchmark::State& state)
{
    const auto numPresets = (int) state.range (0);
    PresetHome home (numPresets);

    for (auto _ : state)
    {
        auto processor = std::make_unique<NimbrelAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());

        if ((int) processor->presetLibrary.userPresets.size() != numPresets)
            state.SkipWithError ("not every preset was read");
    }

    state.counters["presets"] = (double) numPresets;
}
} // namespace

BENCHMARK (newInstanceWithUserPresets)->ArgName ("presets")->Arg (0)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->MinTime (1.0);

