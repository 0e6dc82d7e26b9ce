/*
 * Tests VisionCore: how readValues turns a parameter state into Values, including ids that are
 * missing from the layout. They also cover how mixWeightedColours and mixPalette blend colours,
 * and what paintFrame draws. The drawing is recorded step by step through RecordingGraphicsContext
 * and compared, by index in drawing order, with expected drawings written out by hand. The last
 * tests build the component on a processor and check its timer phase, that each paint reads the
 * processor's parameters, and that rendered pixels stay inside its frame bands.
 */
#include <gtest/gtest.h>

#include "editor/VisionCore.h"
#include "processor/NimbrelAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/ParameterTestState.h"
#include "support/PixelProbe.h"
#include "support/RecordingGraphicsContext.h"
#include "support/TestHome.h"

#include <cmath>

namespace
{
using Values = VisionCore::Values;

constexpr float pi = juce::MathConstants<float>::pi;

// Records each call paintFrame makes as one step, so tests below address layers by their place in
// the drawing order.
std::vector<RecordedStep> frame (float width, float height, float phase, const Values& values)
{
    return RecordingGraphicsContext::recordDrawing ([&] (juce::Graphics& g)
                                                    { VisionCore::paintFrame (g, width, height, phase, values); });
}

// The design's weighted mean, worked out in double precision.
juce::Colour weightedMean (std::initializer_list<std::pair<juce::Colour, double>> pairs)
{
    // Weights are used as given, so callers pass a positive total. For an even mix of white and
    // black, each channel is 255 × 1 / 2 = 127.5, which lround takes to 128, or 0x80.
    double sum = 0.0, r = 0.0, g = 0.0, b = 0.0;
    for (const auto& [colour, weight] : pairs)
    {
        sum += weight;
        r += colour.getRed() / 255.0 * weight;
        g += colour.getGreen() / 255.0 * weight;
        b += colour.getBlue() / 255.0 * weight;
    }
    // The three-channel Colour constructor gives an opaque result, matching what mixPalette
    // returns.
    const auto byte = [sum] (double channel) { return (juce::uint8) std::lround (channel / sum * 255.0); };
    return juce::Colour (byte (r), byte (g), byte (b));
}

void expectValues (const Values& actual, const Values& expected)
{
    // Fifteen pointers to members, so one loop compares every field and a failure names its index
    // in this list.
    const float Values::*fields[] = {
        &Values::aether,  &Values::drift,       &Values::tone,          &Values::motion,         &Values::depth,
        &Values::width,   &Values::space,       &Values::air,           &Values::warmth,         &Values::glow,
        &Values::sparkle, &Values::chorusLevel, &Values::ensembleLevel, &Values::dimensionLevel, &Values::reverbLevel};
    for (size_t i = 0; i < std::size (fields); ++i)
        EXPECT_FLOAT_EQ (actual.*fields[i], expected.*fields[i]) << "value " << i;
}
} // namespace

TEST (VisionCore, ReadsEveryValueFromTheLayoutAndItsDefaultsAreTheParameterDefaults)
{
    ParameterTestState params (createParameterLayout());
    // Nineteen ids that must all exist in the full layout before readValues is checked against it.
    for (const auto* id : {"aether", "drift", "tone", "motion", "depth", "width", "space", "air", "warmth",
                           "glowAmount", "sparkleAmount", "chorus", "chorusAmount", "ensemble", "ensembleAmount",
                           "dimension", "dimensionAmount", "reverb", "reverbAmount"})
        EXPECT_NE (params.state.getParameter (id), nullptr) << id;

    // A fresh layout must read back as Values{}, so the struct's own defaults have to equal the
    // parameters' defaults.
    expectValues (VisionCore::readValues (params.state), Values{});

    // Changed values come through as plain values, unclamped and unrounded.
    params.state.getParameter ("warmth")->setValueNotifyingHost (0.8f);
    // Ensemble is switched on, so its level is its amount. Reverb is switched off, so its level is
    // 0 whatever its amount.
    params.state.getParameter ("ensemble")->setValueNotifyingHost (1.0f);
    params.state.getParameter ("ensembleAmount")->setValueNotifyingHost (0.3f);
    params.state.getParameter ("reverb")->setValueNotifyingHost (0.0f);
    auto expected = Values{};
    expected.warmth = params.state.getRawParameterValue ("warmth")->load();
    expected.ensembleLevel = params.state.getRawParameterValue ("ensembleAmount")->load();
    expected.reverbLevel = 0.0f;
    expectValues (VisionCore::readValues (params.state), expected);
}

