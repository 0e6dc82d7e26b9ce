#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

#include "engine/PresetRecord.h"
#include "engine/filters/VoiceFilterSection.h"
#include "engine/layers/TextureGates.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/modulators/ModulatorValues.h"
#include "engine/voice/SynthVoice.h"
#include "processor/ParameterIds.h"

/** The instrument: the host-facing processor, its synthesis engine and its preset library.

    One class, whose member functions live beside the subsystem they belong to
    (processor/, engine/, presets/).
*/
class NimbrelAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 32;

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
    // Engine: voices
    void noteOn (int note, float velocity);
    void noteOff (int note);

    //==============================================================================
    // Engine: modulators
    /** The macros and switches for one rendered stretch, read from the parameters. */
    MacroSnapshot computeMacroSnapshot() const;

    /** The per-stretch modulator settings: soft motion and drift, RND rates and depths,
        the gate-follower rates and LFO3's output level. */
    ModulatorSetup computeModulatorSetup (const MacroSnapshot& snapshot) const noexcept;

    float tickLfo1() noexcept;
    float tickLfo2() noexcept;
    float tickLfo3() noexcept;
    float tickSlowLfo (const MacroSnapshot& snapshot, float motionSoft, float driftSoft) noexcept;
    void tickRandomModulators (float k1, float k2, float k3) noexcept;

    /** Advances every global modulator by one sample (LFO1, LFO2, slow LFO, LFO3, RND1-3)
        and returns the outputs the voices read. */
    ModulatorFrame tickModulators (const MacroSnapshot& snapshot, const ModulatorSetup& setup) noexcept;

    /** Per-voice steps, once per active voice and sample: the gate followers before the
        envelopes advance, then the ENV3 smoother with this sample's ENV3 value, then the walks. */
    static void advanceGateFollowers (SynthVoice& voice, float env2Rate, float env3Rate) noexcept;
    static void advanceEnv3Smoother (SynthVoice& voice, float env3Value) noexcept;
    static void advanceDriftWalks (SynthVoice& voice, float motionSoft) noexcept;

    //==============================================================================
    // Engine: noise and voice filters
    float nextPinkNoise() noexcept;
    float nextNoiseSample() noexcept;
    float processLadderFilter (SynthVoice& voice, float input, float cutoffHz, float resonanceAmount) noexcept;

    //==============================================================================
    // Engine: block processing
    void resetEngine();
    void applyPatchToEngine();
    void handleMidiEvent (const juce::uint8* data, int numBytes) noexcept;
    void renderStretch (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void applyOutputLevel (juce::AudioBuffer<float>& buffer) noexcept;
    void applyModeChangeMuteAndFade (juce::AudioBuffer<float>& buffer) noexcept;
    void reseedGenerator (juce::uint32& state, juce::uint32 constant) noexcept;
    void clearModulatorOutputs() noexcept;

    //==============================================================================
    // Engine: voice renderer
    /** Renders the voices into a view of one stretch of the block (adding to it). */
    void renderVoices (juce::AudioBuffer<float>& view);

    /** The per-stretch constants of the renderer (engine/voice/VoiceRenderConstants.h). */
    struct VoiceRenderConstants;
    VoiceRenderConstants computeVoiceRenderConstants (const MacroSnapshot& snapshot, int activeVoices) const;
    /** Unison copies per oscillator for a stretch: at most 2 in the normal mode and from
        10 active voices, 1 from 14. */
    static int computeEffectiveUnison (int unisonVoices, bool orvastMode, int activeVoices) noexcept;
    int countActiveVoices() const noexcept;
    /** A voice's control path: pitch, unison increments, cutoff and resonance smoothers,
        and the coefficients of both state-variable filters. */
    void runControlTick (SynthVoice& voice, const MacroSnapshot& snapshot, const VoiceRenderConstants& constants,
                         const ModulatorFrame& modulators, float env2Value) noexcept;

    //==============================================================================
    // Engine: texture layers
    /** Per stretch: the layer gates and amounts for this snapshot and voice count. */
    TextureGates computeTextureGates (const MacroSnapshot& snapshot, float motionSoft, int activeVoices) const;
    /** First step of an active voice's sample, while the gates' slowDriftOn holds. */
    void advanceSlowDrift (SynthVoice& voice) const;
    /** The hiss that joins a voice's core sum; 0 (and no noise drawn) unless hissOn. */
    float renderHissLayer (const TextureGates& gates);
    /** After the voice's amplitude stage: advances its layers, updates textureSum and
        returns the wobble factor for its filtered core. */
    float renderTextureLayers (SynthVoice& voice, const MacroSnapshot& snapshot, const TextureGates& gates,
                               float slowLfoOut, float motionSoft, float driftSoft, float ampEnvelopeValue) const;

    //==============================================================================
    // Engine: engine layers
    /** Normal mode, every active voice and sample (economy state too): the blend of the
        three engines around the core input h, with this sample's global modulators. */
    float renderEngineLayers (SynthVoice& voice, const MacroSnapshot& snapshot, float h,
                              const ModulatorFrame& modulators, float motionSoft) const;

    //==============================================================================
    // Engine: sparkle and output
    /** Once per output sample, after the voices: adds the glints to the stereo sum. */
    void renderSparkle (float& left, float& right, const MacroSnapshot& snapshot, bool anySounding, float slowLfoOut);
    /** Shapes the stereo sum and adds it into the buffer at sampleIndex. */
    void finishOutputSample (juce::AudioBuffer<float>& buffer, int sampleIndex, float left, float right,
                             const MacroSnapshot& snapshot, bool economy);

    //==============================================================================
    // Engine: oscillators
    /** One sample of oscillator 0 or 1 of a voice: the mean of its unison copies, whose
        phases it advances (and the voice's pulse-width smoother, for wave index 4). */
    float renderOscillator (SynthVoice& voice, int oscillator, float lfo1Value, float lfo2Value,
                            const MacroSnapshot& snapshot) noexcept;

    //==============================================================================
    // Engine: voice filter section
    /** Once per active voice and sample, outside the economy state: the mode's filter
        routing, then the drive saturation. Returns x unchanged while "filterBypass" is on. */
    float processVoiceFilters (SynthVoice& voice, float x, const MacroSnapshot& snapshot,
                               const VoiceFilterInputs& inputs) noexcept;

    //==============================================================================
    // Engine: effects
    /** The four effect amounts of a block as the parameters give them, each 0 while its switch is off. */
    struct EffectAmounts
    {
        float chorus = 0.0f;
        float ensemble = 0.0f;
        float dimension = 0.0f;
        float reverb = 0.0f;
    };

    /** Finishes a rendered block in place on channels 0 and 1: band saturation, chorus,
        delay, reverb. Further channels are left alone. */
    void processEffects (juce::AudioBuffer<float>& buffer);
    /** Sizes the scratch buffer and prepares the chorus, delay lines and reverb; clears their memories.
        Also makes sure the shared morph wavetables exist before the first render pass. */
    void prepareEffects (const juce::dsp::ProcessSpec& spec);
    /** Clears every effect memory (saturation states, chorus, delay lines, reverb); keeps the settings. */
    void resetEffects();
    EffectAmounts readEffectAmounts() const noexcept;
    void processBandSaturation (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void processModulationStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                 const EffectAmounts& amounts) noexcept;
    void processDelayStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept;
    void processReverbStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                             const EffectAmounts& amounts) noexcept;

    //==============================================================================
    // Presets: applying, capturing, selecting
    void applyPreset (const PresetRecord& preset);
    PresetRecord capturePreset() const;
    void setCurrentPreset (int index);

    //==============================================================================
    // Presets: factory presets
    void buildFactoryPresets();

    //==============================================================================
    // Presets: lists, categories and index
    juce::StringArray getCategories();
    juce::StringArray getPresetNamesForCategory (const juce::String& category);
    int findPresetIndex (const juce::String& category, const juce::String& name);
    int getNumFactoryPresets();
    juce::String getCurrentPresetName() const;
    static juce::String makeFavouriteKey (const juce::String& name, bool isFactory);
    bool isFavourite (const juce::String& name, bool isFactory) const;
    bool isCurrentPresetFavourite() const;

    //==============================================================================
    // Presets: files and favourites
    static juce::ValueTree presetToTree (const PresetRecord& preset);
    static PresetRecord presetFromTree (const juce::ValueTree& tree);
    static juce::File getPresetFolder();
    static juce::File getFavouritesFile();
    void loadFavourites();
    void saveFavourites();
    void scanUserPresets();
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

    double sampleRate = 44100.0;

    PresetRecord currentPatch;
    std::vector<PresetRecord> factoryPresets;
    std::vector<PresetRecord> userPresets;
    juce::StringArray favourites;

    std::array<SynthVoice, numVoices> voices;
    std::array<int, 128> noteHoldCounts {};
    juce::Random voiceRandom;
    float smoothedGain = 0.78f;

    juce::dsp::Chorus<float> chorus;
    juce::dsp::DelayLine<float> delayLeft { 192000 };
    juce::dsp::DelayLine<float> delayRight { 192000 };
    juce::dsp::StateVariableTPTFilter<float> noiseFilter;
    juce::Reverb reverb;
    juce::Reverb::Parameters reverbParameters;
    juce::AudioBuffer<float> effectsBuffer;

    double lfo1Phase = 0.0, lfo2Phase = 0.0, lfo3Phase = 0.0, slowLfoPhase = 0.0;
    float lfo1Smoothed = 0.0f, lfo2Smoothed = 0.0f, lfo3Smoothed = 0.0f;
    double sparklePhase = 0.0, sparkleIncrement = 0.0;
    float sparkleLevel = 0.0f, sparkleLevelTarget = 0.0f, sparkleOut = 0.0f, sparklePan = 0.0f;
    int sparkleCountdown = 0;
    float lastOutLeft = 0.0f, lastOutRight = 0.0f;
    juce::uint32 noiseState = 0x2468ACE1u;
    juce::uint32 sparkleState = 0x13579BDFu;
    std::array<float, 3> pinkState {};
    juce::uint32 rnd1State = 0x1F2E3D4Cu, rnd2State = 0x5A697887u, rnd3State = 0x1234ABCDu;
    float rnd1Value = 0.0f, rnd2Value = 0.0f, rnd3Value = 0.0f;
    float rnd1Target = 0.0f, rnd2Target = 0.0f, rnd3Target = 0.0f;
    float satLowLeft = 0.0f, satLowRight = 0.0f, satMidLeft = 0.0f, satMidRight = 0.0f;
    bool modeSeen = false;
    bool lastOrvastMode = false;
    int muteSamplesRemaining = 0;
    float fadeGain = 1.0f;
    int effectiveUnison = 4;

    // Engine: block processing state
    /** Where resetEngine and prepareToPlay read the millisecond counter that re-seeds the
        generators; a test points it at a fixed value to make the audio reproducible. */
    juce::uint32 (*millisecondCounter)() = &juce::Time::getMillisecondCounter;
    /** The counter an instance uses instead when the environment variable NIMBREL_FIXED_CLOCK
        is "1" at construction: a host-side render then comes out the same on every run and
        every platform. Hosts never set it. */
    static juce::uint32 fixedMillisecondCounter() noexcept;
    /** False until the first prepareToPlay: before it, blocks are silent and touch nothing. */
    bool enginePrepared = false;

    // Engine: effects state
    int effectsChannels = 0; // channels the chorus and delay lines are prepared for; 0 until prepared

private:
    //==============================================================================
    // Patch synchronisation
    int readChoiceIndex (const juce::String& id, int fallback) const;
    int readChoiceIndex (ParamId id, int fallback) const noexcept;
    void cacheParameterPointers();

    //==============================================================================
    // Plug-in state
    void settleNormalisedValues();

    std::array<std::atomic<float>*, numHostParameters> rawParameters {};
    std::array<juce::RangedAudioParameter*, numHostParameters> hostParameters {};

    //==============================================================================
    // Preset library start-up, run last in the constructor
    void startPresetLibrary();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbrelAudioProcessor)
};
