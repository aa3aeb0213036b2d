// One set per shape, the set operation, and the result made into a shape.
#include "shapesets/shape_set_algebra.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "geometry/geom_comp.h"
#include "geometry/shape_services.h"
#include "masks/pix_map.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

const char WHERE_SPLIT_LOOPS[] = "SHAPE_SET_ALGEBRA::splitLoops( GEOM_COMP &, ... )";
// Indexed by the operation code itself, so the order union, difference, intersection has to match
// the code values, and a code outside 0 to 2 would read beyond the array.
const char *const WHERE_COMBINE[] = {
    "Status_Code GEOM_COMP::plus(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)const",
    "Status_Code GEOM_COMP::minus(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)const",
    "Status_Code GEOM_COMP::intersect(const GEOM_COMP& other_shape, GEOM_COMP** result_shp_ptr_ptr)const"};

// A shape without loops is worked on as a bit mask: a temporary map takes
// this shape's pixels and the map algebra combines the other shape with
// it (filling an outline operand through the installed shape filler).
void combineAsMasks(int32_t operation, GEOM_COMP &shape, GEOM_COMP &other, GEOM_COMP **result)
{
    std::unique_ptr<PIX_MAP> temporary(
        checkedNew<PIX_MAP>(WHERE_COMBINE[operation], static_cast<OP_RASTER_MGR *>(nullptr)));
    if (temporary == nullptr)
        return;
    temporary->assign(shape);
    if (errorPending())
        return;
    if (operation == SHAPE_UNION)
        temporary->plus(other, result);
    else if (operation == SHAPE_DIFFERENCE)
        temporary->minus(other, result);
    else
        temporary->intersect(other, result);
}

// Turns calls on shapes into work on temporary SHAPE_SET_CAL objects and converts the outcome back
// into a new shape. The class has no fields, so one instance can serve repeated calls. Methods
// with a result pointer set it to null first, so an early return never leaves a stale pointer with
// the caller.
class SHAPE_SET_ALGEBRA : public SHAPE_ALGEBRA {
public:
    void combine(int32_t operation, GEOM_COMP &shape, GEOM_COMP &other, GEOM_COMP **result) override
    {
        CALL_GUARD guard;
        *result = nullptr;
        // One operand without an outline is enough to send both through the bit masks, because the
        // loop algebra needs loops on both sides.
        if (!shape.isAnalytic() || !other.isAnalytic()) {
            combineAsMasks(operation, shape, other, result);
            return;
        }
        SHAPE_SET_CAL a(&shape);
        if (errorPending())
            return;
        // The same shape on both sides: its own outline, or nothing for the
        // difference.
        if (&shape == &other) {
            if (operation != SHAPE_DIFFERENCE)
                a.makeIntoAShape(result);
            return;
        }
        SHAPE_SET_CAL b(&other);
        if (errorPending())
            return;
        // The operation spends the loops of a and b, so it runs on sets built for this call alone.
        // A null r without an error is an empty result, as for 0..10 minus 0..20, and leaves the
        // caller's pointer null.
        std::unique_ptr<SHAPE_SET_CAL> r(operation == SHAPE_UNION        ? a.plus(&b)
                                         : operation == SHAPE_DIFFERENCE ? a.minus(&b)
                                                                         : a * b);
        if (r && !errorPending())
            r->makeIntoAShape(result);
    }

    // Works in place, and on pixel maps only. FALSE means nothing was done and the caller has to
    // go through combine(); TRUE means the map was given the operation, whatever error that left
    // pending.
    Boolean combineInto(int32_t operation, GEOM_COMP &shape, const GEOM_COMP &other) override
    {
        auto *map = shape.viewType() == SHAPE_CODE_PIX_MAP ? dynamic_cast<PIX_MAP *>(&shape) : nullptr;
        if (map == nullptr)
            return FALSE;
        if (operation == SHAPE_UNION)
            map->plusAssign(other);
        else if (operation == SHAPE_DIFFERENCE)
            map->minusAssign(other);
        else
            map->intersectAssign(other);
        return TRUE;
    }

