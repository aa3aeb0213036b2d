// PIX_MAP: the interior as pixel runs and byte buffers, the soft edge, the
// distance contours and the point path, all read straight from the rows.
//
// The incremental loaders (interior runs, point path) keep their position
// in the map itself, so two maps can be loaded in turn.  Their start flag
// is the shape's window flag: the opener clears it, the first call sets it
// and starts, later calls continue, and a call after the last one is an
// error until the opener runs again.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/point_array.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

const char W_INTERIOR[] = "PIX_MAP::loadInterior( PIX_VEC_LIST *, Boolean * )";
const char W_SOFT[] = "PIX_MAP::loadInteriorWithSoftEdge( Otype, char *, const BBOX& ,                      "
                      "                              const long, const Boolean, const int )";
const char W_CONTOURS[] = "PIX_MAP::loadContours( PIX_STORE *, const BBOX& , const long, long * )";
const char W_PATH[] = "PIX_MAP::loadPointPath(POINT_ARRAY*,Boolean*)";

// A box divided by a whole factor (each coordinate times the single-
// precision reciprocal, truncated toward zero); a factor below 1 counts
// as 1, and an empty box stays as it is.
BBOX reducedBox(const BBOX &box, int32_t factor)
{
    if (box.isEmpty() || factor <= 1) return box;
    const float v = 1.0f / float(factor);
    return BBOX(int32_t(float(box.top) * v), int32_t(float(box.left) * v), int32_t(float(box.right) * v),
                int32_t(float(box.bottom) * v));
}

// A ring number as a store byte: rings past 255 read as 255.
unsigned char ringByte(int32_t level) { return static_cast<unsigned char>(level > 255 ? 255 : level); }

} // namespace

// The start flag of an incremental load is its window's flag: clear, the
// load starts over the window (divided by `reduce`) within the set bits;
// set, it goes on, unless it has finished.  FALSE when there is nothing
// (more) to load.
bool PIX_MAP::beginLoad(LOAD_STATE &state, int32_t window, int32_t reduce, int32_t code, const char *message,
                        const char *where)
{
    if (windowIdle[window]) {
        if (state.finished) {
            reportError(code, message, where);
            return false;
        }
        return true;
    }
    windowIdle[window] = TRUE;
    state.finished = FALSE;
    _updateBBox();
    if (errorPending()) return false;
    const BBOX box = sharedBox(reducedBox(sharedBox(windows[window], viewRawBBox()), reduce), viewRowBBox());
    if (box.isEmpty()) {
        state.finished = TRUE;
        return false;
    }
    state.box = box;
    state.row = box.top;
    state.bit = box.left;
    return true;
}

// ---------------------------------------------------------------------------
// Interior as pixel runs

void PIX_MAP::loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    LOAD_STATE &state = interiorLoad;
    const int32_t c = list->viewXStep() > 0 ? list->viewXStep() : 1;
    *is_complete_ptr = TRUE;
    if (!beginLoad(state, INTERIOR_WINDOW, c, ERR_PIX_MAP_INTERIOR_INIT, "loadInterior(...) has not been initialized",
                   W_INTERIOR))
        return;
    BIT_ROW_ARRAY *rows = viewBitRows();
    const BBOX rb = viewRowBBox();
    const BBOX &box = state.box;
    // The rows can have changed under a running load: it ends rather than
    // read outside them.
    if (rows == nullptr || sharedBox(box, rb) != box) {
        state.finished = TRUE;
        return;
    }
    for (; state.row <= box.bottom; ++state.row, state.bit = box.left) {
        const BIT_ROW *row = *rows->viewRow(state.row - rb.top);
        if (errorPending()) return;
        int32_t from = state.bit - rb.left;
        const int32_t to = box.right - rb.left;
        while (from <= to) {
            int32_t start = -1, length = 0;
            row->findRun(from, to, &start, &length);
            if (length <= 0) break;
            if (list->viewPixelsLeft() <= 0) {
                state.bit = rb.left + start;
                *is_complete_ptr = FALSE;
                return;
            }
            PIX_ROW *pix_row = nullptr;
            Boolean full = FALSE;
            list->addPixRow(c * (rb.left + start), c * state.row, length, &pix_row, full);
            if (errorPending()) return;
            pix_row->fillBytes(255);
            const int32_t added = pix_row->viewCount();
            if (full || added < length) {
                state.bit = rb.left + start + added;
                *is_complete_ptr = FALSE;
                if (added == length) state.bit += 1;
                return;
            }
            from = start + length + 1;
        }
    }
    state.finished = TRUE;
}

