/*
 * Paints the animated disc from the processor's parameters and a phase that the component's own
 * timer advances, and tells the window which pixels each tick must repaint. Each paint reads the
 * parameters through readValues, mixPalette turns them into three colours, and drawFrame paints
 * the layers back to front. drawFrame is a template, so the juce::Graphics overload and the
 * DirectCanvas overload of paintFrame share one description of a frame. The timer changes only the
 * phase and repaints the bands from getFrameBands. Those bands are derived from the same radius
 * and halo reach that drawFrame uses, so any change to the halo's extent must be made in both
 * places.
 */
#include "editor/VisionCore.h"

#include "editor/DirectCanvas.h"
#include "processor/NimbrelAudioProcessor.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The phase moves 0.045 per 33 ms tick, so it reaches 32π (about 100.5) after roughly 2234 ticks,
// about 74 seconds.
constexpr float phaseLimit = 32.0f * pi;
// The halo is even out to 2 units beyond the body's edge (under its outline), down to 0.35 of
// its alpha 4 units further and gone at 12.
constexpr float haloSolidBeyondBody = 2.0f;
// The outermost reach of any drawing. getFrameArea and getFrameBands add one unit to it for
// antialiasing.
constexpr float haloFadeEndBeyondBody = 12.0f;
constexpr float haloEaseBeyondSolid = 4.0f;
constexpr float haloEaseLevel = 0.35f;

float clamp01 (float x)
{
    return juce::jlimit (0.0f, 1.0f, x);
}

// The alpha is a byte from 0 to 255, and every caller here passes a value in that range.
juce::Colour alphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

juce::Rectangle<float> squareOf (float x, float y, float side)
{
    return {x, y, side, side};
}

// A missing id yields the fallback. A present one is loaded once from the atomic the state holds.
float read (const juce::AudioProcessorValueTreeState& state, const char* id, float fallback)
{
    const auto* value = state.getRawParameterValue (id);
    return value != nullptr ? value->load() : fallback;
}

// A switch and its amount, read in that order: the level is the amount while the switch is on.
float effectLevel (const juce::AudioProcessorValueTreeState& state, const char* switchId, bool onWhenMissing,
                   const char* amountId, float amountWhenMissing)
{
    // The switch counts as on at 0.5 or above. For example, chorus on with an amount of 0.64 gives
    // 0.64, and chorus off gives 0 whatever the amount. The amount is read even while the switch
    // is off.
    const auto* toggle = state.getRawParameterValue (switchId);
    const auto on = toggle != nullptr ? toggle->load() >= 0.5f : onWhenMissing;
    const auto amount = read (state, amountId, amountWhenMissing);
    return (on ? 1.0f : 0.0f) * amount;
}

