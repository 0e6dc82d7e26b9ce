#include "tests/oracle/OscillatorRenderer.h"

#include "engine/Phase.h"
#include "tests/oracle/OscillatorCopy.h"

float renderOscillator (SynthVoice& voice, int oscillator, float lfo1Value, float lfo2Value,
                        const MacroSnapshot& snapshot, const PresetRecord& p, int unison,
                        float pulseWidthSmoothing) noexcept
{
    const bool second = oscillator == 1;
    const auto waveIndex = second ? p.osc2WaveType : p.waveType;
    auto& phases = second ? voice.osc2Phases : voice.osc1Phases;
    const auto& increments = second ? voice.osc2Increments : voice.osc1Increments;

    const auto copies = juce::jlimit (1, SynthVoice::maxUnison, unison > 0 ? unison : p.unisonVoices);

    // Pulse-width target; only index 4 moves the voice's smoother towards it.
    auto widthTarget = p.pulseWidth;
    if (p.pwmEnabled)
    {
        if ((p.lfo1Target & 2) != 0)
            widthTarget += lfo1Value * p.lfo1Depth * 0.25f;
        if (p.lfo2Enabled && (p.lfo2Target & 2) != 0)
            widthTarget += lfo2Value * p.lfo2Depth * 0.25f;
    }

    const bool pulse = waveIndex == 4;
    const auto a = snapshot.oscBrightness;
    const auto b = snapshot.oscWarmth;
    const auto c = snapshot.oscEdge;
    auto sum = 0.0f;

    // The morph wave (index 0, and any index the maps do not name) of the normal mode: its
    // pulse shift is the same for every copy.
    if (! snapshot.orvastMode && (waveIndex < 1 || waveIndex > 4))
    {
        const MorphPulseShift shift (b);

        for (int j = 0; j < copies; ++j)
        {
            auto& phase = phases[(size_t) j];
            sum += morphShape (phase, a, b, c, shift);
            advancePhase (phase, increments[(size_t) j]);
        }

        return sum / (float) copies;
    }

    for (int j = 0; j < copies; ++j)
    {
        auto& phase = phases[(size_t) j];

        // The smoother advances once per copy, so n copies move it n steps per sample.
        if (pulse)
            voice.pulseWidth = smoothPulseWidth (voice.pulseWidth, widthTarget, pulseWidthSmoothing);

        sum += snapshot.orvastMode ? orvastModeCopyValue (waveIndex, phase, voice.pulseWidth)
                                   : normalModeCopyValue (waveIndex, phase, a, b, c, voice.pulseWidth);

        advancePhase (phase, increments[(size_t) j]);
    }

    return sum / (float) copies;
}
