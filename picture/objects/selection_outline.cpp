// The selection's outlines for display.
//
// The display asks repeatedly; each call hands back the outline of at most
// one shape and says whether the pass is complete.  A pass goes over the
// listed lenses, then the members of the listed groups: their region
// outlines (shape outlines) or their lens-mask outlines (mask outlines);
// for RTOPs it ends with the selection box as one closed loop.  While the
// move tool alternates, a complete pass of shape outlines is followed by
// one of mask outlines.  Each kind keeps its own pass, so that a caller can
// resume either call by call.
#include <cmath>

#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "geometry/geom_comp.h"
#include "geometry/point_array.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"

namespace {

int32_t scaled(float value, float scale) { return truncatedCoordinate(value * scale); }

} // namespace

GEOM_COMP *SELECTION::outlineOf(GRAPHIC *lens, bool masks) const
{
    REGION *lens_region = lens->viewRegion();
    if (lens_region == nullptr)
        return nullptr;
    return masks ? lens_region->viewLensMaskShape() : lens_region->viewShape();
}

bool SELECTION::loadNextOutline(OUTLINE_PASS &pass, bool masks, float scale, POINT_ARRAY *points,
                                Boolean *is_interconnected_ptr, Boolean *is_complete_ptr, uint32_t &num_loops,
                                uint32_t **num_pts_in_loop_ptr)
{
    if (pass.shape != nullptr) {
        pass.shape->loadRubberBand(points, is_interconnected_ptr, is_complete_ptr, num_loops, num_pts_in_loop_ptr);
        if (*is_complete_ptr || errorPending())
            pass.shape = nullptr;
        return true;
    }
    while (pass.next < pass.lenses.size()) {
        GEOM_COMP *shape = outlineOf(pass.lenses[pass.next++], masks);
        if (shape == nullptr)
            continue;
        shape->initForRubberBand(scale);
        BBOX band(0, 0, -1, -1);
        if (shape->viewType() != SHAPE_CODE_PIX_MAP) {
            FLOAT_BBOX outline;
            shape->viewBBox(outline);
            if (!outline.isEmpty())
                band = BBOX(scaled(outline.top, scale), scaled(outline.left, scale), scaled(outline.right, scale),
                            scaled(outline.bottom, scale));
        }
        shape->setRbandBBox(band);
        shape->loadRubberBand(points, is_interconnected_ptr, is_complete_ptr, num_loops, num_pts_in_loop_ptr);
        if (!*is_complete_ptr && !errorPending())
            pass.shape = shape;
        return true;
    }
    return false;
}

void SELECTION::loadBoxOutline(float scale, POINT_ARRAY *points, Boolean *is_interconnected_ptr,
                               uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr)
{
    const int32_t top = scaled(box.top, scale), left = scaled(box.left, scale);
    const int32_t right = scaled(box.right, scale), bottom = scaled(box.bottom, scale);
    const LONG_POINT corners[5] = {LONG_POINT(left, top), LONG_POINT(right, top), LONG_POINT(right, bottom),
                                   LONG_POINT(left, bottom), LONG_POINT(left, top)};
    points->empty();
    for (const LONG_POINT &corner : corners) {
        Boolean ok = TRUE;
        points->append(corner, ok);
        if (!ok || errorPending())
            return;
    }
    num_loops = 1;
    *num_pts_in_loop_ptr = rectanglePoints;
    *is_interconnected_ptr = TRUE;
}

void SELECTION::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr,
                               uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr, const BBOX *target,
                               LONG_POINT *offset)
{
    CALL_GUARD guard;
    SELECTION_HOST *host = viewHost();
    bool masks = false;
    bool alternate = false;
    int32_t setting = 1;
    if (host != nullptr && host->viewMoveToolOutline(&setting)) {
        if (setting == 2)
            masks = true;
        else if (setting == 0) {
            alternate = true;
            masks = maskPassNext;
        }
    }

    float scale = 1.0f;
    LONG_POINT shift(0, 0);
    if (target == nullptr || target->isEmpty()) {
        const int32_t zoom = host != nullptr ? host->viewCanvasZoomLevel() : 0;
        scale = zoom >= 0 ? float(zoom + 1) : -1.0f / float(zoom - 1);
    } else {
        // A selection box without width or height fits by the other side;
        // a point fits at 1.
        const double width = double(box.right) - box.left, height = double(box.bottom) - box.top;
        const double x_ratio = width > 0 ? (double(target->right) - target->left) / width : HUGE_VAL;
        const double y_ratio = height > 0 ? (double(target->bottom) - target->top) / height : HUGE_VAL;
        const double ratio = std::fmin(x_ratio, y_ratio);
        scale = std::isfinite(ratio) ? float(ratio) : 1.0f;
        shift = LONG_POINT(truncatedCoordinate(float((double(target->left) - box.left) * scale)),
                           truncatedCoordinate(float((double(target->top) - box.top) * scale)));
    }
    if (offset != nullptr)
        *offset = shift;

    OUTLINE_PASS &pass = passes[masks ? 1 : 0];
    points->empty();
    *is_interconnected_ptr = FALSE;
    *is_complete_ptr = TRUE;
    num_loops = 0;
    if (box.isEmpty()) {
        pass = OUTLINE_PASS();
        return;
    }
    if (!pass.started) {
        pass.started = true;
        for (LENS *lens : [this] {
                 std::vector<LENS *> listed;
                 lenses.pushPosition();
                 LENS *lens = nullptr;
                 Boolean found = FALSE;
                 for (lenses.viewFirst(&lens, &found); found && !errorPending(); lenses.viewNext(&lens, &found))
                     listed.push_back(lens);
                 lenses.popPosition();
                 return listed;
             }())
            pass.lenses.push_back(lens);
        groups.pushPosition();
        GROUP *group = nullptr;
        Boolean found = FALSE;
        for (groups.viewFirst(&group, &found); found && !errorPending(); groups.viewNext(&group, &found)) {
            GRAPHIC_LIST *members = group != nullptr ? group->viewMemberList() : nullptr;
            if (members == nullptr)
                continue;
            members->pushPosition();
            GRAPHIC *member = nullptr;
            Boolean more = FALSE;
            for (members->viewFirst(&member, &more); more && !errorPending(); members->viewNext(&member, &more))
                pass.lenses.push_back(member);
            members->popPosition();
        }
        groups.popPosition();
    }

    bool loaded = false;
    if (!pass.rectanglePending) {
        loaded = loadNextOutline(pass, masks, scale, points, is_interconnected_ptr, is_complete_ptr, num_loops,
                                 num_pts_in_loop_ptr);
        if (errorPending()) {
            pass = OUTLINE_PASS();
            return;
        }
        if (pass.shape != nullptr || pass.next < pass.lenses.size()) {
            *is_complete_ptr = FALSE;
            return;
        }
    }
    // The end of the pass: RTOPs show as the selection box, in a call of
    // its own when this call already carries a shape.
    if (!masks && mode == SELECTION_RTOPS) {
        if (loaded) {
            pass.rectanglePending = true;
            *is_complete_ptr = FALSE;
            return;
        }
        loadBoxOutline(scale, points, is_interconnected_ptr, num_loops, num_pts_in_loop_ptr);
    }
    pass = OUTLINE_PASS();
    *is_complete_ptr = TRUE;
    if (alternate) {
        // Shape outlines, then mask outlines: the first pass does not end
        // the display's loop.
        *is_complete_ptr = masks ? TRUE : FALSE;
        maskPassNext = !masks;
    }
}
