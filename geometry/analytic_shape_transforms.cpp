// Transforms of outline shapes: every transform keeps the stored 3 x 3
// transform (multiplied unless keep-transform), the knots (mapped unless
// keep-knots) and the record of the transform in step; moves are not
// recorded.  Also the bilinear envelope mappings, the in-between shape of
// two file versions and the rubber band by loops.
#include <cmath>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/float_guard.h"
#include "foundation/pers_object_file.h"
#include "geometry/analytic_shape.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"
#include "geometry/projective_matrix.h"
#include "geometry/shape_services.h"
#include "geometry/transform_object.h"

namespace {

// The W_ strings name the reporting call in error messages. Each spells out the full signature
// because scale and bilinear are overloaded and a bare name would not tell which form failed.
const char W_SCALE[] = "ANALYTIC_SHAPE::scale(float, float)";
const char W_SCALE_AT[] = "ANALYTIC_SHAPE::scale(float, float, const FLOAT_POINT&)";
const char W_BILINEAR[] =
    "ANALYTIC_SHAPE::bilinear( const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const LONG_POINT& )";
const char W_BAND[] = "ANALYTIC_SHAPE::loadRubberBand( POINT_ARRAY *, Boolean *, Boolean *, unsigned long&, "
                      "unsigned long * )";
constexpr int32_t INVALID_TRANSFORM_TEXT = 4029;

// Carries the tag over as well as the coordinates. A float holds whole numbers exactly only up to
// 2^24, so larger coordinates are rounded here.
FLOAT_POINT floatOf(const LONG_POINT &p)
{
    FLOAT_POINT out(float(p.x), float(p.y));
    out.tag = p.tag;
    return out;
}


// The y of the line through a and b at x (the line is not vertical).
float lineYAt(const LONG_POINT &a, const LONG_POINT &b, float x)
{
    // Equal x values would divide by zero, so the caller rules them out first. Example: a (0, 10),
    // b (100, 60) and x = 50 give slope 0.5 and y = 10 + 0.5 * 50 = 35.
    const float slope = float(b.y - a.y) / float(b.x - a.x);
    return float(a.y) + slope * (x - float(a.x));
}

// The x of the line through a and b at y (the line is not horizontal).
float lineXAt(const LONG_POINT &a, const LONG_POINT &b, float y)
{
    // A vertical line has no finite slope, so its x is returned directly. Otherwise the line
    // equation is solved for x: a (10, 0), b (30, 100) and y = 50 give slope 5 and x = 10 + 50 / 5
    // = 20.
    if (a.x == b.x) return float(a.x);
    const float slope = float(b.y - a.y) / float(b.x - a.x);
    return float(a.x) + (y - float(a.y)) / slope;
}

} // namespace

// ---------------------------------------------------------------------------
// Moves

void ANALYTIC_SHAPE::settleOnLayer()
{
    // A shape on no layer has nobody to tell. Callers use this in pairs, once before the points
    // change and once after, so that the layer is handed both the old and the new outline.
    if (rbandLayer == nullptr) return;
    setChanged(FALSE);
    rbandLayer->updateShape(this, TRUE);
}

// The bare move, without the layer calls that moveBy and moveTo put around it. The matrix is the
// identity with the shift in entries 2 and 5, the last column of the first two rows.
void ANALYTIC_SHAPE::_moveBy(const FLOAT_POINT &delta)
{
    CALL_GUARD guard;
    float m[9];
    matrixSetIdentity(m);
    m[2] = delta.x;
    m[5] = delta.y;
    if (!keepTransform) multiplyTransform(m);
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    // With keep-knots set only the stored transform has changed, so the box, the other points and
    // the interior copy must stay where they are too.
    if (keepKnots || knots == nullptr) return;
    const int32_t n = knots->viewMemberCount();
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT k = knots->viewPoint(i);
        knots->setPoint(i, FLOAT_POINT(k.x + delta.x, k.y + delta.y));
    }
    transformOtherPoints(m);
    // A move changes no size, so the stored box is shifted instead of being computed again from
    // the knots. The constructor takes its sides in the order top, left, right, bottom.
    FLOAT_BBOX box;
    viewBBox(box);
    storeBBox(FLOAT_BBOX(box.top + delta.y, box.left + delta.x, box.right + delta.x, box.bottom + delta.y));
    if (interiorCopy != nullptr) interiorCopy->moveBy(delta);
}

