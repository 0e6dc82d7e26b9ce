#pragma once

#include "engine/modulators/GlobalModulators.h"

/** The slow LFO advanced by one sample: its output. */
float tickSlowLfo (GlobalModulators& modulators, const MacroSnapshot& snapshot, float motionSoft,
                   float driftSoft) noexcept;

/** Every global modulator advanced by one sample (LFO1, LFO2, slow LFO, LFO3, RND1-3): the
    outputs the voices read. */
ModulatorFrame tickModulators (GlobalModulators& modulators, const MacroSnapshot& snapshot, const ModulatorSetup& setup,
                               const PresetRecord& patch) noexcept;
