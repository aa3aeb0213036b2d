/*
 * Blends up to four values across the plane by distance and scales mask bytes by the result. The
 * points live in the record's body: viewPoint and setPoint read and write them there, and
 * pointCount bounds the loops over the points in use. For a pixel, _computeCoeffsFor leaves the
 * weights in coeffs, and applySpreadOnMask sums them with the stored values. Scale, shear,
 * rotation, flip and perspective each end in mapPoints, while moveBy and bilinear rewrite the
 * points themselves.
 */
#include "picture/spreads/point_spread.h"

#include <cmath>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR pointSpreadRegistrar(POINT_SPREAD_TYPE, buildPersObject<POINT_SPREAD>);

const char W_POINT_LOAD[] = "POINT_SPREAD::POINT_SPREAD( ImplConstr )";
const char W_POINT_DUPLICATE[] = "POINT_SPREAD::duplicate( SPREAD **dup_spread_ptr_ptr )";

constexpr size_t POINTS_AT = 60;
constexpr double POINT_PI_D = 3.141592653589793;
constexpr float POINT_PI_F = 3.1415927f;

SPREAD *makePointSpread(int16_t source) { return new (std::nothrow) POINT_SPREAD(source, POINT_SPREAD::newArgs()); }

// Points are 12 bytes apart, so point 3 starts at 60 + 36 = 96 and ends at 108, the body size. The
// index is not checked here or in viewPoint and setPoint, so callers must keep it within 0 to 3.
size_t pointAt(int32_t j) { return POINTS_AT + 12 * size_t(j); }

} // namespace

POINT_SPREAD::POINT_SPREAD(int16_t type_of_source, const ImplConstr &args) : SPREAD(type_of_source, args) {}

POINT_SPREAD::POINT_SPREAD(const ImplConstr &args) : SPREAD(args)
{
    CALL_GUARD guard;
    if (!setUpKind(POINT_SPREAD_TYPE, POINT_SPREAD_BODY, 0, W_POINT_LOAD)) return;
    // All four slots are tested, not just those the count covers, so a bad value in an unused slot
    // refuses the record too. Infinities fail as well as NaN.
    for (int32_t j = 0; j < SPREAD_MAX_VALUES; ++j) {
        const FLOAT_POINT p = viewPoint(j);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            reportError(ERR_DAMAGED_OBJECT, "A point spread holds a point that is not a number", W_POINT_LOAD);
            return;
        }
    }
}

FLOAT_POINT POINT_SPREAD::viewPoint(int32_t j) const
{
    FLOAT_POINT p(getFloat(body, pointAt(j) + 4), getFloat(body, pointAt(j) + 8));
    p.tag = getInt16(body, pointAt(j));
    return p;
}

void POINT_SPREAD::setPoint(int32_t j, const FLOAT_POINT &point)
{
    putInt16(body, pointAt(j), point.tag);
    // The reserved bytes are cleared on every write so that no stale bytes stay in the record.
    putInt16(body, pointAt(j) + 2, 0);
    putFloat(body, pointAt(j) + 4, point.x);
    putFloat(body, pointAt(j) + 8, point.y);
}

void POINT_SPREAD::setPoints(const FLOAT_POINT *points, int32_t count)
{
    CALL_GUARD guard;
    // A count of 0 is accepted even with a null pointer and leaves the spread without points.
    // Slots from count upward keep their old bytes.
    if (count < 0 || count > SPREAD_MAX_VALUES || (count > 0 && points == nullptr)) {
        reportInvalidInvocation("POINT_SPREAD::setPoints( const FLOAT_POINT *, long )");
        return;
    }
    for (int32_t j = 0; j < count; ++j) setPoint(j, points[j]);
    putInt16(body, spread_body::COUNT, int16_t(count));
}

