/*
 * Renders a component or a drawing callback into an ARGB image with JUCE's software renderer, then
 * reads pixels back for assertions. pixelAt and averageColour return a default, fully transparent
 * colour for a position or area outside the image. colourNear compares each channel with a
 * tolerance and prints both colours in hex on failure.
 */
#include "support/PixelProbe.h"

#include <cmath>

juce::Image renderComponent (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::Image renderDrawing (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    // The last argument clears the new image, so any pixel the drawing leaves alone reads fully
    // transparent.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<int> position)
{
    if (!image.getBounds().contains (position))
        return {};
    return image.getPixelAt (position.x, position.y);
}

juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> area)
{
    // Only the part of the area inside the image is averaged. An area wholly outside returns the
    // default colour instead of dividing by zero.
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return {};

    // The sums are kept in alpha, red, green, blue order; channel(0) is alpha.
    double sums[4]{};
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sums[0] += c.getAlpha();
            sums[1] += c.getRed();
            sums[2] += c.getGreen();
            sums[3] += c.getBlue();
        }

    const auto count = (double) area.getWidth() * (double) area.getHeight();
    // Each mean is rounded to the nearest integer and clamped to 0..255. For example, two pixels
    // with red 10 and 11 give 10.5, which rounds to 11.
    const auto channel = [&] (int i)
    { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (sums[i] / count)); };
    // juce::Colour takes red, green, blue and then alpha, so the alpha sum is passed last.
    return juce::Colour (channel (1), channel (2), channel (3), channel (0));
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto within = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (within (actual.getAlpha(), expected.getAlpha()) && within (actual.getRed(), expected.getRed()) &&
        within (actual.getGreen(), expected.getGreen()) && within (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "0x" << actual.toDisplayString (true).toLowerCase() << " instead of 0x"
                                         << expected.toDisplayString (true).toLowerCase() << " (within " << tolerance
                                         << ")";
}

// Any non-zero alpha counts, so faint anti-aliased edge pixels are included.
int countOpaquePixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                ++count;
    return count;
}