void ANALYTIC_SHAPE::_moveTo(const LONG_POINT &point)
{
    // Without knots there is no box corner to measure from. Otherwise the shift is the point minus
    // the box's top-left corner: left 10, top 20 and point (15, 5) give the shift (5, -15).
    if (viewKnotCount() == 0) return;
    FLOAT_BBOX box;
    viewBBox(box);
    _moveBy(FLOAT_POINT(float(point.x) - box.left, float(point.y) - box.top));
}

// The move protocol: the layer hears of the shape before and after.
#define MOVE_PROTOCOL(body_statement)                                                                                \
    do {                                                                                                             \
        CALL_GUARD guard;                                                                                            \
        if (viewKnotArray() == nullptr) return;                                                                      \
        settleOnLayer();                                                                                             \
        if (errorPending()) return;                                                                                  \
        body_statement;                                                                                              \
        if (errorPending()) return;                                                                                  \
        settleOnLayer();                                                                                             \
    } while (0)

// A polycurve with its curve flag set goes through its own Bezier move; other shapes take _moveBy.
// The returns inside the macro leave this method, so an error in the first layer update prevents
// the move and an error in the move prevents the second update.
void ANALYTIC_SHAPE::moveBy(const FLOAT_POINT &delta)
{
    MOVE_PROTOCOL(if (viewType() == SHAPE_CODE_POLYCUR && viewCurveFlag()) moveBezierCurveBy(delta);
                  else _moveBy(delta));
}

void ANALYTIC_SHAPE::moveBy(const LONG_POINT &delta) { moveBy(floatOf(delta)); }

void ANALYTIC_SHAPE::moveBy(int32_t delta_x, int32_t delta_y)
{
    MOVE_PROTOCOL(if (viewType() == SHAPE_CODE_POLYCUR && viewCurveFlag()) moveBezierCurveBy(delta_x, delta_y);
                  else _moveBy(FLOAT_POINT(float(delta_x), float(delta_y))));
}

void ANALYTIC_SHAPE::moveTo(const LONG_POINT &point) { MOVE_PROTOCOL(_moveTo(point)); }

void ANALYTIC_SHAPE::moveTo(int32_t new_x, int32_t new_y) { moveTo(LONG_POINT(new_x, new_y)); }

#undef MOVE_PROTOCOL

// ---------------------------------------------------------------------------
// Scale, rotate, shear, flip

void ANALYTIC_SHAPE::transformStep(const float m[9])
{
    // Common step of scale, rotate, shear and flip. The matrix product comes first, and if it
    // fails the knots are not touched. Callers must test errorPending() afterwards, since nothing
    // is returned.
    if (!keepTransform) {
        multiplyTransform(m);
        if (errorPending()) return;
    }
    if (!keepKnots) transformKnots(m);
}

// Expects factors already checked by the public scale calls. The offsets make the anchor a fixed
// point: with sx = 2 and c.x = 10, m[2] is -10, so x = 10 stays at 10 and x = 15 goes to 20.
void ANALYTIC_SHAPE::_scale(float sx, float sy, const FLOAT_POINT &c)
{
    CALL_GUARD guard;
    float m[9];
    matrixSetIdentity(m);
    m[0] = sx;
    m[4] = sy;
    m[2] = c.x - c.x * sx;
    m[5] = c.y - c.y * sy;
    transformStep(m);
    if (errorPending()) return;
    // The record is written last, after the error test, so a scale that was refused leaves no
    // entry in it. The other steps below follow the same order.
    recordScaleObj(sx, sy);
}

// The angle is in radians. The offsets cancel the rotation at the centre: for a quarter turn about
// (10, 0), c = 0 and s = 1 give m[2] = 10 and m[5] = -10, so (20, 0) goes to (10, 10).
void ANALYTIC_SHAPE::_rotate(float a, const FLOAT_POINT &ctr)
{
    CALL_GUARD guard;
    float m[9];
    matrixSetIdentity(m);
    const float c = std::cos(a), s = std::sin(a);
    m[0] = c;
    m[1] = -s;
    m[3] = s;
    m[4] = c;
    m[2] = (1.0f - c) * ctr.x + s * ctr.y;
    m[5] = (1.0f - c) * ctr.y - s * ctr.x;
    transformStep(m);
    if (errorPending()) return;
    recordRotateObj(a);
}

