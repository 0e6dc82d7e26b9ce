#include <gtest/gtest.h>

#include "engine/FastMath.h"
#include "engine/Phase.h"
#include "engine/noise/Xorshift.h"
#include "engine/oscillators/MorphWavetables.h"
#include "engine/oscillators/WaveShapes.h"
#include "tests/kernels/KernelProbes.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

/*  The pieces the lane kernels share with plain floats and doubles (the phase wrap, the
    xorshift draw, 2^x in double, the soft waves), each one template: every path's instantiation,
    reached through its probes, against the float (or double) instantiation, bit for bit,
    over inputs that cross every branch, and against its formula where that is short. Bit for
    bit because each is the same operations in the same order on every width; where a piece
    feeds a decision (a wrap, a draw, a phase step) nothing less would do, and for the waves a
    width that differed would have been given another operation. */

namespace
{
static_assert (twoPi == juce::MathConstants<double>::twoPi);

struct Inputs
{
    std::vector<double> doubles, increments;
    std::vector<float> x;
    std::vector<std::uint32_t> states;
};

struct Outputs
{
    std::vector<float> out;
    std::vector<double> doubleOut;
    std::vector<std::uint32_t> states;
};

struct PieceCase
{
    const char* name;
    LanePieceJob job;                                                // the piece and its factors
    std::function<void (Inputs&)> makeInputs;                        // doubles and x (and states)
    std::function<void (const Inputs&, size_t, Outputs&)> reference; // the float instantiation at i
    std::function<double (const Inputs&, size_t)> formula;           // the value at i, or null
    double formulaTolerance;
};

/** count values from low to high, both ends included. */
std::vector<double> spread (double low, double high, int count)
{
    std::vector<double> values ((size_t) count);

    for (int i = 0; i < count; ++i)
        values[(size_t) i] = low + (high - low) * (double) i / (double) (count - 1);

    return values;
}

/** The same length as n, from low to high, in an order unrelated to the first inputs'. */
std::vector<float> scattered (float low, float high, size_t n)
{
    std::vector<float> values (n);
    juce::Random random (7);

    for (auto& value : values)
        value = low + (high - low) * random.nextFloat();

    return values;
}

Inputs phasesAndWidths (double low, double high, float xLow, float xHigh)
{
    Inputs in;
    in.doubles = spread (low, high, 1 << 16);

    // The quadrant edges of the sine's reduction and the triangle's corners, exactly.
    for (int q = -24; q <= 24; ++q)
        in.doubles.push_back (q * juce::MathConstants<double>::halfPi);

    in.x = scattered (xLow, xHigh, in.doubles.size());
    return in;
}

float shapeInputX (const Inputs& in, size_t i)
{
    return in.x.empty() ? 0.0f : in.x[i];
}

double softSawFormula (double t)
{
    return 0.58 * std::sin (t) + 0.12 * std::sin (2.0 * t) + 0.16 / 3.0 * std::sin (3.0 * t) +
           0.025 * std::sin (4.0 * t);
}

double triangleFormula (double phase)
{
    const auto cycles = phase / twoPi;
    return 1.0 - 4.0 * std::abs (cycles - std::floor (cycles) - 0.5);
}

PieceCase shapeCase (const char* name, int shape, float b, float c)
{
    LanePieceJob job;
    job.piece = LanePiece::oscillatorShape;
    job.shape = shape;
    job.b = b;
    job.c = c;
    const auto pulse = shapePulseShift (b);
    const MorphPulseShift morph (b);
    job.pulseShiftSin = pulse.sine;
    job.pulseShiftCos = pulse.cosine;
    job.morphShiftSin = morph.sine;
    job.morphShiftCos = morph.cosine;

    return {name,
            job,
            [] (Inputs& in) { in = phasesAndWidths (-30.0, 30.0, 0.0f, 1.5f); },
            [shape, b, c, pulse, morph] (const Inputs& in, size_t i, Outputs& out)
            { out.out[i] = oscillatorShape (shape, in.doubles[i], in.x[i], b, c, pulse, morph); },
            nullptr,
            0.0};
}

const std::vector<PieceCase>& pieceCases()
{
    static const std::vector<PieceCase> cases{
        {"exp2Double",
         {LanePiece::exp2Double},
         [] (Inputs& in)
         {
             in.doubles = spread (-16.0, 16.0, 1 << 18);

             // Halves round to even in the split into an integer and a remainder.
             for (int k = -32; k <= 32; ++k)
                 in.doubles.push_back (0.5 * k);
         },
         [] (const Inputs& in, size_t i, Outputs& out) { out.doubleOut[i] = exp2Double (in.doubles[i]); },
         [] (const Inputs& in, size_t i) { return std::exp2 (in.doubles[i]); },
         4.0e-16}, // relative
        {"advancePhase",
         {LanePiece::advancePhase},
         [] (Inputs& in)
         {
             // Starts from below 0 (the unison copies' negative phases) to below 2π, steps from
             // none to several cycles (very high notes at low rates), and sums that land on 2π.
             const double steps[] = {0.0, 1.0e-4, 0.05, 0.7, 3.0, twoPi, twoPi + 0.01, 3.5 * twoPi, 40.0};
             const auto starts = spread (-7.0, twoPi - 1.0e-9, 1 << 14);

             for (size_t i = 0; i < starts.size(); ++i)
             {
                 in.doubles.push_back (starts[i]);
                 in.increments.push_back (steps[i % std::size (steps)]);
             }

             for (const auto step : {0.25, 1.0, 2.0})
             {
                 in.doubles.push_back (twoPi - step);
                 in.increments.push_back (step);
             }
         },
         [] (const Inputs& in, size_t i, Outputs& out)
         {
             auto phase = in.doubles[i];
             advancePhase (phase, in.increments[i]);
             out.doubleOut[i] = phase;
         },
         nullptr,
         0.0},
        {"xorshift",
         {LanePiece::xorshift},
         [] (Inputs& in)
         {
             juce::Random random (3);

             for (int i = 0; i < 1 << 12; ++i)
                 in.states.push_back ((std::uint32_t) random.nextInt() | 1u);

             in.states.push_back (1u);
             in.states.push_back (0xFFFFFFFFu);
         },
         [] (const Inputs& in, size_t i, Outputs& out)
         {
             auto state = in.states[i];
             out.out[i] = nextXorshiftBipolar (state);
             out.states[i] = state;
         },
         nullptr,
         0.0},
        {"softSaw",
         {LanePiece::softSaw},
         [] (Inputs& in) { in = phasesAndWidths (-30.0, 30.0, 0.0f, 0.0f); },
         [] (const Inputs& in, size_t i, Outputs& out) { out.out[i] = softSawShape (in.doubles[i]); },
         [] (const Inputs& in, size_t i) { return softSawFormula ((double) (float) in.doubles[i]); },
         1.0e-6},
        {"triangle",
         {LanePiece::triangle},
         [] (Inputs& in) { in = phasesAndWidths (-30.0, 30.0, 0.0f, 0.0f); },
         [] (const Inputs& in, size_t i, Outputs& out) { out.out[i] = triangleShape (in.doubles[i]); },
         [] (const Inputs& in, size_t i) { return triangleFormula (in.doubles[i]); },
         3.0e-7},
        {"pulse",
         {LanePiece::pulse},
         [] (Inputs& in) { in = phasesAndWidths (-30.0, 30.0, 0.0f, 1.0f); },
         [] (const Inputs& in, size_t i, Outputs& out) { out.out[i] = pulseShape (in.doubles[i], in.x[i]); },
         [] (const Inputs& in, size_t i)
         {
             // Both sines' arguments as the wave forms them, in float.
             const auto t = (float) in.doubles[i];
             const auto shifted = t + 3.14159265f * shapeInputX (in, i);
             return std::tanh ((std::sin ((double) t) - 0.42 * std::sin ((double) shifted)) * 1.7);
         },
         1.0e-6},
        shapeCase ("morph", 0, 0.4f, 0.3f),
        shapeCase ("morph_saturated", 0, 1.6f, 2.0f),
        shapeCase ("softSawShape", 1, 0.3f, 0.8f),
        shapeCase ("triangleShape", 2, 0.7f, 0.2f),
        shapeCase ("pulseShape", 3, 0.25f, 0.9f),
        shapeCase ("blend", 4, 0.5f, 0.5f),
        {"morphRead",
         {LanePiece::morphRead},
         [] (Inputs& in)
         {
             // Positions of several cycles either side of 0, morphs beyond both ends, and the
             // tables' own positions (entries, tables hit exactly).
             in.doubles = spread (-3.0, 3.0, 1 << 16);
             in.x = scattered (-0.3f, 1.3f, in.doubles.size());

             for (int k = 0; k <= 3; ++k)
                 for (int entry = 0; entry <= 256; entry += 8)
                 {
                     in.doubles.push_back (entry / 256.0);
                     in.x.push_back ((float) k / 3.0f);
                 }
         },
         [] (const Inputs& in, size_t i, Outputs& out)
         { out.out[i] = readMorphBlend (getLaneWavetables(), morphBlend (in.x[i]), in.doubles[i]); },
         nullptr,
         0.0},
        {"morphPhaseRead",
         {LanePiece::morphPhaseRead},
         [] (Inputs& in)
         {
             in.doubles = spread (0.0, twoPi - 1.0e-12, 1 << 16);
             in.x = scattered (0.0f, 1.0f, in.doubles.size());
         },
         [] (const Inputs& in, size_t i, Outputs& out)
         { out.out[i] = readMorph (getLaneWavetables(), in.doubles[i], in.x[i]); },
         [] (const Inputs& in, size_t i) { return (double) lookupMorphWavetable (in.doubles[i], in.x[i]); },
         2.0e-6},
    };
    return cases;
}

template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

std::string caseName (const testing::TestParamInfo<std::tuple<SimdPath, size_t>>& info)
{
    return std::string (getSimdPathName (std::get<0> (info.param))) + "_" + pieceCases()[std::get<1> (info.param)].name;
}

class SharedPiece : public testing::TestWithParam<std::tuple<SimdPath, size_t>>
{
};
} // namespace

