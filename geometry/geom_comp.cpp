/*
 * Holds state and default behaviour that shapes of different kinds build on. The box, transform
 * and a few settings live in the stored body at fixed offsets, while the band flags, windows and
 * scales are plain members of the object. Drawing runs in passes: setting a window or calling an
 * init method clears that window's idle flag, and the matching end method sets it again. Band and
 * knot changes are drawn through rbandLayer, when there is one. Several overloads only convert
 * between integer and float points and pass the call on.
 */
#include "geometry/geom_comp.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "kernels/float_guard.h"
#include "foundation/pers_object_file.h"
#include "geometry/float_point.h"
#include "geometry/point_array.h"
#include "geometry/point_path_reader.h"
#include "geometry/shape_services.h"
#include "geometry/transform_object.h"

namespace {

const char MSG_NEGATIVE_INTERVAL[] = "pt_interval is negative.";
const char MSG_NEGATIVE_LENGTH[] = "ty_mj_length is negative.";
const char MSG_GEOM_COMP_DAMAGED_SHAPE[] = "The stored shape is damaged";


LONG_POINT truncPoint(const FLOAT_POINT &p)
{
    LONG_POINT out(truncToInt32(p.x), truncToInt32(p.y));
    out.tag = p.tag;
    return out;
}

FLOAT_POINT floatPoint(const LONG_POINT &p)
{
    FLOAT_POINT out(float(p.x), float(p.y));
    out.tag = p.tag;
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

GEOM_COMP::GEOM_COMP(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    // Every kind's body holds this part and its one slot; a class built with
    // less cannot be a shape.
    if (viewBodyBytes() < GEOM_COMP_BODY_BYTES || refCount < GEOM_COMP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, MSG_GEOM_COMP_DAMAGED_SHAPE, "GEOM_COMP::GEOM_COMP( ImplConstr )");
        return;
    }
    // Only a newly made shape gets these defaults; one read from a file keeps the values in its
    // stored body.
    if (file == nullptr) {
        resetTransform();
        body[geom_comp_body::SHOW_KNOTS] = 0;
        body[geom_comp_body::ANTI_ALIAS] = 0;
        // Without a list the shape records nothing; a list that cannot be
        // had is no error of the shape's (callers treat a null list as
        // empty), so its failure stays in a level of its own.
        NESTED_LEVEL quiet;
        TRANSFORM_OBJECT_LIST *list = new (std::nothrow) TRANSFORM_OBJECT_LIST(TRANSFORM_OBJECT_LIST::newArgs());
        if (list != nullptr && errorPending()) {
            delete list;
            list = nullptr;
        }
        setRef(1, list);
    }
    // Not stored, so it is derived from the stored flag on construction: 4 with anti-aliasing, 1
    // without.
    subSampling = isAntiAliased() ? 4 : 1;
    upgradeLevel(GEOM_COMP_LEVEL_TYPE, GEOM_COMP_BODY_BYTES, GEOM_COMP_REF_SLOTS);
    // A stored slot 1 that holds anything but a transform list is damage.
    PERS_OBJECT *list = viewRef(1);
    if (isPersObjectRef(list) && dynamic_cast<TRANSFORM_OBJECT_LIST *>(list) == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A shape's transform list is of another kind", "GEOM_COMP::GEOM_COMP( ImplConstr )");
}

GEOM_COMP::~GEOM_COMP()
{
    CALL_GUARD guard;
    // A band layer still listing the shape would draw a deleted shape.
    if (SHAPE_BAND_LAYER *layer = rbandLayer) {
        // Cleared before the call, so if the layer comes back to this shape, updateOnLayer() does
        // nothing.
        rbandLayer = nullptr;
        layer->forgetShape(this);
    }
    delete[] loopCounts;
    loopCounts = nullptr;
    delete loopCache;
    loopCache = nullptr;
    // Unloaded with its file, the list is the file's.
    if (isUnloading() || refCount < 1) return;
    TRANSFORM_OBJECT_LIST *list = viewTransformObjectList();
    setRef(1, nullptr);
    if (list != nullptr) deleteOwnedList(list, this);
}

TRANSFORM_OBJECT_LIST *GEOM_COMP::viewTransformObjectList() const
{
    PERS_OBJECT *object = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<TRANSFORM_OBJECT_LIST *>(object) : nullptr;
}

// ---------------------------------------------------------------------------
// Stored fields

Boolean GEOM_COMP::isAntiAliased() const { return body[geom_comp_body::ANTI_ALIAS] != 0 ? TRUE : FALSE; }

Boolean GEOM_COMP::viewShowKnotsSetting() const { return body[geom_comp_body::SHOW_KNOTS] != 0 ? TRUE : FALSE; }

void GEOM_COMP::setShowKnotsSetting(Boolean show) { body[geom_comp_body::SHOW_KNOTS] = show ? 1 : 0; }

int16_t GEOM_COMP::viewDisplayPercent() const { return getInt16(body, geom_comp_body::DISPLAY_PERCENT); }

// Four floats of four bytes each, in the order top, left, right, bottom. viewBBox() reads them at
// the same offsets, so the two must change together.
void GEOM_COMP::storeBBox(const FLOAT_BBOX &box)
{
    putFloat(body, geom_comp_body::BOX, box.top);
    putFloat(body, geom_comp_body::BOX + 4, box.left);
    putFloat(body, geom_comp_body::BOX + 8, box.right);
    putFloat(body, geom_comp_body::BOX + 12, box.bottom);
}

// The stored transform is kept in the body in little-endian order; on the
// platforms we build for a float in memory has that order, so the values
// are handed out in place as the callers expect (they read and write the
// nine floats directly).
float *GEOM_COMP::transformValues()
{
    static_assert(sizeof(float) == 4, "stored floats are four bytes");
    return reinterpret_cast<float *>(body + geom_comp_body::TRANSFORM);
}

void GEOM_COMP::viewBrushShape(float &mj_length, float &propotion, float &angle) const
{
    mj_length = tyMjLength;
    propotion = tyPropotion;
    angle = tyAngle;
}

// ---------------------------------------------------------------------------
// Band flags and the layer

void GEOM_COMP::updateOnLayer()
{
    if (rbandLayer != nullptr) rbandLayer->updateShape(this, TRUE);
}

// One flag change framed by two layer updates: the first erases the band as
// drawn with the old flag, the second draws it with the new one.
#define FRAMED_FLAG_CHANGE(update, statement)                                                                       \
    do {                                                                                                             \
        if (update) {                                                                                                \
            updateOnLayer();                                                                                         \
            if (errorPending()) return;                                                                              \
        }                                                                                                            \
        statement;                                                                                                   \
        if (update) updateOnLayer();                                                                                 \
    } while (0)

// Returns early when the band is dashed already, since erasing and drawing again would change
// nothing. If the first update fails, the flag keeps its old value. With update off only the flag
// changes, and redrawing is up to the caller.
void GEOM_COMP::setDashedBand(Boolean update)
{
    CALL_GUARD guard;
    if (dashedBand) return;
    FRAMED_FLAG_CHANGE(update, dashedBand = TRUE);
}

void GEOM_COMP::setSolidBand(Boolean update)
{
    CALL_GUARD guard;
    if (!dashedBand) return;
    FRAMED_FLAG_CHANGE(update, dashedBand = FALSE);
}

void GEOM_COMP::setBandHighlight(Boolean update)
{
    CALL_GUARD guard;
    if (bandHighlight) return;
    FRAMED_FLAG_CHANGE(update, bandHighlight = TRUE);
}

void GEOM_COMP::clearBandHighlight(Boolean update)
{
    CALL_GUARD guard;
    if (!bandHighlight) return;
    FRAMED_FLAG_CHANGE(update, bandHighlight = FALSE);
}

#undef FRAMED_FLAG_CHANGE

void GEOM_COMP::showKnots()
{
    CALL_GUARD guard;
    // The stored setting allows knots at all, and knotsShown records whether they are drawn now,
    // so a repeated call does not draw them twice.
    if (!viewShowKnotsSetting() || knotsShown) return;
    knotsShown = TRUE;
    if (rbandLayer != nullptr) rbandLayer->drawKnots(this);
}

void GEOM_COMP::hideKnots()
{
    CALL_GUARD guard;
    if (!viewShowKnotsSetting() || !knotsShown) return;
    if (rbandLayer != nullptr) {
        // Drawing the knots a second time is what takes them off, which works only while they are
        // shown; hence the test of knotsShown above.
        rbandLayer->drawKnots(this);
        if (errorPending()) return;
    }
    knotsShown = FALSE;
}

void GEOM_COMP::setRbandLayer(SHAPE_BAND_LAYER *layer) { rbandLayer = layer; }

// ---------------------------------------------------------------------------
// Settings

void GEOM_COMP::setKeepKnots(Boolean keep) { keepKnots = keep; }

void GEOM_COMP::setFrequency(float pt_interval)
{
    CALL_GUARD guard;
    // Written as a negated test so that a value that is not a number is refused too. Zero is
    // accepted, and a refused value leaves the old interval in place.
    if (!(pt_interval >= 0.0f)) {
        reportError(ERR_GEOM_COMP, MSG_NEGATIVE_INTERVAL, "GEOM_COMP::setFrequency( float pt_interval )");
        return;
    }
    ptInterval = pt_interval;
}

void GEOM_COMP::setBrushShape(float ty_mj_length, float ty_propotion, float ty_angle)
{
    CALL_GUARD guard;
    // Checked before anything is stored, so a refused length leaves all three values as they were.
    // The other two are taken unchecked.
    if (!(ty_mj_length >= 0.0f)) {
        reportError(ERR_GEOM_COMP, MSG_NEGATIVE_LENGTH,
                    "GEOM_COMP::setBrushShape( float ty_mj_length, float ty_propotion, float ty_angle )");
        return;
    }
    tyMjLength = ty_mj_length;
    tyPropotion = ty_propotion;
    tyAngle = ty_angle;
}

void GEOM_COMP::setAntiAlias(Boolean anti_alias)
{
    body[geom_comp_body::ANTI_ALIAS] = anti_alias ? 1 : 0;
    subSampling = anti_alias ? 4 : 1;
}

void GEOM_COMP::setSubSampling(int16_t factor) { subSampling = factor; }

void GEOM_COMP::setDisplayPercent(int16_t percent) { putInt16(body, geom_comp_body::DISPLAY_PERCENT, percent); }

void GEOM_COMP::viewTransform(float **matrix_ptr) { *matrix_ptr = transformValues(); }

void GEOM_COMP::resetTransform()
{
    float *m = transformValues();
    // Indexes 0, 4 and 8 are the diagonal of the 3 by 3 matrix, which makes this the identity.
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------------------
// Clip windows and passes

void GEOM_COMP::setDisplayBBox(const BBOX &box)
{
    shapeBeachBall();
    windows[DISPLAY_WINDOW] = box;
    windowIdle[DISPLAY_WINDOW] = FALSE;
}

void GEOM_COMP::setInteriorBBox(const BBOX &box)
{
    shapeBeachBall();
    windows[INTERIOR_WINDOW] = box;
    windowIdle[INTERIOR_WINDOW] = FALSE;
}

void GEOM_COMP::setRbandBBox(const BBOX &box)
{
    CALL_GUARD guard;
    shapeBeachBall();
    if (box.isEmpty() && !isAnalytic()) {
        // A shape without an outline of its own is clipped by the display
        // window instead, its box grown by 5 on every side.
        windows[RBAND_WINDOW].makeEmpty();
        // The empty band window is the mark by which endRubberBand() later knows to end the
        // display pass, and by which the loop-count load takes the point path.
        windowIdle[RBAND_WINDOW] = TRUE;
        initForDisplay();
        if (errorPending()) return;
        BBOX own;
        viewBBox(own);
        if (errorPending()) return;
        // A box of top 10, left 20, right 110, bottom 60 gives 5, 15, 115, 65.
        setDisplayBBox(BBOX(own.top - 5, own.left - 5, own.right + 5, own.bottom + 5));
        return;
    }
    windows[RBAND_WINDOW] = box;
    windowIdle[RBAND_WINDOW] = FALSE;
}

void GEOM_COMP::setKnotBBox(const BBOX &box)
{
    windows[KNOT_WINDOW] = box;
    windowIdle[KNOT_WINDOW] = FALSE;
}

void GEOM_COMP::initForLoadInterior(int32_t) { windowIdle[INTERIOR_WINDOW] = FALSE; }

void GEOM_COMP::initForRubberBand(float factor)
{
    rbandScale = factor;
    // Opens the pass without touching the window's box, which stays as last set. A freehand
    // stroke's band load takes the cleared idle flag as the start of a pass.
    windowIdle[RBAND_WINDOW] = FALSE;
}

void GEOM_COMP::initForKnots(float factor)
{
    knotScale = factor;
    windowIdle[KNOT_WINDOW] = FALSE;
}

void GEOM_COMP::initForDisplay() { windowIdle[DISPLAY_WINDOW] = FALSE; }

void GEOM_COMP::endDisplay() { windowIdle[DISPLAY_WINDOW] = TRUE; }

void GEOM_COMP::endLoadInterior() { windowIdle[INTERIOR_WINDOW] = TRUE; }

void GEOM_COMP::endKnots() { windowIdle[KNOT_WINDOW] = TRUE; }

void GEOM_COMP::dropLoopCache()
{
    delete loopCache;
    loopCache = nullptr;
    loopCacheCount = 0;
}

// Closes the band pass in one of two ways. An analytic shape resets its loop cache, which is kept
// for later use unless drop asks for its release. Another shape ends the display pass if its band
// window is empty, the case in which setRbandBBox() opened one instead.
void GEOM_COMP::endRubberBand(Boolean drop)
{
    CALL_GUARD guard;
    windowIdle[RBAND_WINDOW] = TRUE;
    if (isAnalytic()) {
        if (loopCache != nullptr) {
            loopCache->resetLoops();
            if (drop) dropLoopCache();
        }
    } else if (windows[RBAND_WINDOW].isEmpty()) {
        endDisplay();
    }
}

// Gives a zeroed array of at least one entry, owned by the shape and freed at the next call or
// with the shape. A pointer handed out earlier is invalid after this.
uint32_t *GEOM_COMP::renewLoopCounts(int32_t n, const char *where)
{
    delete[] loopCounts;
    loopCounts = new (std::nothrow) uint32_t[size_t(n > 0 ? n : 1)]();
    if (loopCounts == nullptr) reportOutOfMemory(where);
    return loopCounts;
}

// ---------------------------------------------------------------------------
// Boxes

void GEOM_COMP::viewBBox(FLOAT_BBOX &box)
{
    box.top = getFloat(body, geom_comp_body::BOX);
    box.left = getFloat(body, geom_comp_body::BOX + 4);
    box.right = getFloat(body, geom_comp_body::BOX + 8);
    box.bottom = getFloat(body, geom_comp_body::BOX + 12);
}

void GEOM_COMP::viewBBox(BBOX &box)
{
    FLOAT_BBOX f;
    viewBBox(f);
    // Each edge loses its fraction on its own, so a right edge of 10.9 becomes 10 and the integer
    // box can be smaller than the stored one.
    box = BBOX(truncToInt32(f.top), truncToInt32(f.left), truncToInt32(f.right), truncToInt32(f.bottom));
}

Boolean GEOM_COMP::isInBBox(const LONG_POINT &point)
{
    FLOAT_BBOX f;
    viewBBox(f);
    const float x = float(point.x), y = float(point.y);
    // Left and top belong to the box, right and bottom do not: with left 10 and right 20, x = 10
    // is in and x = 20 is out.
    return (f.left <= x && x < f.right && f.top <= y && y < f.bottom) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Rubber band with loop counts

Boolean GEOM_COMP::bandWindowMeetsBox()
{
    BBOX box;
    viewBBox(box);
    if (!box.isEmpty())
        box = BBOX(truncToInt32(float(box.top) * rbandScale), truncToInt32(float(box.left) * rbandScale),
                   truncToInt32(float(box.right) * rbandScale), truncToInt32(float(box.bottom) * rbandScale));
    // An empty box, before or after scaling, counts as meeting the window, so the load is skipped
    // only when a real box lies outside it.
    return box.isEmpty() || !overlapOf(box, windows[RBAND_WINDOW]).isEmpty() ? TRUE : FALSE;
}

// Loads the band as at most one loop and hands out its point count in an array that stays the
// shape's. On an early return after an error num_loops and the count pointer are not set, so
// callers must look for an error first.
void GEOM_COMP::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr,
                               uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "GEOM_COMP::loadRubberBand( POINT_ARRAY *, Boolean *, Boolean *, unsigned long&, "
                                "unsigned long * )";
    *is_complete_ptr = TRUE;
    *is_interconnected_ptr = FALSE;
    uint32_t *counts = renewLoopCounts(1, where);
    if (counts == nullptr) return;

    int32_t n = 0;
    if (windows[RBAND_WINDOW].isEmpty()) {
        points->empty();
        // The path comes in shape units, so each point is scaled in place below: x = 15 at scale
        // 0.5 gives 7.5, cut to 7.
        loadPointPath(points, is_complete_ptr);
        if (errorPending()) return;
        n = points->viewUsedCount();
        for (int32_t i = 0; i < n; ++i) {
            LONG_POINT p = points->viewPoint(i);
            p.x = truncToInt32(float(p.x) * rbandScale);
            p.y = truncToInt32(float(p.y) * rbandScale);
            points->setPoint(i, p);
        }
    } else {
        if (bandWindowMeetsBox()) {
            loadRubberBand(points, is_interconnected_ptr, is_complete_ptr);
            if (errorPending()) return;
            n = points->viewUsedCount();
        } else {
            // Outside the window the result is no points, yet still complete, so the caller has no
            // remainder to ask for.
            points->empty();
        }
    }
    counts[0] = uint32_t(n);
    *num_pts_in_loop_ptr = counts;
    num_loops = n >= 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Sameness, copying

void GEOM_COMP::isSame(GEOM_COMP *other, Boolean *is_same_ptr)
{
    CALL_GUARD guard;
    *is_same_ptr = FALSE;
    BBOX mine, theirs;
    viewBBox(mine);
    other->viewBBox(theirs);
    // A quick way out before the detailed comparison. Two empty boxes pass even when their edges
    // differ, and because the boxes are cut to integers, 10.2 and 10.8 count as equal here.
    if (!(mine.isEmpty() && theirs.isEmpty()) && !(mine == theirs)) return;
    // When only the other shape is a pix map, the roles are swapped so that its own _isSame()
    // decides.
    if (other->viewType() == SHAPE_CODE_PIX_MAP && viewType() != SHAPE_CODE_PIX_MAP)
        other->_isSame(this, is_same_ptr);
    else
        _isSame(other, is_same_ptr);
}

void GEOM_COMP::copyTo(GEOM_COMP *dest)
{
    CALL_GUARD guard;
    dest->ptInterval = ptInterval;
    // Copies from the box to the end of this class's part; what comes before the box and what a
    // derived kind adds after it are not touched.
    std::memcpy(dest->body + geom_comp_body::BOX, body + geom_comp_body::BOX,
                GEOM_COMP_BODY_BYTES - geom_comp_body::BOX);
    dest->knotsShown = knotsShown;
    dest->bandHighlight = bandHighlight;
    dest->dashedBand = dashedBand;
    TRANSFORM_OBJECT_LIST *list = viewTransformObjectList();
    if (list != nullptr) {
        TRANSFORM_OBJECT_LIST *copy = dest->viewTransformObjectList();
        // The slot is empty while duplicate() works on the local pointer, and then takes whatever
        // is left there, also after an error. A source without a list leaves the target's list
        // alone.
        dest->setRef(1, nullptr);
        list->duplicate(&copy, dest, nullptr);
        dest->setRef(1, copy);
        if (errorPending()) return;
    }
    dest->copyAttributes(this);
}

// Works the other way round from copyTo(): this shape is the receiver. The anti-alias flag goes
// through its setter, so subSampling becomes 4 or 1 even if the source had another factor.
void GEOM_COMP::copyAttributes(GEOM_COMP *src)
{
    setAntiAlias(src->isAntiAliased());
    knotsShown = src->knotsShown;
    windows[INTERIOR_WINDOW] = src->windows[INTERIOR_WINDOW];
    windowIdle[INTERIOR_WINDOW] = src->windowIdle[INTERIOR_WINDOW];
}

// ---------------------------------------------------------------------------
// Forwarding overloads

void GEOM_COMP::viewCentroid(FLOAT_POINT &centroid)
{
    LONG_POINT p;
    viewCentroid(p);
    centroid = floatPoint(p);
}

void GEOM_COMP::moveBy(const LONG_POINT &delta) { moveBy(floatPoint(delta)); }

void GEOM_COMP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    // The anchor loses its fraction on the way: (12.9, -3.9) becomes (12, -3). Shear, rotate and
    // flip below do the same.
    scale(x_factor, y_factor, truncPoint(anchor));
}

void GEOM_COMP::shear(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    shear(x_factor, y_factor, truncPoint(anchor));
}

void GEOM_COMP::rotate(float angle, const FLOAT_POINT &anchor) { rotate(angle, truncPoint(anchor)); }

void GEOM_COMP::flip(float angle, const FLOAT_POINT &anchor) { flip(angle, truncPoint(anchor)); }

Boolean GEOM_COMP::isKnotAt(const LONG_POINT &point, int32_t *index_ptr)
{
    FLOAT_POINT p = floatPoint(point);
    return isKnotAt(p, index_ptr);
}

void GEOM_COMP::deleteKnot(const LONG_POINT &knot_pt, BBOX &damage, const Boolean flag)
{
    deleteKnot(floatPoint(knot_pt), damage, flag);
}

// ---------------------------------------------------------------------------
// Other base bodies

int32_t GEOM_COMP::viewNumPoints() { return isAnalytic() ? 0 : -1; }

void GEOM_COMP::loadKnotPoints(POINT_ARRAY *points, Boolean *is_complete_ptr)
{
    points->empty();
    *is_complete_ptr = TRUE;
}

void GEOM_COMP::viewGCIdx(int16_t &start_gc_idx, int16_t &end_gc_idx)
{
    start_gc_idx = 0;
    end_gc_idx = 0;
}

// Finds which operand has the bit set, trying the third, then the first, then the second, with
// results 0, 1 and 2. If none has it, operand is left alone, so the caller must give it a value
// beforehand.
void GEOM_COMP::_whichOperand(int32_t bit, int32_t first_idx, const uint32_t *first_flags, int32_t first_count,
                              int32_t second_idx, const uint32_t *second_flags, int32_t second_count,
                              int32_t third_idx, const uint32_t *third_flags, int32_t third_count,
                              int16_t &operand)
{
    // The index picks the 32-bit word and bit only the place within it: bit 37 tests place 5.
    const uint32_t mask = uint32_t(1) << (uint32_t(bit) % 32u);
    auto has = [mask](int32_t idx, const uint32_t *flags, int32_t count) {
        // Both are cut to 16 bits before the range test, so they must stay within 32,767.
        const int16_t i = int16_t(idx), n = int16_t(count);
        return flags != nullptr && i >= 0 && i < n && (flags[i] & mask) != 0;
    };
    if (has(third_idx, third_flags, third_count))
        operand = 0;
    else if (has(first_idx, first_flags, first_count))
        operand = 1;
    else if (has(second_idx, second_flags, second_count))
        operand = 2;
}

// Gives null when memory runs out and reports nothing, so the caller must test the result.
POINT_PATH_READER *GEOM_COMP::newDisplayCursor() { return new (std::nothrow) POINT_PATH_READER(this); }
