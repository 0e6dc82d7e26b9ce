// nimbrel-host: loads a built VST3 bundle the way a host does, and shows or renders it.

#include "tools/HostBench.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX
    #include "tools/EditorWindow.h"
#endif

#include <algorithm>
#include <iostream>
#include <vector>

#if JUCE_LINUX
    #include <sys/resource.h>
#endif

namespace
{
// Exit statuses: 1 for a command line that cannot be used (the editor commands also return it when
// there is no display), 2 when loading, reading or writing fails, 3 when a render held non-finite
// samples, 4 when two renders differ in shape or by more than the tolerance; 0 means success.
constexpr int exitUsage = 1;
constexpr int exitFailure = 2;
constexpr int exitNonFinite = 3;
constexpr int exitDifferent = 4;

// Adjacent literals join into one text, and the #if inside it leaves the two editor commands out
// of the usage on platforms other than Linux. The text goes to stdout for --help and to stderr
// when the command is missing or unknown.
const char* const usage =
    "usage:\n"
    "  nimbrel-host info BUNDLE [--all]\n"
    "      the plug-in description and its parameters (index, name, default value);\n"
    "      the MIDI controller parameters JUCE adds are summarised unless --all is given\n"
    "  nimbrel-host render BUNDLE --out FILE.wav [--seconds S] [--sr RATE] [--block N]\n"
    "                      [--midi FILE.mid | --notes N] [--bits 24|32]\n"
    "                      [--preset FILE.qvpreset] [--set ID=VALUE]...\n"
    "      plays a held eight-note chord (or N notes of it, 1 to 12, or the MIDI file) through\n"
    "      the plug-in, writes a WAV (32-bit float unless --bits 24) and prints its peak and RMS\n"
    "      level; first restores a state with the preset file's sound and the parameters --set\n"
    "      gives by id and plain value (orvastMode=1, unisonVoices=16), as a host restores a\n"
    "      project\n"
    "  nimbrel-host compare A.wav B.wav [--tolerance T]\n"
    "      the largest sample difference of two renders of the same length, channels and rate;\n"
    "      fails when it is above T (default 1e-5)\n"
#if JUCE_LINUX
    "  nimbrel-host editor BUNDLE [--out FILE.png] [--size WxH] [--design]\n"
    "                      [--click X,Y]... [--drag X1,Y1:X2,Y2]... [--wait-ms MS]\n"
    "      opens the plug-in's window on the X display at (100, 80), asks for the size,\n"
    "      carries out the clicks and drags with real pointer events in command-line order\n"
    "      (window pixels, or design units of 1180 x 720 with --design), prints every\n"
    "      parameter value and gesture the plug-in sends, waits --wait-ms (1000) and writes\n"
    "      a PNG of the window, then closes it and unloads the module\n"
    "  nimbrel-host editor-cpu BUNDLE [--size WxH] [--rounds N] [--seconds S]\n"
    "      the CPU this process spends while the plug-in's window is open and left alone,\n"
    "      minus what it spends with the window closed: N (6) alternating rounds of S (4)\n"
    "      seconds each, in percent of one core, every round and their median\n"
#endif
    "\n"
    "With NIMBREL_FIXED_CLOCK=1 in the environment the module starts its random generators from\n"
    "a fixed clock, so a render comes out the same on every run and every platform.\n";

// Prints the prefixed message to stderr and hands back the code, so a caller can stop with a
// single return fail (...).
int fail (const juce::String& message, int code)
{
    std::cerr << "nimbrel-host: " << message << "\n";
    return code;
}

/** The value after a flag, or an empty string when the flag is absent. */
struct Arguments
{
    // argv from index 1 on, so words[0] is the command and words[1] the bundle (or the first WAV
    // for compare).
    juce::StringArray words;

    // Matches whole words anywhere on the line, positional ones included.
    bool has (const juce::String& flag) const { return words.contains (flag); }

