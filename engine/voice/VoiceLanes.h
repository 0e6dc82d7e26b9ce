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
    stretches and any path can take over at any stretch.

    Real-time safe: everything is sized at construction.
*/
class VoiceLanes
{
public:
    VoiceLanes();
    ~VoiceLanes();

    /** The path to render on: one this machine runs, else the scalar one. Starts on
        getChosenSimdPath. */
    void setPath (SimdPath newPath) noexcept;
    SimdPath getPath() const noexcept { return path; }

    /** Whether a stretch whose voices (and, copy-major, whose copies of a voice) fit a
        register of half the path's width renders on the path of that width where there is
        one (AVX-512's 16 lanes to AVX2's 8, as the emulated 16 to 8): a wide register costs
        more than a narrow one, so few voices are cheaper narrow. On by default. */
    void setNarrowsFewVoices (bool shouldNarrow) noexcept { narrowsFewVoices = shouldNarrow; }

    /** The path of the last stretch rendered through here, as set (whatever its width). */
    SimdPath getLastRenderedPath() const noexcept { return lastRenderedPath; }

    /** The lanes of a register the last stretch rendered with. */
    int getLastRenderedLanes() const noexcept { return lastRenderedLanes; }

    /** Renders the voices, glints and output stage into one stretch (adding to the view). */
    void render (juce::AudioBuffer<float>& view, const PresetRecord& patch, const MacroSnapshot& snapshot,
                 const VoiceRenderConstants& constants, VoicePool& pool, GlobalModulators& modulators,
                 NoiseSource& noise, Sparkle& sparkle, OutputStage& output) noexcept;

private:
    struct Storage;
    std::unique_ptr<Storage> storage;
    const LaneKernels* kernels = nullptr;
    const LaneKernels* narrowKernels = nullptr; // half the width, where the path has it
    SimdPath path = SimdPath::scalar;
    SimdPath lastRenderedPath = SimdPath::scalar;
    int lastRenderedLanes = 1;
    bool narrowsFewVoices = true;
};
