#pragma once

#include <juce_core/juce_core.h>

/** Where the user presets live: the user's application-data folder, then "Kestrune Audio",
    "Nimbrel" and "Presets". Nothing is created.

    Returns an empty File when the application-data folder is unknown. JUCE builds it
    from HOME, so an empty HOME would otherwise put the folder at the root of the file
    system: a folder at (or directly below) a root is treated as unknown, and so is any
    HOME that is not an absolute path.
*/
juce::File presetFolderLocation();
