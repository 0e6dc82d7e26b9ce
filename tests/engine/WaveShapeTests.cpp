/*
 * Checks the oscillator wave shapes and the morph wavetables. Shape values at chosen phases come
 * from the wave formulas worked out in double precision. oscillatorShape is checked on how it
 * picks a shape by number, including numbers outside 0..4. The tables are checked for peak
 * normalisation, sample entries, one shared build, and interpolated, wrapping, cross-faded reads.
 * entryRead and phaseOfEntry rebuild a table read by hand, so lookupMorphWavetable can be checked
 * against the raw entries.
 */
#include <gtest/gtest.h>

#include "engine/oscillators/MorphWavetables.h"
#include "engine/oscillators/WaveShapes.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
// Absolute bound for the shape values.
constexpr float tolerance = 2.0e-5f;

struct ShapeCase
{
    const char* what;
    float actual;
    float expected;
};

// Expected values worked out from the wave formulas in double precision.
TEST (WaveShapes, ValuesAtChosenPhases)
{
    // Includes a negative phase, the triangle's symmetry about 0 and its repeat one cycle on, and
    // the pulse and morph factors at their ends.
    const ShapeCase cases[] = {
        { "soft saw at pi/2", softSawShape (pi / 2.0), 0.5266667f },
        { "soft saw at 1", softSawShape (1.0), 0.5857752f },
        { "soft saw at -2 (negative start phase)", softSawShape (-2.0), -0.4464080f },
        { "soft saw at 0", softSawShape (0.0), 0.0f },
        { "triangle at 0", triangleShape (0.0), -1.0f },
        { "triangle at pi", triangleShape (pi), 1.0f },
        { "triangle at 3pi/2", triangleShape (1.5 * pi), 0.0f },
        { "triangle at 1", triangleShape (1.0), -0.3633802f },
        { "triangle is even around 0", triangleShape (-1.0), -0.3633802f },
        { "triangle one cycle on", triangleShape (2.0 * pi + pi), 1.0f },
        { "pulse at 0, width 0.5", pulseShape (0.0, 0.5f), -0.6131790f },
        { "pulse at pi/2, width 0", pulseShape (pi / 2.0, 0.0f), 0.7556515f },
        { "pulse at 1, width 0.3", pulseShape (1.0, 0.3f), 0.6441613f },
        { "morph at 0, factors 0", morphShape (0.0, 0.0f, 0.0f, 0.0f, MorphPulseShift (0.0f)), -0.2362512f },
        { "morph at 1", morphShape (1.0, 0.5f, 0.4f, 0.3f, MorphPulseShift (0.4f)), 0.4344705f },
        { "morph at 4, factors saturated", morphShape (4.0, 1.0f, 1.0f, 1.0f, MorphPulseShift (1.0f)), -0.3223639f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.actual, c.expected, tolerance) << c.what;
}

TEST (WaveShapes, OscillatorShapeSelectsByNumber)
{
    const float a = 0.6f, b = 0.3f, c = 0.8f;
    // The three factors are passed unchanged to every shape. Shape numbers below 0 select morph
    // and numbers above 4 select the blend.
    const ShapeCase cases[] = {
        { "shape 0: morph", oscillatorShape (0, 1.0, a, b, c), 0.4636298f },
        { "negative shape: morph", oscillatorShape (-3, 1.0, a, b, c), 0.4636298f },
        { "shape 1: soft saw, brightness gain", oscillatorShape (1, 1.0, a, b, c), 0.5600011f },
        { "shape 2: triangle, warmth gain", oscillatorShape (2, 1.0, a, b, c), -0.3219549f },
        { "shape 3: pulse, warmth width, edge gain", oscillatorShape (3, 1.0, a, b, c), 0.5534427f },
        { "shape 4: blend", oscillatorShape (4, 1.0, a, b, c), 0.5865386f },
        { "shape above 4: blend", oscillatorShape (9, 1.0, a, b, c), 0.5865386f },
        { "blend at 0", oscillatorShape (4, 0.0, a, b, c), std::tanh (-0.16f) },
    };

    for (const auto& test : cases)
        EXPECT_NEAR (test.actual, test.expected, tolerance) << test.what;
}

TEST (MorphWavetables, EveryTableIsNormalisedToAPeakOfExactlyOne)
{
    const auto& tables = getMorphWavetables();

    for (size_t k = 0; k < tables.size(); ++k)
    {
        float peak = 0.0f;
        for (auto value : tables[k])
            peak = std::max (peak, std::abs (value));

        // Exact equality: normalisation must land the largest magnitude on 1.0f itself.
        EXPECT_EQ (peak, 1.0f) << "table " << k;
    }
}

TEST (MorphWavetables, TableEntriesFollowTheirFormulas)
{
    struct EntryCase
    {
        int table;
        int index;
        float expected;
    };

    const EntryCase cases[] = {
        { 0, 0, 0.0f },        { 0, 32, 0.940266f },  { 0, 64, 0.860409f },  { 0, 200, -0.935383f },
        { 0, 255, -0.04f },    { 1, 0, -0.255272f },  { 1, 64, 0.900045f },  { 1, 200, -0.503554f },
        { 2, 0, -0.239779f },  { 2, 100, 0.989795f }, { 2, 255, -0.372977f }, { 3, 0, -0.120387f },
        { 3, 64, 0.854494f },  { 3, 100, -0.066757f }, { 3, 200, -0.767394f },
    };

    const auto& tables = getMorphWavetables();
    for (const auto& c : cases)
        EXPECT_NEAR (tables[(size_t) c.table][(size_t) c.index], c.expected, 2.0e-5f)
            << "table " << c.table << " entry " << c.index;
}

TEST (MorphWavetables, SharedTablesEqualAFreshBuild)
{
    // The shared tables equal a fresh build, and every call returns the same object.
    EXPECT_EQ (getMorphWavetables(), buildMorphWavetables());
    EXPECT_EQ (&getMorphWavetables(), &getMorphWavetables());
}

// Entry position to phase: 64 maps to pi/2 and 256 to a full cycle.
double phaseOfEntry (double x)
{
    return juce::MathConstants<double>::twoPi * x / 256.0;
}

/** Table t read by the formula at entry position x (0 up to 256): linear between entries,
    from the last entry to the first. */
float entryRead (const Wavetable& t, double x)
{
    // x must not be negative, since its floor is cast to size_t. The modulo makes 255.5
    // interpolate halfway from entry 255 to entry 0.
    const auto i = (size_t) std::floor (x);
    const auto fraction = (float) (x - std::floor (x));
    return t[i % 256] + (t[(i + 1) % 256] - t[i % 256]) * fraction;
}

TEST (MorphWavetables, ReadsInterpolateAndWrap)
{
    // Morph 1/3 reads table 1 alone.
    const auto& t = getMorphWavetables()[1];
    const auto read = [] (double phase) { return lookupMorphWavetable (phase, 1.0f / 3.0f); };

    EXPECT_NEAR (read (phaseOfEntry (10.0)), t[10], 1.0e-6f);
    EXPECT_NEAR (read (phaseOfEntry (10.25)), t[10] + (t[11] - t[10]) * 0.25f, 1.0e-6f);
    EXPECT_NEAR (read (phaseOfEntry (255.5)), 0.5f * (t[255] + t[0]), 1.0e-6f) << "between the last entry and the first";
    // Shifting the phase by a whole cycle either way reads the same value.
    EXPECT_NEAR (read (phaseOfEntry (10.25) + juce::MathConstants<double>::twoPi), read (phaseOfEntry (10.25)), 1.0e-6f);
    EXPECT_NEAR (read (phaseOfEntry (10.25) - juce::MathConstants<double>::twoPi), read (phaseOfEntry (10.25)), 1.0e-6f)
        << "negative phases read the same cycle";
    // 100.4 / 256 cycles is the same point as entry 100.4.
    EXPECT_NEAR (lookupMorphBlendAtCycles (morphBlend (1.0f / 3.0f), 100.4 / 256.0), entryRead (t, 100.4), 1.0e-6f)
        << "a position in cycles reads as the phase of as many cycles";
}

TEST (MorphWavetables, MorphPositionsSelectAndCrossFadeTables)
{
    const auto& tables = getMorphWavetables();
    // Entry 100.4 lies between entries 100 and 101, so every check exercises interpolation.
    const auto phase = phaseOfEntry (100.4);
    auto read = [&tables] (int k) { return entryRead (tables[(size_t) k], 100.4); };

    struct MorphCase
    {
        float morph;
        float expected;
        const char* what;
    };

    // Tables 0 to 3 sit at morph 0, 1/3, 2/3 and 1, with linear fades between neighbours. Morph
    // values outside 0..1 read the end tables, and 0.5 is halfway between tables 1 and 2.
    const MorphCase cases[] = {
        { 0.0f, read (0), "morph 0 reads table 0" },
        { -0.5f, read (0), "below 0 reads table 0" },
        { 1.0f / 3.0f, read (1), "one third reads table 1" },
        { 2.0f / 3.0f, read (2), "two thirds read table 2" },
        { 0.5f, 0.5f * (read (1) + read (2)), "a half is the average of tables 1 and 2" },
        { 1.0f, read (3), "morph 1 reads table 3 alone" },
        { 4.0f, read (3), "above 1 reads table 3" },
        { 1.0f / 6.0f, 0.5f * (read (0) + read (1)), "a sixth sits between tables 0 and 1" },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (lookupMorphWavetable (phase, c.morph), c.expected, 1.0e-5f) << c.what;
}
} // namespace
