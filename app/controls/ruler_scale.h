// The rulers' arithmetic without windows: how many screen pixels a tick
// takes for a unit, resolution and zoom, how many ticks lie between two
// labels, what each label reads, and the list of ticks a ruler of a given
// length shows for an origin.
//
// Ticks sit at origin + k x spacing for whole k; the list starts at the
// first k whose tick lies at 0 or beyond, so a scrolled picture (origin
// below 0) starts at the first visible multiple and every tick keeps the
// number that counts it from the origin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum RULER_UNIT : int32_t {
    RULER_PIXELS = 0,
    RULER_INCHES = 1,
    RULER_CM = 2,
    RULER_MM = 3,
    RULER_POINTS = 4,
    RULER_PICAS = 5,
};

struct RULER_SPACING {
    double spacing = 0;         // screen pixels between two ticks
    double valueStep = 1;       // the unit value one major period counts
    int32_t subdivisions = 1;   // ticks per value step
};

struct RULER_TICK {
    int32_t position;   // pixels from the ruler's start
    int32_t k;          // ticks from the origin
    int32_t length;     // 8 major, 6 half, 3 other
    std::string label;  // empty between labels
};

namespace ruler_scale {

// A unit outside 0..5 reads as pixels.
int32_t validUnit(int32_t unit);
// Screen pixels per unit at 100 percent.
double unitScale(int32_t unit, double resolution);
RULER_SPACING computeSpacing(int32_t unit, double resolution, double zoom);
// Ticks between two labels for the spacing.
int32_t labelInterval(int32_t unit, double spacing);
int32_t majorPeriod(int32_t unit);
// The label of the k-th tick from the origin.
std::string formatTickLabel(int32_t unit, int32_t k, const RULER_SPACING &spacing);
// The ticks a ruler `length` pixels long shows with the origin at `origin`
// pixels from its start.
std::vector<RULER_TICK> rulerTicks(int32_t unit, double resolution, double zoom, int32_t origin, int32_t length);
// The zoom factor of a canvas zoom level: level + 1 from 0 up, 1 / (1 - level) below.
double zoomOfLevel(int32_t level);

} // namespace ruler_scale
