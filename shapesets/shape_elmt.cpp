/*
 * Implements an outline element that holds either a straight segment or a cubic curve, forwards
 * geometric questions to whichever it holds, and records where two elements meet. A segment
 * normally sits inside the element and a curve is a separate allocation, so each replacement of
 * the geometry drops the recorded points, frees the old geometry and then installs the new.
 * Recording runs from addXPointsWith through intersectWith to _setDataOfXPoints, which filters the
 * crossings and links one point on each element as partners. sortXPoints and removeDoubleXPoints
 * work on the recorded list afterwards and share the xpts_sorted flag, which recording clears.
 */
#include "shapesets/shape_elmt.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "shapesets/loop.h"
#include "shapesets/shape_elmt_list.h"
#include "shapesets/shape_line.h"
#include "shapesets/x_point.h"

namespace {

// Parameter distance from 0 or 1 within which a crossing counts as lying on that end: 0.0005 and
// 0.9995 are ends, 0.002 is not.
constexpr double END_TOLERANCE = 0.001;
// Distance under which two neighbouring points of one element are one
// touching or doubled crossing.
constexpr double DOUBLE_XPT_DISTANCE = 0.1;
// Slack on the cross product of two unit tangents: a value from -0.0002 to 0.0002 fits either
// side.
constexpr double TOUCH_CROSS = 0.0002;

// These tests are one-sided, so a negative t also passes nearZero and a t above 1 passes nearOne.
// Callers clamp t to 0..1 first.
bool nearZero(PARAMETER t) { return t < END_TOLERANCE; }
bool nearOne(PARAMETER t) { return 1.0 - t < END_TOLERANCE; }
bool nearEnd(PARAMETER t) { return nearZero(t) || nearOne(t); }

// The two tangent tests of removeDoubleXPoints: both crosses on one side,
// with a little slack.
bool oneSided(double e, double f) { return (e >= -TOUCH_CROSS && f >= -TOUCH_CROSS) || (e <= TOUCH_CROSS && f <= TOUCH_CROSS); }

// A missing point gives the zero vector. Its cross product with any tangent is 0, which oneSided
// accepts for either side.
D2_VECTOR unitTangentOf(const X_POINT *point)
{
    return point ? point->tangent.viewUnit() : D2_VECTOR(0.0f, 0.0f);
}

} // namespace

SHAPE_ELMT::SHAPE_ELMT(const FLOAT_POINT &start_term, const FLOAT_POINT &end_term)
{
    holdLine(SHAPE_LINE(FLOAT_POINT(start_term.x, start_term.y), FLOAT_POINT(end_term.x, end_term.y)));
}

// Overwrites elmt_ptr without freeing it, so deleteGeometry has to run first when the element
// already holds a curve or a separately allocated line.
void SHAPE_ELMT::holdLine(const SHAPE_LINE &line)
{
    own_line = line;
    elmt_ptr = &own_line;
    elmt_type = ELMT_LINE;
}

SHAPE_ELMT::SHAPE_ELMT(const uint16_t elmt_type, const PARAMETER start_para, const PARAMETER end_para,
                       const CONTROL_PT *bezcur_cntrl_pt_ptr, const short segment_flag)
{
    CALL_GUARD guard;
    BEZIER_CURVE *made = makeCurve(start_para, end_para, bezcur_cntrl_pt_ptr, segment_flag,
                                   "SHAPE_ELMT (const u_short elmt_type,  \t            const PARAMETER start_para, "
                                   "const PARAMETER end_para, \t            const CONTROL_PT *bezcur_cntrl_pt_ptr,  "
                                   "const short segment_flag)");
    // When no curve could be made the element stays empty, with type 0 and a null elmt_ptr.
    if (made == nullptr)
        return;
    elmt_ptr = made;
    this->elmt_type = elmt_type;
}

SHAPE_ELMT::SHAPE_ELMT(const FLOAT_POINT *p, unsigned short construct_method)
{
    CALL_GUARD guard;
    BEZIER_CURVE *made = makeCurve(p, construct_method,
                                   "SHAPE_ELMT::SHAPE_ELMT(const FLOAT_POINT*  p , unsigned short construct_method )");
    if (made == nullptr)
        return;
    elmt_ptr = made;
    elmt_type = ELMT_BEZIER;
}

// Only geometry, type and, for a line, the curve_piece mark are copied. The new element starts
// without an owner loop and without intersection points.
SHAPE_ELMT::SHAPE_ELMT(const SHAPE_ELMT &other_elmt)
{
    CALL_GUARD guard;
    copyGeometryOf(other_elmt);
}

