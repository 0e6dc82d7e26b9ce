#include <gtest/gtest.h>

#include "engine/EngineRateConstants.h"
#include "engine/filters/RippleFilter.h"

#include <cmath>

namespace
{
/** Seconds for a follower with coefficient k to close 1 − 1/e of a step at the given rate. */
double followerTime (double k, double sampleRate)
{
    return -1.0 / (std::log (1.0 - k) * sampleRate);
}

/** Seconds for a decay factor d to fall to 1/e at the given rate. */
double decayTime (double d, double sampleRate)
{
    return -1.0 / (std::log (d) * sampleRate);
}

/** Every converted field of the constants, so that one comparison covers them all. */
std::vector<float> fieldsOf (const EngineRateConstants& c)
{
    return { c.dcBlockerPole,        c.stealDecay,           c.cutoffSmoothing,     c.pulseWidthSmoothing,
             c.env3Rise,             c.env3Fall,             c.flutterPole,         c.flutterGain,
             c.rippleNormalSmoothing, c.rippleOrvastSmoothing, c.sparkleLevelSmoothing, c.sparkleOutSmoothing,
             c.sparkleOutDecay,      c.sparkleSilentDecay,   c.outputGainSmoothing, c.slewNormal,
             c.slewOrvast,           c.pink.poles[0],        c.pink.poles[1],       c.pink.poles[2],
             c.pink.gains[0],        c.pink.gains[1],        c.pink.gains[2],       c.noiseGain };
}
} // namespace

TEST (SampleRateScale, InsideTheTunedRangeEveryConstantIsUsedAsWritten)
{
    const EngineRateConstants asWritten;

    for (const auto rate : { 44100.0, 46000.0, 48000.0 })
    {
        const EngineRateConstants converted (rate);
        EXPECT_TRUE (converted.scale.isUnity()) << rate;
        EXPECT_EQ (fieldsOf (converted), fieldsOf (asWritten)) << rate;
        EXPECT_EQ (converted.scale.step (0.0123f), 0.0123f) << rate;
        EXPECT_EQ (converted.scale.slowDecay (0.9993f), 0.9993f) << rate;
        EXPECT_EQ (converted.scale.lowerLimit (0.0008f), 0.0008f) << rate;
    }
}

TEST (SampleRateScale, ConstantsKeepTheirTimesAndCornersAtOtherRates)
{
    struct Case
    {
        double rate;
        double tunedRate; // the end of the tuned range whose times are kept
    };

    const EngineRateConstants asWritten;

    for (const auto c : { Case { 22050.0, 44100.0 }, Case { 32000.0, 44100.0 }, Case { 88200.0, 48000.0 },
                          Case { 96000.0, 48000.0 }, Case { 192000.0, 48000.0 }, Case { 384000.0, 48000.0 } })
    {
        SCOPED_TRACE (c.rate);
        const EngineRateConstants converted (c.rate);
        const auto ratio = c.rate / c.tunedRate;
        EXPECT_DOUBLE_EQ (converted.scale.getRatio(), ratio);

        const auto expectWithinAThousandth = [] (double value, double expected)
        { EXPECT_NEAR (value, expected, 1.0e-3 * std::abs (expected)); };

        // The DC blocker's corner, (1 − pole) × rate / 2π, stays where it is at the tuned rate.
        expectWithinAThousandth (decayTime (converted.dcBlockerPole, c.rate), decayTime (asWritten.dcBlockerPole, c.tunedRate));

        for (const auto& [tuned, atRate] : { std::pair { asWritten.cutoffSmoothing, converted.cutoffSmoothing },
                                             std::pair { asWritten.env3Rise, converted.env3Rise },
                                             std::pair { asWritten.sparkleOutSmoothing, converted.sparkleOutSmoothing },
                                             std::pair { asWritten.outputGainSmoothing, converted.outputGainSmoothing } })
            expectWithinAThousandth (followerTime (atRate, c.rate), followerTime (tuned, c.tunedRate));

        for (const auto& [tuned, atRate] : { std::pair { asWritten.stealDecay, converted.stealDecay },
                                             std::pair { asWritten.sparkleSilentDecay, converted.sparkleSilentDecay },
                                             std::pair { asWritten.pink.poles[0], converted.pink.poles[0] } })
            expectWithinAThousandth (decayTime (atRate, c.rate), decayTime (tuned, c.tunedRate));

        // Slews and steps per second stay the same; white noise keeps its level per hertz.
        expectWithinAThousandth (converted.slewNormal * c.rate, asWritten.slewNormal * c.tunedRate);
        expectWithinAThousandth (converted.noiseGain * converted.noiseGain / c.rate, 1.0 / c.tunedRate);

        // Each pink section keeps its gain below its corner.
        for (size_t i = 0; i < 3; ++i)
            expectWithinAThousandth (converted.pink.gains[i] / (1.0f - converted.pink.poles[i]),
                                     asWritten.pink.gains[i] / (1.0f - asWritten.pink.poles[i]));

        // A floor is only ever lowered, so a time is never cut short.
        EXPECT_LE (converted.scale.lowerLimit (0.0008f), 0.0008f);
    }
}

