/*
 * Turns preset records into engine and parameter state, and turns the live sound back into a
 * record. applyPreset restarts the engine from a record through startSound, sets each preset-owned
 * parameter, then rebuilds the patch from those parameters. It does this under stateLock and then
 * the callback lock. setCurrentPreset and startPresetLibrary pick a record from the library and
 * then record its index, factory flag, name and category. capturePreset works in the other
 * direction: it copies the patch under the callback lock and overlays the live macro, switch and
 * effect-amount parameters. The two create functions build new records, each taking the next
 * generated-preset number.
 */
#include "processor/NimbrelAudioProcessor.h"

#include "presets/GeneratedPresets.h"

void NimbrelAudioProcessor::startSound (const PresetRecord& preset)
{
    // Runs on the previous sound: whatever it takes from the patch is replaced below.
    resetEngine();

    // Assigned after resetEngine, which is handed the old patch, and before startRecord and
    // applyPatchToEngine, which must both work from the new one.
    currentPatch = preset;

    // Its voice seed, and the output follower inside the gain parameter's range.
    engine.startRecord (preset);

    // Sees the record's own values, before any parameter has snapped or clamped them.
    applyPatchToEngine();
}

// Callers such as setCurrentPreset already hold stateLock. juce::CriticalSection is re-entrant, so
// taking it again here does not deadlock. The order is always stateLock first, then the callback
// lock.
void NimbrelAudioProcessor::applyPreset (const PresetRecord& preset)
{
    // No state is saved or restored halfway through a preset change.
    const juce::ScopedLock heldWhileChanging (stateLock);

    // The whole change happens under the lock the host's wrapper holds around
    // processBlock, so the audio thread never sees a half-reset engine or patch.
    const juce::ScopedLock heldDuringChange (getCallbackLock());

    startSound (preset);

    // appliedPreset keeps the record exactly as given. An index of -1 and a false factory flag
    // mark the sound as outside the library until a caller such as setCurrentPreset overwrites
    // them.
    appliedPreset = preset;
    currentPresetIndex = -1;
    currentPresetIsFactory = false;
    currentPresetName = preset.name;
    currentPresetCategory = preset.category;

    // One gesture per parameter, in a fixed order; "output" and "orvastMode" belong to
    // the user, not to the preset, and are left alone.
    auto setFloat = [this] (ParamId id, float value) { setFloatParameter (parameterIdStrings[(int) id], value); };
    // Integer fields (wave types, coarse tuning, voice count, shapes and modes) are sent as their
    // float value, for example waveType 2 as 2.0f.
    auto setInt = [&setFloat] (ParamId id, int value) { setFloat (id, (float) value); };
    auto setBool = [this] (ParamId id, bool value) { setBoolParameter (parameterIdStrings[(int) id], value); };

    const auto& p = preset;

    setFloat (ParamId::aether, p.aether);
    setFloat (ParamId::drift, p.drift);
    setFloat (ParamId::tone, p.tone);
    setFloat (ParamId::motion, p.motion);
    setFloat (ParamId::depth, p.depth);
    setFloat (ParamId::width, p.width);
    setFloat (ParamId::space, p.space);
    setFloat (ParamId::air, p.air);
    setFloat (ParamId::warmth, p.warmth);

    setFloat (ParamId::chorusAmount, p.chorusAmount);
    setFloat (ParamId::ensembleAmount, p.ensembleAmount);
    setFloat (ParamId::dimensionAmount, p.dimensionAmount);
    setFloat (ParamId::reverbAmount, p.reverbAmount);
    setFloat (ParamId::sparkleAmount, p.sparkleAmount);
    setFloat (ParamId::glowAmount, p.glowAmount);

    setInt (ParamId::waveType, p.waveType);
    setInt (ParamId::osc2WaveType, p.osc2WaveType);
    setInt (ParamId::osc2Coarse, p.osc2Coarse);

    setFloat (ParamId::osc1Fine, p.osc1Fine);
    setFloat (ParamId::osc2Fine, p.osc2Fine);
    setFloat (ParamId::oscMix, p.oscMix);
    setFloat (ParamId::gain, p.gain);

    setFloat (ParamId::whiteNoiseMix, p.whiteNoiseMix);
    setFloat (ParamId::pinkNoiseMix, p.pinkNoiseMix);
    setFloat (ParamId::noiseColor, p.noiseColor);
    setFloat (ParamId::noiseFilterCutoff, p.noiseFilterCutoff);

    setInt (ParamId::unisonVoices, p.unisonVoices);
    setFloat (ParamId::unisonSpread, p.unisonSpread);

    setFloat (ParamId::attack, p.attack);
    setFloat (ParamId::decay, p.decay);
    setFloat (ParamId::sustain, p.sustain);
    setFloat (ParamId::release, p.release);

    setFloat (ParamId::velocityToAmp, p.velocityToAmp);
    setFloat (ParamId::velocityToFilter, p.velocityToFilter);

    setFloat (ParamId::cutoff, p.cutoff);
    setFloat (ParamId::resonance, p.resonance);
    setFloat (ParamId::filterEnvAmount, p.filterEnvAmount);
    setFloat (ParamId::filterDrive, p.filterDrive);
    setFloat (ParamId::filterKeyTrack, p.filterKeyTrack);

    setFloat (ParamId::delayTime, p.delayTime);
    setFloat (ParamId::delayFeedback, p.delayFeedback);
    setFloat (ParamId::delayMix, p.delayMix);

    setFloat (ParamId::chorusRate, p.chorusRate);
    setFloat (ParamId::chorusDepth, p.chorusDepth);
    setFloat (ParamId::chorusMix, p.chorusMix);

    setFloat (ParamId::reverbSize, p.reverbSize);
    setFloat (ParamId::reverbDamp, p.reverbDamp);
    setFloat (ParamId::reverbMix, p.reverbMix);

    setFloat (ParamId::lfo1Rate, p.lfo1Rate);
    setFloat (ParamId::lfo1Depth, p.lfo1Depth);
    setInt (ParamId::lfo1Shape, p.lfo1Shape);

    setFloat (ParamId::lfo2Rate, p.lfo2Rate);
    setFloat (ParamId::lfo2Depth, p.lfo2Depth);
    setInt (ParamId::lfo2Shape, p.lfo2Shape);

    setFloat (ParamId::lfo3Rate, p.lfo3Rate);
    setFloat (ParamId::lfo3Depth, p.lfo3Depth);
    setInt (ParamId::lfo3Shape, p.lfo3Shape);

    setFloat (ParamId::env2Attack, p.env2Attack);
    setFloat (ParamId::env2Decay, p.env2Decay);
    setFloat (ParamId::env2Sustain, p.env2Sustain);
    setFloat (ParamId::env2Release, p.env2Release);

    setFloat (ParamId::env3Attack, p.env3Attack);
    setFloat (ParamId::env3Decay, p.env3Decay);
    setFloat (ParamId::env3Sustain, p.env3Sustain);
    setFloat (ParamId::env3Release, p.env3Release);

    setInt (ParamId::engine1Mode, p.engine1Mode);
    setInt (ParamId::engine2Mode, p.engine2Mode);
    setInt (ParamId::engine3Mode, p.engine3Mode);

    setFloat (ParamId::engine1Mix, p.engine1Mix);
    setFloat (ParamId::engine2Mix, p.engine2Mix);
    setFloat (ParamId::engine3Mix, p.engine3Mix);

    setFloat (ParamId::rnd1Rate, p.rnd1Rate);
    setFloat (ParamId::rnd2Rate, p.rnd2Rate);
    setFloat (ParamId::rnd3Rate, p.rnd3Rate);

    setFloat (ParamId::rnd1Depth, p.rnd1Depth);
    setFloat (ParamId::rnd2Depth, p.rnd2Depth);
    setFloat (ParamId::rnd3Depth, p.rnd3Depth);

    setInt (ParamId::filter1Mode, p.filter1Mode);
    setInt (ParamId::filter2Mode, p.filter2Mode);
    setInt (ParamId::filter3Mode, p.filter3Mode);

    // The switches come last; capturePreset reads back only six of these ten, and the other four
    // come from the patch.
    setBool (ParamId::infinite, p.infinite);
    setBool (ParamId::breathe, p.breathe);
    setBool (ParamId::chorus, p.chorus);
    setBool (ParamId::ensemble, p.ensemble);
    setBool (ParamId::dimension, p.dimension);
    setBool (ParamId::reverb, p.reverb);
    setBool (ParamId::delayEnabled, p.delayEnabled);
    setBool (ParamId::filterBypass, p.filterBypass);
    setBool (ParamId::softClipEnabled, p.softClipEnabled);
    setBool (ParamId::lfo2Enabled, p.lfo2Enabled);

    // The patch now holds what the parameters made of the record: snapped and in range.
    updatePatchFromParameters();
}

