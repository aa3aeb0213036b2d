#include "geometry/constrained_cur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/constrained_drag.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_duplicate.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

namespace {

const char W_TEMPLATE[] = "CONSTRAINED_CUR::CONSTRAINED_CUR( Boolean, FLOAT_POINT_ARRAY *, Boolean, Boolean, ImplConstr )";
const char W_POSITION[] = "CONSTRAINED_CUR::_position( const LONG_POINT& new_lr_pt )";
const char W_DUPLICATE[] = "CONSTRAINED_CUR::duplicate( GEOM_COMP **\t\t\t\t\t     constrained_cur_ptr_ptr)";

// Press and drag positions become whole pixels: trunc(v + 1).
FLOAT_POINT integral(const FLOAT_POINT &p)
{
    FLOAT_POINT q = p;
    q.x = float(truncToInt32(double(p.x) + 1.0));
    q.y = float(truncToInt32(double(p.y) + 1.0));
    return q;
}

bool same(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

PERS_TYPE_REGISTRAR constrainedCurRegistrar(CONSTRAINED_CUR_TYPE, buildPersObject<CONSTRAINED_CUR>);

} // namespace

CONSTRAINED_CUR::CONSTRAINED_CUR(const ImplConstr &args) : POLYCUR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    setShowKnotsSetting(TRUE);
    if (file != nullptr) upgradeLevel(CONSTRAINED_CUR_TYPE, CONSTRAINED_CUR_BODY_BYTES, CONSTRAINED_CUR_REF_BYTES / 4 - 1);
}

CONSTRAINED_CUR::CONSTRAINED_CUR(Boolean closed, FLOAT_POINT_ARRAY *template_points, const ImplConstr &args)
    : POLYCUR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    body[analytic_body::CLOSED] = closed ? 1 : 0;
    setShowKnotsSetting(TRUE);
    if (template_points == nullptr) return;
    FLOAT_POINT_ARRAY *shown = nullptr;
    if (file == nullptr) {
        shown = checkedNew<FLOAT_POINT_ARRAY>(W_TEMPLATE, static_cast<const FLOAT_POINT_ARRAY *>(template_points),
                                              FLOAT_POINT_ARRAY::newArgs());
        if (shown == nullptr) return;
    }
    dragTemplate = checkedNew<FLOAT_POINT_ARRAY>(W_TEMPLATE, static_cast<const FLOAT_POINT_ARRAY *>(template_points),
                                                 FLOAT_POINT_ARRAY::newArgs());
    if (dragTemplate == nullptr) {
        delete shown;
        return;
    }
    if (shown != nullptr) {
        setKnotArray(shown);
        compBBox();
    }
}

CONSTRAINED_CUR::~CONSTRAINED_CUR() { dropTemplate(); }

void CONSTRAINED_CUR::dropTemplate()
{
    delete dragTemplate;
    dragTemplate = nullptr;
    templateBox = FLOAT_BBOX();
}

void CONSTRAINED_CUR::constrainCorner(const FLOAT_POINT &p, FLOAT_POINT &q)
{
    q = p;
    const bool square = viewProportionalFlag() || (currentEvent != nullptr && currentEvent->isShift());
    if (square) {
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
    // A curve whose drag has ended has no template: nothing to stretch.
    if (dragTemplate == nullptr) return;
    if (rbandLayer != nullptr) {
        setChanged(FALSE);
        rbandLayer->updateShape(this, TRUE);
        if (errorPending()) return;
    }
    if (viewKnotArray() == nullptr) {
        FLOAT_POINT_ARRAY *copy = checkedNew<FLOAT_POINT_ARRAY>(
            W_POSITION, static_cast<const FLOAT_POINT_ARRAY *>(dragTemplate), FLOAT_POINT_ARRAY::newArgs());
        if (copy == nullptr) return;
        setKnotArray(copy);
        compBBox();
        viewBBox(templateBox);
    }
    FLOAT_POINT q;
    constrainCorner(target, q);
    if (q.x <= anchor.x) q.x -= 1.0f;
    if (q.y <= anchor.y) q.y -= 1.0f;
    DRAG_FRAME f = dragFrame(templateBox, viewCentredFlag(), anchor, q);
    // The box includes the pixel at its far end.
    if (f.dx > 0.0f) {
        f.dx += 1.0f;
        f.x0 = anchor.x - 1.0f;
    }
    if (f.dy > 0.0f) {
        f.dy += 1.0f;
        f.y0 = anchor.y - 1.0f;
    }
    stretchTemplate(*dragTemplate, *viewKnotArray(), f);
    compBBox();
    if (rbandLayer != nullptr) {
        setChanged(FALSE);
        rbandLayer->updateShape(this, TRUE);
    }
}

void CONSTRAINED_CUR::positionFor(const V787_EVENT &event, const FLOAT_POINT &target)
{
    currentEvent = &event;
    _position(target);
    currentEvent = nullptr;
}

// Positions at a new target only.
void CONSTRAINED_CUR::moveTo(const V787_EVENT &event, const FLOAT_POINT &target)
{
    if (same(target, lastPosition)) return;
    lastPosition = target;
    positionFor(event, target);
}

void CONSTRAINED_CUR::handleEvent(DOWN_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    constructionFlag = TRUE;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    setKnotArray(nullptr);
    delete knots;
    const FLOAT_POINT p = integral(event.viewPosition());
    anchor = lastPosition = p;
    buttonHeld = TRUE;
    positionFor(event, p);
    if (errorPending()) {
        buttonHeld = FALSE;
        constructionFlag = FALSE;
    }
}

void CONSTRAINED_CUR::handleEvent(DRAG_EVENT &event)
{
    CALL_GUARD guard;
    if (!constructionFlag) return;
    moveTo(event, integral(event.viewPosition()));
}

void CONSTRAINED_CUR::handleEvent(CURSOR_EVENT &event)
{
    CALL_GUARD guard;
    if (!constructionFlag || !buttonHeld) return;
    moveTo(event, event.viewPosition());
}

void CONSTRAINED_CUR::handleEvent(EXIT_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!constructionFlag || !buttonHeld) return;
    moveTo(event, event.viewPosition());
}

void CONSTRAINED_CUR::handleEvent(UP_EVENT &, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!constructionFlag) return;
    constructionFlag = FALSE;
    compBBox();
    dropTemplate();
    buttonHeld = FALSE;
    *completed = TRUE;
}

void CONSTRAINED_CUR::handleEvent(MULTI_CLICK_EVENT &, Boolean *completed) { *completed = FALSE; }

void CONSTRAINED_CUR::handleEvent(TY_KEY_EVENT &, Boolean *completed) { *completed = FALSE; }

void CONSTRAINED_CUR::duplicate(GEOM_COMP **copy_ptr)
{
    duplicateShape<CONSTRAINED_CUR>(this, copy_ptr, W_DUPLICATE,
                                    [] { return new (std::nothrow) CONSTRAINED_CUR(CONSTRAINED_CUR::newArgs()); });
}
