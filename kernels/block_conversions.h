// Block pixel-format conversions: whole runs and rectangles of pixels
// turned from one pixel type into another in one call.
//
// - Entries of the block compositing table: the document types (RGB, CMYK,
//   grey) onto the nine single-channel types (operations replaceColor,
//   replace, replaceInside), and the conversions between the document types
//   (the convert operations 26 to 31, and a few composites).
// - The run tables: a run of packed pixels of one type into a run of
//   another (`runColourTable` writes colour bytes only, `runPixelTable`
//   whole pixels, `runPackedTable` colour bytes from records without alpha)
//   and the per-type alpha scaling of a run (`runAlphaScaleTable`).
// - The block routines of the display views: a block of RGB display pixels
//   turned in place into grey, a CMYK preview or one printing plate.
//
// Block routines take the argument list of the routine matrices: counts and
// steps are 16-bit signed values and any step is honoured, so a routine
// never reads past the pixels its steps name.  The channels these entries
// write come from the full conversions (black generation, the ink cube),
// unlike the per-pixel convert kernels of the same cells, which use the
// complement.
#pragma once

#include <cstdint>

#include "kernels/color_models.h"
#include "kernels/color_utilities.h"
#include "kernels/hsb.h"
#include "kernels/kernel_arith.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "kernels/row_converters.h"

namespace block_conversion {

// How a single-channel value is taken from a document pixel.
enum Extraction {
    SOURCE_BYTE,   // a byte of the source itself
    RGB_TO_CMYK,   // cyan, magenta, yellow of rgbToCmyk (after black removal)
    RGB_TO_HSB,
    CMYK_TO_RGB,   // red, green, blue of the ink cube
    CMYK_TO_HSB,
    GRAY_TO_CMYK,
    GRAY_TO_HSB,
};

template <Extraction E, int K>
inline uint8_t extract(const uint8_t *s)
{
    uint8_t px[5] = {s[0], 0, 0, 0, 0};
    if constexpr (E == SOURCE_BYTE) return s[K];
    else if constexpr (E == RGB_TO_CMYK) rgbToCmyk(s, px);
    else if constexpr (E == RGB_TO_HSB) rgbToHsb(s, px);
    else if constexpr (E == CMYK_TO_RGB) cmykToArgb(s, px);
    else if constexpr (E == CMYK_TO_HSB) cmykToHsb(s, px);
    else if constexpr (E == GRAY_TO_CMYK) grayToCmyk(s, px);
    else grayToHsb(s, px);
    return px[K];
}

// replaceColor (0), replace (1) and replaceInside (3) onto a single-channel
// pixel: the value byte from the source, the alpha kept, copied or used as
// a coverage.
template <Extraction E, int K, int Op>
void ontoSingle(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        const uint32_t x = extract<E, K>(sp);
        if constexpr (Op == OP_REPLACE_COLOR) dp[1] = uint8_t(x);
        else if constexpr (Op == OP_REPLACE) {
            dp[1] = uint8_t(x);
            dp[0] = sp[0];
        } else {
            static_assert(Op == OP_REPLACE_INSIDE, "operation without a block conversion");
            dp[1] = uint8_t(x * dp[0] / 255u);
        }
    });
}

// One document pixel converted into the destination's model: the colour
// bytes 1..n of c (and c[0] = the source alpha where the conversion
// carries it).
template <Otype S, Otype D>
inline void convertPixel(const uint8_t *s, uint8_t *c)
{
    if constexpr (S == OTYPE_RGBA && D == OTYPE_CMYKA) rgbToCmyk(s, c);
    else if constexpr (S == OTYPE_CMYKA && D == OTYPE_RGBA) cmykToArgb(s, c);
    else if constexpr (S == OTYPE_RGBA && D == OTYPE_GRAYA) argbToGray(s, &c[1]);
    else if constexpr (S == OTYPE_CMYKA && D == OTYPE_GRAYA) cmykToGray(s, &c[1]);
    else {
        static_assert(S == OTYPE_GRAYA && D == OTYPE_CMYKA, "no block conversion between these types");
        grayToCmyk(s, c);
    }
}

constexpr int colourBytesOf(Otype t) { return t == OTYPE_CMYKA ? 4 : (t == OTYPE_RGBA ? 3 : 1); }

