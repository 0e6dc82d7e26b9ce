#include "processor/NimbrelAudioProcessor.h"

// The last step of construction: a new instance sounds factory preset 0, never the
// default record it was built with.
void NimbrelAudioProcessor::startPresetLibrary()
{
    loadFavourites();
    scanUserPresets();
    setCurrentPreset (0);
}
