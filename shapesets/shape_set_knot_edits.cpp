// Knot edits on outline sets: the edited loop goes back into the set, and
// where it now crosses itself or other loops the set's outline is traced
// anew; loops whose nesting the edit changed are dropped.
#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"
#include "shapesets/x_point.h"

namespace {

// Moves one knot of an outline set and then builds a new set whose loops no longer cross. editKnot
// changes the loop in place, stores its nesting depth in edited_depth and has every pair of loops
// searched for crossings. changeShapeByKnotEdit depends on both results, so it has to run after
// editKnot: it copies the loops without crossings and has _traceKnotEditLoop walk new ones from
// the crossing points. Errors travel through the pending error state, which is checked between
// steps, rather than through return values.
const char WHERE_CHANGE[] = "SHAPE_SET_CAL::changeShapeByKnotEdit ( )";

} // namespace

// knot_index counts elements across the whole set, whichever way the loop is chosen. On an early
// return *edited_loop_ptr stays null and *crossed stays FALSE.
void SHAPE_SET_CAL::editKnot(int32_t mode, int32_t loop_ordinal, int32_t knot_index, FLOAT_POINT knot_point,
                             int32_t knot_kind, FLOAT_POINT first_handle, FLOAT_POINT second_handle,
                             LOOP **edited_loop_ptr, Boolean *crossed)
{
    CALL_GUARD guard;
    *crossed = FALSE;
    *edited_loop_ptr = nullptr;
    if (loop_list_ptr == nullptr || knot_index < 0)
        return;
    // The loop and the knot's index within it.
    LOOP *L = nullptr;
    int64_t before = 0;
    std::vector<LOOP *> loops = loop_list_ptr->members();
    // Mode 1 finds the loop from the index alone: with loops of 4 and 6 elements, index 7 passes
    // the first loop (before = 4) and becomes k = 3 in the second. An index beyond the last loop
    // leaves L null.
    if (mode == 1) {
        for (LOOP *loop : loops) {
            if (knot_index < before + loop->elementCount()) {
                L = loop;
                break;
            }
            before += loop->elementCount();
        }
    } else if (loop_ordinal >= 0 && size_t(loop_ordinal) < loops.size()) {
        L = loops[size_t(loop_ordinal)];
        for (int32_t i = 0; i < loop_ordinal; ++i)
            before += loops[size_t(i)]->elementCount();
    }
    if (L == nullptr || knot_index - before >= L->elementCount())
        return;
    const int32_t k = int32_t(knot_index - before);
    LOOP *N = nullptr;
    if (viewShapeType() == LOOP_STRAIGHT)
        L->reappearOriginalLoop(mode, k, knot_point, &N);
    else if (knot_kind != 0 && knot_kind != 2)
        L->reappearOriginalLoop(mode, k, knot_point, first_handle, second_handle, &N);
    else
        L->reappearOriginalLoop(k, knot_point, knot_kind, &N);
    if (errorPending() || N == nullptr) {
        delete N;
        return;
    }
    N->attachElmts();
    N->setShapeSet(this);
    Boolean found = FALSE;
    // N only stands in for L while depths, orientation and order are worked out; L itself is not
    // deleted, since it returns below.
    loop_list_ptr->replaceMember(L, N, &found);
    loop_list_ptr->makeAreasPositive();
    // A failure skips the remaining steps but does not return, because L must be back in the list
    // before N is deleted.
    if (!errorPending())
        loop_list_ptr->computeDepths();
    if (!errorPending())
        loop_list_ptr->reverseLoopsOfParity(1);
    if (!errorPending())
        loop_list_ptr->sortByDepth();
    if (!errorPending()) {
        // Gives L the same orientation as N, whose sign reflects its nesting. A zero area on
        // either side leaves L as it is.
        float a = L->viewArea(), b = N->viewArea();
        if ((a > 0 && b < 0) || (a < 0 && b > 0))
            L->reverse();
    }
    // L comes back in N's place with N's nesting; the loops nested in N
    // name L.
    L->parent_loop_ptr = N->parent_loop_ptr;
    loop_list_ptr->forEach([L, N](LOOP *loop) {
        if (loop->parent_loop_ptr == N)
            loop->parent_loop_ptr = L;
    });
    loop_list_ptr->replaceMember(N, L, &found);
    L->depth = N->depth;
    // Kept for changeShapeByKnotEdit, which compares the other loops' depths with it.
    edited_depth = L->depth;
    delete N;
    if (errorPending())
        return;
    _resolveSelfCrossings();
    if (errorPending())
        return;
    // The resolution may have replaced (and deleted) the edited loop.
    *edited_loop_ptr = loop_list_ptr->contains(L) ? L : nullptr;
    *crossed = _findLoopCrossings();
}

// Tests each pair once, so 4 loops take 6 tests, and goes on after a hit so that later pairs are
// searched too. After an error the answer covers only the pairs tested so far.
Boolean SHAPE_SET_CAL::_findLoopCrossings()
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    std::vector<LOOP *> loops = loop_list_ptr ? loop_list_ptr->members() : std::vector<LOOP *>();
    for (size_t i = 0; i + 1 < loops.size(); ++i) {
        for (size_t j = i + 1; j < loops.size(); ++j) {
            loops[i]->findXPointsWith(0, loops[j]);
            if (errorPending())
                return found;
            if (loops[i]->x_pt_count > 0)
                found = TRUE;
        }
    }
    return found;
}

