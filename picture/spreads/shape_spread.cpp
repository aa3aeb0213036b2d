/*
 * Turns a pixel's place in a shape into a ramp index from 0 to 255, where 255 is the first value's
 * end. The setters put a private copy of the shape in slot 2, and _initForSpread must then run
 * before pixels are asked for. In contour mode it rasterises and grows the shape and writes ring
 * numbers to a scratch store that contourIndex reads tile by tile; in radial mode radialIndexOn
 * intersects a ray from the centre with the outline. Setters, copies and transforms finish in
 * refreshGeometry, which renews the centre and outline box, and _releaseSpread frees the store.
 */
#include "picture/spreads/shape_spread.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "masks/shape_filler.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"

namespace {

PERS_TYPE_REGISTRAR shapeSpreadRegistrar(SHAPE_SPREAD_TYPE, buildPersObject<SHAPE_SPREAD>);

const char W_SHAPE_LOAD[] = "SHAPE_SPREAD::SHAPE_SPREAD( ImplConstr )";
const char W_SHAPE_SET[] = "SHAPE_SPREAD::setShape( GEOM_COMP *, Boolean )";
const char W_SHAPE_INIT[] = "SHAPE_SPREAD::_initForSpread( int sc_fact )";
const char W_SHAPE_DUPLICATE[] = "SHAPE_SPREAD::duplicate( SPREAD **dup_spread_ptr_ptr )";

constexpr size_t WHOLE_SHAPE = 60;
constexpr size_t CONTOUR_FITTED = 61;
constexpr size_t CENTRE = 64;
constexpr size_t WIDTH = 76;
constexpr size_t OFFSET = 80;

SPREAD *makeShapeSpread(int16_t source) { return new (std::nothrow) SHAPE_SPREAD(source, SHAPE_SPREAD::newArgs()); }

// Narrows a 64-bit result to 32 bits by clamping, so box edges and blended fields stop at the
// limits instead of wrapping round.
int32_t saturated(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A copy of a shape for a spread.  A fresh copy (the setters') never
// looks at a copy run; a copy for another spread's copy lets a bit mask
// keep its rows with the given manager and share a copy made earlier in
// the run.
void copyShape(GEOM_COMP *shape, OP_RASTER_MGR *mgr, GEOM_COMP **copy_ptr, bool fresh = false)
{
    *copy_ptr = nullptr;
    PIX_MAP *map = fresh ? nullptr : dynamic_cast<PIX_MAP *>(shape);
    if (map != nullptr) {
        Boolean is_new = TRUE;
        map->duplicate(copy_ptr, mgr, &is_new);
    } else {
        shape->duplicate(copy_ptr);
    }
}

// The slot is emptied before the object is deleted, so the owner at no time refers to a dead
// shape.
void dropShapeSlot(PERS_OBJECT *owner, int32_t slot)
{
    PERS_OBJECT *old = owner->viewRef(slot);
    owner->setRef(slot, nullptr);
    if (isPersObjectRef(old)) {
        NESTED_LEVEL cleanup;
        delete old;
    }
}

} // namespace

SHAPE_SPREAD::SHAPE_SPREAD(int16_t type_of_source, const ImplConstr &args) : SPREAD(type_of_source, args)
{
    CALL_GUARD guard;
    // The base constructor may have failed, and then there may be no body to write the count into.
    if (errorPending() || body == nullptr) return;
    putInt16(body, spread_body::COUNT, 2);
}

SHAPE_SPREAD::SHAPE_SPREAD(const ImplConstr &args) : SPREAD(args)
{
    CALL_GUARD guard;
    if (!setUpKind(SHAPE_SPREAD_TYPE, SHAPE_SPREAD_BODY, SHAPE_SPREAD_REF_SLOTS, W_SHAPE_LOAD)) return;
    const PERS_OBJECT *inner = viewRef(1), *outer = viewRef(2);
    // An empty slot passes this test; only an object present but of another kind is refused. Zero
    // is a valid width and offset.
    if ((isPersObjectRef(inner) && dynamic_cast<const GEOM_COMP *>(inner) == nullptr) ||
        (isPersObjectRef(outer) && dynamic_cast<const GEOM_COMP *>(outer) == nullptr) || viewWidth() < 0 ||
        viewOffset() < 0) {
        reportError(ERR_DAMAGED_OBJECT, "A shape spread holds a part that is not a shape or a negative width",
                    W_SHAPE_LOAD);
        return;
    }
    // Only a spread without a file gets the count forced to 2; a record read from a file keeps the
    // count it was stored with.
    if (file == nullptr) putInt16(body, spread_body::COUNT, 2);
    // The stored centre stands until a preparation or a transform
    // refreshes it from the shapes: reading must not change the record.
    centreX = viewCentre().x;
    centreY = viewCentre().y;
}

SHAPE_SPREAD::~SHAPE_SPREAD()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // The store is freed before the early return below, so it goes even when the shapes are left
    // alone.
    freeStore();
    // During unloading the shapes are not deleted here, and a spread whose construction failed may
    // lack the slots altogether.
    if (isUnloading() || refCount < SHAPE_SPREAD_REF_SLOTS) return;
    dropShapeSlot(this, 1);
    dropShapeSlot(this, 2);
}

GEOM_COMP *SHAPE_SPREAD::viewInnerShape() const
{
    // The slot count is checked first because a spread that failed to set up may have no slots. An
    // empty slot and an object that is not a shape both read as null.
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<GEOM_COMP *>(slot) : nullptr;
}

GEOM_COMP *SHAPE_SPREAD::viewOuterShape() const
{
    PERS_OBJECT *slot = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<GEOM_COMP *>(slot) : nullptr;
}

int32_t SHAPE_SPREAD::viewWidth() const { return getInt32(body, WIDTH); }
int32_t SHAPE_SPREAD::viewOffset() const { return getInt32(body, OFFSET); }

LONG_POINT SHAPE_SPREAD::viewCentre() const
{
    LONG_POINT p(getInt32(body, CENTRE + 4), getInt32(body, CENTRE + 8));
    p.tag = getInt16(body, CENTRE);
    return p;
}

Boolean SHAPE_SPREAD::isContourFitted() { return body[CONTOUR_FITTED] != 0; }

// ---------------------------------------------------------------------------
// Taking the shapes

void SHAPE_SPREAD::takeShapes(GEOM_COMP *shape, Boolean whole_shape)
{
    dropShapeSlot(this, 1);
    dropShapeSlot(this, 2);
    body[WHOLE_SHAPE] = whole_shape ? 1 : 0;
    // A fresh copy even inside a copy run: the caller keeps its own shape.
    GEOM_COMP *copy = nullptr;
    copyShape(shape, nullptr, &copy, true);
    // A failed copy may still have produced an object, which is deleted here because no slot owns
    // it yet. Deleting null does nothing.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    setRef(2, copy);
    refreshGeometry();
}

void SHAPE_SPREAD::setShape(GEOM_COMP *shape, Boolean whole_shape)
{
    CALL_GUARD guard;
    // Null is refused before takeShapes runs, because that begins by dropping the shapes now held.
    if (shape == nullptr) {
        reportError(ERR_NO_OUTER_SHAPE, "No outer shape.", W_SHAPE_SET);
        return;
    }
    takeShapes(shape, whole_shape);
    if (errorPending()) return;
    // These two writes select radial mode. The offset is left as it was, since the radial path
    // does not read it.
    putInt32(body, WIDTH, 0);
    body[CONTOUR_FITTED] = 0;
}

void SHAPE_SPREAD::setShapeWithWidth(GEOM_COMP *shape, int32_t width, int32_t extra_margin, Boolean whole_shape)
{
    CALL_GUARD guard;
    // setShape has to come first: it zeroes the width and clears the contour flag, so both are
    // written again afterwards. A failure there leaves before contour mode is switched on.
    setShape(shape, whole_shape);
    if (errorPending()) return;
    putInt32(body, WIDTH, std::max(width, 0));
    body[CONTOUR_FITTED] = 1;
    setExtraMargin(extra_margin);
}

// Halves the margin and adds one, so the offset set here is at least 1: margin 5 gives 3, while 0
// and negative margins give 1. An offset of 0 can still come from a stored record or from
// interpolate.
void SHAPE_SPREAD::setExtraMargin(int32_t margin) { putInt32(body, OFFSET, std::max(margin, 0) / 2 + 1); }

void SHAPE_SPREAD::refreshGeometry()
{
    GEOM_COMP *outer = viewOuterShape();
    // Without an outer shape the stored centre and the box stay as they are.
    if (outer == nullptr) return;
    GEOM_COMP *inner = viewInnerShape();
    LONG_POINT centre;
    (inner != nullptr ? inner : outer)->viewCentroid(centre);
    if (errorPending()) return;
    outer->viewBBox(outlineBox);
    putInt16(body, CENTRE, centre.tag);
    putInt16(body, CENTRE + 2, 0);
    putInt32(body, CENTRE + 4, centre.x);
    putInt32(body, CENTRE + 8, centre.y);
    // The members repeat the stored centre so that the per-pixel code need not decode the body
    // each time.
    centreX = centre.x;
    centreY = centre.y;
}

// ---------------------------------------------------------------------------
// Preparation

PIX_MAP *SHAPE_SPREAD::grownMask(bool *owned)
{
    // The outer shape is used without a null test; _initForSpread has already made sure that there
    // is one.
    GEOM_COMP *outer = viewOuterShape();
    const int32_t offset = viewOffset();
    *owned = true;
    if (PIX_MAP *map = outer->viewType() == SHAPE_CODE_PIX_MAP ? dynamic_cast<PIX_MAP *>(outer) : nullptr) {
        // With nothing to grow, the shape's own mask is lent out, and the caller must not delete
        // or change it.
        if (offset < 1) {
            *owned = false;
            return map;
        }
        GEOM_COMP *copy = nullptr;
        // expandBy changes the map it is called on, so the growing is done on a copy and the
        // spread's own shape stays as it is.
        map->duplicate(&copy);
        auto *grown = dynamic_cast<PIX_MAP *>(copy);
        // A duplicate that gives no bit mask without raising an error is reported here, so that a
        // null result comes with an error pending.
        if (!errorPending() && grown == nullptr) reportOutOfMemory(W_SHAPE_INIT);
        if (!errorPending()) grown->expandBy(offset);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            return nullptr;
        }
        return grown;
    }
    // Any other kind of shape is first turned into a bit mask through the filler's interior
    // interpreter, then grown in the same way.
    SHAPE_FILLER *filler = viewShapeFiller();
    if (filler == nullptr) {
        reportInvalidInvocation(W_SHAPE_INIT);
        return nullptr;
    }
    std::unique_ptr<GEOM_INTERP> interp(filler->newInteriorInterpreter());
    if (interp == nullptr) {
        if (!errorPending()) reportOutOfMemory(W_SHAPE_INIT);
        return nullptr;
    }
    auto *map = new (std::nothrow) PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr));
    if (map == nullptr) {
        reportOutOfMemory(W_SHAPE_INIT);
        return nullptr;
    }
    // The constructor itself may have raised an error, so each step tests for one before it uses
    // the map.
    if (!errorPending()) map->add(interp.get(), outer);
    interp.reset();
    if (!errorPending() && offset >= 1) map->expandBy(offset);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete map;
        return nullptr;
    }
    return map;
}

