/*
 * Applies the zoom tools' step or dragged rectangle to a canvas window, found through the
 * installed ZOOM_OP_HOST. Commands go through performOn and applyTo, while clicks go through
 * handleEvent and zoomAt. For a zoom-in rectangle, noteConstructionBegin makes a band and puts it
 * on the rubber-band layer if there is one; noteConstructionEnd reads its box, takes it off and
 * passes the clipped box to zoomToRectangle. The zoom-in operation owns its template rectangle and
 * the band, which stays alive after the drag until the next press or destruction.
 */
#include "editor/display/zoom_ops.h"

#include "editor/display/canvas_window.h"
#include "editor/display/zoom_factor.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/analytic_shape.h"
#include "geometry/rectangle.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/pix_store_helpers.h"

ZOOM_OP::ZOOM_OP(int32_t zoom_in) : GEOM_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), zoomIn(zoom_in) {}

void ZOOM_OP::setMode(int32_t new_step, Boolean is_relative, Boolean is_multiplicative)
{
    step = new_step;
    relative = is_relative;
    multiplicative = is_multiplicative;
}

// A negative step zooms out, as a divisor or as a count of levels down. The negation is done in 64
// bits because the lowest int32_t has no positive counterpart.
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
    // An absolute step of 3 becomes level 2 for 3:1 or level -2 for 1:3.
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
    // A failed zoom returns with the completion flag and the cursors as they were.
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
        // The rectangle grows as far as the main window's client area
        // holds it (the editor's own window when there is no main window).
        int32_t clientWidth = window->viewClientWidth(), clientHeight = window->viewClientHeight();
        if (ZOOM_OP_HOST *host = ZOOM_OP_HOST::current(); host != nullptr) {
            int32_t mainWidth = 0, mainHeight = 0;
            // Read into temporaries, so the window's own size stays in use when the host returns
            // false.
            if (host->viewMainClientSize(&mainWidth, &mainHeight)) {
                clientWidth = mainWidth;
                clientHeight = mainHeight;
            }
        }
        const int32_t g = zoomFitFactor(window->viewCanvas()->viewZoomLevel(), clampToInt32(w), clampToInt32(h),
                                        clientWidth, clientHeight);
        if (g > 1)
            window->zoomByFactorAt(float(g), centre);
    }
    resetCursors();
}

BRED_OP *ZOOM_OP::viewAltOp()
{
    ZOOM_OP_HOST *host = ZOOM_OP_HOST::current();
    BRED_OP *other = host ? host->viewToolPrototype(zoomIn ? ZOOM_OUT_OP_KIND : ZOOM_IN_OP_KIND) : nullptr;
    return other ? other : this;
}

ZOOM_IN_OP::ZOOM_IN_OP() : ZOOM_OP(1)
{
    rectangle = checkedNew<RECTANGLE>("ZOOM_IN_OP::ZOOM_IN_OP( )", RECTANGLE::newArgs());
}

ZOOM_IN_OP::~ZOOM_IN_OP()
{
    dropBand();
    delete rectangle;
}

void ZOOM_IN_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    ZOOM_OP_HOST *host = ZOOM_OP_HOST::current();
    window = host ? host->viewCanvasWindow(curr_bred_ptr) : nullptr;
    // GEOM_OP's handler is called rather than ZOOM_OP's, which would zoom at once on the press.
    // The window is set first because the end of the drag needs it.
    GEOM_OP::handleEvent(down_event, curr_bred_ptr, is_op_completed_ptr);
}

void ZOOM_IN_OP::dropBand()
{
    // The layer must let go of the band before it is deleted.
    takeRectangleOffLayer();
    delete band;
    band = nullptr;
}

void ZOOM_IN_OP::noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr)
{
    if (!rectangle) {
        reportInvalidInvocation("void ZOOM_IN_OP::noteConstructionBegin( LONG_POINT&, GEOM_COMP ** )");
        return;
    }
    dropBand();
    // The rectangle is the template of the outline dragged: a constrained
    // copy stretches it from the press to the pointer.
    rectangle->setCorners(start, LONG_POINT(clampToInt32(int64_t(start.x) + 5), clampToInt32(int64_t(start.y) + 5)));
    GEOM_COMP *copy = nullptr;
    rectangle->getConstrainedCopy(&copy, FALSE);
    if (errorPending() || !copy)
        return;
    // Stored before the layer is involved, so dropBand can delete the copy even if adding it
    // fails.
    band = copy;
    if (auto *outline = dynamic_cast<ANALYTIC_SHAPE *>(band))
        outline->setChanged(TRUE);
    ZOOM_OP_HOST *host = ZOOM_OP_HOST::current();
    bands = host ? host->viewRbandLayer(editor) : nullptr;
    if (bands)
        bands->addShape(band, 1, FALSE);
    if (errorPending()) {
        // Forgetting the layer keeps takeRectangleOffLayer from removing the band after a failure.
        bands = nullptr;
        return;
    }
    *shape_ptr = band;
}

void ZOOM_IN_OP::takeRectangleOffLayer()
{
    if (bands && band)
        bands->removeShape(band, 1);
    // Cleared so that a second call, such as the one from dropBand after the drag has ended, does
    // nothing.
    bands = nullptr;
}

void ZOOM_IN_OP::noteConstructionEnd()
{
    BBOX box;
    if (band)
        band->viewBBox(box);
    if (window && window->viewCanvas())
        box = intersectBoxes(box, window->viewCanvas()->viewPictureBox());
    // The band comes off even when an error is pending; only the zoom is skipped.
    takeRectangleOffLayer();
    if (errorPending())
        return;
    zoomToRectangle(box);
}

void ZOOM_IN_OP::noteConstructionAbort() { takeRectangleOffLayer(); }
