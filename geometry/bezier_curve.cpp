/*
 * Builds cubic Bezier curves from four points, evaluates, cuts, reverses and scales them, and
 * turns them into chains of points. The control points are the source of everything else: the
 * power-basis coefficients, the discrete points and the cached polyline are derived from them, and
 * a flag or a null pointer tells whether each is present. Polynomial evaluation and chain building
 * fill the coefficients on demand, so code that moves a control point has to rebuild or drop what
 * was derived from the old one. Failures go to the error slots and are tested with errorPending,
 * after which a half-built point list is dropped rather than kept.
 */
#include "geometry/bezier_curve.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/error_slots.h"
#include "geometry/point_list.h"

namespace {

// Tolerance per axis, in curve units. Points can differ by nearly this much in both x and y and
// still count as one.
constexpr float SAME_POINT = 0.001f;
// Discrete-point refinement levels after the first chain of four chords:
// at most 4 x 2^11 + 1 points, which a 16-bit count still holds.
constexpr int MAX_REFINEMENT_LEVELS = 11;

// Compares each axis on its own, strictly below the tolerance. A not-a-number coordinate fails the
// comparison, so such points count as different.
bool samePoint(const CONTROL_PT &a, const CONTROL_PT &b)
{
    return std::fabs(a.x - b.x) < SAME_POINT && std::fabs(a.y - b.y) < SAME_POINT;
}

FLOAT_POINT toPoint(const CONTROL_PT &c)
{
    return FLOAT_POINT(c.x, c.y);
}

CONTROL_PT toControl(const FLOAT_POINT &p)
{
    return CONTROL_PT{p.x, p.y};
}

// Distance from p to the line through a and b (to a when they coincide).
float distanceToLine(const FLOAT_POINT &p, const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    // The differences are taken in double so that the products below neither overflow nor lose the
    // small offsets of points far from the origin.
    double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
    double vx = double(p.x) - a.x, vy = double(p.y) - a.y;
    double length = std::sqrt(ux * ux + uy * uy);
    if (length == 0.0)
        return float(std::sqrt(vx * vx + vy * vy));
    // The cross product is the area of the parallelogram on the two vectors, and dividing by the
    // base leaves its height. For a (0,0), b (4,0) and p (1,2) it is 4 * 2 - 0 * 1 = 8, and 8 / 4
    // gives 2. The line is unbounded, so a point beyond b is still measured straight across.
    return float(std::fabs(ux * vy - uy * vx) / length);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

BEZIER_CURVE::BEZIER_CURVE(const PARAMETER start_para, const PARAMETER end_para,
                           const CONTROL_PT *bezcur_cntrl_pt_ptr, const int16_t segment_flag)
{
    // The new curve runs over its own 0 to 1 whatever range it was cut from: startPara and endPara
    // keep their defaults and the range only shapes the points.
    CALL_GUARD guard;
    CONTROL_PT made[4];
    switch (segment_flag) {
    case BEZIER_MIDDLE_PART:
        getMidSubBez3ControlPts(start_para, end_para, bezcur_cntrl_pt_ptr, made);
        break;
    case BEZIER_RIGHT_PART:
        _getRightSubBez3ControlPts(start_para, bezcur_cntrl_pt_ptr, made);
        break;
    case BEZIER_COPY:
        std::copy(bezcur_cntrl_pt_ptr, bezcur_cntrl_pt_ptr + 4, made);
        break;
    case BEZIER_LEFT_PART:
        _getLeftSubBez3ControlPts(end_para, bezcur_cntrl_pt_ptr, made);
        break;
    default:
        reportInvalidInvocation("BEZIER_CURVE::BEZIER_CURVE( const PARAMETER start_para, const PARAMETER end_para, "
                                "const CONTROL_PT *bezcur_cntrl_pt_ptr, const short segment_flag )");
        // Leaving before copyPoints keeps hasPoints False, which is how a refused curve is
        // recognised later, for example by isFinite.
        return;
    }
    copyPoints(made);
}

// Copies the points, coefficients and discrete points, the last as a separate list because each
// curve deletes its own. The polyline and the pending point path are not carried over; they start
// null in the copy and are built again when asked for.
BEZIER_CURVE::BEZIER_CURVE(const BEZIER_CURVE &other)
    : startPara(other.startPara), endPara(other.endPara), hasPoints(other.hasPoints),
      hasCoefficients(other.hasCoefficients)
{
    CALL_GUARD guard;
    std::copy(other.cp, other.cp + 4, cp);
    std::copy(other.coefficients, other.coefficients + 8, coefficients);
    if (other.discretePts != nullptr) {
        const char *where = "BEZIER_CURVE::BEZIER_CURVE( const BEZIER_CURVE& other_bezcur )";
        discretePts = new (std::nothrow) POINT_LIST();
        if (discretePts == nullptr) {
            reportOutOfMemory(where);
            return;
        }
        LL_Member member;
        Boolean found;
        other.discretePts->viewFirst(&member, &found);
        // A failed append ends the walk at once. The partial list is then dropped, so the copy has
        // either the full chain or none, and viewDiscretePts can build it afresh.
        while (found && !errorPending()) {
            discretePts->_addAtEnd(*static_cast<FLOAT_POINT *>(member));
            other.discretePts->viewNext(&member, &found);
        }
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            dropDiscretePts();
            return;
        }
    }
    _updateControlBox();
}

BEZIER_CURVE::BEZIER_CURVE(const FLOAT_POINT *p, uint16_t construct_method)
{
    CALL_GUARD guard;
    CONTROL_PT made[4];
    if (construct_method == BEZIER_FROM_CUBIC) {
        for (int i = 0; i < 4; ++i)
            made[i] = toControl(p[i]);
    } else if (construct_method == BEZIER_FROM_QUADRATIC) {
        // Raising the degree puts each inner cubic point two thirds of the way from an end to the
        // single quadratic handle. From (0,0), (3,3), (6,0) the inner points become (2,2) and
        // (4,2). Only three entries of p are read here, against four for a cubic.
        const float two_thirds = 0.6666667f;
        FLOAT_POINT p1 = p[0] + (p[1] - p[0]) * two_thirds;
        FLOAT_POINT p2 = p[2] + (p[1] - p[2]) * two_thirds;
        made[0] = toControl(p[0]);
        made[1] = toControl(p1);
        made[2] = toControl(p2);
        made[3] = toControl(p[2]);
    } else {
        reportInvalidInvocation("BEZIER_CURVE::BEZIER_CURVE( const FLOAT_POINT* p, unsigned short construct_method )");
        return;
    }
    copyPoints(made);
}

// The curve owns these three caches, and each may still be null, which delete accepts.
BEZIER_CURVE::~BEZIER_CURVE()
{
    dropDiscretePts();
    dropPolyLoop();
    delete pathPieces;
}

// Stores the four points and marks them present. It does not touch the derived data, which remains
// the caller's concern.
void BEZIER_CURVE::copyPoints(const CONTROL_PT *points)
{
    std::copy(points, points + 4, cp);
    hasPoints = TRUE;
}

void BEZIER_CURVE::dropDiscretePts()
{
    delete discretePts;
    discretePts = nullptr;
}

// ---------------------------------------------------------------------------
// Control points

void BEZIER_CURVE::define(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2, const FLOAT_POINT &p3)
{
    CONTROL_PT points[4] = {toControl(p0), toControl(p1), toControl(p2), toControl(p3)};
    copyPoints(points);
}

void BEZIER_CURVE::setControlPts(const CONTROL_PT *control_pt_ptr)
{
    CALL_GUARD guard;
    copyPoints(control_pt_ptr);
    // The coefficients must come before the discrete points: getDiscretePts computes them only
    // when their flag is clear, so it would otherwise trace the previous curve.
    getBez3curData();
    if (errorPending())
        return;
    getDiscretePts(BEZIER_DISCRETE_TOLERANCE);
    if (errorPending())
        return;
    _updateControlBox();
}

void BEZIER_CURVE::viewControlPts(FLOAT_POINT out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i].set(cp[i].x, cp[i].y);
}

