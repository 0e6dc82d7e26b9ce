/*
 * Checks the hosted module as a host sees it through the VST3 wrapper: its bundle description,
 * buses and accepted layouts, the parameter list and defaults, the bypass and MIDI controller
 * parameters the wrapper adds, state saving and restoring between instances, tolerance of
 * malformed state, and rendering and file output through HostBench. expectedParameters fixes the
 * order and default texts that the other tests index into through numPluginParameters. The helpers
 * set parameters the way a host does, read back their texts, and run one block so that changes
 * reach the processor before state is taken. Every TEST_F loads fresh instances through the
 * fixture.
 */
#include "integration/HostedPlugin.h"

#include <cmath>

namespace
{
// One row of the parameter table: the name a host shows and the text getText gives for the default
// value. Both are compared as exact strings, so decimals and formatting count.
struct ExpectedParameter
{
    const char* name;
    const char* defaultText;
};

// The 92 parameters as a host lists them: display name and the text of the default value.
const ExpectedParameter expectedParameters[] = {
        { "Aether", "0.350" },
        { "Drift", "0.250" },
        { "Tone", "0.500" },
        { "Motion", "0.500" },
        { "Depth", "0.500" },
        { "Width", "0.500" },
        { "Space", "0.500" },
        { "Air", "0.500" },
        { "Warmth", "0.500" },
        { "Output", "0.636" },
        { "Chorus Amount", "0.640" },
        { "Ensemble Amount", "0.000" },
        { "Dimension Amount", "0.000" },
        { "Reverb Amount", "0.680" },
        { "Sparkle Amount", "0.220" },
        { "Glow Amount", "0.280" },
        { "Wave Type", "Morph" },
        { "Osc2 Wave", "Tri" },
        { "Osc2 Coarse", "0" },
        { "Osc1 Fine", "0.00" },
        { "Osc2 Fine", "0.00" },
        { "Osc Mix", "0.520" },
        { "Gain", "0.780" },
        { "White Mix", "0.0200" },
        { "Pink Mix", "0.0400" },
        { "Noise Color", "0.500" },
        { "Noise Cutoff", "9000" },
        { "Unison Voices", "4" },
        { "Unison Spread", "14.00" },
        { "Amp Attack", "1.350" },
        { "Amp Decay", "1.200" },
        { "Amp Sustain", "0.860" },
        { "Amp Release", "3.200" },
        { "Vel->Amp", "0.000" },
        { "Vel->Filter", "0.000" },
        { "Cutoff", "3200" },
        { "Resonance", "0.160" },
        { "Filter Env Amount", "0.120" },
        { "Filter Drive", "0.240" },
        { "Filter Keytrack", "0.250" },
        { "Delay Time", "0.460" },
        { "Delay Feedback", "0.280" },
        { "Delay Mix", "0.120" },
        { "Chorus Rate", "0.160" },
        { "Chorus Depth", "0.440" },
        { "Chorus Mix", "0.260" },
        { "Reverb Size", "0.780" },
        { "Reverb Damp", "0.480" },
        { "Reverb Mix", "0.320" },
        { "LFO1 Rate", "0.080" },
        { "LFO1 Depth", "0.100" },
        { "LFO1 Shape", "Sine" },
        { "LFO2 Enabled", "Off" },
        { "LFO2 Rate", "0.100" },
        { "LFO2 Depth", "0.030" },
        { "LFO2 Shape", "Sine" },
        { "LFO3 Rate", "0.160" },
        { "LFO3 Depth", "0.080" },
        { "LFO3 Shape", "Sine" },
        { "ENV2 Attack", "0.350" },
        { "ENV2 Decay", "0.600" },
        { "ENV2 Sustain", "0.720" },
        { "ENV2 Release", "1.800" },
        { "ENV3 Attack", "1.200" },
        { "ENV3 Decay", "0.900" },
        { "ENV3 Sustain", "0.660" },
        { "ENV3 Release", "2.900" },
        { "ENG1 Mode", "Wavetable" },
        { "ENG2 Mode", "Granular" },
        { "ENG3 Mode", "Air" },
        { "ENG1 Mix", "0.440" },
        { "ENG2 Mix", "0.340" },
        { "ENG3 Mix", "0.220" },
        { "RND1 Rate", "0.180" },
        { "RND2 Rate", "0.100" },
        { "RND3 Rate", "0.060" },
        { "RND1 Depth", "0.200" },
        { "RND2 Depth", "0.140" },
        { "RND3 Depth", "0.100" },
        { "FILT1 Mode", "Ripple" },
        { "FILT2 Mode", "LP12" },
        { "FILT3 Mode", "Ladder Tone" },
        { "Infinite", "Off" },
        { "Breathe", "Off" },
        { "Chorus", "On" },
        { "Ensemble", "Off" },
        { "Dimension", "Off" },
        { "Reverb", "On" },
        { "Delay Enabled", "Off" },
        { "Orvast Mode", "Off" },
        { "Filter Bypass", "Off" },
        { "Soft Clip", "On" },
};

// Counts the table's rows. The tests treat this many leading host parameters as the plug-in's own
// and everything after them as the wrapper's.
constexpr int numPluginParameters = (int) std::size (expectedParameters);
} // namespace

