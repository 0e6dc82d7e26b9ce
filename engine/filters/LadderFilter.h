#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

#include "engine/FastMath.h"
#include "engine/voice/SynthVoice.h"

/** One sample of the four-stage saturating ladder low-pass.

    Each stage follows the saturated output of the one before it; the feedback from the
    last stage, up to 3.2 at resonance 2, gives the resonant peak. The cutoff is kept to
    20..19500 Hz and the resonance to 0.01..2 (0.01 meaning no feedback).
*/
inline float processLadder (std::array<float, 4>& stages, float x, float cutoff, float resonance,
                            float sampleRate) noexcept
{
    const auto fc = juce::jlimit (20.0f, 19500.0f, cutoff);
    const auto g = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * 1.08f * fc / sampleRate);

    const auto r = juce::jlimit (0.01f, 2.0f, resonance);
    const auto k = 3.2f * std::pow ((r - 0.01f) / 1.99f, 1.15f);

    auto saturate = [] (float v) { return fastTanh (1.04f * v); };

    auto& [s1, s2, s3, s4] = stages;
    const auto u = fastTanh (1.18f * (x - k * s4));

    s1 = s1 + g * (u - saturate (s1));
    s2 = s2 + g * (saturate (s1) - saturate (s2));
    s3 = s3 + g * (saturate (s2) - saturate (s3));
    s4 = s4 + g * (saturate (s3) - saturate (s4));

    return fastTanh (0.96f * s4);
}

/** The ladder on a voice's own stages. */
inline float processLadderFilter (SynthVoice& voice, float input, float cutoffHz, float resonanceAmount,
                                  double sampleRate) noexcept
{
    return processLadder (voice.ladderStages, input, cutoffHz, resonanceAmount, (float) sampleRate);
}
