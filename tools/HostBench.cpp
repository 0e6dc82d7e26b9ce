/*
 * Loads a VST3 bundle through JUCE's hosting, describes its parameters, rewrites its saved state,
 * renders MIDI through it offline, and reads, writes and compares WAV audio. describeBundle finds
 * the bundle's plug-in types, loadPlugin instantiates the first one, and listParameters and
 * formatInfo turn the instance into a text report. restoreState edits the plug-in's own state
 * block inside the host state before a render, and render drives processBlock block by block and
 * then measures the result. writeWav, readWav and compareAudio store a render and check it against
 * another. Failures set the caller's error string and return false, nullptr or an empty list.
 */
#include "tools/HostBench.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#if JUCE_WINDOWS
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #include <windows.h>
#endif

namespace HostBench
{
#if ! JUCE_LINUX
// Only X windows need preparing (XlibSetup.cpp); elsewhere plug-in windows need nothing first.
void prepareXlibForHosting() {}
#endif

namespace
{
/** What JUCE's hosting opens for a bundle: the bundle folder itself, except on Windows, where it
    takes the module file that the bundle keeps under Contents/x86_64-win. */
juce::File moduleFileOf (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // A bundle folder is swapped for the module inside it, named like the bundle: X.vst3 becomes
    // X.vst3/Contents/x86_64-win/X.vst3. A plain file, or any path off Windows, passes through
    // unchanged.
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
#endif
    return bundle;
}
} // namespace

bool hasDisplay()
{
#if JUCE_WINDOWS
    // Wine's ntdll exports its version; Windows' own does not.
    const auto ntdll = GetModuleHandleW (L"ntdll.dll");
    // No ntdll, or an ntdll without the wine_get_version export, means native Windows, which
    // always has a display; under Wine the DISPLAY check below decides.
    if (ntdll == nullptr || GetProcAddress (ntdll, "wine_get_version") == nullptr)
        return true;
#endif
    const char* display = std::getenv ("DISPLAY");
    // An unset or empty DISPLAY both count as no display.
    return display != nullptr && *display != 0;
}

std::vector<juce::PluginDescription> describeBundle (const juce::File& bundle, juce::String& error)
{
    std::vector<juce::PluginDescription> found;

    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return found;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The scan gets the module file's path, which is the bundle itself except for a Windows bundle
    // folder.
    format.findAllTypesForFile (types, moduleFileOf (bundle).getFullPathName());

    for (auto* type : types)
        found.push_back (*type);

    // The error is set only here and above; a successful scan leaves the caller's error text
    // untouched.
    if (found.empty())
        error = "the bundle declares no VST3 plug-in that can be loaded: " + bundle.getFullPathName();

    return found;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize,
                                                       juce::String& error)
{
    // Only the first type found is instantiated; an empty list means describeBundle has already
    // written the error.
    const auto descriptions = describeBundle (bundle, error);
    if (descriptions.empty())
        return nullptr;

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (descriptions.front(), sampleRate, blockSize, error);

    // The format can fail without giving a reason, so this keeps a null result from ever coming
    // back with an empty error.
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in could not be instantiated";

    return instance;
}

std::vector<ParameterInfo> listParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<ParameterInfo> list;
    const auto& parameters = plugin.getParameters();
    list.reserve ((size_t) parameters.size());

    for (auto* parameter : parameters)
    {
        ParameterInfo info;
        info.index = parameter->getParameterIndex();
        // Names are read with the same 1024-character limit in findParameter, so a name listed
        // here finds its parameter there.
        info.name = parameter->getName (1024);
        info.defaultValue = parameter->getDefaultValue();
        info.defaultText = parameter->getText (info.defaultValue, 1024);
        list.push_back (info);
    }

    return list;
}

// Exact name match; with duplicate names the first parameter wins, and nullptr comes back when
// none matches.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

