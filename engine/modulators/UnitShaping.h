#pragma once

#include "engine/SampleOps.h"

/** Maps a 0..1 control onto -1..1. */
inline float toBipolar (float x) noexcept
{
    return (x - 0.5f) * 2.0f;
}

/** The cubic ease curve on the value limited to 0..1: flat at both ends. */
inline float smoothstep01 (float x) noexcept
{
    const auto c = clamp01 (x);
    return (3.0f - 2.0f * c) * c * c;
}
