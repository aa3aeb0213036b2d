// PIX_STORE: shears in X and in Y.  Each line (a row for X, a column for Y)
// moves by (line + 1) x k / den pixels, the whole part by placement and the
// fraction through a two-pixel blend; the destination grows by the largest
// shift.  Rows are read in bands a tile high, columns in bands a tile wide.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/resample_kernels.h"

namespace {

constexpr int32_t PIX_STORE_SHEAR_SHEAR_DENOMINATOR = 500;

// Numerator of a public shear factor, or false for one that is not a finite
// number in range.
bool shearNumerator(float factor, int32_t *numerator)
{
    const double n = std::trunc(double(factor) * PIX_STORE_SHEAR_SHEAR_DENOMINATOR);
    if (!std::isfinite(n) || std::fabs(n) > 1.0e6) return false;
    *numerator = int32_t(n);
    return true;
}

// The sheared extent: length + ceil(across x k / den) - 2 x margin, or -1
// when it does not fit.
int64_t shearedExtent(int32_t length, int32_t across, int32_t k, int32_t den, int32_t margin)
{
    if (den <= 0) return -1;
    const int64_t grown = (int64_t(across) * k + den - 1) / den;
    const int64_t extent = int64_t(length) + grown - 2 * int64_t(margin);
    return extent > 0 && extent <= INT32_MAX ? extent : -1;
}

int32_t truncToInt32(double v)
{
    if (!(v == v)) return 0;
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

// What a shear pass works with: the factor, the region it reads, the
// sheared extent (store pixels), and the same in stored pixels.
struct SHEAR_GEOMETRY {
    int32_t k = 0;
    bool positive = false;
    BBOX region;
    int32_t width = 0, height = 0;
    int32_t extent = 0;
    int32_t s = 1;
    int32_t storedWidth = 0, storedHeight = 0, lineOut = 0, storedMargin = 0;
    size_t workPixels = 0;
};

// False for a geometry that does not fit (the caller reports it).
bool shearGeometry(bool horizontal, int32_t numerator, int32_t den, const BBOX &region, int32_t s, int32_t margin,
                   SHEAR_GEOMETRY *g)
{
    g->k = numerator < 0 ? -numerator : numerator;
    g->positive = numerator >= 1;
    g->region = region;
    g->width = regionWidth(region), g->height = regionHeight(region);
    const int64_t extent = horizontal ? shearedExtent(g->width, g->height, g->k, den, margin)
                                      : shearedExtent(g->height, g->width, g->k, den, margin);
    if (extent < 0 || g->width <= 0 || g->height <= 0 || margin < 0) return false;
    g->extent = int32_t(extent);
    // Lines, shifts and the margin in stored pixels.
    g->s = s;
    g->storedWidth = storedCount(g->width, s), g->storedHeight = storedCount(g->height, s);
    g->lineOut = storedCount(g->extent, s), g->storedMargin = margin / s;
    g->workPixels = size_t(g->lineOut) + 2 * size_t(g->storedMargin) +
                    size_t(std::max(g->storedWidth, g->storedHeight)) + 2;
    return true;
}

// Where the pass takes a point (store pixels).
void shearPoint(bool horizontal, const SHEAR_GEOMETRY &g, int32_t den, int32_t margin, LONG_POINT *point)
{
    if (point == nullptr) return;
    const double e = double(float(g.k) / float(den));
    if (horizontal) {
        const double d = g.positive ? point->y - g.region.top : g.region.bottom - point->y;
        point->x = truncToInt32((d + 1.5) * e + 0.5 + point->x - margin);
    } else {
        const double d = g.positive ? point->x - g.region.left : g.region.right - point->x;
        point->y = truncToInt32((d + 1.5) * e + 0.5 + point->y - margin);
    }
}

// How far a pass moves a point that lies `along` store pixels into the
// first of `storedLines` lines, counted across them: the middle of stored
// line L lies at s (L + 0.5) and moves by (L + 1) k / den stored pixels,
// from the first line for a positive factor and from the last for a
// negative one, and a point between two middles moves in proportion.
double shearOffsetAt(int32_t numerator, int32_t den, double along, int32_t storedLines, int32_t s)
{
    const int32_t k = numerator < 0 ? -numerator : numerator;
    const double e = double(float(k) / float(den));
    const double line = along / s - 0.5;
    return numerator >= 1 ? s * e * (line + 1.0) : s * e * (storedLines - line);
}

// One shear pass of source into destination; horizontal shears the rows.
void shearPass(bool horizontal, int32_t numerator, int32_t den, PIX_STORE *source, PIX_STORE *destination,
               LONG_POINT *point, int32_t margin, const char *where)
{
    CALL_GUARD guard;
    RESAMPLE_SOURCE read;
    if (!viewResampleSource(source, 0.0f, &read)) return;
    SHEAR_GEOMETRY g;
    if (!shearGeometry(horizontal, numerator, den, read.region, resampleScale(source), margin, &g)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
        return;
    }
    shearPoint(horizontal, g, den, margin, point);
    uint32_t tileWidth = 0, tileHeight = 0;
    source->viewTileSize(&tileWidth, &tileHeight);
    RESAMPLE_PASS pass;
    pass.resolution = read.resolution;
    pass.source = source;
    pass.destination = destination;
    pass.region = read.region;
    pass.width = horizontal ? g.extent : g.width;
    pass.height = horizontal ? g.height : g.extent;
    pass.byRows = horizontal;
    pass.step = std::max(int32_t(horizontal ? tileHeight : tileWidth), int32_t(16));
    pass.outLine = g.lineOut;
    pass.scratchBytes = g.workPixels * size_t(read.bytesPerPixel);
    pass.where = where;
    if (horizontal) {
        pass.outBox = [&](int32_t first, int32_t count) { return BBOX(first, 0, g.lineOut - 1, first + count - 1); };
        pass.kernel = [&](const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t first, const uint8_t *background,
                          uint8_t *work) {
            shearPlaneX(in, out, g.k, den, g.positive, first, g.storedHeight, g.storedMargin, background, work);
        };
    } else {
        pass.outBox = [&](int32_t first, int32_t count) { return BBOX(0, first, first + count - 1, g.lineOut - 1); };
        pass.kernel = [&](const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t first, const uint8_t *background,
                          uint8_t *work) {
            shearPlaneY(in, out, g.k, den, g.positive, first, g.storedWidth, g.storedMargin, background, work);
        };
    }
    runResamplePass(pass);
}

const char *whereShearX(int32_t numerator)
{
    return numerator >= 1 ? "PIX_STORE::_____shearInXPos( int , int , int, PIX_STORE *, PIX_STORE *, BBOX& )"
                          : "PIX_STORE::_____shearInXNeg( int, int, int, PIX_STORE *, PIX_STORE *, BBOX& )";
}

const char *whereShearY(int32_t numerator)
{
    return numerator >= 1 ? "PIX_STORE::_____shearInYPos( int, int, int, PIX_STORE *, PIX_STORE *, BBOX& )"
                          : "PIX_STORE::_____shearInYNeg( int , int , int , PIX_STORE *, PIX_STORE *, BBOX& )";
}

// The columns of the source that one worker reads at a time when the
// shear in Y feeds the shear in X.
constexpr int32_t Y_CHUNK = 64;

// The source rows (stored, from the region's top) that the shear in Y
// reads for the work positions p0..p1 of the columns x0..x1: a line needs
// the pixels p - shift - 1 and p - shift for each position p.  Empty
// (first > last) when none.
void chunkRows(const SHEAR_GEOMETRY &g, int32_t den, int32_t x0, int32_t x1, int32_t p0, int32_t p1, int32_t *first,
               int32_t *last)
{
    int32_t lowShift = 0, highShift = 0;
    float phi = 0.0f;
    const int32_t lines[2] = {g.positive ? x0 : g.storedWidth - 1 - x0, g.positive ? x1 : g.storedWidth - 1 - x1};
    shearShift(std::min(lines[0], lines[1]), g.k, den, &lowShift, &phi);
    shearShift(std::max(lines[0], lines[1]), g.k, den, &highShift, &phi);
    *first = std::max(0, p0 - highShift - 1);
    *last = std::min(g.storedHeight - 1, p1 - lowShift);
}

// Rows p0 .. p0 + n - 1 of the work line of column x of the shear in Y
// (what shearPlaneY would write for that column), one pixel every `step`
// bytes from out on.  The column's source pixels from row `firstRow` on
// are in `in`, one every inStep bytes.  `work` holds n + 2 pixels.
void shearColumnRows(const SHEAR_GEOMETRY &g, int32_t den, int32_t x, int32_t p0, int32_t n, const uint8_t *in,
                     ptrdiff_t inStep, int32_t firstRow, uint8_t *out, ptrdiff_t step, int32_t bpp,
                     const uint8_t *background, uint8_t *work)
{
    const int32_t line = g.positive ? x : g.storedWidth - 1 - x;
    int32_t shift = 0;
    float phi = 0.0f;
    shearShift(line, g.k, den, &shift, &phi);
    const int32_t end = shift + g.storedHeight + 1;
    const int32_t span = g.lineOut + 2 * g.storedMargin + g.storedHeight + 2;
    const int32_t p1 = p0 + n - 1;
    // The work line holds positions p0 - 1 .. p1 + 1: a run of the source
    // one pixel longer each way than the positions need gives each of them
    // exactly what the whole column gives it.
    const int32_t a = std::max(0, p0 - shift - 1), b = std::min(g.storedHeight - 1, p1 - shift);
    const bool lands = end <= span && a <= b;
    if (lands)
        shearLine(in + ptrdiff_t(a - firstRow) * inStep, inStep, b - a + 1, work, bpp, bpp, shift + a - (p0 - 1), phi,
                  background);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = p0 + i;
        const bool inside = lands && p >= shift && p < end;
        std::memcpy(out + ptrdiff_t(i) * step, inside ? work + ptrdiff_t(p - p0 + 1) * bpp : background, size_t(bpp));
    }
}

// The bands of shearYThenX: destination rows a tile high, each made from
// the rows of the source's columns it needs, a chunk of columns at a time.
void runShearYThenXBands(const SHEAR_GEOMETRY &gy, const SHEAR_GEOMETRY &gx, int32_t den, PIX_STORE *source,
                         PIX_STORE *destination, const BBOX &from, int32_t bpp, const uint8_t *background,
                         const char *where)
{
    const int32_t s = gy.s;
    const int32_t width = gy.storedWidth, rows = gx.storedHeight, lineOut = gx.lineOut;
    uint32_t tileWidth = 0, tileHeight = 0;
    destination->viewTileSize(&tileWidth, &tileHeight);
    const int32_t step = std::max(int32_t(tileHeight), int32_t(16));
    const int32_t bands = (rows + step - 1) / step;
    const int32_t chunks = (width + Y_CHUNK - 1) / Y_CHUNK;
    // The tallest run of source rows a chunk of a band can need: the
    // band's rows, one more, and the spread of the chunk's shifts.
    int32_t chunkRowsMost = 1;
    for (int32_t c = 0; c < chunks; ++c) {
        const int32_t x0 = c * Y_CHUNK, x1 = std::min(width, x0 + Y_CHUNK) - 1;
        const int32_t l0 = gy.positive ? x0 : width - 1 - x1, l1 = gy.positive ? x1 : width - 1 - x0;
        int32_t lowShift = 0, highShift = 0;
        float phi = 0.0f;
        shearShift(l0, gy.k, den, &lowShift, &phi);
        shearShift(l1, gy.k, den, &highShift, &phi);
        chunkRowsMost = std::max(chunkRowsMost, step + 2 + highShift - lowShift);
    }
    const size_t chunkBytes = size_t(Y_CHUNK) * size_t(chunkRowsMost) * size_t(bpp);
    const size_t betweenBytes = size_t(width) * size_t(step) * size_t(bpp);
    const size_t outBytes = size_t(lineOut) * size_t(step) * size_t(bpp);
    const size_t workBytes = (std::max(gx.workPixels, size_t(step) + 2) * size_t(bpp) + 15) / 16 * 16;
    const size_t bandBytes = chunkBytes + betweenBytes + outBytes + workBytes;
    const int32_t group = bandsInFlight(bands, bandBytes);
    const size_t slots = 2 * size_t(group);
    // A band's pixels live only while it is computed: its buffers are
    // those of the place it computes at, kept in the page-buffer heap
    // from run to run.
    HEAP_BUFFER buffers;
    if (!buffers.take(bandBytes * size_t(group))) {
        reportOutOfMemory(where);
        return;
    }
    uint8_t *base = buffers.data();
    auto bandRows = [&](int32_t band) { return std::min(step, rows - band * step); };
    // Each slot holds, per chunk of columns, the source tiles its rows
    // need, and the destination tiles of its band.
    std::vector<std::vector<HELD_TILES>> in(slots, std::vector<HELD_TILES>(size_t(chunks)));
    std::vector<HELD_TILES> out(slots);
    using ROWS = std::pair<int32_t, int32_t>;
    std::vector<std::vector<ROWS>> spans(slots, std::vector<ROWS>(size_t(chunks)));
    BAND_STEPS steps;
    steps.discard = [&](int32_t, int32_t slot) {
        for (HELD_TILES &held : in[size_t(slot)]) releaseTiles(source, &held);
        releaseTiles(destination, &out[size_t(slot)]);
    };
    steps.read = [&](int32_t band, int32_t slot) {
        const int32_t p0 = band * step + gy.storedMargin, p1 = p0 + bandRows(band) - 1;
        for (int32_t c = 0; c < chunks && !errorPending(); ++c) {
            const int32_t x0 = c * Y_CHUNK, x1 = std::min(width, x0 + Y_CHUNK) - 1;
            auto &rowsOf = spans[size_t(slot)][size_t(c)];
            chunkRows(gy, den, x0, x1, p0, p1, &rowsOf.first, &rowsOf.second);
            if (rowsOf.first > rowsOf.second) continue;
            const BBOX box(from.top + rowsOf.first, from.left + x0, from.left + x1, from.top + rowsOf.second);
            holdTiles(source, storeBoxOf(box, s), TILE_HOLD::VIEW, &in[size_t(slot)][size_t(c)]);
        }
        if (!errorPending())
            holdTiles(destination, storeBoxOf(BBOX(band * step, 0, lineOut - 1, band * step + bandRows(band) - 1), s),
                      TILE_HOLD::OVERWRITE, &out[size_t(slot)]);
        if (errorPending()) pixStoreCleanUp([&] { steps.discard(band, slot); });
    };
    steps.compute = [&](int32_t band, int32_t slot, int32_t place) {
        const int32_t n = bandRows(band), first = band * step, p0 = first + gy.storedMargin;
        uint8_t *chunk = base + bandBytes * size_t(place);
        uint8_t *between = chunk + chunkBytes, *outBand = between + betweenBytes, *work = outBand + outBytes;
        for (int32_t c = 0; c < chunks; ++c) {
            const int32_t x0 = c * Y_CHUNK, x1 = std::min(width, x0 + Y_CHUNK) - 1, w = x1 - x0 + 1;
            const auto &rowsOf = spans[size_t(slot)][size_t(c)];
            if (rowsOf.first <= rowsOf.second)
                copyHeldTiles(in[size_t(slot)][size_t(c)],
                              storeBoxOf(BBOX(from.top + rowsOf.first, from.left + x0, from.left + x1,
                                              from.top + rowsOf.second),
                                         s),
                              chunk, false);
            for (int32_t x = x0; x <= x1; ++x)
                shearColumnRows(gy, den, x, p0, n, chunk + ptrdiff_t(x - x0) * bpp, ptrdiff_t(w) * bpp, rowsOf.first,
                                between + ptrdiff_t(x) * bpp, ptrdiff_t(width) * bpp, bpp, background, work);
        }
        shearPlaneX(packedPlane(between, width, n, bpp), packedPlane(outBand, lineOut, n, bpp), gx.k, den,
                    gx.positive, first, gx.storedHeight, gx.storedMargin, background, work);
        copyHeldTiles(out[size_t(slot)], storeBoxOf(BBOX(first, 0, lineOut - 1, first + n - 1), s), outBand, true);
    };
    steps.write = [&](int32_t band, int32_t slot) {
        steps.discard(band, slot);
        if (!errorPending()) progressCount(band + 1, bands);
    };
    runBandPipeline(bands, group, steps);
}

}  // namespace

