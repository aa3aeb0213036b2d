// The loop's views (each computes a missing value first), the whole-loop
// operations that forward to the element list, and the cuts and additions
// of element editing, which leave the cached measures alone.
#include <cmath>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "shapesets/loop.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

const char WHERE_LOOP_VIEWS_ADD_COPY[] = "LOOP::addAShapeElmt (const SHAPE_ELMT &shape_elmt)";
// An area of this magnitude or less counts as not yet worked out in viewArea. A cached -4.0 is
// returned as it stands, while a loop of real area 0.05 is calculated again on each call.
constexpr float LOOP_VIEWS_MIN_LOOP_AREA = 0.1f;

} // namespace

FLOAT_BBOX LOOP::viewBBox()
{
    if (elementCount() == 0) {
        bbox = FLOAT_BBOX();
        return bbox;
    }
    // An empty box doubles as the mark for "not computed", so a non-empty box is returned even if
    // elements have changed since.
    if (bbox.isEmpty())
        computeBBox();
    return bbox;
}

int16_t LOOP::viewLoopType()
{
    if (elementCount() == 0) {
        loop_type = 0;
        return loop_type;
    }
    // Zero means undecided. The type starts as straight and the first Bezier element settles it as
    // curved, so the search stops there.
    if (loop_type == 0) {
        loop_type = LOOP_STRAIGHT;
        for (SHAPE_ELMT *e : elmt_list_ptr->members()) {
            if (e->elmt_type == ELMT_BEZIER) {
                loop_type = LOOP_CURVED;
                break;
            }
        }
    }
    return loop_type;
}

float LOOP::viewArea()
{
    CALL_GUARD guard;
    if (elementCount() == 0) {
        area = 0.0f;
        return area;
    }
    // A missing vertex array also forces the calculation, whatever area holds. The local a is
    // discarded: the result is read from the member, so calcArea has to store it there.
    if (vertex_ptr == nullptr || std::fabs(area) <= LOOP_VIEWS_MIN_LOOP_AREA) {
        float a;
        calcArea(&a);
        if (errorPending())
            return 0.0f;
    }
    return area;
}

int16_t LOOP::viewXPtCount()
{
    if (elementCount() == 0) {
        x_pt_count = 0;
        return x_pt_count;
    }
    // Only a negative count means "not counted", because zero crossings is a valid result. The
    // vertex count below differs: there zero also triggers counting.
    if (x_pt_count < 0)
        countXPoints();
    return x_pt_count;
}

int32_t LOOP::viewVertexCount()
{
    if (elementCount() == 0) {
        vertex_count = 0;
        return 0;
    }
    if (vertex_count <= 0)
        countVertices();
    return vertex_count;
}

// The loop keeps ownership of the returned array. scaleBy, or a later call here once the loop is
// empty, frees it, so callers must not hold on to the pointer.
FLOAT_POINT *LOOP::viewVertices()
{
    if (elementCount() == 0) {
        delete[] vertex_ptr;
        vertex_ptr = nullptr;
        vertex_count = 0;
        return nullptr;
    }
    if (vertex_ptr == nullptr)
        getVertices();
    return vertex_ptr;
}

void LOOP::updateMeasures(Boolean recompute_area)
{
    CALL_GUARD guard;
    if (bbox.isEmpty())
        computeBBox();
    viewLoopType();
    // Box and type are filled in only when missing, but the area is recalculated on request
    // without viewArea's test of the cached value.
    if (recompute_area) {
        float a;
        calcArea(&a);
    }
}

// With no elements, out is left untouched, so the caller must set it beforehand or check the
// count.
void LOOP::viewStartPoint(FLOAT_POINT *out) const
{
    if (elementCount() > 0)
        elmt_list_ptr->first()->viewPointOnCur(0.0f, out);
}

void LOOP::viewEndPoint(FLOAT_POINT *out) const
{
    if (elementCount() > 0)
        elmt_list_ptr->last()->viewPointOnCur(1.0f, out);
}

void LOOP::clearXPoints()
{
    x_pt_count = -1;
    overlap_state = -1;
    if (elmt_list_ptr)
        elmt_list_ptr->clearXPoints();
}

void LOOP::scaleBy(float k)
{
    CALL_GUARD guard;
    if (elmt_list_ptr) {
        elmt_list_ptr->scaleBy(k);
        if (errorPending())
            return;
    }
    // The vertices hold unscaled coordinates. Clearing the pointer makes viewVertices rebuild them
    // and viewArea recalculate. The box is recomputed at once, since viewBBox would keep a
    // non-empty old one.
    delete[] vertex_ptr;
    vertex_ptr = nullptr;
    vertex_count = 0;
    computeBBox();
}

void LOOP::mergeShortElmts(float length)
{
    if (length >= 0.0f && elmt_list_ptr)
        elmt_list_ptr->mergeShortElmts(length);
}

