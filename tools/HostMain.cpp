// nimbrel-host: loads a built VST3 bundle the way a host does, and shows or renders it.

#include "tools/HostBench.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr int exitUsage = 1;
constexpr int exitFailure = 2;
constexpr int exitNonFinite = 3;
constexpr int exitDifferent = 4;

const char* const usage =
    "usage:\n"
    "  nimbrel-host info BUNDLE [--all]\n"
    "      the plug-in description and its parameters (index, name, default value);\n"
    "      the MIDI controller parameters JUCE adds are summarised unless --all is given\n"
    "  nimbrel-host render BUNDLE --out FILE.wav [--seconds S] [--sr RATE] [--block N]\n"
    "                      [--midi FILE.mid] [--bits 24|32]\n"
    "      plays a held eight-note chord (or the MIDI file) through the plug-in, writes a WAV\n"
    "      (32-bit float unless --bits 24) and prints its peak and RMS level\n"
    "  nimbrel-host compare A.wav B.wav [--tolerance T]\n"
    "      the largest sample difference of two renders of the same length, channels and rate;\n"
    "      fails when it is above T (default 1e-5)\n"
    "\n"
    "With NIMBREL_FIXED_CLOCK=1 in the environment the module starts its random generators from\n"
    "a fixed clock, so a render comes out the same on every run and every platform.\n";

int fail (const juce::String& message, int code)
{
    std::cerr << "nimbrel-host: " << message << "\n";
    return code;
}

/** The value after a flag, or an empty string when the flag is absent. */
struct Arguments
{
    juce::StringArray words;

    bool has (const juce::String& flag) const { return words.contains (flag); }

    juce::String valueOf (const juce::String& flag) const
    {
        const auto at = words.indexOf (flag);
        return at >= 0 && at + 1 < words.size() ? words[at + 1] : juce::String();
    }
};

bool parsePositive (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.'))
        return false;

    value = trimmed.getDoubleValue();
    return value > 0.0;
}

