/*
 * Checks every voice piece's vectorised kernels against the scalar float instantiation, and checks
 * the stateless pieces against a double-precision formula as well. pieceCases lists each piece
 * with its input ranges, settings, engine modes, optional ripple table and tolerances. prepare
 * fills deterministic inputs for 83 cases of a piece's steps and points a VoicePieceJob at them.
 * runFloat steps a fresh VoicePieceState<float> per case to produce the expected outputs. The
 * parameterised test first compares those outputs with the formula, then runs each supported SIMD
 * path's probes on the same job, whose output buffers each path overwrites in turn.
 */
#include <gtest/gtest.h>

#include "tests/kernels/KernelProbes.h"
#include "tests/kernels/VoicePieces.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

/*  Each voice piece written once on its sample type (the filters, the filter section's steps,
    the engine blend, the DC blocker, the pan law and the side signal), run through every SIMD
    path's probes on cases side by side in the registers, against the float
    instantiation on the same cases, and the stateless ones against the product's formula. */

namespace
{
using Formula = std::function<double (const double* in, int output, const float* settings)>;

// One configuration of a piece: how many inputs and outputs it has, how many steps each case runs
// (96 for the stateful filters and the DC blocker, 1 for the stateless pieces), and how its
// results are judged.
struct PieceCase
{
    const char* name;
    VoicePiece piece;
    int inputs, outputs, steps;
    std::vector<std::pair<float, float>> ranges; // each input's range; a case keeps its cutoffs
    std::vector<float> settings;
    std::array<int, 3> modes;
    double tableRatio;    // the ripple's table for this rate ratio, 0 for none
    double pathTolerance; // against the float instantiation, times max (1, |value|): only e^x
                          // (the library's for a float) may differ
    Formula formula;      // stateless pieces: the product's formula, in double
    // Relative bound for the formula check, applied through sameOrNear just as pathTolerance is; 0
    // demands exact equality.
    double formulaTolerance;
};

// A NaN input comes back unchanged, because both comparisons are false for it.
double clampTo (double x, double low, double high)
{
    return x < low ? low : (x > high ? high : x);
}

const std::vector<PieceCase>& pieceCases()
{
    constexpr auto pi = 3.14159265358979323846;

    // Built once on first use and shared by the test bodies and by the test names. Initialisers
    // follow PieceCase's field order; cases with a null formula are only compared across paths.
    static const std::vector<PieceCase> cases{
        {"ladder",
         VoicePiece::ladder,
         3,
         1,
         96,
         {{-1.5f, 1.5f}, {5.0f, 25000.0f}, {-0.5f, 2.5f}},
         {48000.0f},
         {},
         0.0,
         1.0e-5,
         nullptr,
         0.0},
        {"ripple_normal",
         VoicePiece::ripple,
         3,
         1,
         96,
         {{-2.0f, 2.0f}, {20.0f, 20000.0f}, {0.0f, 1.0f}},
         {0.0f, 0.6f, 0.09f},
         {},
         0.0,
         0.0,
         nullptr,
         0.0},
        {"ripple_Orvast_at_twice_the_rate",
         VoicePiece::ripple,
         3,
         1,
         96,
         {{-2.0f, 2.0f}, {20.0f, 20000.0f}, {0.0f, 1.0f}},
         {1.0f, 0.9f, 0.08f},
         {},
         2.0,
         0.0,
         nullptr,
         0.0},
        {"state_variable",
         VoicePiece::stateVariable,
         3,
         3,
         96,
         {{-1.0f, 1.0f}, {20.0f, 23520.0f}, {0.3f, 2.35f}},
         {(float) (pi / 48000.0)},
         {},
         0.0,
         0.0,
         nullptr,
         0.0},
        {"cutoff_limits",
         VoicePiece::cutoffLimits,
         1,
         2,
         1,
         {{-100.0f, 40000.0f}},
         {1.0f, 15680.0f},
         {},
         0.0,
         0.0,
         [] (const double* in, int output, const float* k)
         {
             // Output 1 is a plain 20..20000 clamp. Output 0 floors at k[0] and caps at k[1]: -100
             // gives 1 and 40000 gives 15680.
             if (output == 1)
                 return clampTo (in[0], 20.0, 20000.0);
             return in[0] > k[0] ? std::min (in[0], (double) k[1]) : (double) k[0]; // NaN: the floor
         },
         0.0},
        {"clip_drive_and_saturation",
         VoicePiece::clipAndSaturation,
         1,
         3,
         1,
         {{-6.0f, 6.0f}},
         {0.4f, 2.2f, (float) std::tanh (2.2)},
         {},
         0.0,
         1.0e-6,
         [] (const double* in, int output, const float* k)
         {
             const auto y = in[0], drive = (double) k[0];
             // k[2] is tanh (k[1]), so the division makes the tanh term reach 1 where k[1] times
             // 0.75 y reaches 2.2.
             if (output == 2)
                 return 0.75 * y + (std::tanh (k[1] * 0.75 * y) / k[2] - 0.75 * y) * 0.65 * drive;
             return output == 0 ? std::tanh (1.18 * y) * 0.94
                                : y + (std::tanh (y * (0.85 + 0.6 * drive)) - y) * (0.15 + 0.4 * drive);
         },
         1.0e-6},
        {"second_filter",
         VoicePiece::secondFilter,
         3,
         2,
         1,
         {{0.0f, 1.0f}, {20.0f, 20000.0f}, {0.0f, 3.0f}},
         {0.7f, 0.6f, 0.3f, -0.2f, 2.35f},
         {},
         0.0,
         0.0,
         [] (const double* in, int output, const float* k)
         {
             // Output 1 scales in[2] by 0.86 and clamps it to between 0.01 and k[4].
             if (output == 1)
                 return clampTo (0.86 * in[2], 0.01, k[4]);
             // With this case's settings, movement is 1 + 0.105 - 0.024 = 1.081, well inside its
             // 0.65..1.5 clamp.
             const auto movement = clampTo (1.0 + 0.35 * k[2] + 0.12 * k[3], 0.65, 1.5);
             // Output 0 is a product of the three inputs and the settings, held between 30 and
             // 20000.
             return clampTo (((1.55 * k[0] + 0.75) * in[0] + 0.52) * in[1] * (0.3 * k[1] + 0.8) * movement, 30.0,
                             20000.0);
         },
         2.0e-7},
        {"engine_blend_first_recipes",
         VoicePiece::engineBlend,
         6,
         4,
         1,
         {{-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-0.5f, 1.5f}},
         {0.44f, 0.34f, 0.22f, 0.5f, -0.5f, 1.0f, 0.25f, 0.5f, -1.0f},
         {0, 0, 0},
         0.0,
         0.0,
         nullptr,
         0.0},
        {"engine_blend_mixed_recipes",
         VoicePiece::engineBlend,
         6,
         4,
         1,
         {{-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-0.5f, 1.5f}},
         {0.9f, 0.0f, 0.6f, -0.3f, 0.2f, 0.7f, -0.4f, 0.1f, 0.3f},
         {3, 1, 2},
         0.0,
         0.0,
         [] (const double* in, int output, const float* k)
         {
             // Engine 1's recipe 3, engine 2's 1, engine 3's 2; the weights as written.
             const auto e = clampTo (in[5], 0.0, 1.0);
             // Outputs 1 to 3 are these weights themselves. With this case's settings, w0 = 0.859
             // + 0.02e, w1 = 0.0132 + 0.016e and w2 = 0.6426 + 0.02e, where e is in[5] clamped to
             // 0..1.
             const double w[]{clampTo (0.03 * k[3] + k[0] + 0.08 * k[6] + 0.02 * e, 0.0, 1.0),
                              clampTo (0.03 * k[4] + k[1] + 0.072 * k[7] + 0.016 * e, 0.0, 1.0),
                              clampTo (0.03 * k[5] + k[2] + 0.072 * k[8] + 0.02 * e, 0.0, 1.0)};
             if (output > 0)
                 return w[output - 1];
             // One recipe per engine, in the order the existing comment gives for modes {3, 1, 2}.
             const double recipes[]{0.92 * (0.45 * in[1] + in[3]), 1.1 * in[2], 0.32 * in[1] + 0.52 * in[3]};
             // The 0.0001 floor keeps the division finite when every weight clamps to 0.
             const auto n = std::max (w[0] + w[1] + w[2], 0.0001);
             return (w[0] * recipes[0] + w[1] * recipes[1] + w[2] * recipes[2]) / n;
         },
         1.0e-6},
        {"engine_blend_last_recipes",
         VoicePiece::engineBlend,
         6,
         4,
         1,
         {{-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}, {-0.5f, 1.5f}},
         {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f},
         {4, 4, 4},
         0.0,
         0.0,
         nullptr,
         0.0},
        {"dc_blocker", VoicePiece::dcBlocker, 1, 1, 96, {{-1.0f, 1.0f}}, {0.995f}, {}, 0.0, 0.0, nullptr, 0.0},
        {"pan",
         VoicePiece::pan,
         4,
         3,
         1,
         {{-1.0f, 1.0f}, {-1.5f, 1.5f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}},
         {0.7f, 0.8f, 0.5f},
         {},
         0.0,
         0.0,
         [] (const double* in, int output, const float* k)
         {
             // Output 0 is a position clamped to ±0.86. Outputs 1 and 2 are equal-power gains from
             // in[3]: at 0 both are sqrt (0.5) ≈ 0.7071, and their squares always sum to 1.
             if (output == 0)
                 return clampTo (0.18 * k[0] * in[0] + in[1] * (0.56 * k[1] + 0.16) + 0.08 * in[2] * k[2], -0.86, 0.86);
             return std::sqrt ((output == 1 ? 1.0 - in[3] : 1.0 + in[3]) * 0.5);
         },
         3.0e-7},
        {"side_signal_normal",
         VoicePiece::sideSignal,
         2,
         1,
         1,
         {{-1.0f, 1.0f}, {-1.0f, 1.0f}},
         {0.0f, 0.4f},
         {},
         0.0,
         0.0,
         [] (const double* in, int, const float* k) { return 0.95 * in[1] + 0.06 * k[1] * in[0]; },
         2.0e-7},
        {"side_signal_Orvast",
         VoicePiece::sideSignal,
         2,
         1,
         1,
         {{-1.0f, 1.0f}, {-1.0f, 1.0f}},
         {1.0f, 0.4f},
         {},
         0.0,
         0.0,
         [] (const double* in, int, const float* k) { return 0.1 * k[1] * in[0]; },
         2.0e-7},
    };
    return cases;
}

/** Deterministic values spread over a range: a case's cutoffs and resonances stay put while
    its signal moves from step to step. */
float valueAt (const PieceCase& c, int input, int caseIndex, int step)
{
    // Input 0 is the signal and gets a fresh value at every step. Every other input keeps one
    // value through all the steps of a case, so a filter's cutoff and resonance hold still while
    // its signal moves.
    const auto [low, high] = c.ranges[(size_t) input];
    const auto holds = input > 0; // the stateful pieces read their signal first
    // The seed mixes the input index and the case index, plus the step for the signal only. Three
    // xorshift rounds then scramble it.
    auto seed = (std::uint32_t) (0x9E3779B9u * (std::uint32_t) (input + 1) + 7919u * (std::uint32_t) caseIndex +
                                 (holds ? 0u : 104729u * (std::uint32_t) step));
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    // The low 24 bits are divided by 2^24 - 1, so u runs from 0 to 1 inclusive and the value spans
    // the whole range.
    const auto u = (float) (seed & 0xFFFFFFu) / 16777215.0f;
    return low + (high - low) * u;
}

// Case-major layout throughout: step t of case i sits at index i * steps + t.
constexpr int caseCount = 83; // not a multiple of any width: the last register is partial

// Owns the buffers and the table that job points into by raw pointer. Nothing may resize these
// vectors or move the table after prepare, or the job's pointers dangle.
struct PieceRun
{
    std::vector<std::vector<float>> inputs, outputs;
    VoicePieceJob job{};
    RippleCoefficientTable table;
};

void prepare (const PieceCase& c, PieceRun& run)
{
    // Outputs start at -99, so on the first path an output the kernel never writes fails the
    // comparison.
    run.inputs.assign ((size_t) c.inputs, std::vector<float> ((size_t) (caseCount * c.steps)));
    run.outputs.assign ((size_t) c.outputs, std::vector<float> ((size_t) (caseCount * c.steps), -99.0f));

    for (int k = 0; k < c.inputs; ++k)
        for (int i = 0; i < caseCount; ++i)
            for (int t = 0; t < c.steps; ++t)
                run.inputs[(size_t) k][(size_t) (i * c.steps + t)] = valueAt (c, k, i, t);

    // The limits' special inputs: NaN, the floor and the ceiling themselves.
    if (c.piece == VoicePiece::cutoffLimits)
    {
        // Cutoff limits run a single step, so indices 0, 1 and 2 are cases 0, 1 and 2. They get
        // NaN and the exact floor and ceiling from the settings.
        run.inputs[0][0] = std::numeric_limits<float>::quiet_NaN();
        run.inputs[0][1] = c.settings[0];
        run.inputs[0][2] = c.settings[1];
    }

    run.job.piece = c.piece;
    run.job.cases = caseCount;
    run.job.steps = c.steps;
    // Settings and modes go into the job's own arrays; a case with no modes copies nothing.
    std::copy (c.settings.begin(), c.settings.end(), run.job.settings);
    std::copy (c.modes.begin(), c.modes.end(), run.job.modes);

    for (int k = 0; k < c.inputs; ++k)
        run.job.inputs[k] = run.inputs[(size_t) k].data();

    for (int k = 0; k < c.outputs; ++k)
        run.job.outputs[k] = run.outputs[(size_t) k].data();

    // With a ratio of 0 the job's table stays as job{} value-initialised it.
    if (c.tableRatio != 0.0)
    {
        run.table = RippleCoefficientTable (c.tableRatio);
        run.job.table = &run.table;
    }
}

/** The float instantiation, case by case. */
std::vector<std::vector<float>> runFloat (const PieceRun& run, const PieceCase& c)
{
    std::vector<std::vector<float>> out ((size_t) c.outputs, std::vector<float> ((size_t) (caseCount * c.steps)));

    for (int i = 0; i < caseCount; ++i)
    {
        // A fresh state for each case, so no filter memory carries from one case into the next.
        // The steps of a case then run in order.
        VoicePieceState<float> state;

        for (int t = 0; t < c.steps; ++t)
        {
            // Sized for the largest piece, the engine blend with six inputs and four outputs.
            // Unused slots stay zero.
            float in[6]{}, y[4]{};

            for (int k = 0; k < c.inputs; ++k)
                in[k] = run.inputs[(size_t) k][(size_t) (i * c.steps + t)];

            stepVoicePiece (run.job, state, in, y);

            for (int k = 0; k < c.outputs; ++k)
                out[(size_t) k][(size_t) (i * c.steps + t)] = y[k];
        }
    }

    return out;
}

// Both must be NaN or neither. Below a magnitude of 1 the tolerance is absolute, above it it is
// relative to b: at tolerance 1e-5 and b = 200, the allowed gap is 2e-3.
bool sameOrNear (float a, float b, double tolerance)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);

    return std::abs ((double) a - (double) b) <= tolerance * std::max (1.0, std::abs ((double) b));
}

