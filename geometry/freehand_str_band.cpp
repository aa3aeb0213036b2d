// A freehand stroke's rubber band: the stroke's points at the band's
// scale, drawn a piece at a time while the stroke grows.  The band layer
// inverts what it draws, so each load while the stroke is drawn hands out
// only the points added since the last one (joined to the point before
// them); a fresh load (a new stroke, the stroke's end, or the layer
// redrawing everything) starts from the first point.  One stroke is drawn
// at a time, so the resume position is shared by all strokes.
#include "foundation/error_slots.h"
#include "geometry/freehand_str.h"
#include "geometry/point_array.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

namespace {

int32_t freehandBandResume = 0;
Boolean freehandBandSawStroke = FALSE;

} // namespace

void FREEHAND_STR::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_interconnected_ptr = TRUE;
    *is_complete_ptr = TRUE;
    // A pass begins when the band's window has been opened again.
    const bool pass_start = !windowIdle[RBAND_WINDOW];
    windowIdle[RBAND_WINDOW] = TRUE;
    const bool redrawing_all = pass_start && rbandLayer != nullptr && rbandLayer->isRedrawingAll();
    if (strokeInProgress != freehandBandSawStroke || redrawing_all)
        freehandBandResume = 0;
    freehandBandSawStroke = strokeInProgress;

    const int32_t n = viewStrokePointCount();
    if (paintedWhileBuilt || !isBandEnabled() || n <= 1) {
        freehandBandResume = 0;
        return;
    }
    const float s = rbandScale;
    auto put = [&](int32_t i) {
        const FLOAT_POINT k = viewStrokePoint(i);
        Boolean ok = TRUE;
        points->append(LONG_POINT(truncToInt32(k.x * s), truncToInt32(k.y * s)), ok);
        return ok != 0;
    };
    int32_t next = freehandBandResume < n ? freehandBandResume : n;
    // A resumed load starts at the point the last one ended on.
    if (next > 0 && next < n && !put(next - 1)) {
        *is_complete_ptr = FALSE;
        return;
    }
    for (; next < n; ++next) {
        if (!put(next)) {
            *is_complete_ptr = FALSE;
            freehandBandResume = next;
            return;
        }
    }
    freehandBandResume = strokeInProgress ? n : 0;
}
