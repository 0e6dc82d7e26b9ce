/*
 * Fills paths straight into an ARGB image's pixels with solid colours and radial gradients,
 * following the steps of JUCE's software renderer. DeviceMapping builds up a context's transform
 * as a whole-pixel offset for as long as it can; DirectCanvas takes that transform and its pixel
 * scale when constructed. fillPath turns each path into an edge table, optionally reused across
 * frames through EdgeTableCache, and iterates it with SolidFill or RadialFill. Those fillers blend
 * runs with SSE2 and, where the processor reports AVX2 at run time, with eight-pixel code, both
 * keeping PixelARGB::blend's integer arithmetic. copyColours then copies an opaque ARGB image's
 * colours into an RGB image.
 */
#include "editor/DirectCanvas.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#define NIMBREL_DIRECT_SSE2 1
#include <emmintrin.h>
#else
#define NIMBREL_DIRECT_SSE2 0
#endif

// Wider paths for the processors that have them, chosen when the module runs (GCC and Clang
// on Linux, whose run-time processor checks the module can rely on).
#if NIMBREL_DIRECT_SSE2 && defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define NIMBREL_DIRECT_WIDE 1
#include <immintrin.h>
#else
#define NIMBREL_DIRECT_WIDE 0
#endif

//==============================================================================
void DeviceMapping::addTransform (const juce::AffineTransform& t)
{
    // The integer offset is used only while every transform so far has been a pure translation.
    if (isOnlyTranslated && t.isOnlyTranslation())
    {
        // JUCE keeps a move as a whole-pixel offset when its fraction is under 8/256.
        const auto tx = (int) (t.getTranslationX() * 256.0f);
        const auto ty = (int) (t.getTranslationY() * 256.0f);
        // Bits 3 to 7 hold the fraction from 8/256 up. Example: 517 passes and adds 2, while 640
        // has 0x80 set and takes the general path. Negative values work through two's complement:
        // -256 shifts to -1.
        if (((tx | ty) & 0xf8) == 0)
        {
            offset += juce::Point<int> (tx >> 8, ty >> 8);
            return;
        }
    }

    // The first move that is not a whole pixel folds the offset gathered so far into the matrix.
    // After that, each new transform is applied before the existing one.
    complexTransform = isOnlyTranslated ? t.translated (offset) : t.followedBy (complexTransform);
    isOnlyTranslated = false;
}

void DeviceMapping::setOrigin (juce::Point<int> delta)
{
    // A new origin is a translation applied before whatever is already there.
    if (isOnlyTranslated)
        offset += delta;
    else
        complexTransform = juce::AffineTransform::translation (delta).followedBy (complexTransform);
}

juce::AffineTransform DeviceMapping::getTransform() const
{
    // What the context fills with: the user transform (none) taken through its own.
    return isOnlyTranslated ? juce::AffineTransform().translated (offset)
                            : juce::AffineTransform().followedBy (complexTransform);
}

float DeviceMapping::getPhysicalPixelScaleFactor() const
{
    // The linear scale of the matrix. Example: a uniform scale of 2 has determinant 4 and gives 2.
    // An offset alone gives 1.
    return isOnlyTranslated ? 1.0f : std::sqrt (std::abs (complexTransform.getDeterminant()));
}

//==============================================================================
namespace
{
using juce::PixelARGB;
using juce::uint32;

/** The rows of the target by device row, and its pixels by device column. */
struct Rows
{
    const juce::Image::BitmapData& pixels;
    juce::Point<int> origin;

    // Device row y maps to bitmap line y - origin.y. This is valid only for rows inside the canvas
    // area.
    PixelARGB* line (int y) const { return reinterpret_cast<PixelARGB*> (pixels.getLinePointer (y - origin.y)); }
};

#if NIMBREL_DIRECT_SSE2
// Four premultiplied pixels at a time, in 16-bit lanes, with JUCE's PixelARGB::blend arithmetic
// per channel: source + ((destination * (256 - source alpha)) >> 8), at most 255.
inline __m128i alphaComplements (__m128i widePixels)
{
    // Copies each pixel's fourth 16-bit lane, its alpha in x86's little-endian layout, into all
    // four of that pixel's lanes.
    const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (widePixels, _MM_SHUFFLE (3, 3, 3, 3)),
                                            _MM_SHUFFLE (3, 3, 3, 3));
    // Example: alpha 255 gives 1, so almost none of the destination is kept. Alpha 0 gives 256,
    // which leaves the destination unchanged.
    return _mm_sub_epi16 (_mm_set1_epi16 (256), alpha);
}

inline __m128i blendWide (__m128i source, __m128i destination, __m128i complement)
{
    // The product is at most 255 x 256 = 65280, which fits in the 16 bits mullo keeps, so the
    // logical shift gives the exact quotient. Example: destination 200 with complement 128 keeps
    // 100.
    const auto kept = _mm_srli_epi16 (_mm_mullo_epi16 (destination, complement), 8);
    // The sum is at most 510, so a signed minimum clamps it correctly to 255.
    return _mm_min_epi16 (_mm_add_epi16 (source, kept), _mm_set1_epi16 (255));
}

