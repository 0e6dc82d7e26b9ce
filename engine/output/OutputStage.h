#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include "engine/EngineRateConstants.h"
#include "engine/FastMath.h"
#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"

/** The small pieces of the per-sample output stage, each on its own so it can be
    checked alone. OutputStage::finishOutputSample strings them together. */

/** The drive-dependent saturation, then the optional soft clip. */
inline float driveAndSoftClip (float x, float driveGain, float driveNorm, bool softClip) noexcept
{
    const auto d = 1.0f - 0.14f * driveNorm;
    auto y = fastTanh (driveGain * d * x * 0.96f);

    if (softClip)
        y = 0.98f * fastTanh (1.02f * y);

    return y;
}

/** A fault anywhere upstream costs silence, never a stuck or exploding output. */
inline float silenceIfNonFinite (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

/** Limits the change from the previous output sample to maxStep. */
inline float limitSlew (float x, float previous, float maxStep) noexcept
{
    const auto change = x - previous;

    if (std::abs (change) > maxStep)
        return previous + juce::jlimit (-maxStep, maxStep, change);

    return x;
}

/** Adds one stereo sample into the buffer: mono folds both sides down at equal power,
    stereo takes them as they are, and any further channel gets the mid signal. */
inline void addStereoSampleToChannels (juce::AudioBuffer<float>& buffer, int sampleIndex, float left, float right) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (numChannels <= 0)
        return;

    if (numChannels == 1)
    {
        buffer.addSample (0, sampleIndex, (left + right) * 0.7071f);
        return;
    }

    buffer.addSample (0, sampleIndex, left);
    buffer.addSample (1, sampleIndex, right);

    for (int channel = 2; channel < numChannels; ++channel)
        buffer.addSample (channel, sampleIndex, (left + right) * 0.5f);
}

/** The last step of every output sample: drive and soft clip, the gain follower, the
    guard against non-finite values and the slew limit, which remembers the last output. */
class OutputStage
{
public:
    /** The slew limit forgets the last output; the gain follower stays where it is. */
    void prepare() noexcept { lastOutLeft = lastOutRight = 0.0f; }
    /** The gain follower's and the slew limit's steps for the rate. */
    void setSampleRate (double sampleRate) noexcept { rates = EngineRateConstants (sampleRate); }
    /** As prepare, and the gain follower starts at the given gain. */
    void reset (float gain) noexcept
    {
        prepare();
        smoothedGain = gain;
    }

    /** Shapes the stereo sum and adds it into the buffer at sampleIndex. */
    void finishOutputSample (juce::AudioBuffer<float>& buffer, int sampleIndex, float left, float right,
                             const MacroSnapshot& snapshot, bool economy, const PresetRecord& patch) noexcept;

    float lastOutLeft = 0.0f, lastOutRight = 0.0f;
    float smoothedGain = 0.78f;
    EngineRateConstants rates;
};
