// How a brush walks a stroke: the spacing becomes the shape's point
// interval, the shape's points come in batches of up to 4096 through its
// point-path reader (with their opacities when the stroke carries them),
// the tip is stamped at each point (moved by the scatter, weakened by the
// fade, clipped to the region of interest) and each plop's rows go into
// the caller's run list.  A full bucket ends the call; the next call
// resumes at the same row and column, so no plop is lost or repeated.
//
// The walk's state is process-wide: one stroke is interpreted at a time.
// Tips of at most one tile are read straight from that tile, held for the
// whole stroke; larger tips are read one tile row at a time, as many tiles
// across as the tip needs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/random_generator.h"
#include "geometry/brushes/brush.h"
#include "geometry/geom_comp.h"
#include "geometry/opacity_array.h"
#include "geometry/point_array.h"
#include "geometry/point_path_reader.h"
#include "kernels/coverage_spread.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

const char W_WALK_INTERPRET[] = "BRUSH::interpretGeom(PIX_VEC_LIST*, Boolean*, Boolean)";
const char W_WALK_INIT[] = "BRUSH::initForInterpreting( long )";
constexpr int32_t BATCH_POINTS = 4096;
constexpr double MIN_COSINE = 0.8191520442889918; // cos(0.6108652), 35 degrees
// The largest tip copied into one block of rows for a stroke (the tiles it
// comes from stay in memory meanwhile); a larger one is gathered row by
// row from its tiles.
constexpr size_t MOST_COPIED_TIP_BYTES = size_t(16) << 20;
// A copy kept from one stroke to the next when no larger than this.
constexpr size_t KEPT_TIP_COPY_BYTES = size_t(1) << 20;

struct WALK {
    BBOX roi;
    LONG_POINT current;
    POINT_ARRAY *points = nullptr;
    OPACITY_ARRAY *opacities = nullptr;
    BBOX plop, clipped;
    int32_t resumeRow = 0, resumeCol = 0;
    Boolean started = FALSE, finished = FALSE, walking = FALSE, clippedValid = FALSE, readerExhausted = FALSE;
    Boolean withOpacities = FALSE;
    // Whether the batch in hand is the stroke's first, which a walk
    // started again over a new region of interest begins from.
    Boolean firstBatch = FALSE;
    // The shape's display window now (the region of interest grown by the
    // tip) and the one the batches in hand were read through: the shape
    // hands out only the points inside its window, so a batch read through
    // another window may lack points of this one.
    BBOX shapeWindow, readWindow;
    int32_t index = 0;
    // Points handed out by the reader so far, and the ordinal of the
    // batch's first point.
    int32_t loaded = 0;
    int32_t batchFirstOrdinal = 0;

    WALK()
    {
        roi.makeEmpty();
        plop.makeEmpty();
        clipped.makeEmpty();
        shapeWindow.makeEmpty();
        readWindow.makeEmpty();
    }
};

WALK &walk()
{
    static WALK w;
    return w;
}

// The batches, made once.
bool ensureBatches(const char *where)
{
    WALK &w = walk();
    if (w.points == nullptr) {
        w.points = new (std::nothrow) POINT_ARRAY(BATCH_POINTS, POINT_ARRAY::newArgs());
        if (w.points == nullptr) {
            reportOutOfMemory(where);
            return false;
        }
    }
    if (w.opacities == nullptr) {
        w.opacities = new (std::nothrow) OPACITY_ARRAY(BATCH_POINTS, OPACITY_ARRAY::newArgs());
        if (w.opacities == nullptr) {
            reportOutOfMemory(where);
            return false;
        }
    }
    return !errorPending();
}

int32_t divideToward0(int32_t v, int32_t d) { return d > 1 ? v / d : v; }

// Whether every point of `inner` lies in `outer` (an empty inner does).
bool windowHolds(const BBOX &outer, const BBOX &inner)
{
    if (inner.isEmpty())
        return true;
    return !outer.isEmpty() && outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// One step of the fade: 255 - fade^2 / 10000 of the opacity.
int32_t fadeStep(int32_t opacity, int32_t fade)
{
    const uint32_t keep = 10000u - uint32_t(fade) * uint32_t(fade);
    return int32_t(keep * uint32_t(opacity) / 10000u);
}

} // namespace

// ---------------------------------------------------------------------------
// The shape and its reader

