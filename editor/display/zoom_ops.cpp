#include "editor/display/zoom_ops.h"

#include "editor/display/canvas_window.h"
#include "editor/display/zoom_factor.h"
#include "foundation/error_slots.h"
#include "pixels/pix_store_helpers.h"

ZOOM_OP::ZOOM_OP(int32_t zoom_in) : GEOM_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), zoomIn(zoom_in) {}

void ZOOM_OP::setMode(int32_t new_step, Boolean is_relative, Boolean is_multiplicative)
{
    step = new_step;
    relative = is_relative;
    multiplicative = is_multiplicative;
}

int32_t ZOOM_OP::signedStep() const { return zoomIn ? step : clampToInt32(-int64_t(step)); }

void ZOOM_OP::performOn(BRED *editor)
{
    ZOOM_OP_HOST *host = ZOOM_OP_HOST::current();
    applyTo(host ? host->viewCanvasWindow(editor) : nullptr);
}

void ZOOM_OP::applyTo(CANVAS_WINDOW *target)
{
    if (!target) {
        reportInvalidInvocation("void ZOOM_OP::performOn( BRED * )");
        return;
    }
    window = target;
    if (!relative)
        target->zoomTo(zoomIn ? clampToInt32(int64_t(step) - 1) : clampToInt32(1 - int64_t(step)));
    else if (multiplicative)
        target->zoomByFactor(float(signedStep()));
    else
        target->zoomBy(signedStep());
    if (errorPending()) {
        NESTED_LEVEL cursors;
        resetCursors();
        return;
    }
    resetCursors();
}

void ZOOM_OP::zoomAt(const LONG_POINT &point)
{
    if (!window)
        return;
    if (multiplicative)
        window->zoomByFactorAt(float(signedStep()), point);
    else
        window->zoomByAt(signedStep(), point);
}

void ZOOM_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    if (ZOOM_OP_HOST *host = ZOOM_OP_HOST::current())
        window = host->viewCanvasWindow(curr_bred_ptr);
    zoomAt(eventPoint(down_event));
    if (errorPending())
        return;
    if (is_op_completed_ptr)
        *is_op_completed_ptr = TRUE;
    resetCursors();
}

void ZOOM_OP::zoomToActual()
{
    ZOOM_OP_HOST *host = ZOOM_OP_HOST::current();
    window = host ? host->viewCurrentWindow() : nullptr;
    if (window)
        window->zoomTo(0);
    resetCursors();
}

void ZOOM_IN_OP::zoomToRectangle(const BBOX &box)
{
    if (!window || !window->viewCanvas())
        return;
    LONG_POINT centre;
    if (zoomBoxIsClick(box, centre)) {
        zoomAt(centre);
    } else {
        const int64_t w = int64_t(box.right) - box.left + 1, h = int64_t(box.bottom) - box.top + 1;
        const int32_t g = zoomFitFactor(window->viewCanvas()->viewZoomLevel(), clampToInt32(w), clampToInt32(h),
                                        window->viewClientWidth(), window->viewClientHeight());
        if (g > 1)
            window->zoomByFactorAt(float(g), centre);
    }
    resetCursors();
}
