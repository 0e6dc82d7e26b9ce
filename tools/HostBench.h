#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** A small VST3 host on JUCE's own hosting: it loads a built bundle the way a host does,
    lists what a host sees of it, and renders MIDI through it into audio.

    The command-line bench (nimbrel-host) and the integration tests share this code, so what
    the tests check is exactly what the tool shows.
*/
namespace HostBench
{
/** Makes Xlib safe for a console host that may open plug-in windows: thread support on, and
    an error handler that ignores protocol errors (with no window manager, JUCE's windows
    raise harmless BadAtom errors, and Xlib's default handler ends the process on the first).
    Call it first in main, before JUCE starts; it does nothing when there is no display. */
void prepareXlibForHosting();

/** True when windows can be opened: an X display is named in the environment (on Windows
    always, except under Wine, whose windows are X windows too). */
bool hasDisplay();

/** Every plug-in class the bundle declares, as JUCE's VST3 format describes it.
    Empty with an error text when the bundle cannot be read. */
std::vector<juce::PluginDescription> describeBundle (const juce::File& bundle, juce::String& error);

/** The first plug-in of the bundle, instantiated at the given rate and block size.
    nullptr with an error text when loading fails. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize,
                                                       juce::String& error);

/** One host parameter as the host sees it. */
struct ParameterInfo
{
    int index = 0;
    juce::String name;
    float defaultValue = 0.0f;  // normalised, 0 to 1
    juce::String defaultText;   // the plug-in's own text for the default value
};

std::vector<ParameterInfo> listParameters (juce::AudioPluginInstance& plugin);

/** The first parameter whose host-visible name is name; nullptr when there is none. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

/** The description and parameter list as the info command prints them. Parameters whose
    name starts with one of collapsedPrefixes are summarised in one line per prefix. */
juce::String formatInfo (const juce::PluginDescription& description, const std::vector<ParameterInfo>& parameters,
                         const juce::StringArray& collapsedPrefixes);

//==============================================================================
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 8.0;
    int numOutputChannels = 2;
};

/** The most notes the demo chord can have. */
constexpr int maxChordNotes = 12;

/** The demo chord: eight notes of a wide pad voicing (or the lowest numNotes of the voicing
    carried on upwards, from 1 to maxChordNotes), struck together, held for three quarters of
    the length and then released so the tail is heard. Times are in seconds. */
juce::MidiMessageSequence makeDemoChord (double seconds, int numNotes = 8);

/** Restores the plug-in's own saved state with a sound and parameter values put in, as a host
    restores a project saved with them. sound, when given, is a preset document (a preset
    file's root element): it becomes the state's sound, and each of its settings named like a
    parameter sets that parameter. values then set parameters by id, as plain values (what the
    state holds: "1" for a switch that is on, a choice's index). False with an error text when
    the state is not of the form this bench knows or an id is no parameter's. */
bool restoreState (juce::AudioPluginInstance& plugin, const juce::XmlElement* sound,
                   const juce::StringPairArray& values, juce::String& error);

/** All tracks of a standard MIDI file merged, with time stamps in seconds.
    False with an error text when the file cannot be read. */
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error);

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    float peak = 0.0f;             // largest absolute finite sample
    float rms = 0.0f;              // over every finite sample of every channel
    juce::int64 nonFiniteSamples = 0;
};

/** Prepares the plug-in for the settings and plays the events (seconds) through it, block by
    block, each event at its own sample position. Events after the end are not sent. */
RenderResult render (juce::AudioPluginInstance& plugin, const RenderSettings& settings,
                     const juce::MidiMessageSequence& events);

/** A level as dBFS text; silence reads "-inf". */
juce::String formatDecibels (float gain);

/** Writes the audio as a WAV file of 32-bit float or 24-bit integer samples.
    False with an error text when the file cannot be written. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample,
               juce::String& error);

/** Reads a whole WAV file. False with an error text when it cannot be read. */
bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error);

/** Where two renders of the same shape differ most. A NaN on either side counts as an
    infinite difference. */
struct Difference
{
    float largest = 0.0f;
    int channel = 0;
    int sample = 0;
};

Difference compareAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace HostBench
