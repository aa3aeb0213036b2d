// Copies that do not composite: tile to tile, channel to channel, tile to
// and from caller buffers, tile to pixel vectors, and the byte-level alpha
// and mask operations.
#include <algorithm>
#include <cstring>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/routine_run.h"
#include "pixels/tile.h"

namespace {

// Coordinates grow downward and to the right, and the BBOX constructor takes its edges as top,
// left, right, bottom, so the horizontal and vertical shifts alternate in the argument list.
BBOX movedBy(const BBOX &box, int32_t dx, int32_t dy)
{
    return BBOX(box.top + dy, box.left + dx, box.right + dx, box.bottom + dy);
}

} // namespace

// ---- Tile to tile ----

void TILE::copyFrom(TILE *source, const LONG_POINT &offset, const BBOX *limit)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::copyFrom( TILE *, const LONG_POINT&, const BBOX *limit_bbox_ptr )"))
        return;
    TILE_PAIR_SPAN pair;
    if (!pairWithSource(*source, offset, limit, &pair))
        return;
    if (source->pixel_type == pixel_type) {
        // One length serves both sides because the types are equal, while the row steps stay
        // separate since the tiles may differ in width. memmove also allows a tile to be copied
        // onto itself with overlapping rows.
        size_t bytes = size_t(pair.span.columns) * pixel_step;
        for (int32_t r = 0; r < pair.span.rows; ++r)
            std::memmove(pair.dst + ptrdiff_t(r) * row_step, pair.src + ptrdiff_t(r) * source->row_step, bytes);
        return;
    }
    ROUTINE_PAIR routines = lookupRoutines(source->pixel_type, pixel_type, OP_REPLACE);
    pixel_routine = routines.pixel;
    block_routine = routines.block;
    // The destination's row and pixel steps come before the source's, as in the other calls to
    // runRoutines here; swapping the two pairs would walk both buffers wrongly.
    runRoutines(routines, pair.src, pair.dst, 0, pair.src, pair.span.rows, pair.span.columns, row_step,
                pixel_step, source->row_step, source->pixel_step, source->pixel_step);
}

// Moves one byte per pixel without converting it, so the tiles may have different pixel types and
// the channel may land at another position. The remaining bytes of each destination pixel keep
// their values.
void TILE::copyOneChanFrom(TILE *source, const LONG_POINT &offset, const int src_chan, const int dest_chan,
                           const BBOX *limit)
{
    CALL_GUARD guard;
    const char *where = "TILE::copyOneChanFrom( TILE *, const LONG_POINT&, const int src_chan, const int "
                        "dest_chan, const BBOX *limit_bbox_ptr )";
    if (!checkEditable(where))
        return;
    // A channel outside either pixel would read or write the neighbour
    // pixel, past the buffer at the tile's end.
    if (src_chan < 0 || src_chan >= source->bytes_per_pixel || dest_chan < 0 || dest_chan >= bytes_per_pixel) {
        reportInvalidInvocation(where);
        return;
    }
    TILE_PAIR_SPAN pair;
    if (!pairWithSource(*source, offset, limit, &pair))
        return;
    for (int32_t r = 0; r < pair.span.rows; ++r) {
        const unsigned char *s = pair.src + ptrdiff_t(r) * source->row_step + src_chan;
        unsigned char *d = pair.dst + ptrdiff_t(r) * row_step + dest_chan;
        for (int32_t k = 0; k < pair.span.columns; ++k) {
            *d = *s;
            s += source->pixel_step;
            d += pixel_step;
        }
    }
}

