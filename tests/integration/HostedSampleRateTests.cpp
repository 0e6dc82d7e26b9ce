#include "integration/HostedPlugin.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iomanip>
#include <sstream>

/*  The same sound at every sample rate: a held note through the real module, its level in
    octave bands compared with the same note at 48 kHz. */

namespace
{
constexpr double referenceRate = 48000.0;
constexpr double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr int blockSize = 512;

// The note sounds from the start; the window skips the first half second of its attack.
// The envelopes run in seconds, so windows of equal length see the same part of it.
constexpr double analysisStart = 0.5;
constexpr double analysisSeconds = 3.0;
constexpr double renderSeconds = analysisStart + analysisSeconds;

// Octave bands from 31.25 Hz; the highest ends below a third of an octave under the lowest
// rate's Nyquist frequency, so every rate can carry every band.
constexpr double lowestBandEdge = 31.25;
constexpr int numBands = 8;
static_assert (lowestBandEdge * (1 << numBands) <= 22050.0 / 2.0 / 1.26);

constexpr double bandsCountedWithinDb = 40.0;
constexpr double toleranceDb = 1.0;

// A band 20 dB or more below the loudest holds mostly what is random in the sound: the
// layers' low-passed noise and the random walks that bend the layers' pitches, which take
// another course at every rate even from the same start. Over three seconds such a band
// differs by up to 3 dB between two renders at one rate started from different clocks.
constexpr double randomBandBelowDb = 20.0;
constexpr double randomBandToleranceDb = 3.5;

// At the lowest rate the oscillators' and layers' overtones above its Nyquist frequency fold
// back (no oscillator is band-limited), adding up to 3 dB from 2 kHz up.
constexpr double foldingRate = 22050.0;
constexpr double foldingFromHz = 2000.0;
constexpr double foldingToleranceDb = 3.5;

double toleranceFor (double bandLevel, double loudest, double rate, double bandLowEdge)
{
    auto tolerance = bandLevel < loudest - randomBandBelowDb ? randomBandToleranceDb : toleranceDb;

    if (rate == foldingRate && bandLowEdge >= foldingFromHz)
        tolerance = std::max (tolerance, foldingToleranceDb);

    return tolerance;
}

enum class Sound
{
    firstPreset,
    heavy
};

struct RateCase
{
    Sound sound;
    int note;
};

std::string caseName (const ::testing::TestParamInfo<RateCase>& info)
{
    return (info.param.sound == Sound::firstPreset ? std::string ("FirstPreset") : std::string ("Heavy")) + "Note"
           + std::to_string (info.param.note);
}

using BandLevels = std::array<double, numBands>;

/** Mean-square level of both channels in each band, in dB, from one Hann-windowed transform
    of the analysis window: the same length in seconds at every rate, zero-padded to a power
    of two (a resolution under 1 Hz, so even the lowest band is split finely). */
BandLevels measureBands (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto start = (int) (analysisStart * sampleRate);
    const auto length = (int) (analysisSeconds * sampleRate);
    auto order = 1;

    while ((1 << order) < length)
        ++order;

    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) length);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) length,
                                                              juce::dsp::WindowingFunction<float>::hann, false);
    auto windowPower = 0.0;

    for (const auto w : window)
        windowPower += (double) w * (double) w;

    BandLevels power {};
    std::vector<float> data ((size_t) size * 2);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        std::fill (data.begin(), data.end(), 0.0f);

        for (int i = 0; i < length; ++i)
            data[(size_t) i] = audio.getSample (channel, start + i) * window[(size_t) i];

        fft.performFrequencyOnlyForwardTransform (data.data(), true);

        for (int band = 0; band < numBands; ++band)
        {
            const auto low = lowestBandEdge * (1 << band);
            const auto firstBin = (int) std::ceil (low * size / sampleRate);
            const auto endBin = (int) std::ceil (2.0 * low * size / sampleRate);

            for (int bin = firstBin; bin < endBin; ++bin)
                power[(size_t) band] += 2.0 * (double) data[(size_t) bin] * (double) data[(size_t) bin]
                                        / ((double) size * windowPower);
        }
    }

    BandLevels levels {};

    for (int band = 0; band < numBands; ++band)
        levels[(size_t) band] = 10.0 * std::log10 (power[(size_t) band] / audio.getNumChannels() + 1.0e-30);

    return levels;
}

