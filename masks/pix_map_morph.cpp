// PIX_MAP: dilation, erosion and border bands, and the writers that turn set
// bits into buffer bytes or store levels.
//
// A step works a whole row of words at a time, in place, with two scratch
// rows: the ring (or edge) of row r is computed into scratch row r mod 2 and
// applied to row r two rows later, once rows r - 1 .. r + 1 have all been
// read.  So every step sees the rows as they were before it, without a
// second copy of the mask.  Dilation takes the eight neighbours (square
// corners, Chebyshev distance); erosion the four edge neighbours, with
// pixels outside the rows counted as clear.
#include <cmath>
#include <cstring>
#include <vector>
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"
#include "foundation/pers_linked_list.h"
#include "geometry/polypoint.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"

namespace {

// Grows, shrinks and outlines a bit mask, paints its set bits into buffers or tiles, and finds
// where a line meets its edge. Growing and band making bring the map's box up to date, copy the
// bits into a fresh row array sized for the result, step that copy and hand it over once no error
// is pending. Bits are addressed relative to a row box: y minus its top is the row, x minus its
// left the bit. Edge queries read rows stored by initForIntersection until endIntersection drops
// them.
const char W_EXPAND[] = "PIX_MAP::expandBy( long expand_by_in_pixels )";
const char W_SHRINK[] = "PIX_MAP::shrinkBy( long shrink_by_in_pixels )";
const char W_EXPAND_STEPS[] = "PIX_MAP::_expandBy( const long, BIT_ROW_ARRAY *, const BBOX&, const BBOX&, BBOX& )";
const char W_SHRINK_STEPS[] =
    "PIX_MAP::_shrinkBy( const long, BIT_ROW_ARRAY *, const BBOX&, const BBOX&, BBOX&, Boolean *)";
const char W_BORDER[] = "PIX_MAP::viewBorderShape( const long , const long , PIX_MAP * )";
const char W_BORDER_SHAPE[] = "PIX_MAP::_viewBorderShape( GEOM_COMP **, const float, const float )";
const char W_BOUNDING[] = "PIX_MAP::viewBoundingShape( PIX_MAP *bounding_shape_ptr, const long bounding_idx )";

// The count limits of every grow and shrink; FALSE with the error reported.
bool countAccepted(int32_t n, const char *where)
{
    // Zero passes, and so does PIX_MAP_MAX_COUNT itself; callers handle a count of zero on their
    // own.
    if (n < 0) {
        reportError(ERR_PIX_MAP_NEGATIVE, "Negative Number", where);
        return false;
    }
    if (n > PIX_MAP_MAX_COUNT) {
        reportError(ERR_PIX_MAP_TOO_LARGE, "Number Too Large", where);
        return false;
    }
    return true;
}

// Words needed for the box's width, rounded up: columns 0..31 give (32 + 31) / 32 = 1, columns
// 0..32 give (33 + 31) / 32 = 2. The width is taken in 64 bits so that far apart edges cannot
// overflow.
int32_t rowWords(const BBOX &row_box) { return int32_t((int64_t(row_box.right) - row_box.left + 1 + 31) / 32); }

// A float width as a whole count of pixels, truncated toward zero; a value
// that is no number or lies far beyond the limits is refused as too large.
bool widthCount(float width, int32_t *count)
{
    // The test has to come before the cast, because converting a NaN or an out-of-range float to
    // an integer is undefined. Negative widths pass: -2.7 becomes -2, which _viewBorderShape takes
    // as a shrink by 2.
    if (!std::isfinite(width) || std::fabs(width) > float(PIX_MAP_MAX_COUNT + 1)) {
        reportError(ERR_PIX_MAP_TOO_LARGE, "Number Too Large", W_BORDER_SHAPE);
        return false;
    }
    *count = int32_t(width);
    return true;
}

} // namespace

