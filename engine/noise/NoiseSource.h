#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

#include "engine/EngineRateConstants.h"
#include "engine/PresetRecord.h"
#include "engine/filters/VoiceFilter.h"
#include "engine/layers/TextureGates.h"
#include "engine/noise/PinkNoise.h"
#include "engine/noise/Xorshift.h"

/** The engine's one noise stream: a xorshift generator, the three-pole pink filter it
    feeds, and the state-variable low-pass that colours the voices' noise. Voices take
    their noise and hiss from it in turn. */
class NoiseSource
{
public:
    static constexpr juce::uint32 noiseSeed = 0x2468ACE1u;

    /** Sizes the noise filter and clears its state; the generator runs on. */
    void prepare (double sampleRate, int maximumBlockSize);
    /** The generator seeded from the counter, the pink poles and the filter cleared. */
    void reset (juce::uint32 seedCounter) noexcept;
    /** The noise filter's cutoff from the patch; its type and resonance are fixed. */
    void applyPatch (const PresetRecord& patch, double sampleRate);

    // Inline: every voice draws from the one stream in turn, every sample.
    float nextPinkNoise() noexcept { return nextPinkSample (pinkState, nextWhite(), rates.pink); }

    /** One filtered sample of the patch's white and pink mix, limited to -1..1; with both
        mixes off nothing advances, so the noise filter keeps its state. */
    float nextNoiseSample (const PresetRecord& patch) noexcept
    {
        constexpr float silentMix = 0.00001f;
        const auto white = patch.whiteNoiseMix;
        const auto pink = patch.pinkNoiseMix;

        if (white <= silentMix && pink <= silentMix)
            return 0.0f;

        auto x = white > silentMix ? white * nextWhite() : 0.0f;

        if (pink > silentMix)
            x += pink * nextPinkNoise();

        const auto y = noiseFilter.processSample (0, x * (1.5f * patch.noiseColor + 0.25f) * rates.noiseGain);
        return juce::jlimit (-1.0f, 1.0f, y);
    }

    /** The hiss that joins a voice's core sum; 0 (and no noise drawn) unless hissOn. */
    float renderHissLayer (const TextureGates& gates) noexcept
    {
        if (!gates.hissOn)
            return 0.0f;

        const auto white = nextWhite();
        const auto pink = nextPinkNoise();
        return (0.44f * pink + 0.56f * white) * gates.hissLevel * rates.noiseGain;
    }

    /** The rate's constants that the stream reads: a few floats rather than all of
        EngineRateConstants (with its ripple table), so that a renderer's working copy of the
        stream is small enough to live in registers. */
    struct Rates
    {
        PinkNoiseFilter pink;
        float noiseGain = 1.0f;
    };

    juce::uint32 noiseState = noiseSeed;
    /** The pink poles and the noise level per hertz for the rate (set by prepare). */
    Rates rates;
    std::array<float, 3> pinkState{};
    /** JUCE's state-variable filter in a form the compiler can inline: it runs once per
        voice and sample, in turn for every voice. */
    VoiceFilter noiseFilter;

    /** nextXorshiftBipolar's value for a generator state, bit for bit, without its division:
        the low 24 bits times 1 / 8388607.5 in double precision, rounded to float, give the
        float quotient itself (no quotient of a 24-bit count lies within the product's error,
        about 2^-52 of it, of a point halfway between two floats), and 1 is then taken from it
        as before. */
    static float bipolarFromState (juce::uint32 state) noexcept
    {
        return (float) ((double) (state & 0xFFFFFFu) * (1.0 / 8388607.5)) - 1.0f;
    }

private:
    /** nextXorshiftBipolar: the same step of the generator and the same value. */
    float nextWhite() noexcept
    {
        auto s = noiseState;
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        noiseState = s;
        return bipolarFromState (s);
    }
};
