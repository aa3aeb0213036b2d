// PIX_STORE: operations on a whole store or a box of it, tile by tile and
// without geometry: the valid box, tile-for-tile copies, the one-byte to
// four-byte conversion, effects, fills, alpha and pattern tiling.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/session_services.h"
#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
#include "kernels/color_models.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_vec_list.h"
#include "pixels/routine_run.h"
#include "pixels/tile.h"
#include "pixels/tile_effect.h"

namespace {

// Changes pixels in place, one tile of the grid after another: a tile is fetched with _editTile,
// its stored bytes are written and it is released. Failures travel through errorPending(), which
// the loops test before going on, while releases go through pixStoreCleanUp so that they also
// happen after an error. setValidBBox and the two create methods commit and close the store
// themselves, and bitCopyFrom commits without closing. The fill, alpha, pattern and combine
// methods contain neither an open nor a commit, so both are left to the caller. Effects take one
// of two roads, whole blocks or pixel runs.
const char MSG_PIX_STORE_EFFECTS_PIX_TYPE_NOT_CORRECT[] = "pix_type not correct";
const char MSG_PIX_STORE_EFFECTS_STORE_NOT_SET[] = "store not set";

// An opacity fraction as an alpha byte: trunc(opacity x 255 + rounding),
// held to 0..255 (NaN gives 0).
int32_t opacityToAlpha(float opacity, double rounding)
{
    // The rounding argument decides the halves: an opacity of 0.5 gives 127.5, hence 127 with a
    // rounding of 0.0 (setAlphaTo) and 128 with 0.5 (fillWithColor).
    const double scaled = double(opacity) * 255.0 + rounding;
    // The test is written negated so that NaN, for which a comparison is false, lands here too and
    // does not reach the integer conversion, which is undefined for it.
    if (!(scaled > 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    return int32_t(scaled);
}

// The stored rectangle of a tile that a box covers (the box clipped to the
// tile first), as Part of the tile's layout rules: first row and column,
// row and column counts.
struct STORED_SPAN {
    int32_t firstRow = 0;
    int32_t firstCol = 0;
    int32_t rows = 0;
    int32_t cols = 0;
};

// Boxes are inclusive on all four sides and in store pixels, while the span counts stored pixels,
// tileScale store pixels apart. With scale 2 and a tile origin of 0, columns 4..7 give firstCol 2
// and cols (7 - 4) / 2 + 1 = 2. When the box misses the tile the result is false and the span
// keeps its old contents.
bool storedSpan(const TILE_LAYOUT &layout, int32_t tileScale, const BBOX &box, STORED_SPAN *span)
{
    const BBOX clipped = intersectBoxes(box, layout.bbox);
    if (clipped.isEmpty()) return false;
    span->firstRow = (clipped.top - layout.origin_y) / tileScale;
    span->firstCol = (clipped.left - layout.origin_x) / tileScale;
    span->rows = (clipped.bottom - clipped.top) / tileScale + 1;
    span->cols = (clipped.right - clipped.left) / tileScale + 1;
    // The counts are cut to the stored rows and columns of the page, so a caller that loops over
    // the span stays inside the page's memory. A start beyond the page makes a count zero or
    // negative, which the return below turns into false.
    if (span->firstRow + span->rows > layout.height) span->rows = layout.height - span->firstRow;
    if (span->firstCol + span->cols > layout.width) span->cols = layout.width - span->firstCol;
    return span->rows > 0 && span->cols > 0;
}

}  // namespace

void PIX_STORE::setValidBBox(const BBOX &box)
{
    CALL_GUARD guard;
    open(FALSE);
    if (errorPending()) return;
    effectiveBBox = box;
    __updateEffectiveBBox(effectiveBBox);
    if (!errorPending()) commit();
    // Once the open has succeeded, the close runs whether or not the update or the commit failed,
    // so the two stay paired.
    pixStoreCleanUp([&] { close(FALSE); });
}

void PIX_STORE::createCopyOf(PIX_STORE *source, Otype type)
{
    CALL_GUARD guard;
    uint32_t width = 0, height = 0;
    source->viewSize(&width, &height);
    if (errorPending()) return;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->viewCurrentPicture(&picture);
    progressBegin();
    if (errorPending()) return;

    // A created store keeps its own type: its pages are of that type, and
    // the tile copy converts.
    if (bbox.isEmpty()) {
        // A type of 0 asks for the source's own type. The argument counts only here, when the
        // store has no pixels yet; an existing store ignores it.
        pixelType = type != 0 ? type : source->pixelType;
        float resolution = 0.0f;
        source->viewResolution(&resolution);
        if (!errorPending()) backgroundColor->setColor(source->backgroundColor);
        if (!errorPending()) {
            // Taking over the source's tile size and scale gives both stores the same grid, which
            // the loop below relies on: it pairs tiles by row and column number and copies with a
            // zero offset.
            _create(width, height, pixelType, source->tileWidth, source->tileHeight, resolution, backgroundColor,
                    source->scaleFactor(), FALSE, 0);
        }
    } else {
        open(FALSE);
    }

    // An existing store may have another number of tiles than the source, so only the tile numbers
    // both have are visited: 4 x 3 against 2 x 5 copies 2 x 3. Tiles beyond that keep their
    // pixels.
    const uint32_t rows = std::min(tilesDown, source->tilesDown);
    const uint32_t cols = std::min(tilesAcross, source->tilesAcross);
    int32_t k = 0;
    for (uint32_t r = 0; r < rows && !errorPending(); ++r) {
        for (uint32_t c = 0; c < cols && !errorPending(); ++c, ++k) {
            progressCount(k, int32_t(rows * cols));
            if (errorPending()) break;
            TILE *destTile = nullptr;
            TILE *sourceTile = nullptr;
            _editTile(int32_t(r), int32_t(c), &destTile);
            if (!errorPending()) source->viewTile(int32_t(r), int32_t(c), &sourceTile);
            if (!errorPending()) destTile->copyFrom(sourceTile, LONG_POINT(0, 0), nullptr);
            // Both pointers start as null, so after a failure between the two fetches only the
            // tile that was really handed out is given back.
            pixStoreCleanUp([&] {
                if (sourceTile != nullptr) source->releaseTile(sourceTile);
                if (destTile != nullptr) _releaseTile(destTile);
            });
        }
    }
    if (!errorPending()) {
        if (source->viewStoreFlag()) {
            setStoreFlag();
        } else {
            clearStoreFlag();
        }
    }
    if (!errorPending()) commit();
    if (!errorPending()) close(FALSE);
    // This covers a failed commit or close as well as a failed tile. The store is cleared even if
    // it existed before the call, and the nested level keeps the first error for the caller.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        clear();
    }
    pixStoreCleanUp([&] { progressEnd(); });
}

void PIX_STORE::createConvertedFrom(PIX_STORE *source)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::createConvertedFrom( PIX_STORE * )";
    if (source == nullptr || source->bbox.isEmpty()) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_PIX_STORE_EFFECTS_STORE_NOT_SET, where);
        return;
    }
    // Only a one-byte store can be widened; anything else is refused and
    // this store stays as it is.
    if (source->pixelType != OTYPE_MASK) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_PIX_STORE_EFFECTS_PIX_TYPE_NOT_CORRECT, where);
        return;
    }
    uint32_t width = 0, height = 0;
    source->viewSize(&width, &height);
    float resolution = 0.0f;
    if (!errorPending()) source->viewResolution(&resolution);
    if (!errorPending()) {
        _create(width, height, OTYPE_RGBA, source->tileWidth, source->tileHeight, resolution, nullptr,
                source->scaleFactor(), FALSE, 0);
    }
    for (uint32_t r = 0; r < tilesDown && !errorPending(); ++r) {
        for (uint32_t c = 0; c < tilesAcross && !errorPending(); ++c) {
            TILE *destTile = nullptr;
            TILE *sourceTile = nullptr;
            _editTile(int32_t(r), int32_t(c), &destTile);
            if (!errorPending()) source->viewTile(int32_t(r), int32_t(c), &sourceTile);
            if (!errorPending()) {
                TILE_LAYOUT dst, src;
                destTile->viewLayout(&dst);
                sourceTile->viewLayout(&src);
                STORED_SPAN span;
                // The two spans describe the same common area, once in this store's page and once
                // in the source's, since the pages can differ in origin, row length and pixel
                // size. The loops stop at the smaller count of the two.
                if (storedSpan(dst, scale, src.bbox, &span)) {
                    STORED_SPAN srcSpan;
                    // The result needs no test: when it is false, a row or column count is zero or
                    // negative and the loops below do not run.
                    storedSpan(src, source->scale, dst.bbox, &srcSpan);
                    for (int32_t y = 0; y < span.rows && y < srcSpan.rows; ++y) {
                        const unsigned char *in = src.data + ptrdiff_t(srcSpan.firstRow + y) * src.row_bytes +
                                                  ptrdiff_t(srcSpan.firstCol) * src.bytes_per_pixel;
                        unsigned char *out = dst.data + ptrdiff_t(span.firstRow + y) * dst.row_bytes +
                                             ptrdiff_t(span.firstCol) * dst.bytes_per_pixel;
                        // The input advances one byte and the output four. A level of 90 becomes
                        // 255, 90, 90, 90: opaque, with the level in all three colour bytes.
                        for (int32_t x = 0; x < span.cols && x < srcSpan.cols; ++x, ++in, out += 4) {
                            out[0] = 255;
                            out[1] = *in;
                            out[2] = *in;
                            out[3] = *in;
                        }
                    }
                }
            }
            pixStoreCleanUp([&] {
                if (sourceTile != nullptr) source->releaseTile(sourceTile);
                if (destTile != nullptr) _releaseTile(destTile);
            });
            if (!errorPending()) commit();
        }
    }
    if (!errorPending()) close(FALSE);
    // setValidBBox does its own open, commit and close, so it comes after this method has closed
    // the store. It takes over the source's valid box as it stands.
    if (!errorPending()) setValidBBox(source->effectiveBBox);
}

