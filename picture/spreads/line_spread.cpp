/*
 * Gives each pixel an index from 255 down to 0 along a baseline, a linear ramp between two lines
 * that cross the baseline's ends at right angles. The spread owns the baseline shape in reference
 * slot 1 and keeps its length in the body; the points on the two end lines are derived from it and
 * not stored in the body. Setting or transforming the baseline derives them again, and
 * _initForSpread turns them into the factors that the pixel walk reads, so it must run before
 * _computeCoeffsFor or _computeRunIndices. A walk works out full distances where firstPixel is set
 * and then adds a fixed increment per pixel.
 */
#include "picture/spreads/line_spread.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point_array.h"
#include "geometry/rectangle.h"
#include "geometry/analytic_shape.h"

namespace {

PERS_TYPE_REGISTRAR lineSpreadRegistrar(LINE_SPREAD_TYPE, buildPersObject<LINE_SPREAD>);

const char W_LINE_LOAD[] = "LINE_SPREAD::LINE_SPREAD( ImplConstr )";
const char W_LINE_SET[] = "LINE_SPREAD::setBaseline( const FLOAT_POINT& start_pt, const LONG_POINT& end_pt )";
const char W_LINE_DUPLICATE[] = "LINE_SPREAD::duplicate( SPREAD **dup_spread_ptr_ptr )";
const char W_LINE_INIT[] = "LINE_SPREAD::_initForSpread( int sc_fact )";

// Byte offsets into the body: a one-byte flag that setBaseline sets to 1, and the baseline's
// length as a float.
constexpr size_t LINE_FLAG = 60;
constexpr size_t LINE_LENGTH = 64;
constexpr float HALF_PI_F = 1.5707964f;
constexpr double LINE_PI = 3.141592653589793;

// The maker that duplicate hands to duplicateWith; it answers null when the object cannot be
// allocated.
SPREAD *makeLineSpread(int16_t source) { return new (std::nothrow) LINE_SPREAD(source, LINE_SPREAD::newArgs()); }

// A normal component this small is taken as zero, so that level and
// upright baselines give exactly upright and level end lines.
float snapped(float v) { return std::fabs(v) < 0.001f ? 0.0f : v; }

} // namespace

LINE_SPREAD::LINE_SPREAD(int16_t type_of_source, const ImplConstr &args) : SPREAD(type_of_source, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    putInt16(body, spread_body::COUNT, 2);
}

LINE_SPREAD::LINE_SPREAD(const ImplConstr &args) : SPREAD(args)
{
    CALL_GUARD guard;
    if (!setUpKind(LINE_SPREAD_TYPE, LINE_SPREAD_BODY, LINE_SPREAD_REF_SLOTS, W_LINE_LOAD)) return;
    PERS_OBJECT *slot = viewRef(1);
    // An empty slot passes, since a spread may have no baseline yet; an object of another kind, or
    // a length that is not finite, is refused as damage.
    if (!std::isfinite(getFloat(body, LINE_LENGTH)) ||
        (isPersObjectRef(slot) && dynamic_cast<ANALYTIC_SHAPE *>(slot) == nullptr)) {
        reportError(ERR_DAMAGED_OBJECT, "A line spread holds a baseline that is not a line", W_LINE_LOAD);
        return;
    }
    // A spread that comes from a file keeps the count stored there.
    if (file == nullptr) putInt16(body, spread_body::COUNT, 2);
}

LINE_SPREAD::~LINE_SPREAD()
{
    // While unloading, the shape is left alone. With fewer slots than a line spread has, there is
    // no slot 1 to read.
    if (isUnloading() || refCount < LINE_SPREAD_REF_SLOTS) return;
    PERS_OBJECT *shape = viewRef(1);
    setRef(1, nullptr);
    if (isPersObjectRef(shape)) {
        NESTED_LEVEL cleanup;
        delete shape;
    }
}

ANALYTIC_SHAPE *LINE_SPREAD::viewBaseline() const
{
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<ANALYTIC_SHAPE *>(slot) : nullptr;
}

// Both are needed: the shape alone does not count as a baseline while the flag is 0.
Boolean LINE_SPREAD::hasBaseline() const { return body[LINE_FLAG] != 0 && viewBaseline() != nullptr; }
float LINE_SPREAD::viewLength() const { return getFloat(body, LINE_LENGTH); }