void LOOP::releaseCaches()
{
    if (elmt_list_ptr)
        elmt_list_ptr->releaseCaches();
}

void LOOP::convertToBezier()
{
    CALL_GUARD guard;
    if (elmt_list_ptr == nullptr)
        return;
    SHAPE_ELMT_LIST *converted = nullptr;
    elmt_list_ptr->converToBezier(&converted);
    // The old list is deleted only after conversion has succeeded, so a failure leaves the loop
    // with its original elements.
    if (errorPending() || converted == nullptr)
        return;
    delete elmt_list_ptr;
    elmt_list_ptr = converted;
}

void LOOP::viewNextKnot(KNOT *knot, Boolean *is_last)
{
    if (elmt_list_ptr == nullptr) {
        *is_last = TRUE;
        return;
    }
    elmt_list_ptr->viewNextKnot(knot, is_last);
}

void LOOP::addShapeElmtsOf(LOOP *other)
{
    CALL_GUARD guard;
    // A loop of one or two elements contributes nothing; three is the smallest number taken over.
    if (other == nullptr || other->elementCount() <= 2)
        return;
    for (SHAPE_ELMT *e : other->elmt_list_ptr->members()) {
        addAShapeElmt(*e);
        if (errorPending())
            return;
    }
    attachElmts();
}

void LOOP::addAShapeElmtAtStart(SHAPE_ELMT shape_elmt)
{
    CALL_GUARD guard;
    if (!ensureElmtList(WHERE_LOOP_VIEWS_ADD_COPY))
        return;
    SHAPE_ELMT *copy = checkedNew<SHAPE_ELMT>(WHERE_LOOP_VIEWS_ADD_COPY, shape_elmt);
    if (copy == nullptr)
        return;
    Boolean found = FALSE;
    LL_Member first_member = nullptr;
    elmt_list_ptr->viewFirst(&first_member, &found);
    // An empty list has no element to insert before, so the copy is appended. The qualified call
    // picks the base class version, bypassing any in SHAPE_ELMT_LIST.
    if (found)
        elmt_list_ptr->addBefore(copy);
    else
        elmt_list_ptr->LINKED_LIST::addAtEnd(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    copy->setOwnerLoop(this);
    if (!copy->isLine())
        ++curve_count;
}

void LOOP::deleteAfter(SHAPE_ELMT *elmt)
{
    // Without the membership test, the loop below would never meet elmt and would strip the whole
    // list.
    if (elmt_list_ptr == nullptr || !elmt_list_ptr->contains(elmt))
        return;
    // The last element is fetched anew after each deletion. For A B C D and elmt B, D goes first,
    // then C, and B ends the loop.
    for (SHAPE_ELMT *e = elmt_list_ptr->last(); e && e != elmt; e = elmt_list_ptr->last())
        elmt_list_ptr->deleteElmt(e);
    attachElmts();
}

void LOOP::deleteBefore(SHAPE_ELMT *elmt)
{
    if (elmt_list_ptr == nullptr || !elmt_list_ptr->contains(elmt))
        return;
    for (SHAPE_ELMT *e = elmt_list_ptr->first(); e && e != elmt; e = elmt_list_ptr->first())
        elmt_list_ptr->deleteElmt(e);
    attachElmts();
}

void LOOP::deleteBetween(SHAPE_ELMT *after_this_shp_elmt_ptr, SHAPE_ELMT *before_this_shp_elmt_ptr)
{
    if (elmt_list_ptr == nullptr)
        return;
    int32_t k = elmt_list_ptr->ordinalOf(after_this_shp_elmt_ptr);
    int32_t l = elmt_list_ptr->ordinalOf(before_this_shp_elmt_ptr);
    if (l == k + 1)
        return;
    // Indexing a copied vector keeps positions steady while the list shrinks. With k = 1 and l =
    // 4, elements 2 and 3 go. If l is not above k, nothing is deleted.
    std::vector<SHAPE_ELMT *> elmts = elmt_list_ptr->members();
    for (int32_t p = k + 1; p < l; ++p)
        elmt_list_ptr->deleteElmt(elmts[p]);
    attachElmts();
}

void LOOP::isListedParentOf(LOOP *B, Boolean *result) const
{
    *result = FALSE;
    if (B == nullptr || B->depth == 0 || shape_set_ptr == nullptr || shape_set_ptr != B->shape_set_ptr ||
        shape_set_ptr->loop_list_ptr == nullptr)
        return;
    const LOOP_LIST &list = *shape_set_ptr->loop_list_ptr;
    const LOOP *candidate = B->parent_loop_ptr;
    // Walks back from B, comparing this with B's parent first and then with the parent of each
    // loop passed. A parent is tested only if another loop precedes its child: in the list P, Q,
    // B, the parents of B and Q are tested, but not P's.
    for (LOOP *L = list.before(B); L; L = list.before(L)) {
        if (candidate == this) {
            *result = TRUE;
            return;
        }
        candidate = L->parent_loop_ptr;
    }
}
