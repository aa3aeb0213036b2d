/*
 * Shows a window onto a zoomed picture by drawing a base layer and the layers above it into pixel
 * buffers of the window's size and composing them into the display surface. Boxes live in three
 * spaces: picture pixels, display pixels (the picture after zoom) and buffer pixels (display
 * pixels counted from the window's corner). A redraw runs through redrawArea, which refreshes the
 * layers' buffers, composes them, draws the overlays and invalidates the surface. While no other
 * layer has a buffer, the base layer draws straight into the display buffer; otherwise it has a
 * buffer of its own. Any change of window, zoom or picture size must recompute the derived boxes
 * and hand them to the layers before drawing.
 */
#include "editor/display/canvas.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/objects/box_union.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/rend_layer.h"
#include "pixels/pix_store_helpers.h"
#include "platform/display_surface.h"

namespace {

// Box edges are inclusive, so left 0 and right 9 give a width of 10. The sum is done in 64 bits
// because edges near the int32 limits would overflow.
int64_t boxW(const BBOX &b) { return int64_t(b.right) - b.left + 1; }
int64_t boxH(const BBOX &b) { return int64_t(b.bottom) - b.top + 1; }

// BBOX takes its edges in the order top, left, right, bottom. Edges beyond int32 are clamped, so a
// box made at the extremes can come out smaller than asked.
BBOX boxAt(int64_t top, int64_t left, int64_t width, int64_t height)
{
    return BBOX(clampToInt32(top), clampToInt32(left), clampToInt32(left + width - 1), clampToInt32(top + height - 1));
}

// Copies rows of len bytes between buffers with their own strides; the
// order makes overlapping moves inside one buffer safe.
void copyRows(uint8_t *target, int64_t target_stride, const uint8_t *source, int64_t source_stride, int64_t rows,
              std::size_t len)
{
    // Whole rows of both buffers lie end to end: one move.
    if (rows > 0 && int64_t(len) == target_stride && int64_t(len) == source_stride) {
        std::memmove(target, source, std::size_t(rows) * len);
        return;
    }
    // Moving towards higher addresses starts with the last row, so no source row is overwritten
    // before it has been read; moving towards lower addresses starts with the first for the same
    // reason.
    if (target >= source) {
        for (int64_t r = rows - 1; r >= 0; --r)
            std::memmove(target + r * target_stride, source + r * source_stride, len);
    } else {
        for (int64_t r = 0; r < rows; ++r)
            std::memmove(target + r * target_stride, source + r * source_stride, len);
    }
}

// Copies the overlap of two window boxes from one buffer to another (or
// within one buffer).
void copyOverlap(uint8_t *target, int64_t target_row_bytes, const BBOX &target_window, const uint8_t *source,
                 int64_t source_row_bytes, const BBOX &source_window, const BBOX &overlap)
{
    if (overlap.isEmpty() || !target || !source)
        return;
    // The overlap must lie inside both windows, because its offset from each window's corner is
    // used unchecked as a row and column, at 4 bytes a pixel.
    copyRows(target + (int64_t(overlap.top) - target_window.top) * target_row_bytes +
                 (int64_t(overlap.left) - target_window.left) * 4,
             target_row_bytes,
             source + (int64_t(overlap.top) - source_window.top) * source_row_bytes +
                 (int64_t(overlap.left) - source_window.left) * 4,
             source_row_bytes, boxH(overlap), std::size_t(boxW(overlap)) * 4);
}

bool fitsInt16(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Keeps one side of the window on the picture: centred when the window is
// larger, else not past the picture's far edge nor before its near one.
void keepSideOn(int64_t &low, int64_t size, int64_t picture_low, int64_t picture_size)
{
    // A window of 100 on a picture of 60 gives g = 20 and starts 20 pixels before the picture. A
    // window of 100 on a picture of 300 starting at 0 gives a negative g: a low of 250 would end
    // at 349, past 299, so it becomes 200.
    const int64_t g = (size - picture_size) / 2;
    if (g >= 0) {
        low = picture_low - g;
    } else if (low + size - 1 >= picture_low + picture_size - 1) {
        low = picture_low + picture_size - size;
    } else if (low < picture_low) {
        low = picture_low;
    }
}

} // namespace

// A failure is reported through the error slots and leaves baseLayer null. The methods that need a
// working canvas test for that, so such an object can still be called and destroyed.
V787_CANVAS::V787_CANVAS(DISPLAY_SURFACE *display, REND_LAYER *base_layer, GRID_LAYER *grid_layer, Boolean centre,
                         RBAND_REND_LAYER *bands)
    : surface(display), grid(grid_layer)
{
    static const char WHERE[] = "V787_CANVAS::V787_CANVAS(CANVAS_WINDOW*, REND_LAYER*,                 GRID_LAYER*, "
                                "RBAND_REND_LAYER*, long, long, Boolean)";
    if (!surface || !base_layer || surface->width() <= 0 || surface->height() <= 0) {
        reportInvalidInvocation(WHERE);
        return;
    }
    int32_t width = 0, height = 0;
    base_layer->viewRefSize(&width, &height);
    if (errorPending())
        return;
    if (width <= 0 || height <= 0) {
        reportInvalidInvocation(WHERE);
        return;
    }
    pictureBox = BBOX(0, 0, width - 1, height - 1);
    pictureDisplayBox = pictureBox;
    const int64_t ww = surface->width(), wh = surface->height();
    // Centring works for either size relation: a window 300 high on a picture 100 high gets top
    // -100 and covers rows -100 to 199, with equal margins above and below.
    windowBox = centre ? boxAt((int64_t(height) - wh) / 2, (int64_t(width) - ww) / 2, ww, wh) : boxAt(0, 0, ww, wh);
    recomputeBoxes();
    modePixelRoutine = displayPixelTable[OTYPE_RGBA][DISPLAY_NORMAL];
    compositePixelRoutine = pixelRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_COMPOSITE];
    compositeBlockRoutine = blockRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_COMPOSITE];
    if (bands) {
        rbandItem = new (std::nothrow) RBAND_ITEM(this, bands);
        if (!rbandItem) {
            reportOutOfMemory(WHERE);
            return;
        }
        rbandItem->setBox(shownDisplayBox);
    }
    baseLayer = new (std::nothrow) CANVAS_LAYER(this, base_layer, TRUE, TRUE);
    if (!baseLayer) {
        reportOutOfMemory(WHERE);
        return;
    }
    // An error may be pending although the allocation succeeded, so the layer is dropped here to
    // keep the rule that a non-null baseLayer is usable.
    if (errorPending()) {
        delete baseLayer;
        baseLayer = nullptr;
        return;
    }
    if (grid)
        grid->attach(this, pictureBox);
}

