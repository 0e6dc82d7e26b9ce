#include "presets/PresetFolder.h"

#include <cstdlib>

juce::File presetFolderLocation()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE builds the application-data folder from HOME. A HOME that is not an absolute
    // path would make it assert and resolve the folder against whatever the working
    // directory happens to be (and "~" would send it round in circles).
    if (const auto* home = std::getenv ("HOME"); home != nullptr && home[0] != '/')
        return {};
#endif

    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (base.getFullPathName().isEmpty() || base.isRoot() || base.getParentDirectory().isRoot())
        return {};

    return base.getChildFile ("Kestrune Audio").getChildFile ("Nimbrel").getChildFile ("Presets");
}