void shearYThenX(int32_t ny, int32_t marginY, int32_t nx, int32_t marginX, int32_t den, PIX_STORE *source,
                 PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    RESAMPLE_SOURCE read;
    if (!viewResampleSource(source, 0.0f, &read)) return;
    const int32_t s = resampleScale(source);
    SHEAR_GEOMETRY gy, gx;
    if (!shearGeometry(false, ny, den, read.region, s, marginY, &gy)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", whereShearY(ny));
        return;
    }
    shearPoint(false, gy, den, marginY, point);
    // The store the shear in Y would make: its whole box is its region.
    if (!shearGeometry(true, nx, den, BBOX(0, 0, gy.width - 1, gy.extent - 1), s, marginX, &gx)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", whereShearX(nx));
        return;
    }
    shearPoint(true, gx, den, marginX, point);
    const char *where = whereShearX(nx);
    runIntoNewDestination(source, destination, gx.extent, gx.height, read.resolution, 0, 0, where,
                          [&](const uint8_t *background) {
                              runShearYThenXBands(gy, gx, den, source, destination, storedRegion(read.region, s),
                                                  read.bytesPerPixel, background, where);
                          });
}

namespace {

}  // namespace

void PIX_STORE::shear(float shx, float shy, PIX_STORE *destination, LONG_POINT *hotspot)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::shear( float, float, PIX_STORE *, LONG_POINT * )";
    int32_t nx = 0, ny = 0;
    if (!shearNumerator(shx, &nx) || !shearNumerator(shy, &ny)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "shear factor not valid", where);
        return;
    }
    progressBegin();
    if (errorPending()) return;
    PIX_STORE *between = nullptr;
    bool sourceOpen = false, betweenOpen = false;
    do {
        progressCount(1, 10);
        open(TRUE);
        if (errorPending()) break;
        sourceOpen = true;
        if (nx != 0 && ny != 0) {
            // Both factors: the shear in X, then the shear in Y of its result.
            viewScratchStore(&between);
            if (errorPending()) break;
            progressCount(4, 10);
            ____shearInX(nx, PIX_STORE_SHEAR_SHEAR_DENOMINATOR, this, between, hotspot, 0);
            if (errorPending()) break;
            between->open(TRUE);
            if (errorPending()) break;
            betweenOpen = true;
            progressCount(9, 10);
            ____shearInY(ny, PIX_STORE_SHEAR_SHEAR_DENOMINATOR, between, destination, hotspot, 0);
        } else if (ny != 0) {
            progressCount(9, 10);
            ____shearInY(ny, PIX_STORE_SHEAR_SHEAR_DENOMINATOR, this, destination, hotspot, 0);
        } else {
            // No shift in Y: the shear in X, which with a zero factor copies
            // the valid area.
            progressCount(9, 10);
            ____shearInX(nx, PIX_STORE_SHEAR_SHEAR_DENOMINATOR, this, destination, hotspot, 0);
        }
        if (errorPending()) break;
        progressCount(10, 10);
    } while (false);
    pixStoreCleanUp([&] {
        if (sourceOpen) close(TRUE);
        if (betweenOpen) between->close(TRUE);
        releaseScratchStore(between);
        progressEnd();
    });
}

