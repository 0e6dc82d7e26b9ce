#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "engine/PresetRecord.h"
#include "engine/filters/VoiceFilter.h"

/** How many voices the pool holds. */
constexpr int voicePoolSize = 32;

/** One of the 32 pooled voices. A plain record: the renderer, the oscillators and
    the texture layers keep their per-voice state here. Phases are radians.
*/
struct SynthVoice
{
    static constexpr int maxUnison = 16;

    void start (int noteNumber, float noteVelocity, double sampleRate, juce::Random& random, const PresetRecord& patch);
    void release();
    void reset();

    /** Pulse width, levels, smoothers, followers, DC blocker and ladder back to where a
        note starts: shared by a start and a reset. */
    void clearSignalState() noexcept;

    // Identity and state
    int note = -1;
    float velocity = 0.0f;
    bool active = false;
    bool released = false;
    bool gate = false;
    double frequency = 440.0;

    // Oscillators
    std::array<double, maxUnison> osc1Phases {};
    std::array<double, maxUnison> osc1Increments {};
    std::array<double, maxUnison> osc2Phases {};
    std::array<double, maxUnison> osc2Increments {};
    float pulseWidth = 0.5f;

    // Per-voice variations, drawn at each start
    float detuneCents = 0.0f;
    float panOffset = 0.0f;
    float cutoffVariation = 0.0f;
    float attackScale = 1.0f;
    float releaseScale = 1.0f;
    float phaseVariation = 0.0f;
    float rateVariation = 0.0f;
    float spreadSeed = 0.0f;

    // Layer phases and movement state
    double corePhase = 0.0;
    double glowPhase = 0.0;
    double harmonicPhase = 0.0;
    double subPhase = 0.0;
    double wavetablePhase = 0.0;
    double partialPhase = 0.0;
    double auraPhase = 0.0;
    double auraLfoPhase = 0.0;
    std::array<double, 3> sinePhases {};
    double detunedPhase = 0.0;
    double wobblePhase = 0.0;
    double breathePhase = 0.0;
    double airNoisePhase = 0.0;
    double grainPosition = 0.0;
    juce::uint32 randomState = 1;
    float flutterNoise = 0.0f;
    std::array<float, 2> airTextureState {};
    std::array<float, 2> airNoiseState {};
    std::array<float, 2> airDriftState {};
    std::array<float, 2> grainStarts {};
    std::array<float, 2> grainMorphs {};
    float driftA = 0.0f;
    float driftATarget = 0.0f;
    float driftB = 0.0f;
    float driftBTarget = 0.0f;
    float slowDrift = 0.0f;
    float slowDriftTarget = 0.0f;

    // Smoothers, levels and filter state
    float cutoff = 2000.0f;
    float resonance = 0.7f;
    float env2Follower = 0.0f;
    float env3Follower = 0.0f;
    float env3Smoothed = 0.0f;
    float level = 0.0f;
    float startRamp = 0.0f;
    float stealOffset = 0.0f;
    float sideSignal = 0.0f;
    float pan = 0.0f;
    float textureSum = 0.0f;
    float dcInput = 0.0f;
    float dcOutput = 0.0f;
    std::array<float, 4> ladderStages {};
    std::array<float, 5> rippleStates {};

    // Envelopes and filters
    juce::ADSR ampEnvelope;
    juce::ADSR::Parameters ampParameters { 0.1f, 0.1f, 1.0f, 0.1f };
    juce::ADSR env2;
    juce::ADSR::Parameters env2Parameters { 0.1f, 0.1f, 1.0f, 0.1f };
    juce::ADSR env3;
    juce::ADSR::Parameters env3Parameters { 0.1f, 0.1f, 1.0f, 0.1f };
    VoiceFilter filter1;
    VoiceFilter filter2;
};
