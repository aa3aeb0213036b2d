// Outline set algebra against GEOS, in one process, through GEOS's C API:
// union, difference and intersection of two wavy polygons of 1,000 and of
// 10,000 vertices, mitred offsets (outwards and inwards) of wavy loops of
// 1,000, 5,000 and 10,000 vertices, and the mitred offset of a 2,000-vertex
// loop with deep teeth whose raw offset crosses itself many times.  Each
// round times the same operation on both sides from the same points
// (inputs built outside the timing: our operations spend their operands),
// the rounds interleaved; the printed ratio is the median of the per-round
// ratios ours / GEOS (above 1 means slower).  Times are the thread's
// processor time.  The areas are printed side by side as a check that both
// did the same work.  An optional second argument picks the operations
// whose name holds it.
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/float_point_array.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

using Pts = std::vector<FLOAT_POINT>;

// A wavy closed outline of n vertices around a centre.
Pts wavy(int n, double cx, double cy, double r, int waves, double depth, double phase)
{
    Pts out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double rr = r * (1 + depth * std::sin(waves * a + phase));
        out.emplace_back(float(cx + rr * std::cos(a)), float(cy + rr * std::sin(a)));
    }
    return out;
}

std::unique_ptr<SHAPE_SET_CAL> ourSet(const Pts &pts)
{
    auto *list = new LOOP_LIST;
    FLOAT_POINT_ARRAY array(pts.data(), int32_t(pts.size()), FLOAT_POINT_ARRAY::newArgs());
    list->_addAtEnd(0, int32_t(pts.size()), &array);
    return std::make_unique<SHAPE_SET_CAL>(&list);
}

GEOSContextHandle_t geos = nullptr;

GEOSGeometry *geosPolygon(const Pts &pts)
{
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(geos, unsigned(pts.size() + 1), 2);
    for (size_t i = 0; i <= pts.size(); ++i)
        GEOSCoordSeq_setXY_r(geos, seq, unsigned(i), pts[i % pts.size()].x, pts[i % pts.size()].y);
    return GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, seq), nullptr, 0);
}

double geosArea(GEOSGeometry *g)
{
    double a = 0;
    if (g != nullptr) GEOSArea_r(geos, g, &a);
    GEOSGeom_destroy_r(geos, g);
    return a;
}

double evenOddArea(LOOP_LIST *list)
{
    if (list == nullptr) return 0.0;
    list->computeDepths();
    double sum = 0;
    for (LOOP *loop : list->members()) sum += (loop->depth % 2 == 0 ? 1 : -1) * std::fabs(double(loop->viewArea()));
    return sum;
}