// Works out the pixels two tiles share and where they start in each. The source box, cut by the
// limit in source coordinates, is moved into this tile's coordinates, clipped, and moved back.
// With offset.x 10, scale 1, origins 0 and both boxes 0 to 63, the source becomes -10 to 53, is
// clipped to 0 to 53, and is read from column 10 for 54 columns. On FALSE the two pointers in pair
// are not set.
Boolean TILE::pairWithSource(const TILE &source, const LONG_POINT &offset, const BBOX *limit,
                             TILE_PAIR_SPAN *pair) const
{
    if (!source.data || !data)
        return FALSE;
    BBOX box = source.bbox;
    // The limit is in source coordinates, so it has to be applied before the box is moved.
    if (limit)
        box = overlapOf(box, *limit);
    BBOX clipped;
    if (!clipToTile(movedBy(box, -offset.x, -offset.y), &clipped))
        return FALSE;
    pair->span = spanOf(clipped);
    BBOX src_box = movedBy(clipped, offset.x, offset.y);
    int32_t src_row = (src_box.top - source.origin_y) / scale;
    int32_t src_column = (src_box.left - source.origin_x) / scale;
    // A source of another scale or size must still be read inside its own
    // pixels.
    pair->span.rows = std::min(pair->span.rows, source.height - src_row);
    pair->span.columns = std::min(pair->span.columns, source.width - src_column);
    // This has to come before the pixelAt calls: a start outside the source, or a count brought to
    // zero or below by the cuts above, must not become a pointer.
    if (src_row < 0 || src_column < 0 || pair->span.rows <= 0 || pair->span.columns <= 0)
        return FALSE;
    pair->dst = pixelAt(pair->span.first_row, pair->span.first_column);
    pair->src = source.pixelAt(src_row, src_column);
    return TRUE;
}

// Clears the whole pixel store in one go, alpha and colour alike, without regard to the tile's
// box. A tile without data is left as it is.
void TILE::refreshPixels()
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::refreshPixels( )"))
        return;
    if (data)
        std::memset(data, 0, size_t(width) * height * pixel_step);
}

// Writes byte 0 of the pixels in the region, the byte the alpha operations use, and steps over the
// rest of each pixel. It does not check that the tile may be edited; its callers do so first. A
// region off the tile changes nothing.
void TILE::setByteZero(const BBOX &region, uint8_t value)
{
    BBOX clipped;
    if (!clipToTile(region, &clipped))
        return;
    SPAN span = spanOf(clipped);
    for (int32_t r = 0; r < span.rows; ++r) {
        unsigned char *p = pixelAt(span.first_row + r, span.first_column);
        for (int32_t k = 0; k < span.columns; ++k, p += pixel_step)
            *p = value;
    }
}

// Within the region just byte 0 of a pixel is cleared and the colour bytes stay, unlike the form
// without arguments, which clears whole pixels.
void TILE::refreshPixels(Otype, const BBOX &region)
{
    CALL_GUARD guard;
    if (checkEditable("TILE::refreshPixels( Otype, const BBOX& )"))
        setByteZero(region, 0);
}

void TILE::refreshAlphas(const BBOX &region)
{
    CALL_GUARD guard;
    if (checkEditable("TILE::refreshAlphas( const BBOX& )"))
        setByteZero(region, 0);
}

// The box is given in the other side's coordinates and is brought into the tile's by subtracting
// the offset, the same direction as in pairWithSource. The value keeps its low eight bits, so 256
// stores 0 and -1 stores 255.
void TILE::setAlphas(BBOX box, const LONG_POINT &offset, int32_t value)
{
    CALL_GUARD guard;
    if (checkEditable("TILE::setAlphas( BBOX, const LONG_POINT&, long )"))
        setByteZero(movedBy(box, -offset.x, -offset.y), uint8_t(value));
}

// ---- Caller buffers ----

Boolean TILE::layBuffer(const BBOX &buffer_bbox, const BBOX &region, int32_t buffer_pixel_bytes,
                        BUFFER_SPAN *lay) const
{
    BBOX clipped;
    if (!clipToTile(overlapOf(buffer_bbox, region), &clipped))
        return FALSE;
    lay->span = spanOf(clipped);
    // Box edges are inclusive, so the width is right - left + 1 picture pixels, rounded up to
    // whole stored pixels: left 0 and right 7 at scale 2 give (7 + 2) / 2 = 4 pixels a row.
    lay->row_step = ptrdiff_t((buffer_bbox.right - buffer_bbox.left + scale) / scale) * buffer_pixel_bytes;
    lay->offset = ptrdiff_t((clipped.top - buffer_bbox.top) / scale) * lay->row_step +
                  ptrdiff_t((clipped.left - buffer_bbox.left) / scale) * buffer_pixel_bytes;
    return TRUE;
}

namespace {

// Rows of N bytes each from `from` to `to`: a fixed-size copy the
// compiler makes a single move, where a call a row would cost more than
// the row (a neighbourhood's edge column, one pixel wide, from each tile
// beside it).
template <size_t N>
void copyNarrowRows(const unsigned char *from, ptrdiff_t from_step, unsigned char *to, ptrdiff_t to_step, int32_t rows)
{
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(to + ptrdiff_t(r) * to_step, from + ptrdiff_t(r) * from_step, N);
}

} // namespace

