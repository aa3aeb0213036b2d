/*
 * Builds a relief by comparing two samples from opposite sides of a pixel's window. initEffect has
 * to run before the pixel work, since it derives the window size, fixed-point factor, sample
 * places and base colour that embossPixel reads. _perform, over whole tiles, and _computePixel,
 * from a listed window, differ in how they find the three pixels, and both leave the arithmetic to
 * embossPixel. The settings live in the stored body, which loading, comparing, copying and
 * interpolating work on, while EMBOSS_OP hands its settings to the effect it owns.
 */
#include "effects/emboss.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "effects/point_runs.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/hsb.h"
#include "kernels/otype.h"

namespace {

const char W_EMBOSS_CONSTRUCT[] = "EMBOSS_EFFECT::EMBOSS_EFFECT( ImplConstr )";
const char W_EMBOSS_PERFORM[] = "EMBOSS_EFFECT::_perform( )";

// Byte offsets into the stored body. isEquivalent and _copyTo treat the bytes from
// EMBOSS_COLOR_VALUES to the body's end as one block, so a field placed in that range is compared
// and copied without further code.
constexpr int32_t EMBOSS_COLOR_VALUES = 8;
constexpr int32_t EMBOSS_ANGLE = 20;
constexpr int32_t EMBOSS_DEPTH = 24;
constexpr int32_t EMBOSS_INTENSITY = 28;
constexpr int32_t EMBOSS_STYLE = 32;

PERS_TYPE_REGISTRAR embossEffectRegistrar(EMBOSS_EFFECT_TYPE, buildPersObject<EMBOSS_EFFECT>);
PERS_TYPE_REGISTRAR embossOpRegistrar(EMBOSS_OP_TYPE, buildPersObject<EMBOSS_OP>);

// The nothrow form makes a failed allocation come back as null with an error reported, not as an
// exception.
EFFECT *newEmboss()
{
    CALL_GUARD guard;
    auto *effect = new (std::nothrow) EMBOSS_EFFECT(EMBOSS_EFFECT::newArgs());
    if (effect == nullptr)
        reportOutOfMemory("EMBOSS_EFFECT::EMBOSS_EFFECT( )");
    return effect;
}

// Painting's texture paper makes its embosses through this.
const bool embossMakerInstalled = (installReliefEffectMaker(newEmboss), true);

// Keeps the window, which is depth + 1, within 1 to NEIGHBOR_WINDOW_LIMIT.
bool soundDepth(int32_t depth) { return depth >= 0 && depth < NEIGHBOR_WINDOW_LIMIT; }

} // namespace

EMBOSS_EFFECT::EMBOSS_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    (void)embossMakerInstalled;
    if (errorPending() || body == nullptr)
        return;
    overlayMode = FALSE;
    upgradeLevel(EMBOSS_EFFECT_TYPE, EMBOSS_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    // Without a file the object is new and takes the defaults; setEmbossParams also sizes the
    // window, so the depth check below concerns loaded bodies only.
    if (file == nullptr) {
        for (int32_t i = 0; i < 3; ++i)
            putInt32(body, EMBOSS_COLOR_VALUES + 4 * i, 127);
        setEmbossParams(135, 2, 100, 0);
        return;
    }
    // A depth read from a file is checked before it sizes the window; a damaged one leaves the
    // constructor with the error pending.
    const int32_t depth = getInt32(body, EMBOSS_DEPTH);
    if (!soundDepth(depth)) {
        reportError(ERR_DAMAGED_OBJECT, "An emboss effect's depth is out of range", W_EMBOSS_CONSTRUCT);
        return;
    }
    setWindowSize(depth + 1);
}

void EMBOSS_EFFECT::setEmbossParams(int32_t angle, int32_t depth, int32_t intensity, int32_t style)
{
    putInt32(body, EMBOSS_ANGLE, angle);
    putInt32(body, EMBOSS_DEPTH, depth);
    putInt32(body, EMBOSS_INTENSITY, intensity);
    putInt32(body, EMBOSS_STYLE, style);
    // Clamping comes before the addition, so a depth of 2147483647 cannot overflow and gives a
    // window of NEIGHBOR_WINDOW_LIMIT. The body keeps the depth as passed in.
    setWindowSize(std::clamp(depth, -1, NEIGHBOR_WINDOW_LIMIT - 1) + 1);
}

