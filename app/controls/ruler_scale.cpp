/*
 * Works out which ticks and labels a ruler shows for a unit, a resolution and a zoom.
 * computeSpacing finds a readable tick distance, labelInterval derives from it how often a label
 * is due, and rulerTicks walks the tick numbers along the ruler, calling formatTickLabel where one
 * is. Nothing is kept between calls, and an unknown unit counts as pixels throughout.
 */
#include "app/controls/ruler_scale.h"

#include <cmath>
#include <cstdio>

namespace ruler_scale {

namespace {

// Ticks closer than this are merged into coarser ones.
constexpr double MIN_TICK_SPACING = 6.5;
// Labels further apart than this get more labels between them.
constexpr double MAX_LABEL_SPACING = 156.0;

// A tick's length: whole periods long, half periods medium.
int32_t tickLength(int32_t k, int32_t period)
{
    if (k % period == 0)
        return 8;
    // A period of 8 has its half ticks at multiples of 4, one of 10 at multiples of 5.
    if (period >= 2 && k % (period / 2) == 0)
        return 6;
    return 3;
}

} // namespace

int32_t validUnit(int32_t unit) { return unit >= RULER_PIXELS && unit <= RULER_PICAS ? unit : RULER_PIXELS; }

double unitScale(int32_t unit, double resolution)
{
    switch (validUnit(unit)) {
    case RULER_INCHES:
        return resolution;
    case RULER_CM:
        return resolution * 0.39370078740157477;
    case RULER_MM:
        return resolution * 0.03937007874015748;
    case RULER_PICAS:
        return resolution * double(0.16666667f);
    default:
        return 1.0;
    }
}

double zoomOfLevel(int32_t level) { return level >= 0 ? double(level) + 1.0 : 1.0 / (1.0 - double(level)); }

RULER_SPACING computeSpacing(int32_t unit, double resolution, double zoom)
{
    unit = validUnit(unit);
    RULER_SPACING out;
    double s = unitScale(unit, resolution) * zoom;
    // A resolution or zoom of nothing would never reach the tick spacing.
    if (!(s > 0) || !std::isfinite(s))
        s = 1.0;
    // Pixels at zoom 1 start at s = 1, so one step makes a tick every 10 pixels, worth 10 units.
    while (s < MIN_TICK_SPACING) {
        s *= 10.0;
        out.valueStep *= 10.0;
    }
    out.subdivisions = 1;
    // A pixel or point this wide gets one tick and is not divided further.
    if ((unit == RULER_PIXELS || unit == RULER_POINTS) && zoom >= MIN_TICK_SPACING) {
        out.spacing = s;
        return out;
    }
    double c = 2.0;
    double t = s * 0.5;
    while (t > MIN_TICK_SPACING) {
        out.subdivisions *= int32_t(c);
        // Decimal units divide by 2 and 5 in turn; inches only halve, which keeps the denominators
        // powers of two. At 96 pixels per inch the spacing goes 96, 48, 24, 12 and stops before 6,
        // giving 8 subdivisions.
        if (unit != RULER_INCHES)
            c = c == 2.0 ? 5.0 : 2.0;
        s = t;
        t = s / c;
    }
    out.spacing = s;
    return out;
}

int32_t labelInterval(int32_t unit, double spacing)
{
    int32_t n = validUnit(unit) == RULER_INCHES ? 8 : 10;
    // For decimal units n falls 10, 5, 2, 1: at 20 pixels per tick, 200 is too wide, so every
    // fifth tick is labelled.
    while (n > 1 && double(n) * spacing > MAX_LABEL_SPACING)
        n /= 2;
    return n;
}

int32_t majorPeriod(int32_t unit) { return validUnit(unit) == RULER_INCHES ? 8 : 10; }

std::string formatTickLabel(int32_t unit, int32_t k, const RULER_SPACING &spacing)
{
    char text[48];
    const int32_t sub = spacing.subdivisions > 0 ? spacing.subdivisions : 1;
    if (validUnit(unit) == RULER_INCHES) {
        const int32_t whole = k / sub;
        int32_t numerator = k - sub * whole;
        if (numerator != 0) {
            int32_t denominator = sub;
            // With 8 subdivisions tick 6 reads 3/4, and tick 12 reads 1/2 without its whole inch.
            while (numerator % 2 == 0 && denominator % 2 == 0) {
                numerator /= 2;
                denominator /= 2;
            }
            std::snprintf(text, sizeof text, "%d/%d", numerator, denominator);
        } else {
            std::snprintf(text, sizeof text, "%d", int32_t(spacing.valueStep * double(whole)));
        }
        return text;
    }
    std::snprintf(text, sizeof text, "%G", double(k) / double(sub) * spacing.valueStep);
    return text;
}

std::vector<RULER_TICK> rulerTicks(int32_t unit, double resolution, double zoom, int32_t origin, int32_t length)
{
    unit = validUnit(unit);
    const RULER_SPACING spacing = computeSpacing(unit, resolution, zoom);
    const int32_t n = labelInterval(unit, spacing.spacing);
    const int32_t period = majorPeriod(unit);
    std::vector<RULER_TICK> ticks;
    if (length <= 0)
        return ticks;
    const double s = spacing.spacing;
    // The first tick at 0 or beyond, counted from the origin.
    auto first = int64_t(std::ceil(-double(origin) / s));
    for (int64_t k = first;; ++k) {
        // The small addition keeps a rounding error just below a whole pixel from moving the tick
        // one pixel back.
        const double at = std::floor(double(origin) + double(k) * s + 1e-9);
        if (at > double(length))
            break;
        if (at < 0)
            continue;
        RULER_TICK tick;
        tick.position = int32_t(at);
        tick.k = int32_t(k);
        tick.length = tickLength(tick.k, period);
        if (tick.k % n == 0)
            tick.label = formatTickLabel(unit, tick.k, spacing);
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

} // namespace ruler_scale