TEST (SampleRateScale, UnusableRatesLeaveTheConstantsAsWritten)
{
    for (const auto rate : { 0.0, -48000.0, std::nan (""), HUGE_VAL })
        EXPECT_TRUE (SampleRateScale (rate).isUnity()) << rate;
}

namespace
{
/** The ripple's steady gain in dB for a sine of the given frequency, its cutoff held. */
double rippleGainDb (const EngineRateConstants& rates, double sampleRate, float cutoff, double frequency)
{
    // The deepest feedback, where the corners count most.
    const auto depth = rippleFeedbackDepth (orvastModeRipple, 0.8f, 0.7f);
    const RippleSettings settings { rates.rippleOrvastSmoothing, rippleWetMix (orvastModeRipple, 0.8f),
                                    rates.getRippleCoefficients() };

    std::array<float, 5> states {};
    const auto settle = (int) (0.25 * sampleRate), measure = (int) (0.25 * sampleRate);
    double inPower = 0.0, outPower = 0.0;

    for (int i = 0; i < settle + measure; ++i)
    {
        const auto x = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * frequency * i / sampleRate));
        const auto y = processRipple (states, x, cutoff, depth, settings);
        if (i >= settle)
        {
            inPower += (double) x * x;
            outPower += (double) y * y;
        }
    }

    return 10.0 * std::log10 (outPower / inPower);
}
} // namespace

TEST (SampleRateScale, TheRippleKeepsItsAllPassCornersAtOtherRates)
{
    // The ripple's colour comes from where its two all-pass stages turn the phase: at another
    // rate each stage keeps the corner it has at the tuned rate, so tones pass at about the
    // same level. (Its feedback loop of one sample still shortens with the rate, and below the
    // tuned range the second stage's corner lies past the new Nyquist; with the coefficients
    // as written the level moves by up to 2 dB at 1.5 kHz.)
    for (const auto& [rate, tunedRate] : { std::pair { 22050.0, 44100.0 }, std::pair { 32000.0, 44100.0 },
                                           std::pair { 96000.0, 48000.0 }, std::pair { 192000.0, 48000.0 } })
    {
        const EngineRateConstants tuned (tunedRate), converted (rate);
        ASSERT_NE (converted.getRippleCoefficients(), nullptr);

        for (const auto cutoff : { 200.0f, 2500.0f, 12000.0f, 20000.0f })
            for (const auto tone : { 60.0, 400.0, 1500.0 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, cutoff " + juce::String (cutoff) + ", tone " + juce::String (tone));
                EXPECT_NEAR (rippleGainDb (converted, rate, cutoff, tone), rippleGainDb (tuned, tunedRate, cutoff, tone), 0.4);
            }
    }

    // Inside the tuned range the coefficients are worked out as written.
    EXPECT_EQ (EngineRateConstants (44100.0).getRippleCoefficients(), nullptr);
    EXPECT_EQ (EngineRateConstants (48000.0).getRippleCoefficients(), nullptr);
}

TEST (SampleRateScale, TheRippleTableFollowsItsCornerLawBetweenEntries)
{
    // Read between its entries, the table stays within a hair of the exact conversion.
    for (const auto ratio : { 0.5, 0.7256, 1.8375, 2.0, 4.0, 8.0 })
    {
        const RippleCoefficientTable table (ratio);
        const auto limit = std::atan (0.98), quarter = std::atan (1.0);
        const auto exact = [&] (double c)
        { return std::tan (juce::jlimit (-limit, limit, quarter - (quarter - std::atan (c)) / ratio)); };

        for (int i = 0; i <= 1000; ++i)
        {
            const auto a = 0.06f + 0.88f * (float) i / 1000.0f;
            float first = 0.0f, second = 0.0f;
            lookUpRippleCoefficients (table, a, first, second);
            EXPECT_NEAR (first, exact (a), 1.0e-3) << ratio << ", " << a;
            EXPECT_NEAR (second, exact (-0.82 * a), 1.0e-3) << ratio << ", " << a;
        }
    }
}