/** PixelARGB::blend (source) on four pixels. */
inline __m128i blendFour (__m128i destination, __m128i source)
{
    const auto zero = _mm_setzero_si128();
    const auto sourceLow = _mm_unpacklo_epi8 (source, zero), sourceHigh = _mm_unpackhi_epi8 (source, zero);
    const auto low = blendWide (sourceLow, _mm_unpacklo_epi8 (destination, zero), alphaComplements (sourceLow));
    const auto high = blendWide (sourceHigh, _mm_unpackhi_epi8 (destination, zero), alphaComplements (sourceHigh));
    return _mm_packus_epi16 (low, high);
}

/** PixelARGB::blend (source, extraAlpha) on four pixels. */
inline __m128i blendFour (__m128i destination, __m128i source, __m128i extraAlpha)
{
    const auto zero = _mm_setzero_si128();
    // The source is scaled by extraAlpha before its alpha complement is taken, as the two-argument
    // blend does.
    const auto sourceLow = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (source, zero), extraAlpha), 8);
    const auto sourceHigh = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (source, zero), extraAlpha), 8);
    const auto low = blendWide (sourceLow, _mm_unpacklo_epi8 (destination, zero), alphaComplements (sourceLow));
    const auto high = blendWide (sourceHigh, _mm_unpackhi_epi8 (destination, zero), alphaComplements (sourceHigh));
    return _mm_packus_epi16 (low, high);
}

inline __m128i loadFour (const PixelARGB* p)
{
    return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
}

inline void storeFour (PixelARGB* p, __m128i v)
{
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v);
}
#endif

#if NIMBREL_DIRECT_WIDE
bool hasAvx2()
{
    // Asked once. The static keeps the answer for every later call.
    static const bool has = __builtin_cpu_supports ("avx2");
    return has;
}

// The same arithmetic on eight pixels at a time (each 128-bit half as the four-pixel code).
__attribute__ ((target ("avx2"))) inline __m256i alphaComplementsOfEight (__m256i widePixels)
{
    // 0xff is the same lane pattern as _MM_SHUFFLE (3, 3, 3, 3).
    const auto alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (widePixels, 0xff), 0xff);
    return _mm256_sub_epi16 (_mm256_set1_epi16 (256), alpha);
}

__attribute__ ((target ("avx2"))) inline __m256i blendWideEight (__m256i source, __m256i destination,
                                                                 __m256i complement)
{
    const auto kept = _mm256_srli_epi16 (_mm256_mullo_epi16 (destination, complement), 8);
    return _mm256_min_epi16 (_mm256_add_epi16 (source, kept), _mm256_set1_epi16 (255));
}

/** PixelARGB::blend (source), or with extraAlpha below 255 PixelARGB::blend (source, extraAlpha),
    on eight pixels. */
__attribute__ ((target ("avx2"))) inline __m256i blendEight (__m256i destination, __m256i source, int extraAlpha)
{
    const auto zero = _mm256_setzero_si256();
    auto sourceLow = _mm256_unpacklo_epi8 (source, zero), sourceHigh = _mm256_unpackhi_epi8 (source, zero);
    // 0xff means unscaled. gradientRun passes 0xff for full coverage.
    if (extraAlpha < 0xff)
    {
        const auto extra = _mm256_set1_epi16 ((short) extraAlpha);
        sourceLow = _mm256_srli_epi16 (_mm256_mullo_epi16 (sourceLow, extra), 8);
        sourceHigh = _mm256_srli_epi16 (_mm256_mullo_epi16 (sourceHigh, extra), 8);
    }
    const auto low =
        blendWideEight (sourceLow, _mm256_unpacklo_epi8 (destination, zero), alphaComplementsOfEight (sourceLow));
    const auto high =
        blendWideEight (sourceHigh, _mm256_unpackhi_epi8 (destination, zero), alphaComplementsOfEight (sourceHigh));
    return _mm256_packus_epi16 (low, high);
}

/** blendRun's pixels eight at a time; returns how many it did. */
__attribute__ ((target ("avx2"))) int blendRunOfEights (PixelARGB* dest, PixelARGB colour, int width)
{
    const auto zero = _mm256_setzero_si256();
    // Both 128-bit halves hold the colour twice in 16-bit lanes. The colour is the same for the
    // whole run, so the complement is computed once.
    const auto wide = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) colour.getNativeARGB()), zero);
    const auto complement = alphaComplementsOfEight (wide);
    int i = 0;
    // Whole groups of eight only. The caller finishes the rest from the returned count.
    for (; i + 8 <= width; i += 8)
    {
        auto* p = reinterpret_cast<__m256i*> (dest + i);
        const auto d = _mm256_loadu_si256 (p);
        const auto low = blendWideEight (wide, _mm256_unpacklo_epi8 (d, zero), complement);
        const auto high = blendWideEight (wide, _mm256_unpackhi_epi8 (d, zero), complement);
        _mm256_storeu_si256 (p, _mm256_packus_epi16 (low, high));
    }
    return i;
}
#endif