// A negative n pulls the sides in and can leave an empty box: columns 4..5 with n = -1 become
// 5..4. An empty src is copied as it is, so growing never turns nothing into something.
void PIX_MAP::_growBBox(const BBOX &src, int32_t n, BBOX &dst)
{
    dst = src;
    // src and dst may be the same box, as in _expandBy; the new box is built from all four old
    // sides before it is assigned. BBOX takes its sides in the order top, left, right, bottom.
    if (!src.isEmpty() && n != 0) dst = BBOX(src.top - n, src.left - n, src.right + n, src.bottom + n);
}

// Clears target and copies this map's set bits into it, shifting between the two row boxes.
// Returns the box for the steps to work on, one column wider on the left and right than the set
// bits, or an empty box when there are no bits or an error is pending.
BBOX PIX_MAP::_copyRowsInto(BIT_ROW_ARRAY *target, const BBOX &target_box, const BBOX &clip)
{
    CALL_GUARD guard;
    target->clearAll();
    _updateBBox();
    const BBOX b = viewRawBBox();
    if (errorPending() || b.isEmpty()) return BBOX();
    const BBOX working(b.top, b.left - 1, b.right + 1, b.bottom);
    BIT_ROW_ARRAY *rows = viewBitRows();
    const BBOX rb = viewRowBBox();
    // Columns outside this map's rows are clear: only their overlap is read.
    const BBOX region = sharedBox(sharedBox(working, clip), sharedBox(rb, target_box));
    if (region.isEmpty() || rows == nullptr) return working;
    for (int32_t y = region.top; y <= region.bottom && !errorPending(); ++y) {
        BIT_ROW *src = *rows->viewRow(y - rb.top);
        BIT_ROW *dst = *target->viewRow(y - target_box.top);
        // The same column has a different bit number in each array: with region.left 40, a source
        // row box starting at 32 and a target one at 30, the copy goes from bit 8 to bit 10.
        dst->orBits(src, region.left - rb.left, region.left - target_box.left, region.right - region.left + 1);
    }
    return working;
}

// Dilates a copy in a larger row array and swaps it in at the end. Until installRows the map's own
// rows are only read, so a failure on the way leaves the mask as it was.
void PIX_MAP::expandBy(int32_t n)
{
    CALL_GUARD guard;
    if (!countAccepted(n, W_EXPAND)) return;
    _updateBBox();
    const BBOX b = viewRawBBox();
    if (errorPending() || n == 0 || b.isEmpty()) return;
    BBOX grown;
    _growBBox(b, n, grown);
    const ROW_LAYOUT layout = ROW_LAYOUT::around(grown);
    BIT_ROW_ARRAY *made = newRowArray(layout.words, layout.rows, nullptr, W_EXPAND);
    if (made == nullptr) {
        refreshBand();
        return;
    }
    BBOX working = _copyRowsInto(made, layout.rowBox(), grown);
    refreshBand();
    if (!errorPending()) _expandBy(n, made, layout.rowBox(), grown, working);
    // The new array is still owned here, so it must be deleted on failure; after installRows it
    // belongs to the map.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        refreshBand();
        return;
    }
    installRows(made, layout.rowBox(), layout.words, layout.rows);
    // The box can be recorded without a scan: taking in all eight neighbours moves each side of
    // the set bits' box out by exactly one pixel a step, so n steps give grown.
    writeBox(pix_map_body::BBOX_AT, grown);
    setBBoxCurrent(TRUE);
    refreshBand();
}