void PIX_STORE::effect(const BBOX &box, TILE_EFFECT *applied, int32_t opacity)
{
    CALL_GUARD guard;
    // The member is reset before anything can return, so an opacity from an earlier call does not
    // linger. Only the block road below replaces it with the argument; effects that work by runs
    // find 255.
    effectOpacity = 255;
    if (applied == nullptr || bbox.isEmpty()) return;
    if (applied->canPerformOnBlock()) {
        effectOpacity = opacity;
        applied->initEffect(this, pixelType);
        // A failed initEffect returns at once, without endEffect. From here on endEffect is owed,
        // whatever the later steps report. effectRuns differs: it calls endEffect even after a
        // failed start.
        if (errorPending()) return;
        applied->setAttributes(box, BBOX(), FALSE, FALSE);
        if (!errorPending()) applied->applyToStore(this);
        // The effect's work storage is freed also after a failure.
        pixStoreCleanUp([&] { applied->endEffect(); });
        return;
    }
    effectRuns(box, applied);
}

void PIX_STORE::fillWithColor(const BBOX &box, COLOR *color, float opacity)
{
    CALL_GUARD guard;
    if (bbox.isEmpty() || color == nullptr) return;
    char *value = nullptr;
    // The colour is fetched in the store's own pixel type, so its bytes can be copied into the
    // page without conversion.
    color->viewValue(pixelType, &value);
    if (errorPending()) return;
    const int32_t bpp = pixBytesPerPixel[pixelType];
    unsigned char pixel[MAX_PIXEL_BYTES] = {};
    std::memcpy(pixel, value, size_t(bpp));
    // Byte 0 is the alpha in the alpha-first types, so the colour's own alpha gives way to the
    // opacity; 0.5 is stored as 128. In a one-byte store this byte is the whole pixel.
    pixel[0] = uint8_t(opacityToAlpha(opacity, 0.5));

    int32_t firstRow, firstCol, lastRow, lastCol;
    viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
        for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
            TILE *tile = nullptr;
            _editTile(r, c, &tile);
            if (errorPending()) break;
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            STORED_SPAN span;
            if (storedSpan(layout, scale, box, &span)) {
                for (int32_t y = 0; y < span.rows; ++y) {
                    unsigned char *out = layout.data + ptrdiff_t(span.firstRow + y) * layout.row_bytes +
                                         ptrdiff_t(span.firstCol) * bpp;
                    // The pixel replaces what was there and is not composited over it; the colour
                    // bytes are stored as they are, not scaled by the alpha.
                    for (int32_t x = 0; x < span.cols; ++x, out += bpp) std::memcpy(out, pixel, size_t(bpp));
                }
            }
            pixStoreCleanUp([&] { _releaseTile(tile); });
        }
    }
}

