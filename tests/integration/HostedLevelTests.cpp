#include "integration/HostedPlugin.h"

#include <cmath>
#include <iomanip>
#include <sstream>

/*  The level of a held chord when one more note joins it, through the real module: where the
    voice count crosses a load step (10 voices: at most two unison copies; 14: one, and the
    economy state), the chord must not jump in level, nor clip. */

namespace
{
constexpr double levelRate = 48000.0;
constexpr int levelBlock = 512;

// Past the default sound's attack and decay (1.35 s and 1.2 s): the held level.
constexpr double windowStart = 3.0;
constexpr double windowSeconds = 1.5;

// A wide pad voicing; a chord of n notes plays the first n.
constexpr int chordNotes[] = {36, 43, 48, 52, 55, 59, 62, 64, 67, 69, 71, 72, 74, 76};
constexpr int transpositions[] = {0, 3, 6, 9};

struct Sound
{
    bool orvast;
    int unisonCopies;
};

struct Measured
{
    double rmsDb = 0.0;  // over the held window
    double peakDb = 0.0; // over the whole render
};

double toDecibels (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

class HostedLevelTest : public HostedPluginTest
{
protected:
    /** The first n notes of the chord, transposed, struck together and held, in a new instance
        with the sound's mode and unison count: the mean square of the held window and the
        largest sample of the whole render. */
    std::pair<double, float> renderChord (const Sound& sound, int numNotes, int transpose)
    {
        // The same random courses in every render, so the only difference is the added note.
        const ScopedEnvironmentVariable fixedClock ("NIMBREL_FIXED_CLOCK", "1");
        auto plugin = load (levelRate, levelBlock);
        if (plugin == nullptr)
            return {};

        auto setByText = [&] (const char* name, const juce::String& text)
        {
            auto* parameter = HostBench::findParameter (*plugin, name);
            EXPECT_NE (parameter, nullptr) << name;
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (parameter->getValueForText (text));
        };

        setByText ("Orvast Mode", sound.orvast ? "On" : "Off");
        setByText ("Unison Voices", juce::String (sound.unisonCopies));

        juce::MidiMessageSequence events;
        for (int i = 0; i < numNotes; ++i)
            events.addEvent (juce::MidiMessage::noteOn (1, chordNotes[i] + transpose, (juce::uint8) 100), 0.0);

        HostBench::RenderSettings settings;
        settings.sampleRate = levelRate;
        settings.blockSize = levelBlock;
        settings.seconds = windowStart + windowSeconds;

        const auto result = HostBench::render (*plugin, settings, events);
        EXPECT_EQ (result.nonFiniteSamples, 0);

        const auto& audio = result.audio;
        const auto start = (int) (windowStart * levelRate);
        const auto length = audio.getNumSamples() - start;

        auto sum = 0.0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = start; i < start + length; ++i)
                sum += (double) audio.getSample (ch, i) * (double) audio.getSample (ch, i);

        return {sum / (double) (audio.getNumChannels() * length), result.peak};
    }

    /** A chord's level: each voice's copies start at random phases and beat slowly, so one
        chord's held level lands up to about 1 dB either side of its expected one; the mean
        power of the chord in a few transpositions does not. */
    Measured measureChord (const Sound& sound, int numNotes)
    {
        Measured measured;
        auto power = 0.0;
        auto peak = 0.0f;

        for (const auto transpose : transpositions)
        {
            const auto [meanSquare, largest] = renderChord (sound, numNotes, transpose);
            power += meanSquare / (double) std::size (transpositions);
            peak = std::max (peak, largest);
        }

        measured.rmsDb = 10.0 * std::log10 (std::max (power, 1.0e-24));
        measured.peakDb = toDecibels (peak);
        return measured;
    }
};

struct LevelCase
{
    const char* name;
    Sound sound;
    int notesBefore;
    double largestChangeDb;
    bool withHeadroom; // the smaller chord peaks below -6 dBFS, so the larger must not clip
};

/** Cases print as their names. */
void PrintTo (const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

class HostedLevelStepTest : public HostedLevelTest, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P (HostedLevelStepTest, AddingANoteKeepsTheChordsLevel)
{
    const auto& c = GetParam();
    const auto before = measureChord (c.sound, c.notesBefore);
    const auto after = measureChord (c.sound, c.notesBefore + 1);
    const auto change = after.rmsDb - before.rmsDb;

    std::ostringstream row;
    row << std::fixed << std::setprecision (2) << c.name << ": " << c.notesBefore << " notes " << before.rmsDb
        << " dBFS RMS (peak " << before.peakDb << "), " << c.notesBefore + 1 << " notes " << after.rmsDb << " (peak "
        << after.peakDb << "): " << std::showpos << change << " dB";
    std::cout << row.str() << std::endl;

    EXPECT_LE (std::abs (change), c.largestChangeDb);

    if (c.withHeadroom)
    {
        ASSERT_LT (before.peakDb, -6.0);
        EXPECT_LE (after.peakDb, 0.0);
    }
}

// 10 voices: the Orvast mode plays two copies; 14: one, and the economy state's plain sines
// in either mode.
INSTANTIATE_TEST_SUITE_P (LoadSteps, HostedLevelStepTest,
                          ::testing::Values (LevelCase{"Orvast16Copies9To10", {true, 16}, 9, 1.5, true},
                                             LevelCase{"Orvast8Copies9To10", {true, 8}, 9, 1.5, false},
                                             LevelCase{"Orvast16Copies13To14", {true, 16}, 13, 3.0, false},
                                             // The normal mode's step to the sine is its own: the
                                             // gain rises by 3 dB there, with the added note about 3.3.
                                             LevelCase{"Normal4Copies13To14", {false, 4}, 13, 3.5, false}),
                          [] (const auto& param) { return std::string (param.param.name); });
