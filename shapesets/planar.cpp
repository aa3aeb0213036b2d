#include "shapesets/planar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double ORIENTATION_DEAD_BAND = 0.000002;
constexpr double SEGMENT_TOLERANCE = 0.001;
// Box and pass-over margin of pointInPolygon.
constexpr double RAY_MARGIN = 0.0007;
// Match of a ray crossing with a vertex or with the point itself.
constexpr double RAY_MATCH = 0.001;

double crossOf(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

int16_t orientationOf(double px, double py, double qx, double qy, double rx, double ry)
{
    double v = (ry - qy) * (px - qx) - (py - qy) * (rx - qx);
    if (v < -ORIENTATION_DEAD_BAND)
        return -1;
    if (v > ORIENTATION_DEAD_BAND)
        return 1;
    return 0;
}

bool sameStrictSide(int16_t a, int16_t b) { return (a == -1 && b == -1) || (a == 1 && b == 1); }

template <class P>
int16_t classifyCrossingOf(const P &a, const P &b, const P &c, const P &d, CROSSING_SIDES *sides)
{
    sides->side_of_c = orientation(c, a, b);
    sides->side_of_d = orientation(d, a, b);
    if (sameStrictSide(sides->side_of_c, sides->side_of_d))
        return 0;
    sides->side_of_a = orientation(a, c, d);
    sides->side_of_b = orientation(b, c, d);
    if (sameStrictSide(sides->side_of_a, sides->side_of_b))
        return 0;
    return 1;
}

// The length of (x, y) from float coordinates: their squares cannot
// overflow a double, so that the plain root serves (hypot's care costs
// more than the offset and crossing searches that call it).
double rootOfSquares(double x, double y) { return std::sqrt(x * x + y * y); }

double distanceOf(const FLOAT_POINT &a, const FLOAT_POINT &b) { return rootOfSquares(double(a.x) - b.x, double(a.y) - b.y); }

// |p - a| / length, 0 for a zero length.
PARAMETER fractionAlong(const FLOAT_POINT &p, const FLOAT_POINT &a, double length)
{
    return length > 0.0 ? PARAMETER(distanceOf(p, a) / length) : 0.0f;
}

PARAMETER clampUnit(PARAMETER t) { return std::clamp(t, 0.0f, 1.0f); }

// One end of the overlap of two collinear segments (step 5 of
// intersectSegments): the end of A projected at parameter t along B, or the
// end of B it runs past.
void overlapEnd(PARAMETER t, const FLOAT_POINT &foot, PARAMETER own_param_a, const FLOAT_POINT &a0,
                const FLOAT_POINT &b0, const FLOAT_POINT &b1, double length_a, FLOAT_POINT *point,
                PARAMETER *param_a, PARAMETER *param_b)
{
    if (t <= -SEGMENT_TOLERANCE) {
        *point = b0;
        *param_a = fractionAlong(b0, a0, length_a);
        *param_b = 0.0f;
    } else if (t >= 1.0 + SEGMENT_TOLERANCE) {
        *point = b1;
        *param_a = fractionAlong(b1, a0, length_a);
        *param_b = 1.0f;
    } else {
        *point = foot;
        point->tag = 0;
        *param_a = own_param_a;
        *param_b = t;
    }
}

} // namespace

D2_VECTOR D2_VECTOR::viewUnit() const
{
    if (length < 0.00001f)
        return D2_VECTOR(0.0f, 0.0f);
    return D2_VECTOR(float(x / double(length)), float(y / double(length)));
}

double D2_VECTOR::unitAngle(const D2_VECTOR &other) const { return std::acos(std::clamp(dot(other), -1.0, 1.0)); }

double D2_VECTOR::angleTo(const D2_VECTOR &other) const
{
    double this_sq = double(x) * x + double(y) * y;
    double other_sq = double(other.x) * other.x + double(other.y) * other.y;
    if (this_sq == 0.0 || other_sq == 0.0)
        return -PI;
    double c = std::clamp(dot(other) / std::sqrt(this_sq * other_sq), -1.0, 1.0);
    double g = std::acos(c);
    double h = cross(other);
    if (h < 0.0)
        return 2.0 * PI - g;
    if (h > 0.0)
        return g;
    if (double(x) * other.x > 0.0 || double(y) * other.y > 0.0)
        return 0.0;
    return PI;
}

void D2_VECTOR::recomputeLength() { length = float(rootOfSquares(double(x), double(y))); }