void SHAPE_ELMT::copyGeometryOf(const SHAPE_ELMT &other)
{
    const char *where = "SHAPE_ELMT (const SHAPE_ELMT &other_elmt)";
    if (other.elmt_ptr == nullptr) {
        elmt_type = other.elmt_type;
        return;
    }
    if (other.isLine()) {
        // The segment is copied into this element's own storage. Copying elmt_ptr instead would
        // leave it pointing into the other element.
        holdLine(*other.line());
        curve_piece = other.curve_piece;
    } else {
        BEZIER_CURVE *made = copyCurve(*other.curve(), where);
        // The type is set only after the copy succeeds, so a failure leaves an empty element of
        // type 0 rather than a Bezier without a curve.
        if (made == nullptr)
            return;
        elmt_ptr = made;
    }
    elmt_type = other.elmt_type;
}

SHAPE_ELMT::~SHAPE_ELMT()
{
    deleteXPoints();
    deleteGeometry();
}

void SHAPE_ELMT::deleteGeometry()
{
    if (elmt_type == ELMT_LINE) {
        // A segment held in own_line is part of this object and must not be deleted. Only a line
        // at another address is a separate allocation.
        if (elmt_ptr != &own_line)
            delete static_cast<SHAPE_LINE *>(elmt_ptr);
    } else if (elmt_type == ELMT_BEZIER)
        deleteCurve(static_cast<BEZIER_CURVE *>(elmt_ptr));
    // The type is left as it was, so whoever installs new geometry must set it again, as holdLine
    // and adoptCurve do.
    elmt_ptr = nullptr;
}

void SHAPE_ELMT::setElement(const SHAPE_LINE &shape_line)
{
    CALL_GUARD guard;
    const SHAPE_LINE line = shape_line;  // may be this element's own
    deleteXPoints();
    deleteGeometry();
    holdLine(line);
    // The element leaves its loop here, whereas becomeLine, adoptLine and adoptCurve keep the
    // owner.
    owner_loop_ptr = nullptr;
}

// Nothing is allocated, so nothing can fail where the caller says.
void SHAPE_ELMT::becomeLine(const FLOAT_POINT &start, const FLOAT_POINT &end, const char *)
{
    // start and end are read after the old geometry is gone, so they must not refer into a curve
    // this element owns.
    CALL_GUARD guard;
    deleteXPoints();
    deleteGeometry();
    holdLine(SHAPE_LINE(FLOAT_POINT(start.x, start.y), FLOAT_POINT(end.x, end.y)));
}

void SHAPE_ELMT::adoptLine(SHAPE_LINE **line)
{
    if (line == nullptr || *line == nullptr)
        return;
    // The segment is taken by value and the caller's allocation is deleted at once. The caller's
    // pointer becomes null, so the caller has nothing left to free.
    const SHAPE_LINE held = **line;
    delete *line;
    *line = nullptr;
    deleteXPoints();
    deleteGeometry();
    holdLine(held);
}

void SHAPE_ELMT::adoptCurve(BEZIER_CURVE **curve)
{
    if (curve == nullptr || *curve == nullptr)
        return;
    deleteXPoints();
    deleteGeometry();
    // The curve itself is taken over, not a copy. The caller's pointer is cleared at the end so
    // that only this element frees it; a null argument has already returned with the element
    // unchanged.
    elmt_ptr = *curve;
    elmt_type = ELMT_BEZIER;
    curve_piece = FALSE;
    *curve = nullptr;
}

FLOAT_POINT SHAPE_ELMT::viewStartPoint() const
{
    if (elmt_ptr == nullptr)
        return FLOAT_POINT();
    if (isLine())
        return FLOAT_POINT(line()->start_term.x, line()->start_term.y);
    return curveStartPoint();
}

FLOAT_POINT SHAPE_ELMT::viewEndPoint() const
{
    if (elmt_ptr == nullptr)
        return FLOAT_POINT();
    if (isLine())
        return FLOAT_POINT(line()->end_term.x, line()->end_term.y);
    return curveEndPoint();
}

D2_VECTOR SHAPE_ELMT::viewDirection() const
{
    // A curve has no single direction, so it answers the zero vector here; viewTangentAt serves
    // both kinds.
    if (elmt_ptr == nullptr || !isLine())
        return D2_VECTOR(0.0f, 0.0f);
    return line()->viewDirection();
}