template <typename Canvas>
void strokeArc (Canvas& g, juce::Path& arc, float cx, float cy, float radius, float fromDegrees,
                float toDegrees, float width)
{
    // One path is cleared and refilled for every arc of a frame. The degrees become radians,
    // measured clockwise from twelve o'clock as JUCE's arcs are.
    arc.clear();
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, fromDegrees * pi / 180.0f, toDegrees * pi / 180.0f, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

VisionCore::VisionCore (NimbrelAudioProcessor& processor) : processorRef (processor)
{
    // About thirty ticks a second. The timer runs for the component's whole life.
    startTimer (33);
}

VisionCore::~VisionCore() = default;

void VisionCore::resized() {}

void VisionCore::timerCallback()
{
    phase += 0.045f;
    if (phase > phaseLimit)
        phase = 0.0f; // a reset, not a wrap: the picture jumps once a cycle
    // Only the halo's bands are repainted, not the whole component.
    for (const auto& band : getFrameBands())
        repaint (band);
}

juce::Rectangle<int> VisionCore::getFrameArea() const
{
    const auto bounds = getLocalBounds();
    // This is the same radius as drawFrame's, half of the shorter side less 24. For a 300 × 200
    // component, R is 88 and reach is 101. That gives a 202-unit square centred at (150, 100),
    // spanning x 49 to 251 and y −1 to 201. Clipped to the bounds, this becomes (49, 0, 202, 200).
    const auto R = (juce::jmin ((float) getWidth(), (float) getHeight()) - 24.0f) / 2.0f;
    // When a side is 24 or less, drawFrame's body has no size. The whole bounds are returned
    // rather than an empty or inverted square.
    if (R <= 0.0f)
        return bounds;
    const auto reach = R + haloFadeEndBeyondBody + 1.0f;
    return juce::Rectangle<float> (2.0f * reach, 2.0f * reach)
        .withCentre (bounds.toFloat().getCentre())
        .getSmallestIntegerContainer()
        .getIntersection (bounds);
}

juce::RectangleList<int> VisionCore::getFrameBands() const
{
    const auto area = getFrameArea();
    const auto R = (juce::jmin ((float) getWidth(), (float) getHeight()) - 24.0f) / 2.0f;
    if (R <= 0.0f)
        return area;

    // The halo's disc, a unit wider for antialiasing, as in the frame area.
    const auto reach = R + haloFadeEndBeyondBody + 1.0f;
    const auto centre = getLocalBounds().toFloat().getCentre();
    constexpr int numBands = 12;
    juce::RectangleList<int> bands;
    for (int i = 0; i < numBands; ++i)
    {
        // Integer division makes neighbouring bands share their edges exactly, so every row is
        // covered once. With a height of 200, band 0 spans rows 0 to 16 and band 1 spans rows 16
        // to 33.
        const auto top = area.getY() + area.getHeight() * i / numBands;
        const auto bottom = area.getY() + area.getHeight() * (i + 1) / numBands;
        // The disc's widest row within the band.
        const auto nearest = juce::jlimit ((float) top, (float) bottom, centre.y);
        const auto dy = std::abs (nearest - centre.y);
        // The clamp to zero keeps sqrt off negative numbers for a row beyond the disc. That band
        // then narrows to at most a column or two at the centre.
        const auto halfWidth = std::sqrt (juce::jmax (0.0f, reach * reach - dy * dy));
        const auto left = (int) std::floor (centre.x - halfWidth), right = (int) std::ceil (centre.x + halfWidth);
        // Without merging, the list keeps exactly twelve rectangles instead of joining neighbours
        // into wider ones.
        bands.addWithoutMerging (
            juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).getIntersection (area));
    }
    return bands;
}

VisionCore::Values VisionCore::readValues (const juce::AudioProcessorValueTreeState& state)
{
    // The fallbacks match the defaults in Values, so a state with no parameters gives the same
    // frame as a default Values.
    Values v;
    v.aether = read (state, "aether", 0.35f);
    v.drift = read (state, "drift", 0.25f);
    v.tone = read (state, "tone", 0.5f);
    v.motion = read (state, "motion", 0.5f);
    v.depth = read (state, "depth", 0.5f);
    v.width = read (state, "width", 0.5f);
    v.space = read (state, "space", 0.5f);
    v.air = read (state, "air", 0.5f);
    v.warmth = read (state, "warmth", 0.5f);
    v.glow = read (state, "glowAmount", 0.28f);
    v.sparkle = read (state, "sparkleAmount", 0.22f);
    v.chorusLevel = effectLevel (state, "chorus", true, "chorusAmount", 0.64f);
    v.ensembleLevel = effectLevel (state, "ensemble", false, "ensembleAmount", 0.0f);
    v.dimensionLevel = effectLevel (state, "dimension", false, "dimensionAmount", 0.0f);
    v.reverbLevel = effectLevel (state, "reverb", true, "reverbAmount", 0.68f);
    return v;
}

// Each colour's RGB is weighted, and its alpha is ignored. For example, red at weight 1 and blue
// at weight 3 give 0.25 red and 0.75 blue.
juce::Colour VisionCore::mixWeightedColours (const std::vector<std::pair<juce::Colour, float>>& weightedColours)
{
    float sum = 0.0f, red = 0.0f, green = 0.0f, blue = 0.0f;
    for (const auto& [colour, weight] : weightedColours)
    {
        const auto w = juce::jmax (weight, 0.0f);
        sum += w;
        red += colour.getFloatRed() * w;
        green += colour.getFloatGreen() * w;
        blue += colour.getFloatBlue() * w;
    }

    // When the total weight is almost zero, a fixed opaque colour is returned, which avoids
    // dividing by nearly nothing.
    if (sum <= 0.0001f)
        return juce::Colour (0xff4cbcdc);
    return juce::Colour::fromFloatRGBA (red / sum, green / sum, blue / sum, 1.0f);
}

