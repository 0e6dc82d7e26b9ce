/*
 * Mutes the output for a moment and then fades it back in whenever the Orvast mode flips between
 * blocks. followMode must run before applyModeChangeMuteAndFade in each block: it arms the mute
 * length and drops fadeGain to zero, and the apply step then spends both across as many blocks as
 * needed. After reset, the first mode seen is only recorded, so it never triggers a fade.
 */
#include "engine/output/ModeChangeFade.h"

#include <algorithm>

void ModeChangeFade::reset() noexcept
{
    modeSeen = false;
    muteSamplesRemaining = 0;
    fadeGain = 1.0f;
}

bool ModeChangeFade::followMode (bool orvastMode) noexcept
{
    if (! modeSeen)
    {
        lastOrvastMode = orvastMode;
        modeSeen = true;
        return false;
    }

    if (orvastMode == lastOrvastMode)
        return false;

    lastOrvastMode = orvastMode;
    // At least 64 samples, otherwise 12 ms; at 44100 Hz that gives max (64, 529) = 529 samples.
    muteSamplesRemaining = std::max (64, (int) (sampleRate * 0.012));
    fadeGain = 0.0f;
    return true;
}

void ModeChangeFade::applyModeChangeMuteAndFade (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto c = buffer.getNumChannels();

    if (n <= 0 || c <= 0)
        return;

    auto z = 0;

    if (muteSamplesRemaining >= 1)
    {
        z = std::min (n, muteSamplesRemaining);
        buffer.clear (0, z);
        muteSamplesRemaining -= z;
    }

    // The fade stops once the gain is within 1e-4 of unity, so blocks with no pending change pass
    // through untouched.
    if (z < n && fadeGain < 0.9999f)
    {
        const auto g0 = fadeGain;
        const auto m = n - z;
        const auto step = juce::jlimit (0.000001f, 1.0f, 1.0f / ((float) sampleRate * 0.04f));
        // The step reaches full gain after 40 ms, which is 1764 samples at 44100 Hz. A 512-sample
        // ramp that starts at 0 ends at about 0.29.
        const auto g1 = juce::jlimit (0.0f, 1.0f, g0 + (float) m * step);
        const auto slope = (g1 - g0) / (float) m;

        for (int ch = 0; ch < c; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch, z);

            for (int i = 0; i < m; ++i)
                samples[i] *= g0 + (float) i * slope;
        }

        fadeGain = g1;
    }
}