juce::String formatInfo (const juce::PluginDescription& description, const std::vector<ParameterInfo>& parameters,
                         const juce::StringArray& collapsedPrefixes)
{
    juce::String text;
    // Each label gets a colon and is padded to 13 characters, so "Name:" is followed by 8 spaces
    // and every value starts in the same column.
    auto field = [&text] (const juce::String& label, const juce::String& value)
    { text << (label + ":").paddedRight (' ', 13) << value << "\n"; };

    field ("Name", description.name);
    field ("Vendor", description.manufacturerName);
    field ("Version", description.version);
    field ("Category", description.category);
    field ("Instrument", description.isInstrument ? "yes" : "no");
    field ("Inputs", juce::String (description.numInputChannels));
    field ("Outputs", juce::String (description.numOutputChannels));
    field ("Format", description.pluginFormatName);
    field ("File", description.fileOrIdentifier);
    field ("Parameters", juce::String ((int) parameters.size()));

    // The first matching prefix in the array is used, so when one prefix begins another the
    // earlier one in the array decides.
    auto collapsedPrefixOf = [&collapsedPrefixes] (const juce::String& name) -> juce::String
    {
        for (const auto& prefix : collapsedPrefixes)
            if (name.startsWith (prefix))
                return prefix;
        return {};
    };

    for (size_t i = 0; i < parameters.size();)
    {
        const auto& parameter = parameters[i];
        const auto prefix = collapsedPrefixOf (parameter.name);

        if (prefix.isEmpty())
        {
            text << juce::String (parameter.index).paddedLeft (' ', 6) << "  " << parameter.name.paddedRight (' ', 20)
                 << "  " << parameter.defaultText << "\n";
            ++i;
            continue;
        }

        // A run of parameters that share the prefix is summarised in one line.
        auto last = i;
        // Only consecutive parameters join a run. For example, parameters 10 to 17 named "Slot 1"
        // to "Slot 8" with prefix "Slot " give one line "10-17  8 parameters named "Slot ..."",
        // the trailing space trimmed; a later "Slot" parameter after a gap starts a new line.
        while (last + 1 < parameters.size() && parameters[last + 1].name.startsWith (prefix))
            ++last;

        text << (juce::String (parameters[i].index) + "-" + juce::String (parameters[last].index)).paddedLeft (' ', 6)
             << "  " << (int) (last - i + 1) << " parameters named \"" << prefix.trimEnd() << " ...\"\n";
        i = last + 1;
    }

    return text;
}

//==============================================================================
juce::MidiMessageSequence makeDemoChord (double seconds, int numNotes)
{
    // A wide voicing: low root and fifth, then a ninth chord spread over three octaves, carried
    // on upwards for chords of more than eight notes.
    static constexpr int notes[maxChordNotes] = { 36, 43, 52, 59, 62, 66, 69, 76, 81, 86, 88, 93 };
    // Velocities pair with notes by index, getting softer as the notes rise.
    static constexpr float velocities[maxChordNotes] = { 0.72f, 0.66f, 0.62f, 0.6f,  0.58f, 0.56f,
                                                         0.55f, 0.5f,  0.48f, 0.46f, 0.44f, 0.42f };

    // All notes start at 0 and stop at three quarters of the length: 4 seconds gives note-offs at
    // 3 s, leaving a quarter for the release tail.
    const auto release = seconds * 0.75;
    juce::MidiMessageSequence sequence;

    // The note count is clamped, so 0 or a negative count still plays the low root, and too many
    // plays the whole table.
    for (int i = 0; i < juce::jlimit (1, maxChordNotes, numNotes); ++i)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, notes[i], velocities[i]), 0.0);
        sequence.addEvent (juce::MidiMessage::noteOff (1, notes[i]), release);
    }

    // Links each note-on with its note-off in the sequence.
    sequence.updateMatchedPairs();
    return sequence;
}

namespace
{
// The child of the host state whose text is the base64 component state.
constexpr const char* componentStateTag = "IComponent";

/** The plug-in's own state block inside the component state JUCE's VST3 hosting saves: the
    plug-in's XML block (magic, length, text) comes first; what the wrapper appends is left out,
    as a wrapper reading an older project finds it missing. */
std::unique_ptr<juce::XmlElement> pluginStateOf (const juce::XmlElement& hostState, juce::String& error)
{
    // Fails both when the child is missing and when its text is not valid base64.
    const auto* component = hostState.getChildByName (componentStateTag);
    juce::MemoryBlock bytes;
    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
    {
        error = "the host state holds no component state";
        return nullptr;
    }

    // Reads only the block with JUCE's header and stated length, so bytes appended after it are
    // dropped here.
    auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    if (xml == nullptr)
        error = "the plug-in's state is not an XML block";
    return xml;
}
} // namespace