D2_VECTOR SHAPE_ELMT::viewTangentAt(PARAMETER t) const
{
    if (elmt_ptr == nullptr)
        return D2_VECTOR(0.0f, 0.0f);
    return isLine() ? viewDirection() : curveTangentAt(t);
}

void SHAPE_ELMT::viewPointOnCur(PARAMETER t, FLOAT_POINT *out) const
{
    // On an empty element *out is not written, so a caller that cannot rule this out must
    // initialise it.
    if (elmt_ptr == nullptr)
        return;
    if (isLine())
        line()->viewPointOnCur(t, out);
    else
        curvePointOnCur(t, out);
}

void SHAPE_ELMT::TrimBasedOnSegment(PARAMETER t1, PARAMETER t2)
{
    CALL_GUARD guard;
    if (elmt_type == ELMT_LINE) {
        // Recorded points carry parameters along the untrimmed element. Trimming changes what
        // those parameters refer to, so the points go first.
        deleteXPoints();
        line()->TrimBasedOnSegment(t1, t2);
    } else if (elmt_type == ELMT_BEZIER) {
        deleteXPoints();
        curveTrim(t1, t2);
    }
}

void SHAPE_ELMT::reverse()
{
    if (elmt_ptr == nullptr)
        return;
    if (isLine())
        line()->reverse();
    else
        curveReverse();
}

void SHAPE_ELMT::scale(float k, const FLOAT_POINT *new_end)
{
    if (elmt_ptr == nullptr)
        return;
    if (isLine())
        line()->scale(k, new_end);
    else
        curveScale(k, new_end);
}

void SHAPE_ELMT::viewControlPoints(FLOAT_POINT out[4]) const
{
    if (elmt_ptr == nullptr)
        return;
    if (isLine())
        line()->viewControlPoints(out);
    else
        curveControlPoints(out);
}

void SHAPE_ELMT::releaseCache()
{
    if (elmt_type == ELMT_BEZIER && elmt_ptr)
        curveReleaseCache();
}

Boolean SHAPE_ELMT::isSame(const SHAPE_ELMT &other) const
{
    if (elmt_ptr == nullptr || other.elmt_ptr == nullptr || isLine() != other.isLine())
        return FALSE;
    if (isLine())
        return line()->isSame(*other.line());
    // Control points are compared index by index, so a curve running the other way is not the same
    // here; compareWith reports that case.
    FLOAT_POINT a[4], b[4];
    viewControlPoints(a);
    other.viewControlPoints(b);
    for (int i = 0; i < 4; ++i)
        if (std::fabs(double(a[i].x) - b[i].x) > 0.001 || std::fabs(double(a[i].y) - b[i].y) > 0.001)
            return FALSE;
    return TRUE;
}

void SHAPE_ELMT::compareWith(const SHAPE_ELMT &other, Boolean *same, Boolean *reversed) const
{
    *same = FALSE;
    *reversed = FALSE;
    if (elmt_ptr == nullptr || other.elmt_ptr == nullptr || isLine() != other.isLine())
        return;
    if (isLine())
        line()->compareWith(*other.line(), same, reversed);
    else
        curveCompareWith(other, same, reversed);
}

void SHAPE_ELMT::intersectWith(const SHAPE_ELMT &other, uint16_t *count, int16_t *kind,
                               FLOAT_POINT points[ELMT_XPT_BUFFER], PARAMETER params_this[ELMT_XPT_BUFFER],
                               PARAMETER params_other[ELMT_XPT_BUFFER]) const
{
    CALL_GUARD guard;
    *count = 0;
    *kind = ELMTS_APART;
    if (elmt_ptr == nullptr || other.elmt_ptr == nullptr)
        return;
    // Two straight lines meet in one point unless they share a stretch, so a count above 1 is read
    // as an overlap.
    if (isLine() && other.isLine()) {
        line()->intersectWith(*other.line(), count, points, params_this, params_other);
        *kind = *count == 0 ? ELMTS_APART : *count == 1 ? ELMTS_CROSS : ELMTS_OVERLAP;
    } else if (isLine()) {
        // The curve is the one asked, so the parameter buffers change places: params_other
        // receives the curve's values and params_this the line's.
        other.curveIntersectWithLine(*line(), count, points, params_other, params_this);
        *kind = *count ? ELMTS_CROSS : ELMTS_APART;
    } else if (other.isLine()) {
        curveIntersectWithLine(*other.line(), count, points, params_this, params_other);
        *kind = *count ? ELMTS_CROSS : ELMTS_APART;
    } else {
        curveIntersectWithCurve(other, count, kind, points, params_this, params_other);
    }
}

