// PIX_MAP::growContig: grows a map over the 4-connected pixels of a store
// that a filter accepts, starting from the bits already set.
//
// The grow works tile by tile inside a region of whole tiles that starts
// around the seeds and grows by a tile at any side the mask reaches.  In a
// tile, rows are scanned again and again until a scan adds nothing: the
// candidates of a row are the clear pixels with a set 4-neighbour, formed a
// word at a time, cut to the tile's columns, to the limit mask and to the
// pixels the filter has refused before; only those go to the filter.  A
// pixel it accepts is set at once, one it refuses is remembered as refused
// for the rest of the grow, so that every pixel is tested once however
// often the scans come back to its tile.
// Growth that reaches back into a tile scanned earlier in the pass (its top
// row, its left column) repeats the pass.  The stored bits are in the
// store's coordinates (1/s of the picture for a store at scale s).
#include <memory>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "masks/filter.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

const char W_GROW[] = "PIX_MAP::growContig( PIX_STORE *, FILTER *, GEOM_COMP *, Boolean * )";

constexpr uint32_t LIMIT_BUCKET_PIXELS = 16384;

// Floor division for any sign of the numerator (the divisor is positive).
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

BBOX scaledDown(const BBOX &box, int32_t s)
{
    if (box.isEmpty() || s <= 1) return box;
    return BBOX(int32_t(floorDiv(box.top, s)), int32_t(floorDiv(box.left, s)), int32_t(floorDiv(box.right, s)),
                int32_t(floorDiv(box.bottom, s)));
}

BBOX scaledUp(const BBOX &box, int32_t s)
{
    if (box.isEmpty() || s <= 1) return box;
    return BBOX(int32_t(int64_t(box.top) * s), int32_t(int64_t(box.left) * s), int32_t(int64_t(box.right) * s),
                int32_t(int64_t(box.bottom) * s));
}

// The limit shape's interior in mask coordinates: bit 0 of every row is
// column `origin`, row 0 is the work box's top.
std::unique_ptr<BIT_ROW_ARRAY> loadLimit(GEOM_COMP *limit, const BBOX &work, int32_t origin, int32_t s)
{
    const int32_t words = int32_t((int64_t(work.right) - origin) / 32 + 1);
    const int32_t rows = work.bottom - work.top + 1;
    std::unique_ptr<BIT_ROW_ARRAY> mask(newRowArray(words, rows, nullptr, W_GROW));
    if (mask == nullptr) return nullptr;
    std::unique_ptr<PIX_VEC_LIST> list(checkedNew<PIX_VEC_LIST>(W_GROW, LIMIT_BUCKET_PIXELS, Otype(OTYPE_MASK)));
    if (list == nullptr) return nullptr;
    list->setXStep(s);
    const BBOX mask_box(work.top, origin, int32_t(int64_t(origin) + 32 * int64_t(words) - 1), work.bottom);
    limit->initForLoadInterior(s);
    limit->setInteriorBBox(scaledUp(work, s));
    Boolean complete = FALSE;
    while (!complete && !errorPending()) {
        list->empty();
        limit->loadInterior(list.get(), &complete);
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found && !errorPending(); list->viewNextVec(&vec, &found)) {
            const int32_t row = int32_t(floorDiv(vec->viewY(), s)) - work.top;
            const int32_t bit = int32_t(floorDiv(vec->viewX(), s)) - origin;
            switch (vec->viewKind()) {
            case PIX_VEC::SINGLE_PIXEL:
            case PIX_VEC::OWNED_PIXEL:
                writeRun(mask.get(), mask_box, row, bit, 1, true);
                break;
            case PIX_VEC::ROW:
            case PIX_VEC::OWNED_ROW:
                writeRun(mask.get(), mask_box, row, bit, vec->viewCount(), true);
                break;
            case PIX_VEC::COLUMN:
            case PIX_VEC::OWNED_COLUMN:
                for (int32_t i = 0; i < vec->viewCount(); ++i) writeRun(mask.get(), mask_box, row + i, bit, 1, true);
                break;
            default:
                reportError(ERR_PIX_MAP_BAD_VEC, "Bad pix vec type", W_GROW);
                break;
            }
        }
    }
    if (errorPending()) return nullptr;
    return mask;
}

} // namespace