void ANALYTIC_SHAPE::_shear(float shx, float shy, const FLOAT_POINT &c)
{
    CALL_GUARD guard;
    // Two zero factors are the identity, so neither the transform nor the record is touched.
    if (shx == 0.0f && shy == 0.0f) return;
    float m[9];
    matrixSetIdentity(m);
    // Each factor shifts one axis in proportion to the distance from the anchor on the other: shx
    // = 0.5 and c.y = 10 move a knot at y = 30 right by 10. With both factors set, each works on
    // the original coordinates, which differs from one shear after the other.
    if (shx != 0.0f) {
        m[1] = shx;
        m[2] = -shx * c.y;
    }
    if (shy != 0.0f) {
        m[3] = shy;
        m[5] = -shy * c.x;
    }
    transformStep(m);
    if (errorPending()) return;
    recordShearObj(shx, shy);
}

void ANALYTIC_SHAPE::_flip(float a, const FLOAT_POINT &ctr)
{
    CALL_GUARD guard;
    // The line at angle a through the centre.  cos 2b and sin 2b repeat
    // every pi, so no reduction of the angle is needed: a and a - 2 pi
    // reflect in the same line.
    const double b = double(a);
    // A reflection in a line at angle b has the matrix (cos 2b, sin 2b; sin 2b, -cos 2b), and the
    // offsets keep the centre in place. Example: b = 0 and ctr.y = 10 give m[5] = 20, so y = 15
    // goes to -15 + 20 = 5.
    const float c = float(std::cos(2.0 * b)), s = float(std::sin(2.0 * b));
    float m[9];
    matrixSetIdentity(m);
    m[0] = c;
    m[1] = s;
    m[3] = s;
    m[4] = -c;
    m[2] = ctr.x - (s * ctr.y + c * ctr.x);
    m[5] = ctr.y - s * ctr.x + c * ctr.y;
    transformStep(m);
    if (errorPending()) return;
    recordFlipObj(a);
}

namespace {

bool factorsFit(float sx, float sy, const char *where)
{
    // Written as a negated comparison so that a NaN factor is refused as well; sx <= 0 would let
    // it through. The x factor is tested first, so when both are bad only the x error is reported.
    if (!(sx > 0.0f)) {
        reportError(ERR_X_SCALE, "x_scale <= 0", where);
        return false;
    }
    if (!(sy > 0.0f)) {
        reportError(ERR_Y_SCALE, "y_scale <= 0", where);
        return false;
    }
    return true;
}

} // namespace

void ANALYTIC_SHAPE::scale(float sx, float sy, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    // This is where bad factors are stopped, because _scale itself does not test them. The
    // integer-point form passes through here too.
    if (!factorsFit(sx, sy, W_SCALE_AT)) return;
    _scale(sx, sy, anchor);
}

void ANALYTIC_SHAPE::scale(float sx, float sy, const LONG_POINT &anchor) { scale(sx, sy, floatOf(anchor)); }

void ANALYTIC_SHAPE::scale(float sx, float sy)
{
    CALL_GUARD guard;
    if (!factorsFit(sx, sy, W_SCALE)) return;
    // Without an anchor the shape scales about its centroid. If none can be found the call ends
    // here, before the transform or the record changes.
    FLOAT_POINT c;
    if (!centroidAnchor(c, W_SCALE)) return;
    _scale(sx, sy, c);
}

void ANALYTIC_SHAPE::shear(float shx, float shy, const FLOAT_POINT &anchor) { _shear(shx, shy, anchor); }

void ANALYTIC_SHAPE::shear(float shx, float shy, const LONG_POINT &anchor) { shear(shx, shy, floatOf(anchor)); }

void ANALYTIC_SHAPE::shear(float shx, float shy)
{
    CALL_GUARD guard;
    FLOAT_POINT c;
    if (!centroidAnchor(c, "ANALYTIC_SHAPE::shear(float, float)")) return;
    _shear(shx, shy, c);
}

void ANALYTIC_SHAPE::rotate(float a, const FLOAT_POINT &anchor) { _rotate(a, anchor); }

void ANALYTIC_SHAPE::rotate(float a, const LONG_POINT &anchor) { rotate(a, floatOf(anchor)); }