// *count returns the number of meetings found; with record set, _setDataOfXPoints lowers it to
// those it kept. An error during the intersection leaves both elements without new points.
void SHAPE_ELMT::addXPointsWith(int16_t mode, Boolean record, SHAPE_ELMT &other, uint16_t *count)
{
    CALL_GUARD guard;
    FLOAT_POINT points[ELMT_XPT_BUFFER];
    PARAMETER params_this[ELMT_XPT_BUFFER], params_other[ELMT_XPT_BUFFER];
    int16_t kind;
    intersectWith(other, count, &kind, points, params_this, params_other);
    if (errorPending())
        return;
    if (record && *count >= 1)
        _setDataOfXPoints(other, mode, count, points, params_this, params_other);
}

bool SHAPE_ELMT::nextReports(const SHAPE_ELMT &elmt, const SHAPE_ELMT &against)
{
    LOOP *loop = elmt.owner_loop_ptr;
    if (loop == nullptr || loop->elmt_list_ptr == nullptr)
        return true;
    const SHAPE_ELMT *next = loop->elmt_list_ptr->ringAfter(&elmt);
    if (next == nullptr || next == &elmt)
        return true;
    uint16_t count = 0;
    int16_t kind;
    FLOAT_POINT points[ELMT_XPT_BUFFER];
    PARAMETER on_next[ELMT_XPT_BUFFER], on_against[ELMT_XPT_BUFFER];
    next->intersectWith(against, &count, &kind, points, on_next, on_against);
    // count may exceed the nine slots of the buffers, so the scan stops at the smaller number. A
    // parameter of 0.0004 on the next element counts as its start, 0.01 does not.
    for (uint16_t i = 0; i < std::min<uint16_t>(count, ELMT_XPT_BUFFER); ++i)
        if (nearZero(std::clamp(on_next[i], 0.0f, 1.0f)))
            return true;
    return false;
}

bool SHAPE_ELMT::dropsCrossing(SHAPE_ELMT &other, int16_t mode, PARAMETER s, PARAMETER o, uint16_t count) const
{
    if (mode == XPT_MODE_SELF) {
        // Neighbours in one outline share a corner, which is no crossing. With s = 0.9999 and o =
        // 0.0002 the point is dropped if the loop finds the two adjacent; without a loop to ask it
        // is kept.
        if (!((nearZero(s) && nearOne(o)) || (nearOne(s) && nearZero(o))))
            return false;
        Boolean adjacent = FALSE;
        if (owner_loop_ptr && owner_loop_ptr->elmt_list_ptr)
            owner_loop_ptr->elmt_list_ptr->areAdjacent(this, &other, &adjacent);
        return adjacent;
    }
    // Applies only to two curves in the union: s = 1 with o = 0.4 is dropped, s = 0 with o = 0.4
    // is kept, and s = 0 with o = 0 is dropped.
    bool mode_zero_rule = nearOne(s) || nearOne(o) || (nearZero(s) && nearZero(o));
    if (isLine() && other.isLine()) {
        // Outside the union, lines lose only start-on-start and end-on-end meetings; s = 1 with o
        // = 0 is kept.
        if (mode != XPT_MODE_UNION)
            return (nearZero(s) && nearZero(o)) || (nearOne(s) && nearOne(o));
        // A crossing at the end of a line is the one the next line reports
        // at its start, and is recorded there, but only when the next line
        // does report it: a crossing a hair before a corner, whose next
        // line turns away without crossing, is recorded here or nowhere.
        if (nearZero(s) && nearZero(o))
            return true;
        // With s = 0.9996 and o = 0.5 only the first half can apply: the crossing is dropped if
        // the element after this one meets `other` at its start.
        return (nearOne(s) && nextReports(*this, other)) || (nearOne(o) && nextReports(other, *this));
    }
    if (!isLine() && !other.isLine()) {
        if (mode == XPT_MODE_UNION)
            return mode_zero_rule;
        if (!(nearEnd(s) && nearEnd(o)))
            return false;
        // At a shared end, curves are dropped only when their tangents are parallel or opposite.
        // For unit vectors a cross product below 0.0001 means an angle under about 0.006 degrees.
        return std::fabs(viewTangentAt(s).viewUnit().cross(other.viewTangentAt(o).viewUnit())) < 0.0001;
    }
    // Outside the self mode, a crossing between a line and a curve is kept at any parameter, ends
    // included.
    return false;
}

