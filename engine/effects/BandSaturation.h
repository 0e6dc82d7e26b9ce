#pragma once

#include "engine/FastMath.h"
#include "engine/SampleRateScale.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** Three-band colouring saturation: two one-pole splits (about 160 Hz and 2.1 kHz) give
    low, mid and high bands, each saturated with its own drive and blended with the dry signal. */
struct BandSaturationCoefficients
{
    float low = 0.0f;
    float mid = 0.0f;
};

inline BandSaturationCoefficients makeBandSaturationCoefficients (double sampleRate) noexcept
{
    // The floors are lowered above 48 kHz, where they would otherwise raise the corners.
    const auto sr = (float) sampleRate;
    const SampleRateScale rate (sampleRate);
    return { juce::jlimit (rate.lowerLimit (0.0012f), 0.045f, 160.0f / sr),
             juce::jlimit (rate.lowerLimit (0.003f), 0.16f, 2100.0f / sr) };
}

/** One sample of one channel; low and mid are that channel's band states. */
inline float processBandSaturationSample (float x, float& low, float& mid, BandSaturationCoefficients k) noexcept
{
    low = low + (x - low) * k.low;
    mid = mid + (x - low - mid) * k.mid;
    const auto high = x - low - mid;
    // fastTanh: six a sample on the stereo output, where the library's tanhf cost more than the
    // band filters themselves.
    return 0.34f * (0.98f * fastTanh (1.12f * low) + 0.96f * fastTanh (1.34f * mid) + 0.84f * fastTanh (1.54f * high))
           + 0.66f * x;
}
