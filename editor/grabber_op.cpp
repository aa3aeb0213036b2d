#include "editor/grabber_op.h"

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/display/canvas_window.h"
#include "editor/display/zoom_ops.h"
#include "geometry/shape_events.h"
#include "picture/op_bases/geom_op.h"

namespace {

// Truncated toward zero, like every event position.
int32_t grabberScaled(int32_t value, float speed)
{
    return speed == 1.0f ? value : truncatedCoordinate(float(value) * speed);
}

} // namespace

GRABBER_OP::GRABBER_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}

GRABBER_OP::~GRABBER_OP()
{
    if (editor != nullptr) scrolled = nullptr;
}

void GRABBER_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    editor = curr_bred_ptr;
    scrolled = nullptr;
    if (ZOOM_OP_HOST *host = ZOOM_OP_HOST::current()) scrolled = host->viewCanvasWindow(curr_bred_ptr);
    if (scrolled == nullptr) scrolled = curr_bred_ptr;
    speed = 1.0f;
    reduction = 1;
    V787_CANVAS *canvas = scrolled != nullptr ? scrolled->viewCanvas() : nullptr;
    if (canvas != nullptr && canvas->viewZoomLevel() < 0) {
        reduction = 1 - canvas->viewZoomLevel();
        speed = 1.0f / float(reduction);
    }
    last = GEOM_OP::eventPoint(down_event);
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = FALSE;
}

void GRABBER_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = FALSE;
    if (scrolled == nullptr) return;
    const LONG_POINT at = GEOM_OP::eventPoint(event);
    const int32_t dx = grabberScaled(int32_t(int64_t(last.x) - at.x), speed);
    const int32_t dy = grabberScaled(int32_t(int64_t(last.y) - at.y), speed);
    if (dx == 0 && dy == 0) return;
    // Through the view's own scrolling: it keeps the view on the picture
    // and moves its scroll position with the canvas, so the next event's
    // picture point is read where the picture now lies.
    scrolled->scrollViewBy(dx, dy);
    // Once the view has moved by (dx, dy) display pixels the pointer rests
    // over the picture point that many picture pixels times the reduction
    // away; the next movement is counted from there, or a reduced view
    // would creep back on every event.  Where the view stopped at the
    // page's edge instead, the next step asks again for what it could not
    // give, so the grabbed point comes back under the pointer as soon as
    // the page allows.
    last = LONG_POINT(int32_t(int64_t(at.x) + int64_t(dx) * reduction), int32_t(int64_t(at.y) + int64_t(dy) * reduction));
    last.tag = at.tag;
}

void GRABBER_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr)
{
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = TRUE;
    editor = nullptr;
    scrolled = nullptr;
}