PresetRecord NimbrelAudioProcessor::capturePreset() const
{
    // The controls the engine reads directly are taken as they stand now; a missing
    // parameter leaves the default record's value.
    const PresetRecord defaults;
    // All parameters are read before the callback lock is taken, so the audio thread is blocked
    // only for the single copy below.
    PresetRecord live;

    live.aether = readRawParameter (ParamId::aether, defaults.aether);
    live.drift = readRawParameter (ParamId::drift, defaults.drift);
    live.tone = readRawParameter (ParamId::tone, defaults.tone);
    live.motion = readRawParameter (ParamId::motion, defaults.motion);
    live.depth = readRawParameter (ParamId::depth, defaults.depth);
    live.width = readRawParameter (ParamId::width, defaults.width);
    live.space = readRawParameter (ParamId::space, defaults.space);
    live.air = readRawParameter (ParamId::air, defaults.air);
    live.warmth = readRawParameter (ParamId::warmth, defaults.warmth);

    live.infinite = readBoolParameter (ParamId::infinite, defaults.infinite);
    live.breathe = readBoolParameter (ParamId::breathe, defaults.breathe);
    live.chorus = readBoolParameter (ParamId::chorus, defaults.chorus);
    live.ensemble = readBoolParameter (ParamId::ensemble, defaults.ensemble);
    live.dimension = readBoolParameter (ParamId::dimension, defaults.dimension);
    live.reverb = readBoolParameter (ParamId::reverb, defaults.reverb);

    live.chorusAmount = readRawParameter (ParamId::chorusAmount, defaults.chorusAmount);
    live.ensembleAmount = readRawParameter (ParamId::ensembleAmount, defaults.ensembleAmount);
    live.dimensionAmount = readRawParameter (ParamId::dimensionAmount, defaults.dimensionAmount);
    live.reverbAmount = readRawParameter (ParamId::reverbAmount, defaults.reverbAmount);
    live.sparkleAmount = readRawParameter (ParamId::sparkleAmount, defaults.sparkleAmount);
    live.glowAmount = readRawParameter (ParamId::glowAmount, defaults.glowAmount);

    PresetRecord captured;

    {
        // processBlock rewrites the patch at the start of every block.
        const juce::ScopedLock heldDuringCopy (getCallbackLock());
        // Every field not overwritten below keeps the value the most recent
        // updatePatchFromParameters gave it.
        captured = currentPatch;
    }

    // A capture never carries the name or category of the sound it started from; saveUserPreset,
    // for example, sets its own afterwards.
    captured.name = defaults.name;
    captured.category = defaults.category;

    // The live reads replace the patch's copies of the same controls, so a change made since the
    // last block is still captured.
    captured.aether = live.aether;
    captured.drift = live.drift;
    captured.tone = live.tone;
    captured.motion = live.motion;
    captured.depth = live.depth;
    captured.width = live.width;
    captured.space = live.space;
    captured.air = live.air;
    captured.warmth = live.warmth;

    captured.infinite = live.infinite;
    captured.breathe = live.breathe;
    captured.chorus = live.chorus;
    captured.ensemble = live.ensemble;
    captured.dimension = live.dimension;
    captured.reverb = live.reverb;

    captured.chorusAmount = live.chorusAmount;
    captured.ensembleAmount = live.ensembleAmount;
    captured.dimensionAmount = live.dimensionAmount;
    captured.reverbAmount = live.reverbAmount;
    captured.sparkleAmount = live.sparkleAmount;
    captured.glowAmount = live.glowAmount;

    return captured;
}