// Dilates rows in place, count times, and leaves working grown to match. The array must already
// have room for the result, which is why the callers lay it out around the grown box.
void PIX_MAP::_expandBy(const int32_t count, BIT_ROW_ARRAY *rows, const BBOX &row_box, const BBOX &grown,
                        BBOX &working)
{
    CALL_GUARD guard;
    (void)grown;
    if (!countAccepted(count, W_EXPAND_STEPS) || count == 0 || working.isEmpty()) return;
    const int32_t len = rowWords(row_box);
    std::unique_ptr<BIT_ROW_ARRAY> scratch(newRowArray(len, 2, nullptr, W_EXPAND_STEPS));
    if (scratch == nullptr) return;
    const int32_t last_row = rows->viewRows() - 1;
    for (int32_t step = 0; step < count && !errorPending(); ++step) {
        const int32_t top = working.top - row_box.top, bottom = working.bottom - row_box.top;
        // A step can set bits one row beyond the working box, so those rows are visited too, held
        // inside the array. With working rows 10..12 and a row box starting at 5, top and bottom
        // are 5 and 7, and rows 4..8 get a ring.
        const int32_t first = std::max(top - 1, 0), last = std::min(bottom + 1, last_row);
        // The two extra turns compute no ring; they only apply the rings of the last two rows,
        // still waiting in scratch.
        for (int32_t r = first; r <= last + 2 && !errorPending(); ++r) {
            // The ring of row r - 2 goes in before its scratch row is reused.
            if (r - 2 >= first) {
                // r and r - 2 have the same parity, so this is the slot filled two turns ago.
                BIT_ROW *ring = *scratch->viewRow(r % 2);
                (*rows->viewRow(r - 2))->orWords(ring, 0, 0, len);
            }
            if (r > last) continue;
            BIT_ROW *m = *rows->viewRow(r);
            // Rows outside the working box hold no set bits yet, so they are passed as null
            // instead of being read; this also keeps r - 1 and r + 1 from leaving the array at its
            // ends.
            BIT_ROW *a = r - 1 >= top && r - 1 <= bottom ? *rows->viewRow(r - 1) : nullptr;
            BIT_ROW *b = r + 1 >= top && r + 1 <= bottom ? *rows->viewRow(r + 1) : nullptr;
            BIT_ROW *ring = *scratch->viewRow(r % 2);
            // The slot may still hold an earlier row's ring, so it is wiped before this row's is
            // loaded.
            ring->clearWords(0, len);
            if (r >= top && r <= bottom)
                ring->loadOuterRing8(m, a, b, 0, len - 1);
            else
                ring->loadOuterRing8(nullptr, a, b, 0, len - 1);
        }
        // The next step has to start from the rows and columns this one may have reached.
        _growBBox(working, 1, working);
    }
}

// Erosion only clears bits, so it runs on the map's own rows and box and needs no new array.
void PIX_MAP::shrinkBy(int32_t n)
{
    CALL_GUARD guard;
    if (!countAccepted(n, W_SHRINK)) return;
    _updateBBox();
    const BBOX b = viewRawBBox();
    if (errorPending() || n == 0 || b.isEmpty()) return;
    refreshBand();
    BBOX working = b;
    _shrinkBy(n, viewBitRows(), viewRowBBox(), b, working, nullptr);
    // The bits left may fill less than the working box, so the box is found again from the rows. A
    // plus five pixels across with arms one pixel thick shrinks by 1 to its centre pixel, while
    // its working box is still 3 by 3.
    setBBoxCurrent(FALSE);
    {
        NESTED_LEVEL keep_first_error;
        _updateBBox();
    }
    refreshBand();
}

