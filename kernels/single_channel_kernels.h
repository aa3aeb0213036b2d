// Kernels of the compositing matrices that write one channel of colour:
// a single-channel pixel (alpha, value) onto RGB, grey and CMYK, and a
// document pixel (RGB, CMYK, grey) onto a single-channel pixel.
//
// The nine single-channel types fall into three families.  Red, green and
// blue change their byte; cyan, magenta and yellow work on 255 minus the
// red, green or blue byte (onto CMYK: on their own ink byte); hue,
// saturation and brightness go through the HSB model.  A kernel that holds
// the channel in another model converts the destination into that model,
// computes the channel and converts back only when the channel changed, so
// that pixels whose channel stays put come back bit-exact.
//
// Arithmetic follows the rule of the per-pixel routines (kernel_arith.h):
// an exact product of bytes times a single-precision reciprocal, truncated,
// with exact multiples of 255^k divided exactly so that full coverage gives
// full values.  Every stored byte is the low 8 bits of its result, and only
// the low byte of the opacity counts.  The kernels validate nothing and keep
// nothing between calls.
//
// The templates live in this header because the routine matrices are built
// at compile time from their addresses (`fillSingleChannelCells`).
#pragma once

#include <cstdint>

#include "kernels/color_models.h"
#include "kernels/color_utilities.h"
#include "kernels/document_kernels.h"
#include "kernels/hsb.h"
#include "kernels/kernel_arith.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"