// The list is created on first need, and has_xpts is set together with the pointer; code that
// frees the list must reset both.
bool SHAPE_ELMT::ensureXPointList(const char *where)
{
    if (xpt_list_ptr)
        return true;
    xpt_list_ptr = new (std::nothrow) X_POINT_LIST;
    if (xpt_list_ptr == nullptr) {
        reportOutOfMemory(where);
        return false;
    }
    has_xpts = TRUE;
    return true;
}

void SHAPE_ELMT::_setDataOfXPoints(SHAPE_ELMT &other, int16_t mode, uint16_t *count, const FLOAT_POINT *points,
                                   PARAMETER *params_this, PARAMETER *params_other)
{
    CALL_GUARD guard;
    const char *where = "SHAPE_ELMT::_setDataOfXPoints ( )";
    bool both_lines = isLine() && other.isLine();
    bool both_curves = !isLine() && !other.isLine();
    if (mode != XPT_MODE_SELF) {
        // Overlapping lines, and curves meeting more often than the buffers
        // hold, record nothing outside the union.
        if (mode != XPT_MODE_UNION && ((both_lines && *count == 2) || (both_curves && *count > ELMT_XPT_BUFFER))) {
            *count = 0;
            return;
        }
    }
    // The buffers hold data for nine meetings at most. A larger count, which can arrive in the
    // union for example, is cut so that the loop never reads past them.
    uint16_t present = std::min<uint16_t>(*count, ELMT_XPT_BUFFER);
    if (*count > ELMT_XPT_BUFFER)
        *count = present;
    for (uint16_t i = 0; i < present; ++i) {
        PARAMETER s = std::clamp(params_this[i], 0.0f, 1.0f);
        PARAMETER o = std::clamp(params_other[i], 0.0f, 1.0f);
        // Dropping lowers *count while the loop runs, and the start flags below depend on it: with
        // two crossings found and the first dropped, the second is recorded with its flag FALSE.
        if (dropsCrossing(other, mode, s, o, *count)) {
            --*count;
            continue;
        }
        if (!ensureXPointList(where) || !other.ensureXPointList(where))
            return;
        // The start flag, set for lines only, compares a crossing with one other: index 1 for the
        // first, index 0 for the rest. Two kept crossings at s = 0.2 and s = 0.7 give TRUE for the
        // first and FALSE for the second.
        uint16_t partner_index = i == 0 ? 1 : 0;
        Boolean this_start = FALSE, other_start = FALSE;
        if (isLine() && *count > 1 && present > 1)
            this_start = s < std::clamp(params_this[partner_index], 0.0f, 1.0f);
        if (other.isLine() && *count > 1 && present > 1)
            other_start = o < std::clamp(params_other[partner_index], 0.0f, 1.0f);
        xpt_list_ptr->addAtEnd(points[i], tangentForXPoint(s), s, this, xpt_list_ptr, this_start);
        if (errorPending())
            return;
        X_POINT *mine = xpt_list_ptr->last();
        other.xpt_list_ptr->addAtEnd(points[i], other.tangentForXPoint(o), o, &other, other.xpt_list_ptr, other_start);
        // Points are recorded in pairs. If the second half fails, the half already added to this
        // element is taken out again, or it would stay without a partner.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            removeXPoint(mine);
            return;
        }
        X_POINT *theirs = other.xpt_list_ptr->last();
        mine->partner_xpt_ptr = theirs;
        theirs->partner_xpt_ptr = mine;
        xpts_sorted = FALSE;
        other.xpts_sorted = FALSE;
    }
}

D2_VECTOR SHAPE_ELMT::tangentForXPoint(PARAMETER t) const { return isLine() ? viewDirection() : viewTangentAt(t); }

void SHAPE_ELMT::sortXPoints()
{
    if (xpt_list_ptr == nullptr)
        return;
    // The order is worked out on a separate array of pointers and handed to the list in one step;
    // the points themselves are neither copied nor moved.
    std::vector<X_POINT *> points = xpt_list_ptr->members();
    auto partnerParam = [](const X_POINT *p) { return p->partner_xpt_ptr ? p->partner_xpt_ptr->para_value : 0.0f; };
    for (size_t r = 0; r + 1 < points.size(); ++r) {
        for (size_t s = r + 1; s < points.size(); ++s) {
            X_POINT *a = points[r], *b = points[s];
            // A smaller parameter goes first, and so does one less than 0.001 larger whose partner
            // has the smaller parameter: 0.5004 with partner 0.3 overtakes 0.5000 with partner
            // 0.8. Nearness is not transitive, so this is no strict weak ordering and std::sort
            // cannot use it.
            bool earlier = b->para_value < a->para_value ||
                           (std::fabs(double(b->para_value) - a->para_value) < 0.001 && partnerParam(b) < partnerParam(a));
            if (earlier)
                std::swap(points[r], points[s]);
        }
    }
    xpt_list_ptr->reorder(points);
    xpts_sorted = TRUE;
}

