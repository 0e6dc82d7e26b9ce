#include "tests/oracle/VoiceFilterSection.h"

#include "engine/filters/CutoffLimit.h"
#include "engine/filters/LadderFilter.h"
#include "engine/filters/RippleFilter.h"
#include "engine/filters/VoiceFilter.h"

namespace
{
using SvfType = juce::dsp::StateVariableTPTFilterType;

/** Sets a filter's resonance only when it changes: every setter recomputes the coefficients. */
void setResonanceIfChanged (VoiceFilter& filter, float resonance) noexcept
{
    if (filter.getResonance() != resonance)
        filter.setResonance (resonance);
}

void setCutoffIfChanged (VoiceFilter& filter, float cutoff) noexcept
{
    if (filter.getCutoffFrequency() != cutoff)
        filter.setCutoffFrequency (cutoff);
}
} // namespace

float processVoiceFilters (SynthVoice& voice, float x, const MacroSnapshot& snapshot, const VoiceFilterInputs& inputs,
                           const PresetRecord& p, double sampleRate) noexcept
{

    if (p.filterBypass)
        return x;

    auto y = x;

    if (snapshot.orvastMode)
    {
        // filter1Mode, filter2Mode and filter3Mode play no part in this mode.
        y = processRipple (voice.rippleStates, y, voice.cutoff,
                           rippleFeedbackDepth (orvastModeRipple, snapshot.aether, voice.velocity),
                           { inputs.rippleOrvastSmoothing, rippleWetMix (orvastModeRipple, snapshot.aether),
                             inputs.rippleCoefficients });

        if (p.filterModel == 0)
        {
            y = voice.filter1.processSample (0, y);

            // filter2 keeps the type applyPatchToEngine gave it and the control tick's settings.
            if (p.filterSlope == 1)
                y = voice.filter2.processSample (0, y);
        }
        else
        {
            y = processLadder (voice.ladderStages, y, voice.cutoff, voice.resonance, (float) sampleRate);
        }
    }
    else
    {
        // "Ladder" plays as the state-variable filter; "Ladder Tone" and "Allpass" as "Clip".
        auto firstMode = juce::jlimit (0, 3, p.filter1Mode);
        if (firstMode == 2)
            firstMode = 1;
        const auto thirdMode = juce::jlimit (0, 1, juce::jlimit (0, 3, p.filter3Mode));

        if (firstMode == 3)
        {
            y = processRipple (voice.rippleStates, y, voice.cutoff,
                               rippleFeedbackDepth (normalModeRipple, snapshot.aether, voice.velocity),
                               { inputs.rippleNormalSmoothing, rippleWetMix (normalModeRipple, snapshot.aether),
                                 inputs.rippleCoefficients });
        }
        else if (firstMode == 1)
            y = voice.filter1.processSample (0, y);

        // The second filter is always a 12 dB low-pass here, with its own cutoff law.
        auto& second = voice.filter2;
        second.setType (SvfType::lowpass);
        const auto cutoff = normalModeFilter2Cutoff (juce::jlimit (0.0f, 1.0f, p.env2Amount), inputs.env2Value, voice.cutoff,
                                                     snapshot.aether, cutoffMovement (inputs.lfo2Value, inputs.rnd2Out));
        setResonanceIfChanged (second, normalModeFilter2Resonance (voice.resonance, inputs.resonanceCeiling));
        setCutoffIfChanged (second, limitFilterCutoff (cutoff, sampleRate));
        y = second.processSample (0, y);

        if (thirdMode == 1)
            y = softClipStage (y);
    }

    return voiceSaturation (y, snapshot.driveNorm);
}
