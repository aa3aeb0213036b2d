// Crossings of loops and the recovery of a self-crossing loop's outer
// outline.
//
// recreateLoop scans horizontal lines (halfway down the box, then a
// quarter, ...) for one that crosses the loop strictly inside elements on
// both sides; the leftmost crossing lies on the outer outline.  From the
// intersection points on either side of it two traces run, each following
// the loop to the next intersection point, jumping to its partner and
// turning by the sign of the tangents' cross product.  The trace of larger
// absolute area is the outline.
//
// Degenerate loops end the search without a result instead of spinning: the
// scan gives up after a bounded number of halvings, a trace stops after
// more legs than it has intersection points in both directions, and a walk
// over whole elements stops after one round of the ring.
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "shapesets/loop.h"
#include "shapesets/planar.h"
#include "shapesets/shape_line.h"
#include "shapesets/x_point.h"

namespace {

const char WHERE_RECREATE[] = "LOOP::recreateLoop (LOOP **new_loop_ptr)";
constexpr double END_MARGIN = 0.001;
// Halvings of the scan step before the search gives up (the step is then
// below a millionth of the box height).
constexpr int MAX_SCAN_HALVINGS = 24;

bool interior(PARAMETER t) { return t > END_MARGIN && 1.0 - t > END_MARGIN; }

int16_t addCount(int16_t count, int32_t k)
{
    int32_t sum = std::max<int16_t>(count, 0) + k;
    return int16_t(std::min<int32_t>(sum, INT16_MAX));
}

CONTROL_PT controlOf(const FLOAT_POINT &p) { return CONTROL_PT{p.x, p.y}; }

} // namespace

void LOOP::findXPointsWith(int16_t mode, LOOP *other)
{
    CALL_GUARD guard;
    if (elmt_list_ptr == nullptr || other->elmt_list_ptr == nullptr)
        return;
    if (bbox.isEmpty())
        computeBBox();
    if (other->bbox.isEmpty())
        other->computeBBox();
    if (!bboxesOverlap(bbox, other->bbox))
        return;
    x_pt_count = std::max<int16_t>(x_pt_count, 0);
    other->x_pt_count = std::max<int16_t>(other->x_pt_count, 0);
    std::vector<SHAPE_ELMT *> mine = elmt_list_ptr->members(), theirs = other->elmt_list_ptr->members();
    for (auto [i, j] : overlappingBoxPairs(elmt_list_ptr->elementBoxes(), other->elmt_list_ptr->elementBoxes(), false)) {
        uint16_t k = 0;
        mine[size_t(i)]->addXPointsWith(mode, TRUE, *theirs[size_t(j)], &k);
        if (errorPending())
            return;
        x_pt_count = addCount(x_pt_count, k);
        if (other != this)
            other->x_pt_count = addCount(other->x_pt_count, k);
    }
}

void LOOP::findSelfCrossings(Boolean *found)
{
    CALL_GUARD guard;
    *found = FALSE;
    is_self_crossing = FALSE;
    if (elmt_list_ptr == nullptr)
        return;
    std::vector<SHAPE_ELMT *> e = elmt_list_ptr->members();
    int32_t n = int32_t(e.size()) - 1;
    for (auto [i, j] : overlappingBoxPairs(elmt_list_ptr->elementBoxes(), {}, true)) {
        // Adjacent lines meet only at their shared point.
        bool both_lines = e[i]->isLine() && e[j]->isLine();
        if (both_lines && (j == i + 1 || (i == 0 && j == n)))
            continue;
        uint16_t k = 0;
        e[i]->addXPointsWith(XPT_MODE_SELF, TRUE, *e[j], &k);
        if (errorPending())
            return;
        if (k > 0) {
            x_pt_count = addCount(x_pt_count, k);
            *found = TRUE;
            is_self_crossing = TRUE;
        }
    }
}