void BRUSH::setShape(GEOM_COMP *s)
{
    const bool changed = s != shape;
    GEOM_INTERP::setShape(s);
    if (changed)
        _resetPointPath();
}

void BRUSH::_resetPointPath()
{
    CALL_GUARD guard;
    delete reader;
    reader = nullptr;
    if (shape != nullptr) {
        reader = shape->newDisplayCursor();
        if (reader == nullptr) {
            reportOutOfMemory("BRUSH::_resetPointPath( )");
            return;
        }
    }
    if (!ensureBatches("BRUSH::_resetPointPath( )"))
        return;
    walk().points->empty();
    walk().opacities->empty();
    walk().index = 0;
}

// ---------------------------------------------------------------------------
// Boxes

void BRUSH::growByTip(BBOX &box) const
{
    if (box.isEmpty())
        return;
    const int64_t W = int64_t(zoomFactor) * getLong(brush_body::WIDTH);
    const int64_t H = int64_t(zoomFactor) * getLong(brush_body::HEIGHT);
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    if (!(getLong(brush_body::WIDTH) == 1 && getLong(brush_body::HEIGHT) == 1)) {
        box.top = clamp32(int64_t(box.top) - H / 2);
        box.left = clamp32(int64_t(box.left) - W / 2);
        box.right = clamp32(int64_t(box.right) + (W - 1) - W / 2);
        box.bottom = clamp32(int64_t(box.bottom) + (H - 1) - H / 2);
    }
    if (viewScatter() != 0) {
        const int64_t margin = std::min(W, H) * viewScatter() / 100 + 1;
        box.top = clamp32(box.top - margin);
        box.left = clamp32(box.left - margin);
        box.right = clamp32(box.right + margin);
        box.bottom = clamp32(box.bottom + margin);
    }
}

void BRUSH::viewOpBBox(BBOX &op_bbox)
{
    CALL_GUARD guard;
    op_bbox.makeEmpty();
    if (shape == nullptr)
        return;
    shape->viewBBox(op_bbox);
    growByTip(op_bbox);
}

void BRUSH::viewAffectedBBox(const LONG_POINT &point, BBOX &box) const
{
    box = BBOX(point.y, point.x, point.x, point.y);
    growByTip(box);
}

void BRUSH::setROI(const BBOX &roi)
{
    CALL_GUARD guard;
    WALK &w = walk();
    if (roi.isEmpty()) {
        w.roi.makeEmpty();
    } else {
        const float k = 1.0f / float(std::max(1, zoomFactor));
        w.roi = BBOX(int32_t(float(roi.top) * k), int32_t(float(roi.left) * k), int32_t(float(roi.right) * k),
                     int32_t(float(roi.bottom) * k));
    }
    w.started = FALSE;
    if (shape != nullptr) {
        BBOX grown = roi;
        growByTip(grown);
        shape->setDisplayBBox(grown);
        w.shapeWindow = grown;
    }
}

// ---------------------------------------------------------------------------
// Preparing a stroke