TEST (VisionCore, MissingIdsTakeTheirDefaultsAndMissingSwitchesTheirOwnState)
{
    // Amounts without their switches: chorus and reverb count as on, ensemble and dimension as off.
    ParameterTestState amountsOnly (makeUnitLayout ({{"chorusAmount", 0.3f},
                                                     {"ensembleAmount", 0.4f},
                                                     {"dimensionAmount", 0.5f},
                                                     {"reverbAmount", 0.6f},
                                                     {"tone", 0.9f}}));
    // Chorus and reverb levels equal their amounts. Ensemble and dimension stay at 0 despite
    // amounts of 0.4 and 0.5.
    auto expected = Values{};
    expected.chorusLevel = 0.3f;
    expected.reverbLevel = 0.6f;
    expected.tone = 0.9f;
    expectValues (VisionCore::readValues (amountsOnly.state), expected);

    // Switches without their amounts: the amounts' defaults.
    ParameterTestState switchesOnly (
        makeUnitLayout ({}, {{"chorus", false}, {"ensemble", true}, {"dimension", true}, {"reverb", true}}));
    // With their switches on, ensemble and dimension still come out at 0 and reverb at 0.68: the
    // levels their missing amounts give. Chorus is switched off, so it is 0.
    expected = Values{};
    expected.chorusLevel = 0.0f;
    expected.ensembleLevel = 0.0f;
    expected.dimensionLevel = 0.0f;
    expected.reverbLevel = 0.68f;
    expectValues (VisionCore::readValues (switchesOnly.state), expected);

    // With nothing in the layout at all, every value takes its default.
    ParameterTestState nothing (makeUnitLayout ({}));
    expectValues (VisionCore::readValues (nothing.state), Values{});
}

TEST (VisionCore, WeightedColourMixCountsNegativeWeightsAsZero)
{
    using C = juce::Colour;
    struct Case
    {
        const char* what;
        std::vector<std::pair<C, float>> pairs;
        C expected;
    };
    // Empty lists, lists with no positive weight and a total of 0.0001 all give the same fallback
    // colour. In the alpha case, red weighs 3 of 4: 255 × 0.75 = 191.25 rounds to 0xbf, and blue
    // is 63.75, which rounds to 0x40.
    const Case cases[] = {
        {"no colours", {}, C (0xff4cbcdc)},
        {"all weights zero or below", {{C (0xffff0000), 0.0f}, {C (0xff00ff00), -2.0f}}, C (0xff4cbcdc)},
        {"weights adding up to 0.0001", {{C (0xffff0000), 0.0001f}}, C (0xff4cbcdc)},
        {"a negative weight", {{C (0xffff0000), 1.0f}, {C (0xff0000ff), -5.0f}}, C (0xffff0000)},
        {"an even mix", {{C (0xffffffff), 1.0f}, {C (0xff000000), 1.0f}}, C (0xff808080)},
        {"alpha ignored, result opaque", {{C (0x20ff0000), 3.0f}, {C (0x800000ff), 1.0f}}, C (0xffbf0040)},
    };
    for (const auto& c : cases)
        EXPECT_EQ (VisionCore::mixWeightedColours (c.pairs), c.expected) << c.what;
}