FLOAT_POINT BEZIER_CURVE::viewStartPt() const
{
    return toPoint(cp[0]);
}

FLOAT_POINT BEZIER_CURVE::viewEndPt() const
{
    return toPoint(cp[3]);
}

// The box starts from P0 rather than from fixed far values, so that it
// holds for curves anywhere.
void BEZIER_CURVE::_updateControlBox()
{
    // Without points the box keeps its initial inverted state, with minimum above maximum.
    if (!hasPoints)
        return;
    // A Bezier curve lies within the hull of its control points, so this box encloses the curve,
    // though it can be larger: handles count even where the curve does not reach them.
    controlBox[0] = controlBox[2] = cp[0].x;
    controlBox[1] = controlBox[3] = cp[0].y;
    for (int i = 1; i < 4; ++i) {
        controlBox[0] = std::min(controlBox[0], cp[i].x);
        controlBox[1] = std::min(controlBox[1], cp[i].y);
        controlBox[2] = std::max(controlBox[2], cp[i].x);
        controlBox[3] = std::max(controlBox[3], cp[i].y);
    }
}

void BEZIER_CURVE::viewControlBox(float out[4])
{
    // Recomputed at each request, so the answer is right even after a change that did not refresh
    // the box.
    _updateControlBox();
    std::copy(controlBox, controlBox + 4, out);
}