VisionCore::Palette VisionCore::mixPalette (const Values& v)
{
    using C = juce::Colour;
    Palette p;
    // Each weight is a parameter times a slope plus a floor, so every colour keeps a share even at
    // 0. For example, warmth at 0.5 gives the first colour a weight of 1.8.
    p.a = mixWeightedColours ({{C (0xff66e8aa), 1.8f * v.warmth + 0.9f},
                               {C (0xff34e2c6), 1.55f * v.space + 0.72f},
                               {C (0xff68f0b8), 1.4f * v.sparkle + 0.45f},
                               {C (0xff3ae8d6), 0.9f * v.drift + 0.3f},
                               {C (0xff42dce4), 0.85f * v.reverbLevel + 0.2f}});
    p.b = mixWeightedColours ({{C (0xff3ed2ec), 1.75f * v.motion + 0.85f},
                               {C (0xff28d2ff), 1.55f * v.depth + 0.8f},
                               {C (0xff1ee6dc), 1.4f * v.width + 0.72f},
                               {C (0xff4cd6ff), 1.25f * v.air + 0.5f},
                               {C (0xffb4ebff), 1.55f * v.glow + 0.42f},
                               {C (0xff46cef5), 1.05f * v.aether + 0.3f},
                               {C (0xff46d6ff), 0.9f * v.dimensionLevel + 0.16f}});
    // c blends in a and b as well, so a and b must be mixed before it.
    p.c = mixWeightedColours ({{C (0xff48baf6), 1.4f * v.tone + 0.9f},
                               {C (0xff4eb6fa), 1.05f * v.chorusLevel + 0.35f},
                               {C (0xff62e4c0), 0.95f * v.ensembleLevel + 0.22f},
                               {C (0xffb4ebff), 1.15f * v.glow + 0.28f},
                               {p.a, 0.6f},
                               {p.b, 0.6f}});
    return p;
}

juce::Colour VisionCore::Palette::pulseColour (float x, float y, float base) const
{
    // sin(x) sweeps the blend between a and b over their full range. c's share stays within base ±
    // 0.25, clamped. With a base of 0.22, that share runs from 0 (clamped up from −0.03) to 0.47.
    return a.interpolatedWith (b, clamp01 (0.5f + 0.5f * std::sin (x)))
        .interpolatedWith (c, clamp01 (base + 0.25f * std::sin (y)));
}

void VisionCore::paint (juce::Graphics& g)
{
    // Values are read on every paint, so a parameter change shows on the next tick without any
    // listener.
    paintFrame (g, (float) getWidth(), (float) getHeight(), phase, readValues (processorRef.parameters));
}