TEST (VisionCore, PaletteMixesTheTablesWeights)
{
    using C = juce::Colour;
    // The defaults and one spread of values, the latter given in Values' aggregate order.
    for (const auto& values :
         {Values{}, Values{1.0f, 0.0f, 0.2f, 0.9f, 0.1f, 0.8f, 0.3f, 0.7f, 0.0f, 1.0f, 0.6f, 0.0f, 0.9f, 0.4f, 0.1f}})
    {
        const auto& v = values;
        const auto palette = VisionCore::mixPalette (v);
        // Each weight is a slope times one value plus a floor, so for values in 0 to 1 every
        // weight is positive and the fallback never applies.
        const auto a = weightedMean ({{C (0xff66e8aa), 1.8 * v.warmth + 0.9},
                                      {C (0xff34e2c6), 1.55 * v.space + 0.72},
                                      {C (0xff68f0b8), 1.4 * v.sparkle + 0.45},
                                      {C (0xff3ae8d6), 0.9 * v.drift + 0.3},
                                      {C (0xff42dce4), 0.85 * v.reverbLevel + 0.2}});
        const auto b = weightedMean ({{C (0xff3ed2ec), 1.75 * v.motion + 0.85},
                                      {C (0xff28d2ff), 1.55 * v.depth + 0.8},
                                      {C (0xff1ee6dc), 1.4 * v.width + 0.72},
                                      {C (0xff4cd6ff), 1.25 * v.air + 0.5},
                                      {C (0xffb4ebff), 1.55 * v.glow + 0.42},
                                      {C (0xff46cef5), 1.05 * v.aether + 0.3},
                                      {C (0xff46d6ff), 0.9 * v.dimensionLevel + 0.16}});
        // C mixes in A and B themselves at 0.6 each, so it can only be worked out after them.
        const auto c = weightedMean ({{C (0xff48baf6), 1.4 * v.tone + 0.9},
                                      {C (0xff4eb6fa), 1.05 * v.chorusLevel + 0.35},
                                      {C (0xff62e4c0), 0.95 * v.ensembleLevel + 0.22},
                                      {C (0xffb4ebff), 1.15 * v.glow + 0.28},
                                      {palette.a, 0.6},
                                      {palette.b, 0.6}});
        // A tolerance of 1 allows for the float sums against this double-precision mean.
        EXPECT_TRUE (colourNear (palette.a, a, 1));
        EXPECT_TRUE (colourNear (palette.b, b, 1));
        EXPECT_TRUE (colourNear (palette.c, c, 1));

        // Whichever angles give pure A, B or C must return the palette colour exactly, with no
        // rounding.
        EXPECT_EQ (palette.pulseColour (-pi / 2.0f, -pi / 2.0f, 0.25f), palette.a); // all A
        EXPECT_EQ (palette.pulseColour (pi / 2.0f, -pi / 2.0f, 0.25f), palette.b);  // all B
        EXPECT_EQ (palette.pulseColour (0.0f, pi / 2.0f, 0.75f), palette.c);        // all C, whatever the first
    }
}

