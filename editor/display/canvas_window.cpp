/*
 * Builds a grid and a canvas over a render layer, owns both, and passes zoom, scroll and repaint
 * requests on to the canvas. Both setBaseRendLayer overloads go through buildCanvas, which drops
 * the previous pair first, so grid and canvas exist together or not at all between calls. Zoom
 * requests share one pattern: read the level, let the canvas zoom, then let noteZoomFrom tell the
 * surface if the level moved. The surface is borrowed and may be null.
 */
#include "editor/display/canvas_window.h"

#include <new>

#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "platform/display_surface.h"

CANVAS_WINDOW::CANVAS_WINDOW(DISPLAY_SURFACE *display) : surface(display) {}

CANVAS_WINDOW::~CANVAS_WINDOW() { dropCanvas(); }

void CANVAS_WINDOW::dropCanvas()
{
    // The canvas was built with a pointer to the grid, so it goes first. Nulling both pointers
    // makes a second call harmless, as when a failed build is followed by the destructor.
    delete canvas;
    canvas = nullptr;
    delete grid;
    grid = nullptr;
}

int32_t CANVAS_WINDOW::viewClientWidth() const { return surface ? surface->width() : 0; }
int32_t CANVAS_WINDOW::viewClientHeight() const { return surface ? surface->height() : 0; }

void CANVAS_WINDOW::setBaseRendLayer(REND_LAYER *layer, Boolean centre, float grid_width, float grid_height)
{
    buildCanvas(layer, nullptr, centre, grid_width, grid_height);
}

void CANVAS_WINDOW::setBaseRendLayer(PICTURE *picture, Boolean centre, float grid_width, float grid_height)
{
    // A null picture gives no band layer instead of being dereferenced.
    buildCanvas(picture, picture ? picture->viewRbandLayer() : nullptr, centre, grid_width, grid_height);
}

void CANVAS_WINDOW::buildCanvas(REND_LAYER *layer, RBAND_REND_LAYER *bands, Boolean centre, float grid_width,
                                float grid_height)
{
    static const char WHERE[] = "void CANVAS_WINDOW::setBaseRendLayer( PICTURE *, Boolean)";
    dropCanvas();
    // Set before anything can fail, so after a failed build it still names the layer last asked
    // for.
    baseLayer = layer;
    grid = new (std::nothrow) GRID_LAYER(grid_width, grid_height);
    if (grid)
        canvas = new (std::nothrow) V787_CANVAS(surface, layer, grid, centre, bands);
    // If only the canvas could not be allocated, the grid made for it is dropped too.
    if (!grid || !canvas) {
        dropCanvas();
        reportOutOfMemory(WHERE);
        return;
    }
    canvas->setWindow(this);
    // The constructor and setWindow may have left an error, and the picture is fitted only without
    // one. An error already pending when the build began also counts, and the new canvas is then
    // dropped below.
    if (!errorPending())
        canvas->fitPicture();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropCanvas();
    }
}

void CANVAS_WINDOW::scrollViewBy(int32_t dx, int32_t dy)
{
    // A true result means the surface has done the scrolling; moving the canvas here as well would
    // apply the distance twice.
    if (surface != nullptr && surface->scrollViewBy(dx, dy))
        return;
    if (canvas != nullptr)
        canvas->scrollBy(dx, dy);
}

void CANVAS_WINDOW::viewGridLayer(GRID_LAYER **grid_layer_ptr_ptr)
{
    *grid_layer_ptr_ptr = grid;
    // The caller's pointer has already been set to null by now, so it is defined even when the
    // error is reported.
    if (!grid)
        reportError(ERR_GRID_LAYER_NOT_SET, "Grid Layer Not Set",
                    "void CANVAS_WINDOW::viewGridLayer( GRID_LAYER **grid_layer_ptr_ptr )");
}

void CANVAS_WINDOW::showGrid()
{
    if (!grid) {
        reportError(ERR_GRID_LAYER_NOT_SET, "Grid Layer Not Set", "void CANVAS_WINDOW::showGrid( )");
        return;
    }
    grid->setShown(TRUE);
}

void CANVAS_WINDOW::hideGrid()
{
    if (!grid) {
        reportError(ERR_GRID_LAYER_NOT_SET, "Grid Layer Not Set", "void CANVAS_WINDOW::hideGrid( )");
        return;
    }
    grid->setShown(FALSE);
}

// The window's view frames the selection at display scale: a new zoom
// level moves that frame, so the view lays it out again.  A zoom that
// failed leaves its error to the caller untouched.
void CANVAS_WINDOW::noteZoomFrom(int32_t before)
{
    if (canvas != nullptr && surface != nullptr && !errorPending() && canvas->viewZoomLevel() != before)
        surface->zoomChanged();
}

void CANVAS_WINDOW::zoomTo(int32_t level)
{
    // Without a canvas a zoom request does nothing and reports no error, unlike the grid calls.
    if (!canvas)
        return;
    // Must be read before the zoom, since afterwards the canvas knows only the new level.
    const int32_t before = canvas->viewZoomLevel();
    canvas->zoomTo(level);
    noteZoomFrom(before);
}

void CANVAS_WINDOW::zoomBy(int32_t levels)
{
    if (!canvas)
        return;
    const int32_t before = canvas->viewZoomLevel();
    canvas->zoomBy(levels);
    noteZoomFrom(before);
}

void CANVAS_WINDOW::zoomByFactor(float factor)
{
    if (!canvas)
        return;
    const int32_t before = canvas->viewZoomLevel();
    canvas->zoomByFactor(factor);
    noteZoomFrom(before);
}

void CANVAS_WINDOW::zoomByAt(int32_t levels, const LONG_POINT &point)
{
    if (!canvas)
        return;
    const int32_t before = canvas->viewZoomLevel();
    canvas->zoomByAt(levels, point);
    noteZoomFrom(before);
}

void CANVAS_WINDOW::zoomByFactorAt(float factor, const LONG_POINT &point)
{
    if (!canvas)
        return;
    const int32_t before = canvas->viewZoomLevel();
    canvas->zoomByFactorAt(factor, point);
    noteZoomFrom(before);
}

void CANVAS_WINDOW::repaint(const BBOX &display_box)
{
    // A request made while the window is inactive is dropped, not queued, and activate() only sets
    // the flag, so whoever reactivates the window must ask for a repaint.
    if (active && canvas)
        canvas->repaint(display_box);
}

void CANVAS_WINDOW::repaintWindow()
{
    if (active && canvas)
        canvas->repaintWindow();
}
