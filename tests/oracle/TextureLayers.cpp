/*
 * Renders one sample of a voice's texture. renderTextureLayers first advances the shared sub,
 * harmonic and wobble phases and the flutter noise, then calls each layer that TextureGates
 * enables. A layer below textureSilenceLevel returns zero before it touches any phase or filter,
 * so its state waits until it sounds again. Several layers draw from voice.randomState, so which
 * layers sound, and their call order, decide the numbers each one gets. The layers are summed in
 * two groups, soft-limited and stored in voice.textureSum, and the function returns a pitch wobble
 * factor.
 */
#include "tests/oracle/TextureLayers.h"

#include "engine/FastMath.h"
#include "engine/layers/AuraCharacters.h"
#include "engine/Phase.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/noise/Xorshift.h"
#include "engine/oscillators/MorphWavetables.h"
#include "engine/oscillators/WaveShapes.h"

#include <cmath>

namespace
{
// Used for the sub layer's half-rate phase and the aura's phaseVariation offset.
constexpr double pi = juce::MathConstants<double>::pi;

/** Advances a phase by a frequency in hertz. */
inline void advanceByFrequency (double& phase, double frequency, double sampleRate) noexcept
{
    // Frequency times 2π over sampleRate gives radians per step.
    advancePhase (phase, frequency * (twoPi / sampleRate));
}

inline double fractionOf (double x) noexcept
{
    // The fractional part in [0, 1), also for negative input: -0.25 gives 0.75.
    return x - std::floor (x);
}

// The phase is narrowed to float before the sine is taken.
inline float sinf (double x) noexcept
{
    return std::sin ((float) x);
}

/** A 0..1 read position of the granular layer on the morph tables. */
inline float readGrain (const MorphBlend<float>& grain, double position) noexcept
{
    // The position is in cycles of the table.
    return lookupMorphBlendAtCycles (grain, position);
}

/** sin (k θ + b) for k = 1, 2, ... by the Chebyshev recurrence: three trig calls for a
    whole series instead of one per partial. */
class SineSeries
{
public:
    // previous starts at sin(b − θ) and current at sin b. Each next() applies sin((k+1)θ + b) =
    // 2cosθ·sin(kθ + b) − sin((k−1)θ + b), so the first call gives sin(θ + b).
    SineSeries (double step, double offset) noexcept
    {
        // sin (b - θ) from the sines and cosines of both parts: two sincos calls set up the series.
        const auto sinStep = std::sin (step), cosStep = std::cos (step);
        const auto sinOffset = std::sin (offset), cosOffset = std::cos (offset);
        twoCos = 2.0 * cosStep;
        // This expands sin(b − θ) as sin b·cos θ − cos b·sin θ.
        previous = sinOffset * cosStep - cosOffset * sinStep;
        current = sinOffset;
    }

    float next() noexcept
    {
        // With θ = π/2 and b = 0, previous is -1, current is 0 and twoCos is 0, so the calls give
        // 1, then 0, then -1: sin(π/2), sin π and sin(3π/2).
        const auto value = twoCos * current - previous;
        previous = current;
        current = value;
        return (float) value;
    }

private:
    double twoCos, previous, current;
};

const EngineRateConstants& ratesOf (const TextureContext& context) noexcept
{
    // Default-built constants serve any context whose rates pointer is null.
    static const EngineRateConstants asWritten;
    return context.rates != nullptr ? *context.rates : asWritten;
}

} // namespace

//==============================================================================

void advanceSlowDrift (SynthVoice& voice, float slowDriftAmount, const SampleRateScale& rate) noexcept
{
    // A new random target is drawn once the drift comes within 0.015 of the old one, so the drift
    // keeps wandering between bipolar targets.
    if (std::abs (voice.slowDriftTarget - voice.slowDrift) < 0.015f)
        voice.slowDriftTarget = nextXorshiftBipolar (voice.randomState);

    // Before rate.step scales the base step, an amount of 0 gives 0.00004 and an amount of 1 gives
    // 0.00036; the amount is clamped to 0..1.
    voice.slowDrift +=
        (voice.slowDriftTarget - voice.slowDrift) * rate.step (0.00032f * clamp01 (slowDriftAmount) + 0.00004f);
}