void BEZIER_CURVE::isHandleDegenerate(Boolean at_start, Boolean *result) const
{
    *result = (at_start ? samePoint(cp[0], cp[1]) : samePoint(cp[2], cp[3])) ? TRUE : FALSE;
}

Boolean BEZIER_CURVE::isSameControlPts(const BEZIER_CURVE &other) const
{
    // The tests are written as a negated "within tolerance" so that a not-a-number difference
    // makes the curves unequal instead of slipping through.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(cp[i].x - other.cp[i].x) <= SAME_POINT) || !(std::fabs(cp[i].y - other.cp[i].y) <= SAME_POINT))
            return FALSE;
    return TRUE;
}

// True only when the points have also been set. The default zero points are finite, so without the
// flag an undefined curve would pass as a dot at the origin.
Boolean BEZIER_CURVE::isFinite() const
{
    for (const CONTROL_PT &c : cp)
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            return FALSE;
    return hasPoints;
}

// ---------------------------------------------------------------------------
// Evaluation

void BEZIER_CURVE::getBez3curData()
{
    // Entries 0 to 3 hold the x polynomial from the cubic term down to the constant, entries 4 to
    // 7 the same for y. Control x values 0, 1, 2, 3 give 0, 0, 3, 0, which is x = 3t.
    float *c = coefficients;
    for (int axis = 0; axis < 2; ++axis) {
        float p0 = axis == 0 ? cp[0].x : cp[0].y;
        float p1 = axis == 0 ? cp[1].x : cp[1].y;
        float p2 = axis == 0 ? cp[2].x : cp[2].y;
        float p3 = axis == 0 ? cp[3].x : cp[3].y;
        c[4 * axis + 0] = -p0 + 3 * p1 - 3 * p2 + p3;
        c[4 * axis + 1] = 3 * p0 - 6 * p1 + 3 * p2;
        c[4 * axis + 2] = -3 * p0 + 3 * p1;
        c[4 * axis + 3] = p0;
    }
    hasCoefficients = TRUE;
}

// Gives the share of each control point in the curve point at t. The shares add up to 1; at t =
// 0.5 they are 1/8, 3/8, 3/8 and 1/8.
void BEZIER_CURVE::_viewBasisAt(float t, float weights[4], int) const
{
    float t2 = t * t, t3 = t2 * t;
    // (t^3, t^2, t, 1) times the rows (-1 3 -3 1), (3 -6 3 0), (-3 3 0 0),
    // (1 0 0 0).
    weights[0] = -t3 + 3 * t2 - 3 * t + 1;
    weights[1] = 3 * t3 - 6 * t2 + 3 * t;
    weights[2] = -3 * t3 + 3 * t2;
    weights[3] = t3;
}

