/*
 * Moves values between the host parameters and the processor's patch. cacheParameterPointers
 * resolves each id once into a raw atomic and a parameter pointer, and must run before any ParamId
 * read, as the constructor does. The noexcept readers then use those pointers on the audio thread,
 * while the string-keyed getters and setters look the id up on every call. Every reader returns
 * its fallback for a null pointer or a non-finite value, and callers pass the patch's own value,
 * so a missing parameter leaves that setting unchanged.
 */
#include "processor/NimbrelAudioProcessor.h"

#include <cmath>
#include <limits>

namespace
{
// Rejects NaN and both infinities; every reader treats such a value as absent.
bool isFiniteValue (float value) noexcept
{
    return std::isfinite (value);
}
} // namespace

void NimbrelAudioProcessor::cacheParameterPointers()
{
    // An id the tree does not know leaves both slots null, and every later ParamId read of it
    // returns the fallback.
    for (int i = 0; i < numHostParameters; ++i)
    {
        rawParameters[(size_t) i] = parameters.getRawParameterValue (parameterIdStrings[i]);
        hostParameters[(size_t) i] = parameters.getParameter (parameterIdStrings[i]);
    }
}

// Relaxed order suffices: each value is one independent atomic float with nothing else published
// alongside it. A null slot or stored NaN gives fallback; 0.35 gives 0.35.
float NimbrelAudioProcessor::readRawParameter (ParamId id, float fallback) const noexcept
{
    if (auto* raw = rawParameters[(size_t) id])
    {
        const auto value = raw->load (std::memory_order_relaxed);
        if (isFiniteValue (value))
            return value;
    }

    return fallback;
}

// A host's in-between 0.6 reads as on, 0.4 as off.
bool NimbrelAudioProcessor::readBoolParameter (ParamId id, bool fallback) const noexcept
{
    if (auto* raw = rawParameters[(size_t) id])
    {
        const auto value = raw->load (std::memory_order_relaxed);
        if (isFiniteValue (value))
            return value >= 0.5f;
    }

    return fallback;
}

int NimbrelAudioProcessor::readChoiceIndex (ParamId id, int fallback) const noexcept
{
    // A choice's raw value is its normalised value taken back through the range and snapped to
    // an index (the tree sets it so on every change): the index itself, read without the
    // parameter's virtual calls and the range's function objects in every block.
    const auto plain = readRawParameter (id, std::numeric_limits<float>::quiet_NaN());
    // NaN as the float fallback sends a null slot and a non-finite value to the int fallback
    // alike; a raw 2.0 gives index 2.
    return std::isfinite (plain) ? juce::roundToInt (plain) : fallback;
}

// Linear search of the id table, then the same read; an id not in the table returns fallback.
int NimbrelAudioProcessor::readChoiceIndex (const juce::String& id, int fallback) const
{
    for (int i = 0; i < numHostParameters; ++i)
        if (id == parameterIdStrings[i])
            return readChoiceIndex (static_cast<ParamId> (i), fallback);

    return fallback;
}

