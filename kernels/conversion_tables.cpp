/*
 * Builds six tables of conversion routines at compile time, indexed first by the type of a pixel
 * and then by the model of the values or fractions exchanged with it. A typical conversion fills
 * the one form in FORMS that the pair of types needs, then valuesOfModel picks the numbers out of
 * it, and storeColour puts them into a pixel, scaled by its alpha where required. The cell
 * functions decide which pairs get a routine, a stub or a null pointer, so a caller has to test
 * for null before calling.
 */
#include "kernels/conversion_tables.h"

#include <utility>

#include "kernels/color_models.h"
#include "kernels/color_utilities.h"
#include "kernels/float_guard.h"
#include "kernels/hsb.h"

namespace {

// Plain int copies, because the template arguments are ints computed from table indices.
constexpr int M_RGB = OTYPE_RGBA, M_CMYK = OTYPE_CMYKA, M_GRAY = OTYPE_GRAYA, M_HSB = OTYPE_HSBA;

constexpr bool isWhole(int m) { return m == M_RGB || m == M_CMYK || m == M_GRAY || m == M_HSB; }
// These range tests, and the byte indices derived later, need the channel types numbered in the
// order of their bytes in a pixel: M - OTYPE_RED + 1 must give 1 for red and 3 for blue.
constexpr bool isRgbChannel(int m) { return m >= OTYPE_RED && m <= OTYPE_BLUE; }
constexpr bool isComplementChannel(int m) { return m >= OTYPE_CYAN && m <= OTYPE_YELLOW; }
constexpr bool isHsbChannel(int m) { return m >= OTYPE_HUE && m <= OTYPE_BRIGHTNESS; }
constexpr bool isChannel(int m) { return m >= OTYPE_RED && m <= OTYPE_BRIGHTNESS; }

// A colour in all four whole forms, each an alpha-first pixel (alpha unused).
struct FORMS {
    // A conversion fills just the form it needs. The zero start also gives a defined colour when
    // cmykToArgb writes nothing because no session exists.
    uint8_t rgb[4] = {};
    uint8_t cmyk[5] = {};
    uint8_t hsb[4] = {};
    uint8_t gray = 0;
};

// The forms of a pixel of whole type T that model M needs.
template <int T, int M>
void pixelForms(const uint8_t *p, FORMS &f)
{
    // Complement channels of an RGB pixel are taken from its RGB form, so no black is removed from
    // them: RGB (55, 100, 155) read as cyan gives 200, while rgbToCmyk would give 200 - 48 = 152.
    // The other whole types read these channels from their CMYK form.
    constexpr bool needRgb = M == M_RGB || isRgbChannel(M) || (isComplementChannel(M) && T == M_RGB);
    constexpr bool needCmyk = M == M_CMYK || (isComplementChannel(M) && T != M_RGB);
    constexpr bool needHsb = M == M_HSB || isHsbChannel(M);
    if constexpr (T == M_RGB) {
        if constexpr (needRgb) packPixel4(f.rgb, p[0], p[1], p[2], p[3]);
        if constexpr (needCmyk) rgbToCmyk(p, f.cmyk);
        if constexpr (needHsb) rgbToHsb(p, f.hsb);
        if constexpr (M == M_GRAY) f.gray = uint8_t(argbLuminance(p));
    } else if constexpr (T == M_CMYK) {
        if constexpr (needRgb) cmykToArgb(p, f.rgb);
        if constexpr (needCmyk) packPixel5(f.cmyk, p[0], p[1], p[2], p[3], p[4]);
        if constexpr (needHsb) cmykToHsb(p, f.hsb);
        if constexpr (M == M_GRAY) cmykToGray(p, &f.gray);
    } else if constexpr (T == M_GRAY) {
        if constexpr (needRgb) packPixel4(f.rgb, p[0], p[1], p[1], p[1]);
        if constexpr (needCmyk) grayToCmyk(p, f.cmyk);
        if constexpr (needHsb) grayToHsb(p, f.hsb);
        if constexpr (M == M_GRAY) f.gray = p[1];
    } else {
        if constexpr (needRgb) hsbToRgb(p, f.rgb);
        // Byte 0 receives whatever alpha the HSB scratch carried; valuesOfModel starts at byte 1,
        // so it does not reach the result.
        if constexpr (needCmyk) hsbToCmyk(p, f.cmyk);
        if constexpr (needHsb) packPixel4(f.hsb, p[0], p[1], p[2], p[3]);
        if constexpr (M == M_GRAY) hsbToGray(p, &f.gray);
    }
}

// The values of model M from the forms of a colour that came from a whole
// model `from` (RGB gives its complement channels by complementing).
template <int M>
int valuesOfModel(const FORMS &f, bool fromRgb, int32_t *out)
{
    if constexpr (M == M_RGB) {
        for (int i = 0; i < 3; ++i) out[i] = f.rgb[i + 1];
        return 3;
    } else if constexpr (isRgbChannel(M)) {
        out[0] = f.rgb[M - OTYPE_RED + 1];
    } else if constexpr (isComplementChannel(M)) {
        const int i = M - OTYPE_CYAN + 1;
        // The flag must match the form that was filled: the RGB form for a colour from RGB,
        // otherwise the CMYK form. With the wrong flag the zeros of the unfilled form would be
        // read.
        out[0] = fromRgb ? 255 - f.rgb[i] : f.cmyk[i];
    } else if constexpr (isHsbChannel(M)) {
        out[0] = f.hsb[M - OTYPE_HUE + 1];
    } else if constexpr (M == M_CMYK) {
        for (int i = 0; i < 4; ++i) out[i] = f.cmyk[i + 1];
        return 4;
    } else if constexpr (M == M_GRAY) {
        out[0] = f.gray;
    } else {
        for (int i = 0; i < 3; ++i) out[i] = f.hsb[i + 1];
        return 3;
    }
    // The single-channel and grey branches fall through to here; the return value is the number of
    // entries written to out.
    return 1;
}

// The stub cells.
void toPixelStub(uint8_t *, const int32_t *) { notImplemented(); }
// A stub cell is non-null, so a caller's null test passes and the call ends in notImplemented; an
// empty cell holds a null pointer.
void fromFractionsStub(uint8_t *, const float *) { notImplemented(); }

// ---- pixelToValues and pixelToValuesWithAlpha ----

template <int T, int M, bool ALPHA>
void readValues(const uint8_t *p, int32_t *values)
{
    int32_t *out = values;
    // With alpha, the colour starts at values[1], so the caller's array needs one more entry than
    // the model has values.
    if constexpr (ALPHA) *out++ = p[0];
    if constexpr (isChannel(T)) {
        // A channel pixel is its alpha followed by one value. The tables fill such rows just where
        // M equals T, so no conversion is needed.
        out[0] = p[1];
    } else {
        FORMS f;
        pixelForms<T, M>(p, f);
        valuesOfModel<M>(f, T == M_RGB, out);
    }
}

// ---- valuesToPixel and valuesWithAlphaToPixel ----

// The forms of a colour given as values of whole model M.
template <int M, int T>
void valueForms(const int32_t *v, FORMS &f)
{
    // The mirror of the conditions in pixelForms with the roles swapped: M is now the source and T
    // the type to be written.
    constexpr bool needRgb = T == M_RGB || isRgbChannel(T) || (isComplementChannel(T) && M == M_RGB);
    constexpr bool needCmyk = T == M_CMYK || (isComplementChannel(T) && M != M_RGB);
    constexpr bool needHsb = T == M_HSB || isHsbChannel(T);
    if constexpr (M == M_RGB) {
        if constexpr (needRgb) packPixel4(f.rgb, 255, v[0], v[1], v[2]);
        // These inks are not reduced by the black: RGB values 100, 100, 100 give 155, 155, 155,
        // 121. In pixelForms and writeFractions, rgbToCmyk gives 34, 34, 34, 121 for the same
        // colour.
        if constexpr (needCmyk) rgbValuesToCmyk(f.cmyk, v[0], v[1], v[2]);
        if constexpr (needHsb) {
            uint8_t rgb[4];
            packPixel4(rgb, 255, v[0], v[1], v[2]);
            rgbToHsb(rgb, f.hsb);
        }
        if constexpr (T == M_GRAY) rgbValuesToGray(v[0], v[1], v[2], &f.gray);
    } else if constexpr (M == M_CMYK) {
        if constexpr (needRgb) cmykValuesToArgb(f.rgb, v[0], v[1], v[2], v[3]);
        if constexpr (needCmyk) packPixel5(f.cmyk, 0, v[0], v[1], v[2], v[3]);
        if constexpr (needHsb) cmykValuesToHsb(f.hsb, v[0], v[1], v[2], v[3]);
        if constexpr (T == M_GRAY) cmykValuesToGray(v[0], v[1], v[2], v[3], &f.gray);
    } else if constexpr (M == M_GRAY) {
        // A two-byte grey pixel with a filler alpha, as grayToCmyk and grayToHsb read both bytes;
        // the value is cut to its low 8 bits.
        const uint8_t g[2] = {0, uint8_t(v[0])};
        if constexpr (needRgb) packPixel4(f.rgb, 0, v[0], v[0], v[0]);
        if constexpr (needCmyk) grayToCmyk(g, f.cmyk);
        if constexpr (needHsb) grayToHsb(g, f.hsb);
        if constexpr (T == M_GRAY) f.gray = g[1];
    } else {
        if constexpr (needRgb) hsbValuesToArgb(f.rgb, v[0], v[1], v[2]);
        if constexpr (needCmyk) hsbValuesToCmyk(f.cmyk, v[0], v[1], v[2]);
        if constexpr (needHsb) packPixel4(f.hsb, 0, v[0], v[1], v[2]);
        if constexpr (T == M_GRAY) hsbValuesToGray(v[0], v[1], v[2], &f.gray);
    }
}

// The colour channel(s) of a pixel of type T, each scaled by the alpha a
// (trunc(c x a / 255) with the single-precision reciprocal) unless a < 0.
template <int T>
void storeColour(uint8_t *p, const int32_t *c, int32_t a)
{
    const int n = T == M_CMYK ? 4 : (T == M_RGB || T == M_HSB) ? 3 : 1;
    // The single-precision reciprocal lies slightly above 1/255, so a full alpha returns the byte
    // unchanged: 200 x 255 truncates to 200. With alpha 128, 200 becomes 100 (25600 / 255 =
    // 100.39), and alpha 0 stores zeros. Byte 0 is left alone.
    for (int i = 0; i < n; ++i)
        p[i + 1] = a < 0 ? uint8_t(c[i]) : uint8_t(int64_t(double(int64_t(c[i]) * a) * double(1.0f / 255.0f)));
}

// Whether values of model M are the row's own (stored as they are).
template <int T, int M>
constexpr bool ownValues()
{
    // A true result makes writeValues store the numbers unscaled even without an alpha argument,
    // whereas converted values are then multiplied by the pixel's alpha.
    return M == T || (T == M_RGB && isRgbChannel(M)) || (T == M_CMYK && isComplementChannel(M)) ||
           (T == M_HSB && isHsbChannel(M));
}

template <int T, int M>
void writeOwn(uint8_t *p, const int32_t *v)
{
    if constexpr (M == T) {
        storeColour<T>(p, v, -1);
    } else {
        // The first channel type of the group turns M into a byte index, so magenta goes into byte
        // 2 of a CMYK pixel and the other inks stay as they are.
        constexpr int first = isRgbChannel(M) ? OTYPE_RED : isComplementChannel(M) ? OTYPE_CYAN : OTYPE_HUE;
        p[M - first + 1] = uint8_t(v[0]);
    }
}

// HSB pixel, one RGB or complement channel replaced by a value.
template <int M>
void replaceHsbChannel(uint8_t *p, int32_t value)
{
    if constexpr (isRgbChannel(M)) {
        // The whole colour goes to RGB, one byte is exchanged and the result goes back, so hue,
        // saturation and brightness may all change for one new channel value.
        uint8_t rgb[4] = {p[0], 0, 0, 0};
        hsbToRgb(p, rgb);
        rgb[M - OTYPE_RED + 1] = uint8_t(value);
        rgbToHsb(rgb, p);
    } else {
        uint8_t cmyk[5];
        // The ink exchanged is one left after black removal, and the existing black stays in the
        // pixel that cmykToHsb converts back.
        hsbToCmyk(p, cmyk);
        cmyk[M - OTYPE_CYAN + 1] = uint8_t(value);
        cmykToHsb(cmyk, p);
    }
}

template <int T, int M, bool ALPHA>
void writeValues(uint8_t *p, const int32_t *values)
{
    const int32_t *v = values;
    // The alpha is stored first and v moves past it, so the code below sees the colour at v[0] in
    // both variants.
    if constexpr (ALPHA) p[0] = uint8_t(*v++);
    if constexpr (ownValues<T, M>()) {
        writeOwn<T, M>(p, v);
    } else if constexpr (T == M_HSB && isChannel(M)) {
        // Reached just without alpha, since valuesToPixelCell leaves the single-channel cells of
        // HSB rows empty in the table with alpha.
        replaceHsbChannel<M>(p, v[0]);
    } else {
        FORMS f;
        valueForms<M, T>(v, f);
        int32_t c[4];
        if constexpr (isChannel(T))
            valuesOfModel<T>(f, M == M_RGB, c);
        else
            valuesOfModel<T>(f, false, c);
        // With an alpha argument the colour is stored as converted. Without one it is scaled by
        // the alpha already in the pixel, which therefore has to be set before the call: a
        // converted 200 at alpha 128 is stored as 100.
        storeColour<T>(p, c, ALPHA ? -1 : p[0]);
    }
}

// ---- fractionsToPixel ----

inline int32_t truncatedByte(float f) { return truncToInt32(double(f) * 255.0); }
// The two conversions differ by one level at halves: 0.5 gives 127 truncated and 128 rounded.
// Which one applies depends on the pair of types in writeFractions.
inline int32_t roundedTableByte(float f) { return truncToInt32(double(f) * 255.0 + 0.5); }

template <int T, int M>
void writeFractions(uint8_t *p, const float *fr)
{
    // The alpha is an input here: it scales the stored colour and is not written.
    const int32_t a = p[0];
    int32_t c[4];
    // Grey is kept out of this branch because grey into grey truncates, while the other same-model
    // fractions round.
    if constexpr (T == M && M != M_GRAY) {
        for (int i = 0; i < (T == M_CMYK ? 4 : T == M_RGB || T == M_HSB ? 3 : 1); ++i) c[i] = roundedTableByte(fr[i]);
    } else if constexpr (isRgbChannel(T) && M == M_RGB) {
        // The fractions are a full RGB triple, from which the pixel's own channel is picked: a
        // blue pixel takes fr[2].
        c[0] = roundedTableByte(fr[T - OTYPE_RED]);
    } else if constexpr ((T == M_RGB && isRgbChannel(M)) || (T == M_CMYK && isComplementChannel(M)) ||
                         (T == M_GRAY && M == M_GRAY)) {
        constexpr int first = T == M_RGB ? OTYPE_RED : T == M_CMYK ? OTYPE_CYAN : M_GRAY;
        const int32_t b = truncatedByte(fr[0]);
        if constexpr (T == M_GRAY) {
            c[0] = b;
        } else {
            // Returns early because storeColour would write every channel of the pixel, while this
            // cell changes one and leaves the rest.
            p[M - first + 1] = uint8_t(int64_t(double(b * a) * double(1.0f / 255.0f)));
            return;
        }
    } else if constexpr (T == M_HSB && M == M_GRAY) {
        // Grey has no hue or saturation, so the level goes into brightness: 0.5 at alpha 128 gives
        // 127 x 128 / 255, stored as 63.
        p[1] = 0;
        p[2] = 0;
        p[3] = uint8_t(int64_t(double(truncatedByte(fr[0]) * a) * double(1.0f / 255.0f)));
        return;
    } else {
        // A scratch pixel of the fractions' model, converted.
        int32_t v[4];
        if constexpr (M == M_HSB)
            for (int i = 0; i < 3; ++i) v[i] = roundedTableByte(fr[i]);
        else
            for (int i = 0; i < (M == M_CMYK ? 4 : M == M_RGB ? 3 : 1); ++i) v[i] = truncatedByte(fr[i]);
        if constexpr (T == M_GRAY && M == M_RGB) {
            uint8_t g;
            // Works from the fractions themselves, so the truncated bytes in v do not add a second
            // loss.
            rgbFractionsToGray(fr[0], fr[1], fr[2], &g);
            c[0] = g;
        } else if constexpr (T == M_CMYK && M == M_RGB) {
            // RGB fractions into CMYK take the black removal.
            uint8_t rgb[4], cmyk[5];
            packPixel4(rgb, 255, v[0], v[1], v[2]);
            rgbToCmyk(rgb, cmyk);
            for (int i = 0; i < 4; ++i) c[i] = cmyk[i + 1];
        } else if constexpr (T == M_GRAY && M == M_CMYK) {
            uint8_t cmyk[5], g;
            packPixel5(cmyk, 255, v[0], v[1], v[2], v[3]);
            cmykToGray(cmyk, &g);
            c[0] = g;
        } else {
            FORMS f;
            valueForms<M, T>(v, f);
            // The flag matters for the complement channel rows, which take 255 minus the RGB value
            // instead of an ink.
            valuesOfModel<T>(f, M == M_RGB, c);
        }
    }
    // Colours that arrive here are scaled by the alpha even when the model is the pixel's own,
    // unlike in writeValues.
    storeColour<T>(p, c, a);
}

// ---- pixelToFractions ----

template <int T, int M>
void readFractions(uint8_t *p, float *fr)
{
    // Some cells of this table run the other way, with fr as input and p as output, so p cannot be
    // const and the caller must know which pair it has picked.
    const int32_t a = p[0];
    if constexpr (M == M_GRAY) {
        // Writing cells: the grey of fractions of the row's model into a
        // grey pixel.
        uint8_t g;
        if constexpr (T == M_RGB)
            rgbFractionsToGray(fr[0], fr[1], fr[2], &g);
        else if constexpr (T == M_CMYK)
            cmyFractionsToGray(fr[0], fr[1], fr[2], fr[3], &g);
        else
            hsbFractionsToGray(fr[0], fr[1], fr[2], &g);
        // T names the model of the fractions here, not the type of p, which is a grey pixel with
        // its alpha already set.
        p[1] = uint8_t(int64_t(double(int32_t(g) * a) * double(1.0f / 255.0f)));
    } else if constexpr (T == M_RGB && M == M_CMYK) {
        // Writing cell: RGB fractions into a CMYK pixel.
        uint8_t rgb[4], cmyk[5];
        // The row is RGB but p is a CMYK pixel: five bytes are needed, of which byte 0 is read as
        // the alpha and bytes 1..4 are written.
        packPixel4(rgb, 255, truncatedByte(fr[0]), truncatedByte(fr[1]), truncatedByte(fr[2]));
        rgbToCmyk(rgb, cmyk);
        int32_t c[4] = {cmyk[1], cmyk[2], cmyk[3], cmyk[4]};
        storeColour<M_CMYK>(p, c, a);
    } else {
        FORMS f;
        pixelForms<T, M>(p, f);
        int32_t v[4];
        int n = valuesOfModel<M>(f, T == M_RGB, v);
        // Black is dropped for the CMYK and HSB rows that get here, so fr needs room for three
        // floats.
        if (M == M_CMYK) n = 3;  // cyan, magenta and yellow only
        // The bytes are scaled as they stand; an alpha multiplied into them earlier is not divided
        // out.
        for (int i = 0; i < n; ++i) fr[i] = float(v[i]) * (1.0f / 255.0f);
    }
}

// ---- the tables ----

enum Cell { EMPTY, REAL, STUB };

// EMPTY becomes a null pointer, REAL a conversion and STUB a call of notImplemented. Rows and
// columns 0 and 2 stay null, and a channel row has its diagonal cell alone.
constexpr Cell pixelToValuesCell(int t, int m)
{
    if (t == 0 || t == 2 || m == 0 || m == 2) return EMPTY;
    if (isChannel(t)) return m == t ? REAL : EMPTY;
    return REAL;
}
// Narrower than the table without alpha: an HSB pixel gives a single channel just through that
// one.
constexpr Cell withAlphaCell(int t, int m)
{
    if (t == M_HSB) return isWhole(m) ? REAL : EMPTY;
    return pixelToValuesCell(t, m);
}
// The alpha flag affects HSB rows alone, where single channels can be written without alpha but
// not with it.
constexpr Cell valuesToPixelCell(int t, int m, bool alpha)
{
    if (t == 0 || t == 2 || m == 0 || m == 2) return EMPTY;
    if (t == M_RGB) return isWhole(m) || isRgbChannel(m) ? REAL : STUB;
    if (isChannel(t)) return isWhole(m) || m == t ? REAL : EMPTY;
    if (t == M_CMYK) return isWhole(m) || isComplementChannel(m) ? REAL : STUB;
    if (t == M_GRAY) return isWhole(m) ? REAL : STUB;
    return isWhole(m) || !alpha ? REAL : EMPTY;
}
// Rows 0 and 2 need no test of their own, as they fall through to the last return together with
// the grey and channel rows.
constexpr Cell pixelToFractionsCell(int t, int m)
{
    if (m == 0 || m == 2) return EMPTY;
    if (t == M_RGB || t == M_CMYK) return REAL;
    if (t == M_HSB) return isWhole(m) ? REAL : EMPTY;
    return EMPTY;
}
constexpr Cell fractionsToPixelCell(int t, int m)
{
    if (t == 0 || t == 2 || m == 0 || m == 2) return EMPTY;
    // Grey into RGB is null rather than a stub, and the CMYK row below does the same, so the two
    // kinds of unserved cell must not be merged.
    if (t == M_RGB) return m == M_RGB || isRgbChannel(m) || m == M_CMYK || m == M_HSB ? REAL : m == M_GRAY ? EMPTY : STUB;
    if (isChannel(t)) return m == M_RGB || m == t ? REAL : EMPTY;
    if (t == M_CMYK) return m == M_RGB || isComplementChannel(m) || m == M_CMYK || m == M_HSB ? REAL : m == M_GRAY ? EMPTY : STUB;
    if (t == M_GRAY) return isWhole(m) ? REAL : STUB;
    return isWhole(m) ? REAL : EMPTY;
}

template <int T, int M>
constexpr PixelToValuesRoutine pixelToValuesAt(bool alpha)
{
    // Naming readValues inside this branch keeps it from being instantiated for pairs that
    // pixelForms does not handle. A pair missing here is null in the table with alpha as well.
    if constexpr (pixelToValuesCell(T, M) == REAL) {
        if (alpha) return withAlphaCell(T, M) == REAL ? readValues<T, M, true> : nullptr;
        return readValues<T, M, false>;
    }
    return nullptr;
}

template <int T, int M, bool ALPHA>
constexpr ValuesToPixelRoutine valuesToPixelAt()
{
    // The cell is a compile-time constant, so writeValues is instantiated for REAL pairs alone;
    // valueForms would otherwise treat any unknown model as HSB.
    constexpr Cell cell = valuesToPixelCell(T, M, ALPHA);
    if constexpr (cell == REAL) return writeValues<T, M, ALPHA>;
    if constexpr (cell == STUB) return toPixelStub;
    return nullptr;
}

template <int T, int M>
constexpr PixelToFractionsRoutine pixelToFractionsAt()
{
    if constexpr (pixelToFractionsCell(T, M) == REAL) return readFractions<T, M>;
    return nullptr;
}

template <int T, int M>
constexpr FractionsToPixelRoutine fractionsToPixelAt()
{
    constexpr Cell cell = fractionsToPixelCell(T, M);
    if constexpr (cell == REAL) return writeFractions<T, M>;
    if constexpr (cell == STUB) return fromFractionsStub;
    return nullptr;
}

constexpr int TABLE_TYPES = OTYPE_COUNT_WITH_HSB;

struct CONVERSION_TABLES {
    // In all six tables the first index is the row type T and the second the model M, whichever
    // way the data flows.
    PixelToValuesRoutine toValues[TABLE_TYPES][TABLE_TYPES];
    PixelToValuesRoutine toValuesWithAlpha[TABLE_TYPES][TABLE_TYPES];
    ValuesToPixelRoutine fromValues[TABLE_TYPES][TABLE_TYPES];
    ValuesToPixelRoutine fromValuesWithAlpha[TABLE_TYPES][TABLE_TYPES];
    PixelToFractionsRoutine toFractions[TABLE_TYPES][TABLE_TYPES];
    FractionsToPixelRoutine fromFractions[TABLE_TYPES][TABLE_TYPES];
};

template <std::size_t... I>
constexpr CONVERSION_TABLES buildConversionTables(std::index_sequence<I...>)
{
    CONVERSION_TABLES t{};
    ((t.toValues[I / TABLE_TYPES][I % TABLE_TYPES] = pixelToValuesAt<I / TABLE_TYPES, I % TABLE_TYPES>(false)), ...);
    ((t.toValuesWithAlpha[I / TABLE_TYPES][I % TABLE_TYPES] = pixelToValuesAt<I / TABLE_TYPES, I % TABLE_TYPES>(true)), ...);
    ((t.fromValues[I / TABLE_TYPES][I % TABLE_TYPES] = valuesToPixelAt<I / TABLE_TYPES, I % TABLE_TYPES, false>()), ...);
    ((t.fromValuesWithAlpha[I / TABLE_TYPES][I % TABLE_TYPES] = valuesToPixelAt<I / TABLE_TYPES, I % TABLE_TYPES, true>()), ...);
    ((t.toFractions[I / TABLE_TYPES][I % TABLE_TYPES] = pixelToFractionsAt<I / TABLE_TYPES, I % TABLE_TYPES>()), ...);
    ((t.fromFractions[I / TABLE_TYPES][I % TABLE_TYPES] = fractionsToPixelAt<I / TABLE_TYPES, I % TABLE_TYPES>()), ...);
    return t;
}

// constinit makes the build fail if the tables could not be computed at compile time, so they are
// ready before any dynamic initialisation runs.
constinit const CONVERSION_TABLES conversionTables = buildConversionTables(std::make_index_sequence<TABLE_TYPES * TABLE_TYPES>{});

}  // namespace

// The public names are references into the single private object, so no table is copied.
PixelToValuesRoutine const (&pixelToValues)[TABLE_TYPES][TABLE_TYPES] = conversionTables.toValues;
PixelToValuesRoutine const (&pixelToValuesWithAlpha)[TABLE_TYPES][TABLE_TYPES] = conversionTables.toValuesWithAlpha;
ValuesToPixelRoutine const (&valuesToPixel)[TABLE_TYPES][TABLE_TYPES] = conversionTables.fromValues;
ValuesToPixelRoutine const (&valuesWithAlphaToPixel)[TABLE_TYPES][TABLE_TYPES] = conversionTables.fromValuesWithAlpha;
PixelToFractionsRoutine const (&pixelToFractions)[TABLE_TYPES][TABLE_TYPES] = conversionTables.toFractions;
FractionsToPixelRoutine const (&fractionsToPixel)[TABLE_TYPES][TABLE_TYPES] = conversionTables.fromFractions;