/** PixelARGB::blend (colour) along a run. */
void blendRun (PixelARGB* dest, PixelARGB colour, int width)
{
    // Example: a width of 13 does 8 pixels with AVX2, 4 with SSE2 and the last one in the scalar
    // loop. Without AVX2, SSE2 does 12.
    int i = 0;
#if NIMBREL_DIRECT_WIDE
    if (hasAvx2())
        i = blendRunOfEights (dest, colour, width);
#endif
#if NIMBREL_DIRECT_SSE2
    const auto zero = _mm_setzero_si128();
    const auto wide = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) colour.getNativeARGB()), zero);
    const auto complement = alphaComplements (wide);
    for (; i + 4 <= width; i += 4)
    {
        const auto d = loadFour (dest + i);
        const auto low = blendWide (wide, _mm_unpacklo_epi8 (d, zero), complement);
        const auto high = blendWide (wide, _mm_unpackhi_epi8 (d, zero), complement);
        storeFour (dest + i, _mm_packus_epi16 (low, high));
    }
#endif
    for (; i < width; ++i)
        dest[i].blend (colour);
}

/** EdgeTableFillers::SolidColour for an ARGB image, blending. */
struct SolidFill
{
    Rows rows;
    PixelARGB colour;
    PixelARGB* line = nullptr;
    int originX = 0;

    void setEdgeTableYPos (int y)
    {
        // Must run before any handler call for row y. The edge table calls it once per row.
        line = rows.line (y);
        originX = rows.origin.x;
    }

    PixelARGB* at (int x) const { return line + (x - originX); }

    void handleEdgeTablePixel (int x, int alphaLevel) const { at (x)->blend (colour, (uint32) alphaLevel); }
    void handleEdgeTablePixelFull (int x) const { at (x)->blend (colour); }

    void handleEdgeTableLine (int x, int width, int alphaLevel) const
    {
        auto p = colour;
        // Coverage is folded into the colour's alpha once for the whole run. The run is then
        // written as opaque only if the alpha is still 255.
        p.multiplyAlpha (alphaLevel);
        fillRun (at (x), p, width);
    }

    void handleEdgeTableLineFull (int x, int width) const { fillRun (at (x), colour, width); }

    void handleEdgeTableRectangle (int x, int y, int width, int height, int alphaLevel)
    {
        // Rectangles are filled row by row, each row set up as the edge table would set it.
        while (--height >= 0)
        {
            setEdgeTableYPos (y++);
            handleEdgeTableLine (x, width, alphaLevel);
        }
    }

    void handleEdgeTableRectangleFull (int x, int y, int width, int height)
    {
        handleEdgeTableRectangle (x, y, width, height, 255);
    }

    static void fillRun (PixelARGB* dest, PixelARGB p, int width)
    {
        // An opaque colour replaces the destination exactly, so plain copying gives the blend's
        // result.
        if (p.getAlpha() >= 0xff)
            std::fill (dest, dest + width, p);
        else
            blendRun (dest, p, width);
    }
};

/** GradientPixelIterators::Radial and TransformedRadial, one row at a time: the table index of
    each pixel as JUCE works it out (in double precision, rounded as roundToInt rounds). */
struct RadialPositions
{
    // Holds numEntries + 1 colours. Index numEntries is the last colour, used at and beyond the
    // gradient's end.
    const PixelARGB* lookupTable;
    int numEntries;
    // maxDist is the squared radius. invScale turns a distance into a table index.
    double gx1, gy1, maxDist, invScale;
    bool transformed;
    double tM00 = 0.0, tM10 = 0.0;
    juce::AffineTransform inverse;

    // Per row.
    double dy = 0.0, lineYM01 = 0.0, lineYM11 = 0.0;

    // How near a rounding boundary a single-precision index may come and still be trusted: its
    // error is a few parts in ten million of the index (at most numEntries), well inside this.
    static constexpr float tieMargin = 0.002f;
    // When false, the reach is unbounded and every index goes through indexAt.
    bool singlePrecisionIsEnough = true;
    float invScaleSingle = 0.0f, maxDistAbove = 0.0f, maxDistBelow = 0.0f;

