/*
 * Stretches a polyline template over the box that one drag spans. The press sets the anchor,
 * removes the knots shown and raises the construction flag; drag, cursor, exit and release events
 * are ignored while that flag is clear. Each position goes through positionFor to _position, which
 * applies the square rule, widens the box to whole pixels and has the base class map the template
 * onto it. The release positions once more and then drops the template, so nothing is left to
 * stretch afterwards. A polygon string can also hand out its own knots as such a template.
 */
#include "geometry/constrained_str.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/pers_types.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_duplicate.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

namespace {

const char W_CONSTRAINED_STR_TEMPLATE[] = "CONSTRAINED_STR::CONSTRAINED_STR( Boolean, FLOAT_POINT_ARRAY *, Boolean, Boolean, ImplConstr )";
const char W_CONSTRAINED_STR_POSITION[] = "CONSTRAINED_STR::_position( LONG_POINT& new_point )";
const char W_CONSTRAINED_STR_DUPLICATE[] = "CONSTRAINED_STR::duplicate( GEOM_COMP ** )";

// Press and drag positions become whole pixels: trunc(v) + 1.
FLOAT_POINT integralPoint(const FLOAT_POINT &p)
{
    // Starting from a copy keeps the tag. Both 10.0 and 10.7 become 11.
    FLOAT_POINT q = p;
    q.x = float(truncToInt32(p.x)) + 1.0f;
    q.y = float(truncToInt32(p.y)) + 1.0f;
    return q;
}

FLOAT_POINT withTag(FLOAT_POINT p, int16_t tag)
{
    p.tag = tag;
    return p;
}

PERS_TYPE_REGISTRAR constrainedRegistrar(CONSTRAINED_STR_TYPE, buildPersObject<CONSTRAINED_STR>);

} // namespace

CONSTRAINED_STR::CONSTRAINED_STR(const ImplConstr &args) : CONSTRAINED_DRAG<POLYSTR>(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    // A shape without a file is new and has no stored level to bring up to date.
    if (file == nullptr) setShowKnotsSetting(TRUE);
    else upgradeLevel(CONSTRAINED_STR_TYPE, CONSTRAINED_STR_BODY_BYTES, CONSTRAINED_STR_REF_BYTES / 4 - 1);
}

CONSTRAINED_STR::CONSTRAINED_STR(Boolean closed, FLOAT_POINT_ARRAY *template_points, const ImplConstr &args)
    : CONSTRAINED_DRAG<POLYSTR>(args)
{
    takeTemplate(closed, template_points, W_CONSTRAINED_STR_TEMPLATE);
}

CONSTRAINED_STR::CONSTRAINED_STR(Boolean closed, const FLOAT_POINT *points, int32_t count, Boolean keep_aspect,
                                 const ImplConstr &args)
    : CONSTRAINED_DRAG<POLYSTR>(closed, points, count, args)
{
    if (errorPending()) return;
    setProportionalFlag(keep_aspect);
    setShowKnotsSetting(TRUE);
}

void CONSTRAINED_STR::setKnotsTo(Boolean closed, const FLOAT_POINT *points, int32_t count, const char *where)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *array = checkedNew<FLOAT_POINT_ARRAY>(where, points, count, FLOAT_POINT_ARRAY::newArgs());
    // On failure the old knots stay in place.
    if (array == nullptr) return;
    setVertices(closed, array);
    delete array;
}

// ---------------------------------------------------------------------------
// The drag

FLOAT_POINT CONSTRAINED_STR::constrainedCorner(const FLOAT_POINT &p) const
{
    // currentEvent is set only while positionFor runs, so a direct call of _position goes by the
    // flag alone.
    const bool square = viewProportionalFlag() || (currentEvent != nullptr && currentEvent->isShift());
    if (!square) return p;
    const float ax = std::fabs(p.x - anchor.x), ay = std::fabs(p.y - anchor.y);
    // With the anchor at (10,10) and the pointer at (40,25), s is 15 and the corner becomes
    // (25,25). A two-point template gives (40,10) instead, because twice 15 does not exceed 30.
    const float s = std::min(ax, ay);
    FLOAT_POINT q = p;
    if (dragTemplate != nullptr && dragTemplate->viewMemberCount() == 2) {
        // A line snaps to horizontal, vertical or the diagonal.
        if (2.0f * ay <= ax) return withTag(FLOAT_POINT(p.x, anchor.y), p.tag);
        if (2.0f * ax <= ay) return withTag(FLOAT_POINT(anchor.x, p.y), p.tag);
    }
    q.x = p.x < anchor.x ? anchor.x - s : anchor.x + s;
    q.y = p.y < anchor.y ? anchor.y - s : anchor.y + s;
    return q;
}

