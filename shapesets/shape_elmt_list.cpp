/*
 * Builds and edits the ring of elements that bounds one closed outline, and derives converted or
 * combined lists from it. Operations that delete elements while walking use the vector from
 * members() or restart at the head. Failures travel through the pending error, so loops test
 * errorPending() after a step that can fail. viewNextKnot keeps its place in file-level variables,
 * so one traversal has to end before another starts.
 */
#include "shapesets/shape_elmt_list.h"

#include <cmath>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"

namespace {

const char WHERE_SHAPE_ELMT_LIST_ADD_COPY[] = "SHAPE_ELMT_LIST::_addAtEnd( SHAPE_ELMT& shape_elmt )";
const char WHERE_SHAPE_ELMT_LIST_ADD_LINE[] = "SHAPE_ELMT_LIST::_addAtEnd( const FLOAT_POINT& start_pt, const FLOAT_POINT& end_pt )";
const char WHERE_ADD_CURVE[] =
    "SHAPE_ELMT_LIST::_addAtEnd( const u_short elmt_type,  \t            const PARAMETER start_para, const PARAMETER "
    "end_para,  \t            const CONTROL_PT *bezcur_cntrl_pt_ptr,  const short segment_flag )";
const char WHERE_AFTER_LINE[] = "SHAPE_ELMT_LIST::addAfter ( const FLOAT_POINT& start_pt, const FLOAT_POINT& end_pt )";
const char WHERE_AFTER_CURVE[] =
    "SHAPE_ELMT_LIST::addAfter ( const u_short elmt_type,  \t            const PARAMETER start_para, const PARAMETER "
    "end_para,  \t            const CONTROL_PT *bezcur_cntrl_pt_ptr,  const short segment_flag )";
const char WHERE_TO_BEZIER[] = "SHAPE_ELMT_LIST::converToBezier(SHAPE_ELMT_LIST ** new_shape_elmt_list_ptr)";
const char WHERE_SHAPE_ELMT_LIST_XOR[] =
    "Status_Code SHAPE_ELMT_LIST::XOR(SHAPE_ELMT_LIST* elmt_list_ptr, SHAPE_ELMT_LIST** new_elmt_list_ptr)";

// The traversal of viewNextKnot: the element handed out last (none between
// traversals) and the control points of the element before the next one.
const SHAPE_ELMT *knotElmt = nullptr;
FLOAT_POINT knotPrevControls[4];

FLOAT_POINT pointAt(const SHAPE_ELMT &e, PARAMETER t)
{
    FLOAT_POINT p;
    e.viewPointOnCur(t, &p);
    return p;
}

FLOAT_POINT midpoint(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return FLOAT_POINT(float((double(a.x) + b.x) * 0.5), float((double(a.y) + b.y) * 0.5));
}

// a + k (a - b).
FLOAT_POINT beyond(const FLOAT_POINT &a, const FLOAT_POINT &b, float k)
{
    // With k = 0.15, a = (10, 0) and b = (0, 0) give (11.5, 0), a point past a on the side away
    // from b.
    return FLOAT_POINT(a.x + k * (a.x - b.x), a.y + k * (a.y - b.y));
}

} // namespace

SHAPE_ELMT_LIST::~SHAPE_ELMT_LIST() { removeAll(); }

template <class... ARGS>
void SHAPE_ELMT_LIST::makeAndLink(const char *where, bool after_position, const ARGS &...args)
{
    CALL_GUARD guard;
    SHAPE_ELMT *made = checkedNew<SHAPE_ELMT>(where, args...);
    if (made)
        linkOwned(made, after_position);
}

void SHAPE_ELMT_LIST::_addAtEnd(SHAPE_ELMT &shape_elmt)
{
    makeAndLink(WHERE_SHAPE_ELMT_LIST_ADD_COPY, false, shape_elmt);
}