// Takes the step as a member pointer, which lets rotate and flip share the centroid lookup. The
// name passed in is that of the public call, so an error points to what the caller used.
void ANALYTIC_SHAPE::aboutCentroid(void (ANALYTIC_SHAPE::*step)(float, const FLOAT_POINT &), float angle,
                                   const char *where)
{
    CALL_GUARD guard;
    FLOAT_POINT c;
    if (!centroidAnchor(c, where)) return;
    (this->*step)(angle, c);
}

void ANALYTIC_SHAPE::rotate(float a) { aboutCentroid(&ANALYTIC_SHAPE::_rotate, a, "ANALYTIC_SHAPE::rotate(float)"); }

void ANALYTIC_SHAPE::flip(float a, const FLOAT_POINT &anchor) { _flip(a, anchor); }

void ANALYTIC_SHAPE::flip(float a, const LONG_POINT &anchor) { flip(a, floatOf(anchor)); }

void ANALYTIC_SHAPE::flip(float a) { aboutCentroid(&ANALYTIC_SHAPE::_flip, a, "ANALYTIC_SHAPE::flip(float)"); }

// ---------------------------------------------------------------------------
// Mapping the knots

// Every knot's image is computed before any is stored: a map that sends a
// knot to infinity (w = 0) or to no number is refused and the shape stays.
void ANALYTIC_SHAPE::transformKnots(const float m[9])
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    if (knots == nullptr) return;
    const int32_t n = knots->viewMemberCount();
    // Images are collected in a separate buffer because a refusal may come at the last knot, when
    // the earlier ones would already have been overwritten.
    std::vector<FLOAT_POINT> mapped(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (!matrixMapPointChecked(mapped[size_t(i)], m, knots->viewPoint(i))) {
            reportError(ERR_KNOT_AT_INFINITY, "The transform sends a knot to infinity",
                        "ANALYTIC_SHAPE::transformKnots( const float[3][3] )");
            return;
        }
    }
    // The layer must see the shape while it still has its old knots. If that update fails, the
    // computed images are dropped and no knot is changed.
    settleOnLayer();
    if (errorPending()) return;
    for (int32_t i = 0; i < n; ++i) knots->setPoint(i, mapped[size_t(i)]);
    transformOtherPoints(m);
    // The box is rebuilt before the layer hears of the shape again, so that its box and knots
    // agree at that moment.
    compBBox();
    settleOnLayer();
}

void ANALYTIC_SHAPE::transform()
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    if (knots == nullptr) return;
    // Applies the stored transform to the knots and leaves that transform as it is. A second call
    // would therefore map the already mapped knots once more. The layer is not told.
    const float *m = transformValues();
    const int32_t n = knots->viewMemberCount();
    for (int32_t i = 0; i < n; ++i) {
        FLOAT_POINT out;
        matrixMapPoint(out, m, knots->viewPoint(i));
        knots->setPoint(i, out);
    }
    compBBox();
}

void ANALYTIC_SHAPE::perspective(const float m[9], const FLOAT_POINT *corners, const FLOAT_BBOX *ref_box)
{
    CALL_GUARD guard;
    if (viewKnotCount() == 0) {
        reportError(ERR_NO_KNOTS, "The shape has no knots", "ANALYTIC_SHAPE::perspective( float[3][3], ... )");
        return;
    }
    if (!keepTransform) {
        multiplyTransform(m);
        if (errorPending()) return;
    }
    // The record describes a perspective by its corners, so a call without corners records
    // nothing. A missing reference box is recorded as a default one.
    if (corners != nullptr) {
        recordPerspectiveObj(corners, ref_box != nullptr ? *ref_box : FLOAT_BBOX());
        if (errorPending()) return;
    }
    if (!keepKnots) transformKnots(m);
}

void ANALYTIC_SHAPE::_calPerspectiveBBox(const float m[9], FLOAT_BBOX &box)
{
    // Finds the box that the knots would have under the matrix, without changing the shape. With
    // no knots the loop adds nothing to the default box.
    box = FLOAT_BBOX();
    const int32_t n = viewKnotCount();
    for (int32_t i = 0; i < n; ++i) {
        FLOAT_POINT p;
        extendBox(box, matrixMapPoint(p, m, viewKnot(i)));
    }
    widenFlatBox(box, n);
}