void LOOP::sortElmtXPoints()
{
    if (elmt_list_ptr)
        elmt_list_ptr->forEach([](SHAPE_ELMT *e) {
            if (e->has_xpts)
                e->sortXPoints();
        });
}

void LOOP::removeElmtDoubleXPoints()
{
    CALL_GUARD guard;
    if (x_pt_count <= 1 || elmt_list_ptr == nullptr)
        return;
    for (SHAPE_ELMT *e : elmt_list_ptr->members()) {
        e->removeDoubleXPoints();
        if (errorPending())
            return;
        if (x_pt_count <= 0)
            x_pt_count = -1;
    }
}

void LOOP::deleteXPoints()
{
    if (elmt_list_ptr)
        elmt_list_ptr->clearXPoints();
    x_pt_count = -1;
}

void LOOP::recreateLoop(LOOP **new_loop_ptr)
{
    CALL_GUARD guard;
    *new_loop_ptr = nullptr;
    if (elmt_list_ptr == nullptr)
        return;
    if (bbox.isEmpty())
        computeBBox();
    float x_from = bbox.left - 10.0f, x_to = bbox.right + 10.0f;
    double step = double(bbox.bottom) - bbox.top;
    Boolean found = FALSE;
    X_POINT left, right;
    for (int halving = 0; halving < MAX_SCAN_HALVINGS && !found; ++halving) {
        step *= 0.5;
        float y = float(bbox.top + step);
        _findScanCrossings(FLOAT_POINT(x_from, y), FLOAT_POINT(x_to, y), &found, &left, &right);
    }
    X_POINT *before = nullptr, *after = nullptr;
    Boolean has_before = FALSE, has_after = FALSE;
    if (found)
        _findStartXPoints(left, &before, &after, &has_before, &has_after);
    left.clearLinks();
    right.clearLinks();

    LOOP *traces[2] = {nullptr, nullptr};
    if (has_before && has_after) {
        traces[0] = checkedNew<LOOP>(WHERE_RECREATE);
        traces[1] = errorPending() ? nullptr : checkedNew<LOOP>(WHERE_RECREATE);
        if (!errorPending())
            _traceOutline(before, TRUE, FALSE, traces[0]);
        if (!errorPending())
            _traceOutline(after, TRUE, TRUE, traces[1]);
    }
    if (errorPending() || traces[0] == nullptr || traces[1] == nullptr) {
        NESTED_LEVEL cleanup;
        delete traces[0];
        delete traces[1];
        return;
    }
    // A trace cut short by a degenerate ring has no elements left.
    bool usable0 = traces[0]->elementCount() > 2, usable1 = traces[1]->elementCount() > 2;
    LOOP *result = nullptr;
    if (usable0 && usable1)
        result = std::fabs(traces[1]->area) >= std::fabs(traces[0]->area) ? traces[1] : traces[0];
    else if (usable0 || usable1)
        result = usable0 ? traces[0] : traces[1];
    for (LOOP *trace : traces)
        if (trace != result)
            delete trace;
    *new_loop_ptr = result;
    if (result) {
        is_self_crossing = FALSE;
        deleteXPoints();
    }
}

void LOOP::_findScanCrossings(FLOAT_POINT from, FLOAT_POINT to, Boolean *found, X_POINT *left, X_POINT *right)
{
    CALL_GUARD guard;
    *found = FALSE;
    // Sentinels beyond any coordinate, so that loops far from the origin
    // are scanned too.
    left->coordinate.x = std::numeric_limits<float>::max();
    right->coordinate.x = -std::numeric_limits<float>::max();
    SHAPE_LINE scan(from, to);
    int32_t c = 0;
    for (SHAPE_ELMT *e : elmt_list_ptr->members()) {
        uint16_t n = 0;
        FLOAT_POINT points[3];
        PARAMETER params[3];
        e->intersectWithProbe(scan, &n, points, params);
        if (errorPending())
            return;
        for (uint16_t i = 0; i < n && i < 3; ++i) {
            auto take = [&](X_POINT *record) {
                record->coordinate = points[i];
                record->para_value = params[i];
                record->owner_elmt_ptr = e;
                record->tangent = e->viewTangentAt(params[i]);
            };
            if (points[i].x < left->coordinate.x)
                take(left);
            if (points[i].x > right->coordinate.x)
                take(right);
        }
        c += n;
    }
    *found = (c > 0 && interior(left->para_value) && interior(right->para_value)) ? TRUE : FALSE;
}