    RadialPositions (const juce::ColourGradient& g, const juce::AffineTransform& t, bool isIdentity,
                     const PixelARGB* colours, int numColours)
        : lookupTable (colours),
          numEntries (numColours),
          gx1 (g.point1.x),
          gy1 (g.point1.y),
          transformed (!isIdentity)
    {
        const auto diff = g.point1 - g.point2;
        maxDist = diff.x * diff.x + diff.y * diff.y;
        // Example: radius 100 and 256 entries give invScale 2.56, so a pixel 50 from the centre
        // takes index 128.
        invScale = numEntries / std::sqrt (maxDist);
        // The single-precision square distances are good to a few parts in ten million; a
        // pixel within a part in a hundred thousand of the gradient's end is checked exactly.
        singlePrecisionIsEnough = numEntries <= 2048 && std::isfinite (invScale) && maxDist > 0.0;
        invScaleSingle = (float) invScale;
        // A band of a part in a hundred thousand either side of the squared radius. Squared
        // distances inside it are worked out again exactly.
        maxDistAbove = (float) (maxDist * (1.0 + 1.0e-5));
        maxDistBelow = (float) (maxDist * (1.0 - 1.0e-5));
        if (transformed)
        {
            // The inverse maps device pixels back into the gradient's space. Only its x column is
            // stored separately.
            inverse = t.inverted();
            tM10 = inverse.mat10;
            tM00 = inverse.mat00;
        }
    }

    void setY (int y)
    {
        if (transformed)
        {
            // The row passes through float before the double arithmetic.
            const auto floatY = (float) y;
            lineYM01 = inverse.mat01 * floatY + inverse.mat02 - gx1;
            lineYM11 = inverse.mat11 * floatY + inverse.mat12 - gy1;
        }
        else
        {
            dy = y - gy1;
            dy *= dy;
        }
        // The row's reach depends on the per-row terms just set, so it must be found after them.
        findReach();
    }

    /** The columns of the row that may lie within the gradient's end (a pixel more each side
        than the exact squared distance says, with a part in a million to spare): every other
        pixel takes the last colour, as JUCE gives it there, without its square root. */
    double reachFrom = 0.0, reachTo = -1.0;

    void findReach()
    {
        // The limit lies slightly past the squared radius, so a pixel right at the end is never
        // left out of the reach.
        const auto limit = maxDist * (1.0 + 1.0e-6);
        reachFrom = 0.0;
        reachTo = -1.0;
        if (!singlePrecisionIsEnough)
        {
            // An unbounded reach sends every pixel through the exact path.
            reachFrom = -1.0e300;
            reachTo = 1.0e300;
            return;
        }

        if (!transformed)
        {
            // (px - gx1)^2 + dy < limit
            if (const auto room = limit - dy; room > 0.0)
            {
                const auto half = std::sqrt (room);
                reachFrom = gx1 - half - 1.0;
                reachTo = gx1 + half + 1.0;
            }
            return;
        }

        // (tM00 px + lineYM01)^2 + (tM10 px + lineYM11)^2 < limit: a quadratic in px.
        const auto a = tM00 * tM00 + tM10 * tM10;
        const auto b = 2.0 * (tM00 * lineYM01 + tM10 * lineYM11);
        const auto c = lineYM01 * lineYM01 + lineYM11 * lineYM11 - limit;
        // When a is zero every column maps to the same point, so the whole row is either inside (c
        // < 0) or outside.
        if (a <= 0.0)
        {
            if (c < 0.0)
            {
                reachFrom = -1.0e300;
                reachTo = 1.0e300;
            }
            return;
        }
        // When the discriminant is not positive no column is near enough, and the reach stays
        // empty.
        if (const auto discriminant = b * b - 4.0 * a * c; discriminant > 0.0)
        {
            const auto root = std::sqrt (discriminant);
            // The roots are widened by one pixel on each side.
            reachFrom = (-b - root) / (2.0 * a) - 1.0;
            reachTo = (-b + root) / (2.0 * a) + 1.0;
        }
    }

    bool isSurelyBeyond (int px) const { return (double) px < reachFrom || (double) px > reachTo; }

    /** The part of the run [x, x + width) that may lie within the gradient's end. */
    juce::Range<int> reachOf (int x, int width) const
    {
        // Clamped to the run. Example: a reach of 18.3..181.7 on a run from 0 of width 300 gives
        // [18, 183).
        const auto from = juce::jlimit ((double) x, (double) (x + width), std::floor (reachFrom));
        const auto to = juce::jlimit ((double) x, (double) (x + width), std::ceil (reachTo) + 1.0);
        // An empty range at x when the run and the reach do not overlap.
        return from < to ? juce::Range<int> ((int) from, (int) to) : juce::Range<int> (x, x);
    }

    int indexAt (int px) const
    {
        if (transformed)
        {
            double x = px;
            const auto y = tM10 * x + lineYM11;
            x = tM00 * x + lineYM01;
            x *= x;
            x += y * y;
            // At or beyond the squared radius the last index is returned without taking a square
            // root.
            if (x >= maxDist)
                return numEntries;
            // Rounding can land one past the table's last index, so the result is clamped.
            return juce::jmin (numEntries, juce::roundToInt (std::sqrt (x) * invScale));
        }

        auto x = px - gx1;
        x *= x;
        x += dy;
        // Here x < maxDist keeps the product below numEntries, so rounding reaches numEntries at
        // most.
        return x >= maxDist ? numEntries : juce::roundToInt (std::sqrt (x) * invScale);
    }