void PIX_STORE::setAlphaTo(float opacity)
{
    CALL_GUARD guard;
    if (bbox.isEmpty()) return;
    // No rounding is added here, so the fraction is cut: 0.5 becomes 127 and only a full 1.0
    // reaches 255.
    const int32_t alpha = opacityToAlpha(opacity, 0.0);
    for (uint32_t r = 0; r < tilesDown && !errorPending(); ++r) {
        for (uint32_t c = 0; c < tilesAcross && !errorPending(); ++c) {
            TILE *tile = nullptr;
            _editTile(int32_t(r), int32_t(c), &tile);
            if (errorPending()) break;
            tile->setAlphas(bbox, LONG_POINT(0, 0), alpha);
            pixStoreCleanUp([&] { _releaseTile(tile); });
        }
    }
}

void PIX_STORE::tilePatternFrom(PIX_STORE *pattern)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::tilePatternFrom( PIX_STORE * )";
    if (bbox.isEmpty()) return;
    // A pattern without pixels would repeat without end.
    if (pattern == nullptr || pattern->bbox.isEmpty()) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_PIX_STORE_EFFECTS_STORE_NOT_SET, where);
        return;
    }
    // The full value in this store's type. After the pattern tiles are copied it is set as alpha
    // over the area of the copy, replacing the alpha that came with the pattern.
    const int32_t opaque = fractionToValueTable[pixelType](1.0f);
    const int64_t pw = int64_t(boxWidth(pattern->bbox));
    const int64_t ph = int64_t(boxHeight(pattern->bbox));
    // Rounded up, so that the last copy may hang over the edge: a store 100 wide and a pattern 30
    // wide need (100 + 29) / 30 = 4 copies. The divisor is at least 1 because an empty pattern was
    // refused above, and 64 bits keep the sum from overflowing.
    const int64_t nx = (int64_t(boxWidth(bbox)) + pw - 1) / pw;
    const int64_t ny = (int64_t(boxHeight(bbox)) + ph - 1) / ph;
    for (int64_t ry = 0; ry < ny && !errorPending(); ++ry) {
        for (int64_t rx = 0; rx < nx && !errorPending(); ++rx) {
            // offsetBox subtracts its offsets, hence the signs below. For the third copy of a
            // pattern 30 wide, dx is 60: passing -60 moves the pattern's columns 0..29 to 60..89,
            // and passing 60 takes a tile's columns 64..127 back to 4..67 in the pattern.
            const int32_t dx = int32_t(rx * pw);
            const int32_t dy = int32_t(ry * ph);
            // The pattern's box at this copy's place.
            const BBOX placed = offsetBox(pattern->bbox, -dx, -dy);
            const LONG_POINT toPattern(-dx, -dy);
            int32_t firstRow, firstCol, lastRow, lastCol;
            viewTileRange(placed, &firstRow, &firstCol, &lastRow, &lastCol);
            for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
                for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
                    TILE *tile = nullptr;
                    // A store tile that several copies touch is fetched and released once for each
                    // of them, and keeps what the earlier copies wrote outside the present one.
                    _editTile(r, c, &tile);
                    if (errorPending()) break;
                    BBOX tileBox;
                    tile->viewBBox(&tileBox);
                    // The pattern tiles under this tile at this copy.
                    int32_t pFirstRow, pFirstCol, pLastRow, pLastCol;
                    pattern->viewTileRange(offsetBox(tileBox, dx, dy), &pFirstRow, &pFirstCol, &pLastRow, &pLastCol);
                    for (int32_t pr = pFirstRow; pr <= pLastRow && !errorPending(); ++pr) {
                        for (int32_t pc = pFirstCol; pc <= pLastCol && !errorPending(); ++pc) {
                            TILE *patternTile = nullptr;
                            pattern->viewTile(pr, pc, &patternTile);
                            // This leaves only the loop over pattern columns; the outer loops end
                            // through errorPending(), and the store tile is still released below.
                            if (errorPending()) break;
                            tile->copyFrom(patternTile, toPattern, nullptr);
                            pixStoreCleanUp([&] { pattern->releaseTile(patternTile); });
                        }
                    }
                    // A one-byte store has no alpha: its byte is the level.
                    if (!errorPending() && pixelType != OTYPE_MASK) tile->setAlphas(placed, LONG_POINT(0, 0), opaque);
                    pixStoreCleanUp([&] { _releaseTile(tile); });
                }
            }
        }
    }
}