class HostedSampleRateTest : public HostedPluginTest, public ::testing::WithParamInterface<RateCase>
{
protected:
    BandLevels renderNote (double sampleRate)
    {
        // The module starts its random generators from a fixed clock, so that every run
        // renders the same sound at each rate: the bands that hold mostly what is random then
        // compare the same courses every time, instead of new ones in every run.
        const ScopedEnvironmentVariable fixedClock ("NIMBREL_FIXED_CLOCK", "1");
        auto plugin = load (sampleRate, blockSize);

        if (plugin == nullptr)
            return {};

        // What is left out: the glints and the random modulators, which fall and wander
        // differently at every rate, and JUCE's chorus and reverb, whose comb-like responses
        // to a held tone move by a few dB from one rate to the next in single bands (their
        // delays are whole samples).
        for (const auto* name : { "Sparkle Amount", "RND1 Depth", "RND2 Depth", "RND3 Depth", "Chorus", "Reverb" })
            HostBench::findParameter (*plugin, name)->setValueNotifyingHost (0.0f);

        if (GetParam().sound == Sound::heavy)
        {
            for (const auto* name : { "Aether", "Air", "Glow Amount" })
                HostBench::findParameter (*plugin, name)->setValueNotifyingHost (0.95f);

            for (const auto* name : { "Wave Type", "Osc2 Wave" })
                HostBench::findParameter (*plugin, name)->setValueNotifyingHost (0.0f); // Morph
        }

        HostBench::RenderSettings settings;
        settings.sampleRate = sampleRate;
        settings.blockSize = blockSize;
        settings.seconds = renderSeconds;

        juce::MidiMessageSequence events;
        events.addEvent (juce::MidiMessage::noteOn (1, GetParam().note, (juce::uint8) 100), 0.0);

        const auto result = HostBench::render (*plugin, settings, events);
        EXPECT_EQ (result.nonFiniteSamples, 0);
        return measureBands (result.audio, sampleRate);
    }
};
} // namespace

TEST_P (HostedSampleRateTest, OctaveBandsMatchTheSoundAt48k)
{
    std::vector<BandLevels> levels;

    for (const auto rate : rates)
        levels.push_back (renderNote (rate));

    const auto& reference = levels[(size_t) std::distance (std::begin (rates), std::find (std::begin (rates), std::end (rates), referenceRate))];
    const auto loudest = *std::max_element (reference.begin(), reference.end());

    std::ostringstream table;
    table << std::fixed << std::setprecision (1) << "band (Hz)";

    for (const auto rate : rates)
        table << std::setw (9) << rate / 1000.0 << "k";

    for (int band = 0; band < numBands; ++band)
    {
        table << "\n" << std::setw (9) << lowestBandEdge * (1 << band);

        for (const auto& l : levels)
            table << std::setw (10) << l[(size_t) band];
    }

    std::ostringstream faults;

    for (int band = 0; band < numBands; ++band)
    {
        if (reference[(size_t) band] < loudest - bandsCountedWithinDb)
            continue;

        for (size_t r = 0; r < levels.size(); ++r)
            if (std::abs (levels[r][(size_t) band] - reference[(size_t) band])
                > toleranceFor (reference[(size_t) band], loudest, rates[r], lowestBandEdge * (1 << band)))
                faults << "band from " << lowestBandEdge * (1 << band) << " Hz at " << rates[r] << " Hz: "
                       << levels[r][(size_t) band] - reference[(size_t) band] << " dB\n";
    }

    EXPECT_TRUE (faults.str().empty()) << faults.str() << table.str();
}

INSTANTIATE_TEST_SUITE_P (Notes, HostedSampleRateTest,
                          ::testing::Values (RateCase { Sound::firstPreset, 28 }, RateCase { Sound::firstPreset, 48 },
                                             RateCase { Sound::firstPreset, 84 }, RateCase { Sound::heavy, 28 },
                                             RateCase { Sound::heavy, 48 }, RateCase { Sound::heavy, 84 }),
                          caseName);