void SHAPE_SPREAD::_initForSpread(int sc_fact)
{
    CALL_GUARD guard;
    // Results of an earlier preparation go first, so a spread can be prepared repeatedly without
    // leaking a store.
    freeStore();
    GEOM_COMP *outer = viewOuterShape();
    if (outer == nullptr) {
        reportError(ERR_NO_OUTER_SHAPE, "No outer shape.", W_SHAPE_INIT);
        return;
    }
    // Radial mode needs no store: the shapes are only made ready for rays from the centre, and the
    // ring count and contour box are left untouched.
    if (!isContourFitted()) {
        const LONG_POINT centre = viewCentre();
        outer->initForIntersection(centre);
        if (GEOM_COMP *inner = viewInnerShape(); inner != nullptr && !errorPending())
            inner->initForIntersection(centre);
        if (!errorPending()) refreshGeometry();
        return;
    }
    // If the preparation stops before a store is made, rings stays 0 and store stays null, and
    // contourIndex then answers 0 for every pixel.
    rings = 0;
    bool owned = true;
    PIX_MAP *mask = grownMask(&owned);
    if (mask == nullptr) return;
    // Every way out from here on has to call this once, because the mask may be a new map or the
    // outer shape itself.
    auto drop_mask = [&] {
        if (owned) {
            NESTED_LEVEL cleanup;
            delete mask;
        }
    };
    const int32_t offset = viewOffset();
    // The box grows by the offset on each side and is then shifted up and left by sc_fact - 1, its
    // size unchanged by the shift. With offset 3 and sc_fact 4, lead is 6 and trail is 0, so a
    // span of 10 to 20 becomes 4 to 20.
    const int64_t lead = int64_t(offset) + sc_fact - 1, trail = int64_t(offset) - (sc_fact - 1);
    BBOX box;
    outer->viewBBox(box);
    contourBox = BBOX(saturated(box.top - lead), saturated(box.left - lead), saturated(box.right + trail),
                      saturated(box.bottom + trail));
    // Edges are inclusive, hence the added 1. The sums are made in 64 bits because a box that
    // spans the whole 32-bit range would overflow, and such sizes are turned away below.
    const int64_t width = int64_t(contourBox.right) - contourBox.left + 1;
    const int64_t height = int64_t(contourBox.bottom) - contourBox.top + 1;
    if (errorPending() || box.isEmpty() || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
        drop_mask();
        return;
    }
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(W_SHAPE_INIT);
    if (manager != nullptr) manager->viewSimpleStore(&store);
    // freeStore left the pointer null, so a store here means that the manager exists. The store is
    // taken out of the manager because freeStore deletes it.
    if (store != nullptr) manager->removeSimpleStore(store);
    if (!errorPending() && store == nullptr) reportOutOfMemory(W_SHAPE_INIT);
    if (!errorPending())
        store->createDefault(uint32_t(width), uint32_t(height), OTYPE_MASK, SHAPE_SPREAD_TILE, SHAPE_SPREAD_TILE);
    if (!errorPending()) store->open(FALSE);
    // No tile has these numbers, so the first pixel is bound to fetch one.
    tileRow = tileCol = -1;
    int32_t levels = 0;
    if (!errorPending()) {
        // Levels count from the edge of the grown mask, so the margin's levels are added to the
        // width: width 20 and offset 3 ask for 23. A whole-shape spread passes 0 instead of a
        // limit from its width.
        const int32_t limit = body[WHOLE_SHAPE] != 0 ? 0 : saturated(int64_t(viewWidth()) + offset);
        mask->loadContours(store, contourBox, limit, &levels);
    }
    // The levels in the margin are taken off again, leaving the rings of the ramp: 23 levels with
    // offset 3 leave 20.
    rings = levels - offset;
    drop_mask();
    if (!errorPending()) refreshGeometry();
}

