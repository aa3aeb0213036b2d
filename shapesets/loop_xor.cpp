// Two operations that combine a loop with another outline: the
// exclusive-or of two loops sharing elements (the shared elements drop out;
// the result is not re-chained where they did), and the distinct points
// where a straight segment crosses the loop, in the order of the elements.
#include <cmath>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "shapesets/loop.h"
#include "shapesets/shape_line.h"
#include "shapesets/x_point.h"

namespace {

const char WHERE_XOR[] = "Status_Code LOOP::XOR(LOOP* pair_loop_ptr, LOOP ** new_loop_ptr)";
const char WHERE_LINE[] = "LOOP::intersectionWithALine ()";
// Points of the segment closer than this in x and y are one point.
constexpr float DISTINCT = 0.0007f;

bool alreadyListed(X_POINT_LIST *list, const FLOAT_POINT &p)
{
    for (X_POINT *q = list->first(); q; q = list->after(q))
        if (std::fabs(double(q->coordinate.x) - p.x) < double(DISTINCT) &&
            std::fabs(double(q->coordinate.y) - p.y) < double(DISTINCT))
            return true;
    return false;
}

} // namespace

void LOOP::XOR(LOOP *pair_loop_ptr, LOOP **new_loop_ptr)
{
    CALL_GUARD guard;
    if (pair_loop_ptr == nullptr || pair_loop_ptr == this)
        return;
    SHAPE_ELMT_LIST none;
    SHAPE_ELMT_LIST *mine = elmt_list_ptr ? elmt_list_ptr : &none;
    SHAPE_ELMT_LIST *theirs = pair_loop_ptr->elmt_list_ptr ? pair_loop_ptr->elmt_list_ptr : &none;
    SHAPE_ELMT_LIST *merged = nullptr;
    mine->XOR(theirs, &merged);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete merged;
        return;
    }
    if (merged == nullptr)
        return;
    LOOP *made = checkedNew<LOOP>(WHERE_XOR);
    if (made == nullptr) {
        *new_loop_ptr = nullptr;
        NESTED_LEVEL cleanup;
        delete merged;
        return;
    }
    made->elmt_list_ptr = merged;
    *new_loop_ptr = made;
}

void LOOP::intersectionWithALine(FLOAT_POINT start, FLOAT_POINT end, X_POINT_LIST **x_pt_list_ptr_ptr)
{
    CALL_GUARD guard;
    SHAPE_LINE probe(start, end);
    X_POINT scratch;
    bool made_here = false;
    if (*x_pt_list_ptr_ptr)
        (*x_pt_list_ptr_ptr)->deleteAll();
    if (elmt_list_ptr == nullptr)
        return;
    for (SHAPE_ELMT *e = elmt_list_ptr->first(); e && !errorPending(); e = elmt_list_ptr->after(e)) {
        uint16_t n = 0;
        FLOAT_POINT points[3];
        PARAMETER params[3];
        e->intersectWithProbe(probe, &n, points, params);
        for (uint16_t i = 0; i < n && i < 3 && !errorPending(); ++i) {
            if (*x_pt_list_ptr_ptr == nullptr) {
                *x_pt_list_ptr_ptr = checkedNew<X_POINT_LIST>(WHERE_LINE);
                if (*x_pt_list_ptr_ptr == nullptr)
                    return;
                made_here = true;
            }
            if (alreadyListed(*x_pt_list_ptr_ptr, points[i]))
                continue;
            scratch.coordinate = points[i];
            (*x_pt_list_ptr_ptr)->_addAtEnd(scratch);
        }
    }
    if (errorPending() && made_here) {
        NESTED_LEVEL cleanup;
        (*x_pt_list_ptr_ptr)->deleteAll();
    }
}