// The convert operations (26 to 31) between document types: the converted
// source combined with a destination whose alpha holds a coverage.  The
// colour bytes use the opacity whole, in 64 bits, with a rounding term; the
// alpha of convertWithOpacity follows the reciprocal rule of the per-pixel
// routines.  The stored bytes are the low 8 bits.
template <Otype S, Otype D, int Op>
void convertBlock(BLOCK_PARAMS)
{
    const uint64_t op = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        uint8_t px[5] = {sp[0], 0, 0, 0, 0};
        convertPixel<S, D>(sp, px);
        const uint64_t d0 = dp[0], e = 255u - d0;
        for (int i = 1; i <= colourBytesOf(D); ++i) {
            const uint64_t ci = px[i];
            uint64_t v;
            if constexpr (Op == OP_CONVERT || Op == OP_CONVERT_INSIDE) v = (ci * d0 + 127) / 255;
            else if constexpr (Op == OP_CONVERT_OUTSIDE) v = (ci * e + 127) / 255;
            else if constexpr (Op == OP_CONVERT_WITH_OPACITY || Op == OP_CONVERT_WITH_OPACITY_INSIDE)
                v = (op * d0 * ci + 32512) / 65025;
            else {
                static_assert(Op == OP_CONVERT_WITH_OPACITY_OUTSIDE, "convert operation expected");
                v = (ci * e * op + 32512) / 65025;
            }
            dp[i] = uint8_t(v);
        }
        if constexpr (Op == OP_CONVERT) dp[0] = uint8_t(sp[0] * d0 / 255);
        else if constexpr (Op == OP_CONVERT_WITH_OPACITY)
            dp[0] = kernel_arith::T(kernel_arith::ratio2(uint32_t(sp[0] * d0 * op)));
    });
}

// CMYK onto RGB replaceWithOpacity (8): the ink-cube colour, alpha
// included, faded by the opacity.
void cmykOntoRgbWithOpacity(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows,
                            int32_t columns, int32_t dRowStep, int32_t dPixStep, int32_t sRowStep,
                            int32_t sPixStep, int32_t cPixStep, int32_t cRowStep);
// composite (14) of CMYK onto RGB and of RGB onto CMYK: the converted
// source over the destination.
void cmykOntoRgbComposite(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows,
                          int32_t columns, int32_t dRowStep, int32_t dPixStep, int32_t sRowStep, int32_t sPixStep,
                          int32_t cPixStep, int32_t cRowStep);
void rgbOntoCmykComposite(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows,
                          int32_t columns, int32_t dRowStep, int32_t dPixStep, int32_t sRowStep, int32_t sPixStep,
                          int32_t cPixStep, int32_t cRowStep);

template <Extraction E, int K>
constexpr void fillOntoSingle(BlockRoutine (&cell)[OPERATION_COUNT])
{
    cell[OP_REPLACE_COLOR] = &ontoSingle<E, K, OP_REPLACE_COLOR>;
    cell[OP_REPLACE] = &ontoSingle<E, K, OP_REPLACE>;
    cell[OP_REPLACE_INSIDE] = &ontoSingle<E, K, OP_REPLACE_INSIDE>;
}

template <Otype S, Otype D>
constexpr void fillConverts(BlockRoutine (&cell)[OPERATION_COUNT])
{
    cell[OP_CONVERT] = &convertBlock<S, D, OP_CONVERT>;
    cell[OP_CONVERT_INSIDE] = &convertBlock<S, D, OP_CONVERT_INSIDE>;
    cell[OP_CONVERT_OUTSIDE] = &convertBlock<S, D, OP_CONVERT_OUTSIDE>;
    cell[OP_CONVERT_WITH_OPACITY] = &convertBlock<S, D, OP_CONVERT_WITH_OPACITY>;
    cell[OP_CONVERT_WITH_OPACITY_INSIDE] = &convertBlock<S, D, OP_CONVERT_WITH_OPACITY_INSIDE>;
    cell[OP_CONVERT_WITH_OPACITY_OUTSIDE] = &convertBlock<S, D, OP_CONVERT_WITH_OPACITY_OUTSIDE>;
}

// Component K (1..3) of the single-channel types of one family.
template <Otype First, Extraction RgbE, Extraction CmykE, Extraction GrayE, int K>
constexpr void fillFamilyComponent(ROUTINE_MATRICES &m)
{
    constexpr Otype t = First + K - 1;
    // A byte that the source holds itself is read by one shared routine:
    // RGB onto red, CMYK onto cyan and grey onto red, green and blue all
    // read byte 1.
    fillOntoSingle<RgbE, K>(m.block[OTYPE_RGBA][t]);
    fillOntoSingle<CmykE, K>(m.block[OTYPE_CMYKA][t]);
    fillOntoSingle<GrayE, GrayE == SOURCE_BYTE ? 1 : K>(m.block[OTYPE_GRAYA][t]);
}

template <Otype First, Extraction RgbE, Extraction CmykE, Extraction GrayE>
constexpr void fillFamily(ROUTINE_MATRICES &m)
{
    fillFamilyComponent<First, RgbE, CmykE, GrayE, 1>(m);
    fillFamilyComponent<First, RgbE, CmykE, GrayE, 2>(m);
    fillFamilyComponent<First, RgbE, CmykE, GrayE, 3>(m);
}

}  // namespace block_conversion

