#pragma once

/** Modulator settings fixed for one rendered stretch, derived from the snapshot and
    the current patch (see GlobalModulators::computeModulatorSetup). */
struct ModulatorSetup
{
    float motionSoft = 0.0f;  // snapshot motion, compressed above 0.45
    float driftSoft = 0.0f;   // snapshot drift, compressed above 0.55
    float rnd1Rate = 0.0f, rnd2Rate = 0.0f, rnd3Rate = 0.0f;    // glide coefficients k1..k3
    float rnd1Depth = 0.0f, rnd2Depth = 0.0f, rnd3Depth = 0.0f; // limited to 0..1
    float env2FollowerRate = 0.0f; // c2
    float env3FollowerRate = 0.0f; // c3
    float lfo3Level = 0.0f;        // gain applied to the smoothed LFO3
};

/** The global modulator outputs of one sample, as handed to the voices. */
struct ModulatorFrame
{
    float lfo1Value = 0.0f;
    float lfo2Value = 0.0f;
    float lfo3Out = 0.0f;
    float slowLfoOut = 0.0f;
    double slowLfoPhase = 0.0; // after this sample's step
    float rnd1Out = 0.0f, rnd2Out = 0.0f, rnd3Out = 0.0f;
};