TEST (VisionCore, GeometryFollowsOnlyThePhaseAndTheSizeAndTheParametersOnlyTheColours)
{
    const Values bright{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const Values dark{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    for (const auto phase : {0.0f, 1.7f, 77.0f})
    {
        SCOPED_TRACE ("phase " + juce::String (phase));
        // The same phase and size with every value at 1 and then at 0. Only colours may differ
        // between the two recordings.
        const auto first = frame (280.0f, 320.0f, phase, bright);
        const auto second = frame (280.0f, 320.0f, phase, dark);
        // halo, body, outline, 26 arcs, 2 slow arcs, core, dot, hairline, rim, the halo's fading ring
        ASSERT_EQ (first.size(), 36u);
        ASSERT_EQ (second.size(), first.size());

        int colourChanges = 0;
        for (size_t i = 0; i < first.size(); ++i)
        {
            // A tolerance of 0 means the shapes must be identical. Fills are compared separately
            // and only counted.
            EXPECT_TRUE (stepsMatch (first[i], second[i], 0.0f)) << "step " << i;
            if (!fillsMatch (first[i].fill, second[i].fill))
                ++colourChanges;
        }
        // 34 of the 36 steps change colour with the values.
        EXPECT_EQ (colourChanges, (int) first.size() - 2); // all but the black outline and the white hairline
    }

    // The phase moves the shapes.
    EXPECT_FALSE (
        stepsMatch (frame (280.0f, 320.0f, 0.0f, Values{})[10], frame (280.0f, 320.0f, 0.045f, Values{})[10]));
}

TEST (VisionCore, DrawsItsTenLayersAtTheEditorsSize)
{
    // At 280 x 320: D = 256, R = 128 about (140, 160); a few layers checked against the design.
    const auto phase = 2.5f;
    // Phase 2.5 makes every pulse angle below a distinct, non-zero value.
    const auto steps = frame (280.0f, 320.0f, phase, Values{});
    const auto palette = VisionCore::mixPalette (Values{});

    const auto expected = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            // Halo colour: pulse at 0.63 and 0.47 times the phase (1.575 and 1.175 here), base
            // 0.22, alpha 46.
            g.setColour (palette.pulseColour (0.63f * phase, 0.47f * phase, 0.22f).withAlpha ((juce::uint8) 46));
            g.fillEllipse (10.0f, 30.0f, 260.0f, 260.0f); // the halo's even part, to R + 2
            // The body square: D = 280 - 24 = 256 about (140, 160) gives a left edge of 140 - 128
            // = 12 and a top of 160 - 128 = 32.
            g.fillEllipse (12.0f, 32.0f, 256.0f, 256.0f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 92));
            g.drawEllipse (12.0f, 32.0f, 256.0f, 256.0f, 3.2f);
        });
    // The body's geometry is compared here, but its gradient fill is checked field by field below.
    EXPECT_TRUE (stepsMatch (steps[0], expected[0]));
    EXPECT_TRUE (fillsMatch (steps[0].fill, expected[0].fill));
    EXPECT_TRUE (stepsMatch (steps[1], expected[1]));
    EXPECT_TRUE (stepsMatch (steps[2], expected[2]));
    EXPECT_TRUE (fillsMatch (steps[2].fill, expected[2].fill));

    // The body's radial gradient: centred on p1, reaching p2, four stops.
    const auto& body = *steps[1].fill.gradient;
    EXPECT_TRUE (body.isRadial);
    // At phase 2.5, p1's angle is 0.34 × 2.5 + 1.15 = 2.0, and its x offset is 0.46 R along that
    // angle.
    EXPECT_NEAR (body.point1.x, 140.0f + std::cos (0.34f * phase + 1.15f) * 128.0f * 0.46f, 1.0e-3f);
    EXPECT_NEAR (body.point2.y, 160.0f + std::sin (0.28f * phase + 4.05f) * 128.0f * 0.48f, 1.0e-3f);
    const auto stops = gradientStops (body);
    ASSERT_EQ (stops.size(), 4u);
    EXPECT_EQ (stops[3].second, juce::Colour (0xfb080c18));
    EXPECT_NEAR (stops[1].first, 0.27, 1.0e-6);
    EXPECT_EQ (stops[0].second, palette.pulseColour (0.52f * phase + 0.6f, 0.41f * phase + 1.8f, 0.34f)
                                    .darker (0.8f)
                                    .withAlpha ((juce::uint8) 240));

    // The first and last swirl arcs, and the rim.
    const auto swirl = [&] (int i)
    {
        // Arc i of 26: u runs from 0 to 1 in steps of 1/25. At phase 2.5, arc 0 starts near -133.2
        // degrees, sweeps about 117.2 degrees and has a radius of about 37.3. Its width falls from
        // 2.6 at u = 0 to 1.5 at u = 1.
        const auto u = (float) i / 25.0f;
        const auto start = 332.0f * u - 144.0f + 18.0f * std::sin (7.0f * u + phase);
        const auto sweep = 70.0f + 48.0f * std::sin (8.7f * u + 0.7f * phase);
        const auto r = 128.0f * (0.3f + 0.5f * u + 0.025f * std::sin (1.4f * phase + 11.0f * u));
        juce::Path arc;
        arc.addCentredArc (140.0f, 160.0f, r, r, 0.0f, start * pi / 180.0f, (start + sweep) * pi / 180.0f, true);
        juce::Path stroke;
        // The recorded steps are compared as filled outlines, so the expected arc is stroked the
        // same way with JUCE's path stroker, at a tolerance of 1.
        juce::PathStrokeType (2.6f - 1.1f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (stroke, arc, {}, 1.0f);
        return stroke;
    };
    EXPECT_TRUE (pathsMatch (steps[3].devicePath(), swirl (0), 2.0e-3f));
    EXPECT_TRUE (pathsMatch (steps[28].devicePath(), swirl (25), 2.0e-3f));
    EXPECT_EQ (steps[3].fill.colour.getAlpha(), 89);  // 0.35 of 255
    EXPECT_EQ (steps[28].fill.colour.getAlpha(), 28); // 0.11 of 255

    // The slow arcs, the core with its gradient from p3 to p4, the core dot, the hairline and the rim.
    const auto pulse = [&] (float a, float b, float base) { return palette.pulseColour (a, b, base); };
    // Angles are given in degrees and converted, always centred on the 280 x 320 frame's centre.
    const auto arc = [] (float radius, float fromDegrees, float toDegrees, float width)
    {
        juce::Path path;
        path.addCentredArc (140.0f, 160.0f, radius, radius, 0.0f, fromDegrees * pi / 180.0f, toDegrees * pi / 180.0f,
                            true);
        juce::Path stroke;
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (stroke, path, {}, 1.0f);
        return stroke;
    };
    // A point offset from the centre by kx R across and ky R down along angle t, as the core
    // gradient's two ends are.
    const auto point = [] (float t, float kx, float ky)
    { return juce::Point<float> (140.0f + std::cos (t) * 128.0f * kx, 160.0f + std::sin (t) * 128.0f * ky); };
    const auto alpha = [] (juce::Colour colour, int a) { return colour.withAlpha ((juce::uint8) a); };

    // A radial core gradient with phase-driven end points and two inner stops, at 0.35 and 0.52.
    juce::ColourGradient core (alpha (pulse (0.77f * phase + 1.0f, 0.48f * phase + 2.2f, 0.24f).brighter (0.12f), 122),
                               point (0.58f * phase + 2.1f, 0.21f, 0.19f),
                               alpha (pulse (0.68f * phase + 3.9f, 0.58f * phase + 4.8f, 0.2f).brighter (0.06f), 117),
                               point (0.51f * phase + 5.0f, 0.23f, 0.21f), true);
    core.addColour (0.35, alpha (pulse (0.59f * phase + 5.4f, 0.43f * phase + 1.4f, 0.3f), 66));
    core.addColour (0.52, alpha (pulse (0.86f * phase + 2.9f, 0.69f * phase + 3.5f, 0.42f).darker (1.04f), 214));

    const auto coreSide = 256.0f - 0.72f * 128.0f; // 163.84, a disc of 1.28 R
    // 12 + 0.36 × 128 = 58.08 for both insets. With a side of 163.84, the core is centred on (140,
    // 160).
    const auto coreLeft = 12.0f + 0.36f * 128.0f, coreTop = 32.0f + 0.36f * 128.0f;
    const auto inner = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            g.setGradientFill (core);
            g.fillEllipse (coreLeft, coreTop, coreSide, coreSide);
            g.setColour (alpha (pulse (1.02f * phase + 0.9f, 0.88f * phase + 2.6f, 0.26f), 51));
            // The dot's inset of 0.34 on each side plus its size of 0.32 adds up to the whole core
            // side, so the dot is centred in the core.
            g.fillEllipse (coreLeft + 0.34f * coreSide, coreTop + 0.34f * coreSide, 0.32f * coreSide, 0.32f * coreSide);
            g.setColour (alpha (juce::Colours::white, 18));
            // The hairline sits 16 inside the body square on every side: 12 + 16 = 28 and 256 - 32
            // = 224.
            g.drawEllipse (28.0f, 48.0f, 224.0f, 224.0f, 1.0f);
            g.setColour (alpha (pulse (0.94f * phase + 4.4f, 0.67f * phase + 0.8f, 0.24f), 112));
            // The rim sits 2 inside the body square: a left edge of 14 and a side of 252.
            g.drawEllipse (14.0f, 34.0f, 252.0f, 252.0f, 2.0f);
        });
    // Steps up to index 35 are read below.
    ASSERT_EQ (steps.size(), 36u);
    // The first slow arc has a radius of 0.43 R and a width of 5.8. Its start and end swing with
    // the phase.
    EXPECT_TRUE (pathsMatch (
        steps[29].devicePath(),
        arc (0.43f * 128.0f, 16.0f * std::sin (0.8f * phase) - 142.0f, 20.0f * std::cos (0.6f * phase) + 28.0f, 5.8f),
        2.0e-3f));
    EXPECT_EQ (steps[29].fill.colour, alpha (pulse (1.14f * phase + 0.2f, 0.63f * phase + 1.6f, 0.16f), 138));
    EXPECT_TRUE (pathsMatch (
        steps[30].devicePath(),
        arc (0.33f * 128.0f, 20.0f * std::cos (0.9f * phase) + 22.0f, 14.0f * std::sin (0.7f * phase) + 196.0f, 5.2f),
        2.0e-3f));
    EXPECT_EQ (steps[30].fill.colour, alpha (pulse (0.93f * phase + 2.7f, 0.74f * phase + 0.5f, 0.18f), 143));
    // Steps 31 to 34, taken from a range of four, are the core, the dot, the hairline and the rim,
    // in that order.
    EXPECT_TRUE (stepListsMatch ({steps.begin() + 31, steps.begin() + 35}, inner, 2.0e-3f));

    // Last, the halo's ring from R + 2 to R + 12 (the component's nearer edges): its colour
    // even to R + 2, then fading, to 0.35 of its alpha at R + 6 and to nothing at R + 12.
    const auto haloColour = steps[0].fill.colour;
    // The gradient's radius is 140, so its stops fall at 130, 134 and 140 from the centre: R + 2,
    // R + 6 and R + 12.
    juce::ColourGradient fade (haloColour, 140.0f, 160.0f, haloColour.withAlpha ((juce::uint8) 0), 280.0f, 160.0f,
                               true);
    fade.addColour (130.0 / 140.0, haloColour);
    fade.addColour (134.0 / 140.0, haloColour.withMultipliedAlpha (0.35f));
    const auto ring = RecordingGraphicsContext::recordDrawing (
        [&] (juce::Graphics& g)
        {
            juce::Path path;
            // The outer ellipse has a radius of 140 and the inner one of 130. Even-odd winding
            // leaves only the band between them.
            path.addEllipse (0.0f, 20.0f, 280.0f, 280.0f);
            path.addEllipse (10.0f, 30.0f, 260.0f, 260.0f);
            path.setUsingNonZeroWinding (false);
            g.setGradientFill (fade);
            g.fillPath (path);
        });
    EXPECT_TRUE (stepsMatch (steps[35], ring[0]));
    EXPECT_TRUE (fillsMatch (steps[35].fill, ring[0].fill));
    EXPECT_FALSE (steps[35].path.isUsingNonZeroWinding());
}