// Erodes rows in place, count times, and pulls working in by one pixel a side each step. It stops
// early once the box is used up.
void PIX_MAP::_shrinkBy(const int32_t count, BIT_ROW_ARRAY *rows, const BBOX &row_box, const BBOX &clip,
                        BBOX &working, Boolean *vanished)
{
    CALL_GUARD guard;
    if (!countAccepted(count, W_SHRINK_STEPS)) return;
    const int32_t len = rowWords(row_box);
    std::unique_ptr<BIT_ROW_ARRAY> scratch(newRowArray(len, 2, nullptr, W_SHRINK_STEPS));
    if (scratch == nullptr) return;
    Boolean gone = TRUE;
    const int32_t clip_from = clip.left - row_box.left, clip_width = clip.right - clip.left + 1;
    for (int32_t step = 0; step < count && !errorPending() && !working.isEmpty(); ++step) {
        BBOX next;
        _growBBox(working, -1, next);
        const int32_t top = working.top - row_box.top, bottom = working.bottom - row_box.top;
        if (next.isEmpty()) {
            // One or two pixels high or wide: every set pixel is an edge.
            for (int32_t r = top; r <= bottom; ++r) (*rows->viewRow(r))->clearWords(0, len);
            // The empty box is the sign to the caller that nothing is left; viewBorderShape then
            // skips the subtraction.
            working = next;
            break;
        }
        for (int32_t r = top; r <= bottom + 2 && !errorPending(); ++r) {
            if (r - 2 >= top) {
                BIT_ROW *target = *rows->viewRow(r - 2);
                target->andNotWords(*scratch->viewRow(r % 2), 0, 0, len);
                if (gone && target->anyBitSet(clip_from, clip_width)) gone = FALSE;
            }
            if (r > bottom) continue;
            BIT_ROW *m = *rows->viewRow(r);
            // Beyond the top and bottom rows of the box a null neighbour stands for a clear row,
            // so the set pixels of those two rows count as boundary and go.
            BIT_ROW *a = r > top ? *rows->viewRow(r - 1) : nullptr;
            BIT_ROW *b = r < bottom ? *rows->viewRow(r + 1) : nullptr;
            (*scratch->viewRow(r % 2))->loadInnerBoundary(m, a, b, 0, len - 1);
        }
        working = next;
    }
    if (vanished != nullptr) *vanished = gone;
}

// Leaves in result the mask grown by outside minus the mask shrunk by inside. With inside 0 only
// the added ring remains; with outside 0 only the pixels the erosion removes. result must be a
// different map, since its rows are freed before this one is read.
void PIX_MAP::viewBorderShape(const int32_t inside, const int32_t outside, PIX_MAP *result)
{
    CALL_GUARD guard;
    result->_freeRows();
    // Comes before the count checks, so two counts below 1 give an empty result without an error,
    // even when negative. A negative count beside a positive one is reported.
    if (outside < 1 && inside < 1) return;
    if (!countAccepted(inside, W_BORDER) || !countAccepted(outside, W_BORDER)) return;
    _updateBBox();
    if (errorPending() || viewRawBBox().isEmpty()) return;
    BBOX r;
    _growBBox(viewRawBBox(), outside, r);
    // Makes room for the extra column that _copyRowsInto adds on each side of its working box.
    r.left -= 1;
    r.right += 1;
    const ROW_LAYOUT layout = ROW_LAYOUT::around(r);
    const BBOX row_box = layout.rowBox();
    std::unique_ptr<BIT_ROW_ARRAY> outer(newRowArray(layout.words, layout.rows, nullptr, W_BORDER));
    if (outer == nullptr) return;
    BBOX working = _copyRowsInto(outer.get(), row_box, r);
    if (!errorPending()) _expandBy(outside, outer.get(), row_box, r, working);
    if (errorPending()) return;
    // Same layout as outer, so equal word numbers mean equal columns and the subtraction needs no
    // bit shifts.
    std::unique_ptr<BIT_ROW_ARRAY> inner(newRowArray(layout.words, layout.rows, nullptr, W_BORDER));
    if (inner == nullptr) return;
    BBOX working2 = _copyRowsInto(inner.get(), row_box, r);
    if (!errorPending()) _shrinkBy(inside, inner.get(), row_box, r, working2, nullptr);
    if (errorPending()) return;
    if (!working2.isEmpty()) {
        const BBOX span = sharedBox(working2, row_box);
        if (!span.isEmpty()) {
            // Only words that can hold inner bits are visited: bits 40..100 lie in words 1..3.
            // Whole words may be used because inner is clear outside the span.
            const int32_t w0 = (span.left - row_box.left) / 32, w1 = (span.right - row_box.left) / 32;
            for (int32_t y = span.top; y <= span.bottom && !errorPending(); ++y)
                (*outer->viewRow(y - row_box.top))
                    ->andNotWords(*inner->viewRow(y - row_box.top), w0, w0, w1 - w0 + 1);
        }
    }
    if (errorPending()) return;
    result->installRows(outer.release(), row_box, layout.words, layout.rows);
    result->writeBox(pix_map_body::BBOX_AT, r);
    result->setBBoxCurrent(TRUE);
}