    PixelARGB colourAt (int px) const { return lookupTable[isSurelyBeyond (px) ? numEntries : indexAt (px)]; }

#if NIMBREL_DIRECT_SSE2
    /** The table indices of pixels px to px + 3, worked out in single precision four at a
        time. That gives JUCE's double-precision index unless a value lies within a small margin
        of a rounding boundary or of the gradient's end: those pixels (a few in a thousand) are
        worked out again exactly as JUCE does. */
    void indicesOfFour (int px, int* indices) const
    {
        // Lanes 0 to 3 are the offsets of the four consecutive pixels.
        const auto lane = _mm_set_ps (3.0f, 2.0f, 1.0f, 0.0f);
        __m128 d;
        if (transformed)
        {
            // The first pixel's position is worked out in double precision. The steps to the next
            // three are added in float.
            const auto x0 = (float) (tM00 * (double) px + lineYM01), y0 = (float) (tM10 * (double) px + lineYM11);
            const auto x = _mm_add_ps (_mm_set1_ps (x0), _mm_mul_ps (_mm_set1_ps ((float) tM00), lane));
            const auto y = _mm_add_ps (_mm_set1_ps (y0), _mm_mul_ps (_mm_set1_ps ((float) tM10), lane));
            d = _mm_add_ps (_mm_mul_ps (x, x), _mm_mul_ps (y, y));
        }
        else
        {
            const auto x = _mm_add_ps (_mm_set1_ps ((float) (px - gx1)), lane);
            d = _mm_add_ps (_mm_mul_ps (x, x), _mm_set1_ps ((float) dy));
        }

        // beyond marks lanes surely at or past the end. inside marks lanes surely before it.
        const auto beyond = _mm_cmpge_ps (d, _mm_set1_ps (maxDistAbove));
        const auto inside = _mm_cmplt_ps (d, _mm_set1_ps (maxDistBelow));
        const auto v = _mm_mul_ps (_mm_sqrt_ps (d), _mm_set1_ps (invScaleSingle));
        const auto rounded = _mm_cvtps_epi32 (v); // to nearest, as the default rounding mode does
        // The distance from the nearest integer, made absolute by clearing the sign bit.
        const auto offBy = _mm_and_ps (_mm_sub_ps (v, _mm_cvtepi32_ps (rounded)),
                                       _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        // A lane inside the end whose value lies within tieMargin of a half-way point might round
        // the other way in double precision.
        const auto nearTie = _mm_and_ps (inside, _mm_cmpgt_ps (offBy, _mm_set1_ps (0.5f - tieMargin)));
        // A lane is doubtful when it is near a tie or lies in the band between maxDistBelow and
        // maxDistAbove. Bit i of the mask is lane i.
        const auto doubtful = _mm_movemask_ps (_mm_or_ps (nearTie, _mm_andnot_ps (_mm_or_ps (beyond, inside),
                                                                                    _mm_castsi128_ps (_mm_set1_epi32 (-1)))));

        // min (rounded, numEntries), and numEntries beyond the gradient's end.
        const auto last = _mm_set1_epi32 (numEntries);
        // Lanes past the table's last index, or beyond the end, are given numEntries.
        const auto over = _mm_or_si128 (_mm_cmpgt_epi32 (rounded, last), _mm_castps_si128 (beyond));
        const auto index = _mm_or_si128 (_mm_and_si128 (over, last), _mm_andnot_si128 (over, rounded));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (indices), index);

        // When single precision is not enough, all four lanes are redone exactly.
        if (doubtful != 0 || !singlePrecisionIsEnough)
            for (int i = 0; i < 4; ++i)
                if (!singlePrecisionIsEnough || (doubtful & (1 << i)) != 0)
                    indices[i] = indexAt (px + i);
    }

    __m128i coloursOfFour (int px) const
    {
        int i[4];
        indicesOfFour (px, i);
        // _mm_set_epi32 takes its highest lane first, so the colour of i[0] (pixel px) lands first
        // in memory.
        return _mm_set_epi32 ((int) lookupTable[i[3]].getNativeARGB(), (int) lookupTable[i[2]].getNativeARGB(),
                              (int) lookupTable[i[1]].getNativeARGB(), (int) lookupTable[i[0]].getNativeARGB());
    }
#endif
};

#if NIMBREL_DIRECT_WIDE
/** RadialFill's runs eight pixels at a time, with the four-pixel code's checks; returns how
    many pixels it did. */
