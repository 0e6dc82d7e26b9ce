/*
 * Runs the processor-wide modulators: three shaped LFOs with one-pole smoothing, three random
 * glide modulators on their own xorshift streams, and per-block setup values derived from the
 * snapshot and the patch. prepare sets the sample rate that every tick divides by, and both
 * prepare and reset reseed the random streams from a counter and clear their outputs; only reset
 * also zeroes the LFO phases. computeModulatorSetup and computeSlowLfoSetting are read-only
 * calculations whose results the caller feeds back into tickRandomModulators and the per-sample
 * code.
 */
#include "engine/modulators/GlobalModulators.h"

#include "engine/Phase.h"
#include "engine/modulators/LfoShape.h"
#include "engine/modulators/UnitShaping.h"
#include "engine/noise/Xorshift.h"

#include <cmath>

namespace
{
/** One LFO step: the shape at the phase before the step, then a one-pole smoother with
    coefficient 1 / (sr × smoothingTime), kept between floor and 1. */
float tickLfo (double& phase, float& smoothed, double rate, int shape, double sampleRate,
               float smoothingTime, float floor) noexcept
{
    const auto value = lfoShape (phase, shape);
    // The shape is read before the phase moves, so the first tick after a reset reads phase 0.
    advancePhase (phase, rate * twoPi / sampleRate);

    // For example 48000 Hz and 0.006 s give 1/288 ≈ 0.0035; the floor only binds at sample rates
    // high enough to push 1/(sr·t) below it.
    const auto k = juce::jlimit (floor, 1.0f, 1.0f / ((float) sampleRate * smoothingTime));
    smoothed += (value - smoothed) * k;
    return smoothed;
}

/** A random modulator glides towards its target and draws a new one once it is close. */
void tickRandomModulator (juce::uint32& state, float& value, float& target, float rate) noexcept
{
    // After clearModulatorOutputs both value and target are 0, so the first tick draws a fresh
    // target at once.
    if (std::abs (target - value) < 0.02f)
        target = nextXorshiftBipolar (state);

    // The rate is the fraction of the remaining gap closed per tick.
    value += (target - value) * rate;
}
} // namespace

void GlobalModulators::prepare (double newSampleRate, juce::uint32 seedCounter) noexcept
{
    sampleRate = newSampleRate;
    rateScale = SampleRateScale (sampleRate);
    restartRandomModulators (seedCounter);
}

void GlobalModulators::reset (juce::uint32 seedCounter) noexcept
{
    lfo1Phase = lfo2Phase = lfo3Phase = slowLfoPhase = 0.0;
    restartRandomModulators (seedCounter);
}

void GlobalModulators::restartRandomModulators (juce::uint32 seedCounter) noexcept
{
    clearModulatorOutputs();
    // Each stream combines the shared counter with its modulator's own seed constant.
    rnd1State = seedFromCounter (seedCounter, rnd1Seed);
    rnd2State = seedFromCounter (seedCounter, rnd2Seed);
    rnd3State = seedFromCounter (seedCounter, rnd3Seed);
}

void GlobalModulators::clearModulatorOutputs() noexcept
{
    rnd1Value = rnd2Value = rnd3Value = 0.0f;
    rnd1Target = rnd2Target = rnd3Target = 0.0f;
    lfo1Smoothed = lfo2Smoothed = lfo3Smoothed = 0.0f;
}

float GlobalModulators::tickLfo1 (const PresetRecord& patch) noexcept
{
    return tickLfo (lfo1Phase, lfo1Smoothed, (double) patch.lfo1Rate, patch.lfo1Shape, sampleRate, 0.006f, 0.0002f);
}

float GlobalModulators::tickLfo2 (const PresetRecord& patch) noexcept
{
    return tickLfo (lfo2Phase, lfo2Smoothed, (double) patch.lfo2Rate, patch.lfo2Shape, sampleRate, 0.008f, 0.0002f);
}

