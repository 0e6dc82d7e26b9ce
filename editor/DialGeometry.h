#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Angles of the round controls: degrees clockwise from 3 o'clock in screen coordinates (y grows
    downwards), so 90 is straight below the centre. */
namespace dialGeometry
{
constexpr float pi = 3.1415927f;

/** The point at the angle on the circle of the given radius around the centre. */
inline juce::Point<float> pointAtAngle (juce::Point<float> centre, float radius, float degrees)
{
    const auto radians = degrees * pi / 180.0f;
    return {centre.x + radius * std::cos (radians), centre.y + radius * std::sin (radians)};
}
} // namespace dialGeometry