void BEZIER_CURVE::viewPointOnCur(const float t, FLOAT_POINT &out) const
{
    // The ends are returned as stored, free of rounding, so that they compare equal to the control
    // points. The rest works from the control points directly and needs no cached coefficients,
    // which lets the method stay const.
    if (t == 0.0f) {
        out = toPoint(cp[0]);
        return;
    }
    if (t == 1.0f) {
        out = toPoint(cp[3]);
        return;
    }
    float w[4];
    _viewBasisAt(t, w, 0);
    out.x = w[0] * cp[0].x + w[1] * cp[1].x + w[2] * cp[2].x + w[3] * cp[3].x;
    out.y = w[0] * cp[0].y + w[1] * cp[1].y + w[2] * cp[2].y + w[3] * cp[3].y;
}

// Same curve as viewPointOnCur but through the cached polynomial, cheaper for many points. It may
// fill the cache, and its value at t = 1 is a sum that can be off by rounding, which is why
// getDiscretePts takes P3 from the control points.
void BEZIER_CURVE::_viewPolyPointAt(float t, float out[2])
{
    if (!hasCoefficients)
        getBez3curData();
    const float *c = coefficients;
    float t2 = t * t, t3 = t2 * t;
    out[0] = c[3] + c[0] * t3 + c[1] * t2 + c[2] * t;
    out[1] = c[7] + c[4] * t3 + c[5] * t2 + c[6] * t;
}

// The result is not normalised. With a handle lying on its end point the first derivative there is
// about zero and has no usable direction, so the ends are handled apart; their length then differs
// in scale from the ordinary derivative, and only the direction should be compared.
void BEZIER_CURVE::viewTangentAt(float t, float out[2])
{
    bool start_collapsed = samePoint(cp[0], cp[1]);
    bool end_collapsed = samePoint(cp[2], cp[3]);
    if (t == 0.0f || t == 1.0f) {
        // Both handles are collapsed, so the curve is a straight line and its chord gives the
        // direction at either end.
        if (start_collapsed && end_collapsed) {
            out[0] = cp[3].x - cp[0].x;
            out[1] = cp[3].y - cp[0].y;
            return;
        }
        if (!start_collapsed && t == 1.0f && end_collapsed) {
            // P2 sits on P3, so the curve arrives along the line from P1.
            out[0] = 6 * (cp[3].x - cp[1].x);
            out[1] = 6 * (cp[3].y - cp[1].y);
            return;
        }
        if (start_collapsed && t == 0.0f) {
            // P1 sits on P0, so the curve leaves towards P2.
            out[0] = 6 * (cp[2].x - cp[0].x);
            out[1] = 6 * (cp[2].y - cp[0].y);
            return;
        }
    }
    if (!hasCoefficients)
        getBez3curData();
    const float *c = coefficients;
    out[0] = 3 * c[0] * t * t + 2 * c[1] * t + c[2];
    out[1] = 3 * c[4] * t * t + 2 * c[5] * t + c[6];
}

// ---------------------------------------------------------------------------
// Sub-curves

void BEZIER_CURVE::_viewTwoSubSegments(const float k, FLOAT_POINT *left, FLOAT_POINT *right) const
{
    // Repeated interpolation at k (de Casteljau). With y values 0, 4, 4, 0 and k = 0.5, m is 4,
    // the left half becomes 0, 2, 3, 3 and the right half 3, 3, 2, 0.
    FLOAT_POINT p0 = toPoint(cp[0]), p1 = toPoint(cp[1]), p2 = toPoint(cp[2]), p3 = toPoint(cp[3]);
    FLOAT_POINT m = p1 + (p2 - p1) * k;
    left[0] = p0;
    left[1] = p0 + (p1 - p0) * k;
    left[2] = left[1] + (m - left[1]) * k;
    right[3] = p3;
    right[2] = p2 + (p3 - p2) * k;
    right[1] = m + (right[2] - m) * k;
    // Both halves receive the same computed joint, so they meet without a gap.
    left[3] = right[0] = left[2] + (right[1] - left[2]) * k;
}