TEST_P (SharedPiece, EveryWidthGivesTheFloatInstantiationToTheBit)
{
    const auto path = std::get<0> (GetParam());
    const auto& c = pieceCases()[std::get<1> (GetParam())];

    if (!isSimdPathSupported (path))
        GTEST_SKIP() << getSimdPathName (path) << " does not run on this machine";

    Inputs in;
    c.makeInputs (in);
    const auto n = std::max ({in.doubles.size(), in.states.size()});
    Outputs lanes{std::vector<float> (n), std::vector<double> (n), in.states};
    Outputs expected = lanes;

    auto job = c.job;
    job.count = (int) n;
    job.doubles = in.doubles.empty() ? nullptr : in.doubles.data();
    job.increments = in.increments.empty() ? nullptr : in.increments.data();
    job.x = in.x.empty() ? nullptr : in.x.data();
    job.states = lanes.states.empty() ? nullptr : lanes.states.data();
    job.out = lanes.out.data();
    job.doubleOut = lanes.doubleOut.data();
    job.tables = &getLaneWavetables();
    getKernelProbes (path)->evaluatePiece (job);

    auto differing = 0;
    auto worstFormulaExcess = 0.0;
    size_t firstDifference = 0, worstAt = 0;

    for (size_t i = 0; i < n; ++i)
    {
        c.reference (in, i, expected);
        const auto same = sameBits (lanes.out[i], expected.out[i]) &&
                          sameBits (lanes.doubleOut[i], expected.doubleOut[i]) &&
                          (in.states.empty() || lanes.states[i] == expected.states[i]);

        if (!same && differing++ == 0)
            firstDifference = i;

        if (c.formula != nullptr)
        {
            const auto value = c.job.piece == LanePiece::exp2Double ? lanes.doubleOut[i] : (double) lanes.out[i];
            const auto target = c.formula (in, i);
            const auto allowed =
                c.job.piece == LanePiece::exp2Double ? c.formulaTolerance * target : c.formulaTolerance;
            const auto excess = std::abs (value - target) / allowed;

            if (excess > worstFormulaExcess)
            {
                worstFormulaExcess = excess;
                worstAt = i;
            }
        }
    }

    EXPECT_EQ (differing, 0) << c.name << ": of " << n << ", first at input " << firstDifference << " ("
                             << (in.doubles.empty() ? 0.0 : in.doubles[firstDifference]) << ")";
    EXPECT_LE (worstFormulaExcess, 1.0) << c.name << " is furthest from its formula at input " << worstAt;
}

