// The outline set calculator held to GEOS over categories of hard inputs:
// shapes that share edges (on whole and on fractional coordinates), overlap
// along a line, touch only at vertices or touch themselves, nest, or hold
// holes.  Every operand is also given with each rotation of its loops'
// starting vertex: a result must not depend on where a loop starts.  The
// area of each result and the membership of sampled points are compared.
// Mitred offsets of single loops (stars, wavy outlines, deep teeth whose
// raw offset crosses itself, combs on the grid), outwards and inwards, are
// held to GEOS's mitred buffer the same way.
//
// LW_SETCAL_SEED overrides the seed, LW_SETCAL_PAIRS the number of pairs
// drawn per category, LW_SETCAL_OFFSETS the number of loops drawn per
// offset category.
#include <gtest/gtest.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "foundation/tests/sanitized_share.h"
#include "shapesets/shape_set_cal.h"
#include "shapesets/tests/loop_test_support.h"

namespace {

using Rings = std::vector<Pts>;
using Rng = std::mt19937;

uint32_t envNumber(const char *name, uint32_t fallback)
{
    const char *v = std::getenv(name);
    return v != nullptr && *v != '\0' ? uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

// ---------------------------------------------------------------------------
// GEOS, through its reentrant C interface.

void geosMessage(const char *, void *) {}

class Geos {
public:
    Geos() : h(GEOS_init_r())
    {
        GEOSContext_setNoticeMessageHandler_r(h, geosMessage, nullptr);
        GEOSContext_setErrorMessageHandler_r(h, geosMessage, nullptr);
    }
    ~Geos() { GEOS_finish_r(h); }
    Geos(const Geos &) = delete;
    Geos &operator=(const Geos &) = delete;

    struct Free {
        GEOSContextHandle_t h;
        void operator()(GEOSGeometry *g) const { GEOSGeom_destroy_r(h, g); }
    };
    using Geom = std::unique_ptr<GEOSGeometry, Free>;

    Geom own(GEOSGeometry *g) const { return Geom(g, Free{h}); }

    // The region of one ring taken alone (made valid: a ring that touches
    // itself bounds the area it winds around).
    Geom ringRegion(const Pts &ring) const
    {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(ring.size() + 1), 2);
        for (size_t i = 0; i <= ring.size(); ++i) {
            const FLOAT_POINT &p = ring[i % ring.size()];
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), p.x, p.y);
        }
        Geom poly = own(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0));
        return own(GEOSMakeValid_r(h, poly.get()));
    }

    // A set of rings taken even-odd: nesting makes holes.
    Geom region(const Rings &rings) const
    {
        Geom acc = own(GEOSGeom_createEmptyPolygon_r(h));
        for (const Pts &r : rings) {
            Geom piece = ringRegion(r);
            acc = own(GEOSSymDifference_r(h, acc.get(), piece.get()));
        }
        return acc;
    }

    double area(const GEOSGeometry *g) const
    {
        double a = 0;
        GEOSArea_r(h, g, &a);
        return a;
    }

    GEOSContextHandle_t h;
};

// ---------------------------------------------------------------------------
// Operands

Pts rect(double x0, double y0, double x1, double y1)
{
    return {fp(float(x0), float(y0)), fp(float(x1), float(y0)), fp(float(x1), float(y1)), fp(float(x0), float(y1))};
}

Pts star(Rng &rng, double cx, double cy, double r_min, double r_max, int n)
{
    std::uniform_real_distribution<double> radius(r_min, r_max), jitter(0.1, 0.9);
    Pts out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i + jitter(rng)) / n, r = radius(rng);
        out.push_back(fp(float(cx + r * std::cos(a)), float(cy + r * std::sin(a))));
    }
    return out;
}

Rings moved(Rings rings, double dx, double dy, double s)
{
    for (Pts &r : rings)
        for (FLOAT_POINT &p : r)
            p = fp(float(p.x * s + dx), float(p.y * s + dy));
    return rings;
}

struct PAIR {
    Rings a, b;
};