// Changes reach the plug-in only through the final setStateInformation, so any failure before it
// leaves the plug-in's state as it was. Values are applied after the sound, so a value overrides
// the sound's attribute for the same id.
bool restoreState (juce::AudioPluginInstance& plugin, const juce::XmlElement* sound,
                   const juce::StringPairArray& values, juce::String& error)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);

    auto hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    if (hostState == nullptr)
    {
        error = "the host state is not an XML block";
        return false;
    }

    auto state = pluginStateOf (*hostState, error);
    if (state == nullptr)
        return false;

    // Sets the first PARAM child whose id matches; false when no PARAM has the id.
    auto setParameter = [&state] (const juce::String& id, const juce::String& value)
    {
        for (auto* parameter : state->getChildWithTagNameIterator ("PARAM"))
            if (parameter->getStringAttribute ("id") == id)
            {
                parameter->setAttribute ("value", value);
                return true;
            }
        return false;
    };

    if (sound != nullptr)
    {
        // Only the first child with the sound's tag is removed, then a copy of the sound is added.
        if (auto* old = state->getChildByName (sound->getTagName()))
            state->removeChildElement (old, true);
        state->addChildElement (new juce::XmlElement (*sound));

        // Each attribute of the sound is taken as a parameter id; attributes that match no PARAM
        // are ignored, unlike the explicit values below.
        for (int i = 0; i < sound->getNumAttributes(); ++i)
            setParameter (sound->getAttributeName (i), sound->getAttributeValue (i));

        // A sound from a file is no factory preset.
        state->setAttribute ("factoryPresetIndex", -1);
    }

    for (const auto& id : values.getAllKeys())
        if (! setParameter (id, values[id]))
        {
            error = "no parameter has the id " + id;
            return false;
        }

    juce::MemoryBlock pluginBlock;
    juce::AudioProcessor::copyXmlToBinary (*state, pluginBlock);
    // The child is known to exist because pluginStateOf succeeded; its text is replaced by the
    // rebuilt block alone, without anything appended after the original.
    hostState->getChildByName (componentStateTag)->deleteAllTextElements();
    hostState->getChildByName (componentStateTag)->addTextElement (pluginBlock.toBase64Encoding());

    juce::MemoryBlock restored;
    juce::AudioProcessor::copyXmlToBinary (*hostState, restored);
    // The result is true whatever the plug-in makes of the state, since setStateInformation
    // reports nothing.
    plugin.setStateInformation (restored.getData(), (int) restored.getSize());
    return true;
}

// All tracks are merged into one sequence timed in seconds; the caller's sequence is cleared only
// after the file has parsed.
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        error = "cannot open MIDI file: " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream))
    {
        error = "not a standard MIDI file: " + file.getFullPathName();
        return false;
    }

    // Converting before merging puts every track on the same seconds timebase, using the file's
    // tempo.
    midiFile.convertTimestampTicksToSeconds();

    sequence.clear();
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        sequence.addSequence (*midiFile.getTrack (track), 0.0);

    // addSequence appends track after track, so sorting restores time order and the note pairs are
    // relinked across the merged tracks.
    sequence.sort();
    sequence.updateMatchedPairs();
    return true;
}

RenderResult render (juce::AudioPluginInstance& plugin, const RenderSettings& settings,
                     const juce::MidiMessageSequence& events)
{
    // At least one sample per block, so the loop always advances.
    const auto blockSize = juce::jmax (1, settings.blockSize);

    auto layout = plugin.getBusesLayout();
    if (! layout.outputBuses.isEmpty())
    {
        // A numOutputChannels of 1 asks for mono and anything else for stereo; the result of
        // setBusesLayout is not checked.
        layout.getChannelSet (false, 0) = settings.numOutputChannels == 1 ? juce::AudioChannelSet::mono()
                                                                           : juce::AudioChannelSet::stereo();
        plugin.setBusesLayout (layout);
    }

    plugin.setRateAndBufferSizeDetails (settings.sampleRate, blockSize);
    plugin.prepareToPlay (settings.sampleRate, blockSize);

    // Negative seconds count as 0, giving an empty buffer and no processBlock call; 2.5 s at 48000
    // Hz gives 120000 samples.
    const auto totalSamples = (int) std::llround (juce::jmax (0.0, settings.seconds) * settings.sampleRate);
    // The block has room for the larger of the input and output channel counts, and its input
    // channels are silence since the block is cleared.
    const auto numChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 1);
    const auto numOutputs = juce::jmax (plugin.getTotalNumOutputChannels(), 1);

    RenderResult result;
    result.audio.setSize (numOutputs, totalSamples);
    result.audio.clear();

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, totalSamples - start);
        // The final short block keeps its allocation: 120000 samples at 512 make 234 full blocks
        // and one of 192.
        block.setSize (numChannels, length, false, false, true);
        block.clear();
        midi.clear();

        // nextEvent carries across blocks, so events are taken in sequence order and each goes out
        // once; an event at or past the end of the render is never sent.
        while (nextEvent < events.getNumEvents())
        {
            const auto& message = events.getEventPointer (nextEvent)->message;
            // 0.75 s at 48000 Hz is sample 36000, which falls in the block starting at 35840 at
            // offset 160.
            const auto position = (juce::int64) std::llround (message.getTimeStamp() * settings.sampleRate);
            if (position >= start + length)
                break;

            // The clamp puts events with negative timestamps at offset 0 of the first block.
            midi.addEvent (message, (int) juce::jlimit<juce::int64> (0, length - 1, position - start));
            ++nextEvent;
        }

        plugin.processBlock (block, midi);

        // Only the first numOutputs channels are kept; with no output channels at all, channel 0
        // holds whatever processBlock left in the block.
        for (int channel = 0; channel < numOutputs; ++channel)
            result.audio.copyFrom (channel, start, block, channel, 0, length);
    }

    // prepareToPlay and releaseResources bracket each render, so render can be called again.
    plugin.releaseResources();

    double sumOfSquares = 0.0;
    juce::int64 finiteCount = 0;

    // NaN and infinite samples are counted and left out of peak and RMS, which cover the finite
    // samples of all channels together.
    for (int channel = 0; channel < result.audio.getNumChannels(); ++channel)
    {
        const auto* samples = result.audio.getReadPointer (channel);
        for (int i = 0; i < result.audio.getNumSamples(); ++i)
        {
            const auto sample = samples[i];
            if (! std::isfinite (sample))
            {
                ++result.nonFiniteSamples;
                continue;
            }

            result.peak = juce::jmax (result.peak, std::abs (sample));
            sumOfSquares += (double) sample * (double) sample;
            ++finiteCount;
        }
    }

    // RMS is 0 when no sample is finite; a full-scale square wave of plus and minus 1 gives 1.
    result.rms = finiteCount > 0 ? (float) std::sqrt (sumOfSquares / (double) finiteCount) : 0.0f;
    return result;
}

