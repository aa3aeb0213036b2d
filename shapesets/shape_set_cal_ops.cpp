// The set operations and the tracing of new loops.
//
// Tracing starts at an unvisited intersection point and walks along its
// loop to the next point; at each point it either stays on its loop or
// crosses to the partner's, by the sign of the cross product of the two
// tangents (a union keeps the outside, a difference the side away from the
// subtrahend, whose loops run the other way).  A walk that meets a visited
// point or turns straight back is dropped, and so is a loop of 2 elements
// or less or of |area| below 0.1.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "shapesets/loop_list.h"
#include "foundation/bbox.h"
#include "shapesets/planar.h"
#include "shapesets/shape_line.h"
#include "shapesets/shape_set_cal.h"
#include "shapesets/straight_set_ops.h"
#include "shapesets/x_point.h"

namespace {

// Combines two outline sets into a new one by union, difference or intersection. Two
// straight-sided operands go to combineStraightRings as plain rings of points; other pairs are
// prepared, oriented and searched for crossings. Walks from crossing to crossing build the new
// loops, while loops without crossings are copied or left out by their overlap state and pairing.
// The steps report failure through the pending error, so it is tested between them. On the traced
// path the operands serve as work space and are changed in place. The caller owns the result; null
// means an empty result or a failure.
const char WHERE_PLUS[] = "SHAPE_SET_CAL::_plus(SHAPE_SET_CAL * pair_shape_ptr)";
const char WHERE_MINUS[] = "SHAPE_SET_CAL::_minus(SHAPE_SET_CAL* pair_shape_ptr)";
const char WHERE_MAKE[] = "SHAPE_SET_CAL::__makeNewLoops ( )";
const char WHERE_TIMES[] = "SHAPE_SET_CAL::operator * ( SHAPE_SET_CAL& pair_shape)";

// Within this distance of an element's start or end a crossing counts as lying on that end, so no
// sliver piece is added for the gap.
constexpr float SAME_END = 0.1f;
// Tighter than SAME_END: a crossing 0.08 from the end in x adds no end piece, yet is not close
// enough for the straight-back test.
constexpr float JOINT_END = 0.06f;
// Compared with the cross product of two unit vectors, which is the sine of the angle between
// them; 0.001 is about 0.06 degrees.
constexpr double STRAIGHT_BACK = 0.001;
constexpr float SHAPE_SET_CAL_OPS_MIN_LOOP_AREA = 0.1f;

// The tolerance holds for x and y separately, so it describes a square: points 0.09 apart in both
// axes are near at 0.1, although their distance is about 0.127.
bool near(const FLOAT_POINT &a, const FLOAT_POINT &b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// Linear interpolation without clamping: from (0,0) to (8,4), t = 0.25 gives (2,1). Callers keep t
// between 0 and 1 for a point on the line.
FLOAT_POINT lineAt(const SHAPE_LINE &line, PARAMETER t)
{
    return FLOAT_POINT(line.start_term.x + (line.end_term.x - line.start_term.x) * t,
                       line.start_term.y + (line.end_term.y - line.start_term.y) * t);
}

// Appends the part of e between two of its parameters.
void appendPiece(LOOP *loop, const SHAPE_ELMT &e, PARAMETER from, PARAMETER to)
{
    // A line is rebuilt from its two cut points, which needs no temporary element; other kinds are
    // copied first, so that trimming leaves the operand's own element whole.
    if (e.isLine()) {
        loop->addAShapeElmt(lineAt(*e.line(), from), lineAt(*e.line(), to));
        return;
    }
    SHAPE_ELMT *made = checkedNew<SHAPE_ELMT>(WHERE_MAKE, e);
    if (made == nullptr)
        return;
    made->TrimBasedOnSegment(from, to);
    loop->addAShapeElmt(&made);
    // Frees whatever the call left in made; if that is null, the delete does nothing.
    delete made;
}


// Hands the result out, or null when it has no loops.
SHAPE_SET_CAL *finish(SHAPE_SET_CAL *result)
{
    // An empty result is deleted here, so callers test for null and never receive a set without
    // loops.
    if (result->loopCount() == 0) {
        delete result;
        return nullptr;
    }
    result->attachLoops();
    result->_updateCounts();
    return result;
}

// A paired loop and its pair bound the same region from sides that agree
// when their parities (this set's, and the other set's as it stands in the
// operation) are equal: then one copy of the boundary stays.  When they
// differ the two cancel (a hole filled exactly, or a region taken away
// exactly) and neither goes into the result.
bool pairCancels(const LOOP *loop)
{
    // A loop without a pair never cancels. Since the parities are compared at the time of the
    // call, the depths of both sets must already stand as the operation needs them.
    return loop->is_paired && loop->pair_loop_ptr && loop->depthParity() != loop->pair_loop_ptr->depthParity();
}

} // namespace

// ---------------------------------------------------------------------------
// Tracing

void SHAPE_SET_CAL::_walkCrossings(int16_t turn, X_POINT *start, LOOP *new_loop, Boolean *ok)
{
    CALL_GUARD guard;
    *ok = FALSE;
    // Q is the point on the loop being followed and T the same crossing on the partner's loop.
    // Each round marks both, so the walk ends after at most as many rounds as there are crossings.
    X_POINT *Q = start, *T = start->partner_xpt_ptr;
    for (;;) {
        if (Q->is_visited || T == nullptr || T->is_visited) {
            *ok = FALSE;
            return;
        }
        // The marks are set before the walk is known to succeed and stay after a dropped one, so
        // no later walk starts from or passes through these points again.
        Q->is_visited = T->is_visited = TRUE;
        // With Q's tangent (1,0) and T's (0,1), c is 1: TURN_NEGATIVE stays on Q,
        // TURN_NOT_NEGATIVE crosses to T. Parallel tangents give 0, where the first stays and the
        // second crosses.
        double c = double(Q->tangent.x) * T->tangent.y - double(Q->tangent.y) * T->tangent.x;
        if ((turn == TURN_NEGATIVE && c < 0.0) || (turn == TURN_NOT_NEGATIVE && c >= 0.0) ||
            (turn == TURN_NOT_POSITIVE && c <= 0.0))
            Q = T;
        X_POINT *X = nullptr;
        _traceToNextXPoint(Q, &X, new_loop, ok);
        if (errorPending() || !*ok || X == nullptr) {
            *ok = FALSE;
            return;
        }
        Q = X;
        // The loop is closed on reaching the start from either side, since a point and its partner
        // are one crossing seen on two loops. This must come before the visited test of the next
        // round, which would reject the start. *ok is still TRUE from the last trace.
        if (Q == start || Q->partner_xpt_ptr == start)
            return;
        T = Q->partner_xpt_ptr;
    }
}

// Only ever clears *ok, so the caller must come in with TRUE. The order matters: elements are
// dropped and merged first, and the area and the element count are then taken from the cleaned
// loop.
void SHAPE_SET_CAL::_finishTracedLoop(LOOP *new_loop, float min_area, Boolean *ok)
{
    CALL_GUARD guard;
    if (new_loop->elementCount() == 0) {
        *ok = FALSE;
        return;
    }
    new_loop->removeShortElmts();
    new_loop->mergeCollinearLines();
    new_loop->getVertices();
    float area = 0.0f;
    new_loop->calcArea(&area);
    // The sign of the area is ignored, because holes run against outer loops: -0.09 is dropped and
    // -0.12 kept. The count is tested after merging, so a sliver that has collapsed to two lines
    // goes too.
    if (errorPending() || std::fabs(area) < min_area || new_loop->elementCount() < 3)
        *ok = FALSE;
}

// Mode 0 is the union's turn; any other value takes the opposite one, used by both the difference
// and the intersection. The cleaning runs only after a closed walk.
void SHAPE_SET_CAL::_traceNewLoop(int16_t mode, X_POINT *start, LOOP *new_loop, Boolean *ok)
{
    CALL_GUARD guard;
    *ok = FALSE;
    if (start->is_visited)
        return;
    _walkCrossings(mode == 0 ? TURN_NEGATIVE : TURN_NOT_NEGATIVE, start, new_loop, ok);
    if (!errorPending() && *ok)
        _finishTracedLoop(new_loop, SHAPE_SET_CAL_OPS_MIN_LOOP_AREA, ok);
}

// Appends the boundary from one crossing to the next on the same loop and returns that next
// crossing. It looks on the rest of this element first, then goes on to the following elements.
void SHAPE_SET_CAL::_traceToNextXPoint(X_POINT *from, X_POINT **next, LOOP *new_loop, Boolean *ok)
{
    CALL_GUARD guard;
    *ok = TRUE;
    *next = nullptr;
    SHAPE_ELMT *E = from->owner_elmt_ptr;
    LOOP *owner = E ? E->owner_loop_ptr : nullptr;
    if (E == nullptr || owner == nullptr || owner->elmt_list_ptr == nullptr || E->xpt_list_ptr == nullptr) {
        *ok = FALSE;
        return;
    }
    SHAPE_ELMT_LIST *elmts = owner->elmt_list_ptr;
    // This relies on the points of an element being in order along it, which _recordCrossings sees
    // to; with unsorted points a piece could skip a crossing.
    if (X_POINT *after = E->xpt_list_ptr->after(from)) {
        *next = after;
        appendPiece(new_loop, *E, from->para_value, after->para_value);
        return;
    }
    FLOAT_POINT end = E->viewEndPoint();
    if (!near(from->coordinate, end, SAME_END)) {
        appendPiece(new_loop, *E, from->para_value, 1.0f);
        if (errorPending())
            return;
        // A loop of one closed element has no neighbour to go on to, so the walk wraps to
        // parameter 0 and runs to the first point. If that is the starting point itself, the two
        // pieces cover the whole element.
        if (owner->elementCount() == 1) {
            X_POINT *first = E->xpt_list_ptr->first();
            appendPiece(new_loop, *E, 0.0f, first->para_value);
            *next = first;
            return;
        }
    }
    SHAPE_ELMT *F = elmts->ringAfter(E);
    SHAPE_ELMT *last = new_loop->elmt_list_ptr ? new_loop->elmt_list_ptr->last() : nullptr;
    // At a joint nothing of E was added, so the walk would go on directly from the last traced
    // element into F. If F runs back over it, the loop would enclose nothing there.
    if (near(from->coordinate, end, JOINT_END) && last && F->elmt_type == last->elmt_type) {
        D2_VECTOR u = F->viewTangentAt(0.0f).viewUnit(), v = last->viewTangentAt(1.0f).viewUnit();
        double crossed = double(u.x) * v.y - double(u.y) * v.x, dot = double(u.x) * v.x + double(u.y) * v.y;
        // The cross product alone cannot tell ahead from back: u = (1,0) gives 0 with both (1,0)
        // and (-1,0). Only the second has a negative dot product, and that walk is dropped.
        if (std::fabs(crossed) < STRAIGHT_BACK && dot < 0.0) {
            *ok = FALSE;
            return;
        }
    }
    _traceWholeElmts(F, new_loop, next, ok);
}

// Adds elements without crossings whole until one with a crossing turns up, then adds the part of
// that one before its first crossing. The element passed in may itself have the crossing, and then
// no whole element is added.
void SHAPE_SET_CAL::_traceWholeElmts(SHAPE_ELMT *elmt, LOOP *new_loop, X_POINT **next, Boolean *ok)
{
    CALL_GUARD guard;
    std::vector<SHAPE_ELMT *> ring = elmt->owner_loop_ptr->elmt_list_ptr->members();
    size_t at = size_t(std::find(ring.begin(), ring.end(), elmt) - ring.begin());
    if (at == ring.size()) {
        *ok = FALSE;
        return;
    }
    SHAPE_ELMT *F = elmt;
    // One round of the ring at most: the loop has a point somewhere (the
    // one the walk came from).
    for (size_t left = ring.size(); F->xPointCount() == 0; --left) {
        // With a ring of 3, three elements can be added; if the fourth test, back at the first
        // element, still finds no crossing, the walk fails instead of circling for ever.
        if (left == 0) {
            *ok = FALSE;
            return;
        }
        new_loop->addAShapeElmt(*F);
        if (errorPending())
            return;
        at = (at + 1) % ring.size();
        F = ring[at];
    }
    // The first point in parameter order is the first one met, as the element is entered at its
    // start.
    X_POINT *X = F->xpt_list_ptr->first();
    *next = X;
    if (!near(X->coordinate, F->viewStartPoint(), SAME_END))
        appendPiece(new_loop, *F, 0.0f, X->para_value);
}

// Tries a walk from each unvisited point of the loop. One loop can yield several new loops, as a
// walk uses up only the points it passes. *again is only ever set here, so the caller has to clear
// it beforehand.
void SHAPE_SET_CAL::traceFromPointsOf(LOOP *loop, int16_t mode, LOOP_LIST *out, Boolean first_pass, Boolean *again)
{
    CALL_GUARD guard;
    for (SHAPE_ELMT *e : loop->elmt_list_ptr->members()) {
        if (e->xpt_list_ptr == nullptr)
            continue;
        for (X_POINT *P : e->xpt_list_ptr->members()) {
            // A walk from a point at a line's start could set off along the
            // neighbour's crossing first; such points wait for a second pass.
            if (first_pass && mode == 1 && e->isLine() &&
                std::fabs(P->coordinate.x - e->line()->start_term.x) < SAME_END &&
                std::fabs(P->coordinate.y - e->line()->start_term.y) < SAME_END) {
                *again = TRUE;
                continue;
            }
            if (P->is_visited)
                continue;
            LOOP *traced = checkedNew<LOOP>(WHERE_MAKE);
            if (traced == nullptr)
                return;
            Boolean ok = FALSE;
            _traceNewLoop(mode, P, traced, &ok);
            if (!errorPending() && ok)
                out->_addLoopIfValid(&traced);
            // Releases what is left in traced, whether the walk was dropped or the list was
            // offered the loop.
            delete traced;
            if (errorPending())
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// Steps the operations share

Boolean SHAPE_SET_CAL::_prepareOperands(SHAPE_SET_CAL *B)
{
    CALL_GUARD guard;
    // Self crossings are resolved in both sets before the sets are compared, so that the later
    // crossing search deals with crossings between the sets. The loops are attached afterwards,
    // when the lists have settled.
    _resolveSelfCrossings();
    if (!errorPending())
        B->_resolveSelfCrossings();
    attachLoops();
    B->attachLoops();
    return errorPending() ? FALSE : TRUE;
}

// The last step of the traced operations, reached on success and failure alike. It clears the
// crossings of both operands and the result, so visited marks and partner links do not outlast the
// operation; R may be null.
SHAPE_SET_CAL *SHAPE_SET_CAL::_handOut(SHAPE_SET_CAL *B, SHAPE_SET_CAL *R)
{
    for (SHAPE_SET_CAL *s : {this, B, R})
        if (s && s->loop_list_ptr)
            s->loop_list_ptr->clearXPoints();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete R;
        return nullptr;
    }
    return R;
}

// Makes the empty result and tells whether the operands can touch at all. An empty box counts as
// apart, which lets the callers skip tracing.
SHAPE_SET_CAL *SHAPE_SET_CAL::_startResult(SHAPE_SET_CAL *B, const char *where, Boolean *apart)
{
    CALL_GUARD guard;
    // Attached again because minus may have exchanged both loop lists since _prepareOperands.
    attachLoops();
    B->attachLoops();
    SHAPE_SET_CAL *R = checkedNew<SHAPE_SET_CAL>(where);
    if (R == nullptr)
        return nullptr;
    // The boxes are taken before short elements are removed, so the test sees the full outlines.
    FLOAT_BBOX box_a = viewBBox(), box_b = B->viewBBox();
    _removeShortElmts();
    B->_removeShortElmts();
    *apart = (box_a.isEmpty() || box_b.isEmpty() || !bboxesOverlap(box_a, box_b)) ? TRUE : FALSE;
    return R;
}

// Needs both sets in their final directions, since the walks judge turns by the tangents kept in
// the points. Paired loops are marked before the search, and points are sorted before doubles are
// removed, first in this set and then in B.
void SHAPE_SET_CAL::_recordCrossings(int16_t mode, SHAPE_SET_CAL *B)
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    _markPairedLoops(mode, B, &found);
    if (!errorPending())
        _findXPointsWith(mode, B);
    if (!errorPending())
        _sortXPoints(), _removeDoubleXPoints();
    if (!errorPending())
        B->_sortXPoints(), B->_removeDoubleXPoints();
}

// Adds B's loops that no walk has used. Crossed loops are already in the traced result, and paired
// ones are settled through this set's copy, so adding either would double a boundary. A negative
// kept_state keeps any state but 1; otherwise only that exact state is kept.
void SHAPE_SET_CAL::_copyOtherLoops(SHAPE_SET_CAL *B, LOOP_LIST *out, int16_t kept_state)
{
    CALL_GUARD guard;
    for (LOOP *L : B->loop_list_ptr->members()) {
        if (L->x_pt_count > 0 || L->is_paired)
            continue;
        if (kept_state < 0 ? L->overlap_state != 1 : L->overlap_state == kept_state)
            out->_addAtEnd(*L);
        if (errorPending())
            return;
    }
}

// ---------------------------------------------------------------------------
// Straight-sided operands

bool SHAPE_SET_CAL::_isStraight() const
{
    // A set without loops counts as straight, so together with a straight partner it goes through
    // the ring code as an empty list of rings.
    if (loop_list_ptr == nullptr)
        return true;
    for (LOOP *loop : loop_list_ptr->members())
        if (loop->elmt_list_ptr != nullptr)
            for (SHAPE_ELMT *e : loop->elmt_list_ptr->members())
                if (!e->isLine())
                    return false;
    return true;
}

namespace {

STRAIGHT_RINGS ringsOf(const SHAPE_SET_CAL &set)
{
    STRAIGHT_RINGS rings;
    if (set.loop_list_ptr == nullptr)
        return rings;
    for (LOOP *loop : set.loop_list_ptr->members()) {
        if (loop->elmt_list_ptr == nullptr)
            continue;
        STRAIGHT_RING ring;
        for (SHAPE_ELMT *e : loop->elmt_list_ptr->members()) {
            // Start points are enough: in a closed loop the end of one line is the start of the
            // next, so a square gives four points and the closing edge is implied.
            const FLOAT_POINT p = e->viewStartPoint();
            ring.push_back({p.x, p.y});
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

} // namespace

// Works on copies of the coordinates and leaves both operands as they are. An op of 0 is union, 1
// difference, and any other value intersection.
SHAPE_SET_CAL *SHAPE_SET_CAL::_combineStraight(int16_t op, SHAPE_SET_CAL *B, const char *where)
{
    CALL_GUARD guard;
    const STRAIGHT_OP kind = op == 0 ? STRAIGHT_OP::UNION : op == 1 ? STRAIGHT_OP::DIFFERENCE : STRAIGHT_OP::INTERSECTION;
    const STRAIGHT_RINGS rings = combineStraightRings(kind, ringsOf(*this), ringsOf(*B));
    SHAPE_SET_CAL *R = checkedNew<SHAPE_SET_CAL>(where);
    if (R == nullptr)
        return nullptr;
    if ((R->loop_list_ptr = checkedNew<LOOP_LIST>(where)) == nullptr) {
        NESTED_LEVEL cleanup;
        delete R;
        return nullptr;
    }
    std::vector<FLOAT_POINT> points;
    for (const STRAIGHT_RING &ring : rings) {
        points.clear();
        for (const STRAIGHT_POINT &p : ring)
            points.emplace_back(float(p.x), float(p.y));
        FLOAT_POINT_ARRAY array(points.data(), int32_t(points.size()), FLOAT_POINT_ARRAY::newArgs());
        R->loop_list_ptr->_addAtEnd(0, int32_t(points.size()), &array);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete R;
            return nullptr;
        }
    }
    // If no ring came back, the result has no loops and becomes null here.
    return finish(R);
}

// ---------------------------------------------------------------------------
// Union

SHAPE_SET_CAL *SHAPE_SET_CAL::plus(SHAPE_SET_CAL *pair_shape_ptr)
{
    CALL_GUARD guard;
    if (pair_shape_ptr == this)
        return finish(checkedNew<SHAPE_SET_CAL>(WHERE_PLUS, *this));
    // Both sets must be straight; a single curved element in either sends the pair to tracing.
    if (_isStraight() && pair_shape_ptr->_isStraight())
        return _combineStraight(0, pair_shape_ptr, WHERE_PLUS);
    if (!_prepareOperands(pair_shape_ptr))
        return nullptr;
    return _handOut(pair_shape_ptr, _plus(pair_shape_ptr));
}

SHAPE_SET_CAL *SHAPE_SET_CAL::_plus(SHAPE_SET_CAL *B)
{
    CALL_GUARD guard;
    Boolean apart = FALSE;
    SHAPE_SET_CAL *R = _startResult(B, WHERE_PLUS, &apart);
    if (R == nullptr)
        return nullptr;
    auto fail = [&]() -> SHAPE_SET_CAL * {
        NESTED_LEVEL cleanup;
        delete R;
        return nullptr;
    };
    // Sets that cannot touch are united by putting their loops side by side: 2 loops and 3 loops
    // give 5.
    if (apart) {
        *R = *this;
        if (errorPending())
            return fail();
        // The copy has no list if this set had none, yet B's loops still need one to go into.
        if (R->loop_list_ptr == nullptr && (R->loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_PLUS)) == nullptr)
            return fail();
        if (B->loop_list_ptr)
            for (LOOP *loop : B->loop_list_ptr->members()) {
                R->loop_list_ptr->_addAtEnd(*loop);
                if (errorPending())
                    return fail();
            }
        R->bbox = unionOf(R->bbox, B->bbox);
        return finish(R);
    }
    _orientLoops(1);
    if (!errorPending())
        B->_orientLoops(1);
    if (!errorPending())
        _recordCrossings(0, B);
    if (!errorPending())
        _classifyForUnion(B);
    if (errorPending() || (R->loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_PLUS)) == nullptr)
        return fail();
    _collectLoops(0, R->loop_list_ptr, TRUE);
    if (!errorPending())
        _copyOtherLoops(B, R->loop_list_ptr, -1);
    if (errorPending())
        return fail();
    R->bbox = unionOf(bbox, B->bbox);
    return finish(R);
}

// ---------------------------------------------------------------------------
// Difference

SHAPE_SET_CAL *SHAPE_SET_CAL::minus(SHAPE_SET_CAL *pair_shape_ptr)
{
    CALL_GUARD guard;
    // A set minus itself leaves nothing.
    if (pair_shape_ptr == this)
        return nullptr;
    if (_isStraight() && pair_shape_ptr->_isStraight())
        return _combineStraight(1, pair_shape_ptr, WHERE_MINUS);
    if (!_prepareOperands(pair_shape_ptr))
        return nullptr;
    // The two lists are exchanged together or not at all. If just one split list was made it is
    // deleted, and both operands keep what they had.
    if (loop_list_ptr && pair_shape_ptr->loop_list_ptr) {
        LOOP_LIST *split_a = nullptr, *split_b = nullptr;
        loop_list_ptr->findSubLoopList(&split_a);
        if (!errorPending())
            pair_shape_ptr->loop_list_ptr->findSubLoopList(&split_b);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete split_a;
            delete split_b;
            return nullptr;
        }
        if (split_a && split_b) {
            delete loop_list_ptr;
            loop_list_ptr = split_a;
            delete pair_shape_ptr->loop_list_ptr;
            pair_shape_ptr->loop_list_ptr = split_b;
            // The stored boxes described the lists just deleted, and _startResult asks for both
            // boxes next.
            bbox = FLOAT_BBOX();
            pair_shape_ptr->bbox = FLOAT_BBOX();
        } else {
            delete split_a;
            delete split_b;
        }
    }
    return _handOut(pair_shape_ptr, _minus(pair_shape_ptr));
}

SHAPE_SET_CAL *SHAPE_SET_CAL::_minus(SHAPE_SET_CAL *B)
{
    CALL_GUARD guard;
    Boolean apart = FALSE;
    SHAPE_SET_CAL *R = _startResult(B, WHERE_MINUS, &apart);
    if (R == nullptr)
        return nullptr;
    auto fail = [&]() -> SHAPE_SET_CAL * {
        NESTED_LEVEL cleanup;
        delete R;
        return nullptr;
    };
    // Nothing can be taken away from a set that B does not reach, so the result is a plain copy of
    // this one.
    if (apart) {
        *R = *this;
        if (errorPending())
            return fail();
        return finish(R);
    }
    _orientLoops(1);
    if (!errorPending())
        B->_orientLoops(0);
    B->_deepenLoops(1);
    if (!errorPending())
        _recordCrossings(1, B);
    // The classification sees B with its direction and depth as they were before it was set up as
    // a subtrahend.
    if (!errorPending())
        B->_reverseAllLoops(), B->_deepenLoops(-1);
    if (!errorPending())
        _classifyForDifference(B);
    // Turns B back into a subtrahend before loops are collected. The extra level flips its parity,
    // so an outer loop paired with an outer loop of this set differs from it in parity and
    // pairCancels removes both.
    if (!errorPending())
        B->_reverseAllLoops(), B->_deepenLoops(1);
    if (errorPending() || (R->loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_MINUS)) == nullptr)
        return fail();
    // The second pass runs only if the first put off a point at a line's start. Visited marks
    // carry over, so it starts just from points that no walk has used yet.
    Boolean again = FALSE;
    __makeNewLoops(1, R->loop_list_ptr, TRUE, &again);
    if (!errorPending() && again)
        __makeNewLoops(1, R->loop_list_ptr, FALSE, &again);
    if (!errorPending())
        _copyOtherLoops(B, R->loop_list_ptr, -1);
    if (errorPending())
        return fail();
    return finish(R);
}