void SHAPE_SPREAD::freeStore()
{
    if (store == nullptr) return;
    NESTED_LEVEL cleanup;
    // The tile belongs to the store, so it is released before the store is closed. tileData points
    // into the tile and is cleared with it.
    if (tile != nullptr) store->releaseTile(tile);
    tile = nullptr;
    tileData = nullptr;
    tileRow = tileCol = -1;
    store->close(FALSE);
    // The storage is freed separately only for a store that has no file.
    if (store->viewFile() == nullptr) store->freeStorage();
    delete store;
    store = nullptr;
}

void SHAPE_SPREAD::_releaseSpread() { freeStore(); }

// ---------------------------------------------------------------------------
// Per pixel

void SHAPE_SPREAD::_computeCoeffsFor(int32_t x, int32_t y)
{
    // Either way the answer is left in rampIndex; coeffs is not written here.
    if (isContourFitted())
        contourIndex(x, y);
    else
        radialIndex(x, y);
}

void SHAPE_SPREAD::contourIndex(int32_t x, int32_t y)
{
    // A single ring leaves no ramp to run along, and a null store means that the preparation did
    // not get as far as writing rings.
    if (rings == 1 || store == nullptr) {
        rampIndex = 0;
        return;
    }
    const int64_t u = int64_t(x) - contourBox.left;
    const int64_t v = int64_t(y) - contourBox.top;
    // Outside the box the store has no ring: outside the mask (reading the
    // box's edge instead would give the margin's value to far pixels).
    if (u < 0 || v < 0 || u > int64_t(contourBox.right) - contourBox.left ||
        v > int64_t(contourBox.bottom) - contourBox.top) {
        rampIndex = 0;
        return;
    }
    const int32_t row = int32_t(v / SHAPE_SPREAD_TILE), col = int32_t(u / SHAPE_SPREAD_TILE);
    // The current tile is kept between calls, since neighbouring pixels mostly share one. It is
    // released when a pixel falls in another tile, or by freeStore.
    if (row != tileRow || col != tileCol) {
        if (tile != nullptr) store->releaseTile(tile);
        tile = nullptr;
        tileData = nullptr;
        // The position is forgotten before the fetch and set again only after it succeeds, so a
        // failure cannot leave a match with a missing tile. On that path rampIndex keeps its
        // previous value, and callers must check for an error.
        tileRow = tileCol = -1;
        store->viewTile(row, col, &tile);
        if (errorPending() || tile == nullptr) return;
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        tileData = layout.data;
        tileRowBytes = layout.row_bytes;
        tileOriginX = layout.origin_x;
        tileOriginY = layout.origin_y;
        tileRow = row;
        tileCol = col;
    }
    // The tile's data starts at the tile's own origin, so the origin is subtracted from the
    // position in the box.
    const int32_t d = tileData[(v - tileOriginY) * tileRowBytes + (u - tileOriginX)];
    if (d == 0) {
        rampIndex = 0;
        return;
    }
    // Depth 1 is the first ring inside the margin. With offset 3 and 20 rings, d = 4 gives depth 1
    // and index 255, d = 5 gives 18 * 255 / 19 = 241, and d = 23 gives depth 20 and index 0.
    const int32_t depth = d - viewOffset();
    if (depth <= 1) {
        rampIndex = 255;
        return;
    }
    // A shape too small for its margin can leave no rings, so the divisor is guarded. Depths
    // beyond the last ring would go negative and are clamped to 0.
    const int64_t index = rings > 1 ? (int64_t(rings) - depth) * 255 / (rings - 1) : 0;
    rampIndex = int32_t(std::clamp<int64_t>(index, 0, 255));
}

