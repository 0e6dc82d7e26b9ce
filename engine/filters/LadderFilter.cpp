/*
 * Runs one sample of a voice's ladder low-pass on that voice's own stage memories at the
 * processor's sample rate.
 */
#include "processor/NimbrelAudioProcessor.h"

#include "engine/filters/LadderFilter.h"

float NimbrelAudioProcessor::processLadderFilter (SynthVoice& voice, float input, float cutoffHz, float resonanceAmount) noexcept
{
    return processLadder (voice.ladderStages, input, cutoffHz, resonanceAmount, (float) sampleRate);
}