void BRUSH::initForInterpreting(int32_t zoom)
{
    CALL_GUARD guard;
    WALK &w = walk();
    zoomFactor = zoom < 1 ? 1 : zoom;
    computeAlphas();
    if (errorPending() || !ensureBatches(W_WALK_INIT))
        return;
    const LONG_POINT hot = viewHotSpot();
    const double dx = double(getLong(brush_body::WIDTH)) - hot.x, dy = double(getLong(brush_body::HEIGHT)) - hot.y;
    const int32_t spacing = 100 - viewFrequencyPercent();
    if (shape != nullptr) {
        // The stroke's knots stay as they are until endInterpreting.
        shape->holdKnots(TRUE);
        // A walk needs a step: a zero interval would never leave its point.
        const double interval = std::sqrt(dx * dx + dy * dy) * spacing * 0.01;
        shape->setFrequency(float(interval < 1.0 && interval >= 0.0 ? 1.0 : interval));
        if (errorPending())
            return;
        float r = viewTipRoundness();
        if (r == 0.0f)
            r = 1.0f;
        const float a = viewTipAngle();
        float nw = getFloat(brush_body::NOMINAL_WIDTH), nh = getFloat(brush_body::NOMINAL_HEIGHT);
        if (nw == 0.0f)
            nw = float(getLong(brush_body::WIDTH));
        if (nh == 0.0f)
            nh = float(getLong(brush_body::HEIGHT));
        double turn = std::fabs(double(a)) * 0.017453292519943295;
        const double quarter = 0.7853981633974483;
        if (turn >= quarter && turn < 2 * quarter)
            turn = 2 * quarter - turn;
        else if (turn >= 2 * quarter && turn < 3 * quarter)
            turn -= 2 * quarter;
        else if (turn >= 3 * quarter)
            turn = 4 * quarter - turn;
        const double c = std::max(std::cos(turn), MIN_COSINE);
        const double m = double(zoomFactor) * std::max(nw, nh);
        const double g = viewBaseSize();
        const double q = std::fabs(m / c - g) > 1.0 && g != 0.0 ? (m / c - 1.0) / g : 1.0;
        const double L = std::max(1.0, g * spacing * 1.4142135623730951 * q * 0.01);
        shape->setBrushShape(float(L), r, a);
        if (errorPending())
            return;
    }
    scatterPixels = scatterFor(getLong(brush_body::WIDTH), getLong(brush_body::HEIGHT));
    BBOX box;
    box.makeEmpty();
    if (shape != nullptr)
        shape->viewBBox(box);
    setROI(box);
    if (errorPending())
        return;
    w.started = FALSE;
    w.finished = FALSE;
    w.points->empty();
    w.opacities->empty();
    w.index = 0;
    w.loaded = 0;
    batchPosition = batchOrdinal = 0;
    w.withOpacities = shape != nullptr && shape->_freehandFlag107() ? TRUE : FALSE;
    w.readerExhausted = TRUE;
    w.firstBatch = TRUE;
    if (reader != nullptr) {
        reader->reset();
        reader->loadNext(w.points, w.withOpacities ? w.opacities : nullptr);
        if (errorPending())
            return;
        w.loaded = w.points->viewUsedCount();
        w.readerExhausted = reader->isComplete();
        w.readWindow = w.shapeWindow;
    }
    // The tip's measured size; a tip of one tile stays viewed all stroke.
    PIX_STORE *store = viewAlphaStore();
    measuredWidth = measuredHeight = 0;
    tipRows = nullptr;
    tipStride = 0;
    tipOriginX = tipOriginY = 0;
    if (store != nullptr) {
        BBOX tip;
        store->viewBBox(tip);
        if (!tip.isEmpty()) {
            measuredWidth = tip.right - tip.left + 1;
            measuredHeight = tip.bottom - tip.top + 1;
        }
    }
    if (store != nullptr && measuredWidth > 0 && measuredWidth <= BRUSH_TILE_SIDE && measuredHeight <= BRUSH_TILE_SIDE) {
        store->open(FALSE);
        if (!errorPending())
            store->viewTile(0, 0, &cachedTile);
        if (!errorPending() && cachedTile != nullptr) {
            // The held tile's bytes stay where they are until the stroke
            // lets it go.
            TILE_LAYOUT layout{};
            cachedTile->viewLayout(&layout);
            if (layout.data != nullptr) {
                tipRows = layout.data;
                tipStride = layout.row_bytes;
                tipOriginX = layout.origin_x;
                tipOriginY = layout.origin_y;
            }
        }
    } else if (store != nullptr && measuredWidth > 0 && measuredHeight > 0) {
        holdTipTiles(store);
        if (!errorPending())
            copyTipRows();
    }
    if (!errorPending() && tipRows == nullptr && measuredWidth > 0) {
        try {
            gatherRow.resize(size_t(measuredWidth));
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_WALK_INIT);
        }
    }
}

void BRUSH::copyTipRows()
{
    if (tipTiles.empty() || tipTilesAcross <= 0 || measuredWidth <= 0 || measuredHeight <= 0)
        return;
    const size_t bytes = size_t(measuredWidth) * size_t(measuredHeight);
    if (bytes > MOST_COPIED_TIP_BYTES)
        return;
    try {
        tipCopy.resize(bytes);
    } catch (const std::bad_alloc &) {
        // The rows are gathered from the tiles instead.
        return;
    }
    // Every tip pixel from the tile holding it (the tiles do not overlap);
    // a tip pixel no tile holds leaves the copy unused.
    size_t copied = 0;
    const size_t down = tipTiles.size() / size_t(tipTilesAcross);
    for (size_t r = 0; r < down; ++r)
        for (int32_t c = 0; c < tipTilesAcross; ++c) {
            TILE *t = tipTiles[r * size_t(tipTilesAcross) + size_t(c)];
            if (t == nullptr)
                return;
            TILE_LAYOUT layout{};
            t->viewLayout(&layout);
            if (layout.data == nullptr)
                return;
            const int32_t x0 = std::max(0, layout.origin_x), x1 = std::min(measuredWidth - 1, layout.origin_x + layout.width - 1);
            const int32_t y0 = std::max(0, layout.origin_y), y1 = std::min(measuredHeight - 1, layout.origin_y + layout.height - 1);
            for (int32_t y = y0; y <= y1 && x0 <= x1; ++y, copied += size_t(x1 - x0 + 1))
                std::memcpy(tipCopy.data() + size_t(y) * size_t(measuredWidth) + size_t(x0),
                            layout.data + ptrdiff_t(y - layout.origin_y) * layout.row_bytes + (x0 - layout.origin_x),
                            size_t(x1 - x0 + 1));
        }
    if (copied != bytes)
        return;
    tipRows = tipCopy.data();
    tipStride = measuredWidth;
    tipOriginX = tipOriginY = 0;
}