int whole(Rng &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Coordinates on a grid: whole numbers, or tenths off the grid (which
// floats do not hold exactly, so shared edges must be recognised as the
// same float values, not by exact decimal arithmetic).
double gridValue(Rng &rng, int lo, int hi, bool fractional)
{
    return whole(rng, lo, hi) + (fractional ? 0.1 * whole(rng, 1, 9) : 0.0);
}

PAIR simplePair(Rng &rng)
{
    std::uniform_real_distribution<double> off(-30, 30);
    return {{star(rng, 50, 50, 15, 40, whole(rng, 3, 16))},
            {star(rng, 50 + off(rng), 50 + off(rng), 10, 40, whole(rng, 3, 16))}};
}

PAIR holedPair(Rng &rng)
{
    std::uniform_real_distribution<double> off(-25, 25);
    Rings a = {star(rng, 50, 50, 30, 40, whole(rng, 5, 12)), star(rng, 50, 50, 6, 14, whole(rng, 3, 8))};
    Rings b;
    if (whole(rng, 0, 1) == 0)
        b = {star(rng, 50 + off(rng), 50 + off(rng), 10, 30, whole(rng, 3, 10))};
    else
        b = {star(rng, 50 + off(rng), 50 + off(rng), 25, 35, whole(rng, 4, 10)),
             star(rng, 50, 50, 4, 10, whole(rng, 3, 6))};
    return {a, b};
}

// Two boxes that share part of a side (any of the four sides), or overlap
// with collinear sides.
PAIR sharedEdgePair(Rng &rng, bool fractional)
{
    const double x0 = gridValue(rng, 0, 30, fractional), x1 = x0 + gridValue(rng, 5, 40, fractional);
    const double y0 = gridValue(rng, 0, 30, fractional), y1 = y0 + gridValue(rng, 5, 40, fractional);
    const double ya = gridValue(rng, int(y0) - 10, int(y1) - 2, fractional);
    const double yb = std::max(ya + 1.0, gridValue(rng, int(y0) + 2, int(y1) + 10, fractional));
    const double w = gridValue(rng, 3, 30, fractional);
    Pts a = rect(x0, y0, x1, y1), b;
    switch (whole(rng, 0, 2)) {
    case 0:  // beside, sharing part of the right side
        b = rect(x1, ya, x1 + w, yb);
        break;
    case 1:  // beside on the left
        b = rect(x0 - w, ya, x0, yb);
        break;
    default:  // overlapping, right sides on one line
        b = rect(x1 - w, ya, x1, yb);
        break;
    }
    if (whole(rng, 0, 1) == 1) {  // the same turned a quarter: shared horizontal sides
        for (FLOAT_POINT &p : a) p = fp(p.y, p.x);
        for (FLOAT_POINT &p : b) p = fp(p.y, p.x);
    }
    return {{a}, {b}};
}

// Polygons with sides on one line overlapping in part, from the same side
// or from both.
PAIR collinearPair(Rng &rng)
{
    const double base = gridValue(rng, 0, 20, true);
    const double a0 = gridValue(rng, 0, 20, true), a1 = a0 + gridValue(rng, 10, 30, true);
    const double b0 = gridValue(rng, int(a0) - 5, int(a1) - 3, true), b1 = b0 + gridValue(rng, 8, 30, true);
    const double ha = gridValue(rng, 5, 25, true), hb = gridValue(rng, 5, 25, true) * (whole(rng, 0, 1) ? 1 : -1);
    Pts a = {fp(float(a0), float(base)), fp(float(a1), float(base)), fp(float(a1 - 2), float(base + ha)),
             fp(float(a0 + 3), float(base + ha))};
    Pts b = {fp(float(b0), float(base)), fp(float(b1), float(base)), fp(float((b0 + b1) / 2), float(base + hb))};
    return {{a}, {b}};
}

// Sets that meet only at vertices: A - B and B - A of two boxes that
// overlap at a corner, or two shapes meeting corner to corner.
PAIR vertexTouchPair(Rng &rng)
{
    const bool fractional = whole(rng, 0, 1) == 1;
    const double a = gridValue(rng, 10, 30, fractional), b = gridValue(rng, 10, 30, fractional);
    const double c = a - gridValue(rng, 2, 8, fractional), e = b - gridValue(rng, 2, 8, fractional);
    const double d = a + gridValue(rng, 2, 20, fractional), f = b + gridValue(rng, 2, 20, fractional);
    switch (whole(rng, 0, 2)) {
    case 0:
        return {{{fp(0, 0), fp(float(a), 0), fp(float(a), float(e)), fp(float(c), float(e)), fp(float(c), float(b)),
                  fp(0, float(b))}},
                {{fp(float(c), float(b)), fp(float(a), float(b)), fp(float(a), float(e)), fp(float(d), float(e)),
                  fp(float(d), float(f)), fp(float(c), float(f))}}};
    case 1:
        return {{rect(0, 0, a, b)}, {rect(a, b, d, f)}};
    default: {
        // A diamond whose tip sits on a box's corner, and one whose tip sits
        // on the middle of a side.
        const double m = whole(rng, 0, 1) ? a : a / 2;
        return {{rect(0, 0, a, b)},
                {{fp(float(m), float(b)), fp(float(m + 6), float(b + 6)), fp(float(m), float(b + 12)),
                  fp(float(m - 6), float(b + 6))}}};
    }
    }
}

// Loops that touch themselves: at a vertex (two lobes, or a hole pinched
// to the boundary) or along an edge (a keyhole whose channel runs both
// ways, wholly or in part).
Rings selfTouching(Rng &rng)
{
    static const Rings shapes[] = {
        {{fp(0, 0), fp(10, 0), fp(10, 10), fp(20, 10), fp(20, 20), fp(10, 20), fp(10, 10), fp(0, 10)}},
        {{fp(0, 0), fp(20, 0), fp(20, 20), fp(10, 20), fp(15, 10), fp(5, 10), fp(10, 20), fp(0, 20)}},
        {{fp(0, 0), fp(15, 0), fp(15, 10), fp(10, 10), fp(10, 20), fp(20, 20), fp(20, 10), fp(15, 10), fp(15, 0),
          fp(30, 0), fp(30, 30), fp(0, 30)}},
        {{fp(0, 0), fp(15, 0), fp(15, 10), fp(10, 10), fp(10, 20), fp(20, 20), fp(20, 10), fp(15, 10), fp(15, 4),
          fp(30, 4), fp(30, 30), fp(0, 30)}},
    };
    const bool fractional = whole(rng, 0, 1) == 1;
    const double s = fractional ? 1.0 + 0.1 * whole(rng, 1, 9) : whole(rng, 1, 3);
    return moved(shapes[whole(rng, 0, 3)], gridValue(rng, 0, 10, fractional), gridValue(rng, 0, 10, fractional), s);
}

PAIR selfTouchPair(Rng &rng)
{
    Rings a = selfTouching(rng);
    Rings b;
    switch (whole(rng, 0, 2)) {
    case 0:
        b = selfTouching(rng);
        break;
    case 1:
        b = {rect(gridValue(rng, 0, 20, false), gridValue(rng, 0, 20, false), gridValue(rng, 22, 40, false),
                  gridValue(rng, 22, 40, false))};
        break;
    default:
        b = {star(rng, 20, 20, 5, 20, whole(rng, 3, 10))};
        break;
    }
    if (whole(rng, 0, 1) == 1) std::swap(a, b);
    return {a, b};
}

// One set within the other, within its hole, or equal to it.
PAIR nestedPair(Rng &rng)
{
    Pts outer = star(rng, 50, 50, 30, 40, whole(rng, 5, 12));
    Pts hole = star(rng, 50, 50, 10, 14, whole(rng, 3, 8));
    Pts small = star(rng, 50, 50, 3, 6, whole(rng, 3, 8));
    switch (whole(rng, 0, 3)) {
    case 0:
        return {{outer}, {small}};
    case 1:
        return {{outer, hole}, {small}};
    case 2:
        return {{small}, {outer, hole}};
    default:
        return {{outer}, {outer}};
    }
}

// ---------------------------------------------------------------------------
// Loops to offset

// A wavy closed outline of n vertices: `waves` bumps of relative depth.
Pts wavyLoop(int n, double cx, double cy, double r, int waves, double depth, double phase)
{
    Pts out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, rr = r * (1 + depth * std::sin(waves * a + phase));
        out.push_back(fp(float(cx + rr * std::cos(a)), float(cy + rr * std::sin(a))));
    }
    return out;
}

Pts starLoop(Rng &rng) { return star(rng, 50, 50, 10, 40, whole(rng, 5, 24)); }

Pts wavyOutline(Rng &rng)
{
    std::uniform_real_distribution<double> depth(0.05, 0.2), phase(0, 6);
    return wavyLoop(whole(rng, 200, 600), 50, 50, 40, whole(rng, 3, 20), depth(rng), phase(rng));
}

// Teeth a few units apart at the rim: growing closes the gaps between
// them, so that the raw offset crosses itself at every tooth.
Pts teethLoop(Rng &rng)
{
    std::uniform_real_distribution<double> depth(0.1, 0.25), phase(0, 6);
    const int teeth = whole(rng, 40, 80);
    return wavyLoop(whole(rng, 8, 32) * teeth, 50, 50, 50, teeth, depth(rng), phase(rng));
}

// A comb on the grid: a bar with teeth up from it (right angles, sides on
// one line, gaps that growing closes and teeth that shrinking removes).
Pts combLoop(Rng &rng)
{
    const int teeth = whole(rng, 2, 7), bar = whole(rng, 2, 6);
    std::vector<std::pair<int, int>> spans;  // each tooth's left and right
    int x = 0;
    for (int t = 0; t < teeth; ++t) {
        const int left = t == 0 ? 0 : x + whole(rng, 1, 6);
        x = left + whole(rng, 1, 6);
        spans.emplace_back(left, x);
    }
    Pts out = {fp(0, 0), fp(float(x), 0)};
    for (int t = teeth - 1; t >= 0; --t) {
        const float left = float(spans[size_t(t)].first), right = float(spans[size_t(t)].second);
        const float top = float(bar + whole(rng, 2, 15));
        out.insert(out.end(), {fp(right, float(bar)), fp(right, top), fp(left, top), fp(left, float(bar))});
    }
    return out;
}

// ---------------------------------------------------------------------------
// The comparison

enum OP { UNION, DIFFERENCE, INTERSECTION };
const char *opName(int op) { return op == UNION ? "union" : op == DIFFERENCE ? "difference" : "intersection"; }

std::unique_ptr<SHAPE_SET_CAL> setOf(const Rings &rings) { return setOfRings(rings); }

Rings ringsOf(SHAPE_SET_CAL *set)
{
    Rings out;
    if (set != nullptr && set->loop_list_ptr != nullptr)
        for (LOOP *loop : set->loop_list_ptr->members())
            out.emplace_back(loop->viewVertices(), loop->viewVertices() + loop->viewVertexCount());
    return out;
}

Rings rotated(Rings rings, int k)
{
    for (Pts &r : rings)
        if (!r.empty()) std::rotate(r.begin(), r.begin() + (size_t(k) % r.size()), r.end());
    return rings;
}

std::string text(const Rings &rings)
{
    std::ostringstream out;
    out.precision(9);
    for (const Pts &r : rings) {
        out << "  {";
        for (const FLOAT_POINT &p : r) out << "(" << p.x << ", " << p.y << ") ";
        out << "}\n";
    }
    return out.str();
}

class ShapeSetGeos : public LibraryTest {
protected:
    Geos geos;
    int failures = 0, compared = 0;
    std::string report;
    std::map<std::string, int> failed_by;

    std::string tally() const
    {
        std::string out;
        for (const auto &[what, n] : failed_by) out += "  " + what + ": " + std::to_string(n) + "\n";
        return out;
    }

    Geos::Geom referenceOf(int op, const Rings &a, const Rings &b)
    {
        Geos::Geom ga = geos.region(a), gb = geos.region(b);
        GEOSGeometry *r = op == UNION        ? GEOSUnion_r(geos.h, ga.get(), gb.get())
                          : op == DIFFERENCE ? GEOSDifference_r(geos.h, ga.get(), gb.get())
                                             : GEOSIntersection_r(geos.h, ga.get(), gb.get());
        return geos.own(r);
    }

    // One operation on fresh operands (they are spent by it), compared
    // with the reference by area and by sampled points away from every
    // boundary.
    void check(Rng &rng, const char *category, uint32_t seed, int op, const Rings &a, const Rings &b,
               const GEOSGeometry *want)
    {
        auto sa = setOf(a), sb = setOf(b);
        ASSERT_FALSE(errorPending());
        std::unique_ptr<SHAPE_SET_CAL> got(op == UNION        ? sa->plus(sb.get())
                                           : op == DIFFERENCE ? sa->minus(sb.get())
                                                              : *sa * *sb);
        const bool failed_call = errorPending();
        resetErrorState();
        const Rings got_rings = ringsOf(got.get());
        Geos::Geom mine = geos.region(got_rings);
        const double want_area = geos.area(want), got_area = geos.area(mine.get());
        const double scale = std::max(geos.area(geos.region(a).get()), geos.area(geos.region(b).get()));
        std::string why;
        if (failed_call)
            why = "the operation reported an error";
        else if (std::fabs(want_area - got_area) > 1e-4 * scale + 0.05)
            why = "area " + std::to_string(got_area) + ", GEOS " + std::to_string(want_area);
        else
            why = pointsDisagree(rng, a, b, want, mine.get());
        ++compared;
        if (why.empty()) return;
        ++failed_by[std::string(category) + " " + opName(op)];
        if (++failures <= 5) {
            std::ostringstream out;
            out << category << " " << opName(op) << " (seed " << seed << "): " << why << "\nA:\n"
                << text(a) << "B:\n"
                << text(b) << "result:\n"
                << text(got_rings);
            report += out.str();
        }
    }

    std::string pointsDisagree(Rng &rng, const Rings &a, const Rings &b, const GEOSGeometry *want,
                               const GEOSGeometry *mine)
    {
        Geos::Geom ga = geos.region(a), gb = geos.region(b);
        Geos::Geom both = geos.own(GEOSUnion_r(geos.h, ga.get(), gb.get()));
        Geos::Geom edges_a = geos.own(GEOSBoundary_r(geos.h, ga.get()));
        Geos::Geom edges_b = geos.own(GEOSBoundary_r(geos.h, gb.get()));
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GEOSGeom_getXMin_r(geos.h, both.get(), &x0);
        GEOSGeom_getYMin_r(geos.h, both.get(), &y0);
        GEOSGeom_getXMax_r(geos.h, both.get(), &x1);
        GEOSGeom_getYMax_r(geos.h, both.get(), &y1);
        std::uniform_real_distribution<double> ux(x0 - 1, x1 + 1), uy(y0 - 1, y1 + 1);
        for (int i = 0; i < 40; ++i) {
            const double x = ux(rng), y = uy(rng);
            Geos::Geom p = geos.own(GEOSGeom_createPointFromXY_r(geos.h, x, y));
            double da = 0, db = 0;
            GEOSDistance_r(geos.h, p.get(), edges_a.get(), &da);
            GEOSDistance_r(geos.h, p.get(), edges_b.get(), &db);
            if (da < 0.01 || db < 0.01) continue;
            const bool in_want = GEOSIntersects_r(geos.h, p.get(), want) == 1;
            const bool in_mine = GEOSIntersects_r(geos.h, p.get(), mine) == 1;
            if (in_want != in_mine) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "point (%.3f, %.3f) is %s the result, %s GEOS's", x, y,
                              in_mine ? "in" : "outside", in_want ? "in" : "outside");
                return buf;
            }
        }
        return "";
    }

    // The mitred offset of one loop (turned to run clockwise on the screen,
    // so that a positive width grows it) against GEOS's mitred buffer, whose
    // mitre limit no join of these outlines reaches: by area and by sampled
    // points away from both results' boundaries.
    void checkOffset(Rng &rng, const char *category, uint32_t seed, Pts ring, float width)
    {
        if (polygon(ring)->viewArea() < 0) std::reverse(ring.begin(), ring.end());
        auto loop = polygon(ring);
        LOOP_LIST *list = nullptr;
        loop->expandDuplicateIntoALoopList(width, &list);
        const bool failed_call = errorPending();
        resetErrorState();
        Rings got;
        if (list != nullptr)
            for (LOOP *l : list->members()) got.emplace_back(l->viewVertices(), l->viewVertices() + l->viewVertexCount());
        delete list;
        Geos::Geom region = geos.ringRegion(ring);
        Geos::Geom want = geos.own(
            GEOSBufferWithStyle_r(geos.h, region.get(), width, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 1e4));
        Geos::Geom mine = geos.region(got);
        // GEOS first drops the input's vertices that lie within a hundredth
        // of the width of the line past them (on the side the offset
        // moves away from), so that its boundary may lie that far from
        // ours: along the whole outline for the area, and about the
        // sampled points.
        const double slack = 0.01 * std::fabs(width);
        double perimeter = 0;
        GEOSLength_r(geos.h, region.get(), &perimeter);
        const double want_area = want ? geos.area(want.get()) : 0.0, got_area = mine ? geos.area(mine.get()) : 0.0;
        std::string why;
        if (failed_call)
            why = "the offset reported an error";
        else if (std::fabs(want_area - got_area) > 1e-4 * geos.area(region.get()) + 0.05 + slack * perimeter)
            why = "area " + std::to_string(got_area) + ", GEOS " + std::to_string(want_area);
        else
            why = offsetPointsDisagree(rng, region.get(), std::fabs(width), 2 * slack + 0.01, want.get(), mine.get());
        ++compared;
        if (why.empty()) return;
        ++failed_by[std::string("offset ") + category];
        if (++failures <= 5) {
            std::ostringstream out;
            out << "offset " << category << " by " << width << " (seed " << seed << "): " << why << "\nloop:\n"
                << text({ring}) << "result:\n"
                << text(got);
            report += out.str();
        }
    }

    std::string offsetPointsDisagree(Rng &rng, const GEOSGeometry *region, double reach, double clearance,
                                     const GEOSGeometry *want, const GEOSGeometry *mine)
    {
        Geos::Geom edges_want = geos.own(want != nullptr ? GEOSBoundary_r(geos.h, want) : nullptr);
        Geos::Geom edges_mine = geos.own(mine != nullptr ? GEOSBoundary_r(geos.h, mine) : nullptr);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GEOSGeom_getXMin_r(geos.h, region, &x0);
        GEOSGeom_getYMin_r(geos.h, region, &y0);
        GEOSGeom_getXMax_r(geos.h, region, &x1);
        GEOSGeom_getYMax_r(geos.h, region, &y1);
        std::uniform_real_distribution<double> ux(x0 - reach - 1, x1 + reach + 1), uy(y0 - reach - 1, y1 + reach + 1);
        for (int i = 0; i < 40; ++i) {
            const double x = ux(rng), y = uy(rng);
            Geos::Geom p = geos.own(GEOSGeom_createPointFromXY_r(geos.h, x, y));
            // An empty result has no boundary to keep away from.
            const auto near = [&](const Geos::Geom &edges) {
                double d = 1;
                if (edges && GEOSisEmpty_r(geos.h, edges.get()) == 0) GEOSDistance_r(geos.h, p.get(), edges.get(), &d);
                return d < clearance;
            };
            if (near(edges_want) || near(edges_mine)) continue;
            const bool in_want = want != nullptr && GEOSIntersects_r(geos.h, p.get(), want) == 1;
            const bool in_mine = mine != nullptr && GEOSIntersects_r(geos.h, p.get(), mine) == 1;
            if (in_want != in_mine) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "point (%.3f, %.3f) is %s the offset, %s GEOS's", x, y,
                              in_mine ? "in" : "outside", in_want ? "in" : "outside");
                return buf;
            }
        }
        return "";
    }

    // Each operation on the pair, then on every rotation of A's loops'
    // starts with B as drawn, and of B's with A as drawn.
    void checkPair(Rng &rng, const char *category, uint32_t seed, const PAIR &pair)
    {
        size_t na = 0, nb = 0;
        for (const Pts &r : pair.a) na = std::max(na, r.size());
        for (const Pts &r : pair.b) nb = std::max(nb, r.size());
        for (int op = UNION; op <= INTERSECTION; ++op) {
            Geos::Geom want = referenceOf(op, pair.a, pair.b);
            for (size_t k = 0; k < na; ++k) check(rng, category, seed, op, rotated(pair.a, int(k)), pair.b, want.get());
            for (size_t k = 1; k < nb; ++k) check(rng, category, seed, op, pair.a, rotated(pair.b, int(k)), want.get());
        }
    }
};

