/*
 * Defines the word and interval tables the preset generators index into. Each array's size is
 * fixed in its declaration, so adding an entry means changing the header too. Reordering entries
 * changes which word or interval a drawn index picks.
 */
#include "presets/WordTables.h"

const std::array<const char*, 9> factoryBankNames {
    "Foundations", "Warm Bloom", "Air Motion", "Slow Drift", "Wide Field",
    "Harmonic Glass", "Organic Grain", "Deep Night", "Pulse Memory"
};

const std::array<const char*, 11> factoryNamePrefixes {
    "Aurora", "Velvet", "Solar", "Lunar", "Cloud", "Tidal",
    "Prism", "Echo", "Silent", "Nocturne", "Halo"
};

const std::array<const char*, 9> factoryNameSuffixes {
    "Bloom", "Current", "Canopy", "Horizon", "Drift", "Chorus", "Contour", "Veil", "Circuit"
};

// Semitones: -12 is an octave down, 7 a fifth up.
const std::array<int, 4> coarseIntervals { -12, 0, 7, 12 };

const std::array<const char*, 15> inspiredPresetNames {
    "Warm Sky", "Slow Aurora", "Velvet Cloud", "Blue Distance", "Soft Cathedral",
    "Moon Wash", "Wide Memory", "Dream Voltage", "Silent Lake", "Chorus Veil",
    "Glass Horizon", "Deep Bloom", "Pastel Motion", "Open Air", "Floating Chord"
};

const std::array<const char*, 6> inspiredCategories {
    "Warm Pads", "Deep Pads", "Cinematic", "Air Pads", "Wide Pads", "Motion Pads"
};

const std::array<const char*, 5> inspireStyles {
    "Warm Pads", "Motion Pads", "Air Pads", "Deep Pads", "Cinematic"
};

const std::array<int, 6> evolveCoarseIntervals { -24, -12, -7, 0, 7, 12 };

// An evolve step picks one of these voice counts by index.
const std::array<int, 3> evolveUnisonCounts { 4, 6, 8 };