void SHAPE_ELMT::removeXPoint(X_POINT *point)
{
    if (point == nullptr)
        return;
    // Both are read now because they are needed after the point has been deleted.
    SHAPE_ELMT *owner = point->owner_elmt_ptr;
    X_POINT_LIST *list = point->xpt_list_ptr;
    if (list)
        list->removeMember(point);
    point->detach();
    delete point;
    if (owner == nullptr)
        return;
    // An emptied list is deleted with its last point, so callers must read xpt_list_ptr again
    // after each removal.
    if (list && list == owner->xpt_list_ptr && list->viewCount() == 0) {
        delete list;
        owner->xpt_list_ptr = nullptr;
        owner->has_xpts = FALSE;
    }
    // The loop's count drops once per point, not per crossing, so removing a point and its partner
    // lowers it once for each owner. It never goes below zero.
    if (owner->owner_loop_ptr && owner->owner_loop_ptr->x_pt_count > 0)
        --owner->owner_loop_ptr->x_pt_count;
}

void SHAPE_ELMT::removeDoubleXPoints()
{
    CALL_GUARD guard;
    if (xpt_list_ptr == nullptr || xpt_list_ptr->viewCount() < 2)
        return;
    // Only neighbours in the list are compared, so it must be in order along the element first.
    if (!xpts_sorted)
        sortXPoints();
    int64_t i = 0;
    // The index moves on only when a pair is far enough apart. After a removal the same position
    // is looked at again, so a run of close points is worked off pair by pair.
    while (xpt_list_ptr && i < int64_t(xpt_list_ptr->viewCount())) {
        X_POINT *a = xpt_list_ptr->at(i);
        X_POINT *b = xpt_list_ptr->after(a);
        if (b == nullptr)
            break;
        // Each axis is tested alone: offsets of 0.09 in both x and y still count as doubled, while
        // 0.2 in one of them does not.
        if (std::fabs(double(a->coordinate.x) - b->coordinate.x) >= DOUBLE_XPT_DISTANCE ||
            std::fabs(double(a->coordinate.y) - b->coordinate.y) >= DOUBLE_XPT_DISTANCE) {
            ++i;
            continue;
        }
        X_POINT *pa = a->partner_xpt_ptr, *pb = b->partner_xpt_ptr;
        // Partners lie on other elements; a pair that names points of this
        // list is damaged and only loses its own points.
        if (pa == b)
            pa = nullptr;
        if (pb == a)
            pb = nullptr;
        D2_VECTOR ta = unitTangentOf(a), tpa = unitTangentOf(pa), tpb = unitTangentOf(pb);
        // With ta and tb = (1, 0), tpa = (0.6, 0.8) and tpb = (0.6, -0.8), both cross products are
        // 0.8: the partner crosses over and comes back, a mere touch, so both crossings go. With
        // tpb = (0.6, 0.8) the signs differ, the partner really passes through, and only b and its
        // partner go.
        if (oneSided(ta.cross(tpa), tpb.cross(ta))) {
            D2_VECTOR tb = unitTangentOf(b);
            if (oneSided(tb.cross(tpa), tpb.cross(tb))) {
                removeXPoint(pa);
                removeXPoint(a);
                // When both points name the same partner it has just been deleted. Clearing pb
                // prevents a second delete, since removeXPoint ignores null.
                if (pb == pa)
                    pb = nullptr;
            }
        }
        // The element's own list may go with the last of its points.
        removeXPoint(pb);
        removeXPoint(b);
        if (xpt_list_ptr == nullptr)
            return;
    }
}

void SHAPE_ELMT::deleteXPoints()
{
    delete xpt_list_ptr;
    xpt_list_ptr = nullptr;
    has_xpts = FALSE;
}

int32_t SHAPE_ELMT::xPointCount() const { return xpt_list_ptr ? int32_t(xpt_list_ptr->viewCount()) : 0; }