TEST_F(ShapeSetGeos, HardPairsAgreeWithGeosWhereverTheLoopsStart)
{
    const uint32_t seed = envNumber("LW_SETCAL_SEED", 20261213);
    const uint32_t pairs = envNumber("LW_SETCAL_PAIRS", 30);
    const struct {
        const char *name;
        std::function<PAIR(Rng &)> make;
    } categories[] = {
        {"simple", simplePair},
        {"holes", holedPair},
        {"shared edges, whole", [](Rng &r) { return sharedEdgePair(r, false); }},
        {"shared edges, fractional", [](Rng &r) { return sharedEdgePair(r, true); }},
        {"collinear overlaps", collinearPair},
        {"touching at vertices", vertexTouchPair},
        {"self-touching", selfTouchPair},
        {"nested", nestedPair},
    };
    // Sanitized builds check a share of the pairs.
    uint64_t index = 0;
    for (const auto &c : categories) {
        for (uint32_t i = 0; i < pairs; ++i) {
            if (sanitizedSkips(index++))
                continue;
            const uint32_t pair_seed = seed + 7919 * i;
            Rng rng(pair_seed);
            checkPair(rng, c.name, pair_seed, c.make(rng));
        }
    }
    EXPECT_EQ(failures, 0) << failures << " of " << compared << " operations differ (LW_SETCAL_SEED=" << seed
                           << ")\n"
                           << tally() << report;
}

