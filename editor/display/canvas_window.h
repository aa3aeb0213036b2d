// CANVAS_WINDOW: the window side of a canvas.  It owns the canvas and the
// grid, holds the render layer shown, forwards zoom requests to the canvas
// and repaint requests to its display surface while it is active.  The
// picture editor is a canvas window.
#pragma once

#include <cstdint>

#include "editor/display/canvas.h"
#include "editor/display/grid_layer.h"

class BRED;
class DISPLAY_SURFACE;
class PICTURE;
class RBAND_REND_LAYER;
class REND_LAYER;

// "Grid Layer Not Set"
constexpr int32_t ERR_GRID_LAYER_NOT_SET = -48401;

class CANVAS_WINDOW {
public:
    explicit CANVAS_WINDOW(DISPLAY_SURFACE *surface);
    virtual ~CANVAS_WINDOW();
    CANVAS_WINDOW(const CANVAS_WINDOW &) = delete;
    CANVAS_WINDOW &operator=(const CANVAS_WINDOW &) = delete;

    // Builds the grid (spacing from the session's grid preferences) and the
    // canvas over the layer, then fits the picture into the window.  On
    // failure neither is kept and the error stays pending.
    void setBaseRendLayer(REND_LAYER *layer, Boolean centre, float grid_width, float grid_height);
    // The same over a picture; the canvas also draws the picture's rubber
    // bands (its band layer), as an editor's must.
    void setBaseRendLayer(PICTURE *picture, Boolean centre, float grid_width, float grid_height);

    V787_CANVAS *viewCanvas() const { return canvas; }
    // The editor this window is, null for other windows.
    virtual BRED *viewBred() { return nullptr; }
    DISPLAY_SURFACE *viewSurface() const { return surface; }
    // The window's client size in pixels.
    int32_t viewClientWidth() const;
    int32_t viewClientHeight() const;

    void viewGridLayer(GRID_LAYER **grid_layer_ptr_ptr);
    void showGrid();
    void hideGrid();
    Boolean isGridShown() const { return grid && grid->isShown(); }

    void zoomTo(int32_t level);
    void zoomBy(int32_t levels);
    void zoomByFactor(float factor);
    void zoomByAt(int32_t levels, const LONG_POINT &point);
    void zoomByFactorAt(float factor, const LONG_POINT &point);

    // Scrolls the view by (dx, dy) display pixels through the view's own
    // scrolling, which keeps it on the picture and the canvas in step; a
    // window without a view moves its canvas alone.
    void scrollViewBy(int32_t dx, int32_t dy);

    void repaint(const BBOX &display_box);
    void repaintWindow();
    void activate() { active = TRUE; }
    void deactivate() { active = FALSE; }
    Boolean isActive() const { return active; }
    void flushPendingWork() {}

private:
    // Tells the surface when the zoom level differs from `before`.
    void noteZoomFrom(int32_t before);
    void dropCanvas();
    void buildCanvas(REND_LAYER *layer, RBAND_REND_LAYER *bands, Boolean centre, float grid_width, float grid_height);

    DISPLAY_SURFACE *surface;
    V787_CANVAS *canvas = nullptr;
    GRID_LAYER *grid = nullptr;
    REND_LAYER *baseLayer = nullptr;
    Boolean active = TRUE;
};
