/*
 * Adds randomly timed glints to the stereo sum, one sample per call. A countdown sets when the
 * next decision happens. Each decision draws from the private xorshift stream to choose the next
 * wait and, sometimes, a new glint's pitch, phase, level and pan. The level eases toward a
 * decaying target, and the oscillator runs only while the level or the output is audible.
 */
#include "engine/output/Sparkle.h"

#include "engine/Phase.h"
#include "engine/noise/Xorshift.h"
#include "engine/oscillators/WaveShapes.h"

#include <cmath>

void Sparkle::reset (juce::uint32 seedCounter) noexcept
{
    silence();
    sparkleState = seedFromCounter (seedCounter, sparkleSeed);
}

void Sparkle::silence() noexcept
{
    sparklePhase = sparkleIncrement = 0.0;
    sparkleLevel = sparkleLevelTarget = sparkleOut = sparklePan = 0.0f;
    sparkleCountdown = 0;
}

void Sparkle::renderSparkle (float& left, float& right, const MacroSnapshot& snapshot, bool anySounding,
                             float slowLfoOut) noexcept
{
    if (! anySounding)
    {
        // Silence cuts the glint at once and holds the next decision off for 0.1 s.
        sparkleLevel = 0.0f;
        sparkleLevelTarget = 0.0f;
        sparkleOut *= rates.sparkleSilentDecay;
        // jmax keeps a longer wait that is already pending from being cut short.
        sparkleCountdown = juce::jmax (sparkleCountdown, (int) (0.1 * sampleRate));
        return;
    }

    const auto amount = snapshot.sparkle;

    if (amount <= 0.001f)
        return;

    auto decide = true;

    if (sparkleCountdown > 0)
    {
        --sparkleCountdown;
        // A decision is made on the sample where the countdown hits zero, or at once when it was
        // already zero.
        decide = sparkleCountdown == 0;
    }

    if (decide)
    {
        const auto r = std::abs (nextXorshiftBipolar (sparkleState));
        const auto s3 = amount * amount * amount;
        const auto a = 3.6f - 1.2f * amount;
        const auto density = 1.8f * s3 * snapshot.motion + 10.0f * s3 + 0.1f + 1.2f * s3 * snapshot.drift;
        // With amount 1, and motion and drift at 0: s3 = 1, a = 2.4 and density = 10.1. The wait
        // is then 4366 × (2.4 − 1.78 r) samples at 44100 Hz, which runs from 10479 samples at r =
        // 0 down to 2707 at r = 1, with a floor of 64.
        sparkleCountdown = juce::jmax (64, (int) ((sampleRate / density) * ((0.62f - a) * r + a)));

        // With amount 1, any r above 0.34 starts a glint; a small amount needs r above about 0.76.
        if (r > 0.76f - 0.42f * s3)
        {
            // The frequency runs from 1900 Hz up to 6100 + 2800 × air Hz, converted to radians per
            // sample.
            sparkleIncrement = (std::abs (nextXorshiftBipolar (sparkleState)) * (2800.0f * snapshot.air + 4200.0f) + 1900.0f) * twoPi / sampleRate;
            sparklePhase = std::abs (nextXorshiftBipolar (sparkleState)) * twoPi;
            sparkleLevelTarget = juce::jlimit (0.0f, 0.11f, (0.08f * std::abs (nextXorshiftBipolar (sparkleState)) + 0.04f) * amount);
            sparklePan = nextXorshiftBipolar (sparkleState) * (0.68f * snapshot.width + 0.3f);
        }
    }

    sparkleLevel += (sparkleLevelTarget - sparkleLevel) * rates.sparkleLevelSmoothing;
    sparkleLevelTarget *=
        rates.scale.slowDecay (juce::jlimit (0.987f, 0.9996f, 0.003f * snapshot.space + 0.994f + 0.002f * amount));

    // Below this floor, the oscillator and its noise draws are skipped.
    if (sparkleLevel > 0.00001f || sparkleOut > 0.00001f)
    {
        advancePhase (sparklePhase, (0.01f * slowLfoOut + 1.0f) * sparkleIncrement);
        const auto n = nextXorshiftBipolar (sparkleState) * rates.noiseGain;

        const auto p = sparklePhase;
        const auto q = 0.503 * p + 1.1;
        const auto s = 0.1f * softSawShape (q) + 0.18f * std::sin ((float) (2.013 * p + 0.7)) + 0.72f * std::sin ((float) p) + 0.06f * n;

        sparkleOut += (0.42f * s * sparkleLevel - sparkleOut) * rates.sparkleOutSmoothing;
        // Equal-power pan: a pan of 0 puts about 0.707 on each side.
        left += std::sqrt ((1.0f - sparklePan) * 0.5f) * sparkleOut;
        right += std::sqrt ((1.0f + sparklePan) * 0.5f) * sparkleOut;

        sparkleOut *= rates.sparkleOutDecay;
        sparkleLevel *=
            rates.scale.slowDecay (juce::jlimit (0.986f, 0.9995f, 0.003f * snapshot.space + 0.992f + 0.002f * amount));
    }
}
