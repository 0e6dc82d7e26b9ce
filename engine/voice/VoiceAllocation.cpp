#include "processor/NimbrelAudioProcessor.h"

// Stand-in until voice allocation lands.

void NimbrelAudioProcessor::noteOn (int, float)
{
}

void NimbrelAudioProcessor::noteOff (int)
{
}
