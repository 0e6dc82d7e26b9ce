#pragma once

#include "engine/PresetRecord.h"

/** The inspired and evolved generators as pure functions of their seed, running number
    and generator, so that the processor's buttons and the tests share one road. */

/** The 64-bit seed of an inspired preset: the high-resolution millisecond counter,
    truncated toward zero, XOR a 32-bit system draw (as unsigned) in the upper half. */
juce::int64 makeInspiredSeed (double hiResMilliseconds, int systemDraw) noexcept;

/** A complete new sound from a seed, named with the given running number. */
PresetRecord generateInspiredPreset (juce::int64 seed, int presetNumber);

/** The captured sound moved a small random step, within limits that depend on the mode. */
PresetRecord evolvePreset (const PresetRecord& captured, int presetNumber, bool orvastMode, juce::Random& random);