// The canvas owns the pixel buffers as well as the CANVAS_LAYER objects, so each buffer is freed
// through its layer before the layer goes. The base layer's buffer is either baseBuffer or the
// surface's own memory, hence it is never freed through the layer.
V787_CANVAS::~V787_CANVAS()
{
    if (grid)
        grid->detach();
    for (CANVAS_LAYER *layer : layers) {
        delete[] layer->viewBuffer();
        delete layer;
    }
    delete[] baseBuffer;
    delete baseLayer;
    delete rbandItem;
}

int64_t V787_CANVAS::bufferBytes() const { return int64_t(viewRowBytes()) * boxH(windowBox); }

// Layers are composed in the order they were added, so a later one lies on top. The caller gets a
// pointer the canvas still owns, or null on failure.
void V787_CANVAS::addLayer(REND_LAYER *layer, CANVAS_LAYER **layer_ptr)
{
    static const char WHERE[] = "void V787_CANVAS::addLayer( REND_LAYER *, CANVAS_LAYER ** )";
    *layer_ptr = nullptr;
    if (!layer) {
        reportInvalidInvocation(WHERE);
        return;
    }
    CANVAS_LAYER *made = new (std::nothrow) CANVAS_LAYER(this, layer, FALSE, FALSE);
    if (!made) {
        reportOutOfMemory(WHERE);
        return;
    }
    try {
        layers.push_back(made);
    } catch (const std::bad_alloc &) {
        delete made;
        reportOutOfMemory(WHERE);
        return;
    }
    *layer_ptr = made;
}

// Deletes the CANVAS_LAYER, so the caller's pointer is dead after a successful call. An unknown
// layer is reported and left alone.
void V787_CANVAS::removeLayer(CANVAS_LAYER *layer)
{
    const auto at = std::find(layers.begin(), layers.end(), layer);
    if (at == layers.end()) {
        reportError(ERR_CANVAS_LAYER_NOT_FOUND, "layer not found", "void V787_CANVAS::removeLayer( CANVAS_LAYER * )");
        return;
    }
    // Its pixels leave the window with it.
    if (layer->viewBuffer())
        noteInactiveLayer(layer, shownDisplayBox);
    layers.erase(std::find(layers.begin(), layers.end(), layer));
    delete layer;
}

