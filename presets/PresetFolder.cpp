#include "presets/PresetFolder.h"

juce::File presetFolderLocation()
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (base.getFullPathName().isEmpty() || base.isRoot() || base.getParentDirectory().isRoot())
        return {};

    return base.getChildFile ("Kestrune Audio").getChildFile ("Nimbrel").getChildFile ("Presets");
}
