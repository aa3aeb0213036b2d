#include "editor/display/canvas_layer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "editor/display/canvas.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"
#include "platform/display_surface.h"

namespace {

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool fitsCanvasInt16(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

} // namespace

CANVAS_LAYER::CANVAS_LAYER(V787_CANVAS *owner, REND_LAYER *layer, Boolean is_base, Boolean is_shown)
    : canvas(owner), rendLayer(layer), base(is_base), shown(is_shown)
{
    takeCanvasBoxes();
    if (base)
        buffer = canvas->viewDisplayBuffer();
    if (!rendLayer)
        return;
    layerPixelType = rendLayer->viewPixelType();
    if (layerPixelType > 0 && layerPixelType < OTYPE_COUNT)
        layerPixelBytes = pixBytesPerPixel[layerPixelType];
    rendLayer->viewDisplayColorArray(&colorArray);
    rendLayer->addCanvasLayer(this);
}

CANVAS_LAYER::~CANVAS_LAYER()
{
    if (rendLayer)
        rendLayer->removeCanvasLayer(this);
}

void CANVAS_LAYER::takeCanvasBoxes()
{
    requestBox = canvas->viewShownPictureBox();
    displayBox = canvas->viewShownDisplayBox();
}

void CANVAS_LAYER::noteRendLayerGone(REND_LAYER *layer)
{
    if (layer == rendLayer)
        rendLayer = nullptr;
}

void CANVAS_LAYER::supplyWithoutRepaint(const BBOX &request)
{
    if (!rendLayer)
        return;
    repaintAfterDrawing = FALSE;
    rendLayer->supplyPixels(this, request);
    repaintAfterDrawing = TRUE;
}

void CANVAS_LAYER::show()
{
    if (shown)
        return;
    shown = TRUE;
    if (!rendLayer)
        return;
    if (rendLayer->alwaysSupply() || !rendLayer->isBlank()) {
        supplyWithoutRepaint(requestBox);
        if (errorPending())
            return;
        rendLayer->setShown(TRUE);
        canvas->refresh(displayBox);
    }
}

void CANVAS_LAYER::hide()
{
    if (!shown)
        return;
    shown = FALSE;
    if (buffer && !base)
        canvas->noteInactiveLayer(this, displayBox);
}

bool CANVAS_LAYER::hasBufferToDraw()
{
    if (!buffer)
        canvas->noteActiveLayer(this, &buffer);
    return buffer != nullptr;
}

void CANVAS_LAYER::updateDisplay(const BBOX &box, Boolean is_emptying)
{
    if (!shown)
        return;
    BBOX display;
    canvas->toDisplay(box, display);
    display = intersectBoxes(display, canvas->viewShownDisplayBox());
    if (is_emptying) {
        if (base && !display.isEmpty()) {
            displayBox = display;
            const uint8_t empty[4] = {CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE};
            fillDisplayBox(empty);
        }
        if (!display.isEmpty())
            canvas->refresh(display);
    } else if (!display.isEmpty()) {
        requestBox = intersectBoxes(box, canvas->viewShownPictureBox());
        displayBox = display;
        supplyWithoutRepaint(requestBox);
        takeCanvasBoxes();
        if (errorPending())
            return;
        canvas->refresh(display);
    }
    takeCanvasBoxes();
}

void CANVAS_LAYER::refreshArea(const BBOX &display_box)
{
    if (!shown)
        return;
    canvas->toPicture(display_box, requestBox);
    displayBox = display_box;
    supplyWithoutRepaint(requestBox);
    takeCanvasBoxes();
}

void CANVAS_LAYER::updateFromTile(TILE *tile, PIX_VEC_LIST *pixels)
{
    (void)pixels;
    if (!shown || !tile)
        return;
    const Otype type = tile->viewPixelType();
    if (type <= 0 || type >= OTYPE_COUNT)
        return;
    // Pixels of the display type are copied: the convert entry combines
    // with the alpha already in the buffer, which would draw nothing on a
    // fresh buffer and fade translucent pixels a little more at every
    // redraw.
    const Operation op = type == OTYPE_RGBA ? OP_REPLACE : OP_CONVERT;
    PixelRoutine pixel = pixelRoutines[type][OTYPE_RGBA][op];
    BlockRoutine block = blockRoutines[type][OTYPE_RGBA][op];
    if (!pixel) {
        pixel = pixelRoutines[type][OTYPE_RGBA][OP_REPLACE];
        block = blockRoutines[type][OTYPE_RGBA][OP_REPLACE];
    }
    updatePixels(tile, LONG_POINT(0, 0), pixel, block, 255, colorArray);
}

void CANVAS_LAYER::updateColorArray(const unsigned char *color_array)
{
    if (color_array)
        colorArray = color_array;
    if (!rendLayer)
        return;
    layerPixelType = rendLayer->viewPixelType();
    if (layerPixelType > 0 && layerPixelType < OTYPE_COUNT)
        layerPixelBytes = pixBytesPerPixel[layerPixelType];
    if (!rendLayer->isBlank()) {
        supplyWithoutRepaint(requestBox);
        if (errorPending())
            return;
        canvas->refresh(displayBox);
    }
}

void CANVAS_LAYER::setDeferredRedraw(Boolean deferred) { canvas->setDeferredRedraw(deferred); }

void CANVAS_LAYER::noteSizeChanged() { canvas->noteSizeChanged(); }

void CANVAS_LAYER::noteZoomChanged(int32_t level, const BBOX &shown_picture_box)
{
    if (rendLayer)
        rendLayer->noteZoomChanged(level, shown_picture_box);
}

void CANVAS_LAYER::fillDisplayBox(const uint8_t *pixel)
{
    if (!buffer)
        return;
    const BBOX &window = canvas->viewWindowBox();
    const BBOX box = intersectBoxes(displayBox, window);
    if (box.isEmpty())
        return;
    const int32_t row_bytes = canvas->viewRowBytes();
    for (int64_t y = box.top; y <= box.bottom; ++y) {
        uint8_t *p = buffer + (y - window.top) * row_bytes + (int64_t(box.left) - window.left) * 4;
        for (int64_t x = box.left; x <= box.right; ++x, p += 4)
            std::memcpy(p, pixel, 4);
    }
}

void CANVAS_LAYER::clearToEmpty()
{
    if (!shown || !hasBufferToDraw())
        return;
    const uint8_t empty[4] = {CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE};
    fillDisplayBox(empty);
}

void CANVAS_LAYER::setDocumentTitle(const char *title)
{
    DISPLAY_SURFACE *surface = canvas != nullptr ? canvas->viewSurface() : nullptr;
    if (surface != nullptr)
        surface->setDocumentTitle(title);
}

void CANVAS_LAYER::fillWithPixel(const uint8_t *pixel)
{
    if (shown && pixel && hasBufferToDraw())
        fillDisplayBox(pixel);
}

void CANVAS_LAYER::updatePixels(TILE *tile, const LONG_POINT &offset, PixelRoutine pixel_routine,
                                BlockRoutine block_routine, int32_t opacity, const uint8_t *color)
{
    if (!shown || !tile || !pixel_routine)
        return;
    // A layer that draws only through its tiles (no clearing first) takes
    // its buffer here, or it would never show.
    if (!base && !hasBufferToDraw())
        return;
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    if (!layout.data)
        return;
    BBOX valid;
    tile->viewValidBBox(&valid);
    valid = intersectBoxes(valid, layout.bbox);
    if (valid.isEmpty())
        return;
    pixelRoutine = pixel_routine;
    blockRoutine = block_routine;
    layerPixelBytes = layout.bytes_per_pixel;
    const SOURCE source{layout.data, layout.bbox, layout.row_bytes, layout.bytes_per_pixel, 1};
    const int32_t scale = tile->viewScale();
    // In fast mode the picture's stores hold one pixel per B x B picture
    // pixels (B the fast-mode factor, the tiles' scale), and the canvas is
    // zoomed out by about as much: sampled directly rather than expanded.
    if (scale >= 2 && canvas->viewFastModeFactor() >= 2)
        drawCore(SOURCE{layout.data, layout.bbox, layout.row_bytes, layout.bytes_per_pixel, scale}, valid, offset,
                 opacity, color);
    else if (scale < 2)
        drawCore(source, valid, offset, opacity, color);
    else
        drawScaledTile(source, scale, valid, offset, opacity, color);
}

void CANVAS_LAYER::drawScaledTile(const SOURCE &source, int32_t scale, const BBOX &valid, const LONG_POINT &offset,
                                  int32_t opacity, const uint8_t *color)
{
    const int32_t bpp = source.pixel_bytes;
    std::vector<uint8_t> block;
    try {
        block.resize(std::size_t(CANVAS_EXPAND_BLOCK) * CANVAS_EXPAND_BLOCK * std::size_t(bpp));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory("void CANVAS_LAYER::updatePixels( TILE *, LONG_POINT&, Pix_Src_To_Tgt_Func, "
                          "Block_Func, long, char * )");
        return;
    }
    const BBOX allowed = offsetBox(requestBox, offset.x, offset.y);
    const int32_t row_bytes = CANVAS_EXPAND_BLOCK * bpp;
    for (int64_t i = 0; i < scale; ++i) {
        for (int64_t j = 0; j < scale; ++j) {
            const int64_t top = source.box.top + CANVAS_EXPAND_BLOCK * i;
            const int64_t left = source.box.left + CANVAS_EXPAND_BLOCK * j;
            if (top > INT32_MAX || left > INT32_MAX)
                continue;
            BBOX box(int32_t(top), int32_t(left), clampToInt32(left + CANVAS_EXPAND_BLOCK - 1),
                     clampToInt32(top + CANVAS_EXPAND_BLOCK - 1));
            box = intersectBoxes(intersectBoxes(box, valid), allowed);
            if (box.isEmpty())
                continue;
            // Expand the stored pixels that cover the block box.
            for (int64_t r = box.top; r <= box.bottom; ++r) {
                const uint8_t *from_row = source.origin + ((r - source.box.top) / scale) * source.row_bytes;
                uint8_t *to = block.data() + (r - box.top) * row_bytes;
                for (int64_t c = box.left; c <= box.right; ++c, to += bpp)
                    std::memcpy(to, from_row + ((c - source.box.left) / scale) * bpp, std::size_t(bpp));
            }
            drawCore(SOURCE{block.data(), box, row_bytes, bpp, 1}, box, offset, opacity, color);
            if (errorPending())
                return;
        }
    }
}

void CANVAS_LAYER::drawCore(const SOURCE &source, const BBOX &box, const LONG_POINT &offset, int32_t opacity,
                            const uint8_t *color)
{
    const BBOX moved = offsetBox(box, -offset.x, -offset.y);
    const BBOX target = intersectBoxes(moved, requestBox);
    if (target.isEmpty() || !buffer)
        return;
    BBOX display;
    canvas->toDisplay(target, display);
    const BBOX &window = canvas->viewWindowBox();
    // Never beyond the buffer, whatever boxes the caller set.
    display = intersectBoxes(intersectBoxes(display, displayBox), window);
    if (display.isEmpty())
        return;
    const int32_t row_bytes = canvas->viewRowBytes();
    const int32_t bpp = source.pixel_bytes;
    const int64_t scale = source.scale;
    auto sourceAt = [&](int64_t px, int64_t py) {
        return source.origin + (py - offset.y - source.box.top) / scale * source.row_bytes +
               (px - offset.x - source.box.left) / scale * bpp;
    };
    auto targetAt = [&](int64_t dx, int64_t dy) {
        return buffer + (dy - window.top) * row_bytes + (dx - window.left) * 4;
    };
    const int32_t level = canvas->viewZoomLevel();
    // A colour-mapped picture's display pixels are looked up in the colour
    // array, channel by channel, after each conversion: pixel by pixel.
    const unsigned char *lookup = colorArray && canvas->isColorMapped() ? colorArray : nullptr;
    auto convert = [&](const uint8_t *from, uint8_t *to) {
        pixelRoutine(from, to, opacity, color);
        if (lookup)
            for (int k = 1; k <= 3; ++k)
                to[k] = lookup[std::size_t(to[k]) * 4 + std::size_t(k)];
    };
    if (level > 0) {
        // Each picture pixel is a block of s x s display pixels; the blocks
        // at the edges of the display box are cut.
        const int64_t s = int64_t(level) + 1;
        const int64_t px_first = floorDiv(display.left, s), px_last = floorDiv(display.right, s);
        // After a cut first block, blocks start on multiples of s: their
        // first pixels are converted by one block call per row when the
        // source steps one stored pixel per block.
        const int64_t px_whole = px_first * s < display.left ? px_first + 1 : px_first;
        const int64_t whole = px_last - px_whole + 1;
        const bool one_call = blockRoutine && !lookup && scale == 1 && whole > 0 && fitsCanvasInt16(whole) && fitsCanvasInt16(s * 4) &&
                              fitsCanvasInt16(bpp);
        const std::size_t row_len = std::size_t(int64_t(display.right) - display.left + 1) * 4;
        for (int64_t py = floorDiv(display.top, s); py <= floorDiv(display.bottom, s); ++py) {
            const int64_t r0 = std::max<int64_t>(py * s, display.top);
            const int64_t r1 = std::min<int64_t>(py * s + s - 1, display.bottom);
            if (px_whole != px_first)
                convert(sourceAt(px_first, py), targetAt(display.left, r0));
            if (one_call) {
                blockRoutine(sourceAt(px_whole, py), targetAt(px_whole * s, r0), opacity, color, 1, int32_t(whole), 0,
                             int32_t(s * 4), 0, bpp, 0, 0);
            } else {
                for (int64_t px = px_whole; px <= px_last; ++px)
                    convert(sourceAt(px, py), targetAt(px * s, r0));
            }
            // The rest of each block's first row repeats its first pixel.
            for (int64_t px = px_first; px <= px_last; ++px) {
                const int64_t c0 = std::max<int64_t>(px * s, display.left);
                const int64_t c1 = std::min<int64_t>(px * s + s - 1, display.right);
                const uint8_t *first = targetAt(c0, r0);
                uint32_t pixel;
                std::memcpy(&pixel, first, 4);
                uint8_t *to = targetAt(c0 + 1, r0);
                for (int64_t c = c0 + 1; c <= c1; ++c, to += 4)
                    std::memcpy(to, &pixel, 4);
            }
            for (int64_t r = r0 + 1; r <= r1; ++r)
                std::memcpy(targetAt(display.left, r), targetAt(display.left, r0), row_len);
        }
    } else {
        // Every q-th pixel of every q-th row, at coordinates that are
        // multiples of q.
        const int64_t q = 1 - int64_t(level);
        int64_t dy0 = display.top, dx0 = display.left;
        while (dy0 <= display.bottom && dy0 * q < target.top)
            ++dy0;
        while (dx0 <= display.right && dx0 * q < target.left)
            ++dx0;
        int64_t dy1 = display.bottom, dx1 = display.right;
        while (dy1 >= dy0 && dy1 * q > target.bottom)
            --dy1;
        while (dx1 >= dx0 && dx1 * q > target.right)
            --dx1;
        if (dy1 < dy0 || dx1 < dx0)
            return;
        const int64_t rows = dy1 - dy0 + 1, columns = dx1 - dx0 + 1;
        // A reduced source steps one stored pixel per sample when its
        // factor is the sampling step and the first sample starts a cell.
        int64_t step = q;
        bool steps_even = true;
        if (scale > 1) {
            step = 1;
            steps_even = scale == q && (dy0 * q - offset.y - source.box.top) % scale == 0 &&
                         (dx0 * q - offset.x - source.box.left) % scale == 0;
        }
        const int64_t source_row_step = int64_t(source.row_bytes) * step, source_pixel_step = int64_t(bpp) * step;
        // Block routines take 16-bit counts and steps.
        const bool block_fits = steps_even && !lookup && fitsCanvasInt16(rows) && fitsCanvasInt16(columns) && fitsCanvasInt16(row_bytes) &&
                                fitsCanvasInt16(source_row_step) && fitsCanvasInt16(source_pixel_step);
        if (blockRoutine && (level == 0 || (level & 1)) && block_fits) {
            blockRoutine(sourceAt(dx0 * q, dy0 * q), targetAt(dx0, dy0), opacity, color, int32_t(rows),
                         int32_t(columns), row_bytes, 4, int32_t(source_row_step), int32_t(source_pixel_step), 0, 0);
        } else {
            for (int64_t dy = dy0; dy <= dy1; ++dy)
                for (int64_t dx = dx0; dx <= dx1; ++dx)
                    convert(sourceAt(dx * q, dy * q), targetAt(dx, dy));
        }
        display = BBOX(int32_t(dy0), int32_t(dx0), int32_t(dx1), int32_t(dy1));
    }
    if (repaintAfterDrawing)
        canvas->refresh(display);
}