// Fills the block cells of this family: the document types onto the
// single-channel types (operations 0, 1, 3), the convert operations between
// the document types, and CMYK onto RGB 8 and 14, RGB onto CMYK 14.
constexpr void fillBlockConversionCells(ROUTINE_MATRICES &m)
{
    using namespace block_conversion;
    fillFamily<OTYPE_RED, SOURCE_BYTE, CMYK_TO_RGB, SOURCE_BYTE>(m);
    fillFamily<OTYPE_CYAN, RGB_TO_CMYK, SOURCE_BYTE, GRAY_TO_CMYK>(m);
    fillFamily<OTYPE_HUE, RGB_TO_HSB, CMYK_TO_HSB, GRAY_TO_HSB>(m);

    fillConverts<OTYPE_RGBA, OTYPE_CMYKA>(m.block[OTYPE_RGBA][OTYPE_CMYKA]);
    fillConverts<OTYPE_CMYKA, OTYPE_RGBA>(m.block[OTYPE_CMYKA][OTYPE_RGBA]);
    fillConverts<OTYPE_RGBA, OTYPE_GRAYA>(m.block[OTYPE_RGBA][OTYPE_GRAYA]);
    fillConverts<OTYPE_CMYKA, OTYPE_GRAYA>(m.block[OTYPE_CMYKA][OTYPE_GRAYA]);
    m.block[OTYPE_GRAYA][OTYPE_CMYKA][OP_CONVERT] = &convertBlock<OTYPE_GRAYA, OTYPE_CMYKA, OP_CONVERT>;

    m.block[OTYPE_CMYKA][OTYPE_RGBA][OP_REPLACE_WITH_OPACITY] = cmykOntoRgbWithOpacity;
    m.block[OTYPE_CMYKA][OTYPE_RGBA][OP_COMPOSITE] = cmykOntoRgbComposite;
    m.block[OTYPE_RGBA][OTYPE_CMYKA][OP_COMPOSITE] = rgbOntoCmykComposite;
}

// ---- run tables ---------------------------------------------------------

// The run routines are the row converters of row_converters.h:
// (source, destination, count) over packed pixels, count a signed 16-bit
// value, nothing for 0 or less; and the alpha scaling of a run.

struct RUN_TABLES {
    AlphaScaleRun alphaScale[OTYPE_COUNT];                 // [Otype 0..13]
    RowConverter colour[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];  // [source 0..14][destination 0..14]
    RowConverter packed[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
    RowConverter pixel[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
};

extern const RUN_TABLES runTables;
extern AlphaScaleRun const (&runAlphaScaleTable)[OTYPE_COUNT];
extern RowConverter const (&runColourTable)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
extern RowConverter const (&runPackedTable)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
extern RowConverter const (&runPixelTable)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];

// ---- display block routines ---------------------------------------------

// A block of RGBA display pixels changed in place: rows of pixelsPerRow
// pixels, rowStep bytes from one row's start to the next; the last argument
// is not used.  The alpha byte is left as it is.
typedef void (*DisplayBlockRoutine)(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep,
                                    int32_t unused);

// Grey: the luminance in red, green and blue.
void blockrgba8ToGray(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep, int32_t unused);
// CMYK preview: each pixel through black generation and back through the
// ink cube.
void blockrgba8ToCmyk(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep, int32_t unused);
// One printing plate: as the preview with every other ink, black included,
// cleared before converting back.
void blockrgba8ToCyanOnly(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep, int32_t unused);
void blockrgba8ToMagentaOnly(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep,
                             int32_t unused);
void blockrgba8ToYellowOnly(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep,
                            int32_t unused);

// ---- on the worker pool -------------------------------------------------

// A block routine, or a display block routine, over bands of its rows on
// the worker pool.  Each row depends only on its own pixels and every
// conversion keeps its scratch pixels per thread, so the bytes are those
// of one call at any thread count.  Blocks whose source rows overlap other
// destination rows (a shifted copy within one buffer) and small blocks run
// in one call on the calling thread, and so does the stub of an unbuilt
// cell (notImplementedBlock), which reports; nothing else here does.
void runBlockOnPool(BlockRoutine routine, const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c,
                    int32_t rows, int32_t columns, int32_t dRowStep, int32_t dPixStep, int32_t sRowStep,
                    int32_t sPixStep, int32_t cPixStep, int32_t cRowStep);
void runDisplayBlockOnPool(DisplayBlockRoutine routine, uint8_t *pixels, int32_t rows, int32_t pixelsPerRow,
                           int32_t rowStep);
