#pragma once

#include <array>

/** The fixed word and interval tables the preset generators draw from. Their order is
    part of every generated sound: an index drawn from a generator picks an entry here. */

// Factory presets: the bank (category) names, the name words by slot and by bank,
// and the oscillator 2 transpositions in semitones.
extern const std::array<const char*, 9> factoryBankNames;
extern const std::array<const char*, 11> factoryNamePrefixes;
extern const std::array<const char*, 9> factoryNameSuffixes;
extern const std::array<int, 4> coarseIntervals;

// Inspired presets: the names, the categories drawn (and then replaced by the style),
// and the category of each of the five styles.
extern const std::array<const char*, 15> inspiredPresetNames;
extern const std::array<const char*, 6> inspiredCategories;
extern const std::array<const char*, 5> inspireStyles;

// Evolved presets: the transpositions and unison counts an evolve step may jump to.
extern const std::array<int, 6> evolveCoarseIntervals;
extern const std::array<int, 3> evolveUnisonCounts;