// Returns TRUE on failure with *out null, FALSE with a new shape that the caller owns.
Boolean PIX_MAP::_viewBorderShape(GEOM_COMP **out, const float inner_width, const float outer_width)
{
    CALL_GUARD guard;
    *out = nullptr;
    int32_t outer_count = 0, inner_count = 0;
    if (!widthCount(outer_width, &outer_count) || !widthCount(inner_width, &inner_count)) return TRUE;
    // Makes a copy resized by n: grown when positive, shrunk when negative, unchanged at zero. On
    // an error the copy is still returned, so that the unique_ptr receiving it deletes it.
    auto grownCopy = [this](int32_t n) -> PIX_MAP * {
        GEOM_COMP *copy = nullptr;
        duplicate(&copy, nullptr, nullptr);
        PIX_MAP *map = static_cast<PIX_MAP *>(copy);
        if (map == nullptr || errorPending()) return map;
        if (n > 0) map->expandBy(n);
        if (n < 0) map->shrinkBy(-n);
        return map;
    };
    std::unique_ptr<PIX_MAP> outer(grownCopy(outer_count));
    if (errorPending() || outer == nullptr) return TRUE;
    // Equal widths ask for the whole resized shape, not a band. The floats are compared, not the
    // counts: 2.0 and 2.5 both truncate to 2 but go on to the subtraction, which leaves nothing.
    if (inner_width == outer_width) {
        *out = outer.release();
        return FALSE;
    }
    std::unique_ptr<PIX_MAP> inner(grownCopy(inner_count));
    if (errorPending() || inner == nullptr) return TRUE;
    // The inner shape's pixels come out of the outer one.
    inner->_updateBBox();
    const BBOX ib = inner->viewRawBBox(), irb = inner->viewRowBBox();
    BIT_ROW_ARRAY *inner_rows = inner->viewBitRows();
    BIT_ROW_ARRAY *outer_rows = outer->viewBitRows();
    const BBOX orb = outer->viewRowBBox();
    if (!ib.isEmpty() && inner_rows != nullptr && outer_rows != nullptr) {
        for (int32_t y = ib.top; y <= ib.bottom && !errorPending(); ++y) {
            BIT_ROW *row = *inner_rows->viewRow(y - irb.top);
            // Runs are numbered from the inner row box and must be moved to the outer one: with
            // irb.left 32, orb.left 0 and s 5, clearing starts at bit 37.
            forEachRun(row, ib.left - irb.left, ib.right - irb.left, [&](int32_t s, int32_t n) {
                writeRun(outer_rows, orb, y - orb.top, irb.left + s - orb.left, n, false);
            });
        }
        // Clearing may have removed outermost pixels, so the recorded box can no longer be relied
        // on.
        outer->setBBoxCurrent(FALSE);
    }
    if (errorPending()) return TRUE;
    *out = outer.release();
    return FALSE;
}

// Adds the band to the end of list, or a single point at the centroid when the band is empty. TRUE
// therefore does not always mean that nothing was added: the point is in the list as well, whereas
// a null list, a pending error or lack of memory adds nothing.
Boolean PIX_MAP::loadBorderShapeInto(PERS_LINKED_LIST *list, float inner_width, float outer_width,
                                     PERS_LINKED_LIST *)
{
    CALL_GUARD guard;
    if (list == nullptr) {
        reportInvalidInvocation(W_BORDER_SHAPE);
        return TRUE;
    }
    GEOM_COMP *band = nullptr;
    Boolean failed = _viewBorderShape(&band, inner_width, outer_width);
    if (errorPending()) return TRUE;
    if (band != nullptr) {
        BBOX box;
        band->viewBBox(box);
        if (box.isEmpty()) {
            delete band;
            band = nullptr;
        }
    }
    if (band == nullptr) {
        LONG_POINT centre;
        viewCentroid(centre);
        band = new (std::nothrow) POLYPOINT(&centre, 1);
        if (band == nullptr) {
            reportOutOfMemory(W_BORDER_SHAPE);
            return TRUE;
        }
        failed = TRUE;
    }
    list->addAtEnd(band);
    return failed;
}

