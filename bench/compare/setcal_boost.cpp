// Outline set algebra against Boost.Geometry, in one process: union,
// difference and intersection of two 10,000-vertex polygons, and the
// mitred offset of a 5,000-vertex loop by 1 (Boost's mitre limit, 5, is
// never reached on this smooth outline, so both make the same joins).  Each round times the same
// operation on both sides from the same points (the inputs are rebuilt
// outside the timing: our operations spend their operands); the rounds
// are interleaved and the printed ratio is the median of the per-round
// ratios ours / Boost (above 1 means slower).  Areas are printed as a check
// that both sides did the same work.
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/float_point_array.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;

// A wavy closed outline of n vertices around a centre.
std::vector<FLOAT_POINT> wavy(int n, double cx, double cy, double r, int waves, double phase)
{
    std::vector<FLOAT_POINT> out;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        double rr = r * (1 + 0.15 * std::sin(waves * a + phase));
        out.emplace_back(float(cx + rr * std::cos(a)), float(cy + rr * std::sin(a)));
    }
    return out;
}

std::unique_ptr<SHAPE_SET_CAL> ourSet(const std::vector<FLOAT_POINT> &pts)
{
    auto *list = new LOOP_LIST;
    FLOAT_POINT_ARRAY array(pts.data(), int32_t(pts.size()), FLOAT_POINT_ARRAY::newArgs());
    list->_addAtEnd(0, int32_t(pts.size()), &array);
    return std::make_unique<SHAPE_SET_CAL>(&list);
}

BPolygon boostPolygon(const std::vector<FLOAT_POINT> &pts)
{
    BPolygon poly;
    for (const FLOAT_POINT &p : pts)
        bg::append(poly.outer(), BPoint(p.x, p.y));
    bg::correct(poly);
    return poly;
}

double evenOddArea(SHAPE_SET_CAL *set)
{
    if (set == nullptr || set->loop_list_ptr == nullptr)
        return 0.0;
    set->loop_list_ptr->computeDepths();
    double sum = 0;
    for (LOOP *loop : set->loop_list_ptr->members())
        sum += (loop->depth % 2 == 0 ? 1 : -1) * std::fabs(double(loop->viewArea()));
    return sum;
}

double seconds(const std::function<void()> &work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct CASE {
    const char *name;
    // Each returns the result's area; the set-up is outside the timing.
    std::function<std::function<double()>()> ours, boost;
};

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const auto a = wavy(10000, 0, 0, 100, 7, 0.0), b = wavy(10000, 40, 10, 90, 11, 1.0),
               c = wavy(5000, 0, 0, 100, 9, 0.5);
    const BPolygon pa = boostPolygon(a), pb = boostPolygon(b), pc = boostPolygon(c);

    auto ourOp = [&](int op) {
        return [&, op]() -> std::function<double()> {
            auto sa = std::make_shared<std::unique_ptr<SHAPE_SET_CAL>>(ourSet(a));
            auto sb = std::make_shared<std::unique_ptr<SHAPE_SET_CAL>>(ourSet(b));
            return [sa, sb, op]() {
                SHAPE_SET_CAL &x = **sa, &y = **sb;
                std::unique_ptr<SHAPE_SET_CAL> r(op == 0 ? x.plus(&y) : op == 1 ? x.minus(&y) : x * y);
                return evenOddArea(r.get());
            };
        };
    };
    auto boostOp = [&](int op) {
        return [&, op]() -> std::function<double()> {
            return [&, op]() {
                BMulti out;
                if (op == 0)
                    bg::union_(pa, pb, out);
                else if (op == 1)
                    bg::difference(pa, pb, out);
                else
                    bg::intersection(pa, pb, out);
                return bg::area(out);
            };
        };
    };
    CASE cases[] = {
        {"union 10k", ourOp(0), boostOp(0)},
        {"difference 10k", ourOp(1), boostOp(1)},
        {"intersection 10k", ourOp(2), boostOp(2)},
        {"offset 5k by 1",
         [&]() -> std::function<double()> {
             auto set = std::make_shared<std::unique_ptr<SHAPE_SET_CAL>>(ourSet(c));
             return [set]() {
                 LOOP_LIST *list = nullptr;
                 (*set)->loop_list_ptr->first()->expandDuplicateIntoALoopList(1.0f, &list);
                 double area = 0;
                 if (list)
                     for (LOOP *loop : list->members())
                         area += std::fabs(double(loop->viewArea()));
                 delete list;
                 return area;
             };
         },
         [&]() -> std::function<double()> {
             return [&]() {
                 BMulti out;
                 bg::buffer(pc, out, bg::strategy::buffer::distance_symmetric<double>(1.0),
                            bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_miter(),
                            bg::strategy::buffer::end_flat(), bg::strategy::buffer::point_square());
                 return bg::area(out);
             };
         }},
    };

    printf("%-18s %12s %12s %10s %14s %14s\n", "operation", "ours s", "boost s", "ratio", "ours area", "boost area");
    for (const CASE &c : cases) {
        std::vector<double> ratios, ours_t, boost_t;
        double ours_area = 0, boost_area = 0;
        for (int r = 0; r < rounds; ++r) {
            auto o = c.ours();
            auto t = c.boost();
            double to = seconds([&] { ours_area = o(); });
            double tb = seconds([&] { boost_area = t(); });
            ours_t.push_back(to);
            boost_t.push_back(tb);
            ratios.push_back(to / tb);
        }
        printf("%-18s %12.4f %12.4f %10.1f %14.1f %14.1f\n", c.name, median(ours_t), median(boost_t), median(ratios),
               ours_area, boost_area);
        fflush(stdout);
    }
    return 0;
}