    juce::String valueOf (const juce::String& flag) const
    {
        // Only the first occurrence counts, so flags given more than once (--set, --click, --drag)
        // are walked separately. StringArray's indexOf gives -1 for an absent flag, and a flag
        // that is the last word has no value; both give an empty string.
        const auto at = words.indexOf (flag);
        return at >= 0 && at + 1 < words.size() ? words[at + 1] : juce::String();
    }
};

// Accepts digits with at most one dot; signs and exponents fail. "0.5" gives true, "1e3" and "-2"
// give false, and "0" or "." parse to 0 and give false. value is written before the final test,
// even when it returns false.
bool parsePositive (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.'))
        return false;

    value = trimmed.getDoubleValue();
    return value > 0.0;
}

// The description comes from the bundle's class list, while the parameters need a live instance.
// That instance is made at 48 kHz with blocks of 512. Both calls take the bundle's first plug-in,
// so they describe the same one.
int runInfo (const juce::File& bundle, const Arguments& arguments)
{
    juce::String error;
    const auto descriptions = HostBench::describeBundle (bundle, error);
    if (descriptions.empty())
        return fail (error, exitFailure);

    auto plugin = HostBench::loadPlugin (bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        return fail (error, exitFailure);

    // "MIDI CC " collapses the controller parameters JUCE adds into one line; with --all the empty
    // prefix list collapses nothing.
    const juce::StringArray collapsed = arguments.has ("--all") ? juce::StringArray() : juce::StringArray ("MIDI CC ");
    std::cout << HostBench::formatInfo (descriptions.front(), HostBench::listParameters (*plugin), collapsed);
    return 0;
}

// Every argument is checked, and the preset and MIDI file are read, before the bundle is loaded,
// so a bad command line fails without loading the module. The order is: load, restore state,
// render, release the instance, then write the WAV.
int runRender (const juce::File& bundle, const Arguments& arguments)
{
    const auto out = arguments.valueOf ("--out");
    if (out.isEmpty())
        return fail ("render needs --out FILE.wav", exitUsage);

    HostBench::RenderSettings settings;
    double value = 0.0;

    if (arguments.has ("--seconds"))
    {
        // parsePositive already rules out 0 and negatives; this adds the upper limit.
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
        // "512" and "512.0" both pass. "0.5" fails the floor test, and 0 fails parsePositive, so
        // the range is 1 to 65536.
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

    // Default of eight notes, matching the default of makeDemoChord.
    auto numNotes = 8;
    if (arguments.has ("--notes"))
    {
        const auto text = arguments.valueOf ("--notes");
        // Digits only, 1 to 12. --notes together with --midi is refused because the chord would
        // not be played.
        numNotes = text.getIntValue();
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || numNotes < 1
            || numNotes > HostBench::maxChordNotes || arguments.has ("--midi"))
            return fail ("--notes takes a number of notes from 1 to 12, without --midi", exitUsage);
    }

    juce::StringPairArray values;
    // Each --set is read with the word after it. If the same id is given twice,
    // StringPairArray::set keeps the later value. A trailing --set reads an empty word from
    // StringArray, which has no '=' and fails the check.
    for (int i = 0; i < arguments.words.size(); ++i)
        if (arguments.words[i] == "--set")
        {
            const auto assignment = arguments.words[i + 1];
            const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto plain = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
            // "unisonVoices=16" gives the id "unisonVoices" and the text "16". Only the characters
            // are checked here; the value stays text for restoreState to apply.
            if (id.isEmpty() || ! assignment.containsChar ('=') || plain.isEmpty()
                || ! plain.containsOnly ("0123456789.-e"))
                return fail ("--set takes ID=VALUE, a parameter id and a plain number", exitUsage);
            values.set (id, plain);
        }

    juce::String error;
    std::unique_ptr<juce::XmlElement> sound;

    if (arguments.has ("--preset"))
    {
        // Relative paths resolve against the working directory, like every file argument of this
        // tool.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.valueOf ("--preset"));
        sound = juce::parseXML (file);
        // A file that does not parse and a root other than NIMBREL_PRESET both count as failures,
        // not as usage errors. The parsed element is owned here and lent to restoreState by raw
        // pointer.
        if (sound == nullptr || sound->getTagName() != "NIMBREL_PRESET")
            return fail ("cannot read a preset from " + file.getFullPathName(), exitFailure);
    }

    juce::MidiMessageSequence events;

    if (arguments.has ("--midi"))
    {
        const auto midiPath = arguments.valueOf ("--midi");
        if (midiPath.isEmpty())
            return fail ("--midi needs a file", exitUsage);
        // The MIDI file's events replace the demo chord entirely.
        if (! HostBench::readMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (midiPath), events, error))
            return fail (error, exitFailure);
    }
    else
    {
        // The chord is built for the render length so its release falls inside it: with 8 s, the
        // notes are held until 6 s and the last 2 s are tail.
        events = HostBench::makeDemoChord (settings.seconds, numNotes);
    }

    // The instance is made at the render's own rate and block size, the same ones render prepares
    // it for.
    auto plugin = HostBench::loadPlugin (bundle, settings.sampleRate, settings.blockSize, error);
    if (plugin == nullptr)
        return fail (error, exitFailure);

    // With no preset and no --set, the plug-in keeps the state it starts with.
    if ((sound != nullptr || values.size() > 0) && ! HostBench::restoreState (*plugin, sound.get(), values, error))
        return fail (error, exitFailure);

    const auto result = HostBench::render (*plugin, settings, events);
    // result owns its audio buffer, so the instance can be released before the file is written.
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

    // The WAV and the report are still produced before this fails with status 3, so the output can
    // be inspected.
    if (result.nonFiniteSamples > 0)
        return fail ("the plug-in produced non-finite samples (written as 0)", exitNonFinite);

    return 0;
}
// The two files are words[1] and words[2]; the bundle main resolved from words[1] is not used
// here.
int runCompare (const Arguments& arguments)
{
    auto tolerance = 1.0e-5;
    if (arguments.has ("--tolerance"))
    {
        const auto text = arguments.valueOf ("--tolerance").trim();
        tolerance = text.getDoubleValue();
        // ! (tolerance >= 0.0) turns away NaN as well as negatives; exponents such as "1e-6" are
        // allowed.
        if (text.isEmpty() || ! text.containsOnly ("0123456789.e-") || ! (tolerance >= 0.0))
            return fail ("--tolerance takes a number of 0 or more", exitUsage);
    }

    // A flag in the second file's place means a file is missing, e.g. "compare a.wav --tolerance
    // 0".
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

    // A shape mismatch prints both shapes, such as "384000 and 383488 samples", and uses the same
    // status as a difference over the tolerance.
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

    // Written as a negated <= so that NaN fails as well. compareAudio counts a NaN as infinite, so
    // any NaN fails whatever the tolerance. A difference equal to the tolerance passes.
    if (! (difference.largest <= tolerance))
        return fail ("the renders differ by more than the tolerance", exitDifferent);

    return 0;
}

#if JUCE_LINUX
/** The words of the command line in order, for the flags that may be given more than once. */
std::vector<std::pair<juce::String, juce::String>> flagsInOrder (const Arguments& arguments,
                                                                 const juce::StringArray& flags)
{
    // Collects pairs in command-line order, so clicks and drags interleave exactly as given. A
    // flag that is the last word pairs with an empty string, which the parsers reject.
    std::vector<std::pair<juce::String, juce::String>> found;
    for (int i = 0; i < arguments.words.size(); ++i)
        if (flags.contains (arguments.words[i]))
            found.emplace_back (arguments.words[i], arguments.words[i + 1]);
    return found;
}

/** WIDTHxHEIGHT in whole pixels, both above 0. */
bool parseSize (const juce::String& text, juce::Point<int>& size)
{
    // "800x600" gives {800, 600}. 0 is rejected, so a size left at (0, 0) can mean "not given".
    const auto parts = juce::StringArray::fromTokens (text, "x", "");
    if (parts.size() != 2 || ! parts[0].containsOnly ("0123456789") || ! parts[1].containsOnly ("0123456789")
        || parts[0].getIntValue() <= 0 || parts[1].getIntValue() <= 0)
        return false;

    size = { parts[0].getIntValue(), parts[1].getIntValue() };
    return true;
}

/** "X,Y" as a point; false unless both are numbers (whole ones unless fractions are allowed). */
bool parsePoint (const juce::String& text, bool allowFractions, juce::Point<float>& point)
{
    // A minus is allowed so points left of or above the window can be named. Each part is trimmed,
    // so "10, 20" is accepted.
    const auto parts = juce::StringArray::fromTokens (text, ",", "");
    if (parts.size() != 2)
        return false;

    // Fractions only make sense in design units; window pixels are rounded to whole ones before
    // use.
    const juce::String allowed = allowFractions ? "-0123456789." : "-0123456789";
    for (const auto& part : parts)
        if (part.trim().isEmpty() || ! part.trim().containsOnly (allowed))
            return false;

    point = { parts[0].getFloatValue(), parts[1].getFloatValue() };
    return true;
}

struct EditorAction
{
    // A click uses only from; to stays at the origin.
    bool isDrag = false;
    juce::Point<float> from, to;
};

// All options are parsed before the display is checked and the module loaded. Teardown runs in a
// set order: close the window, release the recorder, then the instance, and finally wait for the
// module's X connection to go.
int runEditor (const juce::File& bundle, const Arguments& arguments)
{
    const auto inDesignUnits = arguments.has ("--design");
    std::vector<EditorAction> actions;

    for (const auto& [flag, value] : flagsInOrder (arguments, { "--click", "--drag" }))
    {
        EditorAction action;
        action.isDrag = flag == "--drag";
        const auto points = juce::StringArray::fromTokens (value, ":", "");

        // A drag splits on ':' into exactly two points. A click parses the whole value, so a click
        // containing ':' fails.
        const auto parsed = action.isDrag ? points.size() == 2 && parsePoint (points[0], inDesignUnits, action.from)
                                                && parsePoint (points[1], inDesignUnits, action.to)
                                          : parsePoint (value, inDesignUnits, action.from);
        if (! parsed)
            return fail (action.isDrag ? "--drag takes X1,Y1:X2,Y2" : "--click takes X,Y", exitUsage);

        actions.push_back (action);
    }

    juce::Point<int> size;
    if (arguments.has ("--size") && ! parseSize (arguments.valueOf ("--size"), size))
        return fail ("--size takes WIDTHxHEIGHT in pixels", exitUsage);

    // At most six digits keeps the value under 1000000 ms, well inside an int.
    auto waitMilliseconds = 1000;
    if (arguments.has ("--wait-ms"))
    {
        const auto text = arguments.valueOf ("--wait-ms");
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 6)
            return fail ("--wait-ms takes a whole number of milliseconds", exitUsage);
        waitMilliseconds = text.getIntValue();
    }

