#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** The few drawing calls that changed between JUCE 7 and JUCE 8, behind one spelling, so the
    widgets draw the same on either. */
namespace juceCompat
{
/** The default typeface, plain, at the given height. */
inline juce::Font fontOfHeight (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}

/** The width of the text laid out as one line in the font: the bounding box of a glyph
    arrangement, trailing whitespace included. */
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    return arrangement.getBoundingBox (0, -1, true).getWidth();
#endif
}

/** Rounds halves away from zero (juce::roundToInt rounds them to even). */
inline int roundHalfAwayFromZero (float value)
{
    return (int) std::lround (value);
}

inline int roundHalfAwayFromZero (double value)
{
    return (int) std::lround (value);
}
} // namespace juceCompat