void SHAPE_SET_CAL::__makeNewLoops(int16_t mode, LOOP_LIST *out, Boolean first_pass, Boolean *again)
{
    CALL_GUARD guard;
    *again = FALSE;
    for (LOOP *L : loop_list_ptr->members()) {
        if (L->x_pt_count <= 0) {
            // Loops without crossings are copied in the first pass only; the second would add them
            // again.
            if (first_pass && L->overlap_state != 1 && !pairCancels(L))
                out->_addAtEnd(*L);
        } else {
            traceFromPointsOf(L, mode, out, first_pass, again);
        }
        if (errorPending())
            return;
    }
}

// The single-pass counterpart of __makeNewLoops, used by union and intersection. With
// copy_undecided, a loop without crossings is kept unless its state is 1; without it, the loop
// needs state 0 or a pair. Paired loops have to be taken here, because _copyOtherLoops passes them
// over.
void SHAPE_SET_CAL::_collectLoops(int16_t mode, LOOP_LIST *out, Boolean copy_undecided)
{
    CALL_GUARD guard;
    for (LOOP *L : loop_list_ptr->members()) {
        if (L->x_pt_count > 0) {
            Boolean again = FALSE;
            // Passing FALSE for the first pass means no point is put off, so again stays FALSE and
            // needs no second round.
            traceFromPointsOf(L, mode, out, FALSE, &again);
        } else if (L->overlap_state != 1 && !pairCancels(L) &&
                   (copy_undecided || L->overlap_state == 0 || L->is_paired)) {
            out->_addAtEnd(*L);
        }
        if (errorPending())
            return;
    }
}