void BEZIER_CURVE::_getLeftSubBez3ControlPts(float k, const CONTROL_PT *orig, CONTROL_PT *out)
{
    static const float binomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    float l = 1.0f - k;
    CONTROL_PT result[4];
    for (int j = 0; j < 4; ++j) {
        float x = 0.0f, y = 0.0f;
        for (int i = 0; i <= j; ++i) {
            // Point j of the left part is the Bezier curve of the first j + 1 points evaluated at
            // k. For k = 0 the zero power is 1, so the part shrinks to P0 without special
            // handling.
            float w = binomial[j][i] * std::pow(k, float(i)) * std::pow(l, float(j - i));
            x += w * orig[i].x;
            y += w * orig[i].y;
        }
        result[j] = CONTROL_PT{x, y};
    }
    // Results are gathered locally first, so out may be the same array as orig.
    std::copy(result, result + 4, out);
}

void BEZIER_CURVE::_getRightSubBez3ControlPts(float k, const CONTROL_PT *orig, CONTROL_PT *out)
{
    static const float binomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    float l = 1.0f - k;
    CONTROL_PT result[4];
    for (int j = 0; j < 3; ++j) {
        // Point j of the right part is the curve of the points from j to 3, of degree 3 - j,
        // evaluated at k. The last one needs no sum and is copied exactly.
        int n = 3 - j;
        float x = 0.0f, y = 0.0f;
        for (int i = 0; i <= n; ++i) {
            float w = binomial[n][i] * std::pow(k, float(i)) * std::pow(l, float(n - i));
            x += w * orig[j + i].x;
            y += w * orig[j + i].y;
        }
        result[j] = CONTROL_PT{x, y};
    }
    result[3] = orig[3];
    std::copy(result, result + 4, out);
}

void BEZIER_CURVE::getMidSubBez3ControlPts(const PARAMETER start_para, const PARAMETER end_para,
                                           const CONTROL_PT *orig_cpt_ptr, CONTROL_PT *control_pts_ptr)
{
    CONTROL_PT right[4];
    _getRightSubBez3ControlPts(start_para, orig_cpt_ptr, right);
    // The right part has its own 0 to 1, so the end is converted to it: for 0.25 to 0.75 it is 0.5
    // / 0.75, or two thirds. The division requires start_para to differ from 1.
    _getLeftSubBez3ControlPts((end_para - start_para) / (1.0f - start_para), right, control_pts_ptr);
}

void BEZIER_CURVE::TrimBasedOnSegment(const PARAMETER t1, const PARAMETER t2)
{
    dropCoefficients();
    dropDiscretePts();
    FLOAT_POINT left[4], right[4];
    // The points change only when the range touches one end of the curve. The end that stays is
    // not written, so it keeps its exact value. A range such as 0.2 to 0.8 leaves the four points
    // as they are.
    if (t1 > 0.0f && t1 < 1.0f && t2 == 1.0f) {
        _viewTwoSubSegments(t1, left, right);
        for (int i = 0; i < 3; ++i)
            cp[i] = toControl(right[i]);
    } else if (t2 > 0.0f && t2 < 1.0f && t1 == 0.0f) {
        _viewTwoSubSegments(t2, left, right);
        for (int i = 1; i < 4; ++i)
            cp[i] = toControl(left[i]);
    }
    _updateControlBox();
}

void BEZIER_CURVE::reverse()
{
    std::swap(cp[0], cp[3]);
    std::swap(cp[1], cp[2]);
    getBez3curData();
    if (discretePts == nullptr)
        return;
    std::vector<FLOAT_POINT *> members;
    LL_Member member;
    Boolean found;
    discretePts->viewFirst(&member, &found);
    while (found) {
        members.push_back(static_cast<FLOAT_POINT *>(member));
        discretePts->viewNext(&member, &found);
    }
    // The chain is turned round by exchanging coordinates inside the existing list members, so the
    // list and its count stay. In a chain of five, 0 swaps with 4 and 1 with 3, and the middle one
    // stays.
    for (size_t i = 0, n = members.size(); i < n / 2; ++i)
        std::swap(*members[i], *members[n - 1 - i]);
}