int runInfo (const juce::File& bundle, const Arguments& arguments)
{
    juce::String error;
    const auto descriptions = HostBench::describeBundle (bundle, error);
    if (descriptions.empty())
        return fail (error, exitFailure);

    auto plugin = HostBench::loadPlugin (bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        return fail (error, exitFailure);

    const juce::StringArray collapsed = arguments.has ("--all") ? juce::StringArray() : juce::StringArray ("MIDI CC ");
    std::cout << HostBench::formatInfo (descriptions.front(), HostBench::listParameters (*plugin), collapsed);
    return 0;
}

int runRender (const juce::File& bundle, const Arguments& arguments)
{
    const auto out = arguments.valueOf ("--out");
    if (out.isEmpty())
        return fail ("render needs --out FILE.wav", exitUsage);

    HostBench::RenderSettings settings;
    double value = 0.0;

    if (arguments.has ("--seconds"))
    {
        if (! parsePositive (arguments.valueOf ("--seconds"), value) || value > 3600.0)
            return fail ("--seconds takes a length from above 0 to 3600", exitUsage);
        settings.seconds = value;
    }

    if (arguments.has ("--sr"))
    {
        if (! parsePositive (arguments.valueOf ("--sr"), value) || value < 8000.0 || value > 384000.0)
            return fail ("--sr takes a sample rate from 8000 to 384000", exitUsage);
        settings.sampleRate = value;
    }

    if (arguments.has ("--block"))
    {
        if (! parsePositive (arguments.valueOf ("--block"), value) || value > 65536.0 || value != std::floor (value))
            return fail ("--block takes a whole number of samples from 1 to 65536", exitUsage);
        settings.blockSize = (int) value;
    }

    auto bits = 32;
    if (arguments.has ("--bits"))
    {
        bits = arguments.valueOf ("--bits").getIntValue();
        if (bits != 24 && bits != 32)
            return fail ("--bits takes 24 or 32", exitUsage);
    }

    juce::String error;
    juce::MidiMessageSequence events;

    if (arguments.has ("--midi"))
    {
        const auto midiPath = arguments.valueOf ("--midi");
        if (midiPath.isEmpty())
            return fail ("--midi needs a file", exitUsage);
        if (! HostBench::readMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (midiPath), events, error))
            return fail (error, exitFailure);
    }
    else
    {
        events = HostBench::makeDemoChord (settings.seconds);
    }

    auto plugin = HostBench::loadPlugin (bundle, settings.sampleRate, settings.blockSize, error);
    if (plugin == nullptr)
        return fail (error, exitFailure);

    const auto result = HostBench::render (*plugin, settings, events);
    plugin.reset();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (out);
    if (! HostBench::writeWav (file, result.audio, settings.sampleRate, bits, error))
        return fail (error, exitFailure);

    std::cout << "Wrote:       " << file.getFullPathName() << "\n"
              << "Length:      " << juce::String (settings.seconds, 3) << " s, " << result.audio.getNumSamples()
              << " samples, " << result.audio.getNumChannels() << " channels, "
              << juce::String (settings.sampleRate, 0) << " Hz, blocks of " << settings.blockSize << ", "
              << (bits == 32 ? "32-bit float" : "24-bit") << "\n"
              << "Peak:        " << HostBench::formatDecibels (result.peak) << "\n"
              << "RMS:         " << HostBench::formatDecibels (result.rms) << "\n"
              << "Non-finite:  " << result.nonFiniteSamples << " samples\n";

    if (result.nonFiniteSamples > 0)
        return fail ("the plug-in produced non-finite samples (written as 0)", exitNonFinite);

    return 0;
}
int runCompare (const Arguments& arguments)
{
    auto tolerance = 1.0e-5;
    if (arguments.has ("--tolerance"))
    {
        const auto text = arguments.valueOf ("--tolerance").trim();
        tolerance = text.getDoubleValue();
        if (text.isEmpty() || ! text.containsOnly ("0123456789.e-") || ! (tolerance >= 0.0))
            return fail ("--tolerance takes a number of 0 or more", exitUsage);
    }

    if (arguments.words.size() < 3 || arguments.words[2].startsWith ("--"))
        return fail ("compare needs two WAV files", exitUsage);

    juce::AudioBuffer<float> audio[2];
    double rates[2] {};
    juce::String error;

    for (int i = 0; i < 2; ++i)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.words[1 + i]);
        if (! HostBench::readWav (file, audio[i], rates[i], error))
            return fail (error, exitFailure);
    }

    if (audio[0].getNumChannels() != audio[1].getNumChannels() || audio[0].getNumSamples() != audio[1].getNumSamples()
        || rates[0] != rates[1])
        return fail ("the two files differ in length, channels or rate: " + juce::String (audio[0].getNumSamples())
                         + " and " + juce::String (audio[1].getNumSamples()) + " samples, "
                         + juce::String (audio[0].getNumChannels()) + " and " + juce::String (audio[1].getNumChannels())
                         + " channels, " + juce::String (rates[0], 0) + " and " + juce::String (rates[1], 0) + " Hz",
                     exitDifferent);

    const auto difference = HostBench::compareAudio (audio[0], audio[1]);
    std::cout << "Compared:    " << audio[0].getNumSamples() << " samples, " << audio[0].getNumChannels()
              << " channels\n"
              << "Largest difference: " << juce::String (difference.largest, 9) << " at sample " << difference.sample
              << ", channel " << difference.channel << " (tolerance " << tolerance << ")\n";

    if (! (difference.largest <= tolerance))
        return fail ("the renders differ by more than the tolerance", exitDifferent);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    HostBench::prepareXlibForHosting();

    Arguments arguments;
    for (int i = 1; i < argc; ++i)
        arguments.words.add (juce::String::fromUTF8 (argv[i]));

    if (arguments.has ("--help") || arguments.has ("-h"))
    {
        std::cout << usage;
        return 0;
    }

    if (arguments.words.size() < 2)
    {
        std::cerr << usage;
        return exitUsage;
    }

    const auto command = arguments.words[0];
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.words[1]);

    juce::ScopedJuceInitialiser_GUI juce;

    if (command == "info")
        return runInfo (bundle, arguments);
    if (command == "render")
        return runRender (bundle, arguments);
    if (command == "compare")
        return runCompare (arguments);

    std::cerr << usage;
    return exitUsage;
}
