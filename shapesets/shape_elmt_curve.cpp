// The curve side of the shape element: every call the element makes of its
// BEZIER_CURVE, and the services the loop asks of an element's geometry
// (box, flattened points, crossings with a probe, new control points).
#include <cmath>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "geometry/point_list.h"
#include "shapesets/loop.h"
#include "shapesets/shape_elmt.h"
#include "shapesets/shape_line.h"

namespace {

// Only x and y are carried over; the tag of the point is dropped.
CONTROL_PT curveControlOf(const FLOAT_POINT &p) { return CONTROL_PT{p.x, p.y}; }

// A curve the constructor refused (without an error) has no control
// points and is not kept.
BEZIER_CURVE *keepWithPoints(BEZIER_CURVE *made)
{
    // A null from a failed construction passes straight through, so callers need only one null
    // test for both kinds of failure.
    if (made && !made->hasControlPts()) {
        delete made;
        return nullptr;
    }
    return made;
}

// Each axis is tested alone and the limit is strict: a difference equal to the tolerance on either
// axis already means the points disagree.
bool agree(const FLOAT_POINT &a, const FLOAT_POINT &b, double tolerance)
{
    return std::fabs(double(a.x) - b.x) < tolerance && std::fabs(double(a.y) - b.y) < tolerance;
}

// Hands each straight piece of a flattening to a loop as a line element.
class LOOP_PIECE_SINK : public STRAIGHT_PIECE_SINK {
public:
    explicit LOOP_PIECE_SINK(LOOP *loop) : loop(loop) {}
    // Every piece of a curve is marked as such, flat or not, so that the
    // run can be joined back into curves.
    void addStraightPiece(const FLOAT_POINT &start, const FLOAT_POINT &end, uint8_t) override
    {
        // This call has no result that could stop the flattening, so once an error is pending the
        // remaining pieces are ignored here.
        if (errorPending())
            return;
        SHAPE_ELMT *piece = checkedNew<SHAPE_ELMT>("SHAPE_ELMT::generatePolyStr( )", start, end);
        if (piece == nullptr)
            return;
        piece->curve_piece = TRUE;
        loop->addAShapeElmt(&piece);
        // Frees whatever the pointer still names after the call: the element if the loop left it,
        // nothing if the loop took it and cleared the pointer.
        delete piece;
    }

private:
    LOOP *loop;
};

} // namespace

void SHAPE_ELMT::generatePolyStr(LOOP *loop, const float &rband_scale_factor) const
{
    CALL_GUARD guard;
    if (elmt_ptr == nullptr)
        return;
    if (isLine()) {
        // A straight segment needs no flattening, so the scale plays no part and the new element
        // is not marked as a curve piece.
        loop->addAShapeElmt(line()->start_term, line()->end_term);
        return;
    }
    // The curve deals only with the sink interface and this adapter passes its pieces on to the
    // loop. The adapter does not own the loop and lives only for this call.
    LOOP_PIECE_SINK sink(loop);
    curve()->generatePolyStr(sink, rband_scale_factor);
}

BEZIER_CURVE *SHAPE_ELMT::makeCurve(PARAMETER start_para, PARAMETER end_para, const CONTROL_PT *cps, short flag,
                                    const char *where)
{
    return keepWithPoints(checkedNew<BEZIER_CURVE>(where, start_para, end_para, cps, flag));
}

BEZIER_CURVE *SHAPE_ELMT::makeCurve(const FLOAT_POINT *p, unsigned short construct_method, const char *where)
{
    return keepWithPoints(checkedNew<BEZIER_CURVE>(where, p, uint16_t(construct_method)));
}

BEZIER_CURVE *SHAPE_ELMT::copyCurve(const BEZIER_CURVE &curve, const char *where)
{
    // The copy does not go through keepWithPoints, so it is kept whatever control points its
    // source has.
    return checkedNew<BEZIER_CURVE>(where, curve);
}

