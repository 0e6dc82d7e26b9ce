#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

#include "engine/EngineRateConstants.h"
#include "engine/PresetRecord.h"
#include "engine/layers/TextureGates.h"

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

    float nextPinkNoise() noexcept;
    /** One filtered sample of the patch's white and pink mix, limited to -1..1; with both
        mixes off nothing advances, so the noise filter keeps its state. */
    float nextNoiseSample (const PresetRecord& patch) noexcept;
    /** The hiss that joins a voice's core sum; 0 (and no noise drawn) unless hissOn. */
    float renderHissLayer (const TextureGates& gates) noexcept;

    juce::uint32 noiseState = noiseSeed;
    /** The pink poles and the noise level per hertz for the rate (set by prepare). */
    EngineRateConstants rates;
    std::array<float, 3> pinkState {};
    juce::dsp::StateVariableTPTFilter<float> noiseFilter;
};
