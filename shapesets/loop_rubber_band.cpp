// Rubber bands of loops: a loop's outline as integer points at a display
// scale, loaded into a fixed-size point array in chunks.  A loading that
// fills the array stops and the next call carries on from there, starting
// with the last point already drawn, so that the drawn polyline has no
// break.  Each list keeps its own resume state; loops loaded on their own
// share one.
#include <algorithm>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "geometry/point_array.h"
#include "kernels/float_guard.h"
#include "shapesets/loop.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_elmt.h"

namespace {

LOOP_BAND_STATE loneLoopsBand;

void appendPoint(POINT_ARRAY *points, const LONG_POINT &p, Boolean *is_complete)
{
    Boolean ok = FALSE;
    points->append(p, ok);
    if (!ok)
        *is_complete = FALSE;
}

LONG_POINT lastPoint(POINT_ARRAY *points)
{
    int32_t used = points->viewUsedCount();
    return used > 0 ? points->viewPoint(used - 1) : LONG_POINT();
}

} // namespace

BBOX LOOP::viewScaledBBox(float k)
{
    FLOAT_BBOX box = viewBBox();
    if (k != 1.0f && !box.isEmpty()) {
        box.top *= k;
        box.left *= k;
        box.right *= k;
        box.bottom *= k;
    }
    return BBOX(truncToInt32(double(box.top) - 0.5), truncToInt32(double(box.left) - 0.5),
                truncToInt32(double(box.right) + 0.5), truncToInt32(double(box.bottom) + 0.5));
}

void LOOP::loadRubberBand(POINT_ARRAY *pt_array_ptr, Boolean *is_set_ptr, Boolean *is_complete_ptr,
                          const float &rband_scale_factor, const BBOX &rband_bbox, LOOP_BAND_STATE *state)
{
    CALL_GUARD guard;
    LOOP_BAND_STATE &band = state != nullptr ? *state : loneLoopsBand;
    *is_set_ptr = TRUE;
    *is_complete_ptr = TRUE;
    if (elmt_list_ptr == nullptr || elementCount() == 0) {
        band.resume_elmt = nullptr;
        band.closing_pending = FALSE;
        return;
    }
    BBOX own = viewScaledBBox(rband_scale_factor);
    BBOX seen(std::max(own.top, rband_bbox.top), std::max(own.left, rband_bbox.left),
              std::min(own.right, rband_bbox.right), std::min(own.bottom, rband_bbox.bottom));
    if (seen.isEmpty() && rband_scale_factor <= 16.0f) {
        band.resume_elmt = nullptr;
        band.closing_pending = FALSE;
        return;
    }
    if (band.closing_pending) {
        appendPoint(pt_array_ptr, band.first_point, is_complete_ptr);
        appendPoint(pt_array_ptr, band.closing_point, is_complete_ptr);
        band.closing_pending = FALSE;
        return;
    }
    std::vector<SHAPE_ELMT *> elmts = elmt_list_ptr->members();
    const int32_t start_count = pt_array_ptr->viewUsedCount();
    size_t from = 0;
    if (band.resume_elmt) {
        appendPoint(pt_array_ptr, band.first_point, is_complete_ptr);
        while (from < elmts.size() && elmts[from] != band.resume_elmt)
            ++from;
        band.resume_elmt = nullptr;
    }
    for (size_t i = from; i < elmts.size(); ++i) {
        elmts[i]->loadPointPath(pt_array_ptr, is_complete_ptr, rband_scale_factor, rband_bbox);
        if (errorPending())
            return;
        if (!*is_complete_ptr) {
            // A loop that got no point in before the array filled starts
            // over next time: the last point in the array is another
            // loop's, and repeating it would draw a line between the two.
            if (pt_array_ptr->viewUsedCount() == start_count) {
                band.resume_elmt = nullptr;
                return;
            }
            band.resume_elmt = elmts[i];
            band.first_point = lastPoint(pt_array_ptr);
            return;
        }
    }
    FLOAT_POINT end = elmts.back()->viewEndPoint();
    band.closing_point = LONG_POINT(truncToInt32(double(end.x) * rband_scale_factor),
                                    truncToInt32(double(end.y) * rband_scale_factor));
    appendPoint(pt_array_ptr, band.closing_point, is_complete_ptr);
    if (!*is_complete_ptr) {
        band.first_point = lastPoint(pt_array_ptr);
        band.closing_pending = TRUE;
    }
    band.resume_elmt = nullptr;
}

void LOOP_LIST::loadRubberBand(POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, const float &rband_scale_factor,
                               const BBOX &rband_bbox, int32_t *counts, int32_t *num_loops_ptr)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    *num_loops_ptr = 0;
    pt_array_ptr->empty();
    std::vector<LOOP *> loops = members();
    size_t from = 0;
    if (band.resume_loop) {
        while (from < loops.size() && loops[from] != band.resume_loop)
            ++from;
        band.resume_loop = nullptr;
    }
    int32_t i = 0;
    for (size_t l = from; l < loops.size(); ++l, ++i) {
        *is_complete_ptr = TRUE;
        int32_t before = pt_array_ptr->viewUsedCount();
        Boolean is_set = FALSE;
        loops[l]->loadRubberBand(pt_array_ptr, &is_set, is_complete_ptr, rband_scale_factor, rband_bbox, &band);
        counts[i] = pt_array_ptr->viewUsedCount() - before;
        if (errorPending())
            return;
        if (!*is_complete_ptr) {
            band.resume_loop = loops[l];
            ++i;
            break;
        }
    }
    if (*is_complete_ptr)
        band.resume_loop = nullptr;
    *num_loops_ptr = i;
}