// Both pointers must already stand on the first shared pixel; lay supplies the counts and the
// buffer's row step. The bytes move unchanged in the direction asked for, so both sides must hold
// the same pixel layout, and the two areas must not overlap because memcpy is used.
void TILE::copyWholePixels(unsigned char *tile, unsigned char *buffer, Boolean tile_to_buffer, const BUFFER_SPAN &lay,
                           int32_t pixel_bytes)
{
    const size_t row_bytes = size_t(lay.span.columns) * size_t(pixel_bytes);
    // The narrow copy needs pixels packed equally on both sides, since it moves a row as one
    // block. A single column of 4-byte pixels, or four columns of 1-byte pixels, both take the
    // 4-byte case.
    if (pixel_step == pixel_bytes && (row_bytes == 1 || row_bytes == 2 || row_bytes == 4 || row_bytes == 8)) {
        const unsigned char *from = tile_to_buffer ? tile : buffer;
        unsigned char *to = tile_to_buffer ? buffer : tile;
        const ptrdiff_t from_step = tile_to_buffer ? row_step : lay.row_step;
        const ptrdiff_t to_step = tile_to_buffer ? lay.row_step : row_step;
        switch (row_bytes) {
        case 1: copyNarrowRows<1>(from, from_step, to, to_step, lay.span.rows); break;
        case 2: copyNarrowRows<2>(from, from_step, to, to_step, lay.span.rows); break;
        case 4: copyNarrowRows<4>(from, from_step, to, to_step, lay.span.rows); break;
        default: copyNarrowRows<8>(from, from_step, to, to_step, lay.span.rows); break;
        }
        return;
    }
    for (int32_t r = 0; r < lay.span.rows; ++r) {
        unsigned char *t = tile + ptrdiff_t(r) * row_step;
        unsigned char *b = buffer + ptrdiff_t(r) * lay.row_step;
        if (pixel_step == pixel_bytes) {
            std::memcpy(tile_to_buffer ? b : t, tile_to_buffer ? t : b, row_bytes);
            continue;
        }
        // With differing steps the tile's pixels are not packed like the buffer's, so each pixel
        // is copied alone and both pointers advance by their own step.
        for (int32_t k = 0; k < lay.span.columns; ++k, t += pixel_step, b += pixel_bytes)
            std::memcpy(tile_to_buffer ? b : t, tile_to_buffer ? t : b, size_t(pixel_bytes));
    }
}

// The common path for the buffer calls that may convert. The buffer is taken to cover exactly box,
// and buffer_offset shifts the address handed to the routines, which the colour calls use. An
// unknown type or a box off the tile moves nothing. There is no editable check here, so the public
// writers make it before calling.
void TILE::transferBuffer(Otype buffer_type, const BBOX &box, unsigned char *buffer, Boolean tile_to_buffer,
                          int operation, int32_t buffer_pixel_bytes, int32_t buffer_offset)
{
    BUFFER_SPAN lay;
    if (buffer_type < 1 || buffer_type >= OTYPE_COUNT || !layBuffer(box, box, buffer_pixel_bytes, &lay))
        return;
    unsigned char *buf = buffer + lay.offset + buffer_offset;
    unsigned char *tile = pixelAt(lay.span.first_row, lay.span.first_column);
    // Whole pixels of the tile's own type move as they are: the matrices
    // hold no replace of a single-channel type onto itself, and a plain
    // copy is what every cell that has one does.
    if (operation == OP_REPLACE && buffer_type == pixel_type && buffer_offset == 0 &&
        buffer_pixel_bytes == pixBytesPerPixel[pixel_type]) {
        copyWholePixels(tile, buf, tile_to_buffer, lay, buffer_pixel_bytes);
        return;
    }
    if (tile_to_buffer) {
        // loadRoutines takes the source type first and leaves its result in pixel_routine and
        // block_routine, which are read straight after. The other branch swaps the types, the
        // pointers and both pairs of steps together; they have to stay in agreement.
        loadRoutines(pixel_type, buffer_type, operation);
        runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, tile, buf, 0, tile, lay.span.rows,
                    lay.span.columns, lay.row_step, buffer_pixel_bytes, row_step, pixel_step, pixel_step);
    } else {
        loadRoutines(buffer_type, pixel_type, operation);
        runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, buf, tile, 0, buf, lay.span.rows,
                    lay.span.columns, row_step, pixel_step, lay.row_step, buffer_pixel_bytes, buffer_pixel_bytes);
    }
}

