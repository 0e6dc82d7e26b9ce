/*
 * Checks HostBench::compareAudio against a two-channel, 100-sample sine reference and copies with
 * chosen samples changed. It must report the largest difference and the channel and sample where
 * it lies: zero at 0, 0 when nothing changed, and infinity at a NaN.
 */
#include <gtest/gtest.h>

#include "tools/HostBench.h"

#include <cmath>
#include <limits>

// The comparison that decides whether two platforms' renders agree.
TEST (HostBenchCompare, FindsTheLargestDifferenceAndWhereItIs)
{
    struct Change
    {
        int channel, sample;
        float delta;
    };

    struct Case
    {
        const char* name;
        std::vector<Change> changes;
        float largest;
        int channel, sample;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    // In the NaN case, the change of 1.0 at channel 0, sample 5 still loses to the NaN.
    const Case cases[] = {
        { "identical", {}, 0.0f, 0, 0 },
        { "one sample off", { { 1, 7, 2.0e-5f } }, 2.0e-5f, 1, 7 },
        { "the largest of several wins", { { 0, 3, -3.0e-6f }, { 1, 90, 4.0e-4f }, { 0, 91, 1.0e-4f } }, 4.0e-4f, 1, 90 },
        { "a NaN counts as infinitely far", { { 0, 5, 1.0f }, { 1, 50, nan } }, infinity, 1, 50 },
    };

    juce::AudioBuffer<float> reference (2, 100);
    // The 37 * channel term shifts the second channel's phase, so the two channels hold different
    // samples.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 100; ++i)
            reference.setSample (channel, i, 0.5f * std::sin (0.1f * (float) (i + 37 * channel)));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> other (reference);
        // A NaN delta is stored as the sample itself. Other deltas are added to the reference
        // sample, so one sample off writes reference + 2e-5 at channel 1, sample 7.
        for (const auto& change : c.changes)
            other.setSample (change.channel, change.sample,
                             std::isnan (change.delta) ? change.delta
                                                       : reference.getSample (change.channel, change.sample) + change.delta);

        const auto difference = HostBench::compareAudio (reference, other);
        // EXPECT_NEAR cannot compare infinities, since infinity minus infinity is NaN, so that
        // case compares exactly.
        if (std::isinf (c.largest))
            EXPECT_EQ (difference.largest, c.largest);
        else
            EXPECT_NEAR (difference.largest, c.largest, 1.0e-7f);
        EXPECT_EQ (difference.channel, c.channel);
        EXPECT_EQ (difference.sample, c.sample);
    }
}