    if (! HostBench::hasDisplay())
        return fail ("the editor command needs an X display: run it under xvfb-run", exitUsage);

    juce::String error;
    auto plugin = HostBench::loadPlugin (bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        return fail (error, exitFailure);

    // The recorder exists before the window opens, so whatever the plug-in sends from then on is
    // caught.
    auto recorder = std::make_unique<HostBench::ParameterRecorder> (*plugin);
    auto window = HostBench::EditorWindow::open (*plugin, error);
    if (window == nullptr)
        return fail (error, exitFailure);

    // The label is padded to 13 columns, the width of every other label this tool prints.
    auto report = [&window] (const char* what)
    {
        const auto area = window->getPluginWindowArea();
        std::cout << juce::String (what).paddedRight (' ', 13) << area.getWidth() << " x " << area.getHeight() << " at "
                  << area.getX() << ", " << area.getY() << "\n";
    };

    report ("Window:");

    // Resizing is only asked for when --size was given (size.x stays 0 otherwise); the window's
    // area is reported again afterwards.
    if (size.x > 0)
    {
        if (const auto resized = window->resizeTo (size.x, size.y); resized.failed())
            return fail (resized.getErrorMessage(), exitFailure);
        report ("Resized:");
    }

    // The first wait comes before any pointer event. A second follows only when there were
    // actions, so their results have time to arrive before the events are read.
    window->pause (waitMilliseconds);

    // Design units go to designToScreen with their fractions kept; window pixels are rounded first
    // and offset by the window's place.
    auto toScreen = [&] (juce::Point<float> point)
    { return inDesignUnits ? window->designToScreen (point) : window->windowToScreen (point.roundToInt()); };

    for (const auto& action : actions)
    {
        const auto done = action.isDrag ? window->drag (toScreen (action.from), toScreen (action.to))
                                        : window->click (toScreen (action.from));
        if (done.failed())
            return fail (done.getErrorMessage(), exitFailure);

        // Points are printed in the units they were given in, not in screen coordinates.
        std::cout << (action.isDrag ? "Drag:        " : "Click:       ") << action.from.toString()
                  << (action.isDrag ? " to " + action.to.toString() : juce::String())
                  << (inDesignUnits ? " (design units)\n" : " (window pixels)\n");
    }

    if (! actions.empty())
        window->pause (waitMilliseconds);

    const auto events = recorder->getEvents();
    // Each new line of the description is indented 13 spaces, under the value column. trimEnd
    // drops the indent left after the last line, and a closing newline is added only when there
    // were events.
    std::cout << "Events:      " << (int) events.size() << "\n"
              << HostBench::ParameterRecorder::describe (events).replace ("\n", "\n             ").trimEnd()
              << (events.empty() ? "" : "\n");

    if (arguments.has ("--out"))
    {
        const auto image = window->grab();
        if (! image.isValid())
            return fail ("the window could not be grabbed (is imagemagick's import installed?)", exitFailure);

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.valueOf ("--out"));
        // JUCE's FileOutputStream appends to a file that already exists, so the old file is
        // deleted first to get a fresh PNG.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return fail ("cannot write " + file.getFullPathName(), exitFailure);

        std::cout << "Picture:     " << file.getFullPathName() << ", " << image.getWidth() << " x " << image.getHeight()
                  << "\n";
    }

