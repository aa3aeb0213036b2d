#include "kernels/block_conversions.h"

#include <cstddef>

#include "kernels/run_routines.h"

#include <algorithm>

#include "foundation/worker_pool.h"


// ---- block entries with a composite or fade -------------------------------

namespace block_conversion {

void cmykOntoRgbWithOpacity(BLOCK_PARAMS)
{
    const uint64_t op = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        uint8_t px[4] = {sp[0], 0, 0, 0};
        cmykToArgb(sp, px);
        for (int i = 0; i < 4; ++i) dp[i] = uint8_t(op * px[i] / 255);
    });
}

namespace {

// The converted pixel px (alpha = source alpha) over the destination.  A
// conversion does not keep the colour within the alpha (paper is white at
// any alpha, a transparent black has inks), so a sum is limited to 255
// rather than wrapped.
inline void over(const uint8_t *px, uint8_t *dp, int bytes)
{
    const uint32_t rest = 255u - px[0];
    for (int i = 0; i < bytes; ++i) {
        const uint32_t v = px[i] + dp[i] * rest / 255u;
        dp[i] = uint8_t(v > 255u ? 255u : v);
    }
}

}  // namespace

void cmykOntoRgbComposite(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        uint8_t px[4] = {sp[0], 0, 0, 0};
        cmykToArgb(sp, px);
        over(px, dp, 4);
    });
}

void rgbOntoCmykComposite(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        uint8_t px[5];
        rgbToCmyk(sp, px);
        over(px, dp, 5);
    });
}

}  // namespace block_conversion

// ---- run routines ---------------------------------------------------------