void SHAPE_ELMT_LIST::_addAtEnd(SHAPE_ELMT **shape_elmt_ptr_ptr)
{
    CALL_GUARD guard;
    if (shape_elmt_ptr_ptr == nullptr || *shape_elmt_ptr_ptr == nullptr)
        return;
    // The pointer is cleared only after the link succeeded, so after a failure the caller still
    // owns the element.
    LINKED_LIST::addAtEnd(*shape_elmt_ptr_ptr);
    if (!errorPending())
        *shape_elmt_ptr_ptr = nullptr;
}

void SHAPE_ELMT_LIST::_addAtEnd(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt)
{
    makeAndLink(WHERE_SHAPE_ELMT_LIST_ADD_LINE, false, start_pt, end_pt);
}

void SHAPE_ELMT_LIST::_addAtEnd(const uint16_t elmt_type, const PARAMETER start_para, const PARAMETER end_para,
                                const CONTROL_PT *bezcur_cntrl_pt_ptr, const short segment_flag)
{
    makeAndLink(WHERE_ADD_CURVE, false, elmt_type, start_para, end_para, bezcur_cntrl_pt_ptr, segment_flag);
}

void SHAPE_ELMT_LIST::addAfter(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt)
{
    makeAndLink(WHERE_AFTER_LINE, true, start_pt, end_pt);
}

void SHAPE_ELMT_LIST::addAfter(const uint16_t elmt_type, const PARAMETER start_para, const PARAMETER end_para,
                               const CONTROL_PT *bezcur_cntrl_pt_ptr, const short segment_flag)
{
    makeAndLink(WHERE_AFTER_CURVE, true, elmt_type, start_para, end_para, bezcur_cntrl_pt_ptr, segment_flag);
}

void SHAPE_ELMT_LIST::removeAll()
{
    // The elements are reached through the links, so they are deleted before the links go.
    forEach([](SHAPE_ELMT *e) { delete e; });
    LINKED_LIST::removeAll();
}

void SHAPE_ELMT_LIST::deleteElmt(SHAPE_ELMT *elmt)
{
    removeMember(elmt);
    delete elmt;
}

void SHAPE_ELMT_LIST::areAdjacent(const SHAPE_ELMT *a, const SHAPE_ELMT *b, Boolean *adjacent) const
{
    *adjacent = FALSE;
    // The outline closes on itself, so first and last touch although no link joins them.
    const SHAPE_ELMT *f = first(), *l = last();
    if (a == b || (a == f && b == l) || (a == l && b == f)) {
        *adjacent = TRUE;
        return;
    }
    // The walk stops at whichever of the two comes first, so the other can only be the very next
    // member. In A B C D, asking for D and C stops at C and finds D behind it.
    for (LL_Link *link = head; link; link = link->next) {
        if (link->member != a && link->member != b)
            continue;
        if (link->next && (link->next->member == a || link->next->member == b))
            *adjacent = TRUE;
        return;
    }
}

void SHAPE_ELMT_LIST::clearXPoints()
{
    forEach([](SHAPE_ELMT *e) { e->deleteXPoints(); });
}

void SHAPE_ELMT_LIST::releaseCaches()
{
    forEach([](SHAPE_ELMT *e) { e->releaseCache(); });
}

void SHAPE_ELMT_LIST::viewStartPoint(FLOAT_POINT *out) const
{
    if (SHAPE_ELMT *f = first())
        f->viewPointOnCur(0.0f, out);
}

void SHAPE_ELMT_LIST::scaleBy(float k)
{
    CALL_GUARD guard;
    SHAPE_ELMT *f = first();
    if (f == nullptr)
        return;
    FLOAT_POINT start = f->viewStartPoint();
    // The last element has to end where the first will start after scaling, so that point is
    // worked out before anything moves: (1, 3) with k = 2 gives (2, 6).
    FLOAT_POINT p(start.x * k, start.y * k);
    std::vector<SHAPE_ELMT *> elmts = members();
    // Backwards, because each element needs the scaled start of the one behind it as its end; p
    // carries that start from one step to the next.
    for (auto it = elmts.rbegin(); it != elmts.rend(); ++it) {
        (*it)->scale(k, &p);
        if (errorPending())
            return;
        p = (*it)->viewStartPoint();
    }
}