// A larger tip is read from all its tiles for every plop: they are viewed
// once for the stroke, so that no plop fetches (and a file-kept store
// loads) a tile again.
void BRUSH::holdTipTiles(PIX_STORE *store)
{
    releaseTipTiles(store);
    uint32_t down = 0, across = 0;
    store->viewTileCounts(&down, &across);
    if (errorPending() || down == 0 || across == 0)
        return;
    store->open(FALSE);
    if (errorPending())
        return;
    tipTilesAcross = int32_t(across);
    tipTiles.assign(size_t(down) * across, nullptr);
    for (uint32_t r = 0; r < down && !errorPending(); ++r)
        for (uint32_t c = 0; c < across && !errorPending(); ++c)
            store->viewTile(int32_t(r), int32_t(c), &tipTiles[size_t(r) * across + c]);
}

void BRUSH::releaseTipTiles(PIX_STORE *store)
{
    if (tipTiles.empty())
        return;
    NESTED_LEVEL cleanup;
    if (store != nullptr) {
        for (TILE *t : tipTiles)
            if (t != nullptr)
                store->releaseTile(t);
        store->close(FALSE);
    }
    tipTiles.clear();
    tipTilesAcross = 0;
}

void BRUSH::endInterpreting()
{
    CALL_GUARD guard;
    WALK &w = walk();
    w.started = TRUE;
    // An abandoned walk cannot be resumed once its tip is let go.
    w.finished = TRUE;
    w.walking = FALSE;
    if (reader != nullptr)
        reader->reset();
    if (shape != nullptr)
        shape->holdKnots(FALSE);
    if (cachedTile != nullptr) {
        NESTED_LEVEL cleanup;
        PIX_STORE *store = viewAlphaStore();
        if (store != nullptr) {
            store->releaseTile(cachedTile);
            store->close(FALSE);
        }
        cachedTile = nullptr;
    }
    releaseTipTiles(viewAlphaStore());
    tipRows = nullptr;
    if (tipCopy.size() > KEPT_TIP_COPY_BYTES)
        std::vector<unsigned char>().swap(tipCopy);
    releaseAlphas();
}

// ---------------------------------------------------------------------------
// Queries of the walk

void BRUSH::viewCurrBrushPoint(LONG_POINT &point) { point = walk().current; }

int32_t BRUSH::_brushQuery25() { return walk().opacities != nullptr ? walk().opacities->viewUsedCount() : 0; }

// The batch holds the opacities of its own points, one beside each: the
// entry of the point that carries the ordinal (the current point's, or else
// the first in the batch); an ordinal no point of the batch carries reads
// as full.
void BRUSH::viewOpacityAt(int16_t &value, Ordinal ord)
{
    WALK &w = walk();
    value = 255;
    if (w.opacities == nullptr || w.points == nullptr)
        return;
    const int32_t count = std::min(w.opacities->viewUsedCount(), w.points->viewUsedCount());
    const auto carries = [ord](const LONG_POINT &p) { return int64_t(uint16_t(p.tag)) == int64_t(ord); };
    int32_t at = w.index - 1;
    if (at < 0 || at >= count || !carries(w.current))
        for (at = 0; at < count && !carries(w.points->viewPoint(at)); ++at) {
        }
    if (at < count)
        w.opacities->viewValue(value, at);
}

void BRUSH::_viewValue9(int32_t &count)
{
    count = shape != nullptr ? shape->viewKnotCount() : 0;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        count = 0;
    }
}

