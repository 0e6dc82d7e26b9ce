#pragma once

#include <array>

#include "engine/layers/EngineLayers.h"
#include "engine/layers/TextureGates.h"
#include "engine/modulators/ModulatorValues.h"
#include "engine/voice/SynthVoice.h"

/** Everything the voice renderer fixes once per stretch: the load-dependent mode, the
    unison count, and the coefficients and powers of the per-sample laws. */
struct VoiceRenderConstants
{
    bool orvastMode = false;
    bool economy = false;  // 14 or more active voices: plain sines, no filters, layers or slew limit
    bool filtersOn = true; // outside the economy state and while "filterBypass" is off
    int unison = 1;        // unison copies per oscillator
    float voiceGain = 0.9f;

    ModulatorSetup modulators;
    TextureGates gates;
    EngineLayerSettings engineSettings;

    // Control path
    double sampleRate = 44100.0;
    double phaseScale = 0.0; // 2π / sample rate
    float fine = 0.0f;       // "osc1Fine" in semitones
    float osc2Ratio = 1.0f;
    float toneRatio = 1.0f; // oscillator 2's tone transposition
    double osc2ToneRatio = 1.0; // osc2Ratio × toneRatio
    std::array<double, SynthVoice::maxUnison> spreadRatios {}; // each copy's unison spread as a frequency ratio
    std::array<float, voicePoolSize> keyTrackRatios {}; // per active voice: key tracking as a cutoff ratio
    std::array<double, voicePoolSize> panSeedSin {}, panSeedCos {}; // per active voice: its pan angle
    float cutMacro = 1.0f;
    float rMax = 2.35f;
    float outDrive = 1.0f;
    float lfo1Depth = 0.0f, lfo2Depth = 0.0f;
    bool lfo1Pitch = false, lfo1Cutoff = false, lfo1Resonance = false;
    bool lfo2Pitch = false, lfo2Cutoff = false, lfo2Resonance = false;

    // Voice path
    float driveK = 1.0f;     // kD
    float driveTanh = 1.0f;  // tanh (kD)
    float driveNorm = 0.0f;
    float levelRise = 1.0f;  // amplitude follower, rising and falling
    float levelFall = 1.0f;
    float startRampStep = 1.0f;
    float panRate = 1.0f;
    float sideRate = 1.0f;
    float sideScale = 0.0f;  // mode factor × width and motion term of the side signal
};
