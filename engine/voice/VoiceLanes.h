#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

#include "engine/PresetRecord.h"
#include "engine/modulators/MacroSnapshot.h"
#include "engine/simd/LaneKernels.h"
#include "engine/voice/VoiceRenderConstants.h"

class VoicePool;
class GlobalModulators;
class NoiseSource;
class Sparkle;
class OutputStage;

/** The voice renderer across voices: a stretch's active voices laid out side by side in the
    SIMD lanes of the chosen path, rendered together sample by sample.

    Around the lanes, scalar passes keep exact what is sequential across voices: before each
    chunk of samples, the global modulators and every voice's envelopes, amplitude and end,
    with the shared noise drawn in voice order; after it, the voices' sums in voice order,
    the glints and the output stage. The voices themselves stay the pool's records: a
    stretch loads them into the lanes and stores them back, so no state lives here between
    stretches and the scalar renderer can take over at any stretch.

    Real-time safe: everything is sized at construction.
*/
class VoiceLanes
{
public:
    VoiceLanes();
    ~VoiceLanes();

    /** The path to render on: a SIMD path this machine runs, or the scalar one (which this
        unit does not render: the caller renders voice by voice). Starts on getChosenSimdPath. */
    void setPath (SimdPath newPath) noexcept;
    SimdPath getPath() const noexcept { return path; }

    /** The path of the last stretch rendered through here. */
    SimdPath getLastRenderedPath() const noexcept { return lastRenderedPath; }

    /** Renders the voices, glints and output stage into one stretch (adding to the view),
        as the voice-by-voice renderer does. Only on a SIMD path. */
    void render (juce::AudioBuffer<float>& view, const PresetRecord& patch, const MacroSnapshot& snapshot,
                 const VoiceRenderConstants& constants, VoicePool& pool, GlobalModulators& modulators,
                 NoiseSource& noise, Sparkle& sparkle, OutputStage& output) noexcept;

private:
    struct Storage;
    std::unique_ptr<Storage> storage;
    const LaneKernels* kernels = nullptr;
    SimdPath path = SimdPath::scalar;
    SimdPath lastRenderedPath = SimdPath::scalar;
};