// Each field's current value is its own fallback. output and orvastMode are not copied.
// setStateInformation calls this under the callback lock, so a block never reads a half-copied
// patch.
void NimbrelAudioProcessor::updatePatchFromParameters()
{
    auto& p = currentPatch;

    // Each lambda takes the field by reference, reading it as the fallback and writing the result
    // back.
    auto copyFloat = [this] (ParamId id, float& setting) { setting = readRawParameter (id, setting); };
    auto copyBool = [this] (ParamId id, bool& setting) { setting = readBoolParameter (id, setting); };
    auto copyChoice = [this] (ParamId id, int& setting) { setting = readChoiceIndex (id, setting); };

    copyFloat (ParamId::aether, p.aether);
    copyFloat (ParamId::drift, p.drift);
    copyFloat (ParamId::tone, p.tone);
    copyFloat (ParamId::motion, p.motion);
    copyFloat (ParamId::depth, p.depth);
    copyFloat (ParamId::width, p.width);
    copyFloat (ParamId::space, p.space);
    copyFloat (ParamId::air, p.air);
    copyFloat (ParamId::warmth, p.warmth);
    copyFloat (ParamId::chorusAmount, p.chorusAmount);
    copyFloat (ParamId::ensembleAmount, p.ensembleAmount);
    copyFloat (ParamId::dimensionAmount, p.dimensionAmount);
    copyFloat (ParamId::reverbAmount, p.reverbAmount);
    copyFloat (ParamId::sparkleAmount, p.sparkleAmount);
    copyFloat (ParamId::glowAmount, p.glowAmount);

    copyChoice (ParamId::waveType, p.waveType);
    copyChoice (ParamId::osc2WaveType, p.osc2WaveType);
    // A float parameter kept in an int field: a raw 7.0 gives 7, and a missing one keeps the old
    // int through the float round trip.
    p.osc2Coarse = juce::roundToInt (readRawParameter (ParamId::osc2Coarse, (float) p.osc2Coarse));
    copyFloat (ParamId::osc1Fine, p.osc1Fine);
    copyFloat (ParamId::osc2Fine, p.osc2Fine);
    copyFloat (ParamId::oscMix, p.oscMix);
    copyFloat (ParamId::gain, p.gain);

    copyFloat (ParamId::whiteNoiseMix, p.whiteNoiseMix);
    copyFloat (ParamId::pinkNoiseMix, p.pinkNoiseMix);
    copyFloat (ParamId::noiseColor, p.noiseColor);
    copyFloat (ParamId::noiseFilterCutoff, p.noiseFilterCutoff);

    // Rounded, then clamped, so even a fallback or raw value of 0.4, rounding to 0, still yields
    // 1.
    p.unisonVoices = juce::jlimit (1, 16, juce::roundToInt (readRawParameter (ParamId::unisonVoices,
                                                                              (float) p.unisonVoices)));
    copyFloat (ParamId::unisonSpread, p.unisonSpread);

    copyFloat (ParamId::attack, p.attack);
    copyFloat (ParamId::decay, p.decay);
    copyFloat (ParamId::sustain, p.sustain);
    copyFloat (ParamId::release, p.release);
    copyFloat (ParamId::velocityToAmp, p.velocityToAmp);
    copyFloat (ParamId::velocityToFilter, p.velocityToFilter);

    copyFloat (ParamId::cutoff, p.cutoff);
    copyFloat (ParamId::resonance, p.resonance);
    copyFloat (ParamId::filterEnvAmount, p.filterEnvAmount);
    copyFloat (ParamId::filterDrive, p.filterDrive);
    copyFloat (ParamId::filterKeyTrack, p.filterKeyTrack);

    copyFloat (ParamId::delayTime, p.delayTime);
    copyFloat (ParamId::delayFeedback, p.delayFeedback);
    copyFloat (ParamId::delayMix, p.delayMix);
    copyFloat (ParamId::chorusRate, p.chorusRate);
    copyFloat (ParamId::chorusDepth, p.chorusDepth);
    copyFloat (ParamId::chorusMix, p.chorusMix);
    copyFloat (ParamId::reverbSize, p.reverbSize);
    copyFloat (ParamId::reverbDamp, p.reverbDamp);
    copyFloat (ParamId::reverbMix, p.reverbMix);

    copyFloat (ParamId::lfo1Rate, p.lfo1Rate);
    copyFloat (ParamId::lfo1Depth, p.lfo1Depth);
    copyChoice (ParamId::lfo1Shape, p.lfo1Shape);
    copyBool (ParamId::lfo2Enabled, p.lfo2Enabled);
    copyFloat (ParamId::lfo2Rate, p.lfo2Rate);
    copyFloat (ParamId::lfo2Depth, p.lfo2Depth);
    copyChoice (ParamId::lfo2Shape, p.lfo2Shape);
    copyFloat (ParamId::lfo3Rate, p.lfo3Rate);
    copyFloat (ParamId::lfo3Depth, p.lfo3Depth);
    copyChoice (ParamId::lfo3Shape, p.lfo3Shape);

    copyFloat (ParamId::env2Attack, p.env2Attack);
    copyFloat (ParamId::env2Decay, p.env2Decay);
    copyFloat (ParamId::env2Sustain, p.env2Sustain);
    copyFloat (ParamId::env2Release, p.env2Release);
    copyFloat (ParamId::env3Attack, p.env3Attack);
    copyFloat (ParamId::env3Decay, p.env3Decay);
    copyFloat (ParamId::env3Sustain, p.env3Sustain);
    copyFloat (ParamId::env3Release, p.env3Release);

    copyChoice (ParamId::engine1Mode, p.engine1Mode);
    copyChoice (ParamId::engine2Mode, p.engine2Mode);
    copyChoice (ParamId::engine3Mode, p.engine3Mode);
    copyFloat (ParamId::engine1Mix, p.engine1Mix);
    copyFloat (ParamId::engine2Mix, p.engine2Mix);
    copyFloat (ParamId::engine3Mix, p.engine3Mix);

    copyFloat (ParamId::rnd1Rate, p.rnd1Rate);
    copyFloat (ParamId::rnd2Rate, p.rnd2Rate);
    copyFloat (ParamId::rnd3Rate, p.rnd3Rate);
    copyFloat (ParamId::rnd1Depth, p.rnd1Depth);
    copyFloat (ParamId::rnd2Depth, p.rnd2Depth);
    copyFloat (ParamId::rnd3Depth, p.rnd3Depth);

    copyChoice (ParamId::filter1Mode, p.filter1Mode);
    copyChoice (ParamId::filter2Mode, p.filter2Mode);
    copyChoice (ParamId::filter3Mode, p.filter3Mode);

    copyBool (ParamId::infinite, p.infinite);
    copyBool (ParamId::breathe, p.breathe);
    copyBool (ParamId::chorus, p.chorus);
    copyBool (ParamId::ensemble, p.ensemble);
    copyBool (ParamId::dimension, p.dimension);
    copyBool (ParamId::reverb, p.reverb);
    copyBool (ParamId::delayEnabled, p.delayEnabled);
    copyBool (ParamId::filterBypass, p.filterBypass);
    copyBool (ParamId::softClipEnabled, p.softClipEnabled);
}