// ---------------------------------------------------------------------------
// Intersection
//
// Traced directly, like the union with the other turn at each crossing:
// with both sets' outer boundaries clockwise, the walk keeps to the inside
// of both.  (Reaching it as A minus ((A united with B) minus B) runs the
// second difference over a union whose boundary shares every crossing
// stretch with B; those shared edges meet at element ends, where the
// crossings are unreliable, and the result came out wrong for most pairs of
// crossing polygons.)

SHAPE_SET_CAL *SHAPE_SET_CAL::operator*(SHAPE_SET_CAL &pair_shape)
{
    CALL_GUARD guard;
    SHAPE_SET_CAL *B = &pair_shape;
    if (B == this)
        return finish(checkedNew<SHAPE_SET_CAL>(WHERE_TIMES, *this));
    // Tested before anything is prepared, so operands that lie apart give null and keep their
    // loops unchanged.
    FLOAT_BBOX box_a = viewBBox(), box_b = B->viewBBox();
    if (box_a.isEmpty() || box_b.isEmpty() || !bboxesOverlap(box_a, box_b))
        return nullptr;
    if (_isStraight() && B->_isStraight())
        return _combineStraight(2, B, WHERE_TIMES);
    if (!_prepareOperands(B))
        return nullptr;
    return _handOut(B, _intersect(B));
}