namespace {

// Calls fn(source pixel, destination pixel) for count packed pixels.
template <int SourceBytes, int DestinationBytes, typename Fn>
inline void forEachRunPixel(const uint8_t *s, uint8_t *d, int32_t count, Fn fn)
{
    const int32_t n = int16_t(count);
    for (int32_t i = 0; i < n; ++i) fn(s + i * SourceBytes, d + i * DestinationBytes);
}

// How the value byte of a single-channel pixel comes from a document pixel.
enum RunValue { BYTE, COMPLEMENT_BYTE, RGB_HSB, CMY_HSB };

template <RunValue V, int K>
inline uint8_t runValue(const uint8_t *s)
{
    if constexpr (V == BYTE) return s[K];
    else if constexpr (V == COMPLEMENT_BYTE) return uint8_t(255 - s[K]);
    else {
        uint8_t hsb[4] = {s[0], 0, 0, 0};
        if constexpr (V == RGB_HSB) rgbToHsb(s, hsb);
        else complementToHsb(s, hsb);
        return hsb[K];
    }
}

// The value byte of a single-channel pixel; with WholePixel (runPixelTable)
// its alpha is the source's, otherwise (runColourTable) it is kept.
template <bool WholePixel, int SourceBytes, RunValue V, int K>
void valueRun(const uint8_t *source, uint8_t *destination, int32_t count)
{
    forEachRunPixel<SourceBytes, 2>(source, destination, count, [](const uint8_t *s, uint8_t *d) {
        d[1] = runValue<V, K>(s);
        if constexpr (WholePixel) d[0] = s[0];
    });
}

// A colour-only converter followed by the alpha of each source pixel.
template <void (*Colour)(const uint8_t *, uint8_t *, int32_t), int SourceBytes, int DestinationBytes>
void withSourceAlpha(const uint8_t *source, uint8_t *destination, int32_t count)
{
    Colour(source, destination, count);
    forEachRunPixel<SourceBytes, DestinationBytes>(source, destination, count,
                                                   [](const uint8_t *s, uint8_t *d) { d[0] = s[0]; });
}

constexpr int N = OTYPE_COUNT_WITH_HSB;

// The single-channel columns of the RGB and CMYK rows of both run tables.
template <bool WholePixel>
constexpr void fillValueRuns(RowConverter (&t)[N][N])
{
    RowConverter *rgb = t[OTYPE_RGBA];
    RowConverter *cmyk = t[OTYPE_CMYKA];
    rgb[OTYPE_RGBA] = copyRgbRun;
    cmyk[OTYPE_CMYKA] = copyCmykRun;
    t[OTYPE_GRAYA][OTYPE_GRAYA] = copyTwoByteRun;
    rgb[OTYPE_RED] = valueRun<WholePixel, 4, BYTE, 1>;
    rgb[OTYPE_GREEN] = valueRun<WholePixel, 4, BYTE, 2>;
    rgb[OTYPE_BLUE] = valueRun<WholePixel, 4, BYTE, 3>;
    rgb[OTYPE_CYAN] = valueRun<WholePixel, 4, COMPLEMENT_BYTE, 1>;
    rgb[OTYPE_MAGENTA] = valueRun<WholePixel, 4, COMPLEMENT_BYTE, 2>;
    rgb[OTYPE_YELLOW] = valueRun<WholePixel, 4, COMPLEMENT_BYTE, 3>;
    rgb[OTYPE_HUE] = valueRun<WholePixel, 4, RGB_HSB, 1>;
    rgb[OTYPE_SATURATION] = valueRun<WholePixel, 4, RGB_HSB, 2>;
    rgb[OTYPE_BRIGHTNESS] = valueRun<WholePixel, 4, RGB_HSB, 3>;
    cmyk[OTYPE_RED] = valueRun<WholePixel, 5, COMPLEMENT_BYTE, 1>;
    cmyk[OTYPE_GREEN] = valueRun<WholePixel, 5, COMPLEMENT_BYTE, 2>;
    cmyk[OTYPE_BLUE] = valueRun<WholePixel, 5, COMPLEMENT_BYTE, 3>;
    cmyk[OTYPE_CYAN] = valueRun<WholePixel, 5, BYTE, 1>;
    cmyk[OTYPE_MAGENTA] = valueRun<WholePixel, 5, BYTE, 2>;
    cmyk[OTYPE_YELLOW] = valueRun<WholePixel, 5, BYTE, 3>;
    cmyk[OTYPE_HUE] = valueRun<WholePixel, 5, CMY_HSB, 1>;
    cmyk[OTYPE_SATURATION] = valueRun<WholePixel, 5, CMY_HSB, 2>;
    cmyk[OTYPE_BRIGHTNESS] = valueRun<WholePixel, 5, CMY_HSB, 3>;
}

void notImplementedAlphaScale(uint8_t *, int32_t, int32_t) { notImplemented(); }

constexpr RUN_TABLES buildRunTables()
{
    RUN_TABLES t{};
    fillValueRuns<false>(t.colour);
    fillValueRuns<true>(t.pixel);

    // The converters between the document types and HSB write the colour
    // bytes only.
    RowConverter(&colour)[N][N] = t.colour;
    colour[OTYPE_RGBA][OTYPE_CMYKA] = rgbRowToCmyk;
    colour[OTYPE_RGBA][OTYPE_GRAYA] = rgbRowToGray;
    colour[OTYPE_RGBA][OTYPE_HSBA] = rgbRowToHsb;
    colour[OTYPE_CMYKA][OTYPE_RGBA] = cmykRowToRgb;
    colour[OTYPE_CMYKA][OTYPE_GRAYA] = cmykRowToGray;
    colour[OTYPE_CMYKA][OTYPE_HSBA] = cmykRowToHsb;
    colour[OTYPE_GRAYA][OTYPE_RGBA] = grayRowToRgb;
    colour[OTYPE_GRAYA][OTYPE_CMYKA] = grayRowToCmyk;
    colour[OTYPE_GRAYA][OTYPE_HSBA] = grayRowToHsb;

    t.packed[OTYPE_RGBA][OTYPE_RGBA] = setRgbChannels;
    t.packed[OTYPE_CMYKA][OTYPE_CMYKA] = setCmykChannels;

    // Each type scales its own alpha, stepping by its own pixel size.
    t.alphaScale[OTYPE_NONE] = notImplementedAlphaScale;
    t.alphaScale[OTYPE_MASK] = notImplementedAlphaScale;
    t.alphaScale[OTYPE_RGBA] = scaleRgbRunAlpha;
    for (Otype type = OTYPE_RED; type <= OTYPE_BRIGHTNESS; ++type) t.alphaScale[type] = scaleRunAlpha<2>;
    t.alphaScale[OTYPE_CMYKA] = scaleRunAlpha<5>;
    t.alphaScale[OTYPE_GRAYA] = scaleRunAlpha<2>;

    // The converters between the document types and HSB that carry the
    // alpha serve both tables; grey needs the alpha added for whole pixels.
    RowConverter(&px)[N][N] = t.pixel;
    for (Otype s : {OTYPE_RGBA, OTYPE_CMYKA, OTYPE_GRAYA})
        for (Otype d : {OTYPE_RGBA, OTYPE_CMYKA, OTYPE_HSBA})
            if (s != d) px[s][d] = colour[s][d];
    px[OTYPE_RGBA][OTYPE_GRAYA] = withSourceAlpha<rgbRowToGray, 4, 2>;
    px[OTYPE_CMYKA][OTYPE_GRAYA] = withSourceAlpha<cmykRowToGray, 5, 2>;
    return t;
}

}  // namespace