TEST_F (HostedPluginTest, BundleDescribesOneSynthInstrument)
{
    juce::String error;
    const auto descriptions = HostBench::describeBundle (bundleUnderTest(), error);
    // Exactly one description is allowed; on failure the streamed error says why the bundle could
    // not be read.
    ASSERT_EQ (descriptions.size(), 1u) << error;

    const auto& description = descriptions.front();
    EXPECT_EQ (description.name, "Nimbrel");
    EXPECT_EQ (description.manufacturerName, "Kestrune Audio");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    // An instrument with no input channels and two outputs, which the bus test below checks on a
    // live instance.
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostedPluginTest, InstanceHasNoInputAndOneStereoOutputBus)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Nimbrel");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    // An assertion, so getBus (false, 0) below is never reached when there is no output bus.
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (HostedPluginTest, OutputLayoutsThroughTheWrapper)
{
    struct Case
    {
        const char* label;
        juce::AudioChannelSet layout;
        bool supported;
    };

    const Case cases[] = {
        { "mono", juce::AudioChannelSet::mono(), true },
        { "stereo", juce::AudioChannelSet::stereo(), true },
        { "5.1", juce::AudioChannelSet::create5point1(), false },
    };

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        auto layout = plugin->getBusesLayout();
        // Only the main output set is swapped, and the rest of the current layout stays, so each
        // case tests one output set alone.
        layout.getChannelSet (false, 0) = c.layout;
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.supported) << c.label;
    }
}

TEST_F (HostedPluginTest, ParametersInLayoutOrderWithDefaultTexts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto parameters = HostBench::listParameters (*plugin);
    // Strictly greater: the wrapper appends its own parameters after the table's, so an equal
    // count would mean they are missing.
    ASSERT_GT ((int) parameters.size(), numPluginParameters);

    for (int i = 0; i < numPluginParameters; ++i)
    {
        const auto& seen = parameters[(size_t) i];
        // The reported index must equal the position, so the host's order is exactly the table's.
        EXPECT_EQ (seen.index, i);
        EXPECT_EQ (seen.name, expectedParameters[i].name) << "at index " << i;
        EXPECT_EQ (seen.defaultText, expectedParameters[i].defaultText) << "default of " << seen.name;
    }
}

TEST_F (HostedPluginTest, WrapperParametersFollowTheLayout)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto parameters = HostBench::listParameters (*plugin);
    ASSERT_GT ((int) parameters.size(), numPluginParameters);

    // JUCE's own bypass comes right after the plug-in's parameters ...
    EXPECT_EQ (parameters[(size_t) numPluginParameters].name, "Bypass");
    EXPECT_EQ (parameters[(size_t) numPluginParameters].defaultText, "Off");
    // Compares pointers: the processor's bypass must be the very parameter object at that index,
    // not just one with the same name.
    EXPECT_EQ (plugin->getBypassParameter(), plugin->getParameters()[numPluginParameters]);

    // ... and everything after it is one of the MIDI controller parameters the wrapper adds
    // for instruments, which carry controllers from VST3 hosts.
    for (size_t i = (size_t) numPluginParameters + 1; i < parameters.size(); ++i)
        ASSERT_TRUE (parameters[i].name.startsWith ("MIDI CC ")) << "unexpected parameter " << parameters[i].name;
}