int32_t POINT_SPREAD::pointCount() const
{
    // The stored count is clamped because callers use it to bound arrays and slots of
    // SPREAD_MAX_VALUES entries.
    const int32_t n = viewValueCount();
    return n < 0 ? 0 : n > SPREAD_MAX_VALUES ? SPREAD_MAX_VALUES : n;
}

// Weight i is the product of the distances to every other point; the
// weights are normalised by their total, which is taken as 1 when below 1.
void POINT_SPREAD::_computeCoeffsFor(int32_t x, int32_t y)
{
    const int32_t n = pointCount();
    float weights[SPREAD_MAX_VALUES] = {0, 0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
        // Starting at 1 gives a lone point full weight, so its value holds everywhere. With points
        // at (0,0) and (10,0), pixel (3,0) gets weights 7 and 3, total 10, and coefficients 0.7
        // and 0.3.
        float w = 1.0f;
        for (int32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const FLOAT_POINT p = viewPoint(j);
            const long double dy = (long double)y - p.y, dx = (long double)x - p.x;
            w *= float(std::sqrt(dy * dy + dx * dx));
        }
        weights[i] = w;
    }
    float total = 0;
    for (int32_t i = 0; i < n; ++i) total += weights[i];
    // A pixel lying on two coinciding points has only zero weights; the floor avoids dividing by
    // zero. The negated test catches a NaN total too.
    if (!(total >= 1.0f)) total = 1.0f;
    for (int32_t i = 0; i < SPREAD_MAX_VALUES; ++i) coeffs[i] = i < n ? weights[i] / total : 0.0f;
}

void POINT_SPREAD::applySpreadOnMask(void *, unsigned char *mask, const BBOX &area, const int32_t *step_ptr)
{
    CALL_GUARD guard;
    // A null or non-positive step counts as 1, which keeps the divisions below valid.
    pixelStep = step_ptr != nullptr && *step_ptr > 0 ? *step_ptr : 1;
    if (mask == nullptr || area.right < area.left || area.bottom < area.top) return;
    // Both box edges are inclusive: left 0, right 9 and step 4 give (9 + 4) / 4 = 3 columns, at x
    // = 0, 4 and 8. The mask holds one byte per sampled pixel, and its rows follow each other
    // without padding.
    const int64_t columns = (int64_t(area.right) - area.left + pixelStep) / pixelStep;
    const int64_t rows = (int64_t(area.bottom) - area.top + pixelStep) / pixelStep;
    const int32_t n = pointCount();
    for (int64_t r = 0; r < rows; ++r) {
        unsigned char *line = mask + r * columns;
        for (int64_t c = 0; c < columns; ++c) {
            // A zero byte stays zero under any blend, so the costly weights are skipped.
            if (line[c] == 0) continue;
            _computeCoeffsFor(int32_t(area.left + c * pixelStep), int32_t(area.top + r * pixelStep));
            long double sum = 0;
            for (int32_t j = 0; j < n; ++j) sum += coeffs[j] * viewValue(j, 0);
            const long double v255 = sum * 255;
            // The range is settled before the conversion to an integer, and the negated test sends
            // NaN to 0. A blend of 0.5 gives 127, which turns a mask byte of 200 into 127 * 200 /
            // 255 = 99.
            const int32_t v = !(v255 > 0) ? 0 : v255 >= 255 ? 255 : int32_t(v255);
            line[c] = uint8_t(v * line[c] / 255);
        }
    }
}

void POINT_SPREAD::duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateWith(makePointSpread, dup_spread_ptr_ptr, mgr, is_new_ptr, W_POINT_DUPLICATE);
}

void POINT_SPREAD::_copyTo(SPREAD *target)
{
    auto *point = dynamic_cast<POINT_SPREAD *>(target);
    if (point == nullptr || point == this) return;
    SPREAD::_copyTo(target);
    // Every slot is copied with its tag, including those beyond the count.
    for (int32_t j = 0; j < SPREAD_MAX_VALUES; ++j) point->setPoint(j, viewPoint(j));
}