float raisedCosine (double x) noexcept
{
    // The curve is 0 at x = 0 and x = 1 and reaches 1 at x = 0.5.
    return (float) (0.5 - 0.5 * std::cos (twoPi * x));
}



float partialStackSum (double partialPhase, float slowLfoOut, float phaseVariation, double auraLfoPhase, float spreadSeed,
                       float shimmerDepth, float exponent, int count, const float* weights) noexcept
{
    // Both sines of partial k are linear in k: sin (k θ + b) series.
    SineSeries partials (partialPhase + 0.04 * (double) slowLfoOut, 0.18 * (double) slowLfoOut + 0.6 * (double) phaseVariation);
    // The shimmer's step and offset are also linear in k, so a second series gives each partial
    // its own shimmer sine.
    SineSeries shimmer (0.05 * auraLfoPhase + 0.73, 0.25 * auraLfoPhase + 1.2 * (double) spreadSeed);

    float sum = 0.0f, norm = 0.0f;

    for (int k = 1; k <= count; ++k)
    {
        // A given table is indexed from 1 to count, so it needs count + 1 entries. Without one,
        // the weight comes from logOfPartial[k] and the exponent.
        const auto w = weights != nullptr ? weights[k] : std::exp (-exponent * logOfPartial[k]);
        // The shimmer scales each partial around 1 by up to ±shimmerDepth.
        sum += w * partials.next() * (shimmer.next() * shimmerDepth + 1.0f);
        norm += w;
    }

    // Dividing by the sum of the weights keeps the stack's level the same whatever count and
    // exponent are.
    return sum / norm;
}

//==============================================================================
float renderSubLayer (SynthVoice& voice, const TextureGates& gates) noexcept
{
    // This only reads subPhase; renderTextureLayers advances it.
    return triangleShape (voice.subPhase) * gates.subAmount;
}

float renderHarmonicLayer (SynthVoice& voice, const TextureGates& gates) noexcept
{
    const auto p = voice.harmonicPhase;
    // The triangle at 2.01 times and the soft saw at 0.503 times the phase sit just off the
    // octaves; the sine at the base phase carries 0.62 of the level.
    const auto t = triangleShape (2.01 * p + 1.7);
    const auto q = 0.503 * p + 0.9;
    return (0.1f * t + 0.22f * softSawShape (q) + 0.62f * sinf (p)) * gates.harmonicAmount;
}

float renderFlutterLayer (SynthVoice& voice, const TextureGates& gates) noexcept
{
    // The wobble sine swings the gain on flutterNoise between 0.4 and 1.0.
    return (0.3f * sinf (0.43 * voice.wobblePhase + 2.0) + 0.7f) * gates.flutterAmount * voice.flutterNoise;
}