// Moves pixels in the tile's stored type with no conversion and no routine lookup, in either
// direction. It does not check that the tile may be edited, so a caller that fills the tile must
// settle that itself.
void TILE::copyOwnPixels(const BBOX &box, unsigned char *buffer, Boolean tile_to_buffer)
{
    const int32_t bytes = pixBytesPerPixel[storedTypeOf(pixel_type)];
    BUFFER_SPAN lay;
    if (bytes <= 0 || !layBuffer(box, box, bytes, &lay))
        return;
    copyWholePixels(pixelAt(lay.span.first_row, lay.span.first_column), buffer + lay.offset, tile_to_buffer, lay,
                    bytes);
}

// Pixels are converted to the requested type on the way out. In xor_mode the operation is no
// longer OP_REPLACE, so even a buffer of the tile's own type goes through the routines and not the
// plain copy.
void TILE::readPixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean xor_mode)
{
    CALL_GUARD guard;
    transferBuffer(type, box, reinterpret_cast<unsigned char *>(buffer), TRUE, xor_mode ? OP_XOR : OP_REPLACE,
                   pixBytesPerPixel[storedTypeOf(type)], 0);
}

void TILE::writePixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean xor_mode)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::writePixelBuffer( Otype, const BBOX&, char *buffer, Boolean xor_mode )"))
        return;
    transferBuffer(type, box, reinterpret_cast<unsigned char *>(buffer), FALSE, xor_mode ? OP_XOR : OP_REPLACE,
                   pixBytesPerPixel[storedTypeOf(type)], 0);
}

void TILE::convertToBuffer(Otype type, const BBOX &box, unsigned char *buffer)
{
    transferBuffer(type, box, buffer, TRUE, OP_REPLACE, pixBytesPerPixel[storedTypeOf(type)], 0);
}

// Does the same transfer as writePixelBuffer without xor_mode, but opens no guard and makes no
// editable check; a caller that needs them has to provide them.
void TILE::convertFromBuffer(Otype type, const BBOX &box, unsigned char *buffer)
{
    transferBuffer(type, box, buffer, FALSE, OP_REPLACE, pixBytesPerPixel[storedTypeOf(type)], 0);
}

// Colour buffers hold pixels one byte short (no alpha): the routine is
// handed the address one byte before each buffer pixel so that its
// channels 1 and up fall on the buffer pixel.
void TILE::readColorBuffer(Otype type, const BBOX &box, char *buffer)
{
    CALL_GUARD guard;
    int32_t bytes = pixBytesPerPixel[storedTypeOf(type)] - 1;
    if (bytes > 0)
        transferBuffer(type, box, reinterpret_cast<unsigned char *>(buffer), TRUE, OP_REPLACE_COLOR, bytes, -1);
}

void TILE::writeColorBuffer(Otype type, const BBOX &box, char *buffer)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::writeColorBuffer( Otype, const BBOX&, char *buffer )"))
        return;
    int32_t bytes = pixBytesPerPixel[storedTypeOf(type)] - 1;
    if (bytes > 0)
        transferBuffer(type, box, reinterpret_cast<unsigned char *>(buffer), FALSE, OP_REPLACE_COLOR, bytes, -1);
}

// Turns the tile's byte 0 into an opaque grey: with a 4-byte type, a value of 128 is written as
// 255, 128, 128, 128. The type decides just the size of the buffer pixel; no conversion routine is
// involved.
void TILE::readAlphaAsGreyBuffer(Otype type, const BBOX &box, char *buffer)
{
    CALL_GUARD guard;
    int32_t bytes = pixBytesPerPixel[storedTypeOf(type)];
    BUFFER_SPAN lay;
    if (bytes <= 0 || !layBuffer(box, box, bytes, &lay))
        return;
    for (int32_t r = 0; r < lay.span.rows; ++r) {
        const unsigned char *t = pixelAt(lay.span.first_row + r, lay.span.first_column);
        unsigned char *b = reinterpret_cast<unsigned char *>(buffer) + lay.offset + r * lay.row_step;
        for (int32_t k = 0; k < lay.span.columns; ++k, t += pixel_step, b += bytes) {
            b[0] = 255;
            for (int32_t i = 1; i < bytes; ++i)
                b[i] = t[0];
        }
    }
}