// Gives a layer a window-sized buffer, which the canvas owns and later frees through the layer.
// The first active layer also forces a separate base buffer: composing overwrites the display
// buffer, so the base pixels must survive elsewhere to be composed again.
void V787_CANVAS::noteActiveLayer(CANVAS_LAYER *layer, uint8_t **buffer_ptr)
{
    static const char WHERE[] = "void V787_CANVAS::noteActiveLayer( CANVAS_LAYER *, char ** )";
    if (!layer || !buffer_ptr || !baseLayer) {
        reportInvalidInvocation(WHERE);
        return;
    }
    const std::size_t size = std::size_t(bufferBytes());
    // A fresh buffer is transparent until the layer draws.
    uint8_t *pixels = new (std::nothrow) uint8_t[size]();
    if (!pixels) {
        *buffer_ptr = nullptr;
        reportError(ERR_CANVAS_OUT_OF_MEMORY, "Out of virtual memory", WHERE);
        return;
    }
    // If this second allocation fails the layer's new buffer is freed too, so the canvas stays as
    // it was, with no layer active.
    if (!baseBuffer) {
        baseBuffer = new (std::nothrow) uint8_t[size];
        if (!baseBuffer) {
            delete[] pixels;
            *buffer_ptr = nullptr;
            reportError(ERR_CANVAS_OUT_OF_MEMORY, "Out of virtual memory", WHERE);
            return;
        }
        // The base layer must point at the new buffer before refreshArea below, or the fetched
        // pixels would land in the display buffer.
        baseLayer->setBuffer(baseBuffer);
        // The display buffer holds pixels converted for the display mode
        // unless the mode shows them unchanged.
        if (displayMode == DISPLAY_NORMAL)
            std::memcpy(baseBuffer, viewDisplayBuffer(), size);
        else {
            std::memset(baseBuffer, CANVAS_BASE_OUTSIDE_BYTE, size);
            baseLayer->refreshArea(shownDisplayBox);
        }
    }
    *buffer_ptr = pixels;
}

// Takes a layer's pixels off the window but keeps the layer in the list, so it can become active
// again. Only display_box is recomposed, unless this was the last active layer.
void V787_CANVAS::noteInactiveLayer(CANVAS_LAYER *layer, const BBOX &display_box)
{
    if (std::find(layers.begin(), layers.end(), layer) == layers.end()) {
        reportError(ERR_CANVAS_LAYER_NOT_FOUND, "layer not found",
                    "void V787_CANVAS::noteInactiveLayer( CANVAS_LAYER *, BBOX& )");
        return;
    }
    delete[] layer->viewBuffer();
    layer->setBuffer(nullptr);
    // With no layer left to compose, the base layer goes back to drawing into the display buffer,
    // and the whole shown area is fetched again because that buffer still holds the removed
    // layer's pixels.
    if (!anyLayerBuffer() && baseBuffer) {
        dropBaseBuffer();
        redrawArea(shownDisplayBox);
    } else {
        compose(display_box);
    }
    if (!display_box.isEmpty())
        invalidate(display_box);
}

// Unlike noteInactiveLayer, this ignores a layer that is unknown or has no buffer, without an
// error. The order matters: the layer's buffer is cleared first so that compose skips it, and the
// base buffer is dropped only after compose has copied from it.
void V787_CANVAS::noteLayerGone(CANVAS_LAYER *layer)
{
    if (!layer->viewBuffer() || std::find(layers.begin(), layers.end(), layer) == layers.end())
        return;
    delete[] layer->viewBuffer();
    layer->setBuffer(nullptr);
    // The base buffer still holds the picture's pixels: composing from it
    // takes the layer's pixels off without a redraw.
    compose(shownDisplayBox);
    if (!anyLayerBuffer() && baseBuffer)
        dropBaseBuffer();
    invalidate(shownDisplayBox);
}

bool V787_CANVAS::anyLayerBuffer() const
{
    return std::any_of(layers.begin(), layers.end(), [](CANVAS_LAYER *l) { return l->viewBuffer() != nullptr; });
}

// The base layer must always have somewhere to draw, so it is pointed back at the display buffer
// as soon as its own is freed.
void V787_CANVAS::dropBaseBuffer()
{
    delete[] baseBuffer;
    baseBuffer = nullptr;
    baseLayer->setBuffer(viewDisplayBuffer());
}

// Switching deferral off redraws the whole window, which covers whatever had been collected; the
// collected box can therefore be thrown away first.
void V787_CANVAS::setDeferredRedraw(Boolean deferred)
{
    deferredRedraw = deferred;
    if (deferred)
        return;
    deferredBox.makeEmpty();
    redrawArea(windowBox);
}

// Redraws what movement has collected in deferredBox. When redraw is not allowed the box is kept,
// so a later allowed call still catches up.
void V787_CANVAS::flushDeferredRedraw(Boolean allowed)
{
    redrawAllowed = allowed;
    if (!deferredRedraw || !allowed)
        return;
    // Parts collected earlier may since have scrolled out of sight, so only what is still shown is
    // redrawn.
    const BBOX box = intersectBoxes(deferredBox, shownDisplayBox);
    if (!box.isEmpty() && baseLayer) {
        baseLayer->takeCanvasBoxes();
        for (CANVAS_LAYER *layer : layers)
            layer->takeCanvasBoxes();
        moving = TRUE;
        redrawArea(box);
        moving = FALSE;
    }
    // redrawArea adds its box to deferredBox again while moving is set, so the box has to be
    // emptied after the redraw, not before it.
    deferredBox.makeEmpty();
}

int32_t V787_CANVAS::viewFastModeFactor() const
{
    REND_LAYER *layer = baseLayer ? baseLayer->viewRendLayer() : nullptr;
    if (!layer || !layer->isInFastMode())
        return 1;
    // The factor is held at 1 or more, the same value as is returned outside fast mode, so a
    // caller may divide by it.
    return std::max(layer->viewFastModeFactor(), int32_t(1));
}

