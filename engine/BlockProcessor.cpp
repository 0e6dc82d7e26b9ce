/*
 * Runs the processor's audio block. Each block reads the parameters, follows the mode switch and
 * splits the block at every MIDI event, so that notes start at their own sample. It renders the
 * voices stretch by stretch, then applies the effects, the output level and any mute and fade left
 * from a mode change. prepareToPlay must run first: until it sets enginePrepared, each block is
 * cleared and its MIDI is dropped. Key presses are counted per note in noteHoldCounts, which
 * prepare, release and reset all zero.
 */
#include "processor/NimbrelAudioProcessor.h"

#include "engine/filters/CutoffLimit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr juce::uint32 noiseSeed = 0x2468ACE1u;
constexpr juce::uint32 sparkleSeed = 0x13579BDFu;
constexpr juce::uint32 rnd1Seed = 0x1F2E3D4Cu;
constexpr juce::uint32 rnd2Seed = 0x5A697887u;
constexpr juce::uint32 rnd3Seed = 0x1234ABCDu;

// Ceiling on one key's press count. A key pressed 70 times without release is stored as 64, so 64
// note-offs release it.
constexpr int maxHoldCount = 64;

/** A xorshift state of 0 would stay 0 for ever: fall back to the constant itself. */
juce::uint32 seedFromCounter (juce::uint32 counter, juce::uint32 constant) noexcept
{
    const auto seed = counter ^ constant;
    return seed != 0 ? seed : constant;
}

float finiteOr (float value, float fallback) noexcept
{
    // NaN and infinities give the fallback, so a damaged patch value cannot reach the chorus,
    // reverb or filter resonance.
    return std::isfinite (value) ? value : fallback;
}

int clampedUnison (int unisonVoices) noexcept
{
    // Unison below 1 becomes 1, and unison above SynthVoice::maxUnison becomes that maximum.
    return juce::jlimit (1, SynthVoice::maxUnison, unisonVoices);
}
} // namespace

void NimbrelAudioProcessor::reseedGenerator (juce::uint32& state, juce::uint32 constant) noexcept
{
    // With no counter set, each seed is the bare constant, so the random streams repeat after
    // every reseed.
    state = seedFromCounter (millisecondCounter != nullptr ? millisecondCounter() : 0u, constant);
}

void NimbrelAudioProcessor::clearModulatorOutputs() noexcept
{
    rnd1Value = rnd2Value = rnd3Value = 0.0f;
    rnd1Target = rnd2Target = rnd3Target = 0.0f;
    lfo1Smoothed = lfo2Smoothed = lfo3Smoothed = 0.0f;
}

//==============================================================================
void NimbrelAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that reports no rate gets 44.1 kHz, so the fade step in applyModeChangeMuteAndFade,
    // which divides by the rate, stays finite.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const auto maxBlock = std::max (1, maximumExpectedSamplesPerBlock);

    noteHoldCounts.fill (0);

    lastOutLeft = lastOutRight = 0.0f;
    satLowLeft = satLowRight = satMidLeft = satMidRight = 0.0f;
    clearModulatorOutputs();
    reseedGenerator (rnd1State, rnd1Seed);
    reseedGenerator (rnd2State, rnd2Seed);
    reseedGenerator (rnd3State, rnd3Seed);

    // The next block adopts whatever mode it reads without treating it as a change, so preparing
    // never triggers a reset or a mute.
    modeSeen = false;
    muteSamplesRemaining = 0;
    fadeGain = 1.0f;
    effectiveUnison = clampedUnison (currentPatch.unisonVoices);

    // Every voice filter and the noise filter run on one channel.
    const juce::dsp::ProcessSpec voiceSpec { sampleRate, (juce::uint32) maxBlock, 1 };

    for (auto& voice : voices)
    {
        voice.reset();
        voice.ampEnvelope.setSampleRate (sampleRate);
        voice.env2.setSampleRate (sampleRate);
        voice.env3.setSampleRate (sampleRate);
        voice.filter1.prepare (voiceSpec);
        voice.filter2.prepare (voiceSpec);
    }

    const auto outputChannels = (juce::uint32) std::max (1, getTotalNumOutputChannels());
    prepareEffects ({ sampleRate, (juce::uint32) maxBlock, outputChannels });

    noiseFilter.prepare (voiceSpec);
    noiseFilter.reset();

    // Set before applyPatchToEngine; processBlock renders nothing until this is true.
    enginePrepared = true;
    applyPatchToEngine();
}