// Takes the first byte of each buffer pixel into byte 0 of the matching tile pixel and leaves the
// tile's other channels alone. The type gives the distance between buffer pixels and causes no
// conversion.
void TILE::writeFirstChannel(Otype type, const BBOX &box, const char *buffer)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::writeFirstChannel( Otype, const BBOX&, const char *buffer )"))
        return;
    int32_t bytes = pixBytesPerPixel[storedTypeOf(type)];
    BUFFER_SPAN lay;
    if (bytes <= 0 || !layBuffer(box, box, bytes, &lay))
        return;
    for (int32_t r = 0; r < lay.span.rows; ++r) {
        unsigned char *t = pixelAt(lay.span.first_row + r, lay.span.first_column);
        const unsigned char *b = reinterpret_cast<const unsigned char *>(buffer) + lay.offset + r * lay.row_step;
        // When both sides are one byte per pixel a row is contiguous, and the loop below comes
        // down to a single copy.
        if (bytes == 1 && pixel_step == 1) {
            std::memcpy(t, b, size_t(lay.span.columns));
            continue;
        }
        for (int32_t k = 0; k < lay.span.columns; ++k, t += pixel_step, b += bytes)
            t[0] = b[0];
    }
}

// The tile stands for the full-size columns factor x origin to factor x
// (origin + its width) - 1 (and rows alike); picture pixel (x, y) of those,
// with x and y multiples of the factor, goes to stored pixel (x / factor -
// origin, y / factor - origin).  On the first tile of a reduced store, whose
// origin is 0, this is x / factor counted from the first stored pixel.
void TILE::writeReducedBuffer(const char *buffer, const BBOX &buffer_bbox, int32_t factor)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::writeReducedBuffer( const char *buffer, const BBOX& buffer_bbox, long factor )"))
        return;
    if (factor < 1 || !data || buffer_bbox.isEmpty())
        return;
    // The products are formed in 64 bits because an origin times the factor can exceed 32 bits.
    // The edges below are inclusive: origin 0, width 64, scale 1 and factor 4 cover columns 0 to
    // 255.
    int64_t first_x = int64_t(origin_x) * factor, first_y = int64_t(origin_y) * factor;
    int64_t left = std::max<int64_t>(buffer_bbox.left, first_x);
    int64_t right = std::min<int64_t>(buffer_bbox.right, first_x + int64_t(factor) * width * scale - 1);
    int64_t top = std::max<int64_t>(buffer_bbox.top, first_y);
    int64_t bottom = std::min<int64_t>(buffer_bbox.bottom, first_y + int64_t(factor) * height * scale - 1);
    if (left > right || top > bottom)
        return;
    // Gives the first multiple of the factor at or above v. With factor 4, 5 becomes 8 and 8
    // stays; the negative branch relies on division truncating toward zero, so -5 becomes -4.
    auto round_up = [factor](int64_t v) { return v >= 0 ? (v + factor - 1) / factor * factor : -(-v / factor * factor); };
    const unsigned char *src = reinterpret_cast<const unsigned char *>(buffer);
    ptrdiff_t buffer_row = ptrdiff_t(buffer_bbox.right - buffer_bbox.left + 1) * bytes_per_pixel;
    for (int64_t y = round_up(top); y <= bottom; y += factor) {
        int64_t row = (y / factor - origin_y) / scale;
        for (int64_t x = round_up(left); x <= right; x += factor) {
            int64_t column = (x / factor - origin_x) / scale;
            if (row < 0 || row >= height || column < 0 || column >= width)
                continue;
            // The source address counts from the corner of the buffer's box, not of the clipped
            // area, because buffer_row spans the full width of the buffer.
            std::memcpy(pixelAt(int32_t(row), int32_t(column)),
                        src + (y - buffer_bbox.top) * buffer_row + (x - buffer_bbox.left) * bytes_per_pixel,
                        size_t(bytes_per_pixel));
        }
    }
}