void EMBOSS_EFFECT::viewEmbossParams(int32_t *angle, int32_t *depth, int32_t *intensity, int32_t *style) const
{
    *angle = getInt32(body, EMBOSS_ANGLE);
    *depth = getInt32(body, EMBOSS_DEPTH);
    *intensity = getInt32(body, EMBOSS_INTENSITY);
    *style = getInt32(body, EMBOSS_STYLE);
}

// Derives the per-run state from the body. The window is sized before the base class initialises,
// and windowWidth is read only once that has succeeded.
void EMBOSS_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    int32_t angle = 0, depth = 0, intensity = 0, style = 0;
    viewEmbossParams(&angle, &depth, &intensity, &style);
    setWindowSize(std::clamp(depth, -1, NEIGHBOR_WINDOW_LIMIT - 1) + 1);
    // Intensity as a 16-bit fixed-point multiplier: 100 percent gives 65500, just under 65536,
    // which would be 1.0. The 64-bit type keeps large intensities from overflowing.
    factor = int64_t(intensity) * 655;
    styleInUse = style;
    NEIGHBOR_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    // Places the samples at opposite corners of an l by o rectangle centred in the n by n window,
    // with rows counting downwards. At 135 degrees and n = 3, s is about 0.71 and c about -0.71,
    // so l = o = 3 and u = v = 0: leading is row 0, column 0 and trailing is row 2, column 2. At 0
    // degrees l is 1, so both samples share row 1 and lie in columns 2 and 0. The minimum of 1
    // keeps a zero sine or cosine from giving an empty side.
    const int32_t n = windowWidth;
    const float a = float(double(angle % 360) * 0.017453292519943295);
    const float s = std::sin(a), c = std::cos(a);
    const int32_t l = std::max(int32_t(std::ceil(float(n) * std::fabs(s))), 1);
    const int32_t o = std::max(int32_t(std::ceil(float(n) * std::fabs(c))), 1);
    const int32_t u = (n - l + 1) / 2, v = (n - o + 1) / 2;
    leadingRow = s > 0.0f ? u : u + l - 1;
    trailingRow = s > 0.0f ? u + l - 1 : u;
    leadingColumn = c > 0.0f ? v + o - 1 : v;
    trailingColumn = c > 0.0f ? v : v + o - 1;
    // The mid grey in the store's type; 127 in every channel of a type
    // that RGB does not turn into.
    std::fill(baseColor, baseColor + 8, 127);
    // Alpha comes first in the packed pixel. Only the colour bytes are taken over below, as
    // embossPixel never reads baseColor[0].
    const unsigned char grey[4] = {255, 127, 127, 127};
    unsigned char converted[8] = {};
    if (convertPackedRun(OTYPE_RGBA, effectType, grey, converted, 1))
        std::memcpy(baseColor + 1, converted + 1, size_t(std::max(bytesPerPixel - 1, 0)));
}