void SHAPE_SPREAD::radialIndex(int32_t x, int32_t y) { rampIndex = radialIndexOn(viewOuterShape(), x, y); }

bool SHAPE_SPREAD::_computeRunIndices(int32_t x, int32_t y, int32_t count, uint8_t *indices)
{
    if (count <= 0) return true;
    const bool contour = isContourFitted();
    // The outer shape is looked up once for the whole run, which saves a checked cast for each
    // pixel.
    GEOM_COMP *outer = contour ? nullptr : viewOuterShape();
    for (int32_t i = 0; i < count; ++i, x += pixelStep) {
        if (contour) {
            contourIndex(x, y);
        } else {
            // Pixels off the outline's box lie outside it: the shape need
            // not be asked.
            rampIndex = outer != nullptr && outlineBox.top < y && y < outlineBox.bottom ? radialIndexOn(outer, x, y) : 0;
        }
        // An error ends the run with the entries from i onward unwritten. The result is true here
        // as well, so a caller has to look at the pending error and not at the return value.
        if (errorPending()) return true;
        indices[i] = uint8_t(rampIndex);
    }
    firstPixel = FALSE;
    return true;
}

int32_t SHAPE_SPREAD::radialIndexOn(GEOM_COMP *outer, int32_t x, int32_t y)
{
    // The comparisons are strict, so pixels on the edge of the box already read as outside.
    if (outer == nullptr || !(outlineBox.left < x && x < outlineBox.right && outlineBox.top < y && y < outlineBox.bottom))
        return 0;
    FLOAT_POINT hit;
    Boolean found = FALSE;
    outer->viewIntersection(LONG_POINT(centreX, centreY), LONG_POINT(x, y), hit, found);
    if (errorPending()) return 0;
    const double dx = double(x) - centreX;
    const int64_t dy = int64_t(y) - centreY;
    const int64_t r = int64_t(std::sqrt(dx * dx + double(dy * dy)));
    int64_t reach = 0;
    // The meaning of hit depends on found: when set, hit is a point whose distance from the centre
    // is measured; otherwise hit.x is taken as that distance directly.
    if (found) {
        if (!std::isfinite(hit.x) || !std::isfinite(hit.y)) return 0;
        const double hx = double(centreX) - double(int64_t(hit.x)), hy = double(centreY) - double(int64_t(hit.y));
        reach = int64_t(std::sqrt(hx * hx + hy * hy));
    } else {
        // The value is tested before the cast, because converting a NaN or an out-of-range float
        // to an integer is undefined.
        if (!std::isfinite(hit.x) || std::fabs(hit.x) > 2147483647.0f) return 0;
        reach = int64_t(hit.x);
    }
    // Pixels on or beyond the outline end here, which also keeps a reach of 0 out of the divisions
    // below. For reach 100 and r 25 the index is 75 * 255 / 100 = 191, and at the centre it is
    // 255.
    if (r >= reach) return 0;
    // Here 0 <= r < reach: within 32 bits the quotient is the same and a
    // 64-bit division, a good part of a pixel's time, is spared.
    const int64_t part = (reach - r) * 255;
    if (part <= int64_t(UINT32_MAX))
        return int32_t(std::min<uint32_t>(uint32_t(part) / uint32_t(reach), 255u));
    return int32_t(std::clamp<int64_t>(part / reach, 0, 255));
}