// The slot, the flag and the geometry change only once the shape has taken both points. A shape
// made by this call is deleted when that fails, so the slot never receives one without vertices.
void LINE_SPREAD::setBaseline(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt)
{
    CALL_GUARD guard;
    if (!std::isfinite(start_pt.x) || !std::isfinite(start_pt.y) || !std::isfinite(end_pt.x) ||
        !std::isfinite(end_pt.y)) {
        reportInvalidInvocation(W_LINE_SET);
        return;
    }
    ANALYTIC_SHAPE *shape = viewBaseline();
    bool made_here = false;
    if (shape == nullptr) {
        shape = new (std::nothrow) STRAIGHT_LINE();
        if (shape == nullptr) {
            reportOutOfMemory(W_LINE_SET);
            return;
        }
        made_here = true;
    }
    if (!errorPending()) {
        const FLOAT_POINT ends[2] = {start_pt, end_pt};
        FLOAT_POINT_ARRAY array(ends, 2, FLOAT_POINT_ARRAY::newArgs());
        if (!errorPending()) shape->setVertices(FALSE, &array);
    }
    if (errorPending()) {
        if (made_here) {
            NESTED_LEVEL cleanup;
            delete shape;
        }
        return;
    }
    if (made_here) setRef(1, shape);
    body[LINE_FLAG] = 1;
    setGeometry(start_pt, end_pt);
}

// Derives the length and two points on each end line, 100 to either side of the baseline. The
// shape itself is not touched, so _copyTo can call this on its target.
void LINE_SPREAD::setGeometry(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt)
{
    FLOAT_POINT e = end_pt;
    FLOAT_POINT d = e - start_pt;
    // Coincident points have no direction and would make 255 / length a division by zero. The end
    // is moved one to the right, giving a level baseline of length 1.
    if (d.x == 0 && d.y == 0) {
        e = FLOAT_POINT(end_pt.x + 1, end_pt.y);
        d = e - start_pt;
    }
    const float len = float(std::sqrt(double(d.x) * double(d.x) + double(d.y) * double(d.y)));
    putFloat(body, LINE_LENGTH, len);
    const float theta = float(std::atan2(d.y, d.x)) + HALF_PI_F;
    // The normal is the direction turned by a quarter turn. A component snapped to zero also makes
    // d0.x and d1.x exactly zero for a level baseline, which is what lets _computeRunIndices reuse
    // a row.
    const FLOAT_POINT n(snapped(std::cos(theta)), snapped(std::sin(theta)));
    lastRow.valid = false;
    // For a baseline from (10, 0) to (20, 0), n is (0, 1): p0 is (10, 100), p1 is (10, -100), p2
    // is (20, 100) and p3 is (20, -100).
    p0 = start_pt + n * 100.0f;
    p1 = start_pt - n * 100.0f;
    p2 = e + n * 100.0f;
    p3 = e - n * 100.0f;
}

// Reads the two ends back from the shape and sets them again, which renews whatever is derived
// from them. False when there is no shape with two knots or an error is pending.
bool LINE_SPREAD::rebuild()
{
    ANALYTIC_SHAPE *shape = viewBaseline();
    if (shape == nullptr || shape->viewKnotCount() < 2) return false;
    const FLOAT_POINT a = shape->viewKnot(0), b = shape->viewKnot(1);
    setBaseline(a, b);
    return !errorPending();
}

void LINE_SPREAD::_initForSpread(int)
{
    CALL_GUARD guard;
    if (!hasBaseline() || !rebuild()) {
        if (!errorPending()) reportError(ERR_SPREAD_NO_BASELINE, "The line spread has no baseline.", W_LINE_INIT);
        return;
    }
    // Measured rather than taken as 200, because snapping a component leaves the normal slightly
    // off unit length.
    l0 = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y));
    l1 = std::sqrt((p3.x - p2.x) * (p3.x - p2.x) + (p3.y - p2.y) * (p3.y - p2.y));
    invL0 = 1.0f / l0;
    invL1 = 1.0f / l1;
    length = viewLength();
    scale255 = 255.0f / length;
    d0 = p1 - p0;
    d1 = p3 - p2;
    lastRow.valid = false;
}