// The vector road: a fill interpreter over a rectangle of the box turns the
// box into pixel runs tile by tile; the effect computes each run's pixels
// from the tile as it was before the step, and the runs are composited onto
// the tile.  The runs of one tile come in slices of one 4096-pixel bucket.
//
// A tile row at a time: the calling thread interprets the runs, has the
// effect load their pixels and lays them onto the tiles (every check and
// report stays on it); the writing then runs on the worker pool, a tile
// each, slices in order.  A tile whose previous level is its own page
// writes each slice at once instead, since the effect reads the next slice
// from that page, and so does a tile whose composite is an unbuilt cell
// (it only reports, on the calling thread).  After a failure the runs
// laid before it are still written, so the store holds what a walk tile
// by tile on one thread leaves.
namespace {

// The pending work of one destination tile. A deferred slice and its plan are added together, and
// the run lists are kept, neither emptied nor freed, until the plans of the row have been written.
struct TILE_RUNS {
    TILE *tile = nullptr;
    TILE *before = nullptr;
    std::vector<std::unique_ptr<PIX_VEC_LIST>> slices;
    std::vector<TILE::LIST_PLAN> plans;
};

// The address of a tile's pixels, used by effectRuns to tell whether the tile being edited and its
// previous level share one page.
const uint8_t *tileBytes(TILE *tile)
{
    if (tile == nullptr) return nullptr;
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    return layout.data;
}

}  // namespace