SHAPE_SET_CAL *SHAPE_SET_CAL::_intersect(SHAPE_SET_CAL *B)
{
    CALL_GUARD guard;
    Boolean apart = FALSE;
    SHAPE_SET_CAL *R = _startResult(B, WHERE_TIMES, &apart);
    if (R == nullptr)
        return nullptr;
    auto fail = [&]() -> SHAPE_SET_CAL * {
        NESTED_LEVEL cleanup;
        delete R;
        return nullptr;
    };
    if (apart) {
        delete R;
        return nullptr;
    }
    _orientLoops(1);
    if (!errorPending())
        B->_orientLoops(1);
    if (!errorPending())
        _recordCrossings(0, B);
    // Done in both directions, because a loop without crossings may lie inside the other set
    // whichever operand it belongs to.
    if (!errorPending())
        _classifyCovered(B), B->_classifyCovered(this);
    if (errorPending() || (R->loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_TIMES)) == nullptr)
        return fail();
    // Being inside must be established here, so undecided loops are left out, and B's loops are
    // likewise copied only with state 0. The union keeps them in both places.
    _collectLoops(1, R->loop_list_ptr, FALSE);
    if (!errorPending())
        _copyOtherLoops(B, R->loop_list_ptr, 0);
    if (errorPending())
        return fail();
    return finish(R);
}