void PIX_MAP::growContig(PIX_STORE *pix_store, FILTER *filter, GEOM_COMP *limit_shape, Boolean *is_valid_grow)
{
    CALL_GUARD guard;
    Boolean valid = FALSE;
    if (is_valid_grow != nullptr) *is_valid_grow = FALSE;
    _updateBBox();
    if (errorPending()) return;
    const int32_t s = std::max(pix_store->scaleFactor(), 1);
    BBOX store_box;
    pix_store->viewBBox(store_box);
    BBOX work = scaledDown(store_box, s);
    std::unique_ptr<BIT_ROW_ARRAY> limit;
    int32_t origin = 0;
    if (limit_shape != nullptr) {
        if (!limit_shape->isClosed()) {
            reportError(ERR_PIX_MAP_NOT_CLOSED, "Please define a closed boundary for this operation", W_GROW);
            return;
        }
        BBOX limit_box;
        limit_shape->viewBBox(limit_box);
        if (errorPending()) return;
        work = scaledDown(intersectBox(limit_box, store_box), s);
    }
    BBOX box = viewRawBBox();
    // No seeds, or nowhere to grow: nothing to test.
    if (work.isEmpty() || box.isEmpty()) return;
    // The rows must already be laid out for the limit's word alignment.
    _expandToInclude(box);
    if (errorPending()) return;
    // The limit and the refused pixels are laid out on the rows' word grid,
    // from the work box's top row.
    const int64_t rb_left = viewRowBBox().left;
    origin = int32_t(work.left - (((int64_t(work.left) - rb_left) % 32) + 32) % 32);
    if (limit_shape != nullptr) {
        limit = loadLimit(limit_shape, work, origin, s);
        NESTED_LEVEL end_load;
        limit_shape->endLoadInterior();
    }
    if (errorPending()) return;
    std::unique_ptr<BIT_ROW_ARRAY> refused(
        newRowArray(int32_t((int64_t(work.right) - origin) / 32 + 1), work.bottom - work.top + 1, nullptr, W_GROW));
    if (refused == nullptr) return;

    uint32_t tw = 0, th = 0;
    pix_store->viewTileSize(&tw, &th);
    if (tw == 0 || th == 0) return;
    const int32_t cand_words = int32_t(((tw - 2) >> 5) + 2);
    std::unique_ptr<BIT_ROW> candidates(checkedNew<BIT_ROW>(W_GROW, cand_words, BIT_ROW::newArgs()));
    if (candidates == nullptr) return;
    std::unique_ptr<BIT_ROW> tested(checkedNew<BIT_ROW>(W_GROW, cand_words, BIT_ROW::newArgs()));
    if (tested == nullptr) return;

    // The tiles around the seeds, by signed floor division.
    const int64_t TW = tw, TH = th;
    BBOX region(int32_t(TH * floorDiv(int64_t(box.top) - 1, TH)), int32_t(TW * floorDiv(int64_t(box.left) - 1, TW)),
                int32_t(TW * (floorDiv(int64_t(box.right) + 1, TW) + 1) - 1),
                int32_t(TH * (floorDiv(int64_t(box.bottom) + 1, TH) + 1) - 1));
    BIT_ROW *cand = candidates.get();
    for (;;) {
        region = intersectBox(region, work);
        if (region.isEmpty() || errorPending()) break;
        _expandToInclude(region);
        if (errorPending()) break;
        BIT_ROW_ARRAY *rows = viewBitRows();
        const BBOX rb = viewRowBBox();
        const int32_t last_map_row = viewRowCount() - 1;
        int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
        pix_store->viewTileRange(scaledUp(region, s), &first_row, &first_col, &last_row, &last_col);
        bool grew_back = true;
        while (grew_back && !errorPending()) {
            grew_back = false;
            for (int32_t tr = first_row; tr <= last_row && !errorPending(); ++tr) {
                for (int32_t tc = first_col; tc <= last_col && !errorPending(); ++tc) {
                    BBOX tile_box;
                    pix_store->viewTileBBox(tr, tc, tile_box);
                    tile_box = scaledDown(tile_box, s);
                    const BBOX u = intersectBox(tile_box, region);
                    if (u.isEmpty()) continue;
                    TILE *tile = nullptr;
                    const int32_t w0 = (u.left - rb.left) / 32, w1 = (u.right - rb.left) / 32;
                    const int32_t nw = w1 - w0 + 1;
                    const int32_t x0 = rb.left + 32 * w0;
                    const int32_t first_off = u.left - x0, last_off = u.right - (rb.left + 32 * w1);
                    const int32_t limit_word = (x0 - origin) / 32;
                    // Scans go down and up in turn: growth follows each scan
                    // to its end, so a fill that climbs through the tile
                    // needs a few scans, not one per row.
                    bool changed = true;
                    for (int32_t scan = 0; changed && !errorPending(); ++scan) {
                        changed = false;
                        const int32_t y_from = std::max(u.top, box.top - 1), y_to = std::min(u.bottom, box.bottom + 1);
                        const int32_t step = scan % 2 == 0 ? 1 : -1;
                        for (int32_t y = step > 0 ? y_from : y_to; y >= y_from && y <= y_to && !errorPending(); y += step) {
                            const int32_t r = y - rb.top;
                            BIT_ROW *m = *rows->viewRow(r);
                            BIT_ROW *a = r > 0 ? *rows->viewRow(r - 1) : nullptr;
                            BIT_ROW *b = r < last_map_row ? *rows->viewRow(r + 1) : nullptr;
                            cand->loadOuterRing4(m, a, b, w0, w1);
                            cand->andWord(0, BIT_ROW::fromMask[first_off]);
                            cand->andWord(nw - 1, ~BIT_ROW::fromMask[last_off + 1]);
                            if (limit != nullptr) cand->andWords(*limit->viewRow(y - work.top), limit_word, 0, nw);
                            BIT_ROW *no = *refused->viewRow(y - work.top);
                            cand->andNotWords(no, limit_word, 0, nw);
                            if (cand->wordsClear(0, nw)) continue;
                            tested->copyWords(cand, 0, 0, nw);
                            if (tile == nullptr) {
                                pix_store->viewTile(tr, tc, &tile);
                                if (errorPending()) break;
                            }
                            filter->filterRow(cand, tile, x0, y, first_off, u.right - x0);
                            if (errorPending()) break;
                            valid = TRUE;
                            tested->andNotWords(cand, 0, 0, nw);
                            no->orWords(tested.get(), 0, limit_word, nw);
                            int32_t first = -1, last = -1;
                            cand->viewExtent(nw, &first, &last);
                            if (first < 0) continue;
                            (*rows->viewRow(r))->orWords(cand, 0, w0, nw);
                            box = unionBox(box, BBOX(y, x0 + first, x0 + last, y));
                            changed = true;
                            if ((y == u.top && tr != first_row) || (x0 + first == u.left && tc != first_col))
                                grew_back = true;
                        }
                    }
                    if (tile != nullptr) {
                        NESTED_LEVEL release;
                        pix_store->releaseTile(tile);
                    }
                }
            }
        }
        if (errorPending()) break;
        bool grew = false;
        if (region.top >= box.top && region.top > work.top) region.top -= int32_t(th), grew = true;
        if (region.left >= box.left && region.left > work.left) region.left -= int32_t(tw), grew = true;
        if (box.right >= region.right && region.right < work.right) region.right += int32_t(tw), grew = true;
        if (box.bottom >= region.bottom && region.bottom < work.bottom) region.bottom += int32_t(th), grew = true;
        if (!grew) break;
    }
    if (is_valid_grow != nullptr) *is_valid_grow = valid;
    // The bits stay in the store's coordinates; the box is the picture's.
    writeBox(pix_map_body::BBOX_AT, scaledUp(box, s));
}