// ---------------------------------------------------------------------------
// Copies

void SHAPE_SPREAD::duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateWith(makeShapeSpread, dup_spread_ptr_ptr, mgr, is_new_ptr, W_SHAPE_DUPLICATE);
}

void SHAPE_SPREAD::_copyTo(SPREAD *target)
{
    CALL_GUARD guard;
    auto *shape = dynamic_cast<SHAPE_SPREAD *>(target);
    if (shape == nullptr || shape == this) return;
    SPREAD::_copyTo(target);
    OP_RASTER_MGR *mgr = nullptr;
    // A copied bit mask has to keep its rows with the target's manager, not with this spread's.
    shape->viewOpRasterMgr(&mgr);
    const struct {
        int32_t slot;
        GEOM_COMP *part;
    } parts[] = {{1, viewInnerShape()}, {2, viewOuterShape()}};
    for (const auto &part : parts) {
        // A part missing here is skipped, so the target keeps what it holds in that slot.
        if (part.part == nullptr) continue;
        GEOM_COMP *copy = nullptr;
        copyShape(part.part, mgr, &copy);
        if (errorPending()) return;
        PERS_OBJECT *old = shape->viewRef(part.slot);
        shape->setRef(part.slot, copy);
        // A shared copy from the same run may already sit in this slot, and deleting it would
        // destroy the shape just stored.
        if (isPersObjectRef(old) && old != copy) {
            NESTED_LEVEL cleanup;
            delete old;
        }
    }
    // Copies everything past the base class's slice, which is the flags, centre, width and offset.
    for (size_t at = WHOLE_SHAPE; at < size_t(SHAPE_SPREAD_BODY); ++at) shape->body[at] = body[at];
    // This also fills the target's outline box, which is not part of the record. The contour store
    // and ring count are not copied, so the target needs its own preparation.
    shape->refreshGeometry();
}

