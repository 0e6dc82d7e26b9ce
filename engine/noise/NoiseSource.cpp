#include "processor/NimbrelAudioProcessor.h"

#include "engine/noise/PinkNoise.h"
#include "engine/noise/Xorshift.h"

namespace
{
constexpr float silentMix = 0.00001f;
}

float NimbrelAudioProcessor::nextPinkNoise() noexcept
{
    return nextPinkSample (pinkState, nextXorshiftBipolar (noiseState));
}

float NimbrelAudioProcessor::nextNoiseSample() noexcept
{
    const auto white = currentPatch.whiteNoiseMix;
    const auto pink = currentPatch.pinkNoiseMix;

    // With both mixes off nothing advances, so the noise filter keeps its state.
    if (white <= silentMix && pink <= silentMix)
        return 0.0f;

    auto x = white > silentMix ? white * nextXorshiftBipolar (noiseState) : 0.0f;

    if (pink > silentMix)
        x += pink * nextPinkNoise();

    const auto y = noiseFilter.processSample (0, x * (1.5f * currentPatch.noiseColor + 0.25f));
    return juce::jlimit (-1.0f, 1.0f, y);
}