// Deletion belongs where BEZIER_CURVE is a complete type; through the forward declaration in the
// header the destructor might not run.
void SHAPE_ELMT::deleteCurve(BEZIER_CURVE *curve) { delete curve; }

// These helpers use curve() unchecked, and it is null for a line or an empty element. Callers must
// test elmt_ptr and isLine first, as the public methods do.
FLOAT_POINT SHAPE_ELMT::curveStartPoint() const { return curve()->viewStartPt(); }

FLOAT_POINT SHAPE_ELMT::curveEndPoint() const { return curve()->viewEndPt(); }

D2_VECTOR SHAPE_ELMT::curveTangentAt(PARAMETER t) const
{
    // Starts at zero so that the result is defined even if the curve writes nothing.
    float out[2] = {0.0f, 0.0f};
    curve()->viewTangentAt(t, out);
    return D2_VECTOR(out[0], out[1]);
}

void SHAPE_ELMT::curvePointOnCur(PARAMETER t, FLOAT_POINT *out) const { curve()->viewPointOnCur(t, *out); }

void SHAPE_ELMT::curveTrim(PARAMETER t1, PARAMETER t2) { curve()->TrimBasedOnSegment(t1, t2); }

void SHAPE_ELMT::curveReverse() { curve()->reverse(); }

void SHAPE_ELMT::curveScale(float k, const FLOAT_POINT *new_end) { curve()->scaleControlPts(k, new_end); }

void SHAPE_ELMT::curveControlPoints(FLOAT_POINT out[4]) const
{
    // The tags are cleared first so that they hold a defined value even if the curve fills in only
    // x and y.
    for (int i = 0; i < 4; ++i)
        out[i].tag = 0;
    curve()->viewControlPts(out);
}

void SHAPE_ELMT::loadPointPath(POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, const float &rband_scale_factor,
                               const BBOX &rband_bbox)
{
    CALL_GUARD guard;
    // Only the type is tested here, so an element of type 1 or 5 must already have its geometry.
    // Other types add nothing and leave *is_complete_ptr alone.
    if (elmt_type == ELMT_LINE)
        line()->loadPointPath(pt_array_ptr, is_complete_ptr, rband_scale_factor, rband_bbox);
    else if (elmt_type == ELMT_BEZIER)
        curve()->loadPointPath(pt_array_ptr, is_complete_ptr, rband_scale_factor, rband_bbox);
}

void SHAPE_ELMT::curveReleaseCache() { curve()->dropPolyLoop(); }

void SHAPE_ELMT::curveCompareWith(const SHAPE_ELMT &other, Boolean *same, Boolean *reversed) const
{
    FLOAT_POINT a[4], b[4];
    curveControlPoints(a);
    other.curveControlPoints(b);
    bool forward = true, backward = true;
    // One pass checks both directions: a[0] is held against b[0] for forward and b[3] for
    // backward. A curve that matches both ways counts as same but not reversed. The tolerance of
    // 0.01 is ten times wider than that of isSame.
    for (int i = 0; i < 4; ++i) {
        forward = forward && agree(a[i], b[i], 0.01);
        backward = backward && agree(a[i], b[3 - i], 0.01);
    }
    *same = (forward || backward) ? TRUE : FALSE;
    *reversed = (!forward && backward) ? TRUE : FALSE;
}

void SHAPE_ELMT::curveIntersectWithLine(const SHAPE_LINE &line, uint16_t *count, FLOAT_POINT *points,
                                        PARAMETER *curve_params, PARAMETER *line_params) const
{
    // The call needs a place for the kind, but it is not passed on; intersectWith derives its own
    // kind from the count.
    int16_t kind = BEZIER_NO_INTERSECTION;
    curve()->intersectWithLine(line.start_term, line.end_term, &kind, count, points, curve_params, line_params,
                               BEZIER_LINE_CROSSINGS);
}