// Copies one byte of each tile pixel to one byte of each buffer pixel, leaving the other buffer
// bytes untouched, so several calls can assemble a pixel from different tiles or channels. Channel
// positions out of range are reported as an error, whereas a region off the tile just returns.
void TILE::readChannelRegion(char *buffer, const BBOX &buffer_bbox, const BBOX &region, int32_t tile_byte,
                             int32_t buffer_byte, int32_t buffer_step)
{
    // Requiring 0 <= buffer_byte < buffer_step also turns away a step of zero or less.
    if (tile_byte < 0 || tile_byte >= bytes_per_pixel || buffer_byte < 0 || buffer_byte >= buffer_step) {
        reportInvalidInvocation("TILE::readChannelInto( char *buffer, const BBOX& buffer_bbox, const BBOX& "
                                "region, long tile_byte, long buffer_byte, long buffer_step )");
        return;
    }
    BUFFER_SPAN lay;
    if (!layBuffer(buffer_bbox, region, buffer_step, &lay))
        return;
    for (int32_t r = 0; r < lay.span.rows; ++r) {
        const unsigned char *t = pixelAt(lay.span.first_row + r, lay.span.first_column) + tile_byte;
        unsigned char *b = reinterpret_cast<unsigned char *>(buffer) + lay.offset + r * lay.row_step + buffer_byte;
        for (int32_t k = 0; k < lay.span.columns; ++k, t += pixel_step, b += buffer_step)
            *b = *t;
    }
}

void TILE::readChannel(char *buffer, const BBOX &box, int32_t tile_byte, int32_t buffer_byte, int32_t buffer_step)
{
    CALL_GUARD guard;
    readChannelRegion(buffer, box, box, tile_byte, buffer_byte, buffer_step);
}

// Here the buffer may be larger than the region, so several tiles can each fill their part of one
// buffer; readChannel is the case where the two boxes are the same.
void TILE::readChannelInto(char *buffer, const BBOX &buffer_bbox, const BBOX &region, int32_t tile_byte,
                           int32_t buffer_byte, int32_t buffer_step)
{
    CALL_GUARD guard;
    readChannelRegion(buffer, buffer_bbox, region, tile_byte, buffer_byte, buffer_step);
}

// ---- The tile as the source of pixel vectors ----

void TILE::fillPixVec(PIX_VEC *vec, int32_t x, int32_t y)
{
    CALL_GUARD guard;
    Proc_Data pd;
    initForPixVec(vec, x, y, &pd, 1);
    if (errorPending() || pd.count <= 0)
        return;
    loadRoutines(pixel_type, vec->viewPixelType(), OP_REPLACE);
    // A vector is passed as a single row of pd.count pixels, so the row steps are 0 and the pixel
    // steps alone carry the walk.
    runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, pd.tile_ptr, pd.vec_ptr, 0, pd.tile_ptr, 1, pd.count,
                0, pd.vec_step, 0, pd.tile_step, pd.tile_step);
}

// Looks up the routine again for each vector through fillPixVec, by that vector's type, where
// runListIntoVectors uses one type for the whole list. An error stops the walk and leaves the
// vectors already filled as they are.
void TILE::fillPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y)
{
    CALL_GUARD guard;
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    initForPixVecList(list, &found, &vec);
    while (found && !errorPending()) {
        fillPixVec(vec, x, y);
        if (errorPending())
            return;
        list->viewNextVec(&vec, &found);
    }
}

// Applies one operation to the vectors of a list, with the tile as the source. The routine pair is
// chosen once from the list's pixel type and kept in a local for the loop. step is the number of
// tile pixels to advance for each vector pixel.
void TILE::runListIntoVectors(PIX_VEC_LIST *list, int32_t x, int32_t y, int operation, int32_t step)
{
    loadRoutines(pixel_type, list->viewPixelType(), operation);
    ROUTINE_PAIR routines{pixel_routine, block_routine};
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    initForPixVecList(list, &found, &vec);
    while (found && !errorPending()) {
        Proc_Data pd;
        initForPixVec(vec, x, y, &pd, step);
        if (errorPending())
            return;
        if (pd.count > 0) {
            // pd.tile_step covers one tile pixel, so sampling multiplies it: a step of 2 over
            // 4-byte pixels reads every 8 bytes, while the vector is still filled pixel after
            // pixel.
            ptrdiff_t tile_step = ptrdiff_t(pd.tile_step) * step;
            runRoutines(routines, pd.tile_ptr, pd.vec_ptr, 0, pd.tile_ptr, 1, pd.count, 0, pd.vec_step, 0, tile_step,
                        tile_step);
            if (errorPending())
                return;
        }
        list->viewNextVec(&vec, &found);
    }
}