    // The plug-in window's id is taken while the window is open, for the connection check after
    // the instance is gone.
    const auto pluginWindow = window->getPluginWindow();
    if (const auto closed = window->close(); closed.failed())
        return fail (closed.getErrorMessage(), exitFailure);
    std::cout << "Closed:      both windows gone\n";

    // With its last instance gone, the module's JUCE shuts down and closes its own connection
    // to the X server.
    recorder.reset();
    plugin.reset();
    // waitFor polls until the X server no longer knows a client owning the plug-in's window;
    // giving up means the module kept its connection.
    if (! window->waitFor ([&] { return ! window->getXConnection().isClientConnected (pluginWindow); }))
        return fail ("the module kept its connection to the X server after its instance was deleted", exitFailure);
    std::cout << "Unloaded:    the module's X connection closed\n";

    return 0;
}

/** User and system CPU seconds of this whole process, every thread included. */
double processCpuSeconds()
{
    // getrusage fills in user and system time as timeval values; 2 s and 250000 µs add up to 2.25
    // s.
    rusage resources{};
    getrusage (RUSAGE_SELF, &resources);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (resources.ru_utime) + seconds (resources.ru_stime);
}

/** Runs the message loop for the time given and returns the process's CPU share meanwhile, in
    percent of one core. */