float renderAuraLayer (SynthVoice& voice, const TextureContext& context) noexcept
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;

    const auto level = clamp01 (0.26f * s.aether + patch.auraAmount + 0.08f * s.air + 0.24f * s.glow + 0.08f * voice.phaseVariation);

    // Returning here, before the aura LFO, core and aura phases move, freezes them while the layer
    // is silent.
    if (level <= textureSilenceLevel)
        return 0.0f;

    // The LFO rate is kept between 0.004 and 0.45 Hz.
    const auto rate = juce::jlimit (0.004f, 0.45f,
                                    (1.3f * patch.internalMotion2 + 0.65f + 0.4f * s.drift + 0.18f * s.motion) * patch.auraRate
                                        * (0.2f * voice.rateVariation + 1.0f));
    advanceByFrequency (voice.auraLfoPhase, rate, context.sampleRate);

    // f moves the aura's two frequencies: its sine is the one every width takes.
    const auto f = 0.5f * polySin ((float) (0.9 * (double) voice.slowDrift + voice.auraLfoPhase)) + 0.5f;
    // m scales with auraMorph, so an auraMorph of 0 holds both ratios at the character's bases.
    const auto m = (0.22f * f + 0.1f + 0.08f * s.drift + 0.12f * context.slowLfoOut) * clamp01 (patch.auraMorph);

    const auto& character = auraCharacterFor (patch.auraCharacter);
    const auto auraShape = character.auraShape, coreShape = character.coreShape;
    const auto auraRatio = character.auraBase + character.auraSlope * m;
    const auto coreRatio = character.coreBase + character.coreSlope * m;

    advanceByFrequency (voice.corePhase, coreRatio * voice.frequency, context.sampleRate);
    advanceByFrequency (voice.auraPhase, auraRatio * voice.frequency, context.sampleRate);

    const auto a = clamp01 (0.44f * s.air + 0.3f * s.tone + 0.22f * s.aether + 0.3f * s.glow);
    const auto b = auraWarmth (s);

    // The morph wave's pulse shift depends on b alone: take the stretch's when it is known.
    const auto shape = [&] (int index, double phase, float brightness)
    {
        // For the morph wave (index 0 or below), a known shift is reused instead of being rebuilt
        // from b.
        if (index <= 0 && context.auraPulseShift != nullptr)
            return morphShape (phase, brightness, b, s.aether, *context.auraPulseShift);

        return oscillatorShape (index, phase, brightness, b, s.aether);
    };

    // The aura wave is offset by phaseVariation·π, and its brightness moves between 0.86a and a
    // with f.
    const auto x = shape (auraShape, (double) voice.phaseVariation * pi + voice.auraPhase, (0.14f * f + 0.86f) * a);
    const auto y = shape (coreShape, voice.corePhase, a);

    // The envelope term has a floor of 0.16, so the layer keeps sounding when env3Follower is 0.
    return (0.32f * x + 0.68f * y) * (0.07f * clamp01 (patch.auraMorph) + 0.08f + 0.05f * s.glow)
           * ((0.42f * clamp01 (patch.env3Amount) + 0.48f) * voice.env3Follower + 0.16f) * level;
}

float renderHarmonicGlowLayer (SynthVoice& voice, const TextureContext& context) noexcept
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;

    const auto level = clamp01 (0.2f * s.aether + patch.harmonicGlowAmount + 0.1f * s.air + 0.34f * s.glow);

    if (level <= textureSilenceLevel)
        return 0.0f;

    // One phase at the voice frequency; partials 1, 2, 3, 5 and 7 are taken from it by
    // multiplying.
    advanceByFrequency (voice.glowPhase, voice.frequency, context.sampleRate);

    // m is kept within ±1 before it shifts r and the upper partials' phases.
    const auto m = juce::jlimit (-1.0f, 1.0f, (0.45f * patch.slowDriftAmount + 0.55f) * voice.slowDrift + 0.85f * context.slowLfoOut);
    const auto r = clamp01 (0.58f * patch.harmonicTilt + 0.26f * s.air + 0.1f * s.drift + 0.08f * m);
    // Because the sine is at most 1, |u| is at most 0.04 + 0.04·motion + 0.04·drift, which keeps u
    // a small phase and gain wobble.
    const auto u = sinf ((0.22f * clamp01 (patch.internalMotion2) + 0.34f) * voice.auraLfoPhase + 1.7 * (double) voice.spreadSeed)
                   * (0.04f * s.motion + 0.04f + 0.04f * s.drift);

    const auto p = (float) voice.glowPhase;
    const auto sum = std::sin (3.0f * p + 0.58f - 0.8f * u) * (0.08f * s.aether + 0.16f + 0.2f * u)
                     + std::sin (2.0f * p + 0.12f + u) * (0.04f * s.aether + 0.24f - 0.06f * r)
                     + std::sin (p) * (0.03f * (1.0f - s.tone) + 0.03f)
                     + std::sin (5.0f * p + 1.04f + 0.2f * m) * (0.12f * s.air + 0.08f + 0.06f * r)
                     + std::sin (7.0f * p + 1.77f - 0.14f * m) * (0.04f * s.air + 0.01f + 0.02f * s.drift);

    return sum * (0.08f * r + 0.18f + 0.06f * s.glow) * ((0.3f * clamp01 (patch.env3Amount) + 0.56f) * voice.env3Follower + 0.1f) * level;
}

