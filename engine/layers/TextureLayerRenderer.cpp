/*
 * Binds the free texture functions to the processor's current patch, sample rate and shared noise
 * state, so voice rendering needs only the snapshot and the stretch's gates.
 */
#include "processor/NimbrelAudioProcessor.h"

#include "engine/layers/TextureLayers.h"
#include "engine/noise/Xorshift.h"

TextureGates NimbrelAudioProcessor::computeTextureGates (const MacroSnapshot& snapshot, float motionSoft, int activeVoices) const
{
    return ::computeTextureGates (snapshot, currentPatch, motionSoft, activeVoices);
}

void NimbrelAudioProcessor::advanceSlowDrift (SynthVoice& voice) const
{
    ::advanceSlowDrift (voice, currentPatch.slowDriftAmount);
}

// Returns silence without touching noiseState when the gate is closed, so the noise streams do not
// advance in that stretch.
float NimbrelAudioProcessor::renderHissLayer (const TextureGates& gates)
{
    if (! gates.hissOn)
        return 0.0f;

    // One noise stream for the whole processor: voices take their hiss from it in turn.
    const auto white = nextXorshiftBipolar (noiseState);
    const auto pink = nextPinkNoise();
    // The pink and white weights sum to 1 before scaling by the stretch's hiss level.
    return (0.44f * pink + 0.56f * white) * gates.hissLevel;
}

float NimbrelAudioProcessor::renderTextureLayers (SynthVoice& voice, const MacroSnapshot& snapshot, const TextureGates& gates,
                                                  float slowLfoOut, float motionSoft, float driftSoft, float ampEnvelopeValue) const
{
    // Collects the per-sample modulator values with the processor's patch and sample rate so the
    // free renderer takes one context.
    const TextureContext context { snapshot, currentPatch, sampleRate, slowLfoOut, motionSoft, driftSoft };
    return ::renderTextureLayers (voice, context, gates, ampEnvelopeValue);
}