TEST (VisionCore, SquaresTooSmallForTheirInsetBecomeEmptyWhileTheBodyKeepsItsSide)
{
    // 10 x 10: D = -14, R = -7. The core, hairline and rim squares go to 0; the body stays at D.
    for (const auto& [w, h] : {std::pair (10.0f, 10.0f), std::pair (-20.0f, -20.0f)})
    {
        SCOPED_TRACE (juce::String (w));
        // For 10 x 10, D = -14 and R = -7, so left = 5 + 7 = 12. For -20 x -20, D = -44 and R =
        // -22, so left is again -10 + 22 = 12.
        const auto D = juce::jmin (w, h) - 24.0f, R = D / 2.0f, left = w / 2.0f - R, top = h / 2.0f - R;
        const auto steps = frame (w, h, 0.3f, Values{});
        // JUCE adds no arc of a negative radius: the swirl and the slow arcs draw nothing.
        ASSERT_EQ (steps.size(), 7u);
        const auto expected = RecordingGraphicsContext::recordDrawing (
            [&] (juce::Graphics& g)
            {
                // D + 4 = -10 here, so the halo's side is clamped to 0.
                g.fillEllipse (w / 2.0f - (R + 2.0f), h / 2.0f - (R + 2.0f), juce::jmax (D + 4.0f, 0.0f),
                               juce::jmax (D + 4.0f, 0.0f));
                g.fillEllipse (juce::Rectangle<float> (left, top, D, D)); // the (x, y, w, h) form asserts on D < 0
                // The core's inset uses R, so with R = -7 the core sits at left - 2.52 with no
                // size, and the dot at the same place.
                g.fillEllipse (left + 0.36f * R, top + 0.36f * R, 0.0f, 0.0f);
                g.fillEllipse (left + 0.36f * R, top + 0.36f * R, 0.0f, 0.0f);
                g.drawEllipse (left + 16.0f, top + 16.0f, 0.0f, 0.0f, 1.0f);
                g.drawEllipse (left + 2.0f, top + 2.0f, 0.0f, 0.0f, 2.0f);
            });
        EXPECT_TRUE (stepsMatch (steps[0], expected[0]));
        EXPECT_TRUE (stepsMatch (steps[1], expected[1]));
        EXPECT_TRUE (stepsMatch (steps[3], expected[2]));
        EXPECT_TRUE (stepsMatch (steps[4], expected[3]));
        EXPECT_TRUE (stepsMatch (steps[5], expected[4]));
        EXPECT_TRUE (stepsMatch (steps[6], expected[5]));
        // Negative sizes must not produce NaN or infinite bounds in any recorded path.
        for (const auto& step : steps)
        {
            const auto bounds = step.devicePath().getBounds();
            EXPECT_TRUE (std::isfinite (bounds.getX()) && std::isfinite (bounds.getWidth())) << describe (step);
        }
    }
}