float renderAirTextureLayer (SynthVoice& voice, const TextureContext& context) noexcept
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;

    const auto level = clamp01 (0.6f * patch.airTextureAmount + 0.55f * s.airSquared + 0.2f * s.air + 0.05f * s.aether + 0.08f * s.glow);

    if (level <= textureSilenceLevel)
        return 0.0f;

    // k is the colour, 0..1, and it speeds up both filters below.
    const auto k = clamp01 (0.52f * patch.airTextureColor + 0.3f * s.air + 0.08f * s.tone + 0.22f * s.glow);

    const auto& rates = ratesOf (context);
    auto& state = voice.airTextureState;
    // Noise is drawn only when the layer sounds, so layers called later get different draws
    // depending on this gate and level.
    const auto x = nextXorshiftBipolar (voice.randomState) * rates.noiseGain;
    state[0] += rates.scale.step (0.012f * k + 0.0018f + 0.0025f * s.motion) * (x - state[0]);
    // This is a second one-pole smoother in series; it follows state[0], not the raw noise.
    state[1] += (state[0] - state[1]) * rates.scale.step (0.01f * k + 0.004f);

    return (0.28f * sinf (2.1 * (double) voice.spreadSeed + 0.47 * voice.wobblePhase + 5.0 * (double) context.slowLfoOut) + 0.72f)
           * (0.18f * voice.flutterNoise + 0.82f * state[1]) * ((0.26f * clamp01 (patch.env2Amount) + 0.44f) * voice.env2Follower + 0.14f)
           * level * (0.05f * k + 0.06f);
}

float renderShimmerLayer (SynthVoice& voice, const TextureContext& context)
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;

    const auto level = clamp01 (0.34f * s.aether + 0.18f * s.motion + 0.24f * patch.auraMorph + 0.12f * patch.internalMotion2
                                + 0.12f * patch.harmonicGlowAmount);

    if (level <= textureSilenceLevel)
        return 0.0f;

    // The same phase the wavetable engine source moved earlier in this sample.
    advanceByFrequency (voice.wavetablePhase,
                        (0.4f * s.tone + 0.5f + 0.25f * s.air) * voice.frequency
                            * (0.012f * voice.slowDrift * clamp01 (patch.slowDriftAmount) + 0.02f * context.slowLfoOut + 1.0f),
                        context.sampleRate);

    // This moves the wavetable phase a second time in the same sample: the wavetable engine source
    // has already advanced it.
    const auto morph = clamp01 (0.2f * (0.5f * sinf ((0.45f * clamp01 (patch.internalMotion2) + 0.7f) * voice.auraLfoPhase + 1.5 * (double) voice.spreadSeed) + 0.5f)
                                + 0.58f * s.aether + 0.18f * s.tone + 0.12f * s.air + 0.1f * context.slowLfoOut);
    auto v = lookupMorphWavetable (voice.wavetablePhase, morph);

    // For example, air, tone and aether at 0.5 with internalMotion2 at 0 give (0.5 − 0.34)·1.65 ≈
    // 0.26.
    const auto spread = clamp01 ((0.3f * s.air + 0.42f * s.tone + 0.28f * s.aether + 0.16f * patch.internalMotion2 - 0.34f) * 1.65f);

    if (spread > textureSilenceLevel)
    {
        // d is a phase offset in radians, a fixed fraction of one sample's phase step at the voice
        // frequency.
        const auto d = (0.22f * s.motion + 0.35f) * voice.frequency * twoPi / context.sampleRate;
        const auto sides = morphBlend (clamp01 (0.08f * context.slowLfoOut + morph));
        // The offset phases are converted to cycles for the table read.
        const auto below = lookupMorphBlendAtCycles (sides, (voice.wavetablePhase - d) / twoPi);
        const auto above = lookupMorphBlendAtCycles (sides, (voice.wavetablePhase + d) / twoPi);
        // Blends toward the mean of the three reads by spread: a spread of 1 gives the plain mean,
        // and 0 leaves v alone.
        v += ((below + above + v) / 3.0f - v) * spread;
    }

    return level * v * juce::jlimit (0.45f, 1.35f, 0.32f * s.tone + 0.72f + 0.24f * s.air - 0.08f * s.warmth) * 0.26f;
}

