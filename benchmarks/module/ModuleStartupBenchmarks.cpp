// Start-up through the module's own entry: the built bundle loaded with JUCE's VST3 hosting,
// as a host loads it, and instances created from its description, as a host creates them
// when it opens a project; and a new instance's first chord, block by block. Its own binary:
// the host bench's JUCE and the plug-in's do not share one program.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "support/TempFolder.h"
#include "support/TestHome.h"
#include "tools/HostBench.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{
constexpr int damagedPerTenThousand = 2000;

juce::File bundleUnderTest()
{
    if (const char* overridden = std::getenv ("NIMBREL_VST3_BUNDLE"); overridden != nullptr && *overridden != 0)
        return juce::File (overridden);

    return juce::File (NIMBREL_VST3_BUNDLE);
}

/** A home whose presets folder holds real preset documents of about 4 KB, each with its own
    name, and a fifth as many damaged files: cut short, not XML, not UTF-8, empty. */
class PresetHome
{
public:
    explicit PresetHome (int numPresets)
    {
        const auto presets = folder.getFolder().getChildFile (".config/Kestrune Audio/Nimbrel/Presets");
        presets.createDirectory();

        const auto document =
            juce::File (NIMBREL_TEST_DATA_DIR).getChildFile ("DefaultPreset.qvpreset").loadFileAsString();

        for (int i = 0; i < numPresets; ++i)
        {
            const auto name = "User Preset " + juce::String (i);
            presets.getChildFile (name + ".qvpreset")
                .replaceWithText (document.replace ("name=\"Ethereal Horizons\"", "name=\"" + name + "\"")
                                      .replace ("category=\"All Pads\"", "category=\"User\""));
        }

        const auto numDamaged = numPresets * damagedPerTenThousand / 10000;
        for (int i = 0; i < numDamaged; ++i)
        {
            const auto file = presets.getChildFile ("Damaged " + juce::String (i) + ".qvpreset");
            switch (i % 4)
            {
                case 0:
                    file.replaceWithText (document.substring (0, document.length() / 2));
                    break;
                case 1:
                    file.replaceWithText ("not a preset " + juce::String (i));
                    break;
                case 2:
                {
                    const char bytes[] = {'<', 'N', (char) 0xff, (char) 0xfe, '>'};
                    file.replaceWithData (bytes, sizeof (bytes));
                    break;
                }
                default:
                    file.create();
                    break;
            }
        }
    }

    juce::File getFolder() const { return folder.getFolder(); }

private:
    ScopedTempFolder folder; // HOME points here only while an instance is made in it
};