void SHAPE_ELMT_LIST::mergeShortElmts(float min_length)
{
    CALL_GUARD guard;
    if (min_length < 0.0f || viewCount() <= 3)
        return;
    // Each short element goes, and the element before it around the ring
    // (the last one for the first) takes over its end, so the outline stays
    // closed whichever element is removed.
    for (SHAPE_ELMT *e : members()) {
        // Tested again each time because deletions lower the count: of 5 short elements two go and
        // the loop ends at 3.
        if (viewCount() <= 3)
            return;
        FLOAT_POINT s = pointAt(*e, 0.0f), t = pointAt(*e, 1.0f);
        // The chord decides, not the length along the curve, so a curve that returns close to its
        // start counts as short. A chord of exactly min_length is removed too.
        if (std::hypot(double(t.x) - s.x, double(t.y) - s.y) > min_length)
            continue;
        // The neighbour has to be looked up while e is still linked; t was copied above because e
        // is gone when it is used.
        SHAPE_ELMT *prev = ringBefore(e);
        deleteElmt(e);
        prev->scale(1.0f, &t);
        if (errorPending())
            return;
    }
}

void SHAPE_ELMT_LIST::converToBezier(SHAPE_ELMT_LIST **new_shape_elmt_list_ptr)
{
    CALL_GUARD guard;
    *new_shape_elmt_list_ptr = nullptr;
    SHAPE_ELMT_LIST *made = checkedNew<SHAPE_ELMT_LIST>(WHERE_TO_BEZIER);
    if (made == nullptr)
        return;
    // Three curve pieces make one cubic, gathered in cp with n counting the pieces taken. A cubic
    // ends halfway along its third piece and the next starts there, with both handles along that
    // piece, so the curves join smoothly.
    FLOAT_POINT cp[4];
    int n = 0;
    bool pending = false;
    FLOAT_POINT pending_pt;
    // When the last element is a curve piece, the first group starts at its
    // midpoint (the seed) and the outline must come back to it.
    bool seeded = false;
    FLOAT_POINT seed;
    SHAPE_ELMT *l = last();
    if (l && l->isLine() && l->curve_piece) {
        pending = seeded = true;
        pending_pt = seed = midpoint(pointAt(*l, 0.0f), pointAt(*l, 1.0f));
    }
    // The end of the last piece taken into the current group.
    FLOAT_POINT group_end;
    auto appendBezier = [made](const FLOAT_POINT *points, unsigned short method) {
        made->makeAndLink(WHERE_TO_BEZIER, false, points, method);
    };
    // A group cut short ends where its last piece ends (or at the seed, for
    // the group that closes the ring), so no gap opens in the outline: a
    // single piece becomes a line, two a raised quadratic.
    auto closeGroup = [&](const FLOAT_POINT &end) {
        if (n == 1) {
            made->_addAtEnd(cp[0], end);
        } else if (n == 2) {
            FLOAT_POINT quadratic[3] = {cp[0], cp[1], end};
            appendBezier(quadratic, 3);
        }
        n = 0;
    };
    for (SHAPE_ELMT *e : members()) {
        FLOAT_POINT s = pointAt(*e, 0.0f), t = pointAt(*e, 1.0f);
        if (e->isLine() && e->curve_piece) {
            group_end = t;
            if (n == 0) {
                if (pending) {
                    cp[0] = pending_pt;
                    // Continues the direction in which the previous cubic ended: with pending_pt
                    // (5, 0) and s (10, 0) the handle is (10.75, 0).
                    cp[1] = beyond(s, pending_pt, 0.15f);
                    pending = false;
                } else {
                    cp[0] = s;
                    cp[1] = t;
                }
                n = 1;
            } else if (n == 1) {
                cp[2] = t;
                n = 2;
            } else {
                // For a third piece from (0, 0) to (10, 0) the handle is (-1.5, 0) and the end
                // point (5, 0).
                cp[2] = beyond(s, t, 0.15f);
                cp[3] = midpoint(s, t);
                appendBezier(cp, 1);
                pending = true;
                pending_pt = cp[3];
                n = 0;
            }
        } else {
            // The output so far stops halfway along a piece, or the seed lies there, so a line
            // covers the rest of the way to this element.
            if (pending) {
                made->_addAtEnd(pending_pt, s);
                pending = false;
            }
            if (!errorPending())
                closeGroup(group_end);
            if (!errorPending())
                made->_addAtEnd(*e);
        }
        if (errorPending())
            break;
    }
    // If the last piece completed a cubic, n is 0 and nothing is added: that cubic already ended
    // on the piece's midpoint, which is the seed.
    if (!errorPending())
        closeGroup(seeded ? seed : group_end);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    *new_shape_elmt_list_ptr = made;
}