void PIX_STORE::effectRuns(const BBOX &box, TILE_EFFECT *applied)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::effect( const BBOX&, EFFECT *, long )";
    // Gives null after reporting when memory runs out, so the loops below test errorPending()
    // before they touch the list.
    auto newSlice = [&]() {
        std::unique_ptr<PIX_VEC_LIST> list(new (std::nothrow) PIX_VEC_LIST(4096, pixelType));
        if (!list) reportOutOfMemory(where);
        return list;
    };
    applied->initEffect(this, pixelType);
    if (!errorPending()) applied->beginRuns(box);

    int32_t firstRow, firstCol, lastRow, lastCol;
    viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    std::vector<TILE_RUNS> row;
    for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
        row.clear();
        for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
            BBOX tileBox;
            viewTileBBox(r, c, tileBox);
            applied->setRunRegion(intersectBoxes(tileBox, box));
            Boolean complete = FALSE;
            std::unique_ptr<PIX_VEC_LIST> list = newSlice();
            // The interpreter may come back with no runs before it has finished the region, so it
            // is asked again until it yields some or reports completion.
            while (!errorPending() && list->viewCount() == 0 && !complete) {
                applied->interpretRuns(list.get(), &complete);
            }
            // A tile without runs is skipped before _editTile, so it is not taken for editing at
            // all.
            if (errorPending() || list->viewCount() == 0) continue;

            row.emplace_back();
            // This reference points into the vector and holds only until the next emplace_back, so
            // it must not be used beyond this column.
            TILE_RUNS &runs = row.back();
            _editTile(r, c, &runs.tile);
            if (!errorPending()) viewPreviousTile(r, c, &runs.before);
            if (!errorPending()) applied->setSourceTile(runs.before);
            const bool deferred = runs.before != nullptr && tileBytes(runs.before) != tileBytes(runs.tile) &&
                                  !reportsOnly(lookupRoutines(pixelType, pixelType, OP_COMPOSITE));
            while (!errorPending() && list->viewCount() > 0) {
                // The order matters: the effect fills in the pixels of the runs, the composite is
                // planned from them, and only then may the list be emptied or replaced.
                applied->loadPixelData(list.get());
                if (errorPending()) break;
                runs.plans.emplace_back();
                runs.tile->planComposite(list.get(), 0, 0, &runs.plans.back());
                if (!deferred) {
                    TILE::writePlan(runs.plans.back());
                    runs.plans.pop_back();
                } else {
                    runs.slices.push_back(std::move(list));
                }
                if (errorPending()) break;
                // Either way the loop goes on with an empty slice: a list written at once is
                // reused, while a deferred one has been moved away and left a null pointer. If the
                // region is complete, the empty slice ends the loop.
                if (!deferred) list->empty();
                else list = newSlice();
                if (!errorPending() && !complete) applied->interpretRuns(list.get(), &complete);
            }
        }
        // Each index stands for one tile with its own plans, so tiles can be written side by side,
        // while the plans within a tile keep their order because later runs go over earlier ones.
        parallelFor(int32_t(row.size()), [&](int32_t i) {
            for (const TILE::LIST_PLAN &plan : row[size_t(i)].plans) TILE::writePlan(plan);
        });
        // The tiles are released only after the pool has written the row, since the plans still
        // write to their pages until then.
        for (TILE_RUNS &runs : row)
            pixStoreCleanUp([&] {
                if (runs.before != nullptr) releaseTile(runs.before);
                if (runs.tile != nullptr) _releaseTile(runs.tile);
            });
    }
    pixStoreCleanUp([&] {
        applied->endRuns();
        applied->endEffect();
    });
}

