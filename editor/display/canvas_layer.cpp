#include "editor/display/canvas_layer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "editor/display/canvas.h"
#include "editor/display/canvas_window.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"
#include "platform/display_surface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Copies fewer than 64 bytes with plain stores: overlapping 16-, 8- or
// 4-byte moves.  The head and tail of every streamed row (each tile's row
// has both) come here; a library copy of a size known to be small is
// turned into a string move by the compiler, whose start-up, once per
// row piece, cost a redraw of small tiles more than the streaming itself.
void copyShortPiece(uint8_t *to, const uint8_t *from, std::size_t bytes)
{
#if defined(__SSE2__)
    if (bytes >= 16) {
        for (std::size_t k = 0; k + 16 < bytes; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + bytes - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + bytes - 16)));
        return;
    }
#endif
    if (bytes >= 8) {
        uint64_t first, last;
        std::memcpy(&first, from, 8);
        std::memcpy(&last, from + bytes - 8, 8);
        std::memcpy(to, &first, 8);
        std::memcpy(to + bytes - 8, &last, 8);
    } else if (bytes >= 4) {
        uint32_t first, last;
        std::memcpy(&first, from, 4);
        std::memcpy(&last, from + bytes - 4, 4);
        std::memcpy(to, &first, 4);
        std::memcpy(to + bytes - 4, &last, 4);
    } else {
        for (std::size_t k = 0; k < bytes; ++k)
            to[k] = from[k];
    }
}

// Bytes of display from which a magnified draw streams its rows.
std::size_t streamFromBytes = CANVAS_LAYER::DEFAULT_STREAM_FROM_BYTES;

// Copies a row of pixels into the display buffer.  Plain rows go through
// the library's copy (which picks the widest moves the processor has).
// Streamed rows, long ones only, bypass the caches: whole lines are written
// without being fetched first, which pays where the draw writes much more
// than it reads (a magnified draw spreads one source row, in cache, over
// several display rows) and the buffer written is larger than the caches
// would keep.
void copyToDisplay(uint8_t *to, const uint8_t *from, std::size_t bytes, bool stream)
{
#if defined(__SSE2__)
    // Only whole cache lines are streamed: a line written part by part
    // with streaming stores is read and merged in memory, far slower.
    if (stream && bytes >= 256) {
        const std::size_t head = (64 - (reinterpret_cast<uintptr_t>(to) & 63)) & 63;
        copyShortPiece(to, from, head);
        to += head;
        from += head;
        bytes -= head;
        for (; bytes >= 64; bytes -= 64, to += 64, from += 64)
            for (int k = 0; k < 64; k += 16)
                _mm_stream_si128(reinterpret_cast<__m128i *>(to + k),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k)));
        copyShortPiece(to, from, bytes);
        return;
    }
#else
    (void)stream;
#endif
    std::memcpy(to, from, bytes);
}

// How many rows ahead a copy from tiles asks for the lines it will write.
constexpr int64_t PREFETCH_ROWS = 4;

// Asks for the cache lines of `bytes` bytes from `at`, to be written.
void prefetchForWriting(const uint8_t *at, std::size_t bytes)
{
#if defined(__GNUC__)
    const uint8_t *last = at + bytes - 1;
    for (const uint8_t *p = at; p < last; p += 64)
        __builtin_prefetch(p, 1, 3);
    __builtin_prefetch(last, 1, 3);
#else
    (void)at;
    (void)bytes;
#endif
}

// Asks for the cache lines of `bytes` bytes from `at`, to be read, one
// every `stride` bytes (64 for every line; a wider stride asks for the
// lines of pixels that far apart) and the last.
void prefetchForReading(const uint8_t *at, std::size_t bytes, std::size_t stride)
{
#if defined(__GNUC__)
    const uint8_t *last = at + bytes - 1;
    for (const uint8_t *p = at; p < last; p += stride)
        __builtin_prefetch(p, 0, 3);
    __builtin_prefetch(last, 0, 3);
#else
    (void)at;
    (void)bytes;
    (void)stride;
#endif
}