float renderPartialStackLayer (SynthVoice& voice, const TextureContext& context) noexcept
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;

    const auto level = clamp01 (0.28f * s.aether + 0.2f * s.tone + 0.12f * s.depth + 0.26f * patch.harmonicGlowAmount
                                + 0.1f * patch.internalMotion1);

    if (level <= textureSilenceLevel)
        return 0.0f;

    const auto stackFrequency = (0.35f * s.tone + 0.75f + 0.22f * s.aether) * voice.frequency;
    advanceByFrequency (voice.partialPhase,
                        stackFrequency * (0.012f * voice.slowDrift * clamp01 (patch.slowDriftAmount) + 0.018f * context.slowLfoOut + 1.0f),
                        context.sampleRate);

    // The partial count depends on the stack frequency and the sample rate.
    const auto count = partialStackCount (stackFrequency, context.sampleRate);
    const auto exponent = partialStackExponent (s, patch);
    const auto shimmerDepth = 0.18f * s.motion + 0.1f + 0.08f * clamp01 (patch.internalMotion2);
    // A null context.partialWeights makes partialStackSum compute each weight itself.
    auto sum = partialStackSum (voice.partialPhase, context.slowLfoOut, voice.phaseVariation, voice.auraLfoPhase, voice.spreadSeed,
                                shimmerDepth, exponent, count, context.partialWeights);
    const auto phase = (float) voice.partialPhase;

    const auto chorus = clamp01 ((0.34f * s.air + 0.34f * s.tone + 0.22f * s.aether + 0.12f * patch.internalMotion1 - 0.3f) * 1.55f);

    if (chorus > textureSilenceLevel)
    {
        const auto o = 0.12f * voice.slowDrift * clamp01 (patch.slowDriftAmount) + 0.18f * context.slowLfoOut;
        // The two side voices add a sine at phase + o and at phase − o, and each is saturated by
        // fastTanh.
        const auto a = fastTanh ((0.14f * std::sin (o + phase) + sum) * 1.08f);
        const auto b = fastTanh ((0.14f * std::sin (phase - o) + sum) * 1.08f);
        // The same three-way blend as the shimmer spread, weighted by chorus.
        sum += ((a + sum + b) / 3.0f - sum) * chorus;
    }

    return fastTanh (1.1f * sum) * level * juce::jlimit (0.55f, 1.35f, 0.25f * s.air + 0.75f + 0.2f * s.tone - 0.08f * s.warmth)
           * ((0.34f * clamp01 (patch.env3Amount) + 0.42f) * voice.env3Follower + 0.2f) * 0.22f;
}