float GlobalModulators::tickLfo3 (const PresetRecord& patch) noexcept
{
    // Only the third LFO's rate is clamped, to 0.001..20 Hz.
    const auto rate = juce::jlimit (0.001f, 20.0f, patch.lfo3Rate);
    return tickLfo (lfo3Phase, lfo3Smoothed, (double) rate, patch.lfo3Shape, sampleRate, 0.0035f, 0.0005f);
}

GlobalModulators::SlowLfoSetting GlobalModulators::computeSlowLfoSetting (const MacroSnapshot& snapshot, float motionSoft,
                                                                          float driftSoft) noexcept
{
    // The orvast mode builds both values from the modulated macros with no constant term, so they
    // reach 0 when motion, drift and infinite are all off.
    if (snapshot.orvastMode)
        return {0.055f * snapshot.motionMod + 0.11f * snapshot.driftMod + (snapshot.infinite ? 0.08f : 0.0f),
                0.1f * snapshot.motionMod + 0.18f * snapshot.driftMod + (snapshot.infinite ? 0.16f : 0.0f)};

    return {0.065f * driftSoft + 0.014f + 0.02f * motionSoft + (snapshot.infinite ? 0.05f : 0.0f),
            0.1f * driftSoft + 0.03f + 0.04f * motionSoft + (snapshot.infinite ? 0.1f : 0.0f)};
}

void GlobalModulators::tickRandomModulators (float k1, float k2, float k3) noexcept
{
    tickRandomModulator (rnd1State, rnd1Value, rnd1Target, k1);
    tickRandomModulator (rnd2State, rnd2Value, rnd2Target, k2);
    tickRandomModulator (rnd3State, rnd3Value, rnd3Target, k3);
}

ModulatorSetup GlobalModulators::computeModulatorSetup (const MacroSnapshot& snapshot,
                                                        const PresetRecord& patch) const noexcept
{
    const auto sr = (float) sampleRate;

    ModulatorSetup setup;

    const auto m = snapshot.motion;
    // Motion above 0.45 rises at a fifth of the rate: 1.0 becomes 0.45 + 0.55 × 0.2 = 0.56; drift
    // above 0.55 at 0.4, so 1.0 becomes 0.73.
    setup.motionSoft = m <= 0.45f ? m : 0.45f + (m - 0.45f) * 0.2f;

    const auto d = snapshot.drift;
    setup.driftSoft = d <= 0.55f ? d : 0.55f + (d - 0.55f) * 0.4f;

    setup.rnd1Rate = rateScale.step (juce::jlimit (0.001f, 1.0f, patch.rnd1Rate) * 0.0018f + 0.00009f);
    setup.rnd2Rate = rateScale.step (juce::jlimit (0.001f, 1.0f, patch.rnd2Rate) * 0.0014f + 0.00007f);
    setup.rnd3Rate = rateScale.step (juce::jlimit (0.001f, 1.0f, patch.rnd3Rate) * 0.001f + 0.00005f);

    setup.rnd1Depth = clamp01 (patch.rnd1Depth);
    setup.rnd2Depth = clamp01 (patch.rnd2Depth);
    setup.rnd3Depth = clamp01 (patch.rnd3Depth);

    // The follower time runs from 0.18 s at env2Rate 1 to 2.38 s at env2Rate 0 with no drift (3.58
    // s at full drift); env3 spans 0.3 s to 3.7 s.
    setup.env2FollowerRate = juce::jlimit (0.000001f, 1.0f,
                                           1.0f / (((1.0f - patch.env2Rate) * (1.2f * snapshot.drift + 2.2f) + 0.18f) * sr));
    setup.env3FollowerRate = juce::jlimit (0.000001f, 1.0f,
                                           1.0f / (sr * ((1.0f - patch.env3Rate) * 3.4f + 0.3f)));

    // Stays at or above 0.55 when the depth is 0, with at most 0.12 added by internal motion.
    setup.lfo3Level = 0.45f * patch.lfo3Depth + 0.55f + 0.12f * clamp01 (patch.internalMotion3);
    return setup;
}