// One description of a frame for both: a juce::Graphics, and the canvas that fills straight
// into a picture's pixels as the Graphics would.
template <typename Canvas>
void VisionCore::drawFrame (Canvas& g, float w, float h, float phi, const Values& values)
{
    // The palette is mixed once per frame and shared by every layer.
    const auto palette = mixPalette (values);
    const auto cx = w / 2.0f;
    const auto cy = h / 2.0f;
    const auto D = juce::jmin (w, h) - 24.0f;
    const auto R = D / 2.0f;
    const auto left = cx - R;
    const auto top = cy - R;

    // These are points on ellipses around the centre with radii R·kx and R·ky. Each moves at its
    // own phase rate, so the gradient foci drift independently. p1 and p2 serve the body, and p3
    // and p4 serve the core.
    const auto ellipsePoint = [&] (float t, float kx, float ky)
    { return juce::Point<float> (cx + std::cos (t) * R * kx, cy + std::sin (t) * R * ky); };
    const auto p1 = ellipsePoint (0.34f * phi + 1.15f, 0.46f, 0.42f);
    const auto p2 = ellipsePoint (0.28f * phi + 4.05f, 0.52f, 0.48f);
    const auto p3 = ellipsePoint (0.58f * phi + 2.1f, 0.21f, 0.19f);
    const auto p4 = ellipsePoint (0.51f * phi + 5.0f, 0.23f, 0.21f);

    // Halo: even out to just beyond the body's outline; its fading ring comes last (below).
    const auto haloColour = alphaByte (palette.pulseColour (0.63f * phi, 0.47f * phi, 0.22f), 46);
    const auto haloSolid = R + haloSolidBeyondBody;
    g.setColour (haloColour);
    g.fillEllipse (squareOf (cx - haloSolid, cy - haloSolid, juce::jmax (2.0f * haloSolid, 0.0f)));

    // Body.
    const auto body = juce::Rectangle<float> (left, top, D, D);
    // This is a radial gradient centred on p1 that reaches p2, with stops at 0.27 and 0.58.
    juce::ColourGradient bodyFill (
        alphaByte (palette.pulseColour (0.52f * phi + 0.6f, 0.41f * phi + 1.8f, 0.34f).darker (0.8f), 240), p1,
        juce::Colour (0xfb080c18), p2, true);
    bodyFill.addColour (0.27, alphaByte (palette.pulseColour (0.71f * phi + 2.2f, 0.57f * phi + 0.9f, 0.28f), 87));
    bodyFill.addColour (
        0.58, alphaByte (palette.pulseColour (0.49f * phi + 4.1f, 0.66f * phi + 1.7f, 0.38f).darker (0.82f), 219));
    g.setGradientFill (bodyFill);
    g.fillEllipse (body);

    g.setColour (alphaByte (juce::Colours::black, 92));
    g.drawEllipse (body, 3.2f);

    // Swirl: 26 arcs from the inside out, each thinner and fainter than the last.
    juce::Path arc;
    for (int i = 0; i < 26; ++i)
    {
        // Across the 26 arcs, u runs from 0 to 1. Start angles spread from −144° to 188°, with a
        // ±18° wobble. Radii grow from 0.3R to 0.8R, widths shrink from 2.6 to 1.5, and alpha
        // falls from 0.35 to 0.11.
        const auto u = (float) i / 25.0f;
        const auto start = 332.0f * u - 144.0f + 18.0f * std::sin (7.0f * u + phi);
        const auto sweep = 70.0f + 48.0f * std::sin (8.7f * u + 0.7f * phi);
        const auto radius = R * (0.3f + 0.5f * u + 0.025f * std::sin (1.4f * phi + 11.0f * u));
        const auto colour =
            palette.a.interpolatedWith (palette.b, clamp01 (0.5f + 0.5f * std::sin (0.82f * phi + 10.0f * u)))
                .interpolatedWith (palette.c, clamp01 (0.22f + 0.14f * std::sin (0.31f * phi + 9.0f * u) +
                                                       0.25f * std::sin (6.6f * u + 0.57f * phi)));
        g.setColour (colour.withAlpha ((1.0f - u) * 0.24f + 0.11f));
        strokeArc (g, arc, cx, cy, radius, start, start + sweep, 2.6f - 1.1f * u);
    }

    // The two slow arcs.
    g.setColour (alphaByte (palette.pulseColour (1.14f * phi + 0.2f, 0.63f * phi + 1.6f, 0.16f), 138));
    // These two arcs sit at 0.43R and 0.33R. Both of their ends sway with the phase, so their
    // lengths breathe as well.
    strokeArc (g, arc, cx, cy, 0.43f * R, 16.0f * std::sin (0.8f * phi) - 142.0f, 20.0f * std::cos (0.6f * phi) + 28.0f,
               5.8f);
    g.setColour (alphaByte (palette.pulseColour (0.93f * phi + 2.7f, 0.74f * phi + 0.5f, 0.18f), 143));
    strokeArc (g, arc, cx, cy, 0.33f * R, 20.0f * std::cos (0.9f * phi) + 22.0f, 14.0f * std::sin (0.7f * phi) + 196.0f,
               5.2f);

    // Core.
    const auto coreSide = juce::jmax (D - 0.72f * R, 0.0f);
    const auto core = squareOf (left + 0.36f * R, top + 0.36f * R, coreSide);
    juce::ColourGradient coreFill (
        alphaByte (palette.pulseColour (0.77f * phi + 1.0f, 0.48f * phi + 2.2f, 0.24f).brighter (0.12f), 122), p3,
        alphaByte (palette.pulseColour (0.68f * phi + 3.9f, 0.58f * phi + 4.8f, 0.2f).brighter (0.06f), 117), p4, true);
    coreFill.addColour (0.35, alphaByte (palette.pulseColour (0.59f * phi + 5.4f, 0.43f * phi + 1.4f, 0.3f), 66));
    coreFill.addColour (
        0.52, alphaByte (palette.pulseColour (0.86f * phi + 2.9f, 0.69f * phi + 3.5f, 0.42f).darker (1.04f), 214));
    g.setGradientFill (coreFill);
    g.fillEllipse (core);

    g.setColour (alphaByte (palette.pulseColour (1.02f * phi + 0.9f, 0.88f * phi + 2.6f, 0.26f), 51));
    // A 0.32 side at a 0.34 offset centres this highlight at the core's centre (0.34 + 0.16 =
    // 0.5).
    g.fillEllipse (
        squareOf (core.getX() + 0.34f * coreSide, core.getY() + 0.34f * coreSide, juce::jmax (0.32f * coreSide, 0.0f)));

    // Hairline and rim.
    g.setColour (alphaByte (juce::Colours::white, 18));
    // The hairline sits 16 units inside the body's edge, and the rim sits 2 units inside it.
    g.drawEllipse (squareOf (left + 16.0f, top + 16.0f, juce::jmax (D - 32.0f, 0.0f)), 1.0f);
    g.setColour (alphaByte (palette.pulseColour (0.94f * phi + 4.4f, 0.67f * phi + 0.8f, 0.24f), 112));
    g.drawEllipse (squareOf (left + 2.0f, top + 2.0f, juce::jmax (D - 4.0f, 0.0f)), 2.0f);

    // The halo's ring, from even to nothing at the component's nearer edges (R + 12), so that
    // those edges never cut it off. Nothing else reaches beyond the body's outline, so it may
    // come last.
    const auto haloEnd = R + haloFadeEndBeyondBody;
    // This holds whenever R is at least −2, so there is a ring to fill.
    if (haloSolid >= 0.0f)
    {
        // For R = 88, haloEnd is 100 and haloSolid is 90. The gradient stays even up to 0.9 of the
        // radius, falls to 0.35 of its alpha by 0.94, and reaches nothing at 1.
        juce::ColourGradient fade (haloColour, cx, cy, haloColour.withAlpha ((juce::uint8) 0), cx + haloEnd, cy, true);
        fade.addColour (haloSolid / haloEnd, haloColour);
        // Eased: most of the fall comes first, so that the last units before the edges change
        // little from one pixel to the next.
        fade.addColour ((haloSolid + haloEaseBeyondSolid) / haloEnd, haloColour.withMultipliedAlpha (haloEaseLevel));
        juce::Path ring;
        ring.addEllipse (squareOf (cx - haloEnd, cy - haloEnd, 2.0f * haloEnd));
        ring.addEllipse (squareOf (cx - haloSolid, cy - haloSolid, 2.0f * haloSolid));
        // Under even–odd filling, the inner ellipse becomes a hole, so the solid disc beneath is
        // not covered a second time.
        ring.setUsingNonZeroWinding (false);
        g.setGradientFill (fade);
        g.fillPath (ring);
    }
}

void VisionCore::paintFrame (juce::Graphics& g, float width, float height, float phase, const Values& values)
{
    // This instantiates drawFrame for juce::Graphics.
    drawFrame (g, width, height, phase, values);
}

void VisionCore::paintFrame (DirectCanvas& canvas, float width, float height, float phase, const Values& values)
{
    // This instantiates drawFrame for DirectCanvas, so the two paths cannot drift apart.
    drawFrame (canvas, width, height, phase, values);
}