float renderGranularLayer (SynthVoice& voice, const TextureContext& context)
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;
    const auto motionSoft = context.motionSoft;

    const auto level = clamp01 (0.22f * motionSoft + 0.22f * s.air + 0.2f * s.aether + 0.12f * s.space + 0.18f * patch.auraMorph);

    if (level <= textureSilenceLevel)
        return 0.0f;

    // Between 1.6 and 18 grains per second; grainPosition counts grains, and one grain is a span
    // of 1.
    const auto grainsPerSecond = juce::jlimit (1.6f, 18.0f, 6.0f * motionSoft + 2.2f + 1.8f * s.drift + 1.8f * patch.internalMotion2);
    voice.grainPosition += grainsPerSecond / context.sampleRate;

    // The step is grainsPerSecond over sampleRate, so at any sample rate above 18 Hz it stays
    // below 1 and a single subtraction wraps it.
    if (voice.grainPosition >= 1.0)
    {
        // The current grain becomes the previous one, fading out while the new one fades in.
        voice.grainStarts[0] = voice.grainStarts[1];
        voice.grainMorphs[0] = voice.grainMorphs[1];
        voice.grainPosition -= 1.0;
        // The start lies in 0..1 when the bipolar draw lies in -1..1; the morph's draw comes after
        // it from the same state.
        voice.grainStarts[1] = 0.5f * nextXorshiftBipolar (voice.randomState) + 0.5f;
        voice.grainMorphs[1] = clamp01 (0.58f * s.aether + 0.16f * s.tone + 0.12f * s.air + 0.22f * nextXorshiftBipolar (voice.randomState));
    }

    const auto grainA = morphBlend (voice.grainMorphs[0]);
    const auto grainB = morphBlend (voice.grainMorphs[1]);
    const auto x = voice.grainPosition;
    // y is the position half a grain ahead of x.
    const auto y = fractionOf (x + 0.5);
    const auto size = juce::jlimit (0.04f, 0.28f, 0.14f * s.space + 0.07f + 0.08f * s.air + 0.04f * motionSoft);
    const auto jitter = 0.1f * clamp01 (patch.slowDriftAmount) * voice.slowDrift + 0.08f * context.slowLfoOut;

    // The +1.0 offsets the jitter before fractionOf takes the position within one cycle.
    const auto posA = fractionOf (x * size + voice.grainStarts[0] + jitter + 1.0);
    const auto posB = fractionOf (y * size + voice.grainStarts[1] - jitter + 1.0);
    // The second grain runs half a grain behind: its window is the complement of the first.
    const auto cosine = 0.5 * std::cos (twoPi * x);
    // windowA is 0 at x = 0, where the grains swap, and windowB is 1 there. The two always sum to
    // 1.
    const auto windowA = (float) (0.5 - cosine);
    const auto windowB = (float) (0.5 + cosine);

    auto g = (readGrain (grainB, posB) * windowB + readGrain (grainA, posA) * windowA) * 0.92f;

    const auto cloud = clamp01 ((0.3f * s.air + 0.26f * s.tone + 0.24f * motionSoft + 0.2f * patch.internalMotion2 - 0.33f) * 1.7f);

    if (cloud > textureSilenceLevel)
    {
        const auto d = (double) (0.026f * s.space + 0.014f + 0.014f * motionSoft);
        // Keeps the ±d reads within one cycle.
        const auto wrap = [] (double position) { return fractionOf (position + 1.0); };
        const auto gPlus = (readGrain (grainA, wrap (posA + d)) * windowA
                            + readGrain (grainB, wrap (posB + d)) * windowB)
                           * 0.92f;
        const auto gMinus = (readGrain (grainA, wrap (posA - d)) * windowA
                             + readGrain (grainB, wrap (posB - d)) * windowB)
                            * 0.92f;
        // Blends toward the three-read mean by cloud, as the other layers' spreads do.
        g += ((gMinus + g + gPlus) / 3.0f - g) * cloud;
    }

    return ((0.22f * clamp01 (patch.env2Amount) + 0.32f) * voice.env2Follower + 0.16f) * level * g
           * juce::jlimit (0.6f, 1.38f, 0.2f * s.air + 0.74f + 0.18f * s.tone - 0.06f * s.warmth) * 0.3f;
}