// Puts a copy of the mask grown by bounding_idx into bounding_shape; zero gives a plain copy. Too
// large an index leaves bounding_shape untouched, while a negative one is found only after its
// rows are freed, and is not reported when this map is empty.
void PIX_MAP::viewBoundingShape(PIX_MAP *bounding_shape, const int32_t bounding_idx)
{
    CALL_GUARD guard;
    if (bounding_idx > PIX_MAP_MAX_COUNT) {
        reportError(ERR_PIX_MAP_TOO_LARGE, "Number Too Large", W_BOUNDING);
        return;
    }
    bounding_shape->_freeRows();
    _updateBBox();
    if (errorPending() || viewRawBBox().isEmpty()) return;
    if (bounding_idx < 0) {
        // Shrinking is refused before anything is made.
        reportError(ERR_PIX_MAP_NEGATIVE, "Negative Number", W_SHRINK_STEPS);
        return;
    }
    BBOX box;
    _growBBox(viewRawBBox(), bounding_idx, box);
    const ROW_LAYOUT layout = ROW_LAYOUT::around(box);
    std::unique_ptr<BIT_ROW_ARRAY> made(newRowArray(layout.words, layout.rows, nullptr, W_BOUNDING));
    if (made == nullptr) return;
    BBOX working = _copyRowsInto(made.get(), layout.rowBox(), box);
    if (!errorPending() && bounding_idx > 0) _expandBy(bounding_idx, made.get(), layout.rowBox(), box, working);
    if (errorPending()) return;
    bounding_shape->installRows(made.release(), layout.rowBox(), layout.words, layout.rows);
    bounding_shape->writeBox(pix_map_body::BBOX_AT, box);
    bounding_shape->setBBoxCurrent(FALSE);
}

// Writes value at each set bit into a buffer laid out row by row over box, leaving the other
// elements as they were. Any other kind is ignored without an error.
void PIX_MAP::_fillWhereSet(int32_t value, void *buffer, int16_t kind, const BBOX &box, BIT_ROW_ARRAY *rows,
                            const BBOX &row_box, const BBOX &bits_box)
{
    if (kind != FILL_BYTES && kind != FILL_SHORTS) return;
    // Clipping to box keeps the index inside the buffer; clipping to row_box keeps the reads
    // inside the rows.
    const BBOX region = sharedBox(sharedBox(box, bits_box), row_box);
    if (region.isEmpty() || rows == nullptr) return;
    const int64_t width = int64_t(box.right) - box.left + 1;
    for (int32_t y = region.top; y <= region.bottom; ++y) {
        const BIT_ROW *row = *rows->viewRow(y - row_box.top);
        if (errorPending()) return;
        forEachRun(row, region.left - row_box.left, region.right - row_box.left, [&](int32_t s, int32_t n) {
            // Index in elements, not bytes. For a box with left 10, top 20 and width 100, a run at
            // x = 15 in row y = 22 starts at 2 * 100 + 5 = 205.
            const int64_t i = int64_t(y - box.top) * width + (int64_t(row_box.left) + s - box.left);
            if (kind == FILL_BYTES) {
                std::memset(static_cast<unsigned char *>(buffer) + i, value & 0xFF, size_t(n));
            } else {
                uint16_t *p = static_cast<uint16_t *>(buffer) + i;
                for (int32_t k = 0; k < n; ++k) p[k] = uint16_t(value);
            }
        });
    }
}

