/*
 * Checks the output stage's free functions against hand-worked values: stereo-to-channel mixing,
 * drive with optional soft clip, silencing of non-finite samples and slew limiting. A changed
 * curve or channel mapping shows up as a numeric mismatch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/output/OutputStage.h"

namespace
{
struct ChannelMappingCase
{
    int numChannels;
    std::vector<float> expected; // per channel, for left 0.5 and right -0.25
};

// Runs the same mapping check once for each channel-count case listed below.
class ChannelMapping : public ::testing::TestWithParam<ChannelMappingCase> {};

TEST_P (ChannelMapping, AddsEachSideWhereItBelongs)
{
    const auto& c = GetParam();
    juce::AudioBuffer<float> buffer (c.numChannels, 4);
    buffer.clear();

    addStereoSampleToChannels (buffer, 2, 0.5f, -0.25f);

    for (int channel = 0; channel < c.numChannels; ++channel)
    {
        EXPECT_FLOAT_EQ (buffer.getSample (channel, 2), c.expected[(size_t) channel]) << "channel " << channel;
        // Only sample index 2 may change; its neighbours must keep the zero that clear() gave
        // them.
        EXPECT_EQ (buffer.getSample (channel, 1), 0.0f);
        EXPECT_EQ (buffer.getSample (channel, 3), 0.0f);
    }

    // clear() sets JUCE's silent flag, and adding through the stage must drop it, or code that
    // trusts the flag would treat the buffer as empty.
    EXPECT_FALSE (buffer.hasBeenCleared());

    // The stage adds to what the buffer holds: a second pass doubles every sample.
    addStereoSampleToChannels (buffer, 2, 0.5f, -0.25f);

    for (int channel = 0; channel < c.numChannels; ++channel)
        EXPECT_FLOAT_EQ (buffer.getSample (channel, 2), 2.0f * c.expected[(size_t) channel]);
}

// Mono gets the sum 0.5 − 0.25 = 0.25 scaled by 0.7071. Four channels repeat left and right, then
// put half that sum, 0.125, on channels 3 and 4.
INSTANTIATE_TEST_SUITE_P (OutputStage, ChannelMapping,
                          ::testing::Values (ChannelMappingCase { 1, { 0.25f * 0.7071f } },
                                             ChannelMappingCase { 2, { 0.5f, -0.25f } },
                                             ChannelMappingCase { 4, { 0.5f, -0.25f, 0.125f, 0.125f } }));

TEST (OutputStage, ChannelMappingWithoutChannelsDoesNothing)
{
    juce::AudioBuffer<float> buffer (0, 8);
    // With no channels the call must return without touching memory; the test passes if it does
    // not crash.
    addStereoSampleToChannels (buffer, 0, 1.0f, 1.0f);
    SUCCEED();
}

TEST (OutputStage, DriveAndSoftClipFollowTheirCurves)
{
    // Drive gain 1.2, drive 0.5: tanh (1.2 × 0.93 × 0.8 × 0.96) = 0.694754, then
    // 0.98 tanh (1.02 × 0.694754) = 0.597633 (worked out in double precision).
    EXPECT_NEAR (driveAndSoftClip (0.8f, 1.2f, 0.5f, false), 0.694754f, 2.0e-6f);
    EXPECT_NEAR (driveAndSoftClip (0.8f, 1.2f, 0.5f, true), 0.597633f, 2.0e-6f);

    // Huge inputs saturate instead of growing: the clip keeps the output below 0.98.
    EXPECT_NEAR (driveAndSoftClip (1.0e6f, 1.13f, 0.0f, true), 0.98f * std::tanh (1.02f), 1.0e-6f);
    // Without the clip, tanh saturates a huge negative input at −1.
    EXPECT_NEAR (driveAndSoftClip (-1.0e6f, 1.13f, 0.0f, false), -1.0f, 1.0e-6f);
    // Zero in gives exactly zero out, even at full drive.
    EXPECT_EQ (driveAndSoftClip (0.0f, 1.13f, 1.0f, true), 0.0f);
}

TEST (OutputStage, NonFiniteValuesBecomeSilence)
{
    EXPECT_EQ (silenceIfNonFinite (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (silenceIfNonFinite (std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (silenceIfNonFinite (-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (silenceIfNonFinite (-0.75f), -0.75f);
}

TEST (OutputStage, SlewLimitCapsTheChangeBothWays)
{
    struct Case { float x, previous, maxStep, expected; };

    // The output moves from previous by at most maxStep. For example, −0.5 from 0.3 with a step of
    // 0.22 stops at 0.08, while 0.1 from 0 lies inside the step and passes unchanged.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.14f, 0.14f },
        { -1.0f, 0.0f, 0.14f, -0.14f },
        { 0.1f, 0.0f, 0.14f, 0.1f },
        { 0.5f, 0.3f, 0.22f, 0.5f },
        { -0.5f, 0.3f, 0.22f, 0.3f - 0.22f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (limitSlew (c.x, c.previous, c.maxStep), c.expected) << c.x << " from " << c.previous;
}
} // namespace