// ---------------------------------------------------------------------------
// Byte buffers

void PIX_MAP::loadInterior(Otype, char *buffer, const BBOX &box, const int &factor)
{
    CALL_GUARD guard;
    const BBOX reduced = reducedBox(box, factor);
    _updateBBox();
    if (errorPending() || viewRawBBox().isEmpty()) return;
    _fillWhereSet(255, buffer, FILL_BYTES, reduced, viewBitRows(), viewRowBBox(), viewRawBBox());
}

// Each output byte is 255 times the share of set pixels in the (w + 1) x
// (w + 1) square ending f columns right of and f rows below the pixel.  The
// square sums run as a box filter: one sum per column over the rows in the
// vertical window (rows entering add, rows leaving subtract), then a running
// sum across w + 1 column sums.  Rows set across the whole span are only
// counted.  The square of 255 (w + 1)^2 passes 32 bits for wide edges, so
// the horizontal sum is 64-bit.
void PIX_MAP::loadInteriorWithSoftEdge(Otype, char *buffer, const BBOX &box_in, const int32_t width,
                                       const Boolean one_sided, const int factor)
{
    CALL_GUARD guard;
    if (width < 0) {
        reportError(ERR_PIX_MAP_NEGATIVE, "Negative Number", W_SOFT);
        return;
    }
    if (width > PIX_MAP_MAX_COUNT) {
        reportError(ERR_PIX_MAP_TOO_LARGE, "Number Too Large", W_SOFT);
        return;
    }
    _updateBBox();
    if (errorPending() || viewRawBBox().isEmpty()) return;
    const int32_t w = factor > 1 ? width / factor : width;
    const int32_t f = one_sided ? 0 : (w + 1) / 2;
    const BBOX box = reducedBox(box_in, factor);
    if (box.isEmpty()) return;
    const int64_t out_w = int64_t(box.right) - box.left + 1, out_h = int64_t(box.bottom) - box.top + 1;
    std::memset(buffer, 0, size_t(out_w * out_h));
    std::vector<int32_t> sums;
    try {
        sums.assign(size_t(out_w + w), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_SOFT);
        return;
    }
    BIT_ROW_ARRAY *rows = viewBitRows();
    const BBOX rb = viewRowBBox();
    const int32_t span_left = box.left + f - w;  // column of sums[0]
    const int32_t span_right = box.right + f;
    // Adds (sign +1) or takes away (-1) a map row in the vertical window;
    // rows outside the rows hold nothing.
    int32_t full_rows = 0;
    auto apply = [&](int32_t y, int32_t sign) {
        if (y < rb.top || y > rb.bottom) return;
        const BIT_ROW *row = *rows->viewRow(y - rb.top);
        const int32_t from = std::max(span_left, rb.left), to = std::min(span_right, rb.right);
        if (from > to) return;
        int32_t s = -1, n = 0;
        row->findRun(from - rb.left, to - rb.left, &s, &n);
        if (from == span_left && to == span_right && n == to - from + 1) {
            full_rows += sign;
            return;
        }
        forEachRun(row, from - rb.left, to - rb.left, [&](int32_t start, int32_t length) {
            int32_t *p = sums.data() + (rb.left + start - span_left);
            for (int32_t k = 0; k < length; ++k) p[k] += sign * 255;
        });
    };
    const int64_t divisor = int64_t(w + 1) * (w + 1);
    for (int32_t y = box.top + f - w; y < box.top + f; ++y) apply(y, +1);
    for (int32_t y = box.top; y <= box.bottom && !errorPending(); ++y) {
        apply(y + f, +1);
        if (y > box.top) apply(y + f - w - 1, -1);
        const int32_t window_top = y + f - w, window_bottom = y + f;
        if (window_bottom < rb.top || window_top > rb.bottom) continue;
        unsigned char *out = reinterpret_cast<unsigned char *>(buffer) + int64_t(y - box.top) * out_w;
        if (full_rows == w + 1) {
            std::memset(out, 255, size_t(out_w));
            continue;
        }
        const int64_t full = int64_t(full_rows) * 255;
        int64_t sum = 0;
        for (int32_t k = 0; k < w; ++k) sum += sums[size_t(k)] + full;
        for (int64_t x = 0; x < out_w; ++x) {
            sum += sums[size_t(x + w)] + full;
            out[x] = static_cast<unsigned char>(sum / divisor);
            sum -= sums[size_t(x)] + full;
        }
    }
}