class ShapeSetGeosOffsets : public ShapeSetGeos {
protected:
    struct CATEGORY {
        const char *name;
        Pts (*make)(Rng &);
        double least, most;  // the widths drawn
        bool on_grid;        // whole and half widths only
    };

    // Loops of each category offset outwards and inwards by one width.
    void run(std::initializer_list<CATEGORY> categories)
    {
        const uint32_t seed = envNumber("LW_SETCAL_SEED", 20261213);
        const uint32_t loops = envNumber("LW_SETCAL_OFFSETS", 12);
        for (const CATEGORY &c : categories) {
            for (uint32_t i = 0; i < loops; ++i) {
                const uint32_t loop_seed = seed + 104729 * i;
                Rng rng(loop_seed);
                const Pts ring = c.make(rng);
                std::uniform_real_distribution<double> any(c.least, c.most);
                const float width =
                    c.on_grid ? 0.5f * float(whole(rng, int(2 * c.least), int(2 * c.most))) : float(any(rng));
                checkOffset(rng, c.name, loop_seed, ring, width);
                checkOffset(rng, c.name, loop_seed, ring, -width);
            }
        }
        EXPECT_EQ(failures, 0) << failures << " of " << compared << " offsets differ (LW_SETCAL_SEED=" << seed
                               << ")\n"
                               << tally() << report;
    }
};