void EMBOSS_EFFECT::embossPixel(const unsigned char *source, const unsigned char *leading,
                                const unsigned char *trailing, unsigned char *out) const
{
    const int32_t bpp = bytesPerPixel;
    const int32_t a = source[0];
    unsigned char values[8] = {255};
    for (int32_t j = 1; j < bpp; ++j) {
        // Adding 32750 before the shift rounds to the nearest step. At intensity 100 a difference
        // of 40 gives 2652750 >> 16 = 40, and -40 gives -40, so a base of 127 becomes 167 or 87.
        // Equal samples leave the base colour, which is why depth 0 yields flat grey.
        const int64_t d = ((int64_t(leading[j]) - int64_t(trailing[j])) * factor + 32750) >> 16;
        values[j] = uint8_t(std::clamp<int64_t>(int64_t(baseColor[j]) + d, 0, channelMax));
    }
    if (styleInUse == 1) {
        unsigned char grey[2] = {};
        if (convertPackedRun(effectType, OTYPE_GRAYA, values, grey, 1)) {
            // The relief is still opaque here; alpha is applied once, at the end. If a conversion
            // is not available, values keeps the plain relief.
            grey[0] = 255;
            convertPackedRun(OTYPE_GRAYA, effectType, grey, values, 1);
        }
    } else if (styleInUse == 2) {
        // Hue and saturation of the source's straight colour, brightness
        // of the relief.
        unsigned char straight[8] = {255};
        // Undoes the alpha weighting, since hue and saturation need the straight colour. Alpha 0
        // would divide by zero and gives black instead; the minimum holds a channel larger than
        // its alpha at 255.
        for (int32_t j = 1; j < bpp; ++j)
            straight[j] = uint8_t(a == 0 ? 0 : std::min(255, int32_t(source[j]) * 255 / a));
        unsigned char rgb_source[4] = {}, rgb_values[4] = {}, hsb_source[4] = {}, hsb_values[4] = {};
        if (convertPackedRun(effectType, OTYPE_RGBA, straight, rgb_source, 1) &&
            convertPackedRun(effectType, OTYPE_RGBA, values, rgb_values, 1)) {
            rgbToHsb(rgb_source, hsb_source);
            rgbToHsb(rgb_values, hsb_values);
            // Byte 3 is the brightness: the relief's replaces the source's, while hue and
            // saturation stay.
            hsb_source[3] = hsb_values[3];
            unsigned char rgb[4] = {255};
            hsbToRgb(hsb_source, rgb);
            rgb[0] = 255;
            convertPackedRun(OTYPE_RGBA, effectType, rgb, values, 1);
        }
    }
    out[0] = uint8_t(a);
    // Weights the straight result by the source alpha, truncating: 167 at alpha 128 gives 21376 /
    // 255 = 83.
    for (int32_t j = 1; j < bpp; ++j)
        out[j] = uint8_t(a == 255 ? values[j] : int32_t(values[j]) * a / 255);
}

void EMBOSS_EFFECT::_perform()
{
    CALL_GUARD guard;
    const int32_t bpp = bytesPerPixel;
    walkAreaTiles(true,
                  [this, bpp](unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box) {
                      const int32_t rows = out_box.bottom - out_box.top + 1;
                      const int32_t cols = out_box.right - out_box.left + 1;
                      // Byte offsets from a window's top left corner, the same for each pixel of
                      // the tile because they depend only on the row stride. Below, p is that
                      // corner for output pixel (x, y), and p + hot is the source pixel itself.
                      const ptrdiff_t lead = ptrdiff_t(leadingRow) * ext_row_bytes + ptrdiff_t(leadingColumn) * bpp;
                      const ptrdiff_t trail =
                          ptrdiff_t(trailingRow) * ext_row_bytes + ptrdiff_t(trailingColumn) * bpp;
                      const ptrdiff_t hot = ptrdiff_t(hotspot.y) * ext_row_bytes + ptrdiff_t(hotspot.x) * bpp;
                      for (int32_t y = 0; y < rows; ++y)
                          for (int32_t x = 0; x < cols; ++x) {
                              const unsigned char *p = ext + ptrdiff_t(y) * ext_row_bytes + ptrdiff_t(x) * bpp;
                              embossPixel(p + hot, p + lead, p + trail, out + (ptrdiff_t(y) * cols + x) * bpp);
                          }
                      return true;
                  },
                  W_EMBOSS_PERFORM);
}

void EMBOSS_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    // The window lists its pixels column by column, as stored bytes.
    auto pixel = [&](int32_t row, int32_t column, unsigned char *px) {
        const int32_t *w = window.data() + ptrdiff_t(column * windowHeight + row) * bpp;
        for (int32_t c = 0; c < bpp; ++c)
            px[c] = uint8_t(w[c]);
    };
    unsigned char source[8] = {}, leading[8] = {}, trailing[8] = {}, out[8] = {};
    pixel(hotspot.y, hotspot.x, source);
    pixel(leadingRow, leadingColumn, leading);
    pixel(trailingRow, trailingColumn, trailing);
    embossPixel(source, leading, trailing, out);
    for (int32_t c = 0; c < bpp; ++c)
        pixelOut[size_t(c)] = out[c];
}