// ---------------------------------------------------------------------------
// Bilinear mappings

void ANALYTIC_SHAPE::bilinear(Boolean flag, float c[6])
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    if (knots == nullptr) return;
    const int32_t n = knots->viewMemberCount();
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT k = knots->viewPoint(i);
        // Starting from a copy keeps the knot's other data, and both formulas read k, so the order
        // of the two assignments does not matter.
        FLOAT_POINT out = k;
        // The flag chooses the axis that is mapped linearly on its own; the other gets the mixed x
        // * y term. With c = {1, 0, 1, 0, 0.01, 0} the knot (50, 20) goes to (50, 30) when the
        // flag is set and to (60, 20) when it is not.
        if (flag) {
            out.x = c[0] * k.x + c[1];
            out.y = c[4] * k.x * k.y + c[5] * k.x + c[2] * k.y + c[3];
        } else {
            out.y = c[0] * k.y + c[1];
            out.x = c[4] * k.x * k.y + c[5] * k.y + c[2] * k.x + c[3];
        }
        knots->setPoint(i, out);
    }
    compBBox();
}

// Moves the box's top-left corner to the point, then maps every knot with
// the stored box as it is after the move.
template <class MAP>
void ANALYTIC_SHAPE::spreadKnots(const LONG_POINT &corner, MAP map)
{
    moveTo(corner);
    if (errorPending()) return;
    // The box is read once, before the loop, so that every knot is spread against the same extent
    // even though the knots change one by one.
    FLOAT_BBOX f;
    viewBBox(f);
    if (f.isEmpty()) return;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const int32_t n = knots != nullptr ? knots->viewMemberCount() : 0;
    for (int32_t i = 0; i < n; ++i) {
        FLOAT_POINT k = knots->viewPoint(i);
        map(k, f);
        knots->setPoint(i, k);
    }
    compBBox();
}

void ANALYTIC_SHAPE::bilinear(const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3, const LONG_POINT &p4)
{
    CALL_GUARD guard;
    BBOX b;
    viewBBox(b);
    // p1 and p2 are the ends of the top edge, p3 and p4 those of the bottom edge, both from left
    // to right. Sizes count both end pixels: x from 0 to 99 is a width of 100.
    const int32_t wt = p2.x - p1.x + 1, wb = p4.x - p3.x + 1;
    const int32_t hl = p3.y - p1.y + 1, hr = p4.y - p2.y + 1;
    // Accepts only envelopes where exactly one pair of sizes is equal: widths 100 and 100 with
    // heights 50 and 80 are vertical. A plain rectangle is refused. The tests for more than 1 also
    // keep the edge lines from dividing by zero in lineYAt and lineXAt.
    const bool vertical = wt == wb && hl != hr && wt > 1;
    const bool horizontal = !vertical && hl == hr && wt != wb && hl > 1;
    if (!vertical && !horizontal) {
        if (SHAPE_HOST *host = currentShapeHost()) host->showMessage(INVALID_TRANSFORM_TEXT, -1, 0);
        reportError(ERR_SILENT_ABORT, "", W_BILINEAR);
        return;
    }
    const int32_t bw = b.isEmpty() ? 0 : b.right - b.left + 1;
    const int32_t bh = b.isEmpty() ? 0 : b.bottom - b.top + 1;
    // The envelope spreads the knots over the box's size; a shape of no
    // width or height has nothing to spread and would divide by zero.
    if ((vertical && (bw == 0 || b.bottom == b.top)) || (horizontal && (bh == 0 || b.right == b.left))) {
        reportError(ERR_NO_SIZE, "The shape has no width or height", W_BILINEAR);
        return;
    }
    SHAPE_BAND_LAYER *layer = rbandLayer;
    if (layer != nullptr) {
        layer->updateShape(this, TRUE);
        if (errorPending()) return;
    }
    // With no layer set, the scale and move below cannot report their intermediate shapes, so the
    // layer hears only of the start and the end. There must be no return before the pointer is put
    // back.
    rbandLayer = nullptr;
    if (vertical) {
        // First brings the box to the envelope's width: 50 wide in an envelope of 100 gives a
        // factor of 2. The scale is about the centroid, so the position is settled later by the
        // move in spreadKnots.
        if (wt != bw) scale(float(wt) / float(bw), 1.0f);
        if (!errorPending() && hl != hr && p1.y != p2.y && p3.y != p4.y) {
            // The box's corner goes to the top of the taller side: p1.y when the left side is
            // taller, otherwise p2.y.
            LONG_POINT corner(p1.x, hr < hl ? p1.y : p2.y);
            corner.tag = p1.tag;
            // Keeps the knot's relative height in the box and spreads it between the two edges at
            // its x. With top 0, h = 80, yt = 10 and yb = 49, a knot at y = 40 goes to 40 / 80 *
            // 40 + 10 = 30.
            spreadKnots(corner, [&](FLOAT_POINT &k, const FLOAT_BBOX &f) {
                const float h = f.bottom - f.top;
                const float yt = float(truncToInt32(lineYAt(p1, p2, k.x)));
                const float yb = float(truncToInt32(lineYAt(p3, p4, k.x)));
                if (h != 0.0f) k.y = ((yb - yt + 1.0f) / h) * (k.y - f.top) + yt;
            });
        }
    } else {
        if (hl != bh) scale(1.0f, float(hl) / float(bh));
        if (!errorPending() && wt != wb) {
            // The same with the axes exchanged: the corner takes its x from the wider of the top
            // and bottom edges, and its y is p1.y in both cases.
            LONG_POINT corner = wb < wt ? p1 : LONG_POINT(p3.x, p1.y);
            if (wb >= wt) corner.tag = p1.tag;
            spreadKnots(corner, [&](FLOAT_POINT &k, const FLOAT_BBOX &f) {
                const float w = f.right - f.left;
                // Adding a half before truncating rounds a positive edge position to the nearest
                // pixel: 12.6 becomes 13.
                const float xl = float(truncToInt32(lineXAt(p1, p3, k.y) + 0.5f));
                const float xr = float(truncToInt32(lineXAt(p2, p4, k.y) + 0.5f));
                if (w != 0.0f) k.x = (k.x - f.left) * ((xr - xl + 1.0f) / w) + xl;
            });
        }
    }
    // Put back after a failure too, or the shape would lose its layer for good.
    rbandLayer = layer;
    if (!errorPending() && layer != nullptr) layer->updateShape(this, TRUE);
}

