// The lens drag's outline redrawn for one mouse move over a 1920 x 1080
// view (taken away where it was, drawn where the box now lands), with an
// outline of 5,000 points (a lens of about 600 x 400 pixels), against the
// floor: one inverting polyline pass over the same 5,000 points already in
// the surface's coordinates.  A move costs at least two passes (erase and
// draw), so 2 is the best ratio the redraw can have; what it adds beyond
// that is turning the kept 16-bit points into the surface's at the zoom.
//
// The surface and the outline are made outside the timed part.  Rounds
// alternate between the two, and the figure is the median of the per-round
// ratios (redraw / floor).
#include "app/docview/lens_drag.h"
#include "bench/bench_measure.h"
#include "platform/display_surface.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPoints = 5000;
constexpr int kRounds = 21;
constexpr int kMovesPerRound = 200;

// A wavy closed outline round the middle of its 600 x 400 box.
std::vector<LONG_POINT> lensOutline()
{
    std::vector<LONG_POINT> points;
    for (int i = 0; i < kPoints - 1; ++i) {
        const double t = 2.0 * M_PI * i / (kPoints - 1);
        const double r = 1.0 + 0.05 * std::sin(40.0 * t);
        points.emplace_back(int32_t(300 + 290 * r * std::cos(t)), int32_t(200 + 190 * r * std::sin(t)));
    }
    points.push_back(points.front());
    return points;
}

} // namespace

int main()
{
    const std::vector<LONG_POINT> outlinePoints = lensOutline();
    LENS_DRAG_OUTLINE outline;
    outline.AddPolygon(TRUE, outlinePoints.data(), int32_t(outlinePoints.size()), LONG_POINT(0, 0), 0, 0);
    std::vector<DISPLAY_POINT> floorPoints;
    for (const LONG_POINT &p : outlinePoints)
        floorPoints.push_back({p.x + 400, p.y + 300});
    OFFSCREEN_SURFACE surface(kWidth, kHeight);

    std::vector<double> ratios;
    double redrawTotal = 0, floorTotal = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double redraw = secondsOf([&]() {
            int32_t x = 400, y = 300;
            outline.Draw(surface, 1.0, x, y, 1.0);
            for (int move = 0; move < kMovesPerRound; ++move) {
                outline.Draw(surface, 1.0, x, y, 1.0);
                x += (move & 1) ? 3 : -2;
                y += (move & 2) ? 1 : -1;
                outline.Draw(surface, 1.0, x, y, 1.0);
            }
            outline.Draw(surface, 1.0, x, y, 1.0);
        });
        const double floor = secondsOf([&]() {
            for (int move = 0; move < kMovesPerRound + 1; ++move)
                surface.invertPolyline(floorPoints.data(), floorPoints.size());
        });
        ratios.push_back((redraw / (kMovesPerRound + 1)) / (floor / (kMovesPerRound + 1)));
        redrawTotal += redraw;
        floorTotal += floor;
    }
    const double moves = double(kRounds) * (kMovesPerRound + 1);
    std::printf("drag outline, %d points at %d x %d: redraw per move %.1f us, one polyline pass %.1f us, "
                "ratio %.2f (median of %d rounds; 2.00 is erase + draw at the floor's speed); load %s\n",
                kPoints, kWidth, kHeight, redrawTotal / moves * 1e6, floorTotal / moves * 1e6, median(ratios),
                kRounds, load().c_str());
    return 0;
}