void EMBOSS_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<EMBOSS_EFFECT>(this, dup_effect_ptr_ptr, "EMBOSS_EFFECT::duplicate( )");
}

Boolean EMBOSS_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const EMBOSS_EFFECT *>(other_effect_ptr);
    // The type number is tested as well as the class, so an object of a derived class with another
    // number does not count as equal.
    if (other == nullptr || other->viewType() != EMBOSS_EFFECT_TYPE || other->viewWindowSize() != viewWindowSize())
        return FALSE;
    auto *theirs = const_cast<EMBOSS_EFFECT *>(other)->viewBody();
    return std::memcmp(body + EMBOSS_COLOR_VALUES, theirs + EMBOSS_COLOR_VALUES,
                       size_t(EMBOSS_EFFECT_BODY_END - EMBOSS_COLOR_VALUES)) == 0
               ? TRUE
               : FALSE;
}

void EMBOSS_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<EMBOSS_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != EMBOSS_EFFECT_TYPE)
        return;
    std::memcpy(other->viewBody() + EMBOSS_COLOR_VALUES, body + EMBOSS_COLOR_VALUES,
                size_t(EMBOSS_EFFECT_BODY_END - EMBOSS_COLOR_VALUES));
    NEIGHBOR_EFFECT::_copyTo(other_effect_ptr);
}

Boolean EMBOSS_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    int32_t va[4] = {}, vb[4] = {}, v[4] = {};
    static_cast<EMBOSS_EFFECT *>(a)->viewEmbossParams(&va[0], &va[1], &va[2], &va[3]);
    static_cast<EMBOSS_EFFECT *>(b)->viewEmbossParams(&vb[0], &vb[1], &vb[2], &vb[3]);
    for (int32_t i = 0; i < 4; ++i) {
        // Angle and style are blended as plain numbers like the rest. From 10 to 13 at fraction
        // 0.5 this is 11.5 + 0.5, stored as 12. The clamp keeps the conversion to int32_t within
        // range.
        const double x = double(va[i]) + (double(vb[i]) - double(va[i])) * double(fraction) + 0.5;
        v[i] = int32_t(std::clamp(x, -2147483647.0, 2147483647.0));
    }
    setEmbossParams(v[0], v[1], v[2], v[3]);
    return TRUE;
}

void EMBOSS_OP::setEmbossParams(int32_t angle, int32_t depth, int32_t intensity, int32_t style)
{
    if (EMBOSS_EFFECT *effect = viewOwnEffect())
        effect->setEmbossParams(angle, depth, intensity, style);
}

void EMBOSS_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *angle, int32_t *depth, int32_t *intensity,
                               int32_t *style) const
{
    *interp_ptr = viewInterp();
    *angle = *depth = *intensity = *style = 0;
    // Without an effect of its own the operation reports the zeros set above.
    if (EMBOSS_EFFECT *effect = viewOwnEffect())
        effect->viewEmbossParams(angle, depth, intensity, style);
}

void EMBOSS_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF::scale(x_factor, y_factor, anchor);
    EMBOSS_EFFECT *effect = viewOwnEffect();
    if (errorPending() || effect == nullptr)
        return;
    int32_t angle = 0, depth = 0, intensity = 0, style = 0;
    effect->viewEmbossParams(&angle, &depth, &intensity, &style);
    // Rounds to a whole depth: 2 scaled by 1.5 gives 3, and by 0.2 gives 0. The clamp keeps the
    // result within the range the constructor accepts when the effect is loaded again.
    const double scaled = double(depth) * double(windowScaleFactor(x_factor, y_factor)) + 0.5;
    effect->setEmbossParams(angle, int32_t(std::clamp(scaled, 0.0, double(NEIGHBOR_WINDOW_LIMIT - 1))), intensity,
                            style);
}
