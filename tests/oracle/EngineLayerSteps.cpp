/*
 * Renders one sample of a voice's engine layers. It advances the wavetable, three-sine and detuned
 * phases stored in the SynthVoice, and it reads the sub phase without moving it. The four sources
 * plus h go into EngineSources. computeEngineWeights turns the mixes, the frame's modulators and
 * the voice's smoothed third envelope into weights, and blendEngineRecipes combines the sources by
 * the settings' modes. Every phase changes on each call, so the function must run exactly once per
 * voice per sample.
 */
#include "tests/oracle/EngineLayerSteps.h"

#include "engine/FastMath.h"
#include "engine/Phase.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/oscillators/MorphWavetables.h"

#include <cmath>

namespace
{
// Converts hertz to radians per sample as frequency times 2π over sampleRate: 441 Hz at 44100
// gives about 0.0628 rad per step.
inline void advanceByFrequency (double& phase, double frequency, double sampleRate) noexcept
{
    advancePhase (phase, frequency * (twoPi / sampleRate));
}

// Clamps the mode to 0..4, so a mode of 7 counts as 4 in the sub check below and -1 counts as 0.
inline int limitMode (int mode) noexcept
{
    return juce::jlimit (0, 4, mode);
}
} // namespace


float renderEngineLayers (SynthVoice& voice, const MacroSnapshot& s, const EngineLayerSettings& settings, double sampleRate,
                          float h, const ModulatorFrame& m, float motionSoft)
{
    // h fills the first slot and the other four start at zero, so a source left unset, such as the
    // sub when mode 1 is not 4, adds nothing.
    EngineSources<float> sources { h, 0.0f, 0.0f, 0.0f, 0.0f };

    // The two double-precision powers first: each is a long chain of dependent steps, and
    // started here it runs alongside the wavetable's work rather than stalling the sines.
    const auto threeSineRatio = exp2Rounded (
        (2.4f * voice.driftA + 14.0f * (s.tone - 0.5f) + (0.08f * motionSoft + 0.06f) * m.lfo3Out) / 12.0f);
    // The first exponent is divided by 12 (semitones) and this one by 1200 (cents). With tone 0.5
    // and both drifts and lfo3Out at 0, both ratios are 2^0 = 1.
    const auto detunedRatio = exp2Rounded (
        ((6.0f * motionSoft + 9.0f) * m.lfo3Out + 34.0f * (s.tone - 0.5f) + 18.0f * voice.driftB) / 1200.0f);

    // Wavetable source.
    {
        // Clamped to 0..1: aether 1 with depth and air at 0 gives 0.48 + 0.22 = 0.7.
        const auto level = clamp01 (0.48f * s.aether + 0.22f + 0.16f * s.depth + 0.08f * s.air);
        const auto morph = clamp01 ((0.08f * motionSoft + 0.14f) * m.lfo3Out + 0.62f * s.aether + 0.11f * m.lfo1Value * settings.lfo1Depth
                                    + 0.1f * voice.velocity * settings.velocityToFilter + 0.22f);
        // The pitch is a multiple of the voice frequency: tone 0.5 and air 0 give 0.68 times it,
        // before the semitone swing driven by lfo3Out.
        advanceByFrequency (voice.wavetablePhase,
                            (0.36f * s.tone + 0.5f + 0.24f * s.air) * voice.frequency
                                * std::exp2 ((0.1f * s.aether + 0.08f) * m.lfo3Out / 12.0f),
                            sampleRate);
        sources.wavetable = lookupMorphWavetable (voice.wavetablePhase, morph) * level * 0.24f;
    }

    // Three inharmonic sines.
    {
        const auto level = clamp01 (0.38f * s.tone + 0.16f + 0.16f * s.depth + 0.14f * settings.internalMotion1);
        // The two upper sines run near 1.507 and 2.273 times base, nudged by the drifts, so their
        // partials do not fall on harmonics.
        const auto base = voice.frequency * threeSineRatio;
        advanceByFrequency (voice.sinePhases[0], base, sampleRate);
        advanceByFrequency (voice.sinePhases[1], (0.022f * voice.driftA + 1.507f) * base, sampleRate);
        advanceByFrequency (voice.sinePhases[2], (0.028f * voice.driftB + 2.273f) * base, sampleRate);
        // Each double phase is narrowed to float before its sine. The partial weights sum to 1.04
        // before level and the 0.34 scale.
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

    // The weights come from the mixes, the frame's six modulators and the smoothed third envelope.
    const auto weights = computeEngineWeights (settings.mixes, engineWeightModulation (m), voice.env3Smoothed);
    // settings.modes is passed unclamped; limitMode guards only the sub check above.
    return blendEngineRecipes (settings.modes.data(), sources, weights);
}