namespace
{
/** Sets a host parameter the way a host's automation does. */
void setFromHost (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    auto* parameter = HostBench::findParameter (plugin, name);
    ASSERT_NE (parameter, nullptr) << name;
    // The gesture brackets the change as host automation does. An ASSERT inside this void helper
    // returns only from the helper, so the calling test goes on.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

/** Sets a host parameter to the value the plug-in reads from a text, as a host's text entry
    does; the value then lies exactly on the parameter's steps. */
void setTextFromHost (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    auto* parameter = HostBench::findParameter (plugin, name);
    ASSERT_NE (parameter, nullptr) << name;
    // The normalised value comes from the parameter's own text parsing, not from a hand-computed
    // fraction.
    setFromHost (plugin, name, parameter->getValueForText (text));
    // Reading the text back shows that the text lands on one of the parameter's steps; "1234" for
    // Cutoff must print as "1234", not as a neighbouring step.
    EXPECT_EQ (parameter->getText (parameter->getValue(), 1024), text) << name;
}

juce::String currentText (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    auto* parameter = HostBench::findParameter (plugin, name);
    // A missing parameter reads as "<missing>", which matches no expected text, so comparisons
    // fail instead of dereferencing null.
    return parameter != nullptr ? parameter->getText (parameter->getValue(), 1024) : juce::String ("<missing>");
}

/** One block of processing, so that parameter changes reach the hosted processor as they do
    in a running host. */
void processOneBlock (juce::AudioPluginInstance& plugin)
{
    // Prepare, one empty 512-sample block with no MIDI, then release; the buffer has at least one
    // channel even if the instance reports none.
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (juce::jmax (1, plugin.getTotalNumOutputChannels()), 512);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    plugin.releaseResources();
}
} // namespace

// Twelve parameters are set by text on one instance, its state is saved after a block, and a
// second instance must read all of them back.
TEST_F (HostedPluginTest, StateRoundTripThroughTheWrapperIntoASecondInstance)
{
    auto source = load();
    ASSERT_NE (source, nullptr);

    // Off-default values of every kind: floats of several ranges and steps, choices, bools,
    // and the two parameters that are no preset settings ("Output", "Orvast Mode").
    const std::pair<const char*, const char*> changes[] = {
        { "Aether", "0.900" },       { "Output", "0.250" },     { "Cutoff", "1234" },
        { "Osc2 Coarse", "-7" },     { "Osc1 Fine", "3.25" },   { "White Mix", "0.3300" },
        { "Wave Type", "Square" },   { "FILT1 Mode", "Off" },   { "LFO2 Enabled", "On" },
        { "Chorus", "Off" },         { "Orvast Mode", "On" },   { "ENV3 Release", "30.000" },
    };

    for (const auto& [name, text] : changes)
        setTextFromHost (*source, name, text);

    // One block lets the host-set values reach the processor before its state is written.
    processOneBlock (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = load();
    ASSERT_NE (restored, nullptr);

    // The changed parameters must start elsewhere in the fresh instance, or the comparison
    // below would prove nothing for them.
    for (const auto& [name, text] : changes)
        EXPECT_NE (currentText (*restored, name), text) << name << " already has the value before the restore";

    // The restore is also followed by a block, so the comparison sees the values after processing
    // has run.
    restored->setStateInformation (state.getData(), (int) state.getSize());
    processOneBlock (*restored);

    for (const auto& [name, text] : changes)
        EXPECT_EQ (currentText (*restored, name), text) << name;

    const auto& saved = source->getParameters();
    const auto& loaded = restored->getParameters();
    // At least, not equal: parameters past the plug-in's own belong to the wrapper and are not
    // compared.
    ASSERT_GE (loaded.size(), numPluginParameters);

    for (int i = 0; i < numPluginParameters; ++i)
    {
        // For each of the plug-in's parameters, including those left at default, both the
        // normalised value (within 1e-6) and its display text must match.
        EXPECT_NEAR (loaded[i]->getValue(), saved[i]->getValue(), 1.0e-6f) << saved[i]->getName (64);
        EXPECT_EQ (loaded[i]->getText (loaded[i]->getValue(), 1024), saved[i]->getText (saved[i]->getValue(), 1024))
            << saved[i]->getName (64);
    }
}

TEST_F (HostedPluginTest, SwitchesReadBackTheRestoredStateAfterAnInBetweenValue)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // What a validator does: a switch moved to a normalised value between its two states,
    // then the saved state restored; the host must read the state's value again.
    const char* const switches[] = { "LFO2 Enabled", "Infinite", "Breathe", "Chorus", "Ensemble", "Dimension",
                                     "Reverb", "Delay Enabled", "Orvast Mode", "Filter Bypass", "Soft Clip" };

    for (const auto* name : switches)
    {
        auto* parameter = HostBench::findParameter (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;

        const auto saved = parameter->getValue();
        // The in-between value stays on the same side of 0.5 as the saved one: 0.509 when the
        // switch is on, 0.197 when off.
        parameter->setValue (saved > 0.5f ? 0.509f : 0.197f);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        // Exact float equality: the restore must bring back the saved value itself, not leave the
        // in-between one set by setValue.
        EXPECT_EQ (parameter->getValue(), saved) << name;
    }
}

TEST_F (HostedPluginTest, MalformedStateFromTheHostChangesNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    setFromHost (*plugin, "Aether", 0.9f);
    processOneBlock (*plugin);

    juce::MemoryBlock before;
    plugin->getStateInformation (before);

    // What a host might hand back from a damaged project: nothing, noise, a cut-off block.
    juce::MemoryBlock noise (512);
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    juce::Random random (20261216);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // Empty, 512 random bytes, and the first half of a valid state.
    const juce::MemoryBlock blocks[] = {
        juce::MemoryBlock (),
        noise,
        juce::MemoryBlock (before.getData(), before.getSize() / 2),
    };

    for (const auto& block : blocks)
    {
        // Blocks are applied in turn to the same instance, so each must leave Aether at 0.9 for
        // the next one to be tested against the same state.
        plugin->setStateInformation (block.getData(), (int) block.getSize());
        processOneBlock (*plugin);

        auto* aether = HostBench::findParameter (*plugin, "Aether");
        ASSERT_NE (aether, nullptr);
        EXPECT_NEAR (aether->getValue(), 0.9f, 1.0e-6f) << "after a block of " << block.getSize() << " bytes";

        // Every one of the plug-in's parameters must still hold a finite value after each block.
        for (int i = 0; i < numPluginParameters; ++i)
            EXPECT_TRUE (std::isfinite (plugin->getParameters()[i]->getValue()));
    }
}

TEST_F (HostedPluginTest, RendersFiniteAudioThroughTheBench)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        int channels;
    };