void SHAPE_ELMT_LIST::viewNextKnot(KNOT *knot, Boolean *is_last)
{
    const SHAPE_ELMT *next = nullptr;
    if (knotElmt == nullptr) {
        // A new traversal treats the last element as the one before the first, since the outline
        // is closed.
        if (SHAPE_ELMT *l = last())
            l->viewControlPoints(knotPrevControls);
        next = first();
    } else if (contains(knotElmt)) {
        // knotElmt may have been deleted or belong to another list, so it is looked up before use;
        // when it is absent, next stays null and the traversal ends without filling *knot.
        next = after(knotElmt);
    }
    if (next == nullptr) {
        *is_last = TRUE;
        knotElmt = nullptr;
        return;
    }
    FLOAT_POINT controls[4];
    next->viewControlPoints(controls);
    knot->in_handle = knotPrevControls[2];
    // In a closed outline both points coincide; a small gap is split evenly.
    knot->anchor = midpoint(knotPrevControls[3], controls[0]);
    knot->out_handle = controls[1];
    for (int i = 0; i < 4; ++i)
        knotPrevControls[i] = controls[i];
    knotElmt = next;
    *is_last = after(next) == nullptr ? TRUE : FALSE;
    if (*is_last)
        knotElmt = nullptr;
}

void SHAPE_ELMT_LIST::XOR(SHAPE_ELMT_LIST *elmt_list_ptr, SHAPE_ELMT_LIST **new_elmt_list_ptr)
{
    CALL_GUARD guard;
    SHAPE_ELMT_LIST *made = checkedNew<SHAPE_ELMT_LIST>(WHERE_SHAPE_ELMT_LIST_XOR);
    *new_elmt_list_ptr = made;
    if (made == nullptr)
        return;
    for (SHAPE_ELMT *a : members()) {
        bool found = false;
        for (SHAPE_ELMT *b = elmt_list_ptr->first(); b;) {
            if (a->isSame(*b)) {
                elmt_list_ptr->deleteElmt(b);
                found = true;
                // b was freed, so the search restarts at the head and goes on to delete further
                // identical elements.
                b = elmt_list_ptr->first();
            } else {
                b = elmt_list_ptr->after(b);
            }
        }
        if (!found) {
            made->_addAtEnd(*a);
            if (errorPending())
                return;
        }
    }
    for (SHAPE_ELMT *b : elmt_list_ptr->members()) {
        // Linked into the result before it is unlinked from the other list, so an element whose
        // linking fails stays where it was.
        made->LINKED_LIST::addAtEnd(b);
        if (errorPending())
            return;
        elmt_list_ptr->removeMember(b);
    }
    if (made->viewCount() <= 2) {
        delete made;
        *new_elmt_list_ptr = nullptr;
    }
}

std::vector<FLOAT_BBOX> SHAPE_ELMT_LIST::elementBoxes() const
{
    std::vector<FLOAT_BBOX> boxes;
    boxes.reserve(viewCount());
    forEach([&boxes](SHAPE_ELMT *e) {
        boxes.emplace_back();
        e->viewBBox(&boxes.back());
    });
    return boxes;
}
