// Times polygon filling into an 8-bit coverage raster: this engine's
// polygon scan conversion (a constrained polyline's interior, raster form)
// against cairo filling the same path on an A8 image surface, both in this
// one process through their own interfaces.  Each round clears and fills
// once on each side (the order alternating), and the figure printed is the
// median over the rounds of our time over cairo's (above 1: slower).
//
// Cases, even-odd rule, with and without edge smoothing (cairo's default
// antialiasing against ANTIALIAS_NONE):
// - star: one polygon of 10,000 edges spanning a 4096 x 4096 raster;
// - page: 2,400 glyph-like outlines (an outer ring of 24 edges and a
//   counter of 12) in rows over a 2480 x 3508 page, one path.
// Built and run by compare_scan.sh.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/constrained_str.h"
#include "kernels/otype.h"

namespace {

struct LOOP {
    std::vector<FLOAT_POINT> points;
};

// A star-shaped polygon about the centre whose radius wanders randomly.
std::vector<LOOP> starCase(int edges, int size)
{
    uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65535.0;
    };
    LOOP loop;
    const double c = size / 2.0;
    for (int i = 0; i < edges; ++i) {
        const double a = 2.0 * M_PI * i / edges;
        const double r = c * (0.3 + 0.69 * rnd());
        loop.points.emplace_back(float(c + r * std::cos(a)), float(c + r * std::sin(a)));
    }
    return {loop};
}

// Rows of small outlines with a counter, like the letters of a page.
std::vector<LOOP> pageCase(int width, int height, int count)
{
    std::vector<LOOP> loops;
    const int perRow = 60;
    const double pitchX = double(width - 80) / perRow, pitchY = 80.0;
    for (int g = 0; g < count; ++g) {
        const double cx = 40 + pitchX * (g % perRow + 0.5), cy = 60 + pitchY * (g / perRow);
        if (cy + 20 > height) break;
        LOOP outer, inner;
        for (int i = 0; i < 24; ++i) {
            const double a = 2.0 * M_PI * i / 24;
            const double r = 12.0 + 3.0 * std::sin(3 * a + g);
            outer.points.emplace_back(float(cx + 0.8 * r * std::cos(a)), float(cy + r * std::sin(a)));
        }
        for (int i = 0; i < 12; ++i) {
            const double a = -2.0 * M_PI * i / 12;
            inner.points.emplace_back(float(cx + 3.5 * std::cos(a)), float(cy - 2 + 5.0 * std::sin(a)));
        }
        loops.push_back(outer);
        loops.push_back(inner);
    }
    return loops;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct RESULT {
    double ratio, ours, theirs;
    double oursSum, theirsSum;
};

RESULT run(const std::vector<LOOP> &loops, int width, int height, bool smooth, int rounds)
{
    // Our side: one shape holding every loop.
    std::vector<FLOAT_POINT> all;
    std::vector<uint32_t> sizes;
    for (const LOOP &l : loops) {
        all.insert(all.end(), l.points.begin(), l.points.end());
        sizes.push_back(uint32_t(l.points.size()));
    }
    CONSTRAINED_STR shape(TRUE, all.data(), int32_t(all.size()), FALSE, CONSTRAINED_STR::newArgs());
    if (sizes.size() > 1) shape.setNumPtsOfLoops(uint32_t(sizes.size()), sizes.data());
    shape.setAntiAlias(smooth ? TRUE : FALSE);
    const BBOX box(0, 0, width - 1, height - 1);
    std::vector<char> ours(size_t(width) * size_t(height));

    // Cairo's side: the same path on an A8 surface.
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t *cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    unsigned char *theirs = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);

    auto fillOurs = [&] {
        shape.setInteriorBBox(box);
        shape.initForLoadInterior(1);
        shape.loadInterior(OTYPE_MASK, ours.data(), box, 1);
        shape.endLoadInterior();
    };
    auto fillTheirs = [&] {
        cairo_surface_flush(surface);
        std::memset(theirs, 0, size_t(stride) * size_t(height));
        cairo_surface_mark_dirty(surface);
        cairo_new_path(cr);
        for (const LOOP &l : loops) {
            cairo_move_to(cr, l.points[0].x, l.points[0].y);
            for (size_t i = 1; i < l.points.size(); ++i) cairo_line_to(cr, l.points[i].x, l.points[i].y);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        cairo_surface_flush(surface);
    };

    // One warm-up each, then interleaved rounds.
    fillOurs();
    fillTheirs();
    std::vector<double> ratios, oursT, theirsT;
    for (int r = 0; r < rounds; ++r) {
        double to = 0, tt = 0;
        for (int side = 0; side < 2; ++side) {
            const bool oursFirst = (r % 2) == 0;
            const bool doOurs = (side == 0) == oursFirst;
            const auto a = std::chrono::steady_clock::now();
            if (doOurs)
                fillOurs();
            else
                fillTheirs();
            const auto b = std::chrono::steady_clock::now();
            (doOurs ? to : tt) = seconds(a, b);
        }
        ratios.push_back(to / tt);
        oursT.push_back(to);
        theirsT.push_back(tt);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The coverage each side laid down, to show both did the same work.
    double so = 0, st = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            so += static_cast<unsigned char>(ours[size_t(y) * width + x]);
            st += theirs[size_t(y) * stride + x];
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (errorPending()) std::fprintf(stderr, "error: %s\n", errorMessage[errorLevel]);
    return RESULT{median(ratios), median(oursT), median(theirsT), so / 255.0, st / 255.0};
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    struct CASE {
        const char *name;
        std::vector<LOOP> loops;
        int w, h;
    } cases[] = {
        {"star 10k edges 4096^2", starCase(10000, 4096), 4096, 4096},
        {"page of glyphs 2480x3508", pageCase(2480, 3508, 2400), 2480, 3508},
    };
    std::printf("%-28s %-8s %10s %10s %8s %14s %14s\n", "case", "smooth", "ours ms", "cairo ms", "ratio",
                "ours cover", "cairo cover");
    // An optional second argument keeps only the cases whose name holds it.
    const char *only = argc > 2 ? argv[2] : nullptr;
    for (const CASE &c : cases) {
        if (only != nullptr && std::strstr(c.name, only) == nullptr) continue;
        for (bool smooth : {true, false}) {
            const RESULT r = run(c.loops, c.w, c.h, smooth, rounds);
            std::printf("%-28s %-8s %10.2f %10.2f %8.2f %14.0f %14.0f\n", c.name, smooth ? "yes" : "no", r.ours * 1e3,
                        r.theirs * 1e3, r.ratio, r.oursSum, r.theirsSum);
        }
    }
    return 0;
}