// Looks the id up in the tree on every call and loads with the default sequentially consistent
// order; same fallback rules as readRawParameter, for callers off the audio thread.
float NimbrelAudioProcessor::getFloatParameterValue (const juce::String& id, float fallback) const
{
    if (auto* raw = parameters.getRawParameterValue (id))
    {
        const auto value = raw->load();
        if (isFiniteValue (value))
            return value;
    }

    return fallback;
}

// String-keyed twin of readBoolParameter: an unknown id or a non-finite value gives fallback,
// otherwise 0.5 and above is true.
bool NimbrelAudioProcessor::getBoolParameterValue (const juce::String& id, bool fallback) const
{
    if (auto* raw = parameters.getRawParameterValue (id))
    {
        const auto value = raw->load();
        if (isFiniteValue (value))
            return value >= 0.5f;
    }

    return fallback;
}

// Takes a plain value. Unknown ids and non-finite values are ignored; anything else is clamped to
// the range, snapped to its grid, then sent as its normalised position. Cutoff 3200.4 snaps to
// 3200 and goes out as 3180 / 19980, about 0.159; 25000 becomes 20000 and goes out as 1.
void NimbrelAudioProcessor::setFloatParameter (const juce::String& id, float value)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr || ! isFiniteValue (value))
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto snapped = range.snapToLegalValue (value);
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (snapped));

    // The begin and end bracket the one change, so the host records it as a single edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void NimbrelAudioProcessor::setBoolParameter (const juce::String& id, bool value)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    // Normalised 1 or 0, which the switch's range maps to plain 1 or 0 as well.
    parameter->setValueNotifyingHost (value ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

//==============================================================================
MacroSnapshot NimbrelAudioProcessor::computeMacroSnapshot() const
{
    // Reads the parameters themselves rather than currentPatch, using the patch values only as
    // fallbacks.
    const auto& p = currentPatch;
    auto raw = [this] (ParamId id, float fallback) { return readRawParameter (id, fallback); };
    // orvastMode has no patch field to fall back on, so its fallback is a fixed false; infinite
    // and breathe fall back to the patch.
    auto on = [this] (ParamId id, bool fallback) { return readBoolParameter (id, fallback); };

    // In MacroControls order: the nine macros, sparkle and glow, then the three switches.
    const MacroControls controls { raw (ParamId::aether, p.aether),   raw (ParamId::drift, p.drift),
                                   raw (ParamId::tone, p.tone),       raw (ParamId::motion, p.motion),
                                   raw (ParamId::depth, p.depth),     raw (ParamId::width, p.width),
                                   raw (ParamId::space, p.space),     raw (ParamId::air, p.air),
                                   raw (ParamId::warmth, p.warmth),   raw (ParamId::sparkleAmount, p.sparkleAmount),
                                   raw (ParamId::glowAmount, p.glowAmount),
                                   on (ParamId::orvastMode, false),   on (ParamId::infinite, p.infinite),
                                   on (ParamId::breathe, p.breathe) };
    return makeMacroSnapshot (controls, p);
}

EffectAmounts NimbrelAudioProcessor::readEffectAmounts() const noexcept
{
    // The switch is read first: while it is off the amount is 0 whatever its value. Chorus on with
    // chorusAmount 0.64 gives 0.64; reverb off gives 0 even with reverbAmount at 0.68.
    auto amount = [this] (ParamId switchId, bool switchFallback, ParamId amountId, float amountFallback)
    {
        return readBoolParameter (switchId, switchFallback) ? readRawParameter (amountId, amountFallback) : 0.0f;
    };

    // Both the switch and the amount fall back to currentPatch, so missing parameters give the
    // patch's own effect settings.
    const auto& p = currentPatch;
    return { amount (ParamId::chorus, p.chorus, ParamId::chorusAmount, p.chorusAmount),
             amount (ParamId::ensemble, p.ensemble, ParamId::ensembleAmount, p.ensembleAmount),
             amount (ParamId::dimension, p.dimension, ParamId::dimensionAmount, p.dimensionAmount),
             amount (ParamId::reverb, p.reverb, ParamId::reverbAmount, p.reverbAmount) };
}