class VoicePieces : public testing::TestWithParam<size_t>
{
};
} // namespace

TEST_P (VoicePieces, EveryPathRunsTheFloatFormula)
{
    const auto& c = pieceCases()[GetParam()];
    PieceRun run;
    prepare (c, run);
    const auto expected = runFloat (run, c);

    // The float instantiation against the product's formula.
    if (c.formula != nullptr)
    {
        // Every case with a formula runs one step, so index i is case i.
        for (int i = 0; i < caseCount; ++i)
        {
            double in[6]{};

            for (int k = 0; k < c.inputs; ++k)
                in[k] = (double) run.inputs[(size_t) k][(size_t) i];

            for (int k = 0; k < c.outputs; ++k)
            {
                const auto value = expected[(size_t) k][(size_t) i];
                const auto formula = c.formula (in, k, c.settings.data());
                // The double formula is rounded to float before the comparison.
                ASSERT_TRUE (sameOrNear (value, (float) formula, c.formulaTolerance))
                    << c.name << " output " << k << " at case " << i << ": " << value << " for " << formula;
            }
        }
    }

    // Each path's instantiation through its probes against the float one.
    for (const auto path : allSimdPaths)
    {
        // Only the paths the running CPU offers are checked.
        if (!isSimdPathSupported (path))
            continue;

        const auto* probes = getKernelProbes (path);
        ASSERT_NE (probes, nullptr) << getSimdPathName (path);
        // Writes into run.outputs, replacing the previous path's results before the loop below
        // reads them.
        probes->evaluateVoicePiece (run.job);

        for (int k = 0; k < c.outputs; ++k)
            for (size_t at = 0; at < expected[(size_t) k].size(); ++at)
                ASSERT_TRUE (sameOrNear (run.outputs[(size_t) k][at], expected[(size_t) k][at], c.pathTolerance))
                    << c.name << " on " << getSimdPathName (path) << ", output " << k << " of case "
                    << at / (size_t) c.steps << " at step " << at % (size_t) c.steps << ": "
                    << run.outputs[(size_t) k][at] << " for " << expected[(size_t) k][at];
    }
}

// One test per case, named after the case's name string.
INSTANTIATE_TEST_SUITE_P (EveryPiece, VoicePieces, testing::Range ((size_t) 0, pieceCases().size()),
                          [] (const testing::TestParamInfo<size_t>& piece)
                          { return std::string (pieceCases()[piece.param].name); });
