/*
 * Advances the global modulators by one sample in a fixed order: LFO1, LFO2, the slow LFO, LFO3,
 * then the random modulators. It collects their outputs into a ModulatorFrame and applies the
 * setup's levels and depths there, leaving the stored modulator values unscaled.
 */
#include "tests/oracle/GlobalModulatorSteps.h"

#include "engine/Phase.h"

#include <cmath>

float tickSlowLfo (GlobalModulators& m, const MacroSnapshot& snapshot, float motionSoft, float driftSoft) noexcept
{
    const auto [rate, depth] = GlobalModulators::computeSlowLfoSetting (snapshot, motionSoft, driftSoft);
    // The rate in hertz becomes radians per sample using the modulators' own sample rate.
    advancePhase (m.slowLfoPhase, (double) rate * twoPi / m.sampleRate);

    // Two sines at an irrational ratio, so the movement never quite repeats.
    const auto x = 0.32 * std::sin (0.37 * m.slowLfoPhase + 1.4) + 0.68 * std::sin (m.slowLfoPhase);
    // The two weights sum to 1, so x stays within ±1 before depth scales it.
    return (float) x * depth;
}

ModulatorFrame tickModulators (GlobalModulators& m, const MacroSnapshot& snapshot, const ModulatorSetup& setup,
                               const PresetRecord& patch) noexcept
{
    ModulatorFrame frame;
    frame.lfo1Value = m.tickLfo1 (patch);
    frame.lfo2Value = m.tickLfo2 (patch);
    frame.slowLfoOut = tickSlowLfo (m, snapshot, setup.motionSoft, setup.driftSoft);
    // This is the phase after this sample's advance.
    frame.slowLfoPhase = m.slowLfoPhase;
    m.tickLfo3 (patch);
    m.tickRandomModulators (setup.rnd1Rate, setup.rnd2Rate, setup.rnd3Rate);

    // LFO3's output is taken from lfo3Smoothed after the tick, not from a return value.
    frame.lfo3Out = setup.lfo3Level * m.lfo3Smoothed;
    frame.rnd1Out = m.rnd1Value * setup.rnd1Depth;
    frame.rnd2Out = m.rnd2Value * setup.rnd2Depth;
    frame.rnd3Out = m.rnd3Value * setup.rnd3Depth;
    return frame;
}