void LOOP::_findStartXPoints(const X_POINT &crossing, X_POINT **before, X_POINT **after, Boolean *has_before,
                             Boolean *has_after)
{
    *before = *after = nullptr;
    *has_before = *has_after = FALSE;
    SHAPE_ELMT *e = crossing.owner_elmt_ptr;
    if (e == nullptr || elmt_list_ptr == nullptr || !elmt_list_ptr->contains(e))
        return;
    PARAMETER s = crossing.para_value;
    if (X_POINT_LIST *list = e->xpt_list_ptr) {
        int32_t n = int32_t(list->viewCount()), c = 0;
        for (X_POINT *p = list->first(); p && s > p->para_value; p = list->after(p))
            ++c;
        if (c == 0)
            *after = list->first();
        if (c >= n)
            *before = list->last();
        if (n != 1 && c > 0 && c < n) {
            *before = list->at(c - 1);
            *after = list->at(c);
        }
    }
    if (*after == nullptr) {
        SHAPE_ELMT *b = elmt_list_ptr->ringAfter(e);
        while (b != e && b->xPointCount() == 0)
            b = elmt_list_ptr->ringAfter(b);
        if (b->xpt_list_ptr)
            *after = b->xpt_list_ptr->first();
    }
    if (*before == nullptr) {
        SHAPE_ELMT *b = elmt_list_ptr->ringBefore(e);
        while (b != e && b->xPointCount() == 0)
            b = elmt_list_ptr->ringBefore(b);
        if (b->xpt_list_ptr)
            *before = b->xpt_list_ptr->last();
    }
    *has_before = *before != nullptr;
    *has_after = *after != nullptr;
}

void LOOP::_traceOutline(X_POINT *start, Boolean turn_rule, Boolean backward, LOOP *result)
{
    CALL_GUARD guard;
    // A trace reaches each intersection point at most once in each
    // direction; more legs than that mean the ring is degenerate, and the
    // trace is given up.
    int32_t points = 0;
    elmt_list_ptr->forEach([&points](SHAPE_ELMT *e) { points += e->xPointCount(); });
    int32_t legs_left = 2 * points + 1;
    Boolean d = backward;
    X_POINT *p = start;
    for (;;) {
        X_POINT *q = nullptr;
        _followToNextXPoint(d, p, &q, result);
        if (errorPending())
            return;
        if (q == nullptr || q->partner_xpt_ptr == nullptr || --legs_left < 0) {
            delete result->elmt_list_ptr;
            result->elmt_list_ptr = nullptr;
            return;
        }
        p = q->partner_xpt_ptr;
        double x = q->tangent.cross(p->tangent);
        if ((turn_rule && x > 0.0) || (!turn_rule && x < 0.0))
            d = !d;
        if ((p == start || q == start) && d == backward)
            break;
    }
    result->removeShortElmts();
    result->mergeCollinearLines();
    result->getVertices();
    if (errorPending())
        return;
    result->computeBBox();
    result->area = polygonArea(result->vertex_count, result->vertex_ptr);
}