namespace single_channel {

enum Family { DIRECT, COMPLEMENT, HSB };

constexpr Family familyOf(Otype t)
{
    return t <= OTYPE_BLUE ? DIRECT : (t <= OTYPE_YELLOW ? COMPLEMENT : HSB);
}
// Byte 1, 2 or 3 of the type's model pixel (red, cyan, hue: 1; ...).
constexpr int componentOf(Otype t) { return (t - OTYPE_RED) % 3 + 1; }

// What a kernel reads besides the destination's channel.  The source and
// colour bytes are read only by the operations that use them: a caller may
// pass anything, even null, for an argument its operation does not need.
struct Args {
    const uint8_t *s;
    const uint8_t *c;
    uint32_t d0;  // destination alpha on entry
    uint32_t o;   // low byte of the opacity
    uint32_t s0() const { return s[0]; }
    uint32_t s1() const { return s[1]; }
    uint32_t c0() const { return c[0]; }
    uint32_t c1() const { return c[1]; }
    uint32_t e() const { return 255 - d0; }  // the uncovered part
};

inline Args makeArgs(const uint8_t *s, const uint8_t *d, int32_t o, const uint8_t *c)
{
    return Args{s, c, d[0], uint32_t(o) & 255u};
}

// Quotients of exact products.  For the products these kernels form (at
// most three bytes over 255 and 65025), the reciprocal rule gives exactly
// the integer quotient, sums of two such terms included; four bytes over
// 16581375 take the rule itself.
inline uint32_t q255(uint32_t x) { return x / 255u; }
inline uint32_t q65025(uint32_t x) { return x / 65025u; }
inline uint32_t q16581375(uint32_t x) { return kernel_arith::T(kernel_arith::ratio3(x)); }

// The new channel value V' of operation Op from the old value v.
template <int Op>
uint32_t newValue(const Args &a, uint32_t v)
{
    if constexpr (Op == OP_REPLACE) return a.s1();
    else if constexpr (Op == OP_REPLACE_FADED || Op == OP_REPLACE_WITH_OPACITY) return q255(a.s1() * a.o);
    else if constexpr (Op == OP_REPLACE_INSIDE || Op == OP_CONVERT_INSIDE || Op == OP_CONVERT)
        return q255(a.s1() * a.d0);
    else if constexpr (Op == OP_REPLACE_OUTSIDE || Op == OP_CONVERT_OUTSIDE) return q255(a.s1() * a.e());
    else if constexpr (Op == OP_REPLACE_WITH_COLOR) return q255(a.c1() * a.s0());
    else if constexpr (Op == OP_REPLACE_WITH_COLOR_INSIDE) return q65025(a.c1() * a.s0() * a.d0);
    else if constexpr (Op == OP_REPLACE_WITH_COLOR_OUTSIDE) return q65025(a.c1() * a.e() * a.s0());
    else if constexpr (Op == OP_REPLACE_WITH_OPACITY_INSIDE || Op == OP_CONVERT_WITH_OPACITY_INSIDE ||
                       Op == OP_CONVERT_WITH_OPACITY)
        return q65025(a.o * a.s1() * a.d0);
    else if constexpr (Op == OP_REPLACE_WITH_OPACITY_OUTSIDE || Op == OP_CONVERT_WITH_OPACITY_OUTSIDE)
        return q65025(a.o * a.s1() * a.e());
    else if constexpr (Op == OP_REPLACE_WITH_COLOR_OPACITY) return q65025(a.o * a.c1() * a.s0());
    else if constexpr (Op == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE)
        return q16581375(a.c1() * a.s0() * a.d0 * a.o);
    else if constexpr (Op == OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE)
        return q16581375(a.c1() * a.e() * a.s0() * a.o);
    else if constexpr (Op == OP_COMPOSITE) return q255(v * (255 - a.s0()) + a.s1() * 255);
    else if constexpr (Op == OP_COMPOSITE_INSIDE) {
        const uint32_t b = q255(a.s0() * a.d0);
        return q255(a.s1() * a.d0 + (255 - b) * v);
    } else if constexpr (Op == OP_COMPOSITE_OUTSIDE) {
        const uint32_t b = q255(a.e() * a.s0());
        return q255(a.s1() * a.e() + (255 - b) * v);
    } else if constexpr (Op == OP_COMPOSITE_COLOR) return q255(a.c1() * a.s0() + (255 - a.s0()) * v);
    else if constexpr (Op == OP_COMPOSITE_COLOR_INSIDE || Op == OP_COMPOSITE_COLOR_OUTSIDE ||
                       Op == OP_COMPOSITE_COLOR_WITH_OPACITY || Op == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE ||
                       Op == OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE) {
        uint32_t b;
        if constexpr (Op == OP_COMPOSITE_COLOR_INSIDE) b = q255(a.s0() * a.d0);
        else if constexpr (Op == OP_COMPOSITE_COLOR_OUTSIDE) b = q255(a.e() * a.s0());
        else if constexpr (Op == OP_COMPOSITE_COLOR_WITH_OPACITY) b = q255(a.s0() * a.o);
        else if constexpr (Op == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE) b = q65025(a.o * a.s0() * a.d0);
        else b = q65025(a.o * a.e() * a.s0());
        return q255(b * a.c1() + (255 - b) * v);
    } else if constexpr (Op == OP_COMPOSITE_WITH_OPACITY) {
        const uint32_t b = q255(a.s0() * a.o);
        return q255((255 - b) * v + a.o * a.s1());
    } else if constexpr (Op == OP_COMPOSITE_WITH_OPACITY_INSIDE || Op == OP_COMPOSITE_WITH_OPACITY_OUTSIDE) {
        const uint32_t cover = Op == OP_COMPOSITE_WITH_OPACITY_INSIDE ? a.d0 : a.e();
        const uint32_t e = q255(cover * a.o);
        const uint32_t b = q65025(a.o * a.s0() * cover);
        return q255(a.s1() * e + (255 - b) * v);
    } else if constexpr (Op == OP_MASK_IN) return q255(v * a.s0());
    else if constexpr (Op == OP_MASK_OUT) return q255((255 - a.s0()) * v);
    else if constexpr (Op == OP_XOR) return v ^ a.s1();
    else static_assert(Op < 0, "operation without a value rule");
}

// Where the operations 17, 20 and 23 write the alpha differ between the
// families and the destinations.
enum AlphaStyle {
    RGB_DIRECT,        // 17, 23: new alpha, the two other colour bytes lowered to it
    RGB_COMPLEMENT,    // 17, 20, 23 keep the alpha
    RGB_HSB,           // 17 keeps; 20 writes for saturation and brightness; 23 writes, all colour bytes lowered
    CMYK_DIRECT,       // 17, 23: new alpha, the three other ink bytes lowered to it
    CMYK_CONVERTING,   // 17, 20, 23 keep the alpha
};

constexpr AlphaStyle rgbStyleOf(Otype t)
{
    return familyOf(t) == DIRECT ? RGB_DIRECT : (familyOf(t) == COMPLEMENT ? RGB_COMPLEMENT : RGB_HSB);
}

// Lowers each byte of d in [first, last] but byte `keep` that lies above a.
inline void lowerColourBytes(uint8_t *d, int first, int last, int keep, uint8_t a)
{
    for (int i = first; i <= last; ++i)
        if (i != keep && d[i] > a) d[i] = a;
}

// Writes the alpha the operation ends with, after the colour bytes.
template <int Op, AlphaStyle Style, Otype T>
void writeAlpha(const Args &a, uint8_t *d)
{
    constexpr int k = componentOf(T);
    if constexpr (Op == OP_REPLACE) d[0] = uint8_t(a.s0());
    else if constexpr (Op == OP_REPLACE_FADED) d[0] = 255;
    else if constexpr (Op == OP_COMPOSITE) d[0] = uint8_t(a.s0() + a.d0 * (255 - a.s0()) / 255);
    else if constexpr (Op == OP_CONVERT || Op == OP_MASK_IN) d[0] = uint8_t(q255(a.d0 * a.s0()));
    else if constexpr (Op == OP_CONVERT_WITH_OPACITY) d[0] = uint8_t(q65025(a.d0 * a.s0() * a.o));
    else if constexpr (Op == OP_MASK_OUT) d[0] = uint8_t(q255((255 - a.s0()) * a.d0));
    else if constexpr (Op == OP_XOR) d[0] = uint8_t(a.d0 ^ a.s0());
    else if constexpr (Op == OP_COMPOSITE_COLOR || Op == OP_COMPOSITE_COLOR_WITH_OPACITY) {
        if constexpr (Style == RGB_DIRECT || Style == CMYK_DIRECT ||
                      (Style == RGB_HSB && Op == OP_COMPOSITE_COLOR_WITH_OPACITY)) {
            const uint32_t b = Op == OP_COMPOSITE_COLOR ? a.s0() : q255(a.s0() * a.o);
            const uint8_t alpha = uint8_t(q255((255 - b) * a.d0 + b * a.c0()));
            d[0] = alpha;
            if constexpr (Style == RGB_DIRECT) lowerColourBytes(d, 1, 3, k, alpha);
            else if constexpr (Style == CMYK_DIRECT) lowerColourBytes(d, 1, 4, k, alpha);
            else lowerColourBytes(d, 1, 3, 0, alpha);
        }
    } else if constexpr (Op == OP_COMPOSITE_WITH_OPACITY) {
        if constexpr (Style == RGB_HSB && (T == OTYPE_SATURATION || T == OTYPE_BRIGHTNESS)) {
            const uint32_t b = q255(a.s0() * a.o);
            d[0] = uint8_t(q255((255 - b) * a.d0 + a.o * a.s0()));
        }
    }
}

// ---- single-channel type onto RGB ------------------------------------

template <Otype T, int Op>
void ontoRgb(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    constexpr int k = componentOf(T);
    const Args a = makeArgs(s, d, o, c);
    if constexpr (familyOf(T) == DIRECT) {
        d[k] = uint8_t(newValue<Op>(a, d[k]));
    } else if constexpr (familyOf(T) == COMPLEMENT) {
        d[k] = uint8_t(255 - newValue<Op>(a, 255u - d[k]));
    } else {
        uint8_t hsb[4] = {d[0], 0, 0, 0};
        rgbToHsb(d, hsb);
        const uint8_t v = uint8_t(newValue<Op>(a, hsb[k]));
        if (v != hsb[k]) {
            hsb[k] = v;
            hsbToRgb(hsb, d);
        }
    }
    writeAlpha<Op, rgbStyleOf(T), T>(a, d);
}

// ---- single-channel type onto grey -----------------------------------
// The grey level is spread into a colour of the family's model, the
// channel is changed there and the colour is turned back into a grey
// level.  The alpha is never written.

template <Otype T, int Op>
void ontoGray(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    constexpr int k = componentOf(T);
    const Args a = makeArgs(s, d, o, c);
    if constexpr (familyOf(T) == DIRECT) {
        uint8_t rgb[4] = {d[0], d[1], d[1], d[1]};
        const uint8_t v = uint8_t(newValue<Op>(a, d[1]));
        if (v != d[1]) {
            rgb[k] = v;
            argbToGray(rgb, &d[1]);
        }
    } else if constexpr (familyOf(T) == COMPLEMENT) {
        uint8_t cmyk[5] = {0, 0, 0, 0, 0};
        grayToComplement(d, cmyk);
        const uint8_t v = uint8_t(newValue<Op>(a, cmyk[k]));
        if (v != cmyk[k]) {
            cmyk[k] = v;
            d[1] = cmykToLuminance(cmyk);
        }
    } else {
        uint8_t hsb[4] = {d[0], 0, 0, 0};
        grayToHsb(d, hsb);
        const uint8_t v = uint8_t(newValue<Op>(a, hsb[k]));
        if (v != hsb[k]) {
            hsb[k] = v;
            hsbToGray(hsb, &d[1]);
        }
    }
}

// ---- single-channel type onto CMYK -----------------------------------
// Cyan, magenta and yellow write their own ink byte.  The others convert
// the destination into their model: red, green and blue through the ink
// cube or through the complement, hue, saturation and brightness through
// HSB from the ink cube or from the complement, depending on the operation.

enum CmykModel { INK_CUBE, COMPLEMENT_MODEL, HSB_FROM_INKS, HSB_FROM_COMPLEMENT };

template <Otype T, int Op>
constexpr CmykModel cmykModelOf()
{
    constexpr bool plain = (Op >= OP_REPLACE && Op <= OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE) ||
                           Op == OP_MASK_IN || Op == OP_MASK_OUT || Op == OP_XOR;
    if constexpr (familyOf(T) == DIRECT)
        return (plain || (T == OTYPE_GREEN && Op == OP_COMPOSITE_OUTSIDE)) ? INK_CUBE : COMPLEMENT_MODEL;
    else
        return plain ? HSB_FROM_INKS : HSB_FROM_COMPLEMENT;
}

template <Otype T, int Op>
void ontoCmyk(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    constexpr int k = componentOf(T);
    if constexpr (familyOf(T) == COMPLEMENT) {
        const Args a = makeArgs(s, d, o, c);
        d[k] = uint8_t(newValue<Op>(a, d[k]));
        writeAlpha<Op, CMYK_DIRECT, T>(a, d);
    } else if constexpr (familyOf(T) == DIRECT && Op == OP_COMPOSITE_COLOR_WITH_OPACITY) {
        // Through the RGB kernel, so that its new alpha and the lowered
        // colour bytes reach the inks; black is generated anew.
        uint8_t rgb[4] = {d[0], 0, 0, 0};
        cmykToArgb(d, rgb);
        ontoRgb<T, Op>(s, rgb, o, c);
        rgbToCmyk(rgb, d);
    } else {
        const Args a = makeArgs(s, d, o, c);
        constexpr CmykModel model = cmykModelOf<T, Op>();
        uint8_t m[4] = {d[0], 0, 0, 0};
        if constexpr (model == INK_CUBE) cmykToArgb(d, m);
        else if constexpr (model == COMPLEMENT_MODEL) complementColor(d, m);
        else if constexpr (model == HSB_FROM_INKS) cmykToHsb(d, m);
        else complementToHsb(d, m);
        const uint8_t v = uint8_t(newValue<Op>(a, m[k]));
        if (v != m[k]) {
            m[k] = v;
            if constexpr (model == INK_CUBE) rgbToCmyk(m, d);
            else if constexpr (model == COMPLEMENT_MODEL) complementColor(m, d);
            else if constexpr (model == HSB_FROM_INKS) hsbToCmyk(m, d);
            else hsbToComplement(m, d);
        }
        writeAlpha<Op, CMYK_CONVERTING, T>(a, d);
    }
}

// ---- document type onto single-channel type (convert operations) -----

// The destination type's channel of a document pixel.  Operation 31 onto
// red and operation 28 onto saturation read a CMYK source through the ink
// cube; every other CMYK extraction ignores black.
template <Otype S, Otype T, int Op>
uint8_t extractChannel(const uint8_t *s)
{
    constexpr int k = componentOf(T);
    constexpr Family f = familyOf(T);
    uint8_t px[4] = {s[0], 0, 0, 0};
    if constexpr (S == OTYPE_RGBA) {
        if constexpr (f == DIRECT) return s[k];
        else if constexpr (f == COMPLEMENT) complementColor(s, px);
        else rgbToHsb(s, px);
        return px[k];
    } else if constexpr (S == OTYPE_CMYKA) {
        if constexpr (f == COMPLEMENT) return s[k];
        else if constexpr (T == OTYPE_RED && Op == OP_CONVERT_WITH_OPACITY_OUTSIDE) cmykToArgb(s, px);
        else if constexpr (T == OTYPE_SATURATION && Op == OP_CONVERT_OUTSIDE) cmykToHsb(s, px);
        else if constexpr (f == DIRECT) complementColor(s, px);
        else complementToHsb(s, px);
        return px[k];
    } else {
        static_assert(S == OTYPE_GRAYA, "document source expected");
        if constexpr (f == DIRECT || T == OTYPE_BRIGHTNESS) return s[1];
        else if constexpr (f == COMPLEMENT) {
            grayToComplement(s, px);
            return px[k];
        } else return 0;
    }
}

template <Otype S, Otype T, int Op>
void ontoSingle(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    const uint32_t x = extractChannel<S, T, Op>(s);
    const uint32_t d0 = d[0], e = 255u - d0, b = uint32_t(o) & 255u;
    if constexpr (Op == OP_CONVERT) {
        d[1] = uint8_t(q255(x * d0));
        d[0] = uint8_t(q255(uint32_t(s[0]) * d0));
    } else if constexpr (Op == OP_CONVERT_INSIDE) d[1] = uint8_t(q255(x * d0));
    else if constexpr (Op == OP_CONVERT_OUTSIDE) d[1] = uint8_t(q255(x * e));
    else if constexpr (Op == OP_CONVERT_WITH_OPACITY) {
        d[1] = uint8_t(q65025(x * b * d0));
        d[0] = uint8_t(q65025(uint32_t(s[0]) * b * d0));
    } else if constexpr (Op == OP_CONVERT_WITH_OPACITY_INSIDE) d[1] = uint8_t(q65025(b * x * d0));
    else {
        static_assert(Op == OP_CONVERT_WITH_OPACITY_OUTSIDE, "convert operation expected");
        d[1] = uint8_t(q65025(b * x * e));
    }
}

// ---- cells -------------------------------------------------------------

template <Otype T, int... Ops>
constexpr void fillOntoRgbOps(PixelRoutine (&cell)[OPERATION_COUNT])
{
    ((cell[Ops] = &ontoRgb<T, Ops>), ...);
}
template <Otype T, int... Ops>
constexpr void fillOntoCmykOps(PixelRoutine (&cell)[OPERATION_COUNT])
{
    ((cell[Ops] = &ontoCmyk<T, Ops>), ...);
}
template <Otype T, int... Ops>
constexpr void fillOntoGrayOps(PixelRoutine (&cell)[OPERATION_COUNT])
{
    ((cell[Ops] = &ontoGray<T, Ops>), ...);
}
template <Otype S, Otype T, int... Ops>
constexpr void fillOntoSingleOps(PixelRoutine (&cell)[OPERATION_COUNT])
{
    ((cell[Ops] = &ontoSingle<S, T, Ops>), ...);
}

// Operations 1 to 33 and 35 of the cells onto RGB and CMYK.
#define SINGLE_CHANNEL_WRITE_OPS                                                                      \
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, \
        28, 29, 30, 31, 32, 33, 35

template <Otype T>
constexpr void fillCellsOf(ROUTINE_MATRICES &m)
{
    // Onto RGB and CMYK: operations 0, 34, 36 and 37 are the stub in both
    // tables, the other block entries are null so the kernels run.
    fillOntoRgbOps<T, SINGLE_CHANNEL_WRITE_OPS>(m.pixel[T][OTYPE_RGBA]);
    fillOntoCmykOps<T, SINGLE_CHANNEL_WRITE_OPS>(m.pixel[T][OTYPE_CMYKA]);
    for (Otype dst : {OTYPE_RGBA, OTYPE_CMYKA})
        for (int op : {OP_REPLACE_COLOR, OP_MASK_BY_LUMINANCE, OP_LIGHTEN, OP_BRIGHTEN}) {
            m.pixel[T][dst][op] = notImplementedPixel;
            m.block[T][dst][op] = notImplementedBlock;
        }
    // Onto grey: the composite operations; a convert leaves grey unchanged.
    fillOntoGrayOps<T, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25>(m.pixel[T][OTYPE_GRAYA]);
    for (int op = OP_CONVERT; op <= OP_CONVERT_WITH_OPACITY_OUTSIDE; ++op) m.pixel[T][OTYPE_GRAYA][op] = emptyPixel;
    // Document types onto this type: the six convert operations.
    fillOntoSingleOps<OTYPE_RGBA, T, 26, 27, 28, 29, 30, 31>(m.pixel[OTYPE_RGBA][T]);
    fillOntoSingleOps<OTYPE_CMYKA, T, 26, 27, 28, 29, 30, 31>(m.pixel[OTYPE_CMYKA][T]);
    fillOntoSingleOps<OTYPE_GRAYA, T, 26, 27, 28, 29, 30, 31>(m.pixel[OTYPE_GRAYA][T]);
}

#undef SINGLE_CHANNEL_WRITE_OPS

}  // namespace single_channel

// Fills the per-pixel cells [t][RGB], [t][CMYK], [t][grey] and [RGB][t],
// [CMYK][t], [grey][t] for the nine single-channel types t, and the stub
// entries of the block cells [t][RGB] and [t][CMYK].
constexpr void fillSingleChannelCells(ROUTINE_MATRICES &m)
{
    single_channel::fillCellsOf<OTYPE_RED>(m);
    single_channel::fillCellsOf<OTYPE_GREEN>(m);
    single_channel::fillCellsOf<OTYPE_BLUE>(m);
    single_channel::fillCellsOf<OTYPE_CYAN>(m);
    single_channel::fillCellsOf<OTYPE_MAGENTA>(m);
    single_channel::fillCellsOf<OTYPE_YELLOW>(m);
    single_channel::fillCellsOf<OTYPE_HUE>(m);
    single_channel::fillCellsOf<OTYPE_SATURATION>(m);
    single_channel::fillCellsOf<OTYPE_BRIGHTNESS>(m);
}