juce::String formatDecibels (float gain)
{
    // Written so that NaN, zero and negative gains all take this branch.
    if (! (gain > 0.0f))
        return "-inf dBFS";

    // Two decimals: a gain of 0.5 gives "-6.02 dBFS".
    return juce::String (20.0 * std::log10 ((double) gain), 2) + " dBFS";
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample,
               juce::String& error)
{
    // Any other depth is refused before the file is touched.
    if (bitsPerSample != 24 && bitsPerSample != 32)
    {
        error = "WAV files are written with 24 or 32 bits per sample";
        return false;
    }

    // A NaN or infinity in a file can upset players and editors: those samples are written as 0.
    juce::AudioBuffer<float> cleaned (audio);
    for (int channel = 0; channel < cleaned.getNumChannels(); ++channel)
    {
        auto* samples = cleaned.getWritePointer (channel);
        for (int i = 0; i < cleaned.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    file.getParentDirectory().createDirectory();
    // The old file is deleted first because a FileOutputStream opened on an existing file appends
    // to it.
    if (file.exists() && ! file.deleteFile())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) cleaned.getNumChannels(), bitsPerSample, {}, 0));

    // The stream is still owned here, so a refused writer leaves nothing to clean up.
    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for these settings";
        return false;
    }

    stream.release(); // the writer owns the stream now

    // The writer finishes the WAV header when it is destroyed on return.
    if (! writer->writeFromAudioSampleBuffer (cleaned, 0, cleaned.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }

    return true;
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.get(), true));
    if (reader == nullptr)
    {
        error = "not a WAV file: " + file.getFullPathName();
        return false;
    }

    stream.release(); // the reader owns the stream now

    // An AudioBuffer is sized in int samples, so longer files are refused, as are files with no
    // channels.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels == 0)
    {
        error = "unusable WAV file: " + file.getFullPathName();
        return false;
    }

    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // The buffer has already been resized when a read fails, and sampleRate is set only on
    // success.
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
    {
        error = "reading " + file.getFullPathName() + " failed";
        return false;
    }

    sampleRate = reader->sampleRate;
    return true;
}

Difference compareAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers of different shapes are caught only by this debug assertion.
    jassert (a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples());
    Difference worst;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
    {
        const auto* left = a.getReadPointer (channel);
        const auto* right = b.getReadPointer (channel);

        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            auto difference = std::abs (left[i] - right[i]);
            // A NaN difference becomes infinity so it outranks every finite difference.
            if (std::isnan (difference))
                difference = std::numeric_limits<float>::infinity();

            // The strict comparison keeps the first position among equal worst differences,
            // including the first of several NaNs or infinities.
            if (difference > worst.largest)
                worst = { difference, channel, i };
        }
    }

    return worst;
}
} // namespace HostBench