Boolean V787_CANVAS::isColorMapped() const
{
    REND_LAYER *layer = baseLayer ? baseLayer->viewRendLayer() : nullptr;
    return layer ? layer->isColorMapped() : FALSE;
}

void V787_CANVAS::redrawOverlays(const BBOX &display_box)
{
    if (rbandItem)
        rbandItem->noteDamage(display_box);
    if (grid)
        grid->drawInBox(display_box);
}

uint8_t *V787_CANVAS::viewDisplayBuffer() const { return surface ? surface->pixels() : nullptr; }
int32_t V787_CANVAS::viewRowBytes() const { return surface ? surface->rowBytes() : 0; }

// Derives the shown boxes from windowBox, pictureBox and pictureDisplayBox. Call it after changing
// any of them and before the layers take their boxes, or they would draw for the old view.
void V787_CANVAS::recomputeBoxes()
{
    shownDisplayBox = intersectBoxes(windowBox, pictureDisplayBox);
    toPicture(windowBox, visiblePictureBox);
    shownPictureBox = intersectBoxes(pictureBox, visiblePictureBox);
    if (grid)
        grid->setWindowBox(windowBox);
}

// Moves the window without changing its size, treating each axis separately, so a window can be
// centred across and held at an edge down.
void V787_CANVAS::keepWindowOnPicture()
{
    int64_t left = windowBox.left, top = windowBox.top;
    const int64_t w = boxW(windowBox), h = boxH(windowBox);
    keepSideOn(left, w, pictureDisplayBox.left, boxW(pictureDisplayBox));
    keepSideOn(top, h, pictureDisplayBox.top, boxH(pictureDisplayBox));
    windowBox = boxAt(top, left, w, h);
}

// Hands the new view to the layers, the bands and the grid. It reads the results of
// recomputeBoxes, so that must run first.
void V787_CANVAS::afterViewChange()
{
    if (baseLayer)
        baseLayer->takeCanvasBoxes();
    for (CANVAS_LAYER *layer : layers)
        layer->takeCanvasBoxes();
    if (rbandItem) {
        // Level 0 is a scale of 1, level 2 is 3 times, and level -3 is 1/4.
        rbandItem->setScale(zoomLevel >= 0 ? float(zoomLevel + 1) : 1.0f / float(1 - zoomLevel));
        rbandItem->setBox(shownDisplayBox);
    }
    if (grid) {
        grid->setPictureBox(pictureBox);
        grid->setZoom(zoomLevel);
    }
}

// Picks the level at which the picture fits the surface. If that is already the level the window
// stays where it is, and only the scroll range, scroll position and pixels are brought up to date.
void V787_CANVAS::fitPicture()
{
    if (!baseLayer)
        return;
    const int32_t level =
        zoomLevelToFit(int32_t(boxW(pictureBox)), int32_t(boxH(pictureBox)), surface->width(), surface->height());
    if (errorPending())
        return;
    if (level != zoomLevel) {
        zoomLevel = level;
        toDisplay(pictureBox, pictureDisplayBox);
        const int64_t w = boxW(windowBox), h = boxH(windowBox);
        windowBox = boxAt(pictureDisplayBox.top + (boxH(pictureDisplayBox) - h) / 2,
                          pictureDisplayBox.left + (boxW(pictureDisplayBox) - w) / 2, w, h);
        keepWindowOnPicture();
        recomputeBoxes();
        afterViewChange();
        baseLayer->noteZoomChanged(zoomLevel, shownPictureBox);
    }
    // The zoomed size is computed in 64 bits and can exceed what the surface's int32 parameters
    // hold, so it is capped.
    surface->setScrollableSize(int32_t(std::min<int64_t>(boxW(pictureDisplayBox), INT32_MAX)),
                               int32_t(std::min<int64_t>(boxH(pictureDisplayBox), INT32_MAX)));
    surface->scrollTo(windowBox.left, windowBox.top);
    redrawArea(windowBox);
}

void V787_CANVAS::setDisplayMode(int32_t mode)
{
    if (mode == displayMode)
        return;
    if (mode < DISPLAY_NORMAL || mode > DISPLAY_CMYK) {
        reportError(ERR_INVALID_DISPLAY_MODE, "invalid display mode", "void V787_CANVAS::setDisplayMode( int )");
        return;
    }
    displayMode = mode;
    modePixelRoutine = displayPixelTable[OTYPE_RGBA][mode];
    // The buffer holds pixels converted for the old mode: fetch them again.
    if (baseLayer)
        baseLayer->refreshArea(shownDisplayBox);
    if (errorPending())
        return;
    // With no base buffer, composing converts the display buffer in place for the mode. It must
    // therefore follow the fetch above, or pixels already converted for one mode would be
    // converted again.
    compose(shownDisplayBox);
    invalidate(windowBox);
}

