#pragma once

#include "engine/PresetRecord.h"

/** The factory generator: pure functions of their arguments, no processor state. */

/** LFO 2 of a generated preset (factory or inspired): on by a chance draw, then its rate and depth. */
void drawSecondLfo (PresetRecord& record, juce::Random& random);

/** The settings every generated preset (factory or inspired) fixes before its first draw. */
void setFixedGeneratedSettings (PresetRecord& record);

/** Builds one complete record from a generator constructed from seed. */
PresetRecord generateFactoryPreset (juce::int64 seed, const juce::String& name, const juce::String& category);

/** Draws the 17 settings without a host parameter (auraCharacter to voiceVariation), each
    shaped by the record's current macros: exactly 17 draws. */
void randomiseHiddenSettings (PresetRecord& record, juce::Random& random);

/** The bank's own draws, then the normalisation every factory preset ends with. A name that
    matches no bank draws nothing. */
void applyBankCharacter (PresetRecord& record, const juce::String& bankName, juce::Random& random);

/** Seed of the factory preset in bank b, slot i. */
juce::int64 factoryPresetSeed (int bank, int slot) noexcept;

/** Seed of the generator the bank step of a preset draws from. */
juce::int64 factoryBankSeed (juce::int64 presetSeed) noexcept;