/** The plug-in's description, read once: a host keeps it in its plug-in list. */
const juce::PluginDescription& description()
{
    static const auto described = []
    {
        // Described from a home of its own, so no folder measured here is read by it.
        ScopedTempHome describingHome;
        juce::String error;
        const auto descriptions = HostBench::describeBundle (bundleUnderTest(), error);
        return descriptions.empty() ? juce::PluginDescription() : descriptions.front();
    }();

    return described;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance()
{
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription (description(), 48000.0, 512, error);
}

/** Two homes of the same size: an instance made in one after the other was scanned finds
    nothing of its folder read before, as the first instance of a process does. */
const std::array<std::unique_ptr<PresetHome>, 2>& homesFor (int numPresets)
{
    static std::map<int, std::array<std::unique_ptr<PresetHome>, 2>> homes;
    auto& pair = homes[numPresets];
    if (pair[0] == nullptr)
        for (auto& home : pair)
            home = std::make_unique<PresetHome> (numPresets);

    return pair;
}

/** Times creating an instance, HOME naming homeFor (turn)'s folder for each; the destruction
    is not timed. */
template <typename HomeFor>
void timeInstances (benchmark::State& state, HomeFor&& homeFor)
{
    size_t turn = 0;
    for (auto _ : state)
    {
        const auto* folder = homeFor (turn++);
        std::optional<ScopedEnvironmentVariable> home;
        if (folder != nullptr)
            home.emplace ("HOME", folder->getFolder().getFullPathName().toRawUTF8());

        auto instance = createInstance();
        benchmark::DoNotOptimize (instance.get());

        state.PauseTiming();
        if (instance == nullptr)
            state.SkipWithError ("no instance");
        instance.reset();
        state.ResumeTiming();
    }

    state.counters["presets"] = (double) state.range (0);
}

bool describedOrSkipped (benchmark::State& state)
{
    if (!description().name.isEmpty())
        return true;

    state.SkipWithError ("the bundle could not be described");
    return false;
}

void firstInstanceThroughTheModule (benchmark::State& state)
{
    const auto& homes = homesFor ((int) state.range (0));
    if (!describedOrSkipped (state))
        return;

    // Two folders in turn, so each instance is the first of its folder.
    timeInstances (state, [&homes] (size_t turn) { return homes[turn % 2].get(); });
}

void secondInstanceThroughTheModule (benchmark::State& state)
{
    const auto& homes = homesFor ((int) state.range (0));
    if (!describedOrSkipped (state))
        return;

    const ScopedEnvironmentVariable home ("HOME", homes[0]->getFolder().getFullPathName().toRawUTF8());
    const auto first = createInstance();
    timeInstances (state, [] (size_t) { return static_cast<const PresetHome*> (nullptr); });
}

double medianOf (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** The block holding an eight-note chord's note-ons at 64-sample blocks, through the module: the
    first chord of a new instance (after a second of silent blocks, back to back or, with the
    argument 1, paced in real time as a host plays them) and a later chord of the same instance
    (after all sound off and a few silent blocks), each against a steady block of the held
    chord. A new instance each round; medians over the rounds. */
void chordOnsetThroughTheModule (benchmark::State& state)
{
    if (!describedOrSkipped (state))
        return;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64;
    constexpr int chord[] = {48, 51, 54, 57, 60, 63, 66, 69};
    std::vector<double> firstOnsets, laterOnsets, steady;
    const auto paced = state.range (0) != 0;

    for (auto _ : state)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (description(), sampleRate, blockSize, error);
        if (instance == nullptr)
        {
            state.SkipWithError ("no instance");
            return;
        }

        instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        auto render = [&]
        {
            buffer.clear();
            const auto start = std::chrono::steady_clock::now();
            instance->processBlock (buffer, midi);
            const auto end = std::chrono::steady_clock::now();
            midi.clear();
            return std::chrono::duration<double> (end - start).count();
        };
        auto playChord = [&]
        {
            for (const auto note : chord)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            return render();
        };

        for (int i = 0; i < (int) sampleRate / blockSize; ++i)
        {
            render();
            if (paced)
                std::this_thread::sleep_for (std::chrono::microseconds (1333));
        }

        firstOnsets.push_back (playChord());
        for (int i = 0; i < 200; ++i)
            render();
        for (int i = 0; i < 16; ++i)
            steady.push_back (render());

        for (int round = 0; round < 4; ++round)
        {
            midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
            render();
            for (int i = 0; i < 8; ++i)
                render();
            laterOnsets.push_back (playChord());
            for (int i = 0; i < 40; ++i)
                render();
        }

        instance->releaseResources();
    }

    const auto steadyMedian = medianOf (steady);
    state.counters["first_onset_us"] = medianOf (firstOnsets) * 1.0e6;
    state.counters["later_onset_us"] = medianOf (laterOnsets) * 1.0e6;
    state.counters["steady_us"] = steadyMedian * 1.0e6;
    state.counters["first_over_steady"] = steadyMedian > 0.0 ? medianOf (firstOnsets) / steadyMedian : 0.0;
    state.counters["later_over_steady"] = steadyMedian > 0.0 ? medianOf (laterOnsets) / steadyMedian : 0.0;
}
} // namespace

BENCHMARK (chordOnsetThroughTheModule)
    ->ArgName ("paced")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (20)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (firstInstanceThroughTheModule)
    ->ArgName ("presets")
    ->Arg (0)
    ->Arg (10000)
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);
BENCHMARK (secondInstanceThroughTheModule)
    ->ArgName ("presets")
    ->Arg (0)
    ->Arg (10000)
    ->Unit (benchmark::kMillisecond)
    ->MinTime (1.0);