// Turns the list's step in picture pixels into tile pixels. A step of 4 on a tile of scale 2 gives
// 2; a step smaller than the scale divides to 0 and is raised to 1, since a step of 0 would reread
// the same pixel.
int32_t TILE::samplingStep(const PIX_VEC_LIST *list) const
{
    int32_t step = list->viewXStep() / scale;
    return step > 0 ? step : 1;
}

// Without raw, the pixels are converted and sampled at the list's step. With raw, bytes are copied
// as they stand, one tile pixel per vector pixel, and the list's step and inside play no part.
void TILE::convertIntoPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean inside, Boolean raw)
{
    CALL_GUARD guard;
    if (!raw) {
        runListIntoVectors(list, x, y, inside ? OP_CONVERT_INSIDE : OP_CONVERT, samplingStep(list));
        return;
    }
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    initForPixVecList(list, &found, &vec);
    while (found && !errorPending()) {
        // Raw copies take each run as contiguous, which only rows are.
        if (vec->viewKind() >= PIX_VEC::COLUMN) {
            reportInvalidInvocation("TILE::convertIntoPixVecList( PIX_VEC_LIST *, long x, long y, Boolean "
                                    "inside, Boolean raw )");
            return;
        }
        Proc_Data pd;
        initForPixVec(vec, x, y, &pd, 1);
        if (errorPending())
            return;
        int32_t vec_bytes = pixBytesPerPixel[vec->viewPixelType()];
        if (pd.count > 0 && vec->viewPixelType() == pixel_type) {
            std::memcpy(pd.vec_ptr, pd.tile_ptr, size_t(pd.count) * pd.tile_step);
        } else if (pd.count > 0) {
            // With differing types just the leading bytes both pixels have are copied: a 1-byte
            // tile pixel sets byte 0 of a 4-byte vector pixel and leaves the other three.
            size_t n = size_t(std::min(vec_bytes, bytes_per_pixel));
            for (int32_t i = 0; i < pd.count; ++i)
                std::memcpy(pd.vec_ptr + ptrdiff_t(i) * pd.vec_step, pd.tile_ptr + ptrdiff_t(i) * pd.tile_step, n);
        }
        list->viewNextVec(&vec, &found);
    }
}

void TILE::loadColorIntoPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y)
{
    CALL_GUARD guard;
    runListIntoVectors(list, x, y, OP_REPLACE_COLOR, 1);
}

void TILE::maskPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean out)
{
    CALL_GUARD guard;
    runListIntoVectors(list, x, y, out ? OP_MASK_OUT : OP_MASK_IN, 1);
}

// Uses byte 0 of the tile's pixels as a mask and scales the vectors' pixels in place, all their
// bytes included. A mask of 255 keeps a pixel and 0 clears it, or the reverse with invert. Vector
// pixels outside the limit stay unchanged.
void TILE::applyMaskToPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean invert, Boolean limit_to_store)
{
    CALL_GUARD guard;
    if (!data)
        return;
    // The list's box is in vector coordinates; subtracting x and y brings it into the tile's, so a
    // list that misses the tile is dropped before any vector is visited.
    BBOX list_box = movedBy(list->viewBBox(), -x, -y);
    if (overlapOf(list_box, bbox).isEmpty())
        return;
    // With limit_to_store only the vector pixels over the store's box are
    // scaled: those of an edge tile past the picture are left.
    BBOX limit = bbox;
    if (limit_to_store && pix_store) {
        BBOX store_box;
        pix_store->viewBBox(store_box);
        limit = overlapOf(limit, store_box);
    }
    int32_t step = samplingStep(list);
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    initForPixVecList(list, &found, &vec);
    while (found && !errorPending()) {
        Proc_Data pd;
        initForPixVec(vec, x, y, &pd, step);
        if (errorPending())
            return;
        int32_t vec_bytes = pixBytesPerPixel[vec->viewPixelType()];
        ptrdiff_t offset = pd.tile_ptr - data;
        // The start address is turned back into a row and column so that pixels can be tested
        // against the limit. With 256-byte rows and 4-byte pixels, offset 520 is row 2, column 2.
        // An empty run gets zeros, which the loop below does not use.
        int64_t row = pd.count > 0 ? offset / row_bytes : 0;
        int64_t column = pd.count > 0 ? (offset % row_bytes) / bytes_per_pixel : 0;
        bool is_column = vec->viewKind() >= PIX_VEC::COLUMN;
        for (int32_t i = 0; i < pd.count; ++i) {
            // The sampling step moves along the rows for a column vector and along the columns
            // otherwise, matching the walk through tile_ptr below.
            int64_t r = is_column ? row + int64_t(i) * step : row;
            int64_t c = is_column ? column : column + int64_t(i) * step;
            int64_t px = origin_x + c * scale, py = origin_y + r * scale;
            if (px < limit.left || px > limit.right || py < limit.top || py > limit.bottom)
                continue;
            int32_t m = pd.tile_ptr[ptrdiff_t(i) * step * pd.tile_step];
            if (invert)
                m = 255 - m;
            unsigned char *v = pd.vec_ptr + ptrdiff_t(i) * pd.vec_step;
            // The product is formed as an int and the division drops the fraction: 200 under a
            // mask of 128 gives 25600 / 255 = 100.
            for (int32_t b = 0; b < vec_bytes; ++b)
                v[b] = uint8_t(v[b] * m / 255);
        }
        list->viewNextVec(&vec, &found);
    }
}