float renderAirNoiseLayer (SynthVoice& voice, const TextureContext& context) noexcept
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;

    const auto level = clamp01 (0.28f * s.air + 0.18f * s.motion + 0.12f * s.depth + 0.26f * patch.airTextureAmount + 0.1f * patch.internalMotion3);

    if (level <= textureSilenceLevel)
        return 0.0f;

    const auto& rates = ratesOf (context);
    auto& state = voice.airNoiseState;
    const auto x = nextXorshiftBipolar (voice.randomState) * rates.noiseGain;
    // First stage: a one-pole lowpass of the noise.
    state[0] += rates.scale.step (0.01f * s.air + 0.0018f + 0.004f * s.motion) * (x - state[0]);
    // The second stage is driven by x − state[0], the part of the noise the first stage left out,
    // so it smooths the upper band.
    state[1] += rates.scale.step (0.018f * s.tone + 0.01f + 0.008f * s.air) * (x - state[0] - state[1]);

    advanceByFrequency (voice.airNoisePhase, 0.72f * s.motion + 0.18f + 0.36f * clamp01 (patch.internalMotion2) + 0.08f * context.slowLfoOut,
                        context.sampleRate);

    return (0.38f * state[0] + 0.62f * state[1]) * level * (0.24f * sinf (2.4 * (double) voice.spreadSeed + voice.airNoisePhase) + 0.76f)
           * juce::jlimit (0.5f, 1.38f, 0.22f * s.tone + 0.74f + 0.24f * s.air - 0.1f * s.warmth) * 0.2f;
}

float renderAirDriftLayer (SynthVoice& voice, const TextureContext& context) noexcept
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;

    const auto level = clamp01 (0.34f * s.air + 0.18f * s.space + 0.12f * s.motion + 0.14f * patch.airTextureColor + 0.1f * patch.env2Amount);

    if (level <= textureSilenceLevel)
        return 0.0f;

    const auto& rates = ratesOf (context);
    auto& state = voice.airDriftState;
    const auto x = nextXorshiftBipolar (voice.randomState) * rates.noiseGain;
    // The first stage is a one-pole lowpass of the noise.
    state[0] += rates.scale.step (0.015f * s.air + 0.008f + 0.006f * s.motion) * (x - state[0]);
    // The second stage follows state[0] times a gain from 0.55 (air and space at 0) to 1.08 (both
    // at 1), at a much slower rate.
    state[1] += rates.scale.step (0.0045f * s.space + 0.0016f + 0.002f * s.motion)
                * ((0.35f * s.air + 0.55f + 0.18f * s.space) * state[0] - state[1]);

    return level * state[1]
           * (0.26f * sinf ((0.18f * s.motion + 0.33f) * voice.wobblePhase + 3.1 * (double) voice.spreadSeed + 1.3 * (double) context.slowLfoOut) + 0.74f)
           * ((0.3f * clamp01 (patch.env2Amount) + 0.4f) * voice.env2Follower + 0.18f)
           * juce::jlimit (0.6f, 1.36f, 0.26f * s.air + 0.76f + 0.16f * s.space + 0.1f * s.tone) * 0.24f;
}

