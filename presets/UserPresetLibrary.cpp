#include "processor/NimbrelAudioProcessor.h"

// Stand-ins until preset files land: no favourites, no user presets.

void NimbrelAudioProcessor::loadFavourites()
{
}

void NimbrelAudioProcessor::scanUserPresets()
{
}
