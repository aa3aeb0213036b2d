// Explicit Bezier mode of a curve: the conversion from the curve through
// the knots, and the transforms, which act on knots and controls alike.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/polycur.h"
#include "geometry/projective_matrix.h"
#include "geometry/shape_services.h"

namespace {

// Gives a curve through knots explicit in and out controls, and keeps those controls in step with
// the knots when the curve is moved or distorted. The changeToBezierCurve overloads derive the
// handles, install them as two arrays and switch the curve to Bezier mode; control i belongs to
// knot i from then on. Scale, shear, rotate and flip calls forward to the curve's general
// routines, while mapControls and transformOtherPoints carry a matrix to the controls. The
// bilinear overload for four corners turns them into six coefficients, which the other overload
// applies point by point.
const char W_CHANGE[] = "POLYCUR::changeToBezierCurve()";
const char W_POLYCUR_BEZIER_SCALE[] = "POLYCUR::scaleBezierCurve( float x_scale, float y_scale )";
const char W_SCALE_ORIGIN[] = "POLYCUR::scaleBezierCurve( float x_scale, float y_scale, const LONG_POINT& origin )";
const char W_POLYCUR_BEZIER_BILINEAR[] = "POLYCUR::bilinear( const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const LONG_POINT& )";
constexpr int32_t INVALID_TRANSFORMATION_TEXT = 4029;
constexpr float SCALE_FLOOR = 1.1920929e-07f;

FLOAT_POINT floatPointOf(const LONG_POINT &p)
{
    FLOAT_POINT f(float(p.x), float(p.y));
    f.tag = p.tag;
    return f;
}

} // namespace

void POLYCUR::changeToBezierCurve()
{
    CALL_GUARD guard;
    // A curve already in Bezier mode keeps its controls, since deriving them again would discard
    // edited ones. The controls live in reference slots, so a curve with too few slots is left
    // alone as well.
    if (viewCurveFlag() || viewKnotArray() == nullptr || refCount < POLYCUR_REF_SLOTS) return;
    const int32_t n = viewKnotCount();
    if (n == 0) return;
    const float sixth = 0.16666667f;
    std::vector<FLOAT_POINT> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        // Neighbours cyclically over the whole array: loops and the closed
        // flag are not consulted.
        const FLOAT_POINT prev = viewKnot(k > 0 ? k - 1 : n - 1), next = viewKnot(k + 1 < n ? k + 1 : 0);
        const FLOAT_POINT knot = viewKnot(k);
        // The handles lie a sixth of the neighbour-to-neighbour distance before and after the
        // knot. With x values 0, 6 and 12 the middle knot gets d.x = 2 and handles at 4 and 8.
        // With two knots both neighbours are the same point, so d is zero, the handles sit on the
        // knots and the segments are straight.
        const FLOAT_POINT d((next.x - prev.x) * sixth, (next.y - prev.y) * sixth);
        in[size_t(k)] = FLOAT_POINT(knot.x - d.x, knot.y - d.y);
        out[size_t(k)] = FLOAT_POINT(knot.x + d.x, knot.y + d.y);
    }
    changeToBezierCurve(in.data(), out.data());
}

// Both pointers must supply at least viewKnotCount() points, in knot order.
void POLYCUR::changeToBezierCurve(const FLOAT_POINT *in_handles, const FLOAT_POINT *out_handles)
{
    CALL_GUARD guard;
    if (viewCurveFlag() || viewKnotArray() == nullptr || refCount < POLYCUR_REF_SLOTS) return;
    const int32_t n = viewKnotCount();
    if (n == 0) return;
    FLOAT_POINT_ARRAY *a = checkedNew<FLOAT_POINT_ARRAY>(W_CHANGE, in_handles, n, FLOAT_POINT_ARRAY::newArgs());
    FLOAT_POINT_ARRAY *b = a == nullptr ? nullptr
                                        : checkedNew<FLOAT_POINT_ARRAY>(W_CHANGE, out_handles, n,
                                                                        FLOAT_POINT_ARRAY::newArgs());
    // b is null when either allocation failed, because the second is not tried after the first.
    // Then a is null or the one array that was made, and delete accepts both.
    if (b == nullptr) {
        delete a;
        return;
    }
    setControlArrays(a, b);
    // The mode is switched last, so a failed allocation leaves the curve running through its knots
    // as before.
    body[polycur_body::BEZIER_FLAG] = 1;
}