void PIX_STORE::combineTilesFrom(int32_t operation, void *params, COLOR *color, PIX_STORE *first,
                                 PIX_STORE *second, PIX_STORE *third)
{
    CALL_GUARD guard;
    // The calculations read the colour as a pixel of the tile's own type, so
    // it is fetched in the store's type (an RGBA pixel would hand a grey or
    // CMYK calculation its red byte as grey or ink).
    char *colorPixel = nullptr;
    // Without a colour the pointer stays null and is passed on to combinePixels like that.
    if (color != nullptr) color->viewValue(pixelType, &colorPixel);
    if (errorPending()) return;
    progressBegin();
    if (errorPending()) return;
    const int32_t count = int32_t(tilesDown * tilesAcross);
    int32_t k = 0;
    for (uint32_t r = 0; r < tilesDown && !errorPending(); ++r) {
        for (uint32_t c = 0; c < tilesAcross && !errorPending(); ++c, ++k) {
            progressCount(k + 1, count);
            if (errorPending()) break;
            TILE *tile = nullptr;
            _editTile(int32_t(r), int32_t(c), &tile);
            if (errorPending()) break;
            tile->combinePixels(operation, params, colorPixel, first, second, third);
            pixStoreCleanUp([&] { _releaseTile(tile); });
        }
    }
    pixStoreCleanUp([&] { progressEnd(); });
}