// ---------------------------------------------------------------------------
// Transforms: the inner shape, then the outer one

template <typename DO, typename UNDO>
void SHAPE_SPREAD::transformShapes(DO apply, UNDO undo)
{
    CALL_GUARD guard;
    GEOM_COMP *inner = viewInnerShape();
    GEOM_COMP *outer = viewOuterShape();
    if (inner != nullptr) {
        apply(inner);
        // When the inner shape refuses, the outer one has not been touched yet, and the stored
        // centre still stands.
        if (errorPending()) return;
    }
    if (outer != nullptr) {
        apply(outer);
        if (errorPending()) {
            if (inner != nullptr) {
                NESTED_LEVEL restore;
                undo(inner);
            }
            return;
        }
    }
    // Only the centre and the box are renewed; the rings are rebuilt by the next _initForSpread.
    refreshGeometry();
}

void SHAPE_SPREAD::moveBy(const FLOAT_POINT &delta)
{
    transformShapes([&](GEOM_COMP *s) { s->moveBy(delta); },
                    [&](GEOM_COMP *s) { s->moveBy(FLOAT_POINT(-delta.x, -delta.y)); });
}

void SHAPE_SPREAD::rotate(float angle, const FLOAT_POINT &centre)
{
    transformShapes([&](GEOM_COMP *s) { s->rotate(angle, centre); },
                    [&](GEOM_COMP *s) { s->rotate(-angle, centre); });
}