__attribute__ ((target ("avx2"))) int radialRunOfEights (const RadialPositions& p, PixelARGB* dest, int x,
                                                         int width, int alphaLevel)
{
    // Returns 0 so the caller's four-pixel and single-pixel loops, which fall back to the exact
    // indices, cover the whole run.
    if (!p.singlePrecisionIsEnough)
        return 0;
    const auto lane = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const auto above = _mm256_set1_ps (p.maxDistAbove), below = _mm256_set1_ps (p.maxDistBelow);
    const auto scale = _mm256_set1_ps (p.invScaleSingle);
    const auto margin = _mm256_set1_ps (0.5f - RadialPositions::tieMargin);
    const auto magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const auto last = _mm256_set1_epi32 (p.numEntries);
    // The table is read as ints so the gather can fetch whole pixels.
    const auto* table = reinterpret_cast<const int*> (p.lookupTable);
    const auto tM00 = _mm256_set1_ps ((float) p.tM00), tM10 = _mm256_set1_ps ((float) p.tM10);
    const auto dy = _mm256_set1_ps ((float) p.dy);

    int i = 0;
    for (; i + 8 <= width; i += 8)
    {
        const auto px = x + i;
        __m256 d;
        if (p.transformed)
        {
            const auto x0 = (float) (p.tM00 * (double) px + p.lineYM01);
            const auto y0 = (float) (p.tM10 * (double) px + p.lineYM11);
            const auto u = _mm256_add_ps (_mm256_set1_ps (x0), _mm256_mul_ps (tM00, lane));
            const auto v = _mm256_add_ps (_mm256_set1_ps (y0), _mm256_mul_ps (tM10, lane));
            d = _mm256_add_ps (_mm256_mul_ps (u, u), _mm256_mul_ps (v, v));
        }
        else
        {
            const auto u = _mm256_add_ps (_mm256_set1_ps ((float) (px - p.gx1)), lane);
            d = _mm256_add_ps (_mm256_mul_ps (u, u), dy);
        }

        const auto beyond = _mm256_cmp_ps (d, above, _CMP_GE_OQ);
        const auto inside = _mm256_cmp_ps (d, below, _CMP_LT_OQ);
        const auto value = _mm256_mul_ps (_mm256_sqrt_ps (d), scale);
        const auto rounded = _mm256_cvtps_epi32 (value);
        const auto offBy = _mm256_and_ps (_mm256_sub_ps (value, _mm256_cvtepi32_ps (rounded)), magnitude);
        const auto nearTie = _mm256_and_ps (inside, _mm256_cmp_ps (offBy, margin, _CMP_GT_OQ));
        // Lanes that are neither beyond nor inside have an all-zero mask, which compares equal to
        // 0.0. A set mask is a NaN and compares unequal.
        const auto unsure = _mm256_or_ps (nearTie, _mm256_cmp_ps (_mm256_or_ps (beyond, inside),
                                                                  _mm256_setzero_ps(), _CMP_EQ_OQ));
        const auto over = _mm256_or_si256 (_mm256_cmpgt_epi32 (rounded, last), _mm256_castps_si256 (beyond));
        // Picks numEntries wherever over is set.
        auto index = _mm256_blendv_epi8 (rounded, last, over);

        if (const auto doubtful = _mm256_movemask_ps (unsure); doubtful != 0)
        {
            // Aligned to 32 bytes for the aligned store and load.
            alignas (32) int lanes[8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes), index);
            for (int j = 0; j < 8; ++j)
                if ((doubtful & (1 << j)) != 0)
                    lanes[j] = p.indexAt (px + j);
            index = _mm256_load_si256 (reinterpret_cast<const __m256i*> (lanes));
        }

        // Scale 4 steps one PixelARGB per index.
        const auto colours = _mm256_i32gather_epi32 (table, index, 4);
        auto* target = reinterpret_cast<__m256i*> (dest + i);
        // blendEight applies alphaLevel unless it is 0xff.
        _mm256_storeu_si256 (target, blendEight (_mm256_loadu_si256 (target), colours, alphaLevel));
    }
    return i;
}
#endif

/** EdgeTableFillers::Gradient for an ARGB image with a radial gradient. */
struct RadialFill
{
    Rows rows;
    RadialPositions positions;
    PixelARGB* line = nullptr;

    void setEdgeTableYPos (int y)
    {
        line = rows.line (y);
        // Sets the per-row terms and the reach. Every pixel call for the row depends on them.
        positions.setY (y);
    }

    PixelARGB* at (int x) const { return line + (x - rows.origin.x); }

    void handleEdgeTablePixel (int x, int alphaLevel) const
    {
        at (x)->blend (positions.colourAt (x), (uint32) alphaLevel);
    }

    void handleEdgeTablePixelFull (int x) const { at (x)->blend (positions.colourAt (x)); }

    void handleEdgeTableLine (int x, int width, int alphaLevel) const
    {
        // Beyond the gradient's end the colour is the last one: blended as a solid run
        // (blend (c, a) is blend of c with its alpha multiplied by a).
        const auto reach = positions.reachOf (x, width);
        // The solid branch is skipped when the whole run lies within the reach.
        if (reach.getStart() > x || reach.getEnd() < x + width)
        {
            // The last colour is scaled by coverage once, instead of once per pixel.
            auto last = positions.lookupTable[positions.numEntries];
            if (alphaLevel < 0xff)
                last.multiplyAlpha (alphaLevel);
            if (reach.isEmpty())
            {
                blendRun (at (x), last, width);
                return;
            }
            // The solid parts before and after the reach. Either width may be zero.
            blendRun (at (x), last, reach.getStart() - x);
            blendRun (at (reach.getEnd()), last, x + width - reach.getEnd());
        }
        // The per-pixel gradient runs only over the reach, or not at all when the reach is empty.
        gradientRun (reach.getStart(), reach.getLength(), alphaLevel);
    }

