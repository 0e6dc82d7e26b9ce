#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What a switch between the normal and the Orvast mode costs the output: a short mute,
    then a 40 ms fade back in, so that the reset engine never clicks. */
class ModeChangeFade
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
    }

    /** Forgets the mode seen last: the next one followed is taken as it is. */
    void reset() noexcept;

    /** Follows the mode of a block; true when it changed since the last block, and then the
        mute and fade have begun. */
    bool followMode (bool orvastMode) noexcept;

    /** Mutes and fades the finished block as far as a mode change asks. */
    void applyModeChangeMuteAndFade (juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;
    bool modeSeen = false;
    bool lastOrvastMode = false;
    int muteSamplesRemaining = 0;
    float fadeGain = 1.0f;
};