FLOAT_BBOX floatPointsBBox(int32_t count, const FLOAT_POINT *points)
{
    FLOAT_BBOX box(1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f);
    // The box starts at the first point, so that points beyond a million
    // units still get their own box.
    if (count > 0 && points)
        box = FLOAT_BBOX(points[0].y, points[0].x, points[0].x, points[0].y);
    for (int32_t i = 1; i < count && points; ++i) {
        box.top = std::min(box.top, points[i].y);
        box.left = std::min(box.left, points[i].x);
        box.right = std::max(box.right, points[i].x);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    return box;
}

Boolean bboxesOverlap(const FLOAT_BBOX &a, const FLOAT_BBOX &b)
{
    if (b.bottom < a.top || b.right < a.left || b.top > a.bottom || b.left > a.right)
        return FALSE;
    return TRUE;
}

std::vector<std::pair<int32_t, int32_t>> overlappingBoxPairsWithin(const std::vector<FLOAT_BBOX> &boxes)
{
    // Sorted by left edge, a box can only overlap the boxes after it whose
    // left edge it reaches.
    struct SPAN {
        float left, right, top, bottom;
        int32_t index;
    };
    std::vector<SPAN> spans;
    spans.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const FLOAT_BBOX &b = boxes[i];
        if (!b.isEmpty() && std::isfinite(b.left) && std::isfinite(b.right))
            spans.push_back({b.left, b.right, b.top, b.bottom, int32_t(i)});
    }
    std::sort(spans.begin(), spans.end(), [](const SPAN &x, const SPAN &y) { return x.left < y.left; });
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (size_t i = 0; i < spans.size(); ++i) {
        const SPAN &s = spans[i];
        for (size_t j = i + 1; j < spans.size() && spans[j].left <= s.right; ++j) {
            const SPAN &t = spans[j];
            if (t.bottom < s.top || t.top > s.bottom)
                continue;
            pairs.emplace_back(std::min(s.index, t.index), std::max(s.index, t.index));
        }
    }
    return pairs;
}

