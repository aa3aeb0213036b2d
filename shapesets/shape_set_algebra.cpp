// One set per shape, the set operation, and the result made into a shape.
#include "shapesets/shape_set_algebra.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/shape_services.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

class SHAPE_SET_ALGEBRA : public SHAPE_ALGEBRA {
public:
    void combine(int32_t operation, GEOM_COMP &shape, GEOM_COMP &other, GEOM_COMP **result) override
    {
        CALL_GUARD guard;
        *result = nullptr;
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
        std::unique_ptr<SHAPE_SET_CAL> r(operation == SHAPE_UNION        ? a.plus(&b)
                                         : operation == SHAPE_DIFFERENCE ? a.minus(&b)
                                                                         : a * b);
        if (r && !errorPending())
            r->makeIntoAShape(result);
    }

    void invert(GEOM_COMP &shape, const BBOX &box, GEOM_COMP **result) override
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
                delete set.loop_list_ptr;
                set.loop_list_ptr = pieces;
                set.bbox = FLOAT_BBOX();
                set.attachLoops();
            }
        }
        BBOX picture_box = box;
        if (set.loop_list_ptr && set.loop_list_ptr->totalElmtCount() > 2) {
            set.invertDuplicateIntoGeomCompByBBox(result, picture_box);
            return;
        }
        auto step = [](int32_t v, int32_t by) {
            return int32_t(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
        };
        BBOX grown(step(picture_box.top, -1), step(picture_box.left, -1), step(picture_box.right, 1),
                   step(picture_box.bottom, 1));
        SHAPE_SET_CAL box_set(grown);
        if (!errorPending())
            box_set.makeIntoAShape(result);
    }
};

} // namespace

void installShapeSetAlgebra()
{
    static SHAPE_SET_ALGEBRA algebra;
    installShapeAlgebra(&algebra);
}
