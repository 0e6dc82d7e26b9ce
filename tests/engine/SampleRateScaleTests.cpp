#include <gtest/gtest.h>

#include "engine/EngineRateConstants.h"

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