// ---------------------------------------------------------------------------
// In-between shapes

Boolean ANALYTIC_SHAPE::viewRecordedTransform(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t)
{
    CALL_GUARD guard;
    shapeBeachBall();
    const int32_t id = objectId;
    // The shape is rebuilt from two versions of the same object, so its id must be present in both
    // files. FALSE tells the caller that no in-between shape was made.
    if (id < 0 || viewKnotCount() == 0 || !file_a->isObjectPresent(id) || !file_b->isObjectPresent(id)) return FALSE;
    if (errorPending()) return FALSE;
    PERS_OBJECT *object_a = nullptr, *object_b = nullptr;
    file_a->viewObject(id, &object_a);
    if (errorPending()) return FALSE;
    file_b->viewObject(id, &object_b);
    if (errorPending()) return FALSE;
    ANALYTIC_SHAPE *a = dynamic_cast<ANALYTIC_SHAPE *>(object_a);
    ANALYTIC_SHAPE *b = dynamic_cast<ANALYTIC_SHAPE *>(object_b);
    // Only a's knot count is compared, because a's knots are the ones copied below; b supplies its
    // centroid and its transform record.
    if (a == nullptr || b == nullptr || a->viewKnotCount() != viewKnotCount()) return FALSE;

    FLOAT_BBOX box_a, box_b;
    a->viewBBox(box_a);
    b->viewBBox(box_b);
    // Same transform and same box mean that nothing happened between the versions. Two empty boxes
    // count as equal whatever their sides hold.
    if (matrixIsEqual(a->transformValues(), b->transformValues()) &&
        (box_a == box_b || (box_a.isEmpty() && box_b.isEmpty()))) {
        resetTransform();
        return FALSE;
    }
    FLOAT_POINT ca, cb;
    if (!a->centroidAnchor(ca, "ANALYTIC_SHAPE::viewRecordedTransform( )") ||
        !b->centroidAnchor(cb, "ANALYTIC_SHAPE::viewRecordedTransform( )"))
        return FALSE;
    // The centroid travels on a straight line: t = 0 gives a's, t = 1 gives b's, and x values 10
    // and 30 with t = 0.25 give 15.
    const FLOAT_POINT target(ca.x + t * (cb.x - ca.x), ca.y + t * (cb.y - ca.y));
    if (file == nullptr || !file->isObjectPresent(id)) return FALSE;

    // Starts again from a's knots, so that the composed change is not applied on top of an earlier
    // in-between shape.
    copyKnotsFrom(a);
    float m[9];
    _composeTransformChange(&t, a->viewTransformObjectList(), b->viewTransformObjectList(), m);
    if (errorPending()) return FALSE;
    // Switched off for the moment so that the closing move also enters the stored transform. The
    // caller's setting is restored below on success and on failure, so no return may be added in
    // between.
    const Boolean keep = keepTransform;
    keepTransform = FALSE;
    resetTransform();
    multiplyTransform(m);
    if (!errorPending()) transformKnots(m);
    FLOAT_POINT now;
    // The composed change comes from the records, which hold no moves, so the shape is brought to
    // its interpolated place by moving its centroid onto the target.
    if (!errorPending() && centroidAnchor(now, "ANALYTIC_SHAPE::viewRecordedTransform( )"))
        moveBy(FLOAT_POINT(target.x - now.x, target.y - now.y));
    keepTransform = keep;
    return errorPending() ? FALSE : TRUE;
}