void SHAPE_SPREAD::flip(float angle, const FLOAT_POINT &centre)
{
    // A reflection is its own inverse, so the undo is the same call.
    transformShapes([&](GEOM_COMP *s) { s->flip(angle, centre); }, [&](GEOM_COMP *s) { s->flip(angle, centre); });
}

void SHAPE_SPREAD::shear(float x_factor, float y_factor, const FLOAT_POINT &centre, float *)
{
    transformShapes([&](GEOM_COMP *s) { s->shear(x_factor, y_factor, centre); },
                    [&](GEOM_COMP *s) { s->shear(-x_factor, -y_factor, centre); });
}

void SHAPE_SPREAD::scale(float x_factor, float y_factor, const FLOAT_POINT &centre)
{
    transformShapes([&](GEOM_COMP *s) { s->scale(x_factor, y_factor, centre); },
                    [&](GEOM_COMP *s) {
                        // A zero factor flattens the shape and has no inverse, so the undo leaves
                        // it and avoids dividing by zero.
                        if (x_factor != 0 && y_factor != 0) s->scale(1.0f / x_factor, 1.0f / y_factor, centre);
                    });
}

void SHAPE_SPREAD::bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d)
{
    transformShapes([&](GEOM_COMP *s) { s->bilinear(a, b, c, d); }, [](GEOM_COMP *) {});
}

void SHAPE_SPREAD::perspective(const float m[9], float *)
{
    transformShapes([&](GEOM_COMP *s) { s->perspective(m); }, [](GEOM_COMP *) {});
}

// ---------------------------------------------------------------------------
// Regions' questions

