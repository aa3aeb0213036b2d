// The blend-if step: a condition on the luminance of the paint and of the
// pixel underneath, and the blend modes replace, subtract, add and the mix
// of hue, saturation and brightness.  One routine per document type.
#include <algorithm>
#include <cstring>

#include "kernels/color_models.h"
#include "kernels/color_utilities.h"
#include "kernels/document_kernels.h"
#include "kernels/hsb.h"
#include "kernels/image_calc.h"

namespace {

// The routines' results, valid until the next call on the same thread.
thread_local uint8_t sourceScratch[MAX_PIXEL_BYTES];
thread_local uint8_t colourScratch[MAX_PIXEL_BYTES];

template <Otype T>
constexpr int pixelBytes()
{
    return T == OTYPE_CMYKA ? 5 : (T == OTYPE_RGBA ? 4 : 2);
}

// x * 255 / a, integer division; a pixel whose colour byte exceeds its
// alpha (not premultiplied) gives at most 255.
inline int32_t unscale(uint32_t x, uint32_t a) { return a == 0 ? 0 : int32_t(std::min(x * 255u / a, 255u)); }

// x * a / 255, integer division.
inline uint8_t rescale(int32_t x, uint32_t a) { return uint8_t(uint32_t(std::clamp(x, 0, 255)) * a / 255u); }

// The channel values of a pixel divided by its alpha (values[1..n-1]).
template <Otype T>
void unscaled(const uint8_t *p, int32_t *values)
{
    for (int i = 1; i < pixelBytes<T>(); ++i) values[i] = unscale(p[i], p[0]);
}

inline int32_t rgbLuminance(int32_t r, int32_t g, int32_t b) { return (300 * r + 590 * g + 110 * b) / 1000; }

// The luminance of un-scaled paint values.
template <Otype T>
int32_t paintLuminance(const int32_t *v)
{
    if constexpr (T == OTYPE_RGBA) return rgbLuminance(v[1], v[2], v[3]);
    else if constexpr (T == OTYPE_CMYKA) {
        uint8_t g;
        cmykValuesToGray(v[1], v[2], v[3], v[4], &g);
        return g;
    } else return v[1];
}

// The luminance of a pixel as stored.
template <Otype T>
int32_t storedLuminance(const uint8_t *p)
{
    if constexpr (T == OTYPE_RGBA) return rgbLuminance(p[1], p[2], p[3]);
    else if constexpr (T == OTYPE_CMYKA) return cmykToLuminance(p);
    else return p[1];
}

bool conditionHolds(uint8_t mode, int32_t paint, int32_t under, uint32_t range)
{
    switch (mode) {
    case 1:
        return under >= paint;
    case 2:
        return paint >= under;
    case 3: {
        const int32_t paintLow = range & 255, paintHigh = (range >> 8) & 255;
        const int32_t underLow = (range >> 16) & 255, underHigh = (range >> 24) & 255;
        return paintLow <= paint && paint <= paintHigh && underLow <= under && under <= underHigh;
    }
    default:
        return true;
    }
}

// Which pointers the routine redirects to its scratch pixels.
struct Redirect {
    bool source = false;
    bool colour = false;
};

constexpr Redirect BOTH{true, true};

template <Otype T>
Redirect failBoth()
{
    std::memset(sourceScratch, 0, pixelBytes<T>());
    std::memset(colourScratch, 0, pixelBytes<T>());
    return BOTH;
}

// blend_mode 0: the paint as it is where the condition holds, nothing
// where it fails.
template <Otype T>
Redirect replace(const uint8_t *paint, const uint8_t *previous, uint8_t ifMode, uint32_t range, bool colourGiven)
{
    if (paint[0] == 0) return failBoth<T>();
    int32_t v[MAX_PIXEL_BYTES];
    unscaled<T>(paint, v);
    if (!conditionHolds(ifMode, paintLuminance<T>(v), storedLuminance<T>(previous), range)) return failBoth<T>();
    uint8_t *other = colourGiven ? sourceScratch : colourScratch;
    std::memset(other + 1, 0, pixelBytes<T>() - 1);
    return BOTH;
}

// blend_mode 1 and 2: the paint subtracted from or added to the pixel
// underneath, channel by channel.
template <Otype T>
Redirect subtractOrAdd(const uint8_t *paint, const uint8_t *previous, uint8_t ifMode, uint8_t blendMode,
                       uint32_t range, bool colourGiven)
{
    const uint32_t a = paint[0];
    if (a == 0) return failBoth<T>();
    int32_t v[MAX_PIXEL_BYTES];
    unscaled<T>(paint, v);
    // Grey has no condition on subtract and add.
    const bool holds = T == OTYPE_GRAYA ||
                       conditionHolds(ifMode, paintLuminance<T>(v), storedLuminance<T>(previous), range);
    if (!holds) {
        std::memset(sourceScratch, 0, pixelBytes<T>());
        if (colourGiven) colourScratch[0] = 0;
        return Redirect{true, colourGiven};
    }
    uint8_t *out = colourGiven ? colourScratch : sourceScratch;
    for (int i = 1; i < pixelBytes<T>(); ++i) {
        const int32_t p = previous[i];
        int32_t x;
        if (blendMode == BLEND_ADD) x = std::min(v[i] + p, 255);
        else if constexpr (T == OTYPE_RGBA) x = std::max(p - v[i], 0);
        else x = p > v[i] ? p - v[i] : v[i] - p;
        out[i] = rescale(x, a);
    }
    out[0] = uint8_t(a);
    return Redirect{!colourGiven, colourGiven};
}

// Hue, saturation and brightness of a pixel for the mix; a pixel of alpha 0
// gives 0, 0, 0.  Colour and source are un-scaled first, the previous pixel
// of CMYK is taken as stored.
template <Otype T>
void hsbComponents(const uint8_t *p, bool unscale_, float *hsb)
{
    hsb[0] = hsb[1] = hsb[2] = 0;
    if (p[0] == 0) return;
    int32_t v[MAX_PIXEL_BYTES];
    if (unscale_) unscaled<T>(p, v);
    else
        for (int i = 1; i < pixelBytes<T>(); ++i) v[i] = p[i];
    if constexpr (T == OTYPE_CMYKA) {
        cmyValuesToHsbPercent(v[1], v[2], v[3], &hsb[0], &hsb[1], &hsb[2]);
    } else {
        const int32_t r = v[1], g = T == OTYPE_RGBA ? v[2] : v[1], b = T == OTYPE_RGBA ? v[3] : v[1];
        int32_t h, s, br;
        rgbToHsbPercent(r, g, b, &h, &s, &br);
        hsb[0] = float(h);
        hsb[1] = float(s);
        hsb[2] = float(br);
    }
}

// The mixed colour in the type's channels (values[1..n-1]) and the paint
// luminance of it.
template <Otype T>
int32_t mixedColour(const float *hsb, int32_t *values)
{
    if constexpr (T == OTYPE_CMYKA) {
        int32_t r, g, b;
        hsbPercentToRgbFloat(hsb[0], hsb[1], hsb[2], &r, &g, &b);
        HSB_PERCENT_CMYK mixed{hsb[0], hsb[1], hsb[2], 0, 0, 0, 0};
        hsbPercentToCmykValues(&mixed);
        values[1] = mixed.cyan;
        values[2] = mixed.magenta;
        values[3] = mixed.yellow;
        values[4] = mixed.black;
        return int32_t((b * 0.11 + g * 0.59) + r * 0.30);
    } else {
        int32_t r, g, b;
        hsbPercentToRgb(int32_t(hsb[0]), int32_t(hsb[1]), int32_t(hsb[2]), &r, &g, &b);
        const int32_t y = rgbLuminance(r, g, b);
        if constexpr (T == OTYPE_RGBA) {
            values[1] = r;
            values[2] = g;
            values[3] = b;
        } else values[1] = y;
        return y;
    }
}

// blend_mode 3: hue, saturation and brightness each taken from the colour,
// the source or the previous pixel by the channel flags.
template <Otype T>
Redirect hsbMix(const uint8_t *src, const uint8_t *colour, const uint8_t *previous, const uint8_t *dest,
                uint8_t ifMode, uint8_t flags, uint32_t range)
{
    const int32_t under = storedLuminance<T>(dest);
    const bool fromColour = (flags & BLEND_HSB_FROM_COLOUR) != 0;
    if (src[0] == 0 && (flags & BLEND_HSB_FROM_SOURCE)) {
        const bool holds = conditionHolds(ifMode, storedLuminance<T>(colour), under, range);
        const uint32_t f = holds ? colour[0] : 0;
        for (int i = 1; i < pixelBytes<T>(); ++i) colourScratch[i] = rescale(previous[i], f);
        colourScratch[0] = uint8_t(fromColour ? f : (holds ? 255 : 0));
        return Redirect{false, true};
    }
    float colourHsb[3] = {0, 0, 0}, sourceHsb[3] = {0, 0, 0}, previousHsb[3];
    if (fromColour) hsbComponents<T>(colour, true, colourHsb);
    if (flags & BLEND_HSB_FROM_SOURCE) hsbComponents<T>(src, true, sourceHsb);
    hsbComponents<T>(previous, T != OTYPE_CMYKA, previousHsb);
    float mixed[3];
    for (int i = 0; i < 3; ++i) {
        if (flags & (0x08 << i)) mixed[i] = colourHsb[i];
        else if (flags & (0x01 << i)) mixed[i] = sourceHsb[i];
        else mixed[i] = previousHsb[i];
    }
    int32_t values[MAX_PIXEL_BYTES];
    const bool holds = conditionHolds(ifMode, mixedColour<T>(mixed, values), under, range);
    const uint32_t f = holds ? colour[0] : 0;
    const uint32_t s = holds ? src[0] : 0;
    colourScratch[0] = uint8_t(fromColour ? f : (holds ? 255 : 0));
    sourceScratch[0] = uint8_t(s);
    for (int i = 1; i < pixelBytes<T>(); ++i) {
        colourScratch[i] = rescale(values[i], f);
        sourceScratch[i] = rescale(values[i], s);
    }
    return BOTH;
}

template <Otype T>
Redirect blendIf(const uint8_t *src, const uint8_t *colour, const uint8_t *previous, const uint8_t *dest,
                 bool colourGiven, uint8_t ifMode, uint8_t blendMode, uint8_t flags, uint32_t range)
{
    sourceScratch[0] = src[0];
    colourScratch[0] = colour[0];
    const uint8_t *paint = colourGiven ? colour : src;
    std::memcpy(colourGiven ? colourScratch : sourceScratch, paint, pixelBytes<T>());
    switch (blendMode) {
    case BLEND_REPLACE:
        return replace<T>(paint, previous, ifMode, range, colourGiven);
    case BLEND_SUBTRACT:
    case BLEND_ADD:
        return subtractOrAdd<T>(paint, previous, ifMode, blendMode, range, colourGiven);
    default:
        return hsbMix<T>(src, colour, previous, dest, ifMode, flags, range);
    }
}

// The table entry.  A mask source (one byte, a coverage without colour) is
// read as a pixel of the tile's type whose colour bytes are 0, so nothing
// past its byte is read; where the colour pointer is the mask pixel itself
// the same stands in for it.
template <Otype T, bool MaskSource>
void blendIfEntry(const uint8_t **srcPtrPtr, const uint8_t *previousPixel, const uint8_t *destPixel,
                  const uint8_t **colourPtrPtr, Boolean colourGiven, uint8_t blendIfMode, uint8_t blendMode,
                  uint8_t channelFlags, uint32_t blendIfRange)
{
    if (blendMode > BLEND_HSB_MIX) return;
    const uint8_t *src = *srcPtrPtr, *colour = *colourPtrPtr;
    uint8_t widened[MAX_PIXEL_BYTES] = {0, 0, 0, 0, 0};
    if constexpr (MaskSource) {
        widened[0] = src[0];
        if (colour == src) colour = widened;
        src = widened;
    }
    const Redirect r = blendIf<T>(src, colour, previousPixel, destPixel, colourGiven != 0, blendIfMode, blendMode,
                                  channelFlags, blendIfRange);
    if (r.source) *srcPtrPtr = sourceScratch;
    if (r.colour) *colourPtrPtr = colourScratch;
}

struct BLEND_IF_TABLE {
    BlendIfRoutine cells[OTYPE_COUNT][OTYPE_COUNT];
};

constexpr BLEND_IF_TABLE buildBlendIfTable()
{
    BLEND_IF_TABLE t{};
    t.cells[OTYPE_RGBA][OTYPE_RGBA] = blendIfEntry<OTYPE_RGBA, false>;
    t.cells[OTYPE_MASK][OTYPE_RGBA] = blendIfEntry<OTYPE_RGBA, true>;
    t.cells[OTYPE_CMYKA][OTYPE_CMYKA] = blendIfEntry<OTYPE_CMYKA, false>;
    t.cells[OTYPE_MASK][OTYPE_CMYKA] = blendIfEntry<OTYPE_CMYKA, true>;
    t.cells[OTYPE_GRAYA][OTYPE_GRAYA] = blendIfEntry<OTYPE_GRAYA, false>;
    t.cells[OTYPE_MASK][OTYPE_GRAYA] = blendIfEntry<OTYPE_GRAYA, true>;
    return t;
}

constexpr BLEND_IF_TABLE blendIfCells = buildBlendIfTable();

}  // namespace

BlendIfRoutine const (&blendIfTable)[OTYPE_COUNT][OTYPE_COUNT] = blendIfCells.cells;
