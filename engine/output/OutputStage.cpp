/*
 * Turns one stereo sample into output in a fixed order: drive and soft clip, the smoothed gain,
 * the non-finite guard, the optional slew limit, then adding into the buffer. smoothedGain and the
 * last outputs carry over from one call to the next.
 */
#include "engine/output/OutputStage.h"

void OutputStage::finishOutputSample (juce::AudioBuffer<float>& buffer, int sampleIndex, float left, float right,
                                      const MacroSnapshot& snapshot, bool economy, const PresetRecord& patch) noexcept
{
    const auto driveGain = snapshot.orvastMode ? 1.13f + 0.035f * snapshot.depthMod + 0.025f * snapshot.spaceMod
                                               : 1.13f + 0.035f * snapshot.depthBipolar + 0.025f * snapshot.space;
    const auto softClip = patch.softClipEnabled;

    left = driveAndSoftClip (left, driveGain, snapshot.driveNorm, softClip);
    right = driveAndSoftClip (right, driveGain, snapshot.driveNorm, softClip);

    // A one-pole follower toward the patch gain, so a gain change ramps instead of stepping.
    smoothedGain += (patch.gain - smoothedGain) * rates.outputGainSmoothing;
    left = left * 1.1f * smoothedGain;
    right = right * 1.1f * smoothedGain;

    // The guard runs before the slew limit so that a NaN never reaches lastOutLeft or
    // lastOutRight.
    left = silenceIfNonFinite (left);
    right = silenceIfNonFinite (right);

    // Under load the slew limit is one of the costs dropped.
    if (! economy)
    {
        const auto maxStep = snapshot.orvastMode ? rates.slewOrvast : rates.slewNormal;
        left = limitSlew (left, lastOutLeft, maxStep);
        right = limitSlew (right, lastOutRight, maxStep);
    }

    // These are updated even in economy mode, so the slew limit resumes from the real output.
    lastOutLeft = left;
    lastOutRight = right;

    addStereoSampleToChannels (buffer, sampleIndex, left, right);
}