// Zooms with the given picture point at the window's centre as far as the picture's edges permit.
// The level is clamped first, so asking for more at the limit does nothing.
void V787_CANVAS::zoomToAt(int32_t level, const LONG_POINT &point)
{
    const int32_t n = clampZoomLevel(level);
    if (n == zoomLevel || !baseLayer)
        return;
    zoomLevel = n;
    toDisplay(pictureBox, pictureDisplayBox);
    const LONG_POINT at = zoomPointToDisplay(n, point);
    const int64_t w = boxW(windowBox), h = boxH(windowBox);
    // A point at display x 500 in a window 201 wide gives left 400 and columns 400 to 600;
    // keepWindowOnPicture may then shift it.
    windowBox = boxAt(int64_t(at.y) - (h - 1) / 2, int64_t(at.x) - (w - 1) / 2, w, h);
    keepWindowOnPicture();
    recomputeBoxes();
    afterViewChange();
    baseLayer->noteZoomChanged(zoomLevel, shownPictureBox);
    if (errorPending())
        return;
    redrawArea(windowBox);
    surface->setScrollableSize(int32_t(std::min<int64_t>(boxW(pictureDisplayBox), INT32_MAX)),
                               int32_t(std::min<int64_t>(boxH(pictureDisplayBox), INT32_MAX)));
    surface->scrollTo(windowBox.left, windowBox.top);
}

// Keeps the view in place by zooming at the midpoint of the visible part of the picture; the edges
// are added in 64 bits to avoid overflow.
void V787_CANVAS::zoomTo(int32_t level)
{
    zoomToAt(level, LONG_POINT(int32_t((int64_t(shownPictureBox.left) + shownPictureBox.right) / 2),
                               int32_t((int64_t(shownPictureBox.top) + shownPictureBox.bottom) / 2)));
}

void V787_CANVAS::zoomBy(int32_t levels) { zoomTo(clampToInt32(int64_t(zoomLevel) + levels)); }

void V787_CANVAS::zoomByAt(int32_t levels, const LONG_POINT &point)
{
    zoomToAt(clampToInt32(int64_t(zoomLevel) + levels), point);
}

void V787_CANVAS::zoomByFactor(float factor)
{
    const int32_t level = zoomLevelByFactor(zoomLevel, factor);
    if (!errorPending())
        zoomTo(level);
}

void V787_CANVAS::zoomByFactorAt(float factor, const LONG_POINT &point)
{
    const int32_t level = zoomLevelByFactor(zoomLevel, factor);
    if (!errorPending())
        zoomToAt(level, point);
}

// Clips a display box to the window and makes it relative to the window's corner: with the window
// at top 100, left 50, a box at top 120, left 60 starts at row 20, column 10. When nothing is
// visible it returns false and leaves buffer_box untouched.
bool V787_CANVAS::toBuffer(const BBOX &display_box, BBOX &buffer_box) const
{
    const BBOX inside = intersectBoxes(display_box, windowBox);
    if (inside.isEmpty() || !viewDisplayBuffer())
        return false;
    buffer_box = BBOX(inside.top - windowBox.top, inside.left - windowBox.left, inside.right - windowBox.left,
                      inside.bottom - windowBox.top);
    return true;
}

void V787_CANVAS::invalidate(const BBOX &display_box)
{
    BBOX b;
    if (toBuffer(display_box, b))
        surface->invalidate(DISPLAY_RECT{b.top, b.left, b.right, b.bottom});
}

// A null buffer or a box outside the window is skipped, so callers may pass buffers that do not
// exist at the moment.
void V787_CANVAS::fillBuffer(uint8_t *pixels, const BBOX &box, uint8_t byte)
{
    BBOX b;
    if (!pixels || !toBuffer(box, b))
        return;
    const int32_t row_bytes = viewRowBytes();
    for (int64_t y = b.top; y <= b.bottom; ++y)
        std::memset(pixels + y * row_bytes + int64_t(b.left) * 4, byte, std::size_t(boxW(b)) * 4);
}

// Each kind of buffer gets its own fill byte for the area outside the picture, since the layers
// draw only inside it and would leave old pixels there.
void V787_CANVAS::fillOutside(const BBOX &box)
{
    fillBuffer(viewDisplayBuffer(), box, CANVAS_OUTSIDE_BYTE);
    fillBuffer(baseBuffer, box, CANVAS_BASE_OUTSIDE_BYTE);
    for (CANVAS_LAYER *layer : layers)
        fillBuffer(layer->viewBuffer(), box, CANVAS_LAYER_OUTSIDE_BYTE);
}

// Rebuilds the display pixels of a box from the buffers as they stand, then puts the overlays back
// on top. It neither asks layers to draw nor invalidates the surface; callers do that.
void V787_CANVAS::compose(const BBOX &display_box)
{
    BBOX b;
    if (!toBuffer(display_box, b))
        return;
    composePixels(b);
    // Only the composed pixels take the marks again; those standing
    // outside the box stay as they are.
    overlayClip = b;
    redrawOverlays(display_box);
    // An empty clip makes drawPolyline use the whole surface, so leaving this one set would cut
    // off marks drawn later outside compose.
    overlayClip.makeEmpty();
}