void NimbrelAudioProcessor::releaseResources()
{
    noteHoldCounts.fill (0);

    for (auto& voice : voices)
        voice.reset();

    lastOutLeft = lastOutRight = 0.0f;
    clearModulatorOutputs();
    resetEffects();

    modeSeen = false;
    muteSamplesRemaining = 0;
    fadeGain = 1.0f;
    effectiveUnison = 1;
}

//==============================================================================
void NimbrelAudioProcessor::resetEngine()
{
    noteHoldCounts.fill (0);

    for (auto& voice : voices)
        voice.reset();

    lfo1Phase = lfo2Phase = lfo3Phase = slowLfoPhase = 0.0;
    lfo1Smoothed = lfo2Smoothed = lfo3Smoothed = 0.0f;
    sparklePhase = sparkleIncrement = 0.0;
    sparkleLevel = sparkleLevelTarget = sparkleOut = sparklePan = 0.0f;
    sparkleCountdown = 0;
    lastOutLeft = lastOutRight = 0.0f;

    reseedGenerator (noiseState, noiseSeed);
    reseedGenerator (sparkleState, sparkleSeed);
    reseedGenerator (rnd1State, rnd1Seed);
    reseedGenerator (rnd2State, rnd2Seed);
    reseedGenerator (rnd3State, rnd3Seed);

    rnd1Value = rnd2Value = rnd3Value = 0.0f;
    rnd1Target = rnd2Target = rnd3Target = 0.0f;
    // The gain follower starts at the patch gain instead of gliding to it.
    smoothedGain = currentPatch.gain;
    pinkState.fill (0.0f);

    effectiveUnison = clampedUnison (currentPatch.unisonVoices);

    // Memories cleared, settings kept. Resetting an object that was never prepared is safe:
    // it holds no memory yet.
    resetEffects();
    noiseFilter.reset();
}

void NimbrelAudioProcessor::applyPatchToEngine()
{
    const auto& patch = currentPatch;

    // processEffects sets the chorus again before each use; these only have to be values
    // the chorus accepts (rate 0..100 Hz exclusive, depth 0..1).
    chorus.setRate (juce::jlimit (0.0f, 99.0f, finiteOr (patch.chorusRate, 0.0f)));
    chorus.setDepth (juce::jlimit (0.0f, 1.0f, finiteOr (patch.chorusDepth, 0.0f)));
    chorus.setMix (1.0f);

    reverbParameters.roomSize = juce::jlimit (0.0f, 1.0f, finiteOr (patch.reverbSize, 0.0f));
    reverbParameters.damping = juce::jlimit (0.0f, 1.0f, finiteOr (patch.reverbDamp, 0.0f));
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);

    noiseFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    noiseFilter.setCutoffFrequency (limitFilterCutoff (juce::jlimit (20.0f, 20000.0f, patch.noiseFilterCutoff), sampleRate));
    noiseFilter.setResonance (0.7f);

    auto type = juce::dsp::StateVariableTPTFilterType::lowpass;

    // Only filter model 0 honours filterMode: 1 is band-pass and 2 is high-pass. Any other model
    // or mode stays low-pass.
    if (patch.filterModel == 0 && patch.filterMode == 1)
        type = juce::dsp::StateVariableTPTFilterType::bandpass;
    else if (patch.filterModel == 0 && patch.filterMode == 2)
        type = juce::dsp::StateVariableTPTFilterType::highpass;

    const auto cutoffHz = limitFilterCutoff (juce::jlimit (20.0f, 20000.0f, patch.cutoff), sampleRate);
    // Resonance is floored at 0.01, and a NaN or infinite value also becomes 0.01.
    const auto resonance = std::max (finiteOr (patch.resonance, 0.01f), 0.01f);

    for (auto& voice : voices)
    {
        for (auto* filter : { &voice.filter1, &voice.filter2 })
        {
            filter->setType (type);
            filter->setCutoffFrequency (cutoffHz);
            filter->setResonance (resonance);
        }
    }
}

//==============================================================================
void NimbrelAudioProcessor::handleMidiEvent (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const auto status = data[0] & 0xF0;

    // Note-on and note-off on any channel need both data bytes; shorter messages are ignored.
    if ((status == 0x90 || status == 0x80) && numBytes >= 3)
    {
        const auto note = data[1] & 0x7F;
        const auto velocity = data[2] & 0x7F;
        auto& count = noteHoldCounts[(size_t) note];

        // A note-on with velocity 0 falls through to the note-off branch, as MIDI defines.
        if (status == 0x90 && velocity != 0)
        {
            const auto held = count;
            count = juce::jlimit (0, maxHoldCount, held + 1);

            // Only the first press of a key starts a note. For example, two note-ons then one
            // note-off leave the count at 1 and the note still sounding.
            if (held == 0)
                noteOn (note, (float) velocity / 127.0f);
        }
        else
        {
            // A note-off without its note-on still releases: the count only floors at 0.
            count = std::max (count - 1, 0);

            if (count == 0)
                noteOff (note);
        }
    }
    else if (status == 0xB0 && numBytes >= 2 && (data[1] == 120 || data[1] == 123))
    {
        noteHoldCounts.fill (0);

        for (auto& voice : voices)
            voice.release();
    }
}