// The index is 255 at and before the start line, falls linearly with the
// distance from the end line and is 0 at and beyond it.
void LINE_SPREAD::_computeCoeffsFor(int32_t x, int32_t y)
{
    // Signed distances to the two end lines, as cross products divided by the line's length. With
    // the baseline from (10, 0) to (20, 0), x = 12 gives -2 and 8. After the first pixel x and y
    // are not read, so calls must advance by pixelStep along one row. firstPixel is left for the
    // caller to clear.
    if (firstPixel) {
        const float fx = float(x), fy = float(y);
        distStart = ((fx - p0.x) * d0.y - (fy - p0.y) * d0.x) / l0;
        distEnd = ((fx - p2.x) * d1.y - (fy - p2.y) * d1.x) / l1;
        incStart = d0.y / l0 * float(pixelStep);
        incEnd = d1.y / l1 * float(pixelStep);
    } else {
        distStart += incStart;
        distEnd += incEnd;
    }
    rampIndex = indexAt(distStart, distEnd);
}

inline int32_t LINE_SPREAD::indexAt(float dist_start, float dist_end) const
{
    const float a = std::fabs(dist_start), b = std::fabs(dist_end);
    // The product in double: 255 / length held as a float lies just under
    // its value, so a pixel on the start line gets 254, not 255.
    double index = 0;
    // The sign is dropped, so the nearer line tells the side: a pixel further than the length from
    // the start line is past the end, one further than that from the end line is before the start.
    // With length 10, distances 2 and 8 give 8 * 25.5 = 204; 15 and 5 give 0; 5 and 15 give 255.
    if (a > b)
        index = a > length ? 0.0 : double(b) * double(scale255);
    else
        index = b > length ? 255.0 : double(b) * double(scale255);
    // The fraction is cut, not rounded: 25.5 becomes 25. The result stays within 0 to 255, so the
    // run can store it in a byte.
    return index >= 255.0 ? 255 : index > 0 ? int32_t(index) : 0;
}

// The walk of _computeCoeffsFor over a run, its distances kept in
// registers: the same sums in the same order, so the same indices.
bool LINE_SPREAD::_computeRunIndices(int32_t x, int32_t y, int32_t count, uint8_t *indices)
{
    // An empty run leaves the walk as it was, firstPixel included.
    if (count <= 0) return true;
    // The row's part of both distances is its y times an x component of
    // zero: the same sums whatever the row.
    const bool rowless = d0.x == 0.0f && d1.x == 0.0f;
    // Only a run that starts a walk may be reused, and only with the same start, count and step; a
    // continued run depends on the distances left before it.
    if (rowless && firstPixel && lastRow.valid && lastRow.x == x && lastRow.count == count &&
        lastRow.step == pixelStep) {
        std::memcpy(indices, lastRow.indices.data(), size_t(count));
        // The walk's state is restored along with the indices, so a run that follows continues as
        // if this one had been computed.
        distStart = lastRow.distStart;
        distEnd = lastRow.distEnd;
        incStart = d0.y / l0 * float(pixelStep);
        incEnd = d1.y / l1 * float(pixelStep);
        rampIndex = indices[count - 1];
        firstPixel = FALSE;
        return true;
    }
    const Boolean fresh = firstPixel;
    _computeCoeffsFor(x, y);
    indices[0] = uint8_t(rampIndex);
    float dist_start = distStart, dist_end = distEnd;
    const float inc_start = incStart, inc_end = incEnd;
    for (int32_t i = 1; i < count; ++i) {
        dist_start += inc_start;
        dist_end += inc_end;
        indices[i] = uint8_t(indexAt(dist_start, dist_end));
    }
    // The distances stay at the run's last pixel, so the next run adds one increment first and a
    // row split into several runs gets the same indices as a whole one.
    distStart = dist_start;
    distEnd = dist_end;
    rampIndex = indices[count - 1];
    firstPixel = FALSE;
    if (rowless && fresh) {
        // Marked invalid until all its fields are filled, so that an allocation failing in assign
        // leaves no half-changed row to be reused.
        lastRow.valid = false;
        lastRow.indices.assign(indices, indices + count);
        lastRow.x = x;
        lastRow.count = count;
        lastRow.step = pixelStep;
        lastRow.distStart = dist_start;
        lastRow.distEnd = dist_end;
        lastRow.valid = true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Copies

void LINE_SPREAD::duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateWith(makeLineSpread, dup_spread_ptr_ptr, mgr, is_new_ptr, W_LINE_DUPLICATE);
}

void LINE_SPREAD::_copyTo(SPREAD *target)
{
    CALL_GUARD guard;
    auto *line = dynamic_cast<LINE_SPREAD *>(target);
    // A target of another kind, a null one or the spread itself is passed over without an error.
    if (line == nullptr || line == this) return;
    SPREAD::_copyTo(target);
    // The target gets its own copy of the shape, since each spread deletes its baseline when
    // destroyed.
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        GEOM_COMP *copy = nullptr;
        shape->duplicate(&copy);
        if (errorPending()) return;
        auto *analytic = dynamic_cast<ANALYTIC_SHAPE *>(copy);
        // A null copy ends here too; deleting null does nothing.
        if (analytic == nullptr) {
            NESTED_LEVEL cleanup;
            delete copy;
            reportOutOfMemory(W_LINE_DUPLICATE);
            return;
        }
        PERS_OBJECT *old = line->viewRef(1);
        // The new shape takes the slot before the old one is deleted, so the slot does not point
        // to a deleted object.
        line->setRef(1, analytic);
        if (isPersObjectRef(old) && old != analytic) {
            NESTED_LEVEL cleanup;
            delete old;
        }
    }
    line->body[LINE_FLAG] = body[LINE_FLAG];
    putFloat(line->body, LINE_LENGTH, viewLength());
    // The end-line points are not in the body, so the target derives its own from the copied
    // shape.
    if (line->viewBaseline() != nullptr && line->viewBaseline()->viewKnotCount() >= 2)
        line->setGeometry(line->viewBaseline()->viewKnot(0), line->viewBaseline()->viewKnot(1));
}

