#pragma once

#include "engine/EngineRateConstants.h"
#include "engine/PresetRecord.h"
#include "engine/layers/TextureGates.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/voice/SynthVoice.h"

/** The texture layers of one voice: the sub, harmonic and flutter layers, the aura, the
    harmonic glow, the air texture, the shimmer, the partial stack, the granular cloud,
    the air noise and the air drift, their soft-limited mix and the per-voice wobble and
    slow-drift walk that they gate.

    Free functions of the voice and one TextureContext, so that each can be checked
    alone; the voice pool hands them its patch and sample rate. A layer whose level is at or below 0.0005 is skipped:
    its phases, clocks and walks stand still.
*/

/** What every layer of one voice's sample reads besides the voice itself. */
struct TextureContext
{
    const MacroSnapshot& snapshot;
    const PresetRecord& patch;
    double sampleRate;
    float slowLfoOut;
    float motionSoft;
    float driftSoft;
    const float* partialWeights = nullptr; // the stretch's partial stack weights, when known
    const MorphPulseShift* auraPulseShift = nullptr; // the aura's morph pulse shift, when known
    const EngineRateConstants* rates = nullptr;      // the per-sample constants for the rate; as written when null
};



/** One step of the voice's slow-drift random walk (draws a new target when it is close). */
void advanceSlowDrift (SynthVoice& voice, float slowDriftAmount, const SampleRateScale& rate = {}) noexcept;

/** 0.5 − 0.5 cos (2π x): the grain window, 0 at both ends of a grain, 1 in its middle. */
float raisedCosine (double x) noexcept;



/** The normalised partial sum of the partial stack: partials k = 1..count (count 2..10),
    weighted 1 / k^exponent, each swaying with its own slow sine. weights, when given, holds
    those weights already worked out for this exponent (index k for partial k). */
float partialStackSum (double partialPhase, float slowLfoOut, float phaseVariation, double auraLfoPhase, float spreadSeed,
                       float shimmerDepth, float exponent, int count, const float* weights = nullptr) noexcept;

float renderSubLayer (SynthVoice& voice, const TextureGates& gates) noexcept;
float renderHarmonicLayer (SynthVoice& voice, const TextureGates& gates) noexcept;
float renderFlutterLayer (SynthVoice& voice, const TextureGates& gates) noexcept;
float renderAuraLayer (SynthVoice& voice, const TextureContext& context) noexcept;
float renderHarmonicGlowLayer (SynthVoice& voice, const TextureContext& context) noexcept;
float renderAirTextureLayer (SynthVoice& voice, const TextureContext& context) noexcept;
float renderShimmerLayer (SynthVoice& voice, const TextureContext& context);
float renderPartialStackLayer (SynthVoice& voice, const TextureContext& context) noexcept;
float renderGranularLayer (SynthVoice& voice, const TextureContext& context);
float renderAirNoiseLayer (SynthVoice& voice, const TextureContext& context) noexcept;
float renderAirDriftLayer (SynthVoice& voice, const TextureContext& context) noexcept;

/** The whole per-voice sequence: phases, wobble, flutter noise, the eleven layers in
    order and the limited mix into the voice's textureSum. ampEnvelopeValue is this
    sample's amp-envelope value. Returns the wobble factor for the voice's core. */
float renderTextureLayers (SynthVoice& voice, const TextureContext& context, const TextureGates& gates,
                           float ampEnvelopeValue);
