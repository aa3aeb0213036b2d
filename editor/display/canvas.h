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

class DISPLAY_SURFACE;
class REND_LAYER;

constexpr int32_t ERR_CANVAS_LAYER_NOT_FOUND = -4901;   // "layer not found"
constexpr int32_t ERR_INVALID_DISPLAY_MODE = -4903;     // "invalid display mode"
constexpr int32_t ERR_CANVAS_OUT_OF_MEMORY = 2;          // "Out of virtual memory"
// Byte every channel of the window outside the picture shows.
constexpr uint8_t CANVAS_OUTSIDE_BYTE = 192;

class V787_CANVAS : public POLYLINE_DRAWER {
public:
    // A canvas over the surface (whose size is the window's), showing the
    // base render layer, with the picture centred in the window or at its
    // top-left.  The render layer must answer viewRefSize; on an error the
    // canvas is left without a base layer and the error stays pending.
    V787_CANVAS(DISPLAY_SURFACE *surface, REND_LAYER *base_layer, GRID_LAYER *grid, Boolean centre);
    ~V787_CANVAS() override;
    V787_CANVAS(const V787_CANVAS &) = delete;
    V787_CANVAS &operator=(const V787_CANVAS &) = delete;

    // Zooms out so the whole picture shows when it is larger than the
    // window, then redraws the window.
    void fitPicture();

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
    void compose(const BBOX &display_box);
    // The part of a display box inside the buffer, as buffer coordinates.
    bool toBuffer(const BBOX &display_box, BBOX &buffer_box) const;
    void invalidate(const BBOX &display_box);
    // After a scroll or resize: redraws the window outside the box whose
    // pixels were kept, then moves the view there.
    void redrawUncovered(const BBOX &kept);

    DISPLAY_SURFACE *surface;
    GRID_LAYER *grid;
    CANVAS_LAYER *baseLayer = nullptr;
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
};