    // Common host settings, an odd block size that does not divide the length, and mono.
    const Case cases[] = {
        { 44100.0, 64, 2 },
        { 48000.0, 512, 2 },
        { 96000.0, 1024, 2 },
        { 48000.0, 441, 2 },
        { 48000.0, 256, 1 },
    };

    for (const auto& c : cases)
    {
        // Labels any failure inside the loop with that case's rate, block size and channel count.
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of " + juce::String (c.blockSize) + ", "
                      + juce::String (c.channels) + " channels");

        // A new instance for each case, loaded at that case's rate and block size.
        auto plugin = load (c.sampleRate, c.blockSize);
        ASSERT_NE (plugin, nullptr);

        HostBench::RenderSettings settings;
        settings.sampleRate = c.sampleRate;
        settings.blockSize = c.blockSize;
        settings.seconds = 0.5;
        settings.numOutputChannels = c.channels;

        const auto result = HostBench::render (*plugin, settings, HostBench::makeDemoChord (settings.seconds));

        EXPECT_EQ (result.audio.getNumChannels(), c.channels);
        // The length is rounded from seconds times rate: 0.5 × 44100 = 22050 samples. At 48 kHz
        // with blocks of 441, the 24000 samples make 54.4 blocks, so the last block is partial.
        EXPECT_EQ (result.audio.getNumSamples(), (int) std::lround (settings.seconds * c.sampleRate));
        EXPECT_EQ (result.nonFiniteSamples, 0);
        EXPECT_TRUE (std::isfinite (result.peak));
        EXPECT_TRUE (std::isfinite (result.rms));
        // RMS can never exceed the peak of the same signal, so this holds only if both come from
        // the same audio.
        EXPECT_LE (result.rms, result.peak);
    }
}