void CONSTRAINED_STR::_position(const FLOAT_POINT &target)
{
    CALL_GUARD guard;
    const bool line = dragTemplate != nullptr && dragTemplate->viewMemberCount() == 2;
    FLOAT_POINT q = constrainedCorner(target);
    if (!line) {
        // A corner level with the anchor counts as leftward or upward, so a press without movement
        // still spans one pixel rather than none.
        if (q.x <= anchor.x) q.x -= 1.0f;
        if (q.y <= anchor.y) q.y -= 1.0f;
    }
    DRAG_FRAME f;
    // The corner must be final here, since the frame's drag extents are taken from it.
    if (!beginStretch(q, f, W_CONSTRAINED_STR_POSITION)) return;
    if (!line) {
        // The box includes the pixels at both ends.
        const float e = edgeEpsilon;
        // For an anchor at 11 and a corner at 20, the box runs from 10 to 20 less e. For a corner
        // at 5, already moved to 4, it runs from 11 less e down to 4. Both end pixels are covered
        // whichever way the drag goes.
        if (f.dx > 0.0f) {
            f.dx = f.dx + 1.0f - e;
            f.x0 = anchor.x - 1.0f;
        } else {
            f.dx = f.dx + e;
            f.x0 = anchor.x - e;
        }
        if (f.dy > 0.0f) {
            f.dy = f.dy + 1.0f - e;
            f.y0 = anchor.y - 1.0f;
        } else {
            f.dy = f.dy + e;
            f.y0 = anchor.y - e;
        }
    }
    finishStretch(f);
}

void CONSTRAINED_STR::positionFor(const V787_EVENT &event, const FLOAT_POINT &target)
{
    // Passing through withEvent lets constrainedCorner see whether Shift is held at this very
    // event.
    withEvent(event, [&] { _position(target); });
}

void CONSTRAINED_STR::handleEvent(DOWN_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    const FLOAT_POINT p = integralPoint(event.viewPosition());
    startDrag(p);
    // Must be set before the first positioning, which already reads it.
    edgeEpsilon = 0.0001f;
    positionFor(event, p);
    if (errorPending()) {
        // Ends the failed drag, so that later events are ignored and the destructor does not clear
        // a flag that another shape may have raised since.
        buttonHeld = FALSE;
        constructionFlag = FALSE;
    }
}

void CONSTRAINED_STR::handleEvent(DRAG_EVENT &event)
{
    CALL_GUARD guard;
    if (!constructionFlag) return;
    lastPosition = integralPoint(event.viewPosition());
    positionFor(event, lastPosition);
}

void CONSTRAINED_STR::handleEvent(CURSOR_EVENT &event)
{
    CALL_GUARD guard;
    if (!constructionFlag || !buttonHeld) return;
    // Taken as it comes, without the whole-pixel step of press and drag.
    lastPosition = event.viewPosition();
    positionFor(event, lastPosition);
}

void CONSTRAINED_STR::handleEvent(EXIT_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!constructionFlag || !buttonHeld) return;
    lastPosition = event.viewPosition();
    positionFor(event, lastPosition);
}

void CONSTRAINED_STR::handleEvent(UP_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!constructionFlag) return;
    FLOAT_POINT p = integralPoint(event.viewPosition());
    int32_t width = 0, height = 0;
    SHAPE_HOST *host = currentShapeHost();
    if (host != nullptr && host->viewPictureSize(width, height)) {
        // A release beyond the right or bottom edge is pulled back to it: at width 640, a release
        // at 700.3 becomes 701 and then 640.
        p.x = std::min(p.x, float(width));
        p.y = std::min(p.y, float(height));
    }
    positionFor(event, p);
    if (errorPending()) return;
    // Has to follow the last positioning, because it deletes the template that positioning reads.
    endDrag();
    *completed = TRUE;
}

void CONSTRAINED_STR::handleEvent(MULTI_CLICK_EVENT &, Boolean *completed) { *completed = FALSE; }

void CONSTRAINED_STR::handleEvent(TY_KEY_EVENT &, Boolean *completed) { *completed = FALSE; }

void CONSTRAINED_STR::duplicate(GEOM_COMP **copy_ptr)
{
    duplicateShape<CONSTRAINED_STR>(this, copy_ptr, W_CONSTRAINED_STR_DUPLICATE,
                                    [] { return new (std::nothrow) CONSTRAINED_STR(CONSTRAINED_STR::newArgs()); });
}

// ---------------------------------------------------------------------------
// The constrained copy of any polygon string: its knots as the template.

void POLYSTR::getConstrainedCopy(GEOM_COMP **copy_ptr, Boolean show_knots)
{
    CALL_GUARD guard;
    static const char where[] = "POLYSTR::getConstrainedCopy( GEOM_COMP **, Boolean )";
    // The constructor copies the knots, so the source keeps its own array. On the failure paths
    // below, the caller's pointer is left unwritten.
    CONSTRAINED_STR *copy = new (std::nothrow) CONSTRAINED_STR(isClosed(), viewKnotArray(), CONSTRAINED_STR::newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    copy->setProportionalFlag(viewProportionalFlag());
    copy->setCentredFlag(viewCentredFlag());
    copy->setShowKnotsSetting(show_knots);
    *copy_ptr = copy;
}
