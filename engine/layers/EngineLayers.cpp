/*
 * Turns a patch into the engine layers' settings. Each engine's mode is limited to 0..4 and each
 * mix to 0..1; the LFO 1 depth, velocity-to-filter and both internal motion values pass through as
 * the patch holds them.
 */
#include "engine/layers/EngineLayers.h"

#include "engine/modulators/UnitShaping.h"

#include <juce_core/juce_core.h>

namespace
{
inline int limitMode (int mode) noexcept
{
    // A mode of 7 plays as 4, and -2 as 0.
    return juce::jlimit (0, 4, mode);
}
} // namespace

EngineLayerSettings makeEngineLayerSettings (const PresetRecord& patch) noexcept
{
    EngineLayerSettings settings;
    settings.modes = { limitMode (patch.engine1Mode), limitMode (patch.engine2Mode), limitMode (patch.engine3Mode) };
    settings.mixes = { clamp01 (patch.engine1Mix), clamp01 (patch.engine2Mix), clamp01 (patch.engine3Mix) };
    settings.lfo1Depth = patch.lfo1Depth;
    settings.velocityToFilter = patch.velocityToFilter;
    settings.internalMotion1 = patch.internalMotion1;
    settings.internalMotion2 = patch.internalMotion2;
    return settings;
}
