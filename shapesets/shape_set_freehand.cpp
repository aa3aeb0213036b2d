// Fitting the sampled points of a closed freehand stroke into one loop of
// quadratic Bezier pieces.  The fit walks along the points, gathers a run of
// nearly collinear samples into one piece (its control point on the chord's
// midpoint) and ends a piece at the first sample after a bend (its control
// point on the bend), then closes the loop with a straight piece back to the
// first point.  Too few pieces: the fit is tried again with a smaller
// tolerance.  The tries stop once lowering no longer changes the tolerance
// (a huge one) or it is not a number.
#include <cmath>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "shapesets/d2_vector.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

const char WHERE_FREEHAND[] =
    "SHAPE_SET_CAL:: SHAPE_SET_CAL( const FLOAT_POINT* point_ptr, const long point_count, const float epsilon)";

double distance(const FLOAT_POINT &a, const FLOAT_POINT &b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// Within 2 degrees of no turn at all.
bool straight(double angle)
{
    const double pi = 2.0 * std::acos(0.0);
    return angle <= pi * 0.011111111111111112 || angle >= pi * 1.988888888888889;
}

double turn(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2)
{
    D2_VECTOR a, b;
    a.set(p0, p1);
    b.set(p0, p2);
    return a.angleTo(b);
}

FLOAT_POINT freehandMidpoint(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return FLOAT_POINT((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

// The quadratic piece p0, m, p2 appended as a curve element.
void appendPiece(LOOP *loop, const FLOAT_POINT &p0, const FLOAT_POINT &m, const FLOAT_POINT &p2)
{
    const FLOAT_POINT q[3] = {p0, m, p2};
    SHAPE_ELMT *e = checkedNew<SHAPE_ELMT>(WHERE_FREEHAND, q, BEZIER_FROM_QUADRATIC);
    if (e == nullptr)
        return;
    loop->addAShapeElmt(&e);
    delete e;
}

// One try of the fit at tolerance e over the first n points.
void fitLoop(const FLOAT_POINT *pt, int32_t n, double e, LOOP *loop)
{
    const int32_t last = n - 4;
    FLOAT_POINT S = pt[0], prev_p2 = pt[0];
    for (int32_t i = 0; i <= last && !errorPending();) {
        FLOAT_POINT P0 = pt[i], P1, P2;
        if (i > 0) {
            while (distance(P0, prev_p2) <= e && i <= last)
                P0 = pt[++i];
        }
        P1 = pt[i + 1];
        P2 = pt[i + 2];
        while ((distance(P1, P0) <= e || distance(P2, P0) <= e) && i <= last) {
            ++i;
            P1 = pt[i + 1];
            P2 = pt[i + 2];
        }
        FLOAT_POINT M = P1;
        double a = turn(P0, P1, P2);
        for (;;) {
            bool apart = distance(P2, P1) > e && distance(P2, P0) > e;
            if (apart && (!straight(a) || distance(P2, P0) > 3 * e))
                break;
            if (i > last)
                break;
            ++i;
            P2 = pt[i + 2];
            a = turn(P0, P1, P2);
            if (straight(a))
                M = freehandMidpoint(P0, P2);
        }
        if (distance(P2, M) >= e && distance(P2, P0) >= e) {
            appendPiece(loop, P0, M, P2);
            S = P2;
        }
        prev_p2 = P2;
        i += 2;
    }
    if (!errorPending())
        appendPiece(loop, S, freehandMidpoint(S, pt[0]), pt[0]);
}

} // namespace

SHAPE_SET_CAL::SHAPE_SET_CAL(const FLOAT_POINT *point_ptr, const int32_t point_count, const float epsilon)
{
    CALL_GUARD guard;
    loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_FREEHAND);
    if (loop_list_ptr == nullptr || point_ptr == nullptr || point_count <= 0 || !std::isfinite(epsilon))
        return;
    LOOP *loop = nullptr;
    float e = epsilon;
    for (;;) {
        int32_t n = point_count;
        while (n > 1 && distance(point_ptr[n - 1], point_ptr[0]) <= e)
            --n;
        delete loop;
        loop = checkedNew<LOOP>(WHERE_FREEHAND);
        if (loop == nullptr)
            break;
        fitLoop(point_ptr, n, e, loop);
        if (errorPending())
            break;
        attachLoops();
        loop->updateMeasures(FALSE);
        const int32_t m = loop->elementCount();
        const float lowered = e < 2.0f ? e - 0.618f : e - 1.0f;
        if (m > 3 || lowered < 0.0f || lowered == e)
            break;
        e = lowered;
    }
    if (!errorPending() && loop)
        loop_list_ptr->_addLoopIfValid(&loop);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete loop;
        clear();
        return;
    }
    delete loop;
    attachLoops();
    viewBBox();
}