int32_t BRUSH::viewNumPlops()
{
    WALK &w = walk();
    const int32_t n = w.points != nullptr ? w.points->viewUsedCount() : 0;
    if (n == 0)
        return 0;
    return int32_t(int64_t(batchPosition) +
                   int64_t(w.loaded - batchPosition) * (int64_t(w.current.tag) - batchOrdinal) / n);
}

// ---------------------------------------------------------------------------
// The walk

namespace {

// A point's ordinal along the stroke: its tag, read as the 16 bits it has.
int32_t ordinalOf(const LONG_POINT &p) { return int32_t(uint16_t(p.tag)); }

// The fade opacity at an ordinal: one step for every third point.
int32_t fadeAt(int32_t ordinal, int32_t fade)
{
    int32_t opacity = 255;
    if (fade <= 0)
        return opacity;
    for (int32_t i = ordinal / 3; i > 0 && opacity > 0; --i)
        opacity = fadeStep(opacity, fade);
    return opacity;
}

// The fade opacity at `ordinal`, carried on from `opacity` at `from`: one
// step for every multiple of 3 passed.  A window hands out only the points
// inside it, so the ordinals of consecutive points may leave gaps.
int32_t fadeOn(int32_t opacity, int32_t from, int32_t ordinal, int32_t fade)
{
    if (fade <= 0)
        return opacity;
    if (ordinal < from)
        return fadeAt(ordinal, fade);
    for (int32_t i = ordinal / 3 - from / 3; i > 0 && opacity > 0; --i)
        opacity = fadeStep(opacity, fade);
    return opacity;
}

} // namespace

// The plop box of the current point, moved by the scatter and clipped.
static void makePlop(BRUSH *brush, int32_t mw, int32_t mh, int32_t scatter, TILE *cached)
{
    WALK &w = walk();
    const LONG_POINT &p = w.current;
    BBOX box(p.y - mh / 2, p.x - mw / 2, 0, 0);
    box.right = box.left + mw - 1;
    box.bottom = box.top + mh - 1;
    if (mw <= 0 || mh <= 0)
        box.makeEmpty();
    if (scatter != 0 && !box.isEmpty()) {
        const int32_t s = int32_t(int64_t(scatter) * std::min(mw, mh) / 100);
        // Seeded by the ordinal: a stroke scatters alike whenever it runs.
        uint32_t state = uint32_t(int32_t(p.tag));
        for (int i = 0; i < 4; ++i)
            runtimeRandStep(&state);
        const int32_t dx = runtimeRandStep(&state) % (2 * s + 1) - s;
        for (int i = 0; i < 4; ++i)
            runtimeRandStep(&state);
        const int32_t dy = runtimeRandStep(&state) % (2 * s + 1) - s;
        BBOX moved(box.top + dy, box.left + dx, box.right + dx, box.bottom + dy);
        if (cached != nullptr) {
            const int32_t cx = (box.left + box.right) / 2 / BRUSH_TILE_SIDE * BRUSH_TILE_SIDE;
            const int32_t cy = (box.top + box.bottom) / 2 / BRUSH_TILE_SIDE * BRUSH_TILE_SIDE;
            BBOX allowed;
            cached->viewBBox(&allowed);
            allowed = BBOX(allowed.top + cy, allowed.left + cx, allowed.right + cx, allowed.bottom + cy);
            if (moved.left < allowed.left || moved.top < allowed.top || moved.right > allowed.right ||
                moved.bottom > allowed.bottom)
                moved = box;
        }
        box = moved;
    }
    (void)brush;
    w.plop = box;
    w.clipped = BBOX(std::max(box.top, w.roi.top), std::max(box.left, w.roi.left), std::min(box.right, w.roi.right),
                     std::min(box.bottom, w.roi.bottom));
    w.clippedValid = !box.isEmpty() && !w.roi.isEmpty() && !w.clipped.isEmpty() ? TRUE : FALSE;
    w.resumeRow = w.clipped.top;
    w.resumeCol = w.clipped.left;
}

