// Polygon strings: outlines with every curve replaced by the straight
// pieces of its flattening at a display scale.
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/shape_services.h"
#include "shapesets/loop.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

// Builds polygon copies of outlines level by level: a shape set asks its loop list, the list asks
// each loop, and a loop has its elements append their pieces to a new loop. Results come back
// through pointer arguments set to null on entry, so an early return leaves null there. Errors
// travel separately, through errorPending(), which is checked after the nested calls.
const char WHERE_LOOP[] = "LOOP::generatePolyStr(LOOP ** loop_ptr_ptr, const float& rband_scale_factor)";
const char WHERE_LIST[] = "LOOP_LIST::generatePolyStr(LOOP_LIST ** loop_list_ptr_ptr, const float& rband_scale_factor)";
const char WHERE_SET[] = "SHAPE_SET_CAL:: generatePolyStr(GEOM_COMP **out_a_shape_ptr, const float& rband_scale_factor)";

} // namespace

void LOOP::generatePolyStr(LOOP **loop_ptr_ptr, const float &rband_scale_factor)
{
    CALL_GUARD guard;
    *loop_ptr_ptr = nullptr;
    shapeBeachBall();
    // A loop typed as straight is copied as it stands, so the scale plays no part in its result.
    if (viewLoopType() == LOOP_STRAIGHT) {
        *loop_ptr_ptr = checkedNew<LOOP>(WHERE_LOOP, *this);
        return;
    }
    LOOP *made = checkedNew<LOOP>(WHERE_LOOP);
    if (made == nullptr)
        return;
    if (elmt_list_ptr)
        for (SHAPE_ELMT *e : elmt_list_ptr->members()) {
            e->generatePolyStr(made, rband_scale_factor);
            if (errorPending())
                break;
        }
    // An error part way through discards the partly filled loop, so no outline with missing
    // elements is handed out.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    made->attachElmts();
    *loop_ptr_ptr = made;
}

void LOOP_LIST::generatePolyStr(LOOP_LIST **loop_list_ptr_ptr, const float &rband_scale_factor)
{
    CALL_GUARD guard;
    *loop_list_ptr_ptr = nullptr;
    LOOP_LIST *made = checkedNew<LOOP_LIST>(WHERE_LIST);
    if (made == nullptr)
        return;
    for (LOOP *loop : members()) {
        LOOP *poly = nullptr;
        loop->generatePolyStr(&poly, rband_scale_factor);
        if (!errorPending())
            made->_addLoopIfValid(&poly);
        // Frees a polygon the list did not take, including one an error kept from being offered.
        delete poly;
        if (errorPending())
            break;
    }
    // A list that ends up empty also gives null, without raising an error, so null alone does not
    // mean failure.
    if (errorPending() || made->count() == 0) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    *loop_list_ptr_ptr = made;
}

void SHAPE_SET_CAL::generatePolyStr(LOOP_LIST **loop_list_ptr_ptr, float rband_scale_factor)
{
    *loop_list_ptr_ptr = nullptr;
    if (loop_list_ptr)
        loop_list_ptr->generatePolyStr(loop_list_ptr_ptr, rband_scale_factor);
}

void SHAPE_SET_CAL::generatePolyStr(GEOM_COMP **out_a_shape_ptr, float rband_scale_factor)
{
    CALL_GUARD guard;
    *out_a_shape_ptr = nullptr;
    LOOP_LIST *polygons = nullptr;
    // The LOOP_LIST ** argument picks the overload above, which leaves polygons null when the set
    // has no loop list.
    generatePolyStr(&polygons, rband_scale_factor);
    if (errorPending() || polygons == nullptr)
        return;
    SHAPE_SET_CAL *R = checkedNew<SHAPE_SET_CAL>(WHERE_SET);
    if (R == nullptr) {
        NESTED_LEVEL cleanup;
        delete polygons;
        return;
    }
    // From here the list is reached through R, so this method no longer deletes it itself.
    R->loop_list_ptr = polygons;
    R->attachLoops();
    R->makeIntoAShape(out_a_shape_ptr);
    delete R;
}
