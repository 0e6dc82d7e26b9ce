/*
 * Helpers that compare two voices, or two envelope settings, field by field with gtest
 * expectations. Each mismatch fails on its own and names the field, so a single comparison reports
 * every differing field rather than stopping at the first. Comparison is exact, with operator==,
 * so float fields must hold identical values, not merely close ones.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/voice/SynthVoice.h"

/** Expects every plain field of two voices to be equal (envelopes and filters excepted:
    they hold no comparable state). */
inline void expectSameVoiceFields (const SynthVoice& a, const SynthVoice& b)
{
/* The macro appends the field's name to the failure message. It carries its own trailing
   semicolon, which is why the uses below have none. */
#define NIMBREL_EXPECT_FIELD(f) EXPECT_EQ (a.f, b.f) << #f;
    /* Only the fields listed here are compared: a field added to SynthVoice is not checked until
       it is added to this list. */
    NIMBREL_EXPECT_FIELD (note)
    NIMBREL_EXPECT_FIELD (velocity)
    NIMBREL_EXPECT_FIELD (active)
    NIMBREL_EXPECT_FIELD (released)
    NIMBREL_EXPECT_FIELD (gate)
    NIMBREL_EXPECT_FIELD (frequency)
    NIMBREL_EXPECT_FIELD (osc1Phases)
    NIMBREL_EXPECT_FIELD (osc1Increments)
    NIMBREL_EXPECT_FIELD (osc2Phases)
    NIMBREL_EXPECT_FIELD (osc2Increments)
    NIMBREL_EXPECT_FIELD (pulseWidth)
    NIMBREL_EXPECT_FIELD (detuneCents)
    NIMBREL_EXPECT_FIELD (panOffset)
    NIMBREL_EXPECT_FIELD (cutoffVariation)
    NIMBREL_EXPECT_FIELD (attackScale)
    NIMBREL_EXPECT_FIELD (releaseScale)
    NIMBREL_EXPECT_FIELD (phaseVariation)
    NIMBREL_EXPECT_FIELD (rateVariation)
    NIMBREL_EXPECT_FIELD (spreadSeed)
    NIMBREL_EXPECT_FIELD (corePhase)
    NIMBREL_EXPECT_FIELD (glowPhase)
    NIMBREL_EXPECT_FIELD (harmonicPhase)
    NIMBREL_EXPECT_FIELD (subPhase)
    NIMBREL_EXPECT_FIELD (wavetablePhase)
    NIMBREL_EXPECT_FIELD (partialPhase)
    NIMBREL_EXPECT_FIELD (auraPhase)
    NIMBREL_EXPECT_FIELD (auraLfoPhase)
    NIMBREL_EXPECT_FIELD (sinePhases)
    NIMBREL_EXPECT_FIELD (detunedPhase)
    NIMBREL_EXPECT_FIELD (wobblePhase)
    NIMBREL_EXPECT_FIELD (breathePhase)
    NIMBREL_EXPECT_FIELD (airNoisePhase)
    NIMBREL_EXPECT_FIELD (grainPosition)
    NIMBREL_EXPECT_FIELD (randomState)
    NIMBREL_EXPECT_FIELD (flutterNoise)
    NIMBREL_EXPECT_FIELD (airTextureState)
    NIMBREL_EXPECT_FIELD (airNoiseState)
    NIMBREL_EXPECT_FIELD (airDriftState)
    NIMBREL_EXPECT_FIELD (grainStarts)
    NIMBREL_EXPECT_FIELD (grainMorphs)
    NIMBREL_EXPECT_FIELD (driftA)
    NIMBREL_EXPECT_FIELD (driftATarget)
    NIMBREL_EXPECT_FIELD (driftB)
    NIMBREL_EXPECT_FIELD (driftBTarget)
    NIMBREL_EXPECT_FIELD (slowDrift)
    NIMBREL_EXPECT_FIELD (slowDriftTarget)
    NIMBREL_EXPECT_FIELD (cutoff)
    NIMBREL_EXPECT_FIELD (resonance)
    NIMBREL_EXPECT_FIELD (env2Follower)
    NIMBREL_EXPECT_FIELD (env3Follower)
    NIMBREL_EXPECT_FIELD (env3Smoothed)
    NIMBREL_EXPECT_FIELD (level)
    NIMBREL_EXPECT_FIELD (startRamp)
    NIMBREL_EXPECT_FIELD (stealOffset)
    NIMBREL_EXPECT_FIELD (sideSignal)
    NIMBREL_EXPECT_FIELD (pan)
    NIMBREL_EXPECT_FIELD (textureSum)
    NIMBREL_EXPECT_FIELD (dcInput)
    NIMBREL_EXPECT_FIELD (dcOutput)
    NIMBREL_EXPECT_FIELD (ladderStages)
    NIMBREL_EXPECT_FIELD (rippleStates)
#undef NIMBREL_EXPECT_FIELD
}

/* Compares the four ADSR settings exactly, with `what` prefixed to each failure message. For
   example, with what = "env1" and differing decay times, the message reads "env1 decay". */
inline void expectSameEnvelopeSettings (const juce::ADSR::Parameters& a, const juce::ADSR::Parameters& b,
                                        const char* what)
{
    EXPECT_EQ (a.attack, b.attack) << what << " attack";
    EXPECT_EQ (a.decay, b.decay) << what << " decay";
    EXPECT_EQ (a.sustain, b.sustain) << what << " sustain";
    EXPECT_EQ (a.release, b.release) << what << " release";
}