void SHAPE_SPREAD::viewAffectedBBox(const BBOX &area, BBOX &result)
{
    result = area;
    GEOM_COMP *outer = viewOuterShape();
    // A radial spread leaves the area as given; only a contour-fitted one widens it by the shape's
    // box.
    if (!isContourFitted() || outer == nullptr) return;
    BBOX box;
    outer->viewBBox(box);
    if (box.isEmpty()) return;
    // Empty boxes are handled apart because their edges would distort the union taken below.
    if (area.isEmpty()) {
        result = box;
        return;
    }
    result = BBOX(std::min(area.top, box.top), std::min(area.left, box.left), std::max(area.right, box.right),
                  std::max(area.bottom, box.bottom));
}

void SHAPE_SPREAD::setOuterShape(GEOM_COMP *shape)
{
    CALL_GUARD guard;
    // Radial spreads ignore the call, and passing the shape already held changes nothing.
    if (!isContourFitted() || shape == nullptr || shape == viewOuterShape()) return;
    GEOM_COMP *copy = nullptr;
    copyShape(shape, nullptr, &copy, true);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    // The old shape goes only after the new copy has succeeded, so a failure leaves the spread as
    // it was.
    dropShapeSlot(this, 2);
    setRef(2, copy);
    refreshGeometry();
}

void SHAPE_SPREAD::viewGCIdx(int16_t *start_ptr, int16_t *end_ptr)
{
    *start_ptr = -1;
    *end_ptr = -1;
    // Without an outer shape both results stay at -1.
    if (GEOM_COMP *outer = viewOuterShape()) outer->viewGCIdx(*start_ptr, *end_ptr);
}

void SHAPE_SPREAD::setGCIdx(int16_t start, int16_t end)
{
    if (GEOM_COMP *outer = viewOuterShape()) outer->setGCIdx(start, end);
}

// ---------------------------------------------------------------------------
// Key frames

Boolean SHAPE_SPREAD::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    if (!std::isfinite(t)) return FALSE;
    SPREAD *a_spread = nullptr, *b_spread = nullptr;
    if (!keyFrameVersions(first, second, &a_spread, &b_spread)) return FALSE;
    // These casts are unchecked and rely on keyFrameVersions yielding spreads of this class.
    auto *a = static_cast<SHAPE_SPREAD *>(a_spread);
    auto *b = static_cast<SHAPE_SPREAD *>(b_spread);
    Boolean changed = TRUE;
    // The numbers are blended only when both key frames agree on the two flags. Otherwise the
    // width, offset and centre stay as they are, while the shapes below still move.
    if (a->body[WHOLE_SHAPE] == b->body[WHOLE_SHAPE] && a->body[CONTOUR_FITTED] == b->body[CONTOUR_FITTED]) {
        const int32_t w1 = a->viewWidth(), w2 = b->viewWidth();
        const int32_t o1 = a->viewOffset(), o2 = b->viewOffset();
        const LONG_POINT c1 = a->viewCentre(), c2 = b->viewCentre();
        const auto between = [t](int32_t from, int32_t to) {
            // The step is cut towards the starting value: 10 to 20 at t = 0.25 gives 12, and 20 to
            // 10 gives 18.
            return saturated(int64_t(from) + int64_t(double(int64_t(to) - from) * t));
        };
        // A t outside 0 to 1 extrapolates and could go below zero, which the loading constructor
        // would refuse as damaged.
        putInt32(body, WIDTH, std::max(between(w1, w2), 0));
        putInt32(body, OFFSET, std::max(between(o1, o2), 0));
        putInt32(body, CENTRE + 4, between(c1.x, c2.x));
        putInt32(body, CENTRE + 8, between(c1.y, c2.y));
    }
    for (GEOM_COMP *shape : {viewInnerShape(), viewOuterShape()}) {
        if (shape == nullptr) continue;
        if (shape->viewRecordedTransform(first, second, t)) changed = TRUE;
        if (errorPending()) return FALSE;
    }
    if (SPREAD::interpolate(first, second, t)) changed = TRUE;
    // A pending error gives FALSE even though fields may already have been rewritten.
    return errorPending() ? FALSE : changed;
}