// ---------------------------------------------------------------------------
// Moves and the affine family

void POLYCUR::moveBezierCurveBy(const FLOAT_POINT &d)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    if (knots == nullptr) return;
    // A pure translation: d.x and d.y go into the last column of the first two rows.
    float m[9];
    matrixSetIdentity(m);
    m[2] = d.x;
    m[5] = d.y;
    // keepTransform leaves the matrix alone and keepKnots leaves the points alone, so the two
    // flags decide whether a move reaches the matrix, the points, both or neither.
    if (!keepTransform) {
        multiplyTransform(m);
        if (errorPending()) return;
    }
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    if (keepKnots || in == nullptr || out == nullptr) return;
    auto shift = [&](FLOAT_POINT_ARRAY *array) {
        for (int32_t i = 0; i < array->viewMemberCount(); ++i) {
            const FLOAT_POINT p = array->viewPoint(i);
            array->setPoint(i, FLOAT_POINT(p.x + d.x, p.y + d.y));
        }
    };
    shift(knots);
    shift(in);
    shift(out);
    FLOAT_BBOX box;
    viewBBox(box);
    // The box arguments run top, left, right, bottom, so d.y belongs to the first and last. A
    // translation cannot change the box's size, which makes shifting it enough; an empty box is
    // not shifted.
    if (!box.isEmpty()) storeBBox(FLOAT_BBOX(box.top + d.y, box.left + d.x, box.right + d.x, box.bottom + d.y));
    if (interiorCopy != nullptr) interiorCopy->moveBy(d);
}

void POLYCUR::moveBezierCurveBy(int32_t x_delta, int32_t y_delta)
{
    CALL_GUARD guard;
    // The layer is updated once with the curve at its old place and once at the new one, so the
    // move has to stand between the two calls.
    updateOnLayer();
    moveBezierCurveBy(FLOAT_POINT(float(x_delta), float(y_delta)));
    updateOnLayer();
}

namespace {

// Factors below 2^-23 would flatten the curve: refused, nothing changes.
bool scalesAccepted(float x_scale, float y_scale, const char *where)
{
    // Written as a negated comparison so that NaN is refused too; zero and negative factors also
    // fail here.
    if (!(x_scale >= SCALE_FLOOR)) {
        reportError(ERR_X_SCALE, "x_scale <= 0", where);
        return false;
    }
    if (!(y_scale >= SCALE_FLOOR)) {
        reportError(ERR_Y_SCALE, "y_scale <= 0", where);
        return false;
    }
    return true;
}

} // namespace

void POLYCUR::scaleBezierCurve(float x_scale, float y_scale)
{
    CALL_GUARD guard;
    if (!scalesAccepted(x_scale, y_scale, W_POLYCUR_BEZIER_SCALE)) return;
    FLOAT_POINT c;
    // Without an origin the curve scales about the anchor that centroidAnchor finds; if it finds
    // none, nothing is scaled.
    if (!centroidAnchor(c, W_POLYCUR_BEZIER_SCALE)) return;
    _scale(x_scale, y_scale, c);
}

void POLYCUR::scaleBezierCurve(float x_scale, float y_scale, const LONG_POINT &origin)
{
    CALL_GUARD guard;
    if (!scalesAccepted(x_scale, y_scale, W_SCALE_ORIGIN)) return;
    _scale(x_scale, y_scale, floatPointOf(origin));
}

