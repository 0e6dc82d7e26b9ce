#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <vector>

#include "engine/NimbrelEngine.h"
#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"
#include "presets/PresetLibrary.h"
#include "processor/ParameterIds.h"

/** The instrument as a host sees it: the parameters and their reading, MIDI into the
    engine's note calls, the output level, the plug-in state and the presets. The sound
    itself comes from the engine it owns.
*/
class NimbrelAudioProcessor : public juce::AudioProcessor
{
public:
    /** The type of the parameter tree and the root of the saved state. */
    static constexpr const char* stateType = "Parameters";
    /** A saved state larger than this is refused: a real one is a few kilobytes. */
    static constexpr int maxStateBytes = 1 << 20;

    NimbrelAudioProcessor();
    ~NimbrelAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Patch synchronisation and parameter access
    void updatePatchFromParameters();
    void setFloatParameter (const juce::String& id, float value);
    void setBoolParameter (const juce::String& id, bool value);
    float getFloatParameterValue (const juce::String& id, float fallback) const;
    bool getBoolParameterValue (const juce::String& id, bool fallback) const;

    /** The same reading rules as the two getters above, through pointers resolved once at
        construction: no look-up, no allocation, safe on the audio thread. */
    float readRawParameter (ParamId id, float fallback) const noexcept;
    bool readBoolParameter (ParamId id, bool fallback) const noexcept;

    //==============================================================================
    // Reading the parameters for the engine
    /** The macros and switches for one rendered stretch, read from the parameters. */
    MacroSnapshot computeMacroSnapshot() const;
    /** The four effect amounts of a block as the parameters give them, each 0 while its switch is off. */
    EffectAmounts readEffectAmounts() const noexcept;

    //==============================================================================
    // Block processing
    /** The engine's reset and patch settings for the current patch (the preset library calls them). */
    void resetEngine();
    void applyPatchToEngine();
    void applyOutputLevel (juce::AudioBuffer<float>& buffer) noexcept;

    //==============================================================================
    // Presets: applying, capturing, selecting
    void applyPreset (const PresetRecord& preset);
    PresetRecord capturePreset() const;
    void setCurrentPreset (int index);

    //==============================================================================
    // Presets: the library's lists, for the preset browser
    juce::StringArray getCategories() { return presetLibrary.getCategories(); }
    juce::StringArray getPresetNamesForCategory (const juce::String& category)
    {
        return presetLibrary.getPresetNamesForCategory (category);
    }
    int findPresetIndex (const juce::String& category, const juce::String& name)
    {
        return presetLibrary.findPresetIndex (category, name);
    }
    int getNumFactoryPresets() { return presetLibrary.getNumFactoryPresets(); }
    bool isFavourite (const juce::String& name, bool isFactory) const
    {
        return presetLibrary.isFavourite (name, isFactory);
    }
    /** Both under the state lock: a host may restore a state from another thread meanwhile. */
    juce::String getCurrentPresetName() const;
    bool isCurrentPresetFavourite() const;

    //==============================================================================
    // Presets: files and favourites
    /** The user's presets folder (created when missing), or an empty File when the
        application-data folder is unknown: the folder the preset library is handed. */
    static juce::File getPresetFolder();
    bool importPresetFile (const juce::File& file);
    bool saveUserPreset (const juce::File& file, const juce::String& name, const juce::String& category);
    bool toggleCurrentPresetFavourite();

    //==============================================================================
    // Presets: generated presets
    PresetRecord createInspiredPreset();
    PresetRecord createEvolvedPreset();

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    int generatedPresetCounter = 1;
    int currentPresetIndex = -1;
    bool currentPresetIsFactory = true;
    juce::String currentPresetName { "Ethereal Horizons" };
    juce::String currentPresetCategory { "All Pads" };

    PresetRecord currentPatch;
    PresetLibrary presetLibrary { getPresetFolder() };

    NimbrelEngine engine;

    /** The counter the engine re-seeds its generators from when the environment variable
        NIMBREL_FIXED_CLOCK is "1" at construction, in place of the time: a host-side render
        then comes out the same on every run and every platform. Hosts never set it. */
    static juce::uint32 fixedMillisecondCounter() noexcept;

private:
    /** The record as applyPreset or a restored state last installed it, before the host
        parameters snapped its shared settings: the sound the plug-in state saves. */
    PresetRecord appliedPreset;

    //==============================================================================
    // Block processing
    void handleMidiEvent (const juce::uint8* data, int numBytes) noexcept;
    /** Controller 120 (all sound off), on any channel. */
    static bool isAllSoundOff (const juce::uint8* data, int numBytes) noexcept;
    /** Renders samples start to end of the block with the events that fall there, then its
        effects and output stages; returns where the piece ended (earlier at all sound off). */
    int renderPiece (juce::AudioBuffer<float>& buffer, int start, int end, juce::MidiBufferIterator& nextEvent,
                     juce::MidiBufferIterator lastEvent);
    void finishPiece (juce::AudioBuffer<float>& buffer, int start, int end);

    //==============================================================================
    // Patch synchronisation
    int readChoiceIndex (const juce::String& id, int fallback) const;
    int readChoiceIndex (ParamId id, int fallback) const noexcept;
    void cacheParameterPointers();

    //==============================================================================
    // Plug-in state
    void settleNormalisedValues();

    /** Serialises saving and restoring the state with every preset change, from whatever
        thread each comes; never taken on the audio thread. */
    juce::CriticalSection stateLock;

    //==============================================================================
    // Presets: the engine's part of applying a record (reset, patch, seed, gain follower,
    // engine settings), shared by applyPreset and a restored state. Under the callback lock.
    void startSound (const PresetRecord& preset);

    std::array<std::atomic<float>*, numHostParameters> rawParameters {};

    /** The output control's last value and its gain, worked out again only when it moves. */
    float outputLevelValue = std::numeric_limits<float>::quiet_NaN();
    float outputLevelGain = 0.0f;
    std::array<juce::RangedAudioParameter*, numHostParameters> hostParameters {};

    //==============================================================================
    // Preset library start-up, run last in the constructor
    void startPresetLibrary();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbrelAudioProcessor)
};
