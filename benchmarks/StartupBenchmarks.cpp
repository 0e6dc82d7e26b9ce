#include <benchmark/benchmark.h>

#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "processor/NimbrelAudioProcessor.h"
#include "support/TempFolder.h"
#include "support/TestHome.h"

#include <array>
#include <memory>

/*  A new instance with 0, 1,000 and 10,000 user presets in its folder: what a host pays each
    time it creates one (a scan creates many). The files are real preset documents of about
    4 KB, each with its own name, written once per count into a home of their own.

    The instances of a process share one scan of the folder: the first instance for a folder
    reads every file, the next ones only look at each file's stamp. */

namespace
{
class PresetHome
{
public:
    explicit PresetHome (int numPresets)
    {
        const ScopedEnvironmentVariable writingHome ("HOME", folder.getFolder().getFullPathName().toRawUTF8());
        const auto presets = NimbrelAudioProcessor::getPresetFolder();
        PresetLibrary bank ({});
        bank.buildFactoryPresets();
        const auto& factory = bank.factoryPresets;

        for (int i = 0; i < numPresets; ++i)
        {
            auto preset = factory[(size_t) i % factory.size()];
            preset.name = "User Preset " + juce::String (i);
            preset.category = "User";
            PresetFile::writePresetFile (preset, presets.getChildFile ("User Preset " + juce::String (i) + ".qvpreset"));
        }

        // Files written moments ago are read again by every scan until they are two seconds
        // old (their stamps could still change within one tick of the file system's clock):
        // a real folder's files are older.
        juce::Thread::sleep (2100);
    }

    juce::String getHome() const { return folder.getFolder().getFullPathName(); }

private:
    ScopedTempFolder folder;
};

/** The instance is the first of the process to scan its folder: two homes of the same size
    take turns, and a scan of one forgets what it read of the other. */
void newInstanceWithUserPresets (benchmark::State& state)
{
    const auto numPresets = (int) state.range (0);
    const std::array<PresetHome, 2> homes { PresetHome (numPresets), PresetHome (numPresets) };
    size_t turn = 0;

    for (auto _ : state)
    {
        const ScopedEnvironmentVariable home ("HOME", homes[turn++ % 2].getHome().toRawUTF8());
        auto processor = std::make_unique<NimbrelAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());

        if ((int) processor->presetLibrary.userPresets.size() != numPresets)
            state.SkipWithError ("not every preset was read");
    }

    state.counters["presets"] = (double) numPresets;
}

/** Another instance for a folder an instance has scanned: unchanged, nothing is read again. */
void anotherInstanceWithUserPresets (benchmark::State& state)
{
    const auto numPresets = (int) state.range (0);
    const PresetHome presetHome (numPresets);
    const ScopedEnvironmentVariable home ("HOME", presetHome.getHome().toRawUTF8());
    const auto first = std::make_unique<NimbrelAudioProcessor>();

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
BENCHMARK (anotherInstanceWithUserPresets)->ArgName ("presets")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->MinTime (1.0);