void LOOP::appendPiece(LOOP *result, SHAPE_ELMT *e, PARAMETER from, PARAMETER to, const FLOAT_POINT *from_pt,
                       const FLOAT_POINT *to_pt)
{
    if (e->isLine()) {
        result->addAShapeElmt(*from_pt, *to_pt);
        return;
    }
    // A curve piece is made in the element's direction (from the smaller
    // parameter to the larger) and reversed when travel runs against it.
    bool reversed = from > to;
    PARAMETER lo = reversed ? to : from, hi = reversed ? from : to;
    short flag = lo <= 0.0f ? -1 : hi >= 1.0f ? 1 : 0;
    if (lo <= 0.0f && hi >= 1.0f)
        flag = 10;
    FLOAT_POINT cps[4];
    e->viewControlPoints(cps);
    CONTROL_PT controls[4] = {controlOf(cps[0]), controlOf(cps[1]), controlOf(cps[2]), controlOf(cps[3])};
    result->addAShapeElmt(e->elmt_type, lo, hi, controls, flag);
    if (!errorPending() && reversed)
        result->elmt_list_ptr->last()->reverse();
}

void LOOP::appendWhole(LOOP *result, SHAPE_ELMT *e, Boolean backward)
{
    if (e->isLine()) {
        if (backward)
            result->addAShapeElmt(e->viewEndPoint(), e->viewStartPoint());
        else
            result->addAShapeElmt(e->viewStartPoint(), e->viewEndPoint());
        return;
    }
    result->addAShapeElmt(*e);
    if (!errorPending() && backward)
        result->elmt_list_ptr->last()->reverse();
}

void LOOP::_followToNextXPoint(Boolean backward, X_POINT *current, X_POINT **next, LOOP *result)
{
    CALL_GUARD guard;
    *next = nullptr;
    SHAPE_ELMT *e = current->owner_elmt_ptr;
    X_POINT_LIST *list = current->xpt_list_ptr;
    if (e == nullptr || list == nullptr)
        return;
    PARAMETER k = current->para_value;
    if (!backward) {
        if (X_POINT *n = list->after(current)) {
            *next = n;
            appendPiece(result, e, k, n->para_value, &current->coordinate, &n->coordinate);
            return;
        }
        if (1.0 - k > END_MARGIN) {
            FLOAT_POINT end = e->viewEndPoint();
            appendPiece(result, e, k, 1.0f, &current->coordinate, &end);
            if (errorPending())
                return;
        }
        _followWholeElmts(FALSE, elmt_list_ptr, elmt_list_ptr->ringAfter(e), result, next);
        return;
    }
    if (X_POINT *n = list->before(current)) {
        *next = n;
        appendPiece(result, e, k, n->para_value, &current->coordinate, &n->coordinate);
        return;
    }
    if (k > END_MARGIN) {
        FLOAT_POINT start = e->viewStartPoint();
        appendPiece(result, e, k, 0.0f, &current->coordinate, &start);
        if (errorPending())
            return;
    }
    _followWholeElmts(TRUE, elmt_list_ptr, elmt_list_ptr->ringBefore(e), result, next);
}

void LOOP::_followWholeElmts(Boolean backward, SHAPE_ELMT_LIST *list, SHAPE_ELMT *elmt, LOOP *result, X_POINT **next)
{
    CALL_GUARD guard;
    *next = nullptr;
    SHAPE_ELMT *b = elmt;
    // One round of the ring at most: a ring without points ends the walk.
    for (uint32_t walked = 0; b && b->xPointCount() == 0; ++walked) {
        if (walked >= list->viewCount())
            return;
        appendWhole(result, b, backward);
        if (errorPending())
            return;
        b = backward ? list->ringBefore(b) : list->ringAfter(b);
    }
    if (b == nullptr)
        return;
    if (!backward) {
        *next = b->xpt_list_ptr->first();
        if ((*next)->para_value > END_MARGIN) {
            FLOAT_POINT start = b->viewStartPoint();
            appendPiece(result, b, 0.0f, (*next)->para_value, &start, &(*next)->coordinate);
        }
        return;
    }
    *next = b->xpt_list_ptr->last();
    if (1.0 - (*next)->para_value > END_MARGIN) {
        FLOAT_POINT end = b->viewEndPoint();
        appendPiece(result, b, 1.0f, (*next)->para_value, &end, &(*next)->coordinate);
    }
}