void NimbrelAudioProcessor::renderStretch (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // Refers to the block's own channels: no copy, and no allocation below 32 channels.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), startSample, numSamples);
    renderVoices (view);
}

void NimbrelAudioProcessor::applyOutputLevel (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto v = readRawParameter (ParamId::output, std::numeric_limits<float>::quiet_NaN());

    if (! std::isfinite (v))
        return;

    // Maps the raw value to -24 dB at 0 and +9 dB at 1. For example, v = 24/33, about 0.727, gives
    // 0 dB and a gain of 1; v = 0 gives a gain of about 0.063.
    const auto levelDb = 33.0f * v - 24.0f;
    const auto gain = levelDb > -100.0f ? std::pow (10.0f, levelDb / 20.0f) : 0.0f;
    buffer.applyGain (gain);
}

void NimbrelAudioProcessor::applyModeChangeMuteAndFade (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto c = buffer.getNumChannels();

    if (n <= 0 || c <= 0)
        return;

    auto z = 0;

    // The mute zeroes the first samples of the block, up to the count still owed. A mute longer
    // than the block carries into the next one.
    if (muteSamplesRemaining >= 1)
    {
        z = std::min (n, muteSamplesRemaining);
        buffer.clear (0, z);
        muteSamplesRemaining -= z;
    }

    // The fade starts where the mute ended and rises linearly; step makes a full rise from 0 to 1
    // take 40 ms. At 48 kHz step is 1/1920, so a 512-sample stretch after the mute takes fadeGain
    // from 0 to about 0.267.
    if (z < n && fadeGain < 0.9999f)
    {
        const auto g0 = fadeGain;
        const auto m = n - z;
        const auto step = juce::jlimit (0.000001f, 1.0f, 1.0f / ((float) sampleRate * 0.04f));
        const auto g1 = juce::jlimit (0.0f, 1.0f, g0 + (float) m * step);
        const auto slope = (g1 - g0) / (float) m;

        for (int ch = 0; ch < c; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch, z);

            for (int i = 0; i < m; ++i)
                samples[i] *= g0 + (float) i * slope;
        }

        fadeGain = g1;
    }
}

void NimbrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    updatePatchFromParameters();

    const auto n = buffer.getNumSamples();
    const auto c = buffer.getNumChannels();

    if (! enginePrepared)
    {
        // Nothing is sized or prepared yet: stay silent and leave the engine untouched.
        buffer.clear();
        midi.clear();
        return;
    }

    const auto mode = readBoolParameter (ParamId::orvastMode, false);

    // The first block after prepare or release only records the mode.
    if (! modeSeen)
    {
        lastOrvastMode = mode;
        modeSeen = true;
    }
    else if (mode != lastOrvastMode)
    {
        lastOrvastMode = mode;
        resetEngine();
        // The mute lasts 12 ms, with a floor of 64 samples: at 48 kHz that is 576 samples. The
        // fade then restarts from silence.
        muteSamplesRemaining = std::max (64, (int) (sampleRate * 0.012));
        fadeGain = 0.0f;
    }

    // The block starts from silence, so input audio is not passed through.
    buffer.clear();

    auto last = 0;

    for (const auto metadata : midi)
    {
        // Event positions are clamped into the block. An event earlier than the last split renders
        // nothing and takes effect at that split.
        const auto p = juce::jlimit (0, n, metadata.samplePosition);

        if (p > last && c > 0)
        {
            renderStretch (buffer, last, p - last);
            last = p;
        }

        // The stretch before the event has already been rendered, so the note it starts begins at
        // its own sample.
        handleMidiEvent (metadata.data, metadata.numBytes);
    }

    if (last < n && c > 0)
        renderStretch (buffer, last, n - last);

    // The effects run once on the whole block, after every stretch.
    processEffects (buffer);
    applyOutputLevel (buffer);
    // The mute and fade come last, so they also silence the effects' output and the level change.
    applyModeChangeMuteAndFade (buffer);

    // The MIDI is consumed here, so none passes on to the host.
    midi.clear();
}