void PIX_MAP::_writeLevelWhereSet(unsigned char level, PIX_STORE *store, const BBOX &store_box,
                                  BIT_ROW_ARRAY *rows, const LONG_POINT &origin, const BBOX &clip)
{
    CALL_GUARD guard;
    // The area the rows cover, with origin as the place of their first bit: origin.x 10 and three
    // words reach to column 10 + 96 - 1 = 105.
    const BBOX rows_box(origin.y, origin.x, int32_t(origin.x + 32 * int64_t(rows->viewWordsPerRow()) - 1),
                        origin.y + rows->viewRows() - 1);
    const BBOX region = sharedBox(sharedBox(store_box, clip), rows_box);
    if (region.isEmpty()) return;
    // Each run is written tile by tile in the store's own coordinates, whose
    // first pixel is the store box's top-left corner.
    for (int32_t y = region.top; y <= region.bottom && !errorPending(); ++y) {
        // The runs are gathered first because a return inside the lambda would leave only the
        // lambda; the loop below can leave the whole method when a tile is not to be had.
        std::vector<std::pair<int32_t, int32_t>> runs;
        forEachRun(*rows->viewRow(y - origin.y), region.left - origin.x, region.right - origin.x,
                   [&](int32_t s, int32_t n) { runs.emplace_back(s + origin.x - store_box.left, n); });
        const int32_t sy = y - store_box.top;
        for (const auto &[sx, n] : runs) {
            // Starts as an empty range, so no tile is touched unless viewTileRange fills it in. A
            // run is one row high, so first_row alone gives the tile row.
            int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
            store->viewTileRange(BBOX(sy, sx, sx + n - 1, sy), &first_row, &first_col, &last_row, &last_col);
            for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
                TILE *tile = nullptr;
                store->editTile(first_row, col, &tile);
                if (errorPending() || tile == nullptr) return;
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                // Cuts the run to this tile. With tiles 64 pixels wide, a run of 10 from column 60
                // gives 60..63 in the first and 64..69 in the second.
                const int32_t from = std::max(sx, layout.origin_x);
                const int32_t to = std::min(sx + n - 1, layout.origin_x + layout.width - 1);
                if (to >= from && sy >= layout.origin_y && sy < layout.origin_y + layout.height)
                    std::memset(layout.data + int64_t(sy - layout.origin_y) * layout.row_bytes +
                                    int64_t(from - layout.origin_x) * layout.bytes_per_pixel,
                                level, size_t(to - from + 1));
                NESTED_LEVEL release;
                // The tile goes back before the next one is requested, so the loop holds one at a
                // time.
                store->releaseTile(tile);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Intersection queries: the edge bits of the rows of the box, computed once
// for a series of queries.

void PIX_MAP::initForIntersection(const LONG_POINT &)
{
    CALL_GUARD guard;
    _updateBBox();
    // Drops the edges of an earlier series, so calling this twice does not leak and a failure
    // below leaves no old edges behind.
    endIntersection();
    BIT_ROW_ARRAY *rows = viewBitRows();
    const BBOX b = viewRawBBox(), rb = viewRowBBox();
    if (errorPending() || rows == nullptr) return;
    const char *where = "PIX_MAP::initForIntersection( const LONG_POINT& anchor_pt )";
    // Shaped like the map's own rows, so viewIntersection can use the same row and bit numbers.
    // The map's row box must therefore stay the same between this call and the queries.
    std::unique_ptr<BIT_ROW_ARRAY> edges(newRowArray(viewWordsPerRow(), viewRowCount(), nullptr, where));
    if (edges == nullptr || b.isEmpty()) {
        edgeRows = edges.release();
        return;
    }
    const int32_t w0 = (b.left - rb.left) / 32, w1 = (b.right - rb.left) / 32;
    // Holds just the words the box spans; word 0 of line goes to word w0 of the edge row.
    std::unique_ptr<BIT_ROW> line(checkedNew<BIT_ROW>(where, w1 - w0 + 1, BIT_ROW::newArgs()));
    if (line == nullptr) return;
    for (int32_t y = b.top; y <= b.bottom && !errorPending(); ++y) {
        const int32_t r = y - rb.top;
        BIT_ROW *m = *rows->viewRow(r);
        BIT_ROW *a = y > b.top ? *rows->viewRow(r - 1) : nullptr;
        BIT_ROW *below = y < b.bottom ? *rows->viewRow(r + 1) : nullptr;
        line->loadInnerBoundary(m, a, below, w0, w1);
        (*edges->viewRow(r))->copyWords(line.get(), 0, w0, w1 - w0 + 1);
    }
    if (errorPending()) return;
    edgeRows = edges.release();
}

void PIX_MAP::endIntersection()
{
    delete edgeRows;
    edgeRows = nullptr;
}

// The outermost edge pixel on the line from start towards end: the search
// runs from the side of the box the line points to back towards start.
void PIX_MAP::viewIntersection(const LONG_POINT &start, const LONG_POINT &end, FLOAT_POINT &hit, Boolean &found)
{
    CALL_GUARD guard;
    found = FALSE;
    // Without a successful initForIntersection there is nothing to search, and the query ends with
    // found FALSE.
    if (edgeRows == nullptr) return;
    const BBOX b = viewRawBBox(), rb = viewRowBBox();
    if (b.isEmpty()) return;
    const auto edgeAt = [&](int32_t x, int32_t y) {
        // The searches may compute points off the mask; testing the box first keeps them from
        // indexing outside the edge rows.
        if (x < b.left || x > b.right || y < b.top || y > b.bottom) return false;
        return (*edgeRows->viewRow(y - rb.top))->testBit(x - rb.left) != 0;
    };
    const auto report = [&](int32_t x, int32_t y) {
        hit = FLOAT_POINT(float(x), float(y));
        found = TRUE;
    };
    const double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
    if (start.y == end.y) {
        // Here end gives only the direction: from (0, 5) towards (10, 5) in a box reaching to x =
        // 50, the search runs from 50 down to 0 and can report a pixel beyond end.
        const int32_t step = end.x > start.x ? -1 : 1;
        for (int32_t x = step < 0 ? b.right : b.left; step < 0 ? x >= start.x : x <= start.x; x += step)
            if (edgeAt(x, start.y)) return report(x, start.y);
        return;
    }
    // A vertical line gets a huge slope instead of a division by zero, which sends it to the row
    // walk below.
    const double slope = std::fabs(dy) < 0.01 ? 0 : std::fabs(dx) < 0.01 ? 1e30 : dy / dx;
    // Steep lines are walked row by row and flat ones column by column, so the other coordinate
    // moves by about a pixel at most per step and the line is not skipped over.
    if (std::fabs(slope) > 0.99999) {
        const int32_t step = end.y < start.y ? 1 : -1;
        const int32_t lo = std::min(start.y, end.y), hi = std::max(start.y, end.y);
        for (int32_t y = step > 0 ? b.top : b.bottom; step > 0 ? y <= start.y : y >= start.y; y += step) {
            if (y < lo || y > hi) continue;  // the line does not reach this row
            const double t = (double(y) - start.y) / dy;
            // From (10, 20) to (13, 10), row 14 gives t = 0.6 and x = 11.8, truncated to 11.
            const double xd = start.x + dx * t;
            // Converting a value outside the int32_t range is undefined, so such points are passed
            // over before the cast.
            if (!std::isfinite(xd) || std::fabs(xd) > 2147483520.0) continue;
            const int32_t x = int32_t(xd);
            if (edgeAt(x, y)) return report(x, y);
        }
        return;
    }
    const int32_t step = end.x < start.x ? 1 : -1;
    for (int32_t x = step > 0 ? b.left : b.right; step > 0 ? x <= start.x : x >= start.x; x += step) {
        // dx cannot be zero here, as a vertical line took the branch above. Adding 0.5 before
        // truncation rounds y to the nearest row when it is not negative: 13.75 becomes 14.25, so
        // row 14.
        const double yd = start.y + dy * (double(x) - start.x) / dx + 0.5;
        if (!std::isfinite(yd) || std::fabs(yd) > 2147483520.0) continue;
        const int32_t y = int32_t(yd);
        if (edgeAt(x, y)) return report(x, y);
    }
}
