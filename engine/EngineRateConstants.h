#pragma once

#include "engine/SampleRateScale.h"
#include "engine/filters/RippleSettings.h"
#include "engine/noise/PinkNoise.h"

#include <cmath>

/** The engine's fixed per-sample constants, converted once for the running sample rate.
    Default-constructed, they hold the values as written (the tuned range). Constants that
    depend on the sound are converted where they are worked out, through scale.

    White noise of a fixed level per sample spreads over more hertz at a higher rate, so
    every noise that is heard is scaled by noiseGain: the same level per hertz at every rate.
*/
struct EngineRateConstants
{
    EngineRateConstants() = default;

    explicit EngineRateConstants (double sampleRate) noexcept : scale (sampleRate)
    {
        const EngineRateConstants tuned;
        dcBlockerPole = scale.decay (tuned.dcBlockerPole);
        stealDecay = scale.decay (tuned.stealDecay);
        cutoffSmoothing = scale.follower (tuned.cutoffSmoothing);
        pulseWidthSmoothing = scale.follower (tuned.pulseWidthSmoothing);
        env3Rise = scale.follower (tuned.env3Rise);
        env3Fall = scale.follower (tuned.env3Fall);
        flutterPole = scale.decay (tuned.flutterPole);
        flutterGain = tuned.flutterGain * (1.0f - flutterPole) / (1.0f - tuned.flutterPole);
        rippleNormalSmoothing = scale.follower (tuned.rippleNormalSmoothing);
        rippleOrvastSmoothing = scale.follower (tuned.rippleOrvastSmoothing);
        sparkleLevelSmoothing = scale.follower (tuned.sparkleLevelSmoothing);
        sparkleOutSmoothing = scale.follower (tuned.sparkleOutSmoothing);
        sparkleOutDecay = scale.decay (tuned.sparkleOutDecay);
        sparkleSilentDecay = scale.decay (tuned.sparkleSilentDecay);
        outputGainSmoothing = scale.follower (tuned.outputGainSmoothing);
        slewNormal = scale.step (tuned.slewNormal);
        slewOrvast = scale.step (tuned.slewOrvast);

        for (size_t i = 0; i < pink.poles.size(); ++i)
        {
            pink.poles[i] = scale.decay (tuned.pink.poles[i]);
            pink.gains[i] = tuned.pink.gains[i] * (1.0f - pink.poles[i]) / (1.0f - tuned.pink.poles[i]);
        }

        noiseGain = (float) std::sqrt (scale.getRatio());

        if (scale.isUnity())
        {
            flutterGain = tuned.flutterGain;
            pink = tuned.pink;
        }
        else
        {
            rippleCoefficients = RippleCoefficientTable (scale.getRatio());
        }
    }

    /** The ripple's all-pass coefficients at this rate, or nullptr where they are used as written. */
    const RippleCoefficientTable* getRippleCoefficients() const noexcept
    {
        return scale.isUnity() ? nullptr : &rippleCoefficients;
    }

    SampleRateScale scale;

    float dcBlockerPole = 0.995f;    // per-voice DC blocker, about 38 Hz
    float stealDecay = 0.97f;        // a stolen voice's last output, dying away under the new one
    float cutoffSmoothing = 0.0065f; // per control tick: cutoff and resonance followers
    float pulseWidthSmoothing = 0.0025f;
    float env3Rise = 0.0036f, env3Fall = 0.0018f;                       // the smoothed third envelope
    float flutterPole = 0.9965f, flutterGain = 0.0035f;                 // the flutter noise's low-pass
    float rippleNormalSmoothing = 0.09f, rippleOrvastSmoothing = 0.16f; // the ripple's feedback
    float sparkleLevelSmoothing = 0.035f;
    float sparkleOutSmoothing = 0.18f;
    float sparkleOutDecay = 0.998f;
    float sparkleSilentDecay = 0.9f; // the glint's fade once no voice sounds
    float outputGainSmoothing = 0.0015f;
    float slewNormal = 0.14f, slewOrvast = 0.22f; // largest output step per sample
    PinkNoiseFilter pink;
    float noiseGain = 1.0f;
    RippleCoefficientTable rippleCoefficients; // filled outside the tuned range only
};
