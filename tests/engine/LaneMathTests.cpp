#include <gtest/gtest.h>

#include "engine/FastMath.h"
#include "tests/kernels/KernelProbes.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <functional>
#include <limits>
#include <string>
#include <vector>

/*  Every function of the lane maths, on every path this machine runs (the scalar one too),
    against the C library in double precision over the whole input range the engine gives it,
    and the maths shared with plain floats against its float instantiation. */

namespace
{
struct MathCase
{
    const char* name;
    LaneMathFunction function;
    float low, high;          // the input range, sampled densely and at both ends
    float secondArgument;     // y of x^y; unused otherwise
    double absoluteTolerance; // an error is fine when within either tolerance
    double relativeTolerance;
    std::function<double (double, double)> reference;
};

const std::vector<MathCase>& mathCases()
{
    static const std::vector<MathCase> cases{
        {"sin", LaneMathFunction::sin, -100.0f, 100.0f, 0.0f, 2.0e-7, 0.0,
         [] (double x, double) { return std::sin (x); }},
        {"cos", LaneMathFunction::cos, -100.0f, 100.0f, 0.0f, 2.0e-7, 0.0,
         [] (double x, double) { return std::cos (x); }},
        {"tanh", LaneMathFunction::tanh, -20.0f, 20.0f, 0.0f, 2.0e-7, 0.0,
         [] (double x, double) { return std::tanh (x); }},
        {"exp", LaneMathFunction::exp, -87.0f, 88.0f, 0.0f, 0.0, 3.0e-7,
         [] (double x, double) { return std::exp (x); }},
        {"tan", LaneMathFunction::tan, 0.0f, 0.49f * 3.14159265f, 0.0f, 0.0, 4.0e-7,
         [] (double x, double) { return std::tan (x); }},
        {"pow 0.78", LaneMathFunction::pow, 0.0f, 1.0f, 0.78f, 2.0e-7, 4.0e-7,
         [] (double x, double y) { return std::pow (x, y); }},
        {"pow 1.15", LaneMathFunction::pow, 0.0f, 1.0f, 1.15f, 2.0e-7, 4.0e-7,
         [] (double x, double y) { return std::pow (x, y); }},
        {"exp2", LaneMathFunction::exp2Rounded, -16.0f, 16.0f, 0.0f, 0.0, 6.0e-8,
         [] (double x, double) { return std::exp2 (x); }},
    };
    return cases;
}

std::vector<SimdPath> lanePaths()
{
    return {std::begin (allSimdPaths), std::end (allSimdPaths)};
}

struct Evaluation
{
    std::vector<float> x, out;
};

Evaluation evaluate (const KernelProbes& probes, const MathCase& c, int points)
{
    Evaluation e;
    e.x.resize ((size_t) points);

    for (int i = 0; i < points; ++i)
        e.x[(size_t) i] = c.low + (c.high - c.low) * (float) ((double) i / (double) (points - 1));

    e.x.front() = c.low;
    e.x.back() = c.high;
    const std::vector<float> y ((size_t) points, c.secondArgument);
    e.out.resize ((size_t) points);
    probes.evaluateMath (c.function, e.x.data(), y.data(), e.out.data(), points);
    return e;
}

std::string caseName (const testing::TestParamInfo<std::tuple<SimdPath, size_t>>& info)
{
    std::string name =
        std::string (getSimdPathName (std::get<0> (info.param))) + "_" + mathCases()[std::get<1> (info.param)].name;

    for (auto& ch : name)
        if (!std::isalnum ((unsigned char) ch))
            ch = '_';

    return name;
}

class LaneMath : public testing::TestWithParam<std::tuple<SimdPath, size_t>>
{
};
} // namespace

TEST_P (LaneMath, MatchesTheCLibraryOverTheWholeRange)
{
    const auto path = std::get<0> (GetParam());
    const auto& c = mathCases()[std::get<1> (GetParam())];

    if (!isSimdPathSupported (path))
        GTEST_SKIP() << getSimdPathName (path) << " does not run on this machine";

    const auto* probes = getKernelProbes (path);
    ASSERT_NE (probes, nullptr);

    const auto e = evaluate (*probes, c, 1 << 20);
    auto worstExcess = 0.0;
    auto worstAt = 0.0f;

    for (size_t i = 0; i < e.x.size(); ++i)
    {
        const auto expected = c.reference ((double) e.x[i], (double) c.secondArgument);
        const auto error = std::abs ((double) e.out[i] - expected);
        const auto allowed = std::max (c.absoluteTolerance, c.relativeTolerance * std::abs (expected));

        ASSERT_TRUE (std::isfinite (e.out[i])) << c.name << " (" << e.x[i] << ") = " << e.out[i];

        if (error / allowed > worstExcess)
        {
            worstExcess = error / allowed;
            worstAt = e.x[i];
        }
    }

    EXPECT_LE (worstExcess, 1.0) << c.name << " is furthest off at " << worstAt;
}