    // The inverse comes from combining the set with the box loop. A shape with too few elements to
    // bound an area has the whole box, widened by one pixel, as its inverse.
    void invert(GEOM_COMP &shape, BBOX &box, GEOM_COMP **result) override
    {
        CALL_GUARD guard;
        *result = nullptr;
        SHAPE_SET_CAL set(&shape);
        if (errorPending())
            return;
        // A single loop is inverted as its simple pieces.
        if (set.loopCount() == 1) {
            LOOP_LIST *pieces = nullptr;
            set.loop_list_ptr->findSubLoopList(&pieces);
            if (errorPending())
                return;
            if (pieces) {
                // The set owns its list, so the old one is deleted before the pieces take its
                // place. When no pieces come back the single loop stays as it is.
                delete set.loop_list_ptr;
                set.loop_list_ptr = pieces;
                // viewBBox() returns a stored box that is not empty without looking at the loops,
                // so the old box is emptied to have it measured again.
                set.bbox = FLOAT_BBOX();
                set.attachLoops();
            }
        }
        if (set.loop_list_ptr && set.loop_list_ptr->totalElmtCount() > 2) {
            // The call takes its box by reference; a copy keeps the caller's box out of its reach.
            BBOX picture_box = box;
            set.invertDuplicateIntoGeomCompByBBox(result, picture_box);
            return;
        }
        // Adds in 64 bits and clamps, so a side already at INT32_MIN or INT32_MAX stays there
        // instead of overflowing.
        auto step = [](int32_t v, int32_t by) {
            return int32_t(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
        };
        // A box of 10..20 becomes 9..21 on both axes. The caller's box itself takes the widened
        // values.
        box = BBOX(step(box.top, -1), step(box.left, -1), step(box.right, 1), step(box.bottom, 1));
        SHAPE_SET_CAL box_set(box);
        if (!errorPending())
            box_set.makeIntoAShape(result);
    }

    // Hands out one shape per loop with its nesting depth at the same index of depths. The caller
    // owns the shapes. Loops that yield no shape are left out, so an index here need not be the
    // loop's position in the source.
    void splitLoops(GEOM_COMP &shape, std::vector<GEOM_COMP *> &loops, std::vector<int16_t> &depths) override
    {
        CALL_GUARD guard;
        loops.clear();
        depths.clear();
        SHAPE_SET_CAL set(&shape);
        if (errorPending() || set.loop_list_ptr == nullptr)
            return;
        LOOP_LIST *all = set.loop_list_ptr;
        // Depths are computed while the loops are still together; a list holding a single loop
        // could no longer tell how deep it was nested.
        all->makeAreasPositive();
        if (!errorPending())
            all->computeDepths();
        for (LOOP *loop : all->members()) {
            if (errorPending())
                break;
            LOOP_LIST *one = checkedNew<LOOP_LIST>(WHERE_SPLIT_LOOPS);
            if (one == nullptr)
                break;
            one->_addAtEnd(*loop);
            if (errorPending() || one->count() == 0) {
                delete one;
                continue;
            }
            // The set takes the list and nulls the pointer, so nothing is left to delete here on
            // either outcome.
            SHAPE_SET_CAL single(&one);
            GEOM_COMP *made = nullptr;
            if (!errorPending())
                single.makeIntoAShape(&made);
            if (made == nullptr)
                continue;
            loops.push_back(made);
            depths.push_back(std::max<int16_t>(loop->viewDepth(), 0));
        }
        // The split is all or nothing: after an error the shapes made so far are deleted and both
        // vectors end empty.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            for (GEOM_COMP *made : loops)
                delete made;
            loops.clear();
            depths.clear();
        }
    }

    void polygonString(GEOM_COMP &shape, float zoom_factor, GEOM_COMP **result) override
    {
        CALL_GUARD guard;
        *result = nullptr;
        SHAPE_SET_CAL set(&shape);
        if (!errorPending())
            set.generatePolyStr(result, zoom_factor);
    }

    // Worked on a copy of the shape's loops, scaled about the origin: the
    // band of a scaled outline at scaled widths is the scaled band, so the
    // shape is never moved (moving it and back would leave round-off in its
    // stored transform and knots).
    Boolean border(GEOM_COMP &shape, float inner_width, float outer_width, float s, GEOM_COMP **result) override
    {
        CALL_GUARD guard;
        *result = nullptr;
        SHAPE_SET_CAL set(&shape);
        if (errorPending())
            return TRUE;
        FLOAT_BBOX box;
        shape.viewBBox(box);
        float w = box.right - box.left, h = box.bottom - box.top;
        float k = 1.2f, f = 0.7f;
        // Picks the working scale k and flattening factor f by size. Small sides are tested before
        // large ones, so a 1000 by 60 shape gets 1.5 and 1.45, not 1.0 and 0.16. The negated
        // comparisons also send a NaN size to this first case.
        if (box.isEmpty() || !(w >= 50.0f) || !(h >= 50.0f)) {
            k = 2.0f;
            f = 1.7f;
        } else if (w < 100.0f || h < 100.0f) {
            k = 1.5f;
            f = 1.45f;
        } else if (w > 800.0f || h > 800.0f) {
            k = 1.0f;
            f = 0.16f;
        }
        // A larger s lowers the factor: f of 0.7 with s of 1 gives 0.35, and with s of 6 gives
        // 0.1. The added 1 keeps the divisor from reaching zero.
        float factor = std::isfinite(s) ? f / (std::fabs(s) + 1.0f) : f;
        set.scaleLoops(k);
        LOOP_LIST *polylines = nullptr;
        set.generatePolyStr(&polylines, factor);
        // Fewer than three straight elements cannot bound an area. The list is still owned here
        // and has to be deleted by hand until the set below takes it.
        if (errorPending() || polylines == nullptr || polylines->totalElmtCount() < 3) {
            delete polylines;
            return TRUE;
        }
        SHAPE_SET_CAL lines(&polylines);
        if (errorPending())
            return TRUE;
        SHAPE_SET_CAL *band = nullptr;
        // Widths grow with the outline: at k of 1.5 an inner width of 4 is offset by 6, and
        // scaling by 1/k below brings it back to 4.
        Boolean failed = lines.viewBorderShapeSetCal(&band, k * inner_width, k * outer_width);
        std::unique_ptr<SHAPE_SET_CAL> owned(band);
        if (errorPending())
            return TRUE;
        if (band) {
            band->scaleLoops(1.0f / k);
            band->makeIntoAShape(result);
        }
        // TRUE reports a failure but does not rule out a result: when a single offset vanished,
        // the band of the remaining loops can still be in *result, owned by the caller.
        return failed || errorPending() || *result == nullptr;
    }
};

} // namespace

void installShapeSetAlgebra()
{
    // A function static outlives the call, so the installed pointer stays valid, and calling again
    // installs the same object.
    static SHAPE_SET_ALGEBRA algebra;
    installShapeAlgebra(&algebra);
}
