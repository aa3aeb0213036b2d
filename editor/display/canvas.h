// V787_CANVAS: the zoomable display surface of one canvas window.
//
// The canvas draws into the pixels of the window's display surface (a
// 32-bit top-down buffer) and keeps the zoom level and the mapping between
// picture and display coordinates.  Display coordinates are picture
// coordinates scaled by the zoom level (editor/display/zoom_factor.h); the
// buffer covers one box of them, the window box, whose top-left is the
// scroll position.  The base canvas layer shows the base render layer (the
// window's picture); parts of the window outside the picture show byte 192.
// Scrolling and resizing keep the pixels the buffer already has and redraw
// only the strips uncovered.  A display mode (grey, one channel, a plate,
// hue, saturation, brightness, CMYK preview) is applied to every pixel
// composed.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/display/canvas_layer.h"
#include "editor/display/grid_layer.h"
#include "editor/display/zoom_factor.h"
#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "kernels/display_views.h"

class CANVAS_WINDOW;
class DISPLAY_SURFACE;
class RBAND_ITEM;
class RBAND_REND_LAYER;
class REND_LAYER;

constexpr int32_t ERR_CANVAS_LAYER_NOT_FOUND = -4901;   // "layer not found"
constexpr int32_t ERR_INVALID_DISPLAY_MODE = -4903;     // "invalid display mode"
constexpr int32_t ERR_CANVAS_OUT_OF_MEMORY = 2;          // "Out of virtual memory"
// Byte every channel of the window outside the picture shows.
constexpr uint8_t CANVAS_OUTSIDE_BYTE = 192;
// What the outside gets in the base layer's own buffer and in the other
// layers' buffers.
constexpr uint8_t CANVAS_BASE_OUTSIDE_BYTE = 32;
constexpr uint8_t CANVAS_LAYER_OUTSIDE_BYTE = 128;

class V787_CANVAS : public POLYLINE_DRAWER {
public:
    // A canvas over the surface (whose size is the window's), showing the
    // base render layer, with the picture centred in the window or at its
    // top-left.  The render layer must answer viewRefSize; on an error the
    // canvas is left without a base layer and the error stays pending.
    // The window's rubber bands, when given, are drawn through an item of
    // the canvas.
    V787_CANVAS(DISPLAY_SURFACE *surface, REND_LAYER *base_layer, GRID_LAYER *grid, Boolean centre,
                RBAND_REND_LAYER *bands = nullptr);
    // The window's display surface.
    DISPLAY_SURFACE *viewSurface() const { return surface; }
    // The window the canvas belongs to, null for a canvas of no window.
    CANVAS_WINDOW *viewWindow() const { return window; }
    void setWindow(CANVAS_WINDOW *owner) { window = owner; }
    ~V787_CANVAS() override;
    V787_CANVAS(const V787_CANVAS &) = delete;
    V787_CANVAS &operator=(const V787_CANVAS &) = delete;

    // Zooms out so the whole picture shows when it is larger than the
    // window, then redraws the window.
    void fitPicture();

    // Further layers over the base layer, in the order added: built not
    // shown; drawn into buffers of their own while active.
    void addLayer(REND_LAYER *layer, CANVAS_LAYER **layer_ptr);
    void removeLayer(CANVAS_LAYER *layer);
    const std::vector<CANVAS_LAYER *> &viewLayers() const { return layers; }
    // Gives the layer a buffer of its own (and the base layer one, when it
    // still draws into the display buffer); out of memory: error 2 and the
    // pointer stays null.
    void noteActiveLayer(CANVAS_LAYER *layer, uint8_t **buffer_ptr);
    // Takes the layer's buffer back and redraws the box; -4901 for a layer
    // not in the list.
    void noteInactiveLayer(CANVAS_LAYER *layer, const BBOX &display_box);
    // The layer's render layer is being deleted: its buffer goes and the
    // window is composed again from the buffers left, asking no render
    // layer for pixels meanwhile.
    void noteLayerGone(CANVAS_LAYER *layer);
    Boolean baseHasOwnBuffer() const { return baseBuffer != nullptr; }

    // While deferring, the boxes a scroll or resize redraws are collected
    // and redrawn again by flushDeferredRedraw when redraws are allowed; a
    // picture in fast mode reads the moving and allowed flags to skip its
    // full-resolution work meanwhile.
    void setDeferredRedraw(Boolean deferred);
    void flushDeferredRedraw(Boolean allowed);
    Boolean isDeferredRedraw() const { return deferredRedraw; }
    Boolean isRedrawAllowed() const { return redrawAllowed; }
    const BBOX &viewDeferredBox() const { return deferredBox; }
    // The base render layer's fast-mode factor while it is in fast mode,
    // else 1.
    int32_t viewFastModeFactor() const;
    // Whether the base render layer's display pixels are colour-mapped.
    Boolean isColorMapped() const;

    // The picture area the base layer brought up to date since the last
    // reset (a brush stroke's damage as it was drawn); reset leaves it
    // empty.
    void noteUpdatedArea(const BBOX &box);
    const BBOX &viewUpdatedArea() const { return updatedArea; }
    void resetUpdatedArea() { updatedArea = BBOX(0, 0, -1, -1); }

    // The view painted a display box: the rubber bands and the grid draw
    // their lines there again.
    void redrawOverlays(const BBOX &display_box);
    RBAND_ITEM *viewRbandItem() const { return rbandItem; }