TEST (VisionCore, PhaseStaysAtExactly32PiAndTheNextTickResetsIt)
{
    ScopedTempHome home;
    auto processor = std::make_unique<NimbrelAudioProcessor>();
    VisionCore core (*processor);
    EXPECT_EQ (core.getPhase(), 0.0f);
    // The timer ticks every 33 ms, and each tick adds 0.045 to the phase.
    EXPECT_EQ (core.getTimerInterval(), 33);
    core.timerCallback();
    EXPECT_EQ (core.getPhase(), 0.045f);

    const auto limit = 32.0f * pi;
    // The float nearest 32π, which the search below must hit exactly.
    EXPECT_EQ (limit, 100.53097f);
    // Walks float by float, first up and then down, to a phase where adding 0.045 in float
    // arithmetic gives the limit itself. The assertion checks that such a phase exists.
    auto before = limit - 0.045f;
    while (before + 0.045f < limit)
        before = std::nextafter (before, 200.0f);
    while (before + 0.045f > limit)
        before = std::nextafter (before, 0.0f);
    ASSERT_EQ (before + 0.045f, limit);

    core.setPhase (before);
    core.timerCallback();
    // A phase landing exactly on 32π is kept. Only the tick after it goes back to 0, instead of
    // going past the limit.
    EXPECT_EQ (core.getPhase(), limit);
    core.timerCallback();
    EXPECT_EQ (core.getPhase(), 0.0f);
}