// ---------------------------------------------------------------------------
// Transforms: the baseline's own, then the rebuild

void LINE_SPREAD::afterTransform()
{
    // After a failed transform the previous length and end lines are kept.
    if (!errorPending()) rebuild();
}

void LINE_SPREAD::moveBy(const FLOAT_POINT &delta)
{
    CALL_GUARD guard;
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        shape->moveBy(delta);
        afterTransform();
    }
}

void LINE_SPREAD::rotate(float angle, const FLOAT_POINT &centre)
{
    CALL_GUARD guard;
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        shape->rotate(angle, centre);
        afterTransform();
    }
}

void LINE_SPREAD::flip(float angle, const FLOAT_POINT &centre)
{
    CALL_GUARD guard;
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        shape->flip(angle, centre);
        afterTransform();
    }
}

void LINE_SPREAD::scale(float x_factor, float y_factor, const FLOAT_POINT &centre)
{
    CALL_GUARD guard;
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        shape->scale(x_factor, y_factor, centre);
        afterTransform();
    }
}

void LINE_SPREAD::shear(float x_factor, float y_factor, const FLOAT_POINT &centre, float *angle_ptr)
{
    CALL_GUARD guard;
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        shape->shear(x_factor, y_factor, centre);
        if (errorPending()) return;
        // The angle is read from the shape's transformed knots, so it does not depend on the
        // rebuild that follows.
        if (angle_ptr != nullptr) *angle_ptr = viewDirection();
        afterTransform();
    }
}

void LINE_SPREAD::bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d)
{
    CALL_GUARD guard;
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        shape->bilinear(a, b, c, d);
        afterTransform();
    }
}

void LINE_SPREAD::perspective(const float m[9], float *angle_ptr)
{
    CALL_GUARD guard;
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        shape->perspective(m);
        if (errorPending()) return;
        if (angle_ptr != nullptr) *angle_ptr = viewDirection();
        afterTransform();
    }
}

// The baseline's direction in radians, with y negated, cut to whole degrees within 0 to 359. From
// (0, 0) to (10, 5) the angle is about -26.57 degrees, cut to -26, raised to 334 and returned as
// about 5.83. Without two knots it is 0.
float LINE_SPREAD::viewDirection() const
{
    ANALYTIC_SHAPE *shape = viewBaseline();
    if (shape == nullptr || shape->viewKnotCount() < 2) return 0;
    const FLOAT_POINT a = shape->viewKnot(0), b = shape->viewKnot(1);
    const double radians = std::atan2(-(double(b.y) - a.y), double(b.x) - a.x);
    int32_t degrees = int32_t(radians * 180.0 / LINE_PI);
    if (degrees < 0) degrees += 360;
    return float(double(degrees) * LINE_PI / 180.0);
}

Boolean LINE_SPREAD::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    Boolean changed = FALSE;
    if (ANALYTIC_SHAPE *shape = viewBaseline()) {
        changed = shape->viewRecordedTransform(first, second, t);
        if (errorPending()) return FALSE;
        if (changed) rebuild();
        if (errorPending()) return FALSE;
    }
    // Called before the test below, so the base class's values are interpolated even when the
    // baseline has already changed.
    const Boolean values = SPREAD::interpolate(first, second, t);
    return (changed || values) && !errorPending() ? TRUE : FALSE;
}