// ---------------------------------------------------------------------------
// Transforms: every point through one matrix

void POINT_SPREAD::mapPoints(const double m[9])
{
    for (int32_t j = 0; j < pointCount(); ++j) {
        const FLOAT_POINT p = viewPoint(j);
        const double w = m[6] * p.x + m[7] * p.y + m[8];
        // A point sent to infinity stays where it is.
        if (w == 0) continue;
        const double x = (m[0] * p.x + m[1] * p.y + m[2]) / w;
        const double y = (m[3] * p.x + m[4] * p.y + m[5]) / w;
        // A result that is not finite leaves the point alone, since the loading constructor
        // refuses such points.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        setPoint(j, FLOAT_POINT(float(x), float(y)));
    }
}

void POINT_SPREAD::moveBy(const FLOAT_POINT &delta)
{
    for (int32_t j = 0; j < pointCount(); ++j) {
        // Changing the viewed point in place keeps its tag, which mapPoints would clear.
        FLOAT_POINT p = viewPoint(j);
        p.x += delta.x;
        p.y += delta.y;
        setPoint(j, p);
    }
}

void POINT_SPREAD::scale(float sx, float sy, const FLOAT_POINT &c)
{
    // The third column keeps c fixed: with sx = 2 and c.x = 10, x = 15 goes to 30 - 10 = 20.
    const double m[9] = {sx, 0, c.x - c.x * sx, 0, sy, c.y - c.y * sy, 0, 0, 1};
    mapPoints(m);
}

// One axis only: x whenever its factor's magnitude exceeds 0.01.
void POINT_SPREAD::shear(float a, float b, const FLOAT_POINT &c, float *)
{
    if (std::fabs(a) > 0.01f) {
        // Points level with c do not move: with a = 0.5 and c.y = 10, a point at y = 14 shifts by
        // 0.5 * 4 = 2 in x. The factor b is ignored in this branch.
        const double m[9] = {1, a, -a * c.y, 0, 1, 0, 0, 0, 1};
        mapPoints(m);
    } else {
        const double m[9] = {1, 0, 0, b, 1, -c.x * b, 0, 0, 1};
        mapPoints(m);
    }
}

void POINT_SPREAD::rotate(float angle, const FLOAT_POINT &c)
{
    const double co = std::cos(angle), si = std::sin(angle);
    const double m[9] = {co, -si, (1 - co) * c.x + si * c.y, si, co, (1 - co) * c.y - si * c.x, 0, 0, 1};
    mapPoints(m);
}

// The reflection about the line through the centre at the axis angle
// plus a quarter turn.
void POINT_SPREAD::flip(float angle, const FLOAT_POINT &c)
{
    double a = angle;
    if (std::fabs(a) > POINT_PI_D) a = 2 * POINT_PI_D - a;
    const double phi = 2 * a + double(POINT_PI_F);
    const double co = std::cos(phi), si = std::sin(phi);
    // For angle 0, phi is pi, so x becomes 2 * c.x - x and y stays.
    const double m[9] = {co, si, c.x - (si * c.y + co * c.x), si, -co, c.y - si * c.x + co * c.y, 0, 0, 1};
    mapPoints(m);
}

void POINT_SPREAD::perspective(const float m[9], float *)
{
    double md[9];
    for (int i = 0; i < 9; ++i) md[i] = m[i];
    mapPoints(md);
}

void POINT_SPREAD::bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d)
{
    CALL_GUARD guard;
    const int32_t n = pointCount();
    if (n == 0) return;
    FLOAT_POINT points[SPREAD_MAX_VALUES];
    // The mapping works on a copy, so an error leaves all stored points as they were.
    for (int32_t j = 0; j < n; ++j) points[j] = viewPoint(j);
    _bilinear(points, n, a, b, c, d);
    if (errorPending()) return;
    for (int32_t j = 0; j < n; ++j) setPoint(j, FLOAT_POINT(points[j].x, points[j].y));
}