void PIX_STORE::viewShearedPoint(float shx, float shy, double *x, double *y)
{
    int32_t nx = 0, ny = 0;
    if (!shearNumerator(shx, &nx) || !shearNumerator(shy, &ny)) return;
    constexpr int32_t den = PIX_STORE_SHEAR_SHEAR_DENOMINATOR;
    const BBOX region = resampleRegion(this);
    const int32_t s = resampleScale(this);
    int32_t width = regionWidth(region);
    const int32_t height = regionHeight(region);
    double px = *x - region.left, py = *y - region.top;
    // The passes shear() runs: along x unless only y has a factor, then
    // along y of what that made, whose width has grown by the shift.
    if (nx != 0 || ny == 0) {
        px += shearOffsetAt(nx, den, py, storedCount(height, s), s);
        const int64_t grown = shearedExtent(width, height, nx < 0 ? -nx : nx, den, 0);
        if (grown > 0) width = int32_t(grown);
    }
    if (ny != 0) py += shearOffsetAt(ny, den, px, storedCount(width, s), s);
    *x = px;
    *y = py;
}

void PIX_STORE::____shearInX(int32_t numerator, int32_t den, PIX_STORE *source, PIX_STORE *destination,
                             LONG_POINT *hotspot, int32_t margin)
{
    CALL_GUARD guard;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->viewCurrentPicture(&picture);
    shearPass(true, numerator, den, source, destination, hotspot, margin, whereShearX(numerator));
}

void PIX_STORE::____shearInY(int32_t numerator, int32_t den, PIX_STORE *source, PIX_STORE *destination,
                             LONG_POINT *point, int32_t margin)
{
    CALL_GUARD guard;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->viewCurrentPicture(&picture);
    shearPass(false, numerator, den, source, destination, point, margin, whereShearY(numerator));
}