// ---------------------------------------------------------------------------
// The rubber band by loops

void ANALYTIC_SHAPE::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr,
                                    uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    *is_interconnected_ptr = FALSE;
    points->empty();
    // Frees the counts kept from the previous call, so callers must not hold on to them across
    // calls.
    delete[] loopCounts;
    loopCounts = nullptr;

    SHAPE_LOOPS_MAKER maker = currentShapeLoopsMaker();
    // Only a settled, closed shape without a plain band is loaded by loops, and only when a loops
    // maker is installed. All others are loaded as a single loop further down.
    if (settled && isClosed() && !plainBand && maker != nullptr) {
        *is_interconnected_ptr = TRUE;
        // The loop list is built on first need and reused by later calls until dropLoopCache
        // discards it.
        if (loopCache == nullptr) {
            loopCache = maker();
            if (loopCache == nullptr) {
                reportOutOfMemory(W_BAND);
                return;
            }
            loadLoopList(loopCache);
        }
        if (!errorPending()) {
            // At least one count is allocated, even when the list reports no loops.
            loopCacheCount = std::max<int32_t>(1, loopCache->viewLoopCount());
            uint32_t *counts = renewLoopCounts(loopCacheCount, W_BAND);
            if (counts != nullptr)
                loopCache->loadRubberBand(points, rbandScale, windows[RBAND_WINDOW], counts, num_loops,
                                          is_complete_ptr);
            if (!errorPending()) *num_pts_in_loop_ptr = counts;
        }
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            // A cache that failed while being filled or read is not kept, so the next call builds
            // it afresh.
            dropLoopCache();
            loopCacheCount = 1;
            delete[] loopCounts;
            loopCounts = nullptr;
        }
        return;
    }

    dropLoopCache();
    int32_t count = 0;
    // A settled shape outside the band window skips the loading and reports one loop of 0 points.
    // A shape that is not settled is loaded without the window test.
    if (settled) {
        if (bandWindowMeetsBox()) {
            loadRubberBand(points, is_interconnected_ptr, is_complete_ptr);
            count = points->viewUsedCount();
        }
    } else {
        loadRubberBand(points, is_interconnected_ptr, is_complete_ptr);
        count = points->viewUsedCount();
    }
    if (errorPending()) return;
    uint32_t *counts = renewLoopCounts(1, W_BAND);
    if (counts == nullptr) return;
    counts[0] = uint32_t(count);
    num_loops = 1;
    *num_pts_in_loop_ptr = counts;
}

// The single-loop path above calls this form, so a shape type that can take that path needs its
// own version; this one loads nothing and reports the call.
void ANALYTIC_SHAPE::loadRubberBand(POINT_ARRAY *, Boolean *, Boolean *)
{
    reportInvalidInvocation("ANALYTIC_SHAPE::loadRubberBand( POINT_ARRAY *, Boolean *, Boolean * )");
}