// The processor time of this thread: on a machine shared with other work
// the wall clock also counts the time the thread waited for a processor.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double seconds(const std::function<void()> &work)
{
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct CASE {
    const char *name;
    // Each makes its inputs and returns the timed work, which answers the
    // result's area.
    std::function<std::function<double()>()> ours, peer;
};

CASE setCase(const char *name, int op, const Pts &a, const Pts &b)
{
    auto ours = [=]() -> std::function<double()> {
        auto sa = std::shared_ptr<SHAPE_SET_CAL>(ourSet(a)), sb = std::shared_ptr<SHAPE_SET_CAL>(ourSet(b));
        return [=]() {
            std::unique_ptr<SHAPE_SET_CAL> r(op == 0 ? sa->plus(sb.get()) : op == 1 ? sa->minus(sb.get()) : *sa * *sb);
            return evenOddArea(r ? r->loop_list_ptr : nullptr);
        };
    };
    auto peer = [=]() -> std::function<double()> {
        auto ga = std::shared_ptr<GEOSGeometry>(geosPolygon(a), [](GEOSGeometry *g) { GEOSGeom_destroy_r(geos, g); });
        auto gb = std::shared_ptr<GEOSGeometry>(geosPolygon(b), [](GEOSGeometry *g) { GEOSGeom_destroy_r(geos, g); });
        return [=]() {
            return geosArea(op == 0   ? GEOSUnion_r(geos, ga.get(), gb.get())
                            : op == 1 ? GEOSDifference_r(geos, ga.get(), gb.get())
                                      : GEOSIntersection_r(geos, ga.get(), gb.get()));
        };
    };
    return {name, ours, peer};
}

// Our mitred offset of one loop (the union of the pieces it resolves
// into) against GEOS's mitred buffer with a mitre limit that no join of
// these outlines reaches.
CASE offsetCase(const char *name, const Pts &c, float width)
{
    auto ours = [=]() -> std::function<double()> {
        auto set = std::shared_ptr<SHAPE_SET_CAL>(ourSet(c));
        return [=]() {
            LOOP_LIST *list = nullptr;
            set->loop_list_ptr->first()->expandDuplicateIntoALoopList(width, &list);
            const double area = evenOddArea(list);
            delete list;
            return area;
        };
    };
    auto peer = [=]() -> std::function<double()> {
        auto g = std::shared_ptr<GEOSGeometry>(geosPolygon(c), [](GEOSGeometry *x) { GEOSGeom_destroy_r(geos, x); });
        return [=]() { return geosArea(GEOSBufferWithStyle_r(geos, g.get(), width, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 100.0)); };
    };
    return {name, ours, peer};
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const char *only = argc > 2 ? argv[2] : nullptr;
    geos = GEOS_init_r();
    const Pts a1 = wavy(1000, 0, 0, 100, 7, 0.15, 0.0), b1 = wavy(1000, 40, 10, 90, 11, 0.15, 1.0);
    const Pts a10 = wavy(10000, 0, 0, 100, 7, 0.15, 0.0), b10 = wavy(10000, 40, 10, 90, 11, 0.15, 1.0);
    const Pts c = wavy(5000, 0, 0, 100, 9, 0.15, 0.5);
    const Pts c1 = wavy(1000, 0, 0, 100, 9, 0.15, 0.5), c10 = wavy(10000, 0, 0, 100, 9, 0.15, 0.5);
    // 200 teeth 2 units apart at the rim: offsets by 2 and 3 close them up.
    const Pts teeth = wavy(2000, 0, 0, 100, 200, 0.1, 0.0);
    const CASE cases[] = {
        setCase("union 1k", 0, a1, b1),
        setCase("difference 1k", 1, a1, b1),
        setCase("intersection 1k", 2, a1, b1),
        setCase("union 10k", 0, a10, b10),
        setCase("difference 10k", 1, a10, b10),
        setCase("intersection 10k", 2, a10, b10),
        offsetCase("offset 1k by 2", c1, 2.0f),
        offsetCase("offset 10k by 2", c10, 2.0f),
        offsetCase("offset 1k by -2", c1, -2.0f),
        offsetCase("offset 10k by -2", c10, -2.0f),
        offsetCase("offset 5k by 1", c, 1.0f),
        offsetCase("offset 5k by 2", c, 2.0f),
        offsetCase("offset teeth by 3", teeth, 3.0f),
    };
    printf("%-20s %12s %12s %10s %14s %14s\n", "operation", "ours s", "GEOS s", "ratio", "ours area", "GEOS area");
    for (const CASE &k : cases) {
        if (only != nullptr && strstr(k.name, only) == nullptr) continue;
        std::vector<double> ratios, ours_t, peer_t;
        double ours_area = 0, peer_area = 0;
        for (int r = 0; r < rounds; ++r) {
            auto o = k.ours();
            auto p = k.peer();
            // Each side goes first in every other round, so that neither
            // always finds the heap as the other left it.
            double to = 0, tp = 0;
            if (r % 2 == 0) {
                to = seconds([&] { ours_area = o(); });
                tp = seconds([&] { peer_area = p(); });
            } else {
                tp = seconds([&] { peer_area = p(); });
                to = seconds([&] { ours_area = o(); });
            }
            if (getenv("LW_BENCH_ROUNDS") != nullptr) fprintf(stderr, "  %s round %d: %.5f %.5f\n", k.name, r, to, tp);
            ours_t.push_back(to);
            peer_t.push_back(tp);
            ratios.push_back(to / tp);
        }
        printf("%-20s %12.4f %12.4f %10.2f %14.1f %14.1f\n", k.name, median(ours_t), median(peer_t), median(ratios),
               ours_area, peer_area);
        fflush(stdout);
    }
    GEOS_finish_r(geos);
    return 0;
}
