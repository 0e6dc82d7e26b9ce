#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/*  Pixel probes on real renders: what a user would see, read back from JUCE's software renderer.

        auto image = renderComponent (knob);                       // at the component's size
        EXPECT_TRUE (colourNear (pixelAt (image, { 40, 20 }), juce::Colour (0xff6fb9f6), 8));

    A render starts fully transparent, so a probe outside every shape reads 0x00000000; colours
    drawn with alpha come back premultiplied-and-unpremultiplied, hence the tolerance. */

/** The component and its children, painted by JUCE's software renderer into an ARGB image of
    the component's size times `scale` (as createComponentSnapshot makes it). */
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

/** The image as `draw` paints it on a transparent ARGB image of the given size. */
juce::Image renderDrawing (int width, int height, const std::function<void (juce::Graphics&)>& draw);

/** The pixel at an integer position of the image (0x00000000 outside it). */
juce::Colour pixelAt (const juce::Image& image, juce::Point<int> position);

/** The mean of each channel over the pixels of an area of the image. */
juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> area);

/** Whether each channel (alpha included) lies within `tolerance` of the expected colour's. */
::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** How many pixels of the image are not fully transparent. */
int countOpaquePixels (const juce::Image& image);