TEST (VisionCore, PaintReadsTheProcessorsParametersEachFrame)
{
    ScopedTempHome home;
    auto processor = std::make_unique<NimbrelAudioProcessor>();
    VisionCore core (*processor);
    core.setBounds (0, 0, 280, 320);

    const auto halo = [&] { return RecordingGraphicsContext::recordPaint (core)[0].fill.colour; };
    // These five drive palette A's weights. Zeroing them and then raising warmth must change the
    // halo, which takes its colour from the palette.
    for (const auto* id : {"warmth", "space", "sparkleAmount", "drift", "reverbAmount"})
        processor->parameters.getParameter (id)->setValueNotifyingHost (0.0f);
    const auto before = halo();
    processor->parameters.getParameter ("warmth")->setValueNotifyingHost (1.0f);
    EXPECT_NE (halo(), before);

    // The halo's colour at phase 0, where a new VisionCore starts, built from the processor's
    // current values.
    const auto expected = VisionCore::mixPalette (VisionCore::readValues (processor->parameters))
                              .pulseColour (0.0f, 0.0f, 0.22f)
                              .withAlpha ((juce::uint8) 46);
    EXPECT_EQ (halo(), expected);
}

TEST (VisionCore, RenderIsTransparentOutsideItsShapesAndItsHaloFadesOutBeforeTheSides)
{
    ScopedTempHome home;
    auto processor = std::make_unique<NimbrelAudioProcessor>();
    VisionCore core (*processor);
    core.setBounds (0, 0, 280, 320);
    const auto image = renderComponent (core);

    // The corners lie outside the halo's reach of 140 from (140, 160), so they stay fully
    // transparent.
    EXPECT_EQ (pixelAt (image, {2, 2}).getAlpha(), 0);
    EXPECT_EQ (pixelAt (image, {277, 317}).getAlpha(), 0);
    // x = 0 is 140 from the centre, where the fade ends. x = 8 is 132, inside the fade. x = 11 is
    // 129, in the even part.
    EXPECT_LE (pixelAt (image, {0, 160}).getAlpha(), 3);     // the halo, gone by the edge
    EXPECT_GT (pixelAt (image, {8, 160}).getAlpha(), 25);    // the halo, still fading
    EXPECT_GT (pixelAt (image, {11, 160}).getAlpha(), 40);   // the halo, even
    EXPECT_GT (pixelAt (image, {140, 160}).getAlpha(), 200); // the core
}