// Takes a non-empty box in buffer pixels. The order is base, layers, then mode conversion, so
// layers are blended in unconverted colours when a base buffer exists.
void V787_CANVAS::composePixels(const BBOX &b)
{
    const int32_t row_bytes = viewRowBytes();
    // One offset serves the display, base and layer buffers alike, because they share the window's
    // size and row stride.
    const int64_t start = int64_t(b.top) * row_bytes + int64_t(b.left) * 4;
    uint8_t *first = viewDisplayBuffer() + start;
    const int64_t rows = boxH(b), columns = boxW(b);
    if (baseBuffer)
        copyRows(first, row_bytes, baseBuffer + start, row_bytes, rows, std::size_t(columns) * 4);
    for (CANVAS_LAYER *layer : layers) {
        const uint8_t *from = layer->viewBuffer();
        if (!from)
            continue;
        from += start;
        // The block routine is used only if rows, columns and stride fit 16 bits. A stride of
        // 32768 bytes, 8192 pixels of 4 bytes, is one too many and takes the slower pixel loop.
        if (compositeBlockRoutine && fitsInt16(rows) && fitsInt16(columns) && fitsInt16(row_bytes)) {
            compositeBlockRoutine(from, first, 255, nullptr, int32_t(rows), int32_t(columns), row_bytes, 4, row_bytes,
                                  4, 0, 0);
        } else {
            for (int64_t y = 0; y < rows; ++y)
                for (int64_t x = 0; x < columns; ++x)
                    compositePixelRoutine(from + y * row_bytes + x * 4, first + y * row_bytes + x * 4, 255, nullptr);
        }
    }
    if (displayMode == DISPLAY_NORMAL)
        return;
    // The per-pixel routine defines the mode; the kernels' block routines
    // of some modes show a different view (a plate preview for cyan), so
    // they are not used here.
    if (modePixelRoutine) {
        for (int64_t y = 0; y < boxH(b); ++y)
            for (int64_t x = 0; x < boxW(b); ++x)
                modePixelRoutine(first + y * row_bytes + x * 4);
    }
}

void V787_CANVAS::noteUpdatedArea(const BBOX &box) { uniteBox(updatedArea, box); }

// Shows changes already present in the layer buffers. Use redrawArea when the layers themselves
// must draw again.
void V787_CANVAS::refresh(const BBOX &display_box)
{
    compose(display_box);
    invalidate(display_box);
}

// The full redraw of a box: fills what lies outside the picture, lets the layers draw the rest,
// composes and invalidates.
void V787_CANVAS::redrawArea(const BBOX &display_box)
{
    // While the window moves with deferral on, the box is drawn now and also remembered, so that
    // flushDeferredRedraw can draw it again.
    if (moving && deferredRedraw)
        uniteBox(deferredBox, display_box);
    const BBOX box = intersectBoxes(display_box, windowBox);
    if (box.isEmpty())
        return;
    BBOX outside[4];
    // The difference comes back as up to four parts around the picture; empty ones drop out in
    // fillBuffer.
    box.viewDifference(pictureDisplayBox, outside[0], outside[1], outside[2], outside[3]);
    for (const BBOX &part : outside)
        fillOutside(part);
    const BBOX inside = intersectBoxes(box, pictureDisplayBox);
    if (!inside.isEmpty() && baseLayer) {
        // The base layer draws first, and a pending error stops further layers from drawing,
        // though what is in the buffers is still composed.
        baseLayer->refreshArea(inside);
        for (CANVAS_LAYER *layer : layers)
            if (layer->viewBuffer() && !errorPending())
                layer->refreshArea(inside);
        compose(inside);
    }
    invalidate(box);
}

void V787_CANVAS::repaintWindow() { invalidate(windowBox); }

void V787_CANVAS::setReducedCopiesDeferred(Boolean deferred)
{
    REND_LAYER *layer = baseLayer != nullptr ? baseLayer->viewRendLayer() : nullptr;
    if (layer != nullptr)
        layer->setReducedCopiesDeferred(deferred);
}

int32_t V787_CANVAS::buildReducedCopies(int32_t cells)
{
    REND_LAYER *layer = baseLayer != nullptr ? baseLayer->viewRendLayer() : nullptr;
    return layer != nullptr ? layer->buildReducedCopies(cells) : 0;
}

int32_t V787_CANVAS::viewReducedCopiesQueued() const
{
    REND_LAYER *layer = baseLayer != nullptr ? baseLayer->viewRendLayer() : nullptr;
    return layer != nullptr ? layer->viewReducedCopiesQueued() : 0;
}

// Reuses pixels that stay visible. With the window at columns 100 to 299 and dx 30, the new window
// is 130 to 329: columns 130 to 299 move 30 pixels left in every buffer and only 300 to 329 are
// redrawn.
void V787_CANVAS::scrollBy(int32_t dx, int32_t dy)
{
    if ((dx == 0 && dy == 0) || !baseLayer)
        return;
    const BBOX old = windowBox;
    windowBox = boxAt(int64_t(old.top) + dy, int64_t(old.left) + dx, boxW(old), boxH(old));
    recomputeBoxes();
    const BBOX overlap = intersectBoxes(old, windowBox);
    moveKeptPixels(old, overlap);
    redrawUncovered(overlap);
}