void BRUSH::interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean one_plop_at_a_time)
{
    CALL_GUARD guard;
    WALK &w = walk();
    if (!ensureBatches(W_WALK_INTERPRET))
        return;
    const int32_t fade = viewFade();
    const int32_t scatter = viewScatter();
    const int32_t zoom = std::max(1, zoomFactor);
    auto takePoint = [&](int32_t i) {
        LONG_POINT p = w.points->viewPoint(i);
        w.current = p;
        w.current.x = divideToward0(p.x, zoom);
        w.current.y = divideToward0(p.y, zoom);
    };
    if (w.started && w.finished) {
        reportError(ERR_BRUSH_WALK, "initForInterpreting( ) has not been called", W_WALK_INTERPRET);
        return;
    }
    if (!w.started) {
        // A walk started again (a new region of interest) begins with the
        // stroke's first batch.  The batch in hand serves only when it is
        // the whole path as read through a window holding the new one;
        // otherwise the path is read again through the new window (a new
        // window also restarts the shape's own walk, so the batches after
        // the first must come from a fresh read).
        const bool wholePathInHand = w.firstBatch && w.readerExhausted &&
                                     windowHolds(w.readWindow, w.shapeWindow);
        if (!wholePathInHand && reader != nullptr) {
            reader->reset();
            w.points->empty();
            w.opacities->empty();
            reader->loadNext(w.points, w.withOpacities ? w.opacities : nullptr);
            if (errorPending())
                return;
            w.loaded = w.points->viewUsedCount();
            w.readerExhausted = reader->isComplete();
            w.firstBatch = TRUE;
            w.readWindow = w.shapeWindow;
            batchPosition = batchOrdinal = 0;
        }
        w.started = TRUE;
        w.finished = FALSE;
        w.walking = TRUE;
        w.clippedValid = FALSE;
        w.index = 0;
        if (w.points->viewUsedCount() == 0) {
            w.plop.makeEmpty();
            w.current = LONG_POINT(0, 0);
            w.batchFirstOrdinal = 0;
        } else {
            takePoint(0);
            w.index = 1;
            w.batchFirstOrdinal = w.current.tag;
            makePlop(this, measuredWidth, measuredHeight, scatter, cachedTile);
        }
        fadeOpacity = fadeAt(ordinalOf(w.current), fade);
    }
    list->empty();
    *complete = TRUE;
    if (errorPending())
        return;

    const int32_t bpp = std::max(1, list->viewBytesPerPixel());
    // Rows not read from the tip's block are gathered into the row made for
    // the stroke.
    if (tipRows == nullptr && gatherRow.size() < size_t(std::max(measuredWidth, 0))) {
        reportOutOfMemory(W_WALK_INTERPRET);
        return;
    }
    unsigned char *const rowBuffer = gatherRow.data();
    PIX_STORE *store = viewAlphaStore();
    Boolean storeOpened = FALSE;
    std::vector<TILE *> held;
    int32_t heldTileRow = -1, heldFirstCol = 0, heldLastCol = -1;
    auto releaseHeld = [&] {
        for (TILE *t : held)
            store->releaseTile(t);
        held.clear();
        heldTileRow = -1;
    };
    auto finishCall = [&] {
        NESTED_LEVEL cleanup;
        if (store != nullptr) {
            releaseHeld();
            if (storeOpened)
                store->close(FALSE);
        }
    };
    // Gathers the tip row's span [c0, c1] (tip coordinates) into the row
    // buffer from as many tiles across as it covers.
    auto gather = [&](int32_t tipRow, int32_t c0, int32_t c1) -> bool {
        const int32_t tileRow = tipRow / BRUSH_TILE_SIDE;
        const int32_t firstCol = c0 / BRUSH_TILE_SIDE, lastCol = c1 / BRUSH_TILE_SIDE;
        if (!tipTiles.empty()) {
            const size_t rowStart = size_t(tileRow) * size_t(tipTilesAcross);
            if (firstCol < 0 || lastCol >= tipTilesAcross || rowStart + size_t(lastCol) >= tipTiles.size())
                return false;
            for (int32_t c = firstCol; c <= lastCol; ++c) {
                TILE *t = tipTiles[rowStart + size_t(c)];
                if (t == nullptr)
                    return false;
                TILE_LAYOUT layout;
                t->viewLayout(&layout);
                const int32_t from = std::max(c0, layout.origin_x),
                              to = std::min(c1, layout.origin_x + layout.width - 1);
                if (from > to)
                    continue;
                std::memcpy(rowBuffer + (from - c0),
                            layout.data + ptrdiff_t(tipRow - layout.origin_y) * layout.row_bytes +
                                (from - layout.origin_x),
                            size_t(to - from + 1));
            }
            return true;
        }
        if (tileRow != heldTileRow || firstCol < heldFirstCol || lastCol > heldLastCol) {
            releaseHeld();
            if (!storeOpened) {
                store->open(FALSE);
                if (errorPending())
                    return false;
                storeOpened = TRUE;
            }
            for (int32_t c = firstCol; c <= lastCol; ++c) {
                TILE *t = nullptr;
                store->viewTile(tileRow, c, &t);
                if (errorPending() || t == nullptr)
                    return false;
                held.push_back(t);
            }
            heldTileRow = tileRow;
            heldFirstCol = firstCol;
            heldLastCol = lastCol;
        }
        for (int32_t c = firstCol; c <= lastCol; ++c) {
            TILE *t = held[size_t(c - heldFirstCol)];
            TILE_LAYOUT layout;
            t->viewLayout(&layout);
            const int32_t from = std::max(c0, layout.origin_x), to = std::min(c1, layout.origin_x + layout.width - 1);
            if (from > to)
                continue;
            std::memcpy(rowBuffer + (from - c0),
                        layout.data + ptrdiff_t(tipRow - layout.origin_y) * layout.row_bytes + (from - layout.origin_x),
                        size_t(to - from + 1));
        }
        return true;
    };

    while (w.walking) {
        if (w.clippedValid) {
            for (; w.resumeRow <= w.clipped.bottom; ++w.resumeRow, w.resumeCol = w.clipped.left) {
                const int32_t tipRow = w.resumeRow - w.plop.top;
                const int32_t c0 = w.resumeCol - w.plop.left, c1 = w.clipped.right - w.plop.left;
                const int32_t span = c1 - c0 + 1;
                const unsigned char *coverage = nullptr;
                if (tipRows != nullptr) {
                    coverage = tipRows + ptrdiff_t(tipRow - tipOriginY) * tipStride + (c0 - tipOriginX);
                } else {
                    if (store == nullptr || !gather(tipRow, c0, c1)) {
                        finishCall();
                        return;
                    }
                    coverage = rowBuffer;
                }
                PIX_ROW *row = nullptr;
                Boolean overflowed = FALSE;
                list->addPixRow(int32_t(int64_t(zoom) * w.resumeCol), int32_t(int64_t(zoom) * w.resumeRow), span,
                                &row, overflowed);
                if (errorPending()) {
                    finishCall();
                    return;
                }
                int32_t granted = 0;
                if (row != nullptr) {
                    granted = row->viewCount();
                    if (fade > 0)
                        spreadCoverageWeakened(coverage, row->viewData(), granted, bpp, fadeOpacity);
                    else
                        spreadCoverage(coverage, row->viewData(), granted, bpp);
                }
                if (overflowed) {
                    if (granted < span) {
                        w.resumeCol += granted;
                    } else {
                        ++w.resumeRow;
                        w.resumeCol = w.clipped.left;
                    }
                    *complete = FALSE;
                    finishCall();
                    return;
                }
            }
        }
        w.clippedValid = FALSE;
        if (store != nullptr && tipRows == nullptr && cachedTile == nullptr)
            releaseHeld();
        // The next point.
        if (w.index < w.points->viewUsedCount()) {
            const int32_t from = ordinalOf(w.current);
            takePoint(w.index++);
            fadeOpacity = fadeOn(fadeOpacity, from, ordinalOf(w.current), fade);
        } else if (w.readerExhausted || reader == nullptr) {
            w.readerExhausted = TRUE;
            w.walking = FALSE;
            break;
        } else {
            batchPosition = w.loaded;
            batchOrdinal = w.current.tag;
            w.points->empty();
            if (w.withOpacities)
                w.opacities->empty();
            reader->loadNext(w.points, w.withOpacities ? w.opacities : nullptr);
            if (errorPending()) {
                finishCall();
                return;
            }
            w.firstBatch = FALSE;
            w.loaded += w.points->viewUsedCount();
            w.readerExhausted = reader->isComplete();
            w.index = 0;
            if (w.points->viewUsedCount() == 0)
                continue;
            takePoint(w.index++);
            w.batchFirstOrdinal = w.current.tag;
            fadeOpacity = fadeAt(ordinalOf(w.current), fade);
        }
        makePlop(this, measuredWidth, measuredHeight, scatter, cachedTile);
        if (plopByPlop || one_plop_at_a_time) {
            *complete = FALSE;
            finishCall();
            return;
        }
    }
    w.finished = TRUE;
    finishCall();
}
