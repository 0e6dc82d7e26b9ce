#pragma once

#include "engine/simd/SimdPath.h"
#include "engine/simd/VoiceLaneData.h"

/** The functions of one SIMD path, compiled from engine/simd/kernels/ with that path's
    instruction set. The engine reaches a path only through this table. */

struct LaneKernels
{
    SimdPath path;
    int floatLanes; // floats per register: voices rendered side by side

    /** Renders one chunk of a stretch for every lane (engine/voice/VoiceLaneKernel.h). */
    void (*renderVoices) (const LaneRenderJob& job) noexcept;
};

/** The path's table, or null for a path this build does not hold. */
const LaneKernels* getLaneKernels (SimdPath path) noexcept;