    // While deferring, a zoomed-out redraw of an area whose reduced copies
    // the base render layer does not keep shows what is kept (other zoom
    // levels' copies, else the empty grey) and leaves the copies to
    // buildReducedCopies, which the window's idle time calls: a freshly
    // opened large picture shows at once, the exact pixels following.
    void setReducedCopiesDeferred(Boolean deferred);
    // Makes up to `cells` of the queued copies and redraws their areas;
    // answers the copies still queued.
    int32_t buildReducedCopies(int32_t cells);
    // The copies queued for buildReducedCopies.
    int32_t viewReducedCopiesQueued() const;

    void setDisplayMode(int32_t mode);
    int32_t viewDisplayMode() const { return displayMode; }

    void zoomTo(int32_t level);
    void zoomBy(int32_t levels);
    // A factor of 0 or one not finite is refused (invalid invocation).
    void zoomByFactor(float factor);
    void zoomToAt(int32_t level, const LONG_POINT &point);
    void zoomByAt(int32_t levels, const LONG_POINT &point);
    void zoomByFactorAt(float factor, const LONG_POINT &point);
    int32_t viewZoomLevel() const { return zoomLevel; }
    ZOOM_FACTOR viewZoomRatio() const { return ZOOM_FACTOR(zoomLevel); }

    void scrollBy(int32_t dx, int32_t dy);
    void scrollTo(int32_t x, int32_t y);
    // A size that is not positive is refused; out of memory: error 2.
    void resizeTo(int32_t width, int32_t height);
    // The base render layer's size changed.
    void noteSizeChanged();

    // Composes a display box into the buffer and has the window show it.
    void refresh(const BBOX &display_box);
    // Fetches a display box again from the layers and shows it.
    void redrawArea(const BBOX &display_box);
    void repaintWindow();
    // Has the window show a display box again, as it is in the buffer.
    void repaint(const BBOX &display_box) { invalidate(display_box); }

    void toDisplay(const BBOX &source, BBOX &target) const { zoomBoxToDisplay(zoomLevel, source, target); }
    void toPicture(const BBOX &source, BBOX &target) const { zoomBoxToPicture(zoomLevel, source, target); }

    // The displayed red, green and blue at a picture point.  A point whose
    // display pixel is not in the buffer leaves them unchanged and answers
    // FALSE.
    Boolean pickColor(const LONG_POINT &point, uint8_t rgb[3]) const;

    // Inverting polylines in display coordinates (rubber bands, the grid).
    void drawPolyline(const LONG_POINT *points, int32_t count, int32_t colour, int16_t pen_style) override;

    const BBOX &viewPictureBox() const { return pictureBox; }
    const BBOX &viewPictureDisplayBox() const { return pictureDisplayBox; }
    const BBOX &viewWindowBox() const { return windowBox; }
    const BBOX &viewShownDisplayBox() const { return shownDisplayBox; }
    const BBOX &viewShownPictureBox() const { return shownPictureBox; }
    const BBOX &viewVisiblePictureBox() const { return visiblePictureBox; }
    CANVAS_LAYER *viewBaseLayer() const { return baseLayer; }
    uint8_t *viewDisplayBuffer() const;
    int32_t viewRowBytes() const;
    Boolean isMoving() const { return moving; }

private:
    void keepWindowOnPicture();
    void recomputeBoxes();
    void afterViewChange();
    void fillOutside(const BBOX &box);
    // Composes the layers into the buffer over a display box, then draws
    // the rubber bands and the grid there again: the box's pixels were
    // rewritten, and with them the inverted marks went.
    void compose(const BBOX &display_box);
    void composePixels(const BBOX &buffer_box);
    // The part of a display box inside the buffer, as buffer coordinates.
    bool toBuffer(const BBOX &display_box, BBOX &buffer_box) const;
    void invalidate(const BBOX &display_box);
    // After a scroll or resize: redraws the window outside the box whose
    // pixels were kept, then moves the view there.
    void redrawUncovered(const BBOX &kept);
    // Moves the kept pixels of every buffer after a scroll.
    void moveKeptPixels(const BBOX &old_window, const BBOX &overlap);
    void fillBuffer(uint8_t *pixels, const BBOX &display_box, uint8_t byte);
    bool anyLayerBuffer() const;
    // Frees the base layer's own buffer; the base draws into the display
    // buffer again.
    void dropBaseBuffer();
    int64_t bufferBytes() const;

    DISPLAY_SURFACE *surface;
    CANVAS_WINDOW *window = nullptr;
    GRID_LAYER *grid;
    CANVAS_LAYER *baseLayer = nullptr;
    // The base layer's own buffer while another layer is active.
    uint8_t *baseBuffer = nullptr;
    std::vector<CANVAS_LAYER *> layers;
    RBAND_ITEM *rbandItem = nullptr;
    // While marks are drawn again over a composed box, in buffer pixels;
    // empty otherwise.
    BBOX overlayClip;
    PixelRoutine compositePixelRoutine = nullptr;
    BlockRoutine compositeBlockRoutine = nullptr;
    DisplayPixelRoutine modePixelRoutine = nullptr;
    int32_t displayMode = DISPLAY_NORMAL;
    BBOX pictureBox;
    BBOX visiblePictureBox;
    int32_t zoomLevel = 0;
    BBOX pictureDisplayBox;
    BBOX windowBox;
    BBOX shownPictureBox;
    BBOX shownDisplayBox;
    Boolean moving = FALSE;
    Boolean deferredRedraw = FALSE;
    Boolean redrawAllowed = TRUE;
    BBOX deferredBox;
    BBOX updatedArea{0, 0, -1, -1};
};
