#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Converts the engine's per-sample constants to the running sample rate.

    The smoothers, followers, decays, slews and the DC blocker's pole that the engine writes
    as fixed per-sample numbers were set for 44.1 to 48 kHz. Inside that range they are used
    as written, so nothing there changes; at any other rate each is converted so that it
    keeps the time or corner it has at the nearer end of the range (48 kHz above, 44.1 kHz
    below). Every conversion gives back its argument unchanged inside the range.
*/
class SampleRateScale
{
public:
    static constexpr double lowestTunedRate = 44100.0;
    static constexpr double highestTunedRate = 48000.0;

    SampleRateScale() = default;

    explicit SampleRateScale (double sampleRate) noexcept
        : ratio (sampleRate > 0.0 && std::isfinite (sampleRate)
                     ? sampleRate / juce::jlimit (lowestTunedRate, highestTunedRate, sampleRate)
                     : 1.0),
          perSample ((float) (1.0 / ratio))
    {
    }

    /** Samples at the running rate per sample at the tuned rate: 2 at 96 kHz, 0.5 at 22.05 kHz. */
    double getRatio() const noexcept { return ratio; }
    bool isUnity() const noexcept { return ratio == 1.0; }

    /** The coefficient k of a one-pole follower, x += (target − x) × k: the same time
        constant in seconds. */
    float follower (float k) const noexcept
    {
        return isUnity() ? k : (float) (1.0 - std::pow (1.0 - (double) k, 1.0 / ratio));
    }

    /** A per-sample decay factor, x ×= d, or a one-pole's pole: the same decay time. */
    float decay (float d) const noexcept { return isUnity() ? d : (float) std::pow ((double) d, 1.0 / ratio); }

    /** A per-sample amount that adds up over time: a ramp's step, a slew limit, or the
        coefficient of a slow follower worked out on the per-sample path, where a power
        would cost too much (for k up to a few hundredths, k / ratio keeps its time to
        within k / 2). */
    float step (float amount) const noexcept { return amount * perSample; }

    /** The lower limit of a coefficient that is already worked out from a time: lowered
        above the tuned range so that it does not cut that time short, kept as written below it. */
    float lowerLimit (float limit) const noexcept { return perSample < 1.0f ? limit * perSample : limit; }

    /** A decay factor close to 1 worked out on the per-sample path: 1 − (1 − d) / ratio. */
    float slowDecay (float d) const noexcept { return isUnity() ? d : 1.0f - (1.0f - d) * perSample; }

private:
    double ratio = 1.0;
    float perSample = 1.0f;
};
