#pragma once

#include <juce_core/juce_core.h>

#include "engine/PresetRecord.h"
#include "engine/SampleRateScale.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/modulators/ModulatorValues.h"

/** The modulators every voice shares: LFO1 to LFO3, the slow LFO and the random
    modulators RND1 to RND3, advanced once per output sample. */
class GlobalModulators
{
public:
    /** The outputs fall to 0 and the random modulators are seeded from the counter; the
        phases run on from where they were. */
    void prepare (double newSampleRate, juce::uint32 seedCounter) noexcept;
    /** Every phase and output back to 0, the random modulators seeded from the counter. */
    void reset (juce::uint32 seedCounter) noexcept;
    /** The smoothed LFO outputs and the random modulators' values and targets to 0. */
    void clearModulatorOutputs() noexcept;

    /** The per-stretch modulator settings: soft motion and drift, RND rates and depths,
        the gate-follower rates and LFO3's output level. */
    ModulatorSetup computeModulatorSetup (const MacroSnapshot& snapshot, const PresetRecord& patch) const noexcept;

    float tickLfo1 (const PresetRecord& patch) noexcept;
    float tickLfo2 (const PresetRecord& patch) noexcept;
    float tickLfo3 (const PresetRecord& patch) noexcept;

    /** The slow LFO's rate in Hz and depth: fixed for a stretch. */
    struct SlowLfoSetting
    {
        float rate, depth;
    };

    static SlowLfoSetting computeSlowLfoSetting (const MacroSnapshot& snapshot, float motionSoft,
                                                 float driftSoft) noexcept;
    void tickRandomModulators (float k1, float k2, float k3) noexcept;

    double sampleRate = 44100.0;
    SampleRateScale rateScale; // the random modulators' glide rates at sampleRate

    double lfo1Phase = 0.0, lfo2Phase = 0.0, lfo3Phase = 0.0, slowLfoPhase = 0.0;
    float lfo1Smoothed = 0.0f, lfo2Smoothed = 0.0f, lfo3Smoothed = 0.0f;
    juce::uint32 rnd1State = rnd1Seed, rnd2State = rnd2Seed, rnd3State = rnd3Seed;
    float rnd1Value = 0.0f, rnd2Value = 0.0f, rnd3Value = 0.0f;
    float rnd1Target = 0.0f, rnd2Target = 0.0f, rnd3Target = 0.0f;

    static constexpr juce::uint32 rnd1Seed = 0x1F2E3D4Cu;
    static constexpr juce::uint32 rnd2Seed = 0x5A697887u;
    static constexpr juce::uint32 rnd3Seed = 0x1234ABCDu;

private:
    /** The outputs to 0 and the random modulators seeded from the counter. */
    void restartRandomModulators (juce::uint32 seedCounter) noexcept;
};
