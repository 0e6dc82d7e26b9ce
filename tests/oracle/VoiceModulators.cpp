/*
 * One-pole followers, an asymmetric ENV3 smoother and two random walks per voice, each stepped
 * once per sample and leaving its state in the voice.
 */
#include "tests/oracle/VoiceModulators.h"

#include "engine/noise/Xorshift.h"

#include <cmath>

void advanceGateFollowers (SynthVoice& voice, float env2Rate, float env3Rate) noexcept
{
    if (voice.gate)
    {
        // From 0 with rate 0.1 the follower reads 0.1, then 0.19, nearing 1 while the gate is
        // held.
        voice.env2Follower += (1.0f - voice.env2Follower) * env2Rate;
        voice.env3Follower += (1.0f - voice.env3Follower) * env3Rate;
    }
    else
    {
        // Released notes let go more slowly than they took hold.
        voice.env2Follower += (0.0f - voice.env2Follower) * 0.22f * env2Rate;
        voice.env3Follower += (0.0f - voice.env3Follower) * 0.16f * env3Rate;
    }
}

void advanceEnv3Smoother (SynthVoice& voice, float env3Value, const EngineRateConstants& rates) noexcept
{
    // Rising and falling values follow at separate rates.
    const auto k = env3Value >= voice.env3Smoothed ? rates.env3Rise : rates.env3Fall;
    voice.env3Smoothed += (env3Value - voice.env3Smoothed) * k;
}

void advanceDriftWalks (SynthVoice& voice, float motionSoft, const SampleRateScale& rate) noexcept
{
    // Both walks draw from the same voice.randomState, A before B, so their targets depend on each
    // other's draws.
    if (std::abs (voice.driftATarget - voice.driftA) < 0.02f)
        voice.driftATarget = nextXorshiftBipolar (voice.randomState);

    if (std::abs (voice.driftBTarget - voice.driftB) < 0.02f)
        voice.driftBTarget = nextXorshiftBipolar (voice.randomState);

    const auto step = rate.step (0.0014f * motionSoft + 0.00055f);
    voice.driftA += (voice.driftATarget - voice.driftA) * step;
    voice.driftB += (voice.driftBTarget - voice.driftB) * step;
}