    void gradientRun (int x, int width, int alphaLevel) const
    {
        auto* dest = at (x);
        int i = 0;
#if NIMBREL_DIRECT_WIDE
        // Eights first, then fours, then single pixels. Each loop starts where the previous one
        // stopped.
        if (hasAvx2())
            i = radialRunOfEights (positions, dest, x, width, alphaLevel);
#endif
        if (alphaLevel < 0xff)
        {
#if NIMBREL_DIRECT_SSE2
            const auto extra = _mm_set1_epi16 ((short) alphaLevel);
            for (; i + 4 <= width; i += 4)
                storeFour (dest + i, blendFour (loadFour (dest + i), positions.coloursOfFour (x + i), extra));
#endif
            for (; i < width; ++i)
                dest[i].blend (positions.colourAt (x + i), (uint32) alphaLevel);
        }
        else
        {
#if NIMBREL_DIRECT_SSE2
            for (; i + 4 <= width; i += 4)
                storeFour (dest + i, blendFour (loadFour (dest + i), positions.coloursOfFour (x + i)));
#endif
            for (; i < width; ++i)
                dest[i].blend (positions.colourAt (x + i));
        }
    }

    void handleEdgeTableLineFull (int x, int width) const { handleEdgeTableLine (x, width, 0xff); }

    void handleEdgeTableRectangle (int x, int y, int width, int height, int alphaLevel)
    {
        while (--height >= 0)
        {
            setEdgeTableYPos (y++);
            handleEdgeTableLine (x, width, alphaLevel);
        }
    }

    void handleEdgeTableRectangleFull (int x, int y, int width, int height)
    {
        handleEdgeTableRectangle (x, y, width, height, 0xff);
    }
};
} // namespace

//==============================================================================
juce::EdgeTable& EdgeTableCache::get (juce::Rectangle<int> bounds, const juce::Path& path,
                                      const juce::AffineTransform& transform)
{
    // A linear search. A table is reused only when the transform, bounds and path all match.
    for (auto& entry : entries)
        if (entry.transform == transform && entry.bounds == bounds && entry.path == path)
        {
            entry.used = true;
            return *entry.table;
        }

    // The table lives on the heap, so the returned reference stays valid as entries grows, until
    // endFrame drops it.
    entries.push_back ({path, transform, bounds, std::make_unique<juce::EdgeTable> (bounds, path, transform)});
    return *entries.back().table;
}

void EdgeTableCache::endFrame()
{
    // Drops every entry not asked for since the last endFrame. The flags are then cleared, so an
    // entry survives the next frame only if it is asked for again.
    entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return !e.used; }),
                   entries.end());
    for (auto& entry : entries)
        entry.used = false;
}

//==============================================================================
DirectCanvas::DirectCanvas (juce::Image& target, juce::Rectangle<int> deviceArea, const DeviceMapping& mapping,
                            EdgeTableCache* edgeTables)
    : pixels (target, juce::Image::BitmapData::readWrite),
      area (deviceArea.withSize (juce::jmin (deviceArea.getWidth(), target.getWidth()),
                                 juce::jmin (deviceArea.getHeight(), target.getHeight()))),
      transform (mapping.getTransform()),
      physicalPixelScale (mapping.getPhysicalPixelScaleFactor()),
      cache (edgeTables)
{
    // The canvas keeps the device area's position and clips its size to the image. Only ARGB
    // targets are drawn: fillPath returns early for any other format.
    jassert (target.getFormat() == juce::Image::ARGB);
}

DirectCanvas::~DirectCanvas() = default;

void DirectCanvas::setColour (juce::Colour newColour)
{
    colour = newColour;
    // Any later fill is solid until a gradient is set again.
    gradientFill = false;
}

void DirectCanvas::setGradientFill (const juce::ColourGradient& newGradient)
{
    gradient = newGradient;
    gradientFill = true;
}