TEST (VisionCore, ItsTickRepaintsOnlyBandsAroundTheHaloAndEveryFrameDrawsInsideThem)
{
    ScopedTempHome home;
    auto processor = std::make_unique<NimbrelAudioProcessor>();
    VisionCore core (*processor);
    core.setBounds (0, 0, 280, 320);
    // With the timer stopped, the phase changes only through setPhase.
    core.stopTimer();
    // The halo reaches 140 from the centre; one more for antialiasing, and no band above or below.
    EXPECT_EQ (core.getFrameArea(), juce::Rectangle<int> (0, 19, 280, 282));
    // The tick's bands lie within that square, leave its corners out, and cover every pixel a
    // frame draws (below).
    const auto bands = core.getFrameBands();
    EXPECT_EQ (bands.getBounds(), core.getFrameArea());
    // Points near the top-left and bottom-right corners of the frame area, where the round halo
    // does not reach.
    EXPECT_FALSE (bands.containsPoint ({2, 21}));
    EXPECT_FALSE (bands.containsPoint ({277, 298}));
    EXPECT_TRUE (bands.containsPoint ({140, 160}));

    for (const auto scale : {0.75f, 1.0f, 2.0f})
    {
        juce::RectangleList<int> area;
        // Bands are scaled into device pixels and rounded outward, as the scaled render is.
        for (const auto& band : core.getFrameBands())
            area.add ((band.toFloat() * scale).getSmallestIntegerContainer());
        for (const auto phase : {0.0f, 0.045f, 1.3f, 40.0f, 100.5f})
        {
            core.setPhase (phase);
            const auto image = renderComponent (core, scale);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            int outside = 0;
            // Counts every pixel with any alpha that lies outside the scaled bands.
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (pixels.getPixelColour (x, y).getAlpha() > 0 && !area.containsPoint ({x, y}))
                        ++outside;
            EXPECT_EQ (outside, 0) << "at scale " << scale << ", phase " << phase;
        }
    }
}