// Chooses the turn rule from the signs of the two areas, then walks from start into new_loop,
// which stays the caller's. *ok = FALSE means no usable loop, which is not an error.
void SHAPE_SET_CAL::_traceKnotEditLoop(X_POINT *start, LOOP *new_loop, Boolean *ok)
{
    CALL_GUARD guard;
    *ok = TRUE;
    X_POINT *T = start->partner_xpt_ptr;
    if (T == nullptr || start->owner_elmt_ptr == nullptr || T->owner_elmt_ptr == nullptr) {
        *ok = FALSE;
        return;
    }
    LOOP *L1 = start->owner_elmt_ptr->owner_loop_ptr, *L2 = T->owner_elmt_ptr->owner_loop_ptr;
    const float a1 = L1->viewArea(), a2 = L2->viewArea();
    Boolean F = TRUE, parent = FALSE;
    if (a1 > 0 && a2 > 0) {
        F = FALSE;
    } else if (!(a1 < 0 && a2 < 0)) {
        // With mixed signs the containing loop decides, from whichever loop the walk starts: areas
        // 50 around -8 give F = TRUE, and -50 around 8 give FALSE. Without nesting F is TRUE.
        L1->isListedParentOf(L2, &parent);
        if (parent) {
            F = a1 > 0 ? TRUE : FALSE;
        } else {
            L2->isListedParentOf(L1, &parent);
            F = parent ? (a1 <= 0 ? TRUE : FALSE) : TRUE;
        }
    }
    _walkCrossings(F ? TURN_NOT_NEGATIVE : TURN_NOT_POSITIVE, start, new_loop, ok);
    // No area threshold here: a thin loop the edit made stays.
    if (!errorPending() && *ok)
        _finishTracedLoop(new_loop, 0.0f, ok);
}

// The caller owns the set returned in *new_set_ptr; after any failure that pointer is null and the
// partial set is deleted.
void SHAPE_SET_CAL::changeShapeByKnotEdit(LOOP *edited_loop, SHAPE_SET_CAL **new_set_ptr)
{
    CALL_GUARD guard;
    *new_set_ptr = nullptr;
    _sortXPoints();
    SHAPE_SET_CAL *S = checkedNew<SHAPE_SET_CAL>(WHERE_CHANGE);
    if (S == nullptr)
        return;
    auto fail = [&]() {
        NESTED_LEVEL cleanup;
        delete S;
    };
    if ((S->loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_CHANGE)) == nullptr)
        return fail();
    // The depth each copied loop had, for those the edit may have moved.
    std::vector<std::pair<const LOOP *, int16_t>> remembered;
    if (loop_list_ptr) {
        for (LOOP *L : loop_list_ptr->members()) {
            // A loop with fewer than 3 elements and no crossings has nothing to start a trace
            // from, so it does not reach the new set.
            if (L->x_pt_count > 0 || L->elementCount() < 3) {
                if (L->elmt_list_ptr == nullptr)
                    continue;
                for (SHAPE_ELMT *e : L->elmt_list_ptr->members()) {
                    if (e->xpt_list_ptr == nullptr)
                        continue;
                    for (X_POINT *P : e->xpt_list_ptr->members()) {
                        if (P->is_visited)
                            continue;
                        LOOP *N = checkedNew<LOOP>(WHERE_CHANGE);
                        if (N == nullptr)
                            return fail();
                        Boolean ok = FALSE;
                        _traceKnotEditLoop(P, N, &ok);
                        if (!errorPending() && ok && N->elementCount() >= 1)
                            S->loop_list_ptr->_addLoopIfValid(&N);
                        // Frees whatever N still points to, whether the trace was added, rejected
                        // or failed.
                        delete N;
                        if (errorPending())
                            return fail();
                    }
                }
            } else {
                S->loop_list_ptr->_addAtEnd(*L);
                if (errorPending())
                    return fail();
                // Only loops on the edited loop's level or one deeper are remembered: for
                // edited_depth 1, those at depths 1 and 2.
                if (L != edited_loop && (L->depth == edited_depth || L->depth == edited_depth + 1))
                    remembered.emplace_back(S->loop_list_ptr->last(), L->depth);
            }
        }
    }
    if (S->loop_list_ptr->count() > 1) {
        S->loop_list_ptr->makeAreasPositive();
        if (!errorPending())
            S->loop_list_ptr->computeDepths();
        if (errorPending())
            return fail();
        // A copy remembered at depth 2 that now comes out at 1 has lost a loop around it and is
        // deleted.
        for (auto it = remembered.rbegin(); it != remembered.rend(); ++it) {
            LOOP *copy = const_cast<LOOP *>(it->first);
            if (copy->depth != it->second)
                S->loop_list_ptr->deleteLoop(copy);
        }
        S->loop_list_ptr->reverseLoopsOfParity(1);
        S->_updateCounts();
        if (errorPending())
            return fail();
    }
    S->attachLoops();
    S->_updateCounts();
    *new_set_ptr = S;
}
