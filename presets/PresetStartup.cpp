#include "processor/NimbrelAudioProcessor.h"

// Stand-in until the preset library lands: the instance sounds the default record.
void NimbrelAudioProcessor::startPresetLibrary()
{
}
