/*
 * Sizes a template curve by one mouse drag. The press fixes the anchor and stretches at once,
 * movements pass through followTo, which drops repeated positions, and the release ends the drag.
 * Press and movement both reach _position, which asks the virtual constrainCorner for the far
 * corner, widens the box by a pixel and leaves the stretching to beginStretch and finishStretch.
 * Movement and release do nothing while constructionFlag is FALSE.
 */
#include "geometry/constrained_cur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_duplicate.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

namespace {

const char W_TEMPLATE[] = "CONSTRAINED_CUR::CONSTRAINED_CUR( Boolean, FLOAT_POINT_ARRAY *, Boolean, Boolean, ImplConstr )";
const char W_POSITION[] = "CONSTRAINED_CUR::_position( const LONG_POINT& new_lr_pt )";
const char W_CONSTRAINED_CUR_DUPLICATE[] = "CONSTRAINED_CUR::duplicate( GEOM_COMP **\t\t\t\t\t     constrained_cur_ptr_ptr)";

// Press and drag positions become whole pixels: trunc(v + 1).
FLOAT_POINT integral(const FLOAT_POINT &p)
{
    // One is added before the cut, so 2.0 and 2.3 both become 3.
    FLOAT_POINT q = p;
    q.x = float(truncToInt32(double(p.x) + 1.0));
    q.y = float(truncToInt32(double(p.y) + 1.0));
    return q;
}

bool same(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

PERS_TYPE_REGISTRAR constrainedCurRegistrar(CONSTRAINED_CUR_TYPE, buildPersObject<CONSTRAINED_CUR>);

} // namespace

CONSTRAINED_CUR::CONSTRAINED_CUR(const ImplConstr &args) : CONSTRAINED_DRAG<POLYCUR>(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    setShowKnotsSetting(TRUE);
    if (file == nullptr) return;
    // A loaded curve shows its knots whatever it was stored with: that is
    // how it is handled from now on, not an edit of what is stored.  It
    // must not make the curve differ from its entity, or the next flush
    // would write it into whatever step of the history is current (after
    // an Undo, the step a Redo would bring back, which is then lost).
    savedBody[geom_comp_body::SHOW_KNOTS] = body[geom_comp_body::SHOW_KNOTS];
    // The 36 reference bytes make nine 4-byte slots; one is left out of the count, which gives 8.
    upgradeLevel(CONSTRAINED_CUR_TYPE, CONSTRAINED_CUR_BODY_BYTES, CONSTRAINED_CUR_REF_BYTES / 4 - 1);
}

CONSTRAINED_CUR::CONSTRAINED_CUR(Boolean closed, FLOAT_POINT_ARRAY *template_points, const ImplConstr &args)
    : CONSTRAINED_DRAG<POLYCUR>(args)
{
    if (errorPending()) return;
    setShowKnotsSetting(TRUE);
    takeTemplate(closed, template_points, W_TEMPLATE);
}

void CONSTRAINED_CUR::constrainCorner(const FLOAT_POINT &p, FLOAT_POINT &q)
{
    q = p;
    const bool square = viewProportionalFlag() || (currentEvent != nullptr && currentEvent->isShift());
    if (square) {
        // The shorter of the two distances is used on both axes, each keeping the pointer's side
        // of the anchor: anchor (10, 10) and pointer (30, 22) give 12 and the corner (22, 22). 64
        // bits keep the differences and sums from overflowing.
        const int64_t s = std::min(std::llabs(int64_t(truncToInt32(double(p.x) - anchor.x))),
                                   std::llabs(int64_t(truncToInt32(double(p.y) - anchor.y))));
        const int64_t ax = truncToInt32(anchor.x), ay = truncToInt32(anchor.y);
        q.x = float(p.x < anchor.x ? ax - s : ax + s);
        q.y = float(p.y < anchor.y ? ay - s : ay + s);
        return;
    }
    q.x = float(truncToInt32(double(p.x) + 0.5));
    q.y = float(truncToInt32(double(p.y) + 0.5));
}

void CONSTRAINED_CUR::_position(const FLOAT_POINT &target)
{
    CALL_GUARD guard;
    FLOAT_POINT q;
    constrainCorner(target, q);
    // A corner on or before the anchor moves one pixel further out, so a press without movement
    // still spans a pixel: with the anchor at 10, a corner at 10 becomes 9 and one at 11 stays.
    if (q.x <= anchor.x) q.x -= 1.0f;
    if (q.y <= anchor.y) q.y -= 1.0f;
    DRAG_FRAME f;
    if (!beginStretch(q, f, W_POSITION)) return;
    // The box includes the pixel at its far end.
    if (f.dx > 0.0f) {
        // Start and extent change together, which keeps the far end in place: anchor 10 and dx 5
        // become x0 9 and dx 6, still ending at 15.
        f.dx += 1.0f;
        f.x0 = anchor.x - 1.0f;
    }
    if (f.dy > 0.0f) {
        f.dy += 1.0f;
        f.y0 = anchor.y - 1.0f;
    }
    finishStretch(f);
}

void CONSTRAINED_CUR::positionFor(const V787_EVENT &event, const FLOAT_POINT &target)
{
    // The stretch runs inside withEvent because constrainCorner looks at currentEvent for Shift.
    withEvent(event, [&] { _position(target); });
}

void CONSTRAINED_CUR::followTo(const V787_EVENT &event, const FLOAT_POINT &target)
{
    if (same(target, lastPosition)) return;
    lastPosition = target;
    positionFor(event, target);
}

void CONSTRAINED_CUR::handleEvent(DOWN_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    const FLOAT_POINT p = integral(event.viewPosition());
    startDrag(p);
    positionFor(event, p);
    // Clearing both flags makes the movements and the release that follow a failed press do
    // nothing.
    if (errorPending()) {
        buttonHeld = FALSE;
        constructionFlag = FALSE;
    }
}

void CONSTRAINED_CUR::handleEvent(DRAG_EVENT &event)
{
    CALL_GUARD guard;
    if (!constructionFlag) return;
    followTo(event, integral(event.viewPosition()));
}

void CONSTRAINED_CUR::handleEvent(CURSOR_EVENT &event)
{
    CALL_GUARD guard;
    if (!constructionFlag || !buttonHeld) return;
    // The position is passed on unrounded; constrainCorner makes whole pixels of it.
    followTo(event, event.viewPosition());
}

void CONSTRAINED_CUR::handleEvent(EXIT_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!constructionFlag || !buttonHeld) return;
    followTo(event, event.viewPosition());
}

void CONSTRAINED_CUR::handleEvent(UP_EVENT &, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!constructionFlag) return;
    // The release's own position is not used; the curve stays where the last stretch put it.
    endDrag();
    *completed = TRUE;
}

void CONSTRAINED_CUR::handleEvent(MULTI_CLICK_EVENT &, Boolean *completed) { *completed = FALSE; }

void CONSTRAINED_CUR::handleEvent(TY_KEY_EVENT &, Boolean *completed) { *completed = FALSE; }

void CONSTRAINED_CUR::duplicate(GEOM_COMP **copy_ptr)
{
    duplicateShape<CONSTRAINED_CUR>(this, copy_ptr, W_CONSTRAINED_CUR_DUPLICATE,
                                    [] { return new (std::nothrow) CONSTRAINED_CUR(CONSTRAINED_CUR::newArgs()); });
}
