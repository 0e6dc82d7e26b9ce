/*  One SIMD path of the engine: this source is compiled once per path, with that path's
    instruction set and NIMBREL_LANE_PATH naming it, and defines that path's LaneKernels.
    It includes nothing from JUCE: all of its code is the path's own (see LaneArch.h).
*/

#include "engine/simd/LaneKernels.h"
#include "engine/voice/VoiceLaneKernel.h"

#if NIMBREL_LANE_PATH == 0
#define NIMBREL_LANE_TABLE scalarLaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::scalar
#elif NIMBREL_LANE_PATH == 1
#define NIMBREL_LANE_TABLE sse2LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::sse2
#elif NIMBREL_LANE_PATH == 2
#define NIMBREL_LANE_TABLE avx2LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::avx2
#elif NIMBREL_LANE_PATH == 3
#define NIMBREL_LANE_TABLE avx512LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::avx512
#elif NIMBREL_LANE_PATH == 4
#define NIMBREL_LANE_TABLE emulated8LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::emulated8
#else
#define NIMBREL_LANE_TABLE emulated16LaneKernels
#define NIMBREL_LANE_SIMD_PATH SimdPath::emulated16
#endif

extern const LaneKernels NIMBREL_LANE_TABLE;
const LaneKernels NIMBREL_LANE_TABLE{NIMBREL_LANE_SIMD_PATH, laneCount, &renderVoiceLanes};
