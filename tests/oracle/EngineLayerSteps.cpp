#include "tests/oracle/EngineLayerSteps.h"

#include "engine/FastMath.h"
#include "engine/Phase.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/oscillators/MorphWavetables.h"

#include <cmath>

namespace
{
inline void advanceByFrequency (double& phase, double frequency, double sampleRate) noexcept
{
    advancePhase (phase, frequency * (twoPi / sampleRate));
}

inline int limitMode (int mode) noexcept
{
    return juce::jlimit (0, 4, mode);
}
} // namespace


float engine1Recipe (int mode, const EngineSources& s) noexcept
{
    switch (limitMode (mode))
    {
        case 0:  return 0.9f * s.h;
        case 1:  return 1.05f * s.wavetable;
        case 2:  return 0.95f * s.threeSine;
        case 3:  return 0.92f * (0.45f * s.wavetable + s.detuned);
        default: return 0.38f * s.h + 0.52f * s.wavetable + 0.2f * s.threeSine;
    }
}

float engine2Recipe (int mode, const EngineSources& s) noexcept
{
    switch (limitMode (mode))
    {
        case 0:  return 0.72f * s.h;
        case 1:  return 1.1f * s.threeSine;
        case 2:  return 1.02f * (0.36f * s.detuned + 0.64f * s.threeSine);
        case 3:  return 0.82f * s.threeSine + 0.28f * s.wavetable;
        default: return 0.26f * s.sub + 0.72f * s.threeSine;
    }
}

float engine3Recipe (int mode, const EngineSources& s) noexcept
{
    switch (limitMode (mode))
    {
        case 0:  return 1.16f * s.detuned;
        case 1:  return 0.16f * s.wavetable + 0.56f * s.detuned;
        case 2:  return 0.32f * s.wavetable + 0.52f * s.detuned;
        case 3:  return 0.26f * s.threeSine + 0.48f * s.detuned;
        default: return 0.22f * s.wavetable + 0.44f * s.detuned + 0.18f * s.threeSine;
    }
}

EngineWeights computeEngineWeights (const std::array<float, 3>& mixes, const ModulatorFrame& m, float env3Smoothed) noexcept
{
    const auto e = clamp01 (env3Smoothed);
    EngineWeights w;
    w.w1 = clamp01 (0.03f * m.lfo1Value + mixes[0] + 0.08f * m.rnd1Out + 0.02f * e);
    w.w2 = clamp01 (0.03f * m.lfo2Value + mixes[1] + 0.072f * m.rnd2Out + 0.016f * e);
    w.w3 = clamp01 (0.03f * m.lfo3Out + mixes[2] + 0.072f * m.rnd3Out + 0.02f * e);
    return w;
}

float blendEngines (float e1, float e2, float e3, const EngineWeights& w) noexcept
{
    const auto n = juce::jmax (w.w1 + w.w2 + w.w3, 0.0001f);
    return (w.w1 / n) * e1 + (w.w2 / n) * e2 + (w.w3 / n) * e3;
}

float renderEngineLayers (SynthVoice& voice, const MacroSnapshot& s, const EngineLayerSettings& settings, double sampleRate,
                          float h, const ModulatorFrame& m, float motionSoft)
{
    EngineSources sources;
    sources.h = h;

    // The two double-precision powers first: each is a long chain of dependent steps, and
    // started here it runs alongside the wavetable's work rather than stalling the sines.
    const auto threeSineRatio = exp2Rounded (
        (2.4f * voice.driftA + 14.0f * (s.tone - 0.5f) + (0.08f * motionSoft + 0.06f) * m.lfo3Out) / 12.0f);
    const auto detunedRatio = exp2Rounded (
        ((6.0f * motionSoft + 9.0f) * m.lfo3Out + 34.0f * (s.tone - 0.5f) + 18.0f * voice.driftB) / 1200.0f);

    // Wavetable source.
    {
        const auto level = clamp01 (0.48f * s.aether + 0.22f + 0.16f * s.depth + 0.08f * s.air);
        const auto morph = clamp01 ((0.08f * motionSoft + 0.14f) * m.lfo3Out + 0.62f * s.aether + 0.11f * m.lfo1Value * settings.lfo1Depth
                                    + 0.1f * voice.velocity * settings.velocityToFilter + 0.22f);
        advanceByFrequency (voice.wavetablePhase,
                            (0.36f * s.tone + 0.5f + 0.24f * s.air) * voice.frequency
                                * std::exp2 ((0.1f * s.aether + 0.08f) * m.lfo3Out / 12.0f),
                            sampleRate);
        sources.wavetable = lookupMorphWavetable (voice.wavetablePhase, morph) * level * 0.24f;
    }

    // Three inharmonic sines.
    {
        const auto level = clamp01 (0.38f * s.tone + 0.16f + 0.16f * s.depth + 0.14f * settings.internalMotion1);
        const auto base = voice.frequency * threeSineRatio;
        advanceByFrequency (voice.sinePhases[0], base, sampleRate);
        advanceByFrequency (voice.sinePhases[1], (0.022f * voice.driftA + 1.507f) * base, sampleRate);
        advanceByFrequency (voice.sinePhases[2], (0.028f * voice.driftB + 2.273f) * base, sampleRate);
        sources.threeSine = (0.64f * std::sin ((float) voice.sinePhases[0]) + 0.24f * std::sin ((float) voice.sinePhases[1])
                             + 0.16f * std::sin ((float) voice.sinePhases[2]))
                            * level * 0.34f;
    }

    // Slightly detuned sine (offset in cents).
    {
        const auto level = clamp01 (0.2f * s.tone + 0.08f + 0.15f * s.air + 0.12f * settings.internalMotion2);
        advanceByFrequency (voice.detunedPhase, voice.frequency * detunedRatio, sampleRate);
        sources.detuned = std::sin ((float) voice.detunedPhase) * level * 0.22f;
    }

    // The sub layer owns this phase; the engines only read it.
    if (limitMode (settings.modes[1]) == 4)
        sources.sub = std::sin ((float) voice.subPhase);

    const auto weights = computeEngineWeights (settings.mixes, m, voice.env3Smoothed);
    return blendEngines (engine1Recipe (settings.modes[0], sources), engine2Recipe (settings.modes[1], sources),
                         engine3Recipe (settings.modes[2], sources), weights);
}
