#pragma once

#include <juce_core/juce_core.h>

#include "engine/EngineRateConstants.h"
#include "engine/modulators/MacroSnapshot.h"

/** The glints: short, bright, panned tones at random moments, scheduled from their own
    xorshift stream and added to the stereo sum once per output sample. */
class Sparkle
{
public:
    static constexpr juce::uint32 sparkleSeed = 0x13579BDFu;

    /** Only the sample rate: a pending glint and the schedule run on. */
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        rates = EngineRateConstants (sampleRate);
    }
    /** No glint sounding or scheduled, the stream seeded from the counter. */
    void reset (juce::uint32 seedCounter) noexcept;
    /** No glint sounding or scheduled; the stream runs on. */
    void silence() noexcept;

    /** Once per output sample, after the voices: adds the glints to the stereo sum. */
    void renderSparkle (float& left, float& right, const MacroSnapshot& snapshot, bool anySounding,
                        float slowLfoOut) noexcept;

    double sampleRate = 44100.0;
    double sparklePhase = 0.0, sparkleIncrement = 0.0;
    float sparkleLevel = 0.0f, sparkleLevelTarget = 0.0f, sparkleOut = 0.0f, sparklePan = 0.0f;
    int sparkleCountdown = 0;
    juce::uint32 sparkleState = sparkleSeed;
    EngineRateConstants rates; // the glint's smoothers and decays for sampleRate
};