constexpr RUN_TABLES runTables = buildRunTables();
AlphaScaleRun const (&runAlphaScaleTable)[OTYPE_COUNT] = runTables.alphaScale;
RowConverter const (&runColourTable)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB] = runTables.colour;
RowConverter const (&runPackedTable)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB] = runTables.packed;
RowConverter const (&runPixelTable)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB] = runTables.pixel;

// ---- display block routines -------------------------------------------------
// Each pixel goes through a scratch pixel of its own, so a row of any length
// is converted without further storage.

namespace {

template <typename Fn>
inline void forEachDisplayPixel(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep, Fn fn)
{
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t *p = pixels + std::ptrdiff_t(r) * rowStep;
        for (int32_t k = 0; k < pixelsPerRow; ++k) fn(p + std::ptrdiff_t(k) * 4);
    }
}

// Separation and back; Plate 1, 2 or 3 keeps only that ink (black cleared
// too), 0 keeps every ink.
template <int Plate>
void separate(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep)
{
    forEachDisplayPixel(pixels, rows, pixelsPerRow, rowStep, [](uint8_t *p) {
        uint8_t cmyk[5];
        rgbToCmyk(p, cmyk);
        if constexpr (Plate != 0)
            for (int i = 1; i <= 4; ++i)
                if (i != Plate) cmyk[i] = 0;
        cmykToArgb(cmyk, p);
    });
}

}  // namespace

void blockrgba8ToGray(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep, int32_t unused)
{
    forEachDisplayPixel(pixels, rows, pixelsPerRow, rowStep, [](uint8_t *p) {
        uint8_t g;
        argbToGray(p, &g);
        p[1] = p[2] = p[3] = g;
    });
}

void blockrgba8ToCmyk(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep, int32_t unused)
{
    separate<0>(pixels, rows, pixelsPerRow, rowStep);
}

void blockrgba8ToCyanOnly(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep, int32_t unused)
{
    separate<1>(pixels, rows, pixelsPerRow, rowStep);
}

void blockrgba8ToMagentaOnly(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep,
                             int32_t unused)
{
    separate<2>(pixels, rows, pixelsPerRow, rowStep);
}

void blockrgba8ToYellowOnly(uint8_t *pixels, int32_t rows, int32_t pixelsPerRow, int32_t rowStep,
                            int32_t unused)
{
    separate<3>(pixels, rows, pixelsPerRow, rowStep);
}

// ---- on the worker pool -----------------------------------------------------