// ---- Byte-level masks ----

void TILE::applyMaskToTile(TILE *target, const BBOX &region, const LONG_POINT &offset, Boolean invert,
                           Boolean variant)
{
    CALL_GUARD guard;
    if (!target->checkEditable(
            "TILE::applyMaskToTile( TILE *target, const BBOX& region, const LONG_POINT& offset, Boolean invert, "
            "Boolean variant )"))
        return;
    if (!target->data || !data)
        return;
    BBOX area;
    if (!clipToTile(overlapOf(movedBy(target->bbox, -offset.x, -offset.y), region), &area))
        return;
    int32_t target_bytes = target->bytes_per_pixel;
    for (int64_t py = area.top; py <= area.bottom; py += scale) {
        for (int64_t px = area.left; px <= area.right; px += scale) {
            // Each tile uses its own origin and scale, so the target position is worked out from
            // picture coordinates and tested again before pixelAt is called.
            int64_t tr = (py + offset.y - target->origin_y) / target->scale;
            int64_t tc = (px + offset.x - target->origin_x) / target->scale;
            if (tr < 0 || tr >= target->height || tc < 0 || tc >= target->width)
                continue;
            int32_t m = pixelAt(int32_t((py - origin_y) / scale), int32_t((px - origin_x) / scale))[0];
            unsigned char *t = target->pixelAt(int32_t(tr), int32_t(tc));
            // With both flags set just byte 0 of the target is scaled and its colour stays. The
            // other combinations scale the whole pixel: with invert alone, a mask of 55 gives a
            // factor of 200, and a byte of 100 becomes 20000 / 255 = 78.
            if (variant && invert) {
                t[0] = uint8_t(t[0] * (255 - m) / 255);
            } else if (variant) {
                // A mask of 255 would multiply by 255 / 255 and change nothing, so the pixel is
                // skipped.
                if (m != 255)
                    for (int32_t b = 0; b < target_bytes; ++b)
                        t[b] = uint8_t(t[b] * m / 255);
            } else {
                int32_t f = invert ? 255 - m : m;
                for (int32_t b = 0; b < target_bytes; ++b)
                    t[b] = uint8_t(t[b] * f / 255);
            }
        }
    }
}

// Scales byte 0 of the tile's pixels by a mask in a caller's buffer that covers box, with
// mask_step bytes from one mask value to the next. A step of 0 is refused, as it would read one
// value for the whole box.
void TILE::applyMaskBuffer(const char *mask, const BBOX &box, uint16_t mask_step, char fill)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::applyMaskBuffer( const char *mask, const BBOX&, u_short mask_step, char fill )"))
        return;
    BUFFER_SPAN lay;
    if (mask_step == 0 || !layBuffer(box, box, mask_step, &lay))
        return;
    for (int32_t r = 0; r < lay.span.rows; ++r) {
        unsigned char *t = pixelAt(lay.span.first_row + r, lay.span.first_column);
        const unsigned char *m = reinterpret_cast<const unsigned char *>(mask) + lay.offset + r * lay.row_step;
        // A mask value of 0 stores fill instead of the product, so masked-out pixels can get a
        // chosen alpha. Otherwise 200 under a mask of 51 becomes 10200 / 255 = 40.
        for (int32_t k = 0; k < lay.span.columns; ++k, t += pixel_step, m += mask_step)
            t[0] = *m != 0 ? uint8_t(t[0] * *m / 255) : uint8_t(fill);
    }
}