// These names only forward to the general routines. The forms with an origin convert it to
// floating point and call the underscore variants directly.
void POLYCUR::shearBezierCurve(float x_factor, float y_factor) { shear(x_factor, y_factor); }
void POLYCUR::shearBezierCurve(float x_factor, float y_factor, const LONG_POINT &origin)
{
    _shear(x_factor, y_factor, floatPointOf(origin));
}
void POLYCUR::rotateBezierCurve(float angle) { rotate(angle); }
void POLYCUR::rotateBezierCurve(float angle, const LONG_POINT &origin) { _rotate(angle, floatPointOf(origin)); }
void POLYCUR::flipBezierCurve(float angle) { flip(angle); }
void POLYCUR::flipBezierCurve(float angle, const LONG_POINT &origin) { _flip(angle, floatPointOf(origin)); }

// ---------------------------------------------------------------------------
// Point maps

void POLYCUR::mapControls(const float m[9])
{
    // Maps every stored control, whatever the curve mode or knot count; transformOtherPoints is
    // the stricter counterpart. The tag is cleared after the mapping, so controls end up with tag
    // 0.
    for (FLOAT_POINT_ARRAY *array : {inControls(), outControls()}) {
        if (array == nullptr) continue;
        for (int32_t i = 0; i < array->viewMemberCount(); ++i) {
            FLOAT_POINT p;
            matrixMapPoint(p, m, array->viewPoint(i));
            p.tag = 0;
            array->setPoint(i, p);
        }
    }
}

void POLYCUR::transformOtherPoints(const float m[9])
{
    // Outside explicit Bezier mode the controls are not the curve's.
    if (!viewCurveFlag() || inControls() == nullptr || outControls() == nullptr) return;
    const int32_t n = viewKnotCount();
    for (FLOAT_POINT_ARRAY *array : {inControls(), outControls()})
        for (int32_t i = 0; i < n && i < array->viewMemberCount(); ++i) {
            FLOAT_POINT p;
            matrixMapPoint(p, m, array->viewPoint(i));
            p.tag = 0;
            array->setPoint(i, p);
        }
}

void POLYCUR::transform()
{
    CALL_GUARD guard;
    // The controls are mapped with the matrix values as they stand before the base class runs its
    // own transform.
    mapControls(transformValues());
    ANALYTIC_SHAPE::transform();
}

void POLYCUR::bilinearPoint(Boolean mode, const float k[6], FLOAT_POINT &p)
{
    // Both inputs are copied first because p is overwritten in place and the second formula still
    // needs the old coordinates. In TRUE mode the new x depends on x alone and the new y on both;
    // FALSE mode swaps the roles.
    const float x = p.x, y = p.y;
    if (mode) {
        p.x = k[0] * x + k[1];
        p.y = x * (k[4] * y + k[5]) + k[2] * y + k[3];
    } else {
        p.y = k[0] * y + k[1];
        p.x = y * (k[4] * x + k[5]) + k[2] * x + k[3];
    }
}

void POLYCUR::bilinear(Boolean mode, float k[6])
{
    CALL_GUARD guard;
    if (!viewCurveFlag()) {
        ANALYTIC_SHAPE::bilinear(mode, k);
        return;
    }
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    if (knots == nullptr) return;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    for (FLOAT_POINT_ARRAY *array : {knots, in, out}) {
        if (array == nullptr) continue;
        for (int32_t i = 0; i < array->viewMemberCount(); ++i) {
            FLOAT_POINT p = array->viewPoint(i);
            bilinearPoint(mode, k, p);
            array->setPoint(i, p);
        }
    }
    // The map is not affine in general, so the box is computed anew from the moved points instead
    // of being mapped itself.
    compBBox();
}