// Up to three meetings are taken as crossings without further test; from four on, isOverlapping
// decides. Identical and overlapping curves report a count of 0 and are told apart from separate
// ones by *kind alone, so addXPointsWith records nothing for them.
void SHAPE_ELMT::curveIntersectWithCurve(const SHAPE_ELMT &other, uint16_t *count, int16_t *kind, FLOAT_POINT *points,
                                         PARAMETER *params_this, PARAMETER *params_other) const
{
    int16_t curve_kind = BEZIER_NO_INTERSECTION;
    curve()->intersectWithCurve(*other.curve(), &curve_kind, count, points, params_this, params_other);
    if (curve_kind == BEZIER_COINCIDENT) {
        *count = 0;
        *kind = ELMTS_IDENTICAL;
        return;
    }
    *kind = *count ? ELMTS_CROSS : ELMTS_APART;
    // Many meetings may be two curves running along each other.
    if (*count > 3 && curve()->isOverlapping(*other.curve())) {
        *count = 0;
        *kind = ELMTS_OVERLAP;
    }
}

void SHAPE_ELMT::viewBBox(FLOAT_BBOX *out) const
{
    if (elmt_ptr == nullptr)
        return;
    if (isLine()) {
        line()->viewBBox(out);
        return;
    }
    // The first two values of the control box change places on the way into FLOAT_BBOX, so the
    // array cannot be passed in order. A Bezier curve stays within the hull of its control points,
    // so this box contains the curve but may be larger than it.
    float box[4];
    curve()->viewControlBox(box);
    *out = FLOAT_BBOX(box[1], box[0], box[2], box[3]);
}

int32_t SHAPE_ELMT::viewNumDiscretePts() const
{
    if (elmt_ptr == nullptr || isLine())
        return 0;
    return curve()->viewNumDiscretePts();
}

void SHAPE_ELMT::copyDiscretePts(FLOAT_POINT *out, int32_t count) const
{
    if (elmt_ptr == nullptr || isLine())
        return;
    POINT_LIST *points = curve()->viewDiscretePts();
    if (points == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        FLOAT_POINT *p = points->viewPointAt(Ordinal(i));
        // Copying ends at the first missing point and the rest of out keeps its old contents, so
        // count should not exceed viewNumDiscretePts.
        if (p == nullptr)
            return;
        out[i] = FLOAT_POINT(p->x, p->y);
    }
}

void SHAPE_ELMT::intersectWithProbe(const SHAPE_LINE &probe, uint16_t *count, FLOAT_POINT points[3],
                                    PARAMETER params[3]) const
{
    CALL_GUARD guard;
    *count = 0;
    if (elmt_ptr == nullptr)
        return;
    // A straight line crosses a cubic at most three times, which is the room given here. The
    // parameters along the probe are needed only for the call and are discarded.
    PARAMETER probe_params[3];
    if (isLine())
        line()->intersectWith(probe, count, points, params, probe_params);
    else
        curveIntersectWithLine(probe, count, points, params, probe_params);
}

void SHAPE_ELMT::setControlPoints(const FLOAT_POINT cps[4])
{
    if (elmt_ptr == nullptr || isLine())
        return;
    // Intersection points already recorded stay on the element, unlike in becomeCurve; a caller
    // that moves the curve has to drop them itself if they no longer apply.
    CONTROL_PT controls[4] = {curveControlOf(cps[0]), curveControlOf(cps[1]), curveControlOf(cps[2]), curveControlOf(cps[3])};
    curve()->setControlPts(controls);
}

Boolean SHAPE_ELMT::isHandleOnAnchor(Boolean at_start) const
{
    if (elmt_ptr == nullptr || isLine())
        return FALSE;
    Boolean result = FALSE;
    curve()->isHandleDegenerate(at_start, &result);
    return result;
}

void SHAPE_ELMT::becomeCurve(const FLOAT_POINT cps[4], const char *where)
{
    CALL_GUARD guard;
    // The new curve is built before anything old is released. If that fails, the element keeps its
    // geometry and points, and cps may even refer to data of the old curve.
    BEZIER_CURVE *made = makeCurve(cps, BEZIER_FROM_CUBIC, where);
    if (made)
        adoptCurve(&made);
}