// Source and target are the same buffer here, so this relies on copyRows handling overlap.
// windowBox must already be the new window and old_window the previous one.
void V787_CANVAS::moveKeptPixels(const BBOX &old_window, const BBOX &overlap)
{
    const int32_t row_bytes = viewRowBytes();
    copyOverlap(viewDisplayBuffer(), row_bytes, windowBox, viewDisplayBuffer(), row_bytes, old_window, overlap);
    copyOverlap(baseBuffer, row_bytes, windowBox, baseBuffer, row_bytes, old_window, overlap);
    for (CANVAS_LAYER *layer : layers)
        copyOverlap(layer->viewBuffer(), row_bytes, windowBox, layer->viewBuffer(), row_bytes, old_window, overlap);
}

// Shared by scrolling and resizing, after the kept pixels are in place. The layers take the new
// boxes before drawing, since redrawArea asks them for areas of the new window.
void V787_CANVAS::redrawUncovered(const BBOX &kept)
{
    baseLayer->takeCanvasBoxes();
    for (CANVAS_LAYER *layer : layers)
        layer->takeCanvasBoxes();
    if (rbandItem)
        rbandItem->setBox(shownDisplayBox);
    BBOX uncovered[4];
    windowBox.viewDifference(kept, uncovered[0], uncovered[1], uncovered[2], uncovered[3]);
    moving = TRUE;
    for (const BBOX &part : uncovered)
        if (!part.isEmpty() && !errorPending())
            redrawArea(part);
    moving = FALSE;
    surface->scrollTo(windowBox.left, windowBox.top);
    // The kept pixels have changed place too, so the whole window is invalidated, not just the
    // uncovered parts.
    invalidate(windowBox);
}

void V787_CANVAS::scrollTo(int32_t x, int32_t y)
{
    scrollBy(clampToInt32(int64_t(x) - windowBox.left), clampToInt32(int64_t(y) - windowBox.top));
}

// Changes the window's size in two phases: allocate everything, then copy and switch over. Until
// all allocations have succeeded only windowBox has changed, and the failure path puts it back.
void V787_CANVAS::resizeTo(int32_t width, int32_t height)
{
    static const char WHERE[] = "V787_CANVAS::_resizeBy( long zoomed_width_delta, \t\t\t\t\t long zoomed_height_delta )";
    if (width <= 0 || height <= 0 || !baseLayer) {
        reportInvalidInvocation(WHERE);
        return;
    }
    if (width == boxW(windowBox) && height == boxH(windowBox))
        return;
    const BBOX old = windowBox;
    const int32_t old_row_bytes = viewRowBytes();
    windowBox = boxAt(old.top, old.left, width, height);
    keepWindowOnPicture();
    const BBOX overlap = intersectBoxes(old, windowBox);
    const int64_t new_row_bytes = int64_t(width) * 4;
    // Every buffer of the old size gets one of the new size first, so a
    // failure leaves all of them as they were.
    std::vector<uint8_t *> fresh_buffers;
    std::vector<uint8_t *> old_buffers;
    if (baseBuffer)
        old_buffers.push_back(baseBuffer);
    for (CANVAS_LAYER *layer : layers)
        if (layer->viewBuffer())
            old_buffers.push_back(layer->viewBuffer());
    for (std::size_t i = 0; i < old_buffers.size(); ++i) {
        uint8_t *pixels = new (std::nothrow) uint8_t[std::size_t(new_row_bytes * height)]();
        if (!pixels)
            break;
        fresh_buffers.push_back(pixels);
    }
    // The surface is asked last, only once every other buffer exists. Its old pixels stay readable
    // until commitResize, which is why the copy below comes before that call.
    uint8_t *fresh = fresh_buffers.size() == old_buffers.size() ? surface->prepareResize(width, height) : nullptr;
    if (!fresh) {
        for (uint8_t *pixels : fresh_buffers)
            delete[] pixels;
        windowBox = old;
        reportError(ERR_CANVAS_OUT_OF_MEMORY, "Out of virtual memory", WHERE);
        return;
    }
    recomputeBoxes();
    copyOverlap(fresh, new_row_bytes, windowBox, viewDisplayBuffer(), old_row_bytes, old, overlap);
    for (std::size_t i = 0; i < old_buffers.size(); ++i) {
        copyOverlap(fresh_buffers[i], new_row_bytes, windowBox, old_buffers[i], old_row_bytes, old, overlap);
        delete[] old_buffers[i];
    }
    surface->commitResize();
    // fresh_buffers follows the order in which old_buffers was filled: the base buffer first if
    // there is one, then the active layers in list order. This walk must match it, or layers would
    // swap pixels.
    std::size_t next = 0;
    if (baseBuffer)
        baseBuffer = fresh_buffers[next++];
    // The surface's memory may have changed with the resize, so a base layer drawing straight into
    // it must be given the pointer again.
    baseLayer->setBuffer(baseBuffer ? baseBuffer : viewDisplayBuffer());
    for (CANVAS_LAYER *layer : layers)
        if (layer->viewBuffer())
            layer->setBuffer(fresh_buffers[next++]);
    redrawUncovered(overlap);
}