namespace {

// One source pixel as an alpha-first RGB pixel.
void toRgba(Otype type, const uint8_t *in, uint8_t *out)
{
    // bitCopyFrom, the caller, has already refused types outside the known range, so the default
    // case is not met by an invalid type.
    switch (type) {
    case OTYPE_RGBA: std::memcpy(out, in, 4); break;
    case OTYPE_CMYKA: cmykToArgb(in, out); break;
    case OTYPE_MASK: out[0] = 255; out[1] = out[2] = out[3] = in[0]; break;
    default:
        // Grey and the single-channel types: alpha, then the value thrice.
        out[0] = in[0];
        out[1] = out[2] = out[3] = in[1];
        break;
    }
}

int32_t roundedOffset(double value)
{
    // Values outside 32 bits stop at the ends of the range, and NaN fails the test and gives
    // INT32_MIN. What remains is cut towards zero, so any rounding comes from the 0.5 the caller
    // adds or subtracts.
    if (!(value > -2147483648.0 && value < 2147483648.0)) return value > 0 ? INT32_MAX : INT32_MIN;
    return int32_t(value);
}

}  // namespace

// Copies the source box into the destination box of this RGBA store, scaled
// by the ratio of the two boxes: every destination pixel takes the source
// pixel under it.
void PIX_STORE::bitCopyFrom(PIX_STORE *source, const BBOX &sourceBox, const BBOX &destBox)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::bitCopyFrom( PIX_STORE *, const BBOX&, const BBOX& )";
    if (sourceBox.isEmpty() || destBox.isEmpty() || source == nullptr) return;
    if (pixelType != OTYPE_RGBA || source->pixelType <= OTYPE_NONE || source->pixelType >= OTYPE_COUNT) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_PIX_STORE_EFFECTS_PIX_TYPE_NOT_CORRECT, where);
        return;
    }
    const Otype sourceType = source->pixelType;
    const int32_t sourceBpp = pixBytesPerPixel[sourceType];
    // Source size over destination size: 50 source columns over 100 destination columns give 0.5,
    // so two neighbouring destination pixels share a source pixel.
    const double rx = double(float(boxWidth(sourceBox)) / float(boxWidth(destBox)));
    const double ry = double(float(boxHeight(sourceBox)) / float(boxHeight(destBox)));
    progressBegin();
    if (errorPending()) return;

    int32_t firstRow, firstCol, lastRow, lastCol;
    viewTileRange(destBox, &firstRow, &firstCol, &lastRow, &lastCol);
    for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
        progressCount(r - firstRow + 1, lastRow - firstRow + 1);
        for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
            BBOX tileBox;
            viewTileBBox(r, c, tileBox);
            const BBOX covered = intersectBoxes(intersectBoxes(tileBox, destBox), bbox);
            if (covered.isEmpty()) continue;
            // x0 is the first covered offset in the destination box and x1 is one past the last.
            // At a ratio of 0.5, offsets 0..63 give x0 = 0 and x1 = 64, and the source columns run
            // from trunc(0.5) = 0 to trunc(31.5) = 31.
            const int64_t x0 = int64_t(covered.left) - destBox.left, x1 = int64_t(covered.right) - destBox.left + 1;
            const int64_t y0 = int64_t(covered.top) - destBox.top, y1 = int64_t(covered.bottom) - destBox.top + 1;
            const BBOX mapped = intersectBoxes(
                BBOX(clampToInt32(sourceBox.top + int64_t(roundedOffset(ry * double(y0) + 0.5))),
                     clampToInt32(sourceBox.left + int64_t(roundedOffset(rx * double(x0) + 0.5))),
                     clampToInt32(sourceBox.left + int64_t(roundedOffset(double(x1) * rx - 0.5))),
                     clampToInt32(sourceBox.top + int64_t(roundedOffset(double(y1) * ry - 0.5)))),
                source->bbox);
            if (mapped.isEmpty()) continue;

            // The mapped source pixels, in the source's type.
            uint64_t bytes = boxWidth(mapped) * boxHeight(mapped) * uint64_t(sourceBpp);
            char *pixels = allocatePixelBuffer(bytes);
            if (pixels == nullptr) {
                reportOutOfMemory(where);
                // This leaves the column loop only; the reported error then ends the row loop, and
                // progressEnd still runs.
                break;
            }
            int32_t sFirstRow, sFirstCol, sLastRow, sLastCol;
            source->viewTileRange(mapped, &sFirstRow, &sFirstCol, &sLastRow, &sLastCol);
            for (int32_t sr = sFirstRow; sr <= sLastRow && !errorPending(); ++sr) {
                for (int32_t sc = sFirstCol; sc <= sLastCol && !errorPending(); ++sc) {
                    busyIndicator();
                    if (errorPending()) break;
                    TILE *sourceTile = nullptr;
                    source->viewTile(sr, sc, &sourceTile);
                    if (errorPending()) break;
                    // Each source tile that meets the mapped box adds its part to the one buffer,
                    // which is complete only after both loops.
                    sourceTile->readPixelBuffer(sourceType, mapped, pixels, FALSE);
                    pixStoreCleanUp([&] { source->releaseTile(sourceTile); });
                }
            }

            TILE *tile = nullptr;
            // The destination tile is fetched only once the source has been read without error, so
            // a failed read leaves it unedited.
            if (!errorPending()) _editTile(r, c, &tile);
            if (!errorPending()) {
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                STORED_SPAN span;
                if (storedSpan(layout, scale, covered, &span)) {
                    const int64_t mappedWidth = int64_t(boxWidth(mapped));
                    for (int32_t y = 0; y < span.rows; ++y) {
                        // A stored row is taken at its first store row: with scale 2 and a tile
                        // origin of 64, stored row 3 lies at 70.
                        const int64_t py = int64_t(layout.origin_y) + int64_t(span.firstRow + y) * scale;
                        int64_t sy = sourceBox.top + int64_t(roundedOffset(double(py - destBox.top) * ry));
                        sy = std::clamp<int64_t>(sy, mapped.top, mapped.bottom);
                        uint8_t *out = layout.data + ptrdiff_t(span.firstRow + y) * layout.row_bytes +
                                       ptrdiff_t(span.firstCol) * 4;
                        for (int32_t x = 0; x < span.cols; ++x, out += 4) {
                            const int64_t px = int64_t(layout.origin_x) + int64_t(span.firstCol + x) * scale;
                            int64_t sx = sourceBox.left + int64_t(roundedOffset(double(px - destBox.left) * rx));
                            // The sample is cut without rounding while the mapped box was rounded,
                            // so it can fall just outside: offset 3 at a ratio of 0.5 samples 1,
                            // but a box starting there begins at trunc(1.5 + 0.5) = 2. The clamp
                            // keeps the read inside the buffer.
                            sx = std::clamp<int64_t>(sx, mapped.left, mapped.right);
                            const uint8_t *in = reinterpret_cast<const uint8_t *>(pixels) +
                                                ((sy - mapped.top) * mappedWidth + (sx - mapped.left)) * sourceBpp;
                            toRgba(sourceType, in, out);
                        }
                    }
                }
            }
            pixStoreCleanUp([&] {
                if (tile != nullptr) _releaseTile(tile);
                deletePixelBuffer(pixels);
            });
        }
    }
    if (!errorPending()) commit();
    pixStoreCleanUp([&] { progressEnd(); });
}