INSTANTIATE_TEST_SUITE_P (EveryPath, LaneMath,
                          testing::Combine (testing::ValuesIn (lanePaths()),
                                            testing::Range ((size_t) 0, mathCases().size())),
                          caseName);

TEST (LaneMathRounding, EveryWidthTakesTheFloatInstantiationToTheBit)
{
    // The maths the kernels share with plain floats (engine/FastMath.h) is one template, the
    // same operations in the same order on every width. Where it feeds a decision that can
    // flip a sound on one sample, nothing less than the same bits will do: 2^x steps every
    // phase (a step one unit apart moves a pulse's flip or a ramp's wrap by a sample seconds
    // later), a sine moves the aura's two frequencies, and tanh is taken on both sides of its
    // branch, register by register.
    const struct
    {
        LaneMathFunction function;
        float low, high;
        float (*floatInstantiation) (float);
    } cases[] = {
        {LaneMathFunction::exp2Rounded, -16.0f, 16.0f, [] (float x) { return exp2Rounded (x); }},
        {LaneMathFunction::sin, -100.0f, 100.0f, [] (float x) { return polySin (x); }},
        {LaneMathFunction::cos, -100.0f, 100.0f,
         [] (float x)
         {
             float sine, cosine;
             polySinCos (x, sine, cosine);
             return cosine;
         }},
        {LaneMathFunction::tanh, -20.0f, 20.0f, [] (float x) { return fastTanh (x); }},
    };

    for (const auto path : lanePaths())
    {
        if (!isSimdPathSupported (path))
            continue;

        SCOPED_TRACE (getSimdPathName (path));

        for (const auto& f : cases)
        {
            MathCase c{"", f.function, f.low, f.high, 0.0f, 0.0, 0.0, nullptr};
            const auto e = evaluate (*getKernelProbes (path), c, 1 << 21);
            auto differing = 0;

            for (size_t i = 0; i < e.x.size(); ++i)
            {
                const auto expected = f.floatInstantiation (e.x[i]);
                differing += std::memcmp (&e.out[i], &expected, sizeof expected) != 0 ? 1 : 0;
            }

            EXPECT_EQ (differing, 0) << "function " << (int) f.function << ", of " << e.x.size();
        }
    }
}

TEST (LaneMathRounding, TheLibrarysOwnPowerRoundsOtherwise)
{
    // What the test above guards against is real: the C library's exp2f rounds some of these
    // values the other way.
    MathCase c{"exp2", LaneMathFunction::exp2Rounded, -16.0f, 16.0f, 0.0f, 0.0, 0.0, nullptr};
    const auto e = evaluate (*getKernelProbes (SimdPath::scalar), c, 1 << 21);
    auto libraryDiffers = 0;

    for (size_t i = 0; i < e.x.size(); ++i)
        libraryDiffers += std::exp2 (e.x[i]) != exp2Rounded (e.x[i]) ? 1 : 0;

    EXPECT_GT (libraryDiffers, 0);
}

TEST (LaneMathEdges, TanhSaturatesAndPassesNaN)
{
    const float x[]{std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(),
                    1.0e30f,
                    -1.0e30f,
                    std::numeric_limits<float>::quiet_NaN(),
                    0.0f};
    const float expected[]{1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f};

    for (const auto path : lanePaths())
    {
        if (!isSimdPathSupported (path))
            continue;

        SCOPED_TRACE (getSimdPathName (path));
        float out[6]{};
        getKernelProbes (path)->evaluateMath (LaneMathFunction::tanh, x, nullptr, out, 6);

        for (int i = 0; i < 6; ++i)
        {
            if (std::isnan (x[i]))
                EXPECT_TRUE (std::isnan (out[i]));
            else
                EXPECT_EQ (out[i], expected[i]) << "tanh (" << x[i] << ")";
        }
    }
}