INSTANTIATE_TEST_SUITE_P (EveryPath, SharedPiece,
                          testing::Combine (testing::ValuesIn (allSimdPaths),
                                            testing::Range ((size_t) 0, pieceCases().size())),
                          caseName);

TEST (SharedPieceFormulas, PhasesWrapBelowTwoPiByWholeCycles)
{
    // The double instantiation, which every width matches above: below 2π after any step from
    // 0 on, by whole cycles, and untouched while it stays below 2π (negative starts too).
    const struct
    {
        double start, step;
        double expected; // NaN: any value in 0..2π that is a whole number of cycles away
    } cases[] = {
        {-1.0, 0.5, -0.5},          {1.0, 2.0, 3.0},
        {6.0, 0.5, 6.5 - twoPi},    {0.3, twoPi, 0.3},
        {1.0, 40.0, std::nan ("")}, {0.0, 3.5 * twoPi, std::nan ("")},
    };

    for (const auto& c : cases)
    {
        auto phase = c.start;
        advancePhase (phase, c.step);
        const auto cycles = (c.start + c.step - phase) / twoPi;

        if (std::isnan (c.expected))
        {
            EXPECT_GE (phase, 0.0);
            EXPECT_LT (phase, twoPi);
            EXPECT_NEAR (cycles, std::round (cycles), 1.0e-12) << c.start << " + " << c.step;
        }
        else
        {
            EXPECT_NEAR (phase, c.expected, 1.0e-12) << c.start << " + " << c.step;
        }
    }
}

TEST (SharedPieceFormulas, TheXorshiftDrawIsMarsaglias32BitGeneratorOnItsLow24Bits)
{
    // From state 1: 1 ^ 1 << 13 = 0x2001, ^ >> 17 leaves it, ^ << 5 gives 0x42021.
    std::uint32_t state = 1u;
    const auto value = nextXorshiftBipolar (state);
    EXPECT_EQ (state, 0x42021u);
    EXPECT_EQ (value, (float) 0x42021 / 8388607.5f - 1.0f);
}
