#include "engine/noise/NoiseSource.h"

#include "engine/filters/CutoffLimit.h"
#include "engine/noise/PinkNoise.h"
#include "engine/noise/Xorshift.h"

#include <algorithm>

namespace
{
constexpr float silentMix = 0.00001f;
}

void NoiseSource::prepare (double sampleRate, int maximumBlockSize)
{
    rates = EngineRateConstants (sampleRate);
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
    const auto cutoff = juce::jlimit (20.0f, 20000.0f, patch.noiseFilterCutoff);
    noiseFilter.setCutoffFrequency (limitFilterCutoff (cutoff, sampleRate));
    noiseFilter.setResonance (0.7f);
}

float NoiseSource::nextPinkNoise() noexcept
{
    return nextPinkSample (pinkState, nextXorshiftBipolar (noiseState), rates.pink);
}

float NoiseSource::nextNoiseSample (const PresetRecord& patch) noexcept
{
    const auto white = patch.whiteNoiseMix;
    const auto pink = patch.pinkNoiseMix;

    if (white <= silentMix && pink <= silentMix)
        return 0.0f;

    auto x = white > silentMix ? white * nextXorshiftBipolar (noiseState) : 0.0f;

    if (pink > silentMix)
        x += pink * nextPinkNoise();

    const auto y = noiseFilter.processSample (0, x * (1.5f * patch.noiseColor + 0.25f) * rates.noiseGain);
    return juce::jlimit (-1.0f, 1.0f, y);
}

float NoiseSource::renderHissLayer (const TextureGates& gates) noexcept
{
    if (! gates.hissOn)
        return 0.0f;

    const auto white = nextXorshiftBipolar (noiseState);
    const auto pink = nextPinkNoise();
    return (0.44f * pink + 0.56f * white) * gates.hissLevel * rates.noiseGain;
}