//==============================================================================
float renderTextureLayers (SynthVoice& voice, const TextureContext& context, const TextureGates& gates, float e)
{
    const auto& s = context.snapshot;
    const auto& patch = context.patch;
    const auto sr = context.sampleRate;

    if (gates.subOn)
        advancePhase (voice.subPhase, pi * voice.frequency / sr);

    if (gates.harmonicOn)
    {
        const auto h = clamp01 (0.45f * s.aether + 0.55f * s.air);
        // Between 1.5 and 2 times the voice frequency as h goes from 0 to 1, nudged by the slow
        // LFO.
        advancePhase (voice.harmonicPhase, (0.5f * h + 1.5f) * voice.frequency * twoPi / sr * (0.006f * context.slowLfoOut + 1.0f));
    }

    // The wobble phase also moves when breathe is set, since the returned wobble factor reads it
    // whatever the gates say.
    if (gates.wobbleOn || s.breathe)
        advanceByFrequency (voice.wobblePhase,
                            (0.012f * context.motionSoft + 0.005f + 0.02f * context.driftSoft + 0.009f * clamp01 (patch.internalMotion3)
                             + (s.infinite ? 0.022f : 0.0f))
                                * (0.35f * voice.rateVariation + 1.0f),
                            sr);

    const auto& rates = ratesOf (context);

    // A one-pole filter of fresh noise, updated only while its gate is on.
    if (gates.flutterNoiseOn)
        voice.flutterNoise = rates.flutterPole * voice.flutterNoise
                             + rates.flutterGain * nextXorshiftBipolar (voice.randomState) * rates.noiseGain;

    const auto wobbleDepth = s.orvastMode
                                 ? 0.03f * s.motionMod + 0.024f * s.driftMod
                                 : 0.014f * context.motionSoft + 0.01f + 0.012f * context.driftSoft + 0.01f * clamp01 (patch.internalMotion1);
    // The returned factor lies within 1 ± wobbleDepth.
    const auto wobble = 1.0f + (float) std::sin ((double) voice.spreadSeed + voice.wobblePhase) * wobbleDepth;

    const auto sub = gates.subOn ? renderSubLayer (voice, gates) : 0.0f;
    const auto harmonic = gates.harmonicOn ? renderHarmonicLayer (voice, gates) : 0.0f;
    const auto flutter = gates.flutterOn ? renderFlutterLayer (voice, gates) : 0.0f;
    auto aura = 0.0f;

    if (gates.auraOn)
    {
        // A copy of the context, so the shift pointer is set only for this call.
        auto withShift = context;
        withShift.auraPulseShift = gates.auraPulseShiftSet ? &gates.auraPulseShift : nullptr;
        aura = renderAuraLayer (voice, withShift);
    }

    const auto glow = gates.glowOn ? renderHarmonicGlowLayer (voice, context) : 0.0f;
    const auto airTexture = gates.airTextureOn ? renderAirTextureLayer (voice, context) : 0.0f;
    const auto shimmer = gates.shimmerAllowed ? renderShimmerLayer (voice, context) : 0.0f;
    auto partials = 0.0f;

    if (gates.partialOn)
    {
        // Weight 1 is 1 for every exponent: a zero there means gates put together by hand,
        // without their weights, and the layer works its weights out itself.
        auto withWeights = context;
        withWeights.partialWeights = gates.partialWeights[1] > 0.0f ? gates.partialWeights : nullptr;
        partials = renderPartialStackLayer (voice, withWeights);
    }

    const auto granular = gates.granularOn ? renderGranularLayer (voice, context) : 0.0f;
    const auto airNoise = gates.airNoiseOn ? renderAirNoiseLayer (voice, context) : 0.0f;
    const auto airDrift = gates.airDriftOn ? renderAirDriftLayer (voice, context) : 0.0f;

    // The air drift is not tied to the amp envelope: it carries the tail until the voice retires.
    const auto groupA = e * (partials + shimmer + granular + airNoise) + airDrift;
    // Aura, glow and air texture stay outside e: each applies its own envelope follower.
    const auto groupB = e * (0.82f * harmonic + sub + 0.68f * flutter) + aura + glow + airTexture;

    // The limiter is 1 over (1 + weighted magnitude × drive factor), clamped to 0.48..1. A
    // weighted magnitude of 1 with a factor of 0.2 gives 1/1.2 ≈ 0.83.
    const auto limiter = juce::jlimit (0.48f, 1.0f,
                                       1.0f / ((0.74f * std::abs (groupA) + 0.62f * std::abs (groupB)) * (0.1f * s.depth + 0.12f + 0.06f * s.driveNorm) + 1.0f));
    const auto t = (groupB + groupA) * limiter;

    // Orvast mode takes t as it is. Otherwise textureSum moves toward t by 1/(0.01·sr): at 44100
    // that is 1/441 ≈ 0.0023, with the floor given by rates.scale.lowerLimit.
    if (s.orvastMode)
        voice.textureSum = t;
    else
        voice.textureSum += (t - voice.textureSum)
                            * juce::jlimit (rates.scale.lowerLimit (0.00025f), 1.0f, 1.0f / (0.01f * (float) sr));

    // The wobble factor is returned for the caller; the texture itself is left in
    // voice.textureSum.
    return wobble;
}
