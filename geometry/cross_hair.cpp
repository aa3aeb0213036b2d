/*
 * Builds a plus-shaped polyline from four arm ends, moves it by the centre of its box and turns it
 * into points for a rubber band. A band load needs initForRubberBand first; the first
 * loadRubberBand after it measures the box into the file-wide crossHairLoad, and a further call of
 * the same load works from those stored numbers. Since that record is shared by all markers, loads
 * of two markers must not be interleaved.
 */
#include "geometry/cross_hair.h"

#include <cmath>
#include <memory>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"
#include "kernels/float_guard.h"

namespace {

const char W_CROSS_HAIR_MAKE[] = "CROSS_HAIR::CROSS_HAIR( long, long )";
const char W_CROSS_HAIR_BAND[] =
    "CROSS_HAIR::loadRubberBand( POINT_ARRAY *point_array_ptr, Boolean *is_interconected_ptr, Boolean *is_complete_ptr )";
constexpr int32_t ARM_ENDS = 4;

// What a band load keeps between the calls of one load: one marker is
// loaded at a time.
struct CROSS_HAIR_LOAD {
    float cx = 0.0f, cy = 0.0f;
    int32_t width = 0, height = 0;
    Boolean completed = TRUE;
} crossHairLoad;

} // namespace

CROSS_HAIR::CROSS_HAIR(int32_t width, int32_t height)
    : CONSTRAINED_STR(CONSTRAINED_STR::newArgs()), width(width), height(height)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    std::unique_ptr<FLOAT_POINT_ARRAY> ends(
        checkedNew<FLOAT_POINT_ARRAY>(W_CROSS_HAIR_MAKE, ARM_ENDS, FLOAT_POINT_ARRAY::newArgs()));
    if (ends == nullptr) return;
    // The halving is done on integers so that both arms lie on whole pixels: a size of 20 gives
    // (20 - 1) / 2 = 9, with arm ends at 0 and 19.
    const float mid_x = float((width - 1) / 2), mid_y = float((height - 1) / 2);
    ends->setPoint(0, FLOAT_POINT(mid_x, 0.0f));
    ends->setPoint(1, FLOAT_POINT(mid_x, float(height - 1)));
    ends->setPoint(2, FLOAT_POINT(float(width - 1), mid_y));
    ends->setPoint(3, FLOAT_POINT(0.0f, mid_y));
    ends->setUsedCount(ARM_ENDS);
    setVertices(FALSE, ends.get());
}

CROSS_HAIR::~CROSS_HAIR() = default;

void CROSS_HAIR::centreAt(const LONG_POINT &p)
{
    BBOX box;
    viewBBox(box);
    // A box from 0 to 19 has its integer centre at 9, so for p.x = 100 the marker moves by 91.
    moveBy(p.x - (box.left + box.right) / 2, p.y - (box.top + box.bottom) / 2);
}

void CROSS_HAIR::initForRubberBand(float factor)
{
    CONSTRAINED_STR::initForRubberBand(factor);
    bandLoadStarted = FALSE;
}

void CROSS_HAIR::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_complete_ptr = TRUE;
    if (viewKnotArray() == nullptr || isWindowIdle(RBAND_WINDOW)) return;
    CROSS_HAIR_LOAD &load = crossHairLoad;
    if (!bandLoadStarted) {
        if (viewKnotCount() != ARM_ENDS) return;
        load.completed = FALSE;
        FLOAT_BBOX box;
        viewBBox(box);
        load.cx = (box.left + box.right) * 0.5f;
        load.cy = (box.top + box.bottom) * 0.5f;
        const bool empty = box.right < box.left || box.bottom < box.top;
        // An inverted box counts as having no size, which puts all four band points on the centre.
        load.width = empty ? 0 : truncToInt32(box.right - box.left);
        load.height = empty ? 0 : truncToInt32(box.bottom - box.top);
    } else if (load.completed) {
        // The previous load ran to its end and initForRubberBand was not called since. The array
        // stays empty and the load is reported as complete.
        reportError(ERR_CROSS_HAIR_BAND_INIT, "loadRubberBand(...) has not been initialized", W_CROSS_HAIR_BAND);
        return;
    }
    bandLoadStarted = TRUE;
    *is_interconnected_ptr = TRUE;
    // Centre and arms are treated differently: with a box from 0 to 19 and a scale of 4 the centre
    // 9.5 becomes 38, while the half width stays 19 / 2 = 9, giving ends at 29 and 47.
    const float cx = load.cx * rbandScale, cy = load.cy * rbandScale;
    const int32_t hw = load.width / 2, hh = load.height / 2;
    const FLOAT_POINT ends[ARM_ENDS] = {FLOAT_POINT(cx, cy - float(hh)), FLOAT_POINT(cx, cy + float(hh)),
                                       FLOAT_POINT(cx + float(hw), cy), FLOAT_POINT(cx - float(hw), cy)};
    for (const FLOAT_POINT &e : ends) {
        Boolean ok = FALSE;
        points->append(LONG_POINT(truncToInt32(e.x), truncToInt32(e.y)), ok);
        if (!ok) {
            *is_complete_ptr = FALSE;
            break;
        }
    }
    // A refused point leaves the load open, so the next call is accepted without a new
    // initForRubberBand.
    load.completed = *is_complete_ptr;
}