void V787_CANVAS::noteSizeChanged()
{
    if (!baseLayer || !baseLayer->viewRendLayer())
        return;
    int32_t width = 0, height = 0;
    baseLayer->viewRendLayer()->viewRefSize(&width, &height);
    if (errorPending())
        return;
    const int64_t old_width = boxW(pictureBox), old_height = boxH(pictureBox);
    if (width <= 0 || height <= 0 || old_width <= 0 || old_height <= 0) {
        reportInvalidInvocation("void V787_CANVAS::noteSizeChanged( )");
        return;
    }
    // The window keeps its size; its centre moves with the picture's scale.
    const int64_t w = boxW(windowBox), h = boxH(windowBox);
    // The centre is multiplied before dividing to keep precision: a centre of 300 on a width going
    // from 400 to 800 becomes 600. The ratio of picture sizes also holds for display pixels, as
    // the zoom level does not change.
    const int64_t cx = (int64_t(windowBox.left) + windowBox.right) / 2 * width / old_width;
    const int64_t cy = (int64_t(windowBox.top) + windowBox.bottom) / 2 * height / old_height;
    pictureBox = BBOX(0, 0, width - 1, height - 1);
    toDisplay(pictureBox, pictureDisplayBox);
    windowBox = boxAt(cy - (h - 1) / 2, cx - (w - 1) / 2, w, h);
    keepWindowOnPicture();
    recomputeBoxes();
    afterViewChange();
    redrawArea(windowBox);
    surface->setScrollableSize(int32_t(std::min<int64_t>(boxW(pictureDisplayBox), INT32_MAX)),
                               int32_t(std::min<int64_t>(boxH(pictureDisplayBox), INT32_MAX)));
    surface->scrollTo(windowBox.left, windowBox.top);
}

// Takes a picture point and reads the display buffer, so the colour is the one shown, with layers
// and display mode applied. Bytes 1 to 3 of the pixel are red, green and blue. Outside the window
// it returns FALSE and leaves rgb alone.
Boolean V787_CANVAS::pickColor(const LONG_POINT &point, uint8_t rgb[3]) const
{
    const LONG_POINT at = zoomPointToDisplay(zoomLevel, point);
    BBOX b;
    if (!toBuffer(BBOX(at.y, at.x, at.x, at.y), b))
        return FALSE;
    const uint8_t *pixel = viewDisplayBuffer() + int64_t(b.top) * viewRowBytes() + int64_t(b.left) * 4;
    rgb[0] = pixel[1];
    rgb[1] = pixel[2];
    rgb[2] = pixel[3];
    return TRUE;
}

// Takes points in display pixels and shifts them to buffer pixels. The line is drawn by inverting
// what lies beneath, so the colour is not used.
void V787_CANVAS::drawPolyline(const LONG_POINT *points, int32_t count, int32_t colour, int16_t pen_style)
{
    (void)colour;
    if (!surface || !points || count <= 0)
        return;
    std::vector<DISPLAY_POINT> on_buffer(static_cast<std::size_t>(count));
    BBOX bounds(points[0].y, points[0].x, points[0].x, points[0].y);
    for (int32_t i = 0; i < count; ++i) {
        on_buffer[i] = {clampToInt32(int64_t(points[i].x) - windowBox.left),
                        clampToInt32(int64_t(points[i].y) - windowBox.top)};
        bounds = BBOX(std::min(bounds.top, points[i].y), std::min(bounds.left, points[i].x),
                      std::max(bounds.right, points[i].x), std::max(bounds.bottom, points[i].y));
    }
    // During compose only the freshly composed box may be inverted; inverting a mark that still
    // stands outside it would wipe that mark out.
    const DISPLAY_RECT clip = overlayClip.isEmpty()
                                  ? DISPLAY_RECT{0, 0, surface->width() - 1, surface->height() - 1}
                                  : DISPLAY_RECT{overlayClip.top, overlayClip.left, overlayClip.right, overlayClip.bottom};
    // A lens's outline is dashed, a shape being drawn or a range of it
    // picked out solid: the two can lie on the same pixels and both stay
    // in sight.
    if (pen_style == RBAND_PEN_DASHED)
        surface->invertDashedPolyline(on_buffer.data(), on_buffer.size(), RBAND_DASH_PIXELS, clip);
    else
        surface->invertPolyline(on_buffer.data(), on_buffer.size(), clip);
    // The bounds were gathered in display pixels, not buffer pixels, because invalidate does its
    // own shift and clipping.
    invalidate(bounds);
}