double cpuShareWhileIdle (int milliseconds)
{
    // runDispatchLoopUntil can return early, so the loop calls it again with the time left; jmax
    // keeps each call at least 1 ms. Using the real elapsed time: 0.2 CPU seconds over 4.0 s gives
    // 5 %.
    const auto startCpu = processCpuSeconds();
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto end = startTime + milliseconds;
    for (auto now = startTime; now < end; now = juce::Time::getMillisecondCounterHiRes())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, (int) (end - now)));
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    return 100.0 * (processCpuSeconds() - startCpu) / elapsed;
}

// The instance is loaded once. Each round opens its own window, settles, measures, closes it,
// settles again and measures with no window. A round's figure is the open share minus the closed
// share.
int runEditorCpu (const juce::File& bundle, const Arguments& arguments)
{
    juce::Point<int> size;
    if (arguments.has ("--size") && ! parseSize (arguments.valueOf ("--size"), size))
        return fail ("--size takes WIDTHxHEIGHT in pixels", exitUsage);

    auto rounds = 6;
    if (arguments.has ("--rounds"))
    {
        const auto text = arguments.valueOf ("--rounds");
        // Up to three digits, so 1 to 999 rounds.
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 3 || text.getIntValue() < 1)
            return fail ("--rounds takes a whole number of rounds, at least 1", exitUsage);
        rounds = text.getIntValue();
    }

    auto seconds = 4.0;
    if (arguments.has ("--seconds"))
    {
        const auto text = arguments.valueOf ("--seconds");
        // From 0.5 to 600 s; digits and a dot only.
        if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.getDoubleValue() < 0.5
            || text.getDoubleValue() > 600.0)
            return fail ("--seconds takes a number of seconds from 0.5 to 600", exitUsage);
        seconds = text.getDoubleValue();
    }

    if (! HostBench::hasDisplay())
        return fail ("the editor-cpu command needs an X display: run it under xvfb-run", exitUsage);

    juce::String error;
    auto plugin = HostBench::loadPlugin (bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        return fail (error, exitFailure);

    // Opening and closing cost something of their own: each phase settles before it counts.
    constexpr int settleMilliseconds = 1000;
    // 4.0 s becomes 4000 ms.
    const auto measureMilliseconds = juce::roundToInt (seconds * 1000.0);
    std::vector<double> differences;
    for (int round = 1; round <= rounds; ++round)
    {
        auto window = HostBench::EditorWindow::open (*plugin, error);
        if (window == nullptr)
            return fail (error, exitFailure);
        if (size.x > 0)
            if (const auto resized = window->resizeTo (size.x, size.y); resized.failed())
                return fail (resized.getErrorMessage(), exitFailure);
        const auto area = window->getPluginWindowArea();
        window->pause (settleMilliseconds);
        const auto open = cpuShareWhileIdle (measureMilliseconds);

        if (const auto closed = window->close(); closed.failed())
            return fail (closed.getErrorMessage(), exitFailure);
        window.reset();
        // This settling run's share is thrown away; only the run after it counts.
        cpuShareWhileIdle (settleMilliseconds);
        const auto closed = cpuShareWhileIdle (measureMilliseconds);

        // A difference can be negative when the closed phase happened to cost more.
        differences.push_back (open - closed);
        std::cout << "Round " << round << ":     " << area.getWidth() << " x " << area.getHeight() << " open "
                  << juce::String (open, 2) << " %, closed " << juce::String (closed, 2) << " %, difference "
                  << juce::String (open - closed, 2) << " % of a core\n";
    }

    // After sorting, six rounds give middle 3 and the mean of entries 2 and 3; five rounds give
    // entry 2 itself.
    std::sort (differences.begin(), differences.end());
    const auto middle = differences.size() / 2;
    const auto median = differences.size() % 2 == 1 ? differences[middle]
                                                     : (differences[middle - 1] + differences[middle]) / 2.0;
    std::cout << "Median:      " << juce::String (median, 2) << " % of a core with the window open, over "
              << rounds << " rounds of " << juce::String (seconds, 1) << " s\n";
    return 0;
}
#endif
} // namespace