namespace {

// Rows a band: enough bands for every thread to take several, none so
// small that handing it out costs more than converting it.
constexpr int64_t BAND_PIXELS = 16384;

int32_t bandRows(int32_t rows, int32_t columns)
{
    const int64_t least = (BAND_PIXELS + columns - 1) / std::max<int32_t>(columns, 1);
    const int64_t spread = (int64_t(rows) + int64_t(workerCount()) * 4 - 1) / (int64_t(workerCount()) * 4);
    return int32_t(std::clamp<int64_t>(std::max(least, spread), 1, rows));
}

// Runs band(first row, row count) over rows, on the pool when there is
// more than one band.
template <typename Band>
void overBands(int32_t rows, int32_t columns, bool split, Band band)
{
    if (rows <= 0) return;
    const int32_t step = split && workerCount() > 1 ? bandRows(rows, columns) : rows;
    const int32_t count = (rows + step - 1) / step;
    if (count <= 1) {
        band(0, rows);
        return;
    }
    parallelFor(count, [&](int32_t i) { band(i * step, std::min(step, rows - i * step)); });
}

// The bytes from the first to one past the last pixel of a block.
struct SPAN {
    const uint8_t *low;
    const uint8_t *high;
};
SPAN spanOf(const uint8_t *p, int32_t rows, int32_t columns, int32_t rowStep, int32_t pixStep, int32_t bytes)
{
    const std::ptrdiff_t a = std::ptrdiff_t(rows - 1) * rowStep, b = std::ptrdiff_t(columns - 1) * pixStep;
    return {p + std::min<std::ptrdiff_t>(0, a) + std::min<std::ptrdiff_t>(0, b),
            p + std::max<std::ptrdiff_t>(0, a) + std::max<std::ptrdiff_t>(0, b) + bytes};
}

}  // namespace

void runBlockOnPool(BlockRoutine routine, const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c,
                    int32_t rows, int32_t columns, int32_t dRowStep, int32_t dPixStep, int32_t sRowStep,
                    int32_t sPixStep, int32_t cPixStep, int32_t cRowStep)
{
    // Counts and steps are the routines' 16-bit values.
    rows = int16_t(rows);
    columns = int16_t(columns);
    const int32_t sRow = int16_t(sRowStep), dRow = int16_t(dRowStep);
    if (routine == nullptr || rows <= 0 || columns <= 0) return;
    // The stub of an unbuilt cell reports: once, on the calling thread.
    if (routine == notImplementedBlock) {
        routine(s, d, o, c, rows, columns, dRowStep, dPixStep, sRowStep, sPixStep, cPixStep, cRowStep);
        return;
    }
    // The same rows of one buffer, or buffers apart: rows are independent.
    const SPAN in = spanOf(s, rows, columns, sRow, int16_t(sPixStep), MAX_PIXEL_BYTES);
    const SPAN out = spanOf(d, rows, columns, dRow, int16_t(dPixStep), MAX_PIXEL_BYTES);
    const bool apart = in.high <= out.low || out.high <= in.low;
    const bool same = s == d && sRow == dRow && int16_t(sPixStep) == int16_t(dPixStep);
    // The colour restarts at c on every row, so each band is handed c.
    overBands(rows, columns, apart || same, [&](int32_t first, int32_t count) {
        routine(s + std::ptrdiff_t(first) * sRow, d + std::ptrdiff_t(first) * dRow, o, c, count, columns, dRowStep,
                dPixStep, sRowStep, sPixStep, cPixStep, cRowStep);
    });
}

void runDisplayBlockOnPool(DisplayBlockRoutine routine, uint8_t *pixels, int32_t rows, int32_t pixelsPerRow,
                           int32_t rowStep)
{
    if (routine == nullptr || rows <= 0 || pixelsPerRow <= 0) return;
    overBands(rows, pixelsPerRow, true, [&](int32_t first, int32_t count) {
        routine(pixels + std::ptrdiff_t(first) * rowStep, count, pixelsPerRow, rowStep, 0);
    });
}