// ---------------------------------------------------------------------------
// Distance contours

void PIX_MAP::loadContours(PIX_STORE *store, const BBOX &box, const int32_t count, int32_t *levels)
{
    CALL_GUARD guard;
    _updateBBox();
    if (errorPending() || viewRawBBox().isEmpty()) return;
    const BBOX rb = viewRowBBox();
    const int32_t words = viewWordsPerRow();
    std::unique_ptr<BIT_ROW_ARRAY> edge(newRowArray(words, 1, nullptr, W_CONTOURS));
    if (edge == nullptr) return;
    std::unique_ptr<BIT_ROW_ARRAY> work(newRowArray(words, viewRowCount(), nullptr, W_CONTOURS));
    if (work == nullptr) return;
    BBOX working = _copyRowsInto(work.get(), rb, rb);
    for (int32_t level = 1; !errorPending(); ++level) {
        const BBOX span = sharedBox(working, rb);
        if (span.isEmpty()) {
            *levels = level - 1;
            return;
        }
        const int32_t w0 = (span.left - rb.left) / 32, w1 = (span.right - rb.left) / 32;
        for (int32_t y = span.top; y <= span.bottom && !errorPending(); ++y) {
            const int32_t r = y - rb.top;
            BIT_ROW *m = *work->viewRow(r);
            BIT_ROW *a = y > span.top ? *work->viewRow(r - 1) : nullptr;
            BIT_ROW *b = y < span.bottom ? *work->viewRow(r + 1) : nullptr;
            BIT_ROW *e = *edge->viewRow(0);
            e->clearWords(0, words);
            e->loadInnerBoundary(m, a, b, w0, w1);
            _writeLevelWhereSet(ringByte(level), store, box, edge.get(),
                                LONG_POINT(rb.left + 32 * w0, y), box);
        }
        Boolean vanished = FALSE;
        _shrinkBy(1, work.get(), rb, rb, working, &vanished);
        if (errorPending()) return;
        if (vanished || (count != 0 && level >= count)) {
            *levels = level;
            _writeLevelWhereSet(ringByte(level), store, box, work.get(), LONG_POINT(rb.left, rb.top),
                                box);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Point path

void PIX_MAP::loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_complete_ptr = TRUE;
    LOAD_STATE &state = pathLoad;
    if (!beginLoad(state, DISPLAY_WINDOW, 1, ERR_PIX_MAP_PATH_INIT, "loadPointPath(...) has not been initialized", W_PATH))
        return;
    pointPathRows(points, is_complete_ptr, state, W_PATH);
}

void PIX_MAP::pointPathRows(POINT_ARRAY *points, Boolean *is_complete_ptr, LOAD_STATE &state, const char *where)
{
    BIT_ROW_ARRAY *rows = viewBitRows();
    const BBOX rb = viewRowBBox();
    const BBOX &box = state.box;
    if (rows == nullptr || sharedBox(box, rb) != box) {
        state.finished = TRUE;
        return;
    }
    const int32_t w0 = (box.left - rb.left) / 32, w1 = (box.right - rb.left) / 32;
    if (state.scratch == nullptr || state.scratch->viewWordCount() < w1 - w0 + 1) {
        delete state.scratch;
        state.scratch = checkedNew<BIT_ROW>(where, w1 - w0 + 1, BIT_ROW::newArgs());
        if (state.scratch == nullptr) return;
    }
    BIT_ROW *edge = state.scratch;
    const int32_t last_row = viewRowCount() - 1;
    for (; state.row <= box.bottom; ++state.row, state.bit = box.left) {
        const int32_t r = state.row - rb.top;
        BIT_ROW *m = *rows->viewRow(r);
        BIT_ROW *a = r > 0 ? *rows->viewRow(r - 1) : nullptr;
        BIT_ROW *b = r < last_row ? *rows->viewRow(r + 1) : nullptr;
        if (errorPending()) return;
        edge->loadInnerBoundary(m, a, b, w0, w1);
        // Edge bit k of the scratch row is map column rb.left + 32 w0 + k.
        const int32_t origin = rb.left + 32 * w0;
        bool full = false;
        forEachRun(edge, state.bit - origin, box.right - origin, [&](int32_t s, int32_t n) {
            for (int32_t k = 0; k < n && !full; ++k) {
                Boolean ok = FALSE;
                points->append(LONG_POINT(origin + s + k, state.row), ok);
                if (!ok) {
                    full = true;
                    state.bit = origin + s + k;
                }
            }
        });
        if (full) {
            *is_complete_ptr = FALSE;
            return;
        }
    }
    state.finished = TRUE;
}

// ---------------------------------------------------------------------------
// Rubber band: the outline at the band's zoom, as separate dots

namespace {

const char W_BAND[] = "PIX_MAP::loadRubberBand( POINT_ARRAY *, Boolean *, Boolean * )";

} // namespace

// The dots of one display row band: rows of the map (one, or e combined
// when reduced) turned into display points, left to right.
void PIX_MAP::bandRowPoints(int32_t y, std::vector<LONG_POINT> &out)
{
    out.clear();
    BIT_ROW_ARRAY *rows = viewBitRows();
    const BBOX rb = viewRowBBox();
    const BBOX &box = bandLoad.box;
    const int32_t e = bandFactor, words = viewWordsPerRow(), last_row = viewRowCount() - 1;
    const auto isSetAt = [&](int32_t x, int32_t yy) {
        return yy >= rb.top && yy <= rb.bottom && x >= rb.left && x <= rb.right &&
               (*rows->viewRow(yy - rb.top))->testBit(x - rb.left) != 0;
    };
    if (bandMode == BAND_REDUCED) {
        // e map rows from y ORed into one, with the combined rows above and
        // below as its neighbours.
        std::vector<std::unique_ptr<BIT_ROW>> combined;
        for (int k = 0; k < 4; ++k) combined.emplace_back(checkedNew<BIT_ROW>(W_BAND, words, BIT_ROW::newArgs()));
        if (errorPending()) return;
        for (int k = 0; k < 3; ++k) {
            const int32_t from = y + (k - 1) * e;
            for (int32_t yy = std::max(from, rb.top); yy < from + e && yy <= rb.bottom; ++yy)
                combined[size_t(k)]->orWords(*rows->viewRow(yy - rb.top), 0, 0, words);
        }
        BIT_ROW *edge = combined[3].get();
        edge->loadInnerBoundary(combined[1].get(), combined[0].get(), combined[2].get(), 0, words - 1);
        for (int32_t g = box.left - box.left % e; g <= box.right; g += e) {
            const int32_t from = std::max(g, box.left) - rb.left, to = std::min(g + e - 1, box.right) - rb.left;
            if (from > to || from < 0) continue;
            if (edge->anyBitSet(from, to - from + 1)) out.push_back(LONG_POINT(g / e, y / e));
        }
        return;
    }
    const int32_t r = y - rb.top;
    BIT_ROW *m = *rows->viewRow(r);
    BIT_ROW *a = r > 0 ? *rows->viewRow(r - 1) : nullptr;
    BIT_ROW *b = r < last_row ? *rows->viewRow(r + 1) : nullptr;
    std::unique_ptr<BIT_ROW> edge(checkedNew<BIT_ROW>(W_BAND, words, BIT_ROW::newArgs()));
    if (edge == nullptr) return;
    edge->loadInnerBoundary(m, a, b, 0, words - 1);
    const BBOX &clip = windows[RBAND_WINDOW];
    forEachRun(edge.get(), box.left - rb.left, box.right - rb.left, [&](int32_t s, int32_t n) {
        for (int32_t k = 0; k < n; ++k) {
            const int32_t x = rb.left + s + k;
            if (bandMode == BAND_ONE_TO_ONE) {
                out.push_back(LONG_POINT(x, y));
                continue;
            }
            // An e x e block per pixel; each open side, cut to the window.
            const int32_t bx = e * x, by = e * y;
            const auto put = [&](int32_t px, int32_t py) {
                if (px >= clip.left && px <= clip.right && py >= clip.top && py <= clip.bottom)
                    out.push_back(LONG_POINT(px, py));
            };
            if (!isSetAt(x, y - 1))
                for (int32_t i = 0; i < e; ++i) put(bx + i, by);
            if (!isSetAt(x, y + 1))
                for (int32_t i = 0; i < e; ++i) put(bx + i, by + e - 1);
            if (!isSetAt(x - 1, y))
                for (int32_t i = 0; i < e; ++i) put(bx, by + i);
            if (!isSetAt(x + 1, y))
                for (int32_t i = 0; i < e; ++i) put(bx + e - 1, by + i);
        }
    });
}

void PIX_MAP::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_interconnected_ptr = FALSE;
    *is_complete_ptr = TRUE;
    const BBOX window = windows[RBAND_WINDOW];
    if (window.isEmpty()) return;
    LOAD_STATE &state = bandLoad;
    if (windowIdle[RBAND_WINDOW]) {
        if (state.finished) {
            reportError(ERR_PIX_MAP_BAND_INIT, "loadRubberBand...) has not been initialized", W_BAND);
            return;
        }
    } else {
        // The zoom picks the mode and turns the window into map pixels.
        const float z = std::isfinite(rbandScale) && rbandScale > 0 ? rbandScale : 1.0f;
        BBOX box = window;
        bandMode = BAND_ONE_TO_ONE;
        bandFactor = 1;
        if (z >= 2.0f) {
            bandFactor = z < 65536.0f ? int32_t(z) : 65536;
            bandMode = BAND_ENLARGED;
            box = BBOX(box.top / bandFactor, box.left / bandFactor, box.right / bandFactor, box.bottom / bandFactor);
        } else if (z < 1.0f) {
            const float inverse = 1.0f / z + 0.25f;
            bandFactor = inverse < 65536.0f ? int32_t(inverse) : 65536;
            if (bandFactor > 1) {
                bandMode = BAND_REDUCED;
                const int64_t e = bandFactor;
                const auto clamp32 = [](int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
                box = BBOX(clamp32(e * box.top), clamp32(e * box.left), clamp32(e * (int64_t(box.right) + 1) - 1),
                           clamp32(e * (int64_t(box.bottom) + 1) - 1));
            }
        }
        windowIdle[RBAND_WINDOW] = TRUE;
        state.finished = FALSE;
        _updateBBox();
        if (errorPending()) return;
        box = sharedBox(sharedBox(box, viewRawBBox()), viewRowBBox());
        if (box.isEmpty()) {
            state.finished = TRUE;
            return;
        }
        state.box = box;
        state.row = bandMode == BAND_REDUCED ? box.top - box.top % bandFactor : box.top;
        state.bit = 0;  // the index of the next dot of the row
    }
    if (viewBitRows() == nullptr) {
        state.finished = TRUE;
        return;
    }
    const int32_t step = bandMode == BAND_REDUCED ? bandFactor : 1;
    std::vector<LONG_POINT> dots;
    for (; state.row <= state.box.bottom; state.row += step, state.bit = 0) {
        bandRowPoints(state.row, dots);
        if (errorPending()) return;
        for (; state.bit < int32_t(dots.size()); ++state.bit) {
            Boolean ok = FALSE;
            points->append(dots[size_t(state.bit)], ok);
            if (!ok) {
                *is_complete_ptr = FALSE;
                return;
            }
        }
    }
    state.finished = TRUE;
}