void DirectCanvas::fillPath (const juce::Path& path)
{
    // Graphics::fillPath, then the software renderer's fillPath and fillShape.
    if (path.isEmpty() || area.isEmpty() || pixels.pixelFormat != juce::Image::ARGB)
        return;
    // The shape's bounds in device pixels.
    const auto shapeBounds = path.getBoundsTransformed (transform).getSmallestIntegerContainer();
    if (!shapeBounds.intersects (area))
        return;

    // JUCE makes the table over its whole clip; over the shape's own rows and columns (a pixel
    // more each side, so that no edge is clamped where JUCE's would not be) it is the same table.
    const auto bounds = shapeBounds.expanded (1).getIntersection (area);
    std::unique_ptr<juce::EdgeTable> ownTable;
    // ownTable keeps an uncached table alive until the end of the fill.
    auto& table = cache != nullptr ? cache->get (bounds, path, transform)
                                   : *(ownTable = std::make_unique<juce::EdgeTable> (bounds, path, transform));
    if (table.isEmpty())
        return;

    // Edge-table coordinates are device pixels, and the canvas area's position maps them to bitmap
    // lines.
    const Rows rows{pixels, area.getPosition()};
    if (!gradientFill)
    {
        SolidFill fill{rows, colour.getPixelARGB()};
        table.iterate (fill);
        return;
    }

    jassert (gradient.isRadial); // the only kind drawn here
    auto g2 = gradient;
    g2.multiplyOpacity (1.0f);
    // Shifts by half a pixel before sampling the gradient.
    auto t = transform.translated (-0.5f, -0.5f);
    const auto isIdentity = t.isOnlyTranslation();
    // A pure translation is applied to the gradient's points instead. The transform is then
    // cleared, and RadialPositions takes its untransformed path.
    if (isIdentity)
    {
        g2.point1.applyTransform (t);
        g2.point2.applyTransform (t);
        t = {};
    }

    // The returned count less one is the last index, used beyond the end.
    const auto numLookupEntries = g2.createLookupTable (t, lookupTable);
    RadialFill fill{rows, RadialPositions (g2, t, isIdentity, lookupTable, numLookupEntries - 1)};
    table.iterate (fill);
}

void DirectCanvas::fillEllipse (juce::Rectangle<float> ellipseArea)
{
    juce::Path p;
    p.addEllipse (ellipseArea);
    fillPath (p);
}

void DirectCanvas::drawEllipse (juce::Rectangle<float> ellipseArea, float lineThickness)
{
    juce::Path p;
    // A circle is filled as a ring with the even-odd rule, so the inner ellipse is a hole.
    // Example: an 8-pixel circle with thickness 1 becomes a 9-pixel disc minus a 7-pixel one.
    if (ellipseArea.getWidth() == ellipseArea.getHeight())
    {
        p.addEllipse (ellipseArea.expanded (lineThickness * 0.5f));
        p.addEllipse (ellipseArea.reduced (lineThickness * 0.5f));
        p.setUsingNonZeroWinding (false);
        fillPath (p);
    }
    else
    {
        // Other ellipses are stroked as paths.
        p.addEllipse (ellipseArea);
        strokePath (p, juce::PathStrokeType (lineThickness));
    }
}

void DirectCanvas::strokePath (const juce::Path& path, const juce::PathStrokeType& strokeType)
{
    juce::Path stroke;
    // The stroke is built in user coordinates, and fillPath applies the transform. The mapping's
    // pixel scale is passed as the stroke's accuracy.
    strokeType.createStrokedPath (stroke, path, juce::AffineTransform(), physicalPixelScale);
    fillPath (stroke);
}

//==============================================================================
namespace
{
#if NIMBREL_DIRECT_WIDE
__attribute__ ((target ("ssse3"))) void copyColoursOfRow (const juce::uint8* from, juce::uint8* to, int width)
{
    // b g r a of four pixels to their twelve bytes b g r.
    const auto keep = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    // Example: width 10 stores at x = 0 and 4 (4 + 6 <= 10), and the scalar tail then does pixels
    // 8 and 9. Each store ends at 3x + 16 <= 3 * width, and the spare bytes are overwritten by
    // later pixels.
    for (; x + 6 <= width; x += 4) // twelve bytes written, sixteen stored: two pixels to spare
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (to + 3 * x),
                          _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + 4 * x)), keep));
    for (; x < width; ++x)
        for (int c = 0; c < 3; ++c)
            to[3 * x + c] = from[4 * x + c];
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports ("ssse3");
    return has;
}
#endif
} // namespace

void DirectCanvas::copyColours (const juce::Image& opaqueArgb, juce::Image& rgb)
{
    jassert (opaqueArgb.getFormat() == juce::Image::ARGB && rgb.getFormat() == juce::Image::RGB);
    jassert (opaqueArgb.getBounds() == rgb.getBounds());
    const juce::Image::BitmapData from (opaqueArgb, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (rgb, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < from.height; ++y)
    {
        const auto* source = from.getLinePointer (y);
        auto* destination = to.getLinePointer (y);
#if NIMBREL_DIRECT_WIDE
        // The shuffle assumes packed 4-byte and 3-byte pixels, so any other stride takes the
        // generic loop.
        if (hasSsse3() && from.pixelStride == 4 && to.pixelStride == 3)
        {
            copyColoursOfRow (source, destination, from.width);
            continue;
        }
#endif
        // Copies pixel by pixel through PixelRGB::set, which drops the alpha. This is why the
        // source must already be opaque.
        for (int x = 0; x < from.width; ++x)
            reinterpret_cast<juce::PixelRGB*> (destination + x * to.pixelStride)
                ->set (*reinterpret_cast<const juce::PixelARGB*> (source + x * from.pixelStride));
    }
}