std::vector<std::pair<int32_t, int32_t>> overlappingBoxPairs(const std::vector<FLOAT_BBOX> &a,
                                                              const std::vector<FLOAT_BBOX> &b, bool within)
{
    if (within) {
        std::vector<std::pair<int32_t, int32_t>> pairs = overlappingBoxPairsWithin(a);
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }
    // Events sorted by left edge; each box is checked against the open
    // boxes of the other side whose right edge has not been passed.
    struct ENTRY {
        float left;
        int32_t index;
        bool from_a;
    };
    std::vector<ENTRY> entries;
    auto add = [&entries](const std::vector<FLOAT_BBOX> &boxes, bool from_a) {
        for (size_t i = 0; i < boxes.size(); ++i)
            if (!boxes[i].isEmpty() && std::isfinite(boxes[i].left) && std::isfinite(boxes[i].right))
                entries.push_back({boxes[i].left, int32_t(i), from_a});
    };
    add(a, true);
    add(b, false);
    std::sort(entries.begin(), entries.end(), [](const ENTRY &x, const ENTRY &y) { return x.left < y.left; });
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<int32_t> open_a, open_b;
    auto sweep = [](std::vector<int32_t> &open, const std::vector<FLOAT_BBOX> &boxes, float left) {
        open.erase(std::remove_if(open.begin(), open.end(), [&](int32_t k) { return boxes[size_t(k)].right < left; }),
                   open.end());
    };
    for (const ENTRY &e : entries) {
        const FLOAT_BBOX &box = (e.from_a ? a : b)[size_t(e.index)];
        std::vector<int32_t> &others = e.from_a ? open_b : open_a;
        sweep(others, e.from_a ? b : a, e.left);
        for (int32_t k : others)
            if (bboxesOverlap((e.from_a ? b : a)[size_t(k)], box))
                pairs.emplace_back(e.from_a ? e.index : k, e.from_a ? k : e.index);
        (e.from_a ? open_a : open_b).push_back(e.index);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

int16_t orientation(const FLOAT_POINT &p, const FLOAT_POINT &q, const FLOAT_POINT &r)
{
    return orientationOf(p.x, p.y, q.x, q.y, r.x, r.y);
}

int16_t orientation(const CONTROL_PT &p, const CONTROL_PT &q, const CONTROL_PT &r)
{
    return orientationOf(p.x, p.y, q.x, q.y, r.x, r.y);
}

int16_t classifyCrossing(const FLOAT_POINT &a, const FLOAT_POINT &b, const FLOAT_POINT &c, const FLOAT_POINT &d,
                         CROSSING_SIDES *sides)
{
    return classifyCrossingOf(a, b, c, d, sides);
}

int16_t classifyCrossing(const CONTROL_PT &a, const CONTROL_PT &b, const CONTROL_PT &c, const CONTROL_PT &d,
                         CROSSING_SIDES *sides)
{
    return classifyCrossingOf(a, b, c, d, sides);
}

void projectOntoLine(const CONTROL_PT *p, const CONTROL_PT *a, const CONTROL_PT *b, float *distance, CONTROL_PT *foot,
                     PARAMETER *para_value)
{
    D2_VECTOR ab(*a, *b);
    D2_VECTOR u = ab.viewUnit();
    double t = (double(p->x) - a->x) * u.x + (double(p->y) - a->y) * u.y;
    double fx = a->x + t * u.x;
    double fy = a->y + t * u.y;
    foot->x = float(fx);
    foot->y = float(fy);
    *distance = float(rootOfSquares(fx - p->x, fy - p->y));
    if (para_value)
        *para_value = ab.length > 0.0f ? PARAMETER(t / ab.length) : 0.0f;
}

void projectOntoLine(FLOAT_POINT p, FLOAT_POINT a, FLOAT_POINT b, float *distance, FLOAT_POINT *foot,
                     PARAMETER *para_value)
{
    CONTROL_PT cp{p.x, p.y}, ca{a.x, a.y}, cb{b.x, b.y}, cf;
    projectOntoLine(&cp, &ca, &cb, distance, &cf, para_value);
    foot->x = cf.x;
    foot->y = cf.y;
}

void intersectSegments(FLOAT_POINT a0, FLOAT_POINT a1, FLOAT_POINT b0, FLOAT_POINT b1, int16_t *kind,
                       uint16_t *count, FLOAT_POINT points[2], PARAMETER params_a[2], PARAMETER params_b[2])
{
    *kind = SEGMENTS_APART;
    *count = 0;
    D2_VECTOR dA(a0, a1), dB(b0, b1);
    if (dB.length == 0.0f && dA.length > 0.0f) {
        // A zero-length B has no line to project onto: measure it against
        // A instead and hand the parameters back the right way round.
        intersectSegments(b0, b1, a0, a1, kind, count, points, params_b, params_a);
        return;
    }
    D2_VECTOR uA = dA.viewUnit();
    float d0 = 0.0f, d1 = 0.0f;
    PARAMETER t0 = 0.0f, t1 = 0.0f;
    FLOAT_POINT f0, f1;
    projectOntoLine(a0, b0, b1, &d0, &f0, &t0);
    projectOntoLine(a1, b0, b1, &d1, &f1, &t1);

    if (std::fabs(d0) >= SEGMENT_TOLERANCE || std::fabs(d1) >= SEGMENT_TOLERANCE) {
        // A crosses B's line.  Parallel segments, and a zero-length A off
        // B's line, have no crossing: the formula would divide by zero.
        double denominator = dB.cross(uA);
        if (denominator == 0.0)
            return;
        double s = std::fabs(crossOf(double(a0.x) - b0.x, double(a0.y) - b0.y, uA.x, uA.y) / denominator);
        *kind = SEGMENTS_CROSS;
        *count = 1;
        points[0].x = float(b0.x + s * dB.x);
        points[0].y = float(b0.y + s * dB.y);
        params_b[0] = PARAMETER(s);
        params_a[0] = fractionAlong(points[0], a0, dA.length);
        return;
    }
    if ((t0 <= -SEGMENT_TOLERANCE && t1 <= -SEGMENT_TOLERANCE) ||
        (t0 >= 1.0 + SEGMENT_TOLERANCE && t1 >= 1.0 + SEGMENT_TOLERANCE))
        return;
    *kind = SEGMENTS_OVERLAP;
    *count = 2;
    overlapEnd(t0, f0, 0.0f, a0, b0, b1, dA.length, &points[0], &params_a[0], &params_b[0]);
    overlapEnd(t1, f1, 1.0f, a0, b0, b1, dA.length, &points[1], &params_a[1], &params_b[1]);
    for (int i = 0; i < 2; ++i) {
        params_a[i] = clampUnit(params_a[i]);
        params_b[i] = clampUnit(params_b[i]);
    }
}

float polygonArea(int32_t count, const FLOAT_POINT *points)
{
    if (count < 3)
        return 0.0f;
    double sum = 0.0;
    for (int32_t k = 2; k < count; ++k) {
        double ux = double(points[k - 1].x) - points[0].x, uy = double(points[k - 1].y) - points[0].y;
        double vx = double(points[k].x) - points[0].x, vy = double(points[k].y) - points[0].y;
        sum += crossOf(ux, uy, vx, vy);
    }
    return float(0.5 * sum);
}

int16_t windingTest(const CONTROL_PT &p, int32_t count, const CONTROL_PT *points)
{
    if (count <= 0)
        return 1;
    // Unit vectors in double: near-collinear neighbours put the dot product
    // so close to 1 that float components would give angles of 3e-4 with
    // a random sign, far above the tolerance of the sum.
    struct UNIT {
        double x, y;
    };
    auto unitTo = [&p](const CONTROL_PT &q) {
        double dx = double(q.x) - p.x, dy = double(q.y) - p.y, len = std::hypot(dx, dy);
        return len < 0.00001 ? UNIT{0.0, 0.0} : UNIT{dx / len, dy / len};
    };
    double sum = 0.0;
    UNIT u_prev = unitTo(points[count - 1]);
    for (int32_t k = 0; k < count; ++k) {
        UNIT u = unitTo(points[k]);
        double a = std::acos(std::clamp(u_prev.x * u.x + u_prev.y * u.y, -1.0, 1.0));
        if (std::fabs(3.14159265359 - a) < 0.00001)
            return 0;
        if (crossOf(u_prev.x, u_prev.y, u.x, u.y) > 0.0)
            sum += a;
        else
            sum -= a;
        u_prev = u;
    }
    return std::fabs(std::fabs(sum) - 6.28318530718) < count * 0.00001 ? -1 : 1;
}

namespace {

// Distance from p to the segment a-b, in double.
double distanceToSegment(const FLOAT_POINT &p, const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double px = double(p.x) - a.x, py = double(p.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? (px * dx + py * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - t * dx, py - t * dy);
}

} // namespace

// A point within RAY_MATCH of an edge is on the boundary.  Any other point
// is far enough from every edge for the crossings of its ray to be counted
// exactly, by the half-open rule: an edge is crossed when one end has a y
// below the ray's and the other a y on the ray or beyond it, so a vertex on
// the ray counts as lying beyond it.  An outline passing through the ray at
// a vertex is then crossed once, one touching it at a vertex twice or not
// at all, and edges along the ray never.
int16_t pointInPolygon(FLOAT_POINT p, int32_t count, const FLOAT_POINT *points, FLOAT_BBOX *bbox_cache)
{
    if (count <= 0 || points == nullptr)
        return 1;
    if (bbox_cache->isEmpty())
        *bbox_cache = floatPointsBBox(count, points);
    const FLOAT_BBOX &box = *bbox_cache;
    if (double(box.left) - p.x >= RAY_MARGIN || double(p.x) - box.right >= RAY_MARGIN ||
        double(box.top) - p.y >= RAY_MARGIN || double(p.y) - box.bottom >= RAY_MARGIN)
        return 1;
    for (int32_t k = 0; k < count; ++k) {
        if (distanceToSegment(p, points[k == 0 ? count - 1 : k - 1], points[k]) <= RAY_MATCH)
            return 0;
    }
    const double y = p.y;
    bool inside = false;
    for (int32_t k = 0; k < count; ++k) {
        const FLOAT_POINT &v0 = points[k == 0 ? count - 1 : k - 1], &v1 = points[k];
        if ((double(v0.y) < y) == (double(v1.y) < y))
            continue;
        const double x = double(v0.x) + (y - v0.y) * (double(v1.x) - v0.x) / (double(v1.y) - v0.y);
        if (x > p.x)
            inside = !inside;
    }
    return inside ? -1 : 1;
}

int16_t pointsSideOfLine(int32_t count, const CONTROL_PT *points, const CONTROL_PT &a, const CONTROL_PT &b)
{
    if (points == nullptr || count <= 0)
        return -127;
    bool minus = false, zero = false, plus = false;
    for (int32_t i = 0; i < count; ++i) {
        int16_t side = orientation(points[i], a, b);
        minus |= side < 0;
        zero |= side == 0;
        plus |= side > 0;
        if (minus && plus)
            return 4;
    }
    if (zero)
        return 0;
    return plus ? 1 : -1;
}