void BEZIER_CURVE::scaleControlPts(float factor, const FLOAT_POINT *new_end_pt)
{
    for (int i = 0; i < 3; ++i) {
        cp[i].x *= factor;
        cp[i].y *= factor;
    }
    if (new_end_pt == nullptr) {
        cp[3].x *= factor;
        cp[3].y *= factor;
    } else {
        // The given end point is taken as it is, already in scaled units, so the curve ends
        // exactly there.
        cp[3] = toControl(*new_end_pt);
    }
    dropCoefficients();
    dropDiscretePts();
    dropPolyLoop();
}

// ---------------------------------------------------------------------------
// Discrete points

void BEZIER_CURVE::getDiscretePts(float tolerance)
{
    CALL_GUARD guard;
    const char *where = "getDiscretePts ()";
    // Dropped before anything can fail, so after an error the list is null and not one from an
    // earlier shape or tolerance.
    dropDiscretePts();
    if (!isFinite()) {
        reportInvalidInvocation(where);
        return;
    }
    if (!hasCoefficients)
        getBez3curData();

    // The chain is refined in a plain array and handed out as a list once
    // it is final.
    std::vector<FLOAT_POINT> chain, refined, midpoints;
    try {
        // The parameter step of the first four chords, 0.25 for the usual range of 0 to 1.
        float s = (endPara - startPara) / 4.0f;
        chain.push_back(toPoint(cp[0]));
        for (int j = 1; j < 4; ++j) {
            float at[2];
            _viewPolyPointAt(s * float(j), at);
            chain.emplace_back(at[0], at[1]);
        }
        chain.push_back(toPoint(cp[3]));
        for (int level = 0; level < MAX_REFINEMENT_LEVELS; ++level) {
            size_t chords = chain.size() - 1;
            midpoints.clear();
            float deviation = 0.0f;
            for (size_t j = 0; j < chords; ++j) {
                float at[2];
                // The parameter halfway along chord j: 0.125, 0.375, 0.625 and 0.875 on the first
                // level.
                _viewPolyPointAt(s / 2.0f + float(j) * s, at);
                FLOAT_POINT mid(at[0], at[1]);
                deviation = std::max(deviation, distanceToLine(mid, chain[j], chain[j + 1]));
                midpoints.push_back(mid);
            }
            // Once the worst midpoint is within tolerance the chain is kept without these
            // midpoints. Otherwise they are woven in, doubling the chords of the whole curve, not
            // only the bad ones, so the parameter spacing stays even.
            if (deviation < tolerance)
                break;
            refined.clear();
            for (size_t j = 0; j < chords; ++j) {
                refined.push_back(chain[j]);
                refined.push_back(midpoints[j]);
            }
            refined.push_back(chain.back());
            chain.swap(refined);
            // The step must halve along with the chords, or the next midpoints would be taken at
            // the wrong parameters.
            s /= 2.0f;
        }
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return;
    }

    discretePts = new (std::nothrow) POINT_LIST();
    if (discretePts == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    for (FLOAT_POINT &p : chain) {
        discretePts->_addAtEnd(p);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            dropDiscretePts();
            return;
        }
    }
}

// Builds the list at first use and returns the curve's own pointer, null if building failed. The
// caller must not delete it, and it is no longer valid after a call that drops or rebuilds the
// discrete points, such as setControlPts or scaleControlPts.
POINT_LIST *BEZIER_CURVE::viewDiscretePts()
{
    if (discretePts == nullptr)
        getDiscretePts(BEZIER_DISCRETE_TOLERANCE);
    return discretePts;
}

int16_t BEZIER_CURVE::viewNumDiscretePts()
{
    POINT_LIST *list = viewDiscretePts();
    return list == nullptr ? int16_t(0) : int16_t(list->viewCount());
}