TEST_F(ShapeSetGeosOffsets, AgreeWithGeosBufferOutwardsAndInwards)
{
    run({{"stars", starLoop, 0.5, 6, false}, {"wavy", wavyOutline, 0.5, 5, false}});
}

// Where the raw offset crosses itself the pieces it cuts out must be kept
// exactly where it winds around once or more: growing teeth until the gaps
// between them close keeps the tooth tips and drops the gap bottoms it
// winds around twice; shrinking drops the slivers where the outline has
// crossed over (wound around negatively or not at all), also for combs
// shrunk by exactly half a bar or tooth (sides meeting on one line) and
// for a thin end tooth whose side lies on one line with the bar's.
TEST_F(ShapeSetGeosOffsets, ClosingGapsAndVanishingTeethAgreeWithGeosBuffer)
{
    run({{"teeth", teethLoop, 0.5, 6, false},
         {"combs", combLoop, 0.25, 3, false},
         {"combs on the grid", combLoop, 0.5, 3, true}});
}

// The cases the reports named, as drawn.
TEST_F(ShapeSetGeos, NamedTouchingCases)
{
    const struct {
        const char *name;
        PAIR pair;
    } cases[] = {
        {"boxes sharing part of a side on tenths",
         {{rect(294.2, 235.2, 667.2, 646.2)}, {rect(667.2, 290.2, 867.2, 644.2)}}},
        // Points a float step or two apart are one point: the gap closes,
        // the corners meet, wherever in the rings they lie.
        {"boxes a float step apart along a side",
         {{rect(0, 0, 10.1, 10)}, {rect(std::nextafter(10.1f, 20.0f), 2, 20, 8)}}},
        {"corners a float step apart in both directions",
         {{rect(0, 0, 10, 10), rect(30, 30, 40, 40)},
          {{fp(std::nextafter(10.0f, 20.0f), std::nextafter(10.0f, 0.0f)), fp(20, 10), fp(20, 20), fp(10, 20)}}}},
        {"the two differences of overlapping boxes",
         {{{fp(0, 0), fp(30, 0), fp(30, 10), fp(20, 10), fp(20, 40), fp(0, 40)}},
          {{fp(20, 40), fp(30, 40), fp(30, 10), fp(50, 10), fp(50, 60), fp(20, 60)}}}},
    };
    for (const auto &c : cases) {
        Rng rng(1);
        checkPair(rng, c.name, 0, c.pair);
    }
    EXPECT_EQ(failures, 0) << failures << " of " << compared << " operations differ\n" << report;
}

} // namespace