void NimbrelAudioProcessor::setCurrentPreset (int index)
{
    // The index and name set after applyPreset belong to the same change.
    const juce::ScopedLock heldWhileChanging (stateLock);

    // A null result leaves every field untouched, including the preset name, index and flags.
    const auto* record = presetLibrary.getPreset (index);

    if (record == nullptr)
        return;

    // applyPreset copies the record and never touches the lists, so a pointer is safe.
    applyPreset (*record);

    currentPresetIndex = index;
    // Factory presets occupy the first indices of the library. The same layout is assumed where a
    // stored user preset gets its index as the factory count plus its position.
    currentPresetIsFactory = index < presetLibrary.getNumFactoryPresets();
    // Taken from the patch that applyPreset has just set, rather than from the library's record.
    currentPresetName = currentPatch.name;
    currentPresetCategory = currentPatch.category;
}

juce::String NimbrelAudioProcessor::getCurrentPresetName() const
{
    // Taking stateLock means the name read here belongs to one complete preset change, never to a
    // half-finished one.
    const juce::ScopedLock heldWhileReading (stateLock);
    return currentPresetName;
}

bool NimbrelAudioProcessor::isCurrentPresetFavourite() const
{
    const juce::ScopedLock heldWhileReading (stateLock);
    // A favourite is looked up by the pair of name and factory flag. A user preset that shares a
    // factory name is therefore a separate favourite.
    return isFavourite (currentPresetName, currentPresetIsFactory);
}

PresetRecord NimbrelAudioProcessor::createInspiredPreset()
{
    // The hi-res clock is mixed with a system random integer, so two requests within the same
    // millisecond still get different seeds.
    const auto seed = makeInspiredSeed (juce::Time::getMillisecondCounterHiRes(),
                                        juce::Random::getSystemRandom().nextInt());
    // A post-increment, so the first generated preset takes the counter's starting value.
    const int number = generatedPresetCounter++;
    return generateInspiredPreset (seed, number);
}

PresetRecord NimbrelAudioProcessor::createEvolvedPreset()
{
    const auto captured = capturePreset();
    const int number = generatedPresetCounter++;
    // orvastMode is not part of a preset, so it is read here from its parameter; a missing
    // parameter counts as off.
    const bool orvastMode = readBoolParameter (ParamId::orvastMode, false);
    return evolvePreset (captured, number, orvastMode, juce::Random::getSystemRandom());
}

// The last step of construction: a new instance sounds factory preset 0, never the
// default record it was built with.
void NimbrelAudioProcessor::startPresetLibrary()
{
    // Favourites and user presets are loaded before a preset is selected, so the favourite flag
    // and the library indices are correct from the first selection.
    presetLibrary.loadFavourites();
    presetLibrary.scanUserPresets();
    setCurrentPreset (0);
}