void POLYCUR::bilinear(const LONG_POINT &c0, const LONG_POINT &c1, const LONG_POINT &c2, const LONG_POINT &c3)
{
    CALL_GUARD guard;
    if (!viewCurveFlag()) {
        ANALYTIC_SHAPE::bilinear(c0, c1, c2, c3);
        return;
    }
    FLOAT_BBOX b;
    viewBBox(b);
    updateOnLayer();
    if (errorPending()) return;
    // The corners are c0 top left, c1 top right, c2 bottom left and c3 bottom right. The vertical
    // case needs each upright side to stay upright, the horizontal case each level side to stay
    // level.
    const bool vertical = c0.x == c2.x && c1.x == c3.x && c2.y != c3.y;
    const bool horizontal = !vertical && c0.y == c1.y && c2.y == c3.y && c0.x != c2.x;
    if (!vertical && !horizontal) {
        if (SHAPE_HOST *host = currentShapeHost()) host->showMessage(INVALID_TRANSFORMATION_TEXT, -1, 0);
        reportError(ERR_SILENT_ABORT, "", W_POLYCUR_BEZIER_BILINEAR);
        NESTED_LEVEL redraw;
        // Repeats the layer update made before the corners were checked, here with the curve
        // unchanged.
        updateOnLayer();
        return;
    }
    const float top = b.top, left = b.left, right = b.right, bottom = b.bottom;
    // A box without width or height gives no map: it would divide by zero.
    if (b.isEmpty() || right == left || bottom == top) {
        reportError(ERR_NO_SIZE, "The shape has no width or height", W_POLYCUR_BEZIER_BILINEAR);
        NESTED_LEVEL redraw;
        updateOnLayer();
        return;
    }
    const FLOAT_POINT p0 = floatPointOf(c0), p1 = floatPointOf(c1), p2 = floatPointOf(c2), p3 = floatPointOf(c3);
    float k[6];
    if (vertical) {
        // Solves for the map that takes the box's corners to p0 to p3. For a box from 0 to 10 both
        // ways and targets (0,0), (20,0), (0,10), (20,30), t is 100, k[0] is 2, k[2] is 1, k[4] is
        // 0.2 and the rest are 0. The corner (10,10) then gives x = 20 and y = 10 * 2 + 10 = 30,
        // which is p3.
        const float t = (top - bottom) * (left - right);
        k[0] = (p3.x - p2.x) / (right - left);
        k[1] = (right * p2.x - left * p3.x) / (right - left);
        k[2] = (left * (p1.y - p3.y) + right * (p2.y - p0.y)) / t;
        k[3] = (right * (bottom * p0.y - top * p2.y) + left * (top * p3.y - bottom * p1.y)) / t;
        k[4] = (p0.y + p3.y - p1.y - p2.y) / t;
        k[5] = (top * (p2.y - p3.y) + bottom * (p1.y - p0.y)) / t;
    } else {
        // Here t has the opposite sign to the vertical case, and the numerators of k[2] to k[5]
        // are written to match; neither can be changed alone.
        const float t = (top - bottom) * (right - left);
        k[0] = (p2.y - p0.y) / (bottom - top);
        k[1] = (bottom * p0.y - top * p2.y) / (bottom - top);
        k[2] = (top * (p3.x - p2.x) + bottom * (p0.x - p1.x)) / t;
        k[3] = (top * (right * p2.x - left * p3.x) + bottom * (left * p1.x - right * p0.x)) / t;
        k[4] = (p1.x + p2.x - p0.x - p3.x) / t;
        k[5] = (right * (p0.x - p2.x) + left * (p3.x - p1.x)) / t;
    }
    bilinear(vertical ? TRUE : FALSE, k);
    updateOnLayer();
}

// The base class copies first, so the knot count used below is the one after that copy. Controls
// are copied only between two POLYCUR objects that both have them, and into the existing arrays.
void POLYCUR::copyKnotsFrom(ANALYTIC_SHAPE *other_shape)
{
    ANALYTIC_SHAPE::copyKnotsFrom(other_shape);
    POLYCUR *other = dynamic_cast<POLYCUR *>(other_shape);
    if (other == nullptr) return;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    FLOAT_POINT_ARRAY *oin = other->inControls(), *oout = other->outControls();
    if (in == nullptr || out == nullptr || oin == nullptr || oout == nullptr) return;
    // Never past either curve's arrays.
    const int32_t n = std::min({viewKnotCount(), in->viewMemberCount(), out->viewMemberCount(),
                                oin->viewMemberCount(), oout->viewMemberCount()});
    for (int32_t i = 0; i < n; ++i) {
        in->setPoint(i, oin->viewPoint(i));
        out->setPoint(i, oout->viewPoint(i));
    }
}