int main (int argc, char** argv)
{
    // Comes before anything else, JUCE's initialiser included, as prepareXlibForHosting requires.
    HostBench::prepareXlibForHosting();

    Arguments arguments;
    for (int i = 1; i < argc; ++i)
        arguments.words.add (juce::String::fromUTF8 (argv[i]));

    if (arguments.has ("--help") || arguments.has ("-h"))
    {
        std::cout << usage;
        return 0;
    }

    // Every command needs a second word; compare checks for its third itself.
    if (arguments.words.size() < 2)
    {
        std::cerr << usage;
        return exitUsage;
    }

    const auto command = arguments.words[0];
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.words[1]);

    // Created only after --help and short command lines are handled, so those never start JUCE. It
    // lives until main returns, and each run function destroys its instances before returning,
    // while JUCE is still running.
    juce::ScopedJuceInitialiser_GUI juce;

    if (command == "info")
        return runInfo (bundle, arguments);
    if (command == "render")
        return runRender (bundle, arguments);
    if (command == "compare")
        return runCompare (arguments);
#if JUCE_LINUX
    if (command == "editor")
        return runEditor (bundle, arguments);
    if (command == "editor-cpu")
        return runEditorCpu (bundle, arguments);
#endif

    // An unknown command lands here, and so do the editor commands on platforms other than Linux.
    std::cerr << usage;
    return exitUsage;
}