TEST_F (HostedPluginTest, RendersAMidiFileAndWritesAWav)
{
    // A two-note phrase at 120 beats per minute, 480 ticks per beat, on two tracks.
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (480);

    juce::MidiMessageSequence tempo;
    // 500000 µs per quarter note is 0.5 s per beat, so one tick is 0.5 / 480 s and tick 240 falls
    // at 0.25 s.
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    midiFile.addTrack (tempo);

    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 240.0);  // 0.25 s
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);        // 0.5 s
    notes.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), 480.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 67), 720.0);        // 0.75 s
    midiFile.addTrack (notes);

    // Written into the fixture's temporary home folder, so every test starts without it.
    const auto midiPath = home.getFolder().getChildFile ("phrase.mid");
    {
        juce::FileOutputStream stream (midiPath);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (midiFile.writeTo (stream));
    }

    juce::MidiMessageSequence events;
    juce::String error;
    // The note-on times checked below show that ticks were turned into seconds using the tempo
    // track.
    ASSERT_TRUE (HostBench::readMidiFile (midiPath, events, error)) << error;

    std::vector<std::pair<int, double>> noteOns;
    // Note offs are skipped; only note ons and their time stamps are kept.
    for (const auto* event : events)
        if (event->message.isNoteOn())
            noteOns.emplace_back (event->message.getNoteNumber(), event->message.getTimeStamp());

    ASSERT_EQ (noteOns.size(), 2u);
    EXPECT_EQ (noteOns[0].first, 60);
    EXPECT_NEAR (noteOns[0].second, 0.25, 1.0e-9);
    EXPECT_EQ (noteOns[1].first, 67);
    EXPECT_NEAR (noteOns[1].second, 0.5, 1.0e-9);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    HostBench::RenderSettings settings;
    // Only the length is set; the reader checks below expect the settings' defaults to be 48000 Hz
    // and stereo.
    settings.seconds = 1.0;
    const auto result = HostBench::render (*plugin, settings, events);
    EXPECT_EQ (result.nonFiniteSamples, 0);

    for (const auto bits : { 24, 32 })
    {
        const auto wavPath = home.getFolder().getChildFile ("phrase-" + juce::String (bits) + ".wav");
        ASSERT_TRUE (HostBench::writeWav (wavPath, result.audio, settings.sampleRate, bits, error)) << error;

        juce::WavAudioFormat wav;
        // The true argument lets the format delete the stream if opening fails; on success the
        // reader owns it.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (wavPath), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->bitsPerSample, (unsigned int) bits);
        // 32 bits must be written as float samples and 24 bits as integers.
        EXPECT_EQ (reader->usesFloatingPointData, bits == 32);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) result.audio.getNumSamples());
    }
}

TEST (HostBenchMidiFiles, RefusesWhatIsNoMidiFile)
{
    ScopedTempHome home;
    const auto notMidi = home.getFolder().getChildFile ("notes.mid");
    // A text file that starts with the MIDI header tag but holds no valid chunk after it.
    ASSERT_TRUE (notMidi.replaceWithText ("MThd but not really"));

    juce::MidiMessageSequence events;
    juce::String error;
    EXPECT_FALSE (HostBench::readMidiFile (notMidi, events, error));
    EXPECT_FALSE (error.isEmpty());

    error.clear();
    // A missing file must fail with a message too; error is cleared first so a leftover message
    // cannot pass the check.
    EXPECT_FALSE (HostBench::readMidiFile (home.getFolder().getChildFile ("missing.mid"), events, error));
    EXPECT_FALSE (error.isEmpty());
}

TEST (HostBenchWav, NonFiniteSamplesAreWrittenAsSilence)
{
    ScopedTempHome home;
    juce::AudioBuffer<float> audio (1, 4);
    audio.setSample (0, 0, 0.5f);
    audio.setSample (0, 1, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, 2, std::numeric_limits<float>::infinity());
    audio.setSample (0, 3, -0.25f);

    const auto path = home.getFolder().getChildFile ("odd.wav");
    juce::String error;
    ASSERT_TRUE (HostBench::writeWav (path, audio, 48000.0, 32, error)) << error;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (path), true));
    ASSERT_NE (reader, nullptr);

    juce::AudioBuffer<float> read (1, 4);
    // Reads 4 samples from the start of the file into channel 0 as floats.
    ASSERT_TRUE (reader->read (&read, 0, 4, 0, true, false));
    // 0.5 and -0.25 come back exactly, since a 32-bit float stores them without rounding.
    EXPECT_EQ (read.getSample (0, 0), 0.5f);
    EXPECT_EQ (read.getSample (0, 1), 0.0f);
    EXPECT_EQ (read.getSample (0, 2), 0.0f);
    EXPECT_EQ (read.getSample (0, 3), -0.25f);

    // The same audio written at 16 bits must make writeWav return false.
    EXPECT_FALSE (HostBench::writeWav (path, audio, 48000.0, 16, error));
}