// Orders the streaming stores of a draw before whatever follows it.
void finishDisplayWrites()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool fitsCanvasInt16(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Fills a row of `width` display pixels cut into blocks (the first `first`
// pixels wide, the others S wide, the last cut by the row's end) with the
// first pixel of each block.
template <int64_t S>
void repeatInBlocks(uint8_t *row, int64_t width, int64_t first, int64_t s)
{
    const int64_t side = S > 0 ? S : s;
    int64_t at = 0, len = first;
    while (at < width) {
        uint32_t pixel;
        std::memcpy(&pixel, row + at * 4, 4);
        if (S > 0 && len == S) {
            for (int64_t j = 1; j < S; ++j)
                std::memcpy(row + (at + j) * 4, &pixel, 4);
        } else {
            for (int64_t j = 1; j < len; ++j)
                std::memcpy(row + (at + j) * 4, &pixel, 4);
        }
        at += len;
        len = std::min(side, width - at);
    }
}

// Writes a row of `width` display pixels from converted pixels (4 bytes
// each, any alignment), each repeated over its block (the first `first`
// pixels wide, the others S wide, the last cut by the row's end).
template <int64_t S>
void spreadInBlocks(const uint8_t *pixels, uint32_t *out, int64_t width, int64_t first, int64_t s)
{
    const int64_t side = S > 0 ? S : s;
    auto at = [pixels](int64_t k) {
        uint32_t pixel;
        std::memcpy(&pixel, pixels + k * 4, 4);
        return pixel;
    };
    for (int64_t j = 0; j < first; ++j)
        out[j] = at(0);
    const int64_t whole = (width - first) / side;
    uint32_t *blocks = out + first;
    int64_t done = 0;
#if defined(__SSE2__)
    if constexpr (S >= 2 && S <= 4) {
        // Four pixels at a time, each repeated S times by shuffles.
        for (; done + 4 <= whole; done += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + (done + 1) * 4));
            __m128i *to = reinterpret_cast<__m128i *>(blocks + done * S);
            if constexpr (S == 2) {
                _mm_storeu_si128(to, _mm_unpacklo_epi32(v, v));
                _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(v, v));
            } else if constexpr (S == 3) {
                _mm_storeu_si128(to, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
                _mm_storeu_si128(to + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
                _mm_storeu_si128(to + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
            } else {
                _mm_storeu_si128(to, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
                _mm_storeu_si128(to + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
                _mm_storeu_si128(to + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
                _mm_storeu_si128(to + 3, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
            }
        }
    }
#endif
    if constexpr (S == 2 || S == 4) {
        // Two pixels a store.
        for (int64_t k = done; k < whole; ++k) {
            const uint64_t pair = uint64_t(at(k + 1)) * 0x100000001ull;
            for (int64_t j = 0; j < S; j += 2)
                std::memcpy(blocks + k * S + j, &pair, 8);
        }
    } else if constexpr (S == 3) {
        // Two blocks, six pixels, three stores.
        int64_t k = done;
        for (; k + 1 < whole; k += 2) {
            const uint64_t a = at(k + 1), b = at(k + 2);
            const uint64_t aa = a * 0x100000001ull, ab = a | (b << 32), bb = b * 0x100000001ull;
            std::memcpy(blocks + k * 3, &aa, 8);
            std::memcpy(blocks + k * 3 + 2, &ab, 8);
            std::memcpy(blocks + k * 3 + 4, &bb, 8);
        }
        for (; k < whole; ++k)
            for (int64_t j = 0; j < 3; ++j)
                blocks[k * 3 + j] = at(k + 1);
    } else {
        for (int64_t k = 0; k < whole; ++k)
            for (int64_t j = 0; j < side; ++j)
                blocks[k * side + j] = at(k + 1);
    }
    for (int64_t j = first + whole * side; j < width; ++j)
        out[j] = at(whole + 1);
}

void spreadBlockPixels(const uint8_t *pixels, uint32_t *row, int64_t width, int64_t first, int64_t s)
{
    switch (s) {
    case 2: spreadInBlocks<2>(pixels, row, width, first, s); break;
    case 3: spreadInBlocks<3>(pixels, row, width, first, s); break;
    case 4: spreadInBlocks<4>(pixels, row, width, first, s); break;
    default: spreadInBlocks<0>(pixels, row, width, first, s); break;
    }
}

void repeatBlockPixels(uint8_t *row, int64_t width, int64_t first, int64_t s)
{
    switch (s) {
    case 2: repeatInBlocks<2>(row, width, first, s); break;
    case 3: repeatInBlocks<3>(row, width, first, s); break;
    case 4: repeatInBlocks<4>(row, width, first, s); break;
    default: repeatInBlocks<0>(row, width, first, s); break;
    }
}

} // namespace

void CANVAS_LAYER::setStreamFromBytes(std::size_t bytes) { streamFromBytes = bytes; }

std::size_t CANVAS_LAYER::viewStreamFromBytes() { return streamFromBytes; }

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
    if (layer != rendLayer)
        return;
    rendLayer = nullptr;
    // What it showed leaves the window with it; the layer stays in its
    // canvas (its owner removes it) but draws nothing from now on.
    shown = FALSE;
    if (buffer && !base)
        canvas->noteLayerGone(this);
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
        if (base)
            canvas->noteUpdatedArea(requestBox);
        displayBox = display;
        supplyWithoutRepaint(requestBox);
        takeCanvasBoxes();
        if (errorPending())
            return;
        canvas->refresh(display);
    }
    takeCanvasBoxes();
}

void CANVAS_LAYER::redrawPictureArea(const BBOX &box)
{
    if (!shown)
        return;
    BBOX display;
    canvas->toDisplay(box, display);
    display = intersectBoxes(display, canvas->viewShownDisplayBox());
    if (display.isEmpty())
        return;
    if (base) {
        canvas->redrawArea(display);
        return;
    }
    if (!buffer)
        return;
    refreshArea(display);
    if (!errorPending())
        canvas->refresh(display);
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
    // Pixels of the document types (RGB, CMYK, grey) replace what the
    // buffer holds, converted to the display type with their own alpha: the
    // convert entry combines with the alpha already in the buffer, which
    // would draw nothing on a fresh buffer and fade translucent pixels a
    // little more at every redraw.
    const Operation op = type == OTYPE_RGBA || type == OTYPE_CMYKA || type == OTYPE_GRAYA ? OP_REPLACE : OP_CONVERT;
    PixelRoutine pixel = pixelRoutines[type][OTYPE_RGBA][op];
    BlockRoutine block = blockRoutines[type][OTYPE_RGBA][op];
    if (!pixel || pixel == notImplementedPixel) {
        pixel = pixelRoutines[type][OTYPE_RGBA][OP_REPLACE];
        block = blockRoutines[type][OTYPE_RGBA][OP_REPLACE];
    }
    // The table's stub stands for "no block routine": the pixel routine
    // draws instead.
    if (block == notImplementedBlock || block == emptyBlock)
        block = nullptr;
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

int32_t CANVAS_LAYER::viewSampleStep() const
{
    const int32_t level = canvas->viewZoomLevel();
    return level < 0 ? 1 - level : 1;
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
    // The base layer's buffer is what the window shows: empty is the grey.
    // Any other layer is composited over the layers under it, where empty
    // must let them show unchanged: no coverage at all.
    const uint8_t b = base ? CANVAS_EMPTY_BYTE : 0;
    const uint8_t empty[4] = {b, b, b, b};
    fillDisplayBox(empty);
}

void CANVAS_LAYER::setDocumentTitle(const char *title)
{
    DISPLAY_SURFACE *surface = canvas != nullptr ? canvas->viewSurface() : nullptr;
    if (surface != nullptr)
        surface->setDocumentTitle(title);
}

BRED *CANVAS_LAYER::viewBred() const
{
    CANVAS_WINDOW *window = canvas != nullptr ? canvas->viewWindow() : nullptr;
    return window != nullptr ? window->viewBred() : nullptr;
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
    const Otype type = tile->viewPixelType();
    replaces = type > 0 && type < OTYPE_COUNT && pixel_routine == pixelRoutines[type][OTYPE_RGBA][OP_REPLACE];
    copies = replaces && type == OTYPE_RGBA && layout.bytes_per_pixel == 4;
    layerPixelBytes = layout.bytes_per_pixel;
    // A tile of a reduced store holds one pixel per n x n picture pixels
    // (n its scale): its stored pixels are read where the picture pixels
    // drawn lie, never expanded first; zoomed out by a multiple of n that
    // is one stored pixel per display pixel.
    const int32_t scale = std::max(tile->viewScale(), int32_t(1));
    drawCore(SOURCE{layout.data, layout.bbox, layout.row_bytes, layout.bytes_per_pixel, scale}, valid, offset, opacity,
             color);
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
        const int64_t width = int64_t(display.right) - display.left + 1;
        const int64_t first_width = std::min<int64_t>(px_first * s + s, int64_t(display.right) + 1) - display.left;
        const std::size_t row_len = std::size_t(width) * 4;
        // A routine that replaces the display pixel ignores what lies under
        // it: each source row is converted once, packed, and spread over
        // its blocks in one pass (the converted row, then the spread row,
        // are kept after each other in rowPixels).
        const int64_t count = px_last - px_first + 1;
        // The display box of the whole redraw decides: a few rows (a
        // scroll's) stay in cache for the repaint that reads them next.
        const BBOX redrawn = intersectBoxes(displayBox, window);
        const bool stream =
            !redrawn.isEmpty() && uint64_t(int64_t(redrawn.right) - redrawn.left + 1) *
                                          uint64_t(int64_t(redrawn.bottom) - redrawn.top + 1) * 4 >=
                                      streamFromBytes;
        bool spread = replaces && blockRoutine && !lookup && scale == 1 && fitsCanvasInt16(count) && fitsCanvasInt16(bpp);
        if (spread) {
            try {
                rowPixels.resize(std::size_t(count + width));
            } catch (const std::bad_alloc &) {
                spread = false;
            }
        }
        for (int64_t py = floorDiv(display.top, s); py <= floorDiv(display.bottom, s); ++py) {
            const int64_t r0 = std::max<int64_t>(py * s, display.top);
            const int64_t r1 = std::min<int64_t>(py * s + s - 1, display.bottom);
            if (spread) {
                // Display pixels are spread straight from the tile; others
                // converted first.
                const uint8_t *converted = sourceAt(px_first, py);
                if (!copies) {
                    blockRoutine(converted, reinterpret_cast<uint8_t *>(rowPixels.data()), opacity, color, 1,
                                 int32_t(count), 0, 4, 0, bpp, 0, 0);
                    converted = reinterpret_cast<const uint8_t *>(rowPixels.data());
                }
                // Spread in a row of its own (in cache), then copied whole
                // to every display row of the blocks.
                spreadBlockPixels(converted, rowPixels.data() + count, width, first_width, s);
                for (int64_t r = r0; r <= r1; ++r)
                    copyToDisplay(targetAt(display.left, r), reinterpret_cast<const uint8_t *>(rowPixels.data() + count),
                                  row_len, stream);
                continue;
            }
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
            repeatBlockPixels(targetAt(display.left, r0), width, first_width, s);
            for (int64_t r = r0 + 1; r <= r1; ++r)
                copyToDisplay(targetAt(display.left, r), targetAt(display.left, r0), row_len, stream);
        }
        if (stream)
            finishDisplayWrites();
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
        // A reduced source steps q / n stored pixels per sample when its
        // factor n divides the sampling step and the first sample starts a
        // cell.
        int64_t step = q;
        bool steps_even = true;
        if (scale > 1) {
            steps_even = q % scale == 0 && (dy0 * q - offset.y - source.box.top) % scale == 0 &&
                         (dx0 * q - offset.x - source.box.left) % scale == 0;
            step = q / scale;
        }
        const int64_t source_row_step = int64_t(source.row_bytes) * step, source_pixel_step = int64_t(bpp) * step;
        // Block routines take 16-bit counts and steps.
        const bool block_fits = steps_even && !lookup && fitsCanvasInt16(rows) && fitsCanvasInt16(columns) && fitsCanvasInt16(row_bytes) &&
                                fitsCanvasInt16(source_row_step) && fitsCanvasInt16(source_pixel_step);
        // The block routine draws what the pixel routine would at every
        // level, one call for the whole box.
        if (copies && !lookup && steps_even) {
            // Display pixels as they are stored: each row copied whole, or
            // every step-th pixel of it picked.  The row addresses are
            // stepped, not worked out again per row (two divisions each, a
            // fifth of the copy's own time).
            const uint8_t *from = sourceAt(dx0 * q, dy0 * q);
            uint8_t *to = targetAt(dx0, dy0);
            // Whole rows of a redraw larger than the caches keep are
            // streamed past them (the display box of the whole redraw
            // decides, as for a magnified draw); others are plain stores,
            // so that a scroll's few rows stay in cache for whatever shows
            // them.  Each row of a tile lands on other pages of the buffer,
            // a few lines on each, too few for the processor's own
            // prefetching to start: the lines of a row some rows ahead are
            // asked for while this one is copied.  Picking pixels, the
            // source rows between are skipped, which the processor cannot
            // foresee either: the source row some rows ahead is asked for
            // too.
            const BBOX redrawn = intersectBoxes(displayBox, window);
            const bool stream = source_pixel_step == 4 && !redrawn.isEmpty() &&
                                uint64_t(int64_t(redrawn.right) - redrawn.left + 1) *
                                        uint64_t(int64_t(redrawn.bottom) - redrawn.top + 1) * 4 >=
                                    streamFromBytes;
            const std::size_t row_len = std::size_t(columns) * 4;
            const std::size_t source_len = std::size_t(columns - 1) * std::size_t(source_pixel_step) + 4;
            for (int64_t r = 0; r < rows; ++r, from += source_row_step, to += row_bytes) {
                if (r + PREFETCH_ROWS < rows && !stream) {
                    prefetchForWriting(to + PREFETCH_ROWS * int64_t(row_bytes), row_len);
                    if (source_pixel_step != 4)
                        prefetchForReading(from + PREFETCH_ROWS * source_row_step, source_len,
                                           std::max<std::size_t>(64, std::size_t(source_pixel_step)));
                }
                if (source_pixel_step == 4) {
                    copyToDisplay(to, from, row_len, stream);
                    continue;
                }
                const uint8_t *pixel = from;
                for (int64_t c = 0; c < columns; ++c, pixel += source_pixel_step)
                    std::memcpy(to + c * 4, pixel, 4);
            }
            if (stream)
                finishDisplayWrites();
        } else if (blockRoutine && block_fits) {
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
