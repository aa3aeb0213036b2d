/*
 * Lays brush dabs along a freehand stroke, one batch per nextBatch call. Distances are measured
 * after toUnit has turned the brush ellipse into a unit circle, so one footprint is a distance of
 * 1 whatever the brush's shape. nextBatch picks the segments, walkSegment places dabs on one of
 * them, and emit writes a dab and moves the walking state. That state outlives the batch, and a
 * false from emit travels straight up to end it.
 */
#include "geometry/freehand_path_iterator.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_slots.h"
#include "geometry/freehand_str.h"
#include "geometry/opacity_array.h"
#include "geometry/point_array.h"
#include "kernels/float_guard.h"

namespace {

const char W_PATH_BATCH[] = "FREEHAND_PATH_ITERATOR::nextBatch( POINT_ARRAY *, OPACITY_ARRAY * )";
// Minus pi / 180, so an angle of 90 lays the brush's major half-axis along negative y.
constexpr double DEGREES_TO_TURN = -0.017453292519943295;
// Stroke points passed without a dab before continuous spray forces one.
constexpr int16_t SPRAY_POINTS = 15;
// The least half-axis: a brush without a size dabs as one pixel.
constexpr float LEAST_HALF_AXIS = 0.5f;
constexpr int16_t PLAIN_OPACITY = 255;

// Compares coordinates alone; the == of FLOAT_POINT would compare the tags too.
bool samePlace(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

} // namespace

FREEHAND_PATH_ITERATOR::FREEHAND_PATH_ITERATOR(FREEHAND_STR *stroke, Boolean is_continuous_spray)
    : stroke(stroke), lastDab(0.0f, 0.0f), continuousSpray(is_continuous_spray)
{
}

FLOAT_POINT FREEHAND_PATH_ITERATOR::toUnit(const FLOAT_POINT &p) const
{
    return FLOAT_POINT(inv[0] * p.x + inv[1] * p.y, inv[2] * p.x + inv[3] * p.y);
}

FLOAT_POINT FREEHAND_PATH_ITERATOR::fromUnit(const FLOAT_POINT &p) const
{
    return FLOAT_POINT(m[0] * p.x + m[1] * p.y, m[2] * p.x + m[3] * p.y);
}

FLOAT_POINT FREEHAND_PATH_ITERATOR::point(int32_t i) const { return stroke->viewStrokePoint(i); }

int16_t FREEHAND_PATH_ITERATOR::opacity(int32_t i) const
{
    if (outOpacities == nullptr || i >= stroke->viewStrokeOpacityCount()) return PLAIN_OPACITY;
    return stroke->viewStrokeOpacity(i);
}

bool FREEHAND_PATH_ITERATOR::emit(const FLOAT_POINT &x, int16_t op)
{
    LONG_POINT at(truncToInt32(x.x), truncToInt32(x.y));
    const bool inside = at.x >= roi.left && at.x <= roi.right && at.y >= roi.top && at.y <= roi.bottom;
    if (inside) {
        // Room is checked before any state changes, so a refused dab can be laid by the next
        // batch. Dabs outside the window take no room and cannot end a batch.
        if (out->viewUsedCount() >= out->viewMemberCount()) return false;
        if (outOpacities != nullptr && outOpacities->viewUsedCount() >= outOpacities->viewCapacity()) return false;
        at.tag = int16_t(uint16_t(serial) + 1u);
        Boolean ok = FALSE;
        out->append(at, ok);
        if (outOpacities != nullptr) outOpacities->appendValue(op, ok);
    }
    serial = int16_t(uint16_t(serial) + 1u);
    lastDab = x;
    sprayCount = 0;
    lastOpacity = op;
    return true;
}

// Lays a first dab where the segment crosses the last dab's footprint, then whole steps towards Q.
// With a round brush of length 20, the last dab at P = (0, 0) and Q = (45, 0), t0 is 0 and s is 1
// / 4.5, so t0 + s puts a dab at x = 10. Then k = 3 adds dabs at 20, 30 and 40, and the 5 left
// over count towards the next segment.
bool FREEHAND_PATH_ITERATOR::walkSegment(const FLOAT_POINT &p_at, const FLOAT_POINT &q_at, int16_t op, int16_t oq)
{
    const FLOAT_POINT p = toUnit(p_at), q = toUnit(q_at), d = toUnit(lastDab);
    const double vx = double(q.x) - p.x, vy = double(q.y) - p.y;
    const double wx = double(d.x) - p.x, wy = double(d.y) - p.y;
    const double vv = vx * vx + vy * vy;
    // The foot of the perpendicular from the last dab, as a fraction of P to Q. P and Q must
    // differ, or vv would be zero.
    const double t0 = (wx * vx + wy * vy) / vv;
    const double h = std::hypot(wx - t0 * vx, wy - t0 * vy);
    if (h > 1.0) {
        if (!emit(p_at, op)) return false;
    } else {
        const double s = std::sqrt(std::max(0.0, 1.0 - h * h) / vv);
        double t;
        if (t0 - s >= 0.0 && t0 - s <= 1.0)
            t = t0 - s;
        else if (t0 + s >= 0.0 && t0 + s <= 1.0)
            t = t0 + s;
        else
            return true; // the footprint around the last dab covers the segment
        const FLOAT_POINT x(float(p_at.x + t * (double(q_at.x) - p_at.x)), float(p_at.y + t * (double(q_at.y) - p_at.y)));
        if (!emit(x, int16_t(std::trunc(op + t * (oq - op))))) return false;
    }
    const FLOAT_POINT rest(q_at.x - lastDab.x, q_at.y - lastDab.y);
    const FLOAT_POINT unit_rest = toUnit(rest);
    const double r = std::hypot(double(unit_rest.x), double(unit_rest.y));
    if (r < 1.0) return true;
    const FLOAT_POINT u = fromUnit(FLOAT_POINT(float(unit_rest.x / r), float(unit_rest.y / r)));
    // Counting steps along the longer axis avoids dividing by a step that is close to zero.
    const bool along_x = std::fabs(rest.x) > std::fabs(rest.y);
    const double c = along_x ? rest.x : rest.y, uc = along_x ? u.x : u.y;
    if (uc == 0.0) return true;
    const int32_t k = int32_t(std::trunc(c / uc));
    if (k < 1) return true;
    // emit stores the truncated opacity, so fractions are dropped at each step: from 0 to 10 in 4
    // steps the increment is 2.5 and the dabs get 2, 4, 6 and 8.
    const double increment = double(oq - lastOpacity) / k;
    for (int32_t j = 0; j < k; ++j) {
        const int16_t o = int16_t(std::trunc(lastOpacity + increment));
        if (!emit(FLOAT_POINT(lastDab.x + u.x, lastDab.y + u.y), o)) return false;
    }
    return true;
}

void FREEHAND_PATH_ITERATOR::nextBatch(POINT_ARRAY *points, OPACITY_ARRAY *opacities)
{
    CALL_GUARD guard;
    out = points;
    outOpacities = opacities;
    points->empty();
    if (opacities != nullptr) opacities->empty();
    if (points->viewMemberCount() < PATH_OUTPUT_LEAST ||
        (opacities != nullptr && opacities->viewCapacity() < PATH_OUTPUT_LEAST)) {
        reportError(ERR_PATH_OUTPUT_TOO_SMALL, "The dab output holds fewer than 3 points", W_PATH_BATCH);
        return;
    }
    roi = stroke->viewWindow(INTERIOR_WINDOW);
    if (roi.isEmpty()) return;
    float length = 0.0f, proportion = 0.0f, angle = 0.0f;
    stroke->viewBrushShape(length, proportion, angle);
    // Neither half-axis falls below 0.5, which keeps the divisions for inv away from zero: length
    // 20 with proportion 0 gives 10 and 0.5.
    const float a = std::max(length * 0.5f, LEAST_HALF_AXIS), b = std::max(a * proportion, LEAST_HALF_AXIS);
    const double theta = double(angle) * DEGREES_TO_TURN;
    const float c = float(std::cos(theta)), s = float(std::sin(theta));
    m[0] = a * c;
    m[1] = -b * s;
    m[2] = a * s;
    m[3] = b * c;
    inv[0] = c / a;
    inv[1] = s / a;
    inv[2] = -s / b;
    inv[3] = c / b;

    const bool closed = stroke->isClosed() != FALSE;
    int32_t n = stroke->viewStrokePointCount();
    if (opacities != nullptr) {
        n = std::min(n, stroke->viewStrokeOpacityCount());
        if (n < 1) return;
    } else if (n < 1 || n < (closed ? index : index + 1)) {
        return;
    }
    // Index at which the last segment starts: 5 points give 3 when open and 4 when closed, where
    // the closing segment runs back to point 0. A single point gives 0 and ends after its one dab.
    const int32_t last = closed && n >= 3 ? n - 1 : (!closed && n >= 2 ? n - 2 : 0);
    if (!started) {
        if (!emit(point(0), opacity(0))) return;
        started = TRUE;
    }
    LONG_POINT source(truncToInt32(lastDab.x), truncToInt32(lastDab.y));
    source.tag = serial;
    stroke->setSourcePoint(source);
    for (;;) {
        if (index > last) {
            done = TRUE;
            return;
        }
        FLOAT_POINT p = point(index), q;
        int16_t op = opacity(index), oq = 0;
        for (;;) {
            const int32_t next = (index + 1) % n;
            q = point(next);
            oq = opacity(next);
            // After a forced dab p equals q, so the test below moves on to the next segment. If
            // the output is full, sprayCount stays above the limit and the next batch forces the
            // same dab.
            if (continuousSpray && ++sprayCount > SPRAY_POINTS) {
                if (!emit(q, oq)) return;
                p = q;
                op = oq;
            }
            if (!samePlace(q, p)) break;
            if (++index > last) {
                done = TRUE;
                return;
            }
        }
        // index stays on this segment when the output fills, so the next batch walks it again from
        // the newer lastDab.
        if (!walkSegment(p, q, op, oq)) return;
        ++index;
    }
}
