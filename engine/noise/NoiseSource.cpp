/*
 * Sets up and restarts the shared noise stream. prepare takes the pink poles and the noise gain
 * for the rate and sizes the one-channel filter; reset reseeds the generator; applyPatch sets the
 * filter's cutoff.
 */
#include "engine/noise/NoiseSource.h"

#include "engine/EngineRateConstants.h"
#include "engine/filters/CutoffLimit.h"

#include <algorithm>

void NoiseSource::prepare (double sampleRate, int maximumBlockSize)
{
    const EngineRateConstants converted (sampleRate);
    rates = { converted.pink, converted.noiseGain };
    // The max keeps the filter's block size at least 1 when the given size is zero or negative.
    noiseFilter.prepare ({ sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 1 });
    noiseFilter.reset();
}

void NoiseSource::reset (juce::uint32 seedCounter) noexcept
{
    noiseState = seedFromCounter (seedCounter, noiseSeed);
    pinkState.fill (0.0f);
    noiseFilter.reset();
}

void NoiseSource::applyPatch (const PresetRecord& patch, double sampleRate)
{
    noiseFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    const auto cutoff = limitToAudioRange (patch.noiseFilterCutoff);
    // The cutoff is first kept to the audio range and then limited for this sample rate.
    noiseFilter.setCutoffFrequency (limitFilterCutoff (cutoff, sampleRate));
    noiseFilter.setResonance (0.7f);
}
