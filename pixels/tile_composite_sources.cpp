// Compositing into a tile from sources other than pixel-vector lists: a
// constant pixel over a region, another tile, and a caller's buffer; and
// the pixel-by-pixel combination of up to three stores.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/image_calc.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/routine_run.h"
#include "pixels/tile.h"

namespace {

// Every byte 255: the constant full-coverage source pixel.
const unsigned char TILE_COMPOSITE_SOURCES_FULL_COVERAGE[MAX_PIXEL_BYTES] = {255, 255, 255, 255, 255};

// Picks one of three neighbouring slots, so the operation numbering must keep the alpha variant
// directly after the plain one and the inverted variant after that. With use_alpha off,
// invert_alpha has no effect.
int sourceVariantSlot(int plain, Boolean use_alpha, Boolean invert_alpha)
{
    if (!use_alpha)
        return plain;
    return invert_alpha ? plain + 2 : plain + 1;
}

// What an image calculation reads besides the first pixel; a routine
// handed a null for any of these would read through it.
struct CALC_NEEDS {
    // The second pixel is needed, and the second store must then have this tile's pixel type.
    bool second;
    // A third store is needed as mask, with pixels of at least two bytes; it counts only when a
    // second store is given too.
    bool mask;
    // The params pointer must not be null.
    bool params;
    // The other_pixel argument must not be null; of the cases in calcNeeds, only the extract one
    // asks for it.
    bool other;
};

// combinePixels tests its arguments against this answer before any tile is viewed. A calculation
// without a case of its own is taken to need a second pixel and nothing more, so one that reads a
// mask, params or the other pixel has to be given a case here.
CALC_NEEDS calcNeeds(int32_t calculation)
{
    switch (calculation) {
    case CALC_ADD:
    case CALC_SUBTRACT:
    case CALC_BLEND:
        return {true, false, true, false};
    case CALC_INTENSITY:
        return {false, false, true, false};
    case CALC_COMPOSITE:
        return {true, true, false, false};
    case CALC_EXTRACT:
        return {false, false, true, true};
    default:
        return {true, false, false, false};
    }
}

// The pixel type of a store, 0 for none or an unset store.
Otype storeTypeOf(PIX_STORE *store)
{
    // Starting from none gives a null store a defined answer, and also a store that leaves the
    // variable untouched.
    Otype type = OTYPE_NONE;
    if (store)
        store->viewPixelType(&type);
    // The result is used as an index into the per-type tables, so a value outside the known types
    // is turned into none here.
    return (type > OTYPE_NONE && type < OTYPE_COUNT) ? type : OTYPE_NONE;
}

} // namespace

// ---- Region fills ----

void TILE::fillRegion(const BBOX &region, const unsigned char *source, int32_t value, const unsigned char *colour)
{
    BBOX clipped;
    if (!clipToTile(region, &clipped))
        return;
    SPAN span = spanOf(clipped);
    // The zero source and colour steps keep both pointers in place, so a single source pixel and a
    // single colour pixel serve the whole span.
    runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, source, pixelAt(span.first_row, span.first_column), value,
                colour, span.rows, span.columns, row_step, pixel_step, 0, 0, 0);
}

void TILE::replacePixels(const BBOX &region, char *colour, Boolean use_alpha, Boolean invert_alpha)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::replacePixels( const BBOX&, char *colour, Boolean use_alpha, Boolean invert_alpha )"))
        return;
    loadRoutines(pixel_type, pixel_type, sourceVariantSlot(OP_REPLACE_WITH_COLOR, use_alpha, invert_alpha));
    // This form has no opacity, and its slot family takes none, so the value argument is passed as
    // 0.
    fillRegion(region, TILE_COMPOSITE_SOURCES_FULL_COVERAGE, 0, reinterpret_cast<unsigned char *>(colour));
}

void TILE::replacePixels(const BBOX &region, char *colour, int32_t opacity, Boolean use_alpha,
                         Boolean invert_alpha)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::replacePixels( const BBOX&, char *colour, long opacity, Boolean use_alpha, Boolean "
                       "invert_alpha )"))
        return;
    // The opacity variants have their own group of three slots, with the same order of plain,
    // alpha and inverted alpha as the group without opacity.
    loadRoutines(pixel_type, pixel_type, sourceVariantSlot(OP_REPLACE_WITH_COLOR_OPACITY, use_alpha, invert_alpha));
    fillRegion(region, TILE_COMPOSITE_SOURCES_FULL_COVERAGE, opacity, reinterpret_cast<unsigned char *>(colour));
}

// Fills the whole tile rather than a region. The pixel may be of another type than the tile, since
// the routines are looked up by the pair of types. A tile or pixel without data is left alone and
// no error is reported.
void TILE::replacePixels(const PIXEL &src_pixel)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::replacePixels( const PIXEL& src_pixel )"))
        return;
    if (!data || !src_pixel.viewData())
        return;
    // The pixel is then passed both as source and as colour, with zero steps. Treating the tile as
    // one row of width x height pixels relies on its rows following each other without a gap.
    loadRoutines(src_pixel.viewPixelType(), pixel_type, OP_REPLACE);
    // One run of every stored pixel, edge pixels past the store included.
    runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, src_pixel.viewData(), data, 0, src_pixel.viewData(), 1,
                width * height, 0, pixel_step, 0, 0, 0);
}

// ---- Tile onto tile at the same stored positions ----

void TILE::replacePixels(TILE *source, const BBOX &region)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::replacePixels( TILE *, const BBOX& )"))
        return;
    // The routines must be loaded before _compositeTile, which runs whatever pair is in the
    // members; this method and replaceColor differ only in the slot they load.
    loadRoutines(source->pixel_type, pixel_type, OP_REPLACE);
    _compositeTile(source, region);
}

void TILE::replaceColor(TILE *source, const BBOX &region)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::replaceColor( TILE *, const BBOX& )"))
        return;
    loadRoutines(source->pixel_type, pixel_type, OP_REPLACE_COLOR);
    _compositeTile(source, region);
}

// Expects the caller to have loaded routines from the source's pixel type to this tile's.
// Positions are matched by stored index, not by picture position, so the origins of the two tiles
// play no part.
void TILE::_compositeTile(TILE *src_tile_ptr, const BBOX &roi_bbox)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::_compositeTile( TILE *src_tile_ptr, const BBOX& roi_bbox )"))
        return;
    BBOX clipped;
    if (!src_tile_ptr->data || !clipToTile(roi_bbox, &clipped))
        return;
    SPAN span = spanOf(clipped);
    // The source pixel of a stored position has the same index (row x this
    // width + column); rows the source does not hold are not read.
    int64_t source_pixels = int64_t(src_tile_ptr->width) * src_tile_ptr->height;
    int64_t rows_held = width > 0 ? (source_pixels - span.first_column - span.columns) / width + 1 : 0;
    // Takes the smaller count in 64 bits before narrowing. A span that starts below the last held
    // row gives zero or less and ends the call at the next test.
    span.rows = int32_t(std::min<int64_t>(span.rows, rows_held - span.first_row));
    if (span.rows <= 0)
        return;
    const unsigned char *src = src_tile_ptr->data +
                               (ptrdiff_t(span.first_row) * width + span.first_column) * src_tile_ptr->pixel_step;
    // The source is walked as one long run of pixels folded at this tile's width, so the row step
    // is built from that width and not taken from the source's own row_step.
    ptrdiff_t src_row_step = ptrdiff_t(src_tile_ptr->pixel_step) * width;
    runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, src, pixelAt(span.first_row, span.first_column), 0,
                nullptr, span.rows, span.columns, row_step, pixel_step, src_row_step, src_tile_ptr->pixel_step, 0);
}

// ---- A colour through a mask tile's coverage ----

void TILE::compositePixels(const BBOX &region, TILE *mask_tile, Otype type, char *colour, int32_t opacity,
                           Boolean use_mask_tile, Boolean invert_mask, Boolean skip_blend_if, uint8_t blend_if_mode,
                           uint8_t blend_mode, uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                           Boolean keep_inside)
{
    CALL_GUARD guard;
    const char *where = "TILE::compositePixels( const BBOX& region, TILE *mask_tile, Otype, char *colour, long "
                        "opacity, Boolean use_mask_tile, Boolean invert_mask, Boolean skip_blend_if, u_char, "
                        "u_char, u_char, u_int, char *second_colour, Boolean keep_inside )";
    if (!checkEditable(where))
        return;
    // Full opacity has slots of its own that do not need the opacity value. With opacity 255 and
    // keep_inside off the plain colour slot is used; 254 selects the one with opacity.
    int slot = opacity == 255 ? (keep_inside ? OP_COMPOSITE_COLOR_INSIDE : OP_COMPOSITE_COLOR)
                              : (keep_inside ? OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE : OP_COMPOSITE_COLOR_WITH_OPACITY);
    type = storedTypeOf(type);
    loadRoutines(type, pixel_type, slot);
    // Loaded after the ordinary routines and for the same mapped type. If either the blend-if or
    // the pixel routine is absent, the method falls back to the plain run below.
    loadBlendIf(type);
    const bool blend_if = !skip_blend_if && blend_if_routine && pixel_routine;
    // second_colour stands in when there is no first colour. Which of the two was given is still
    // told to the blend-if routine further down, by its test of colour against null.
    auto *c = reinterpret_cast<unsigned char *>(colour ? colour : second_colour);
    // The colour slots read the colour pixel: without one there is nothing
    // to paint with.
    if (!c) {
        reportInvalidInvocation(where);
        return;
    }
    BBOX area = region;
    if (use_mask_tile) {
        if (!mask_tile || !mask_tile->data)
            return;
        // Narrowing to the mask's box keeps the mask row and column worked out below from going
        // negative, as clipToTile knows only this tile.
        area = overlapOf(area, mask_tile->bbox);
    }
    BBOX clipped;
    if (!clipToTile(area, &clipped))
        return;
    SPAN span = spanOf(clipped);
    // Without a mask tile, this one constant pixel with zero steps gives full coverage everywhere.
    const unsigned char *source = TILE_COMPOSITE_SOURCES_FULL_COVERAGE;
    ptrdiff_t src_pixel_step = 0, src_row_step = 0;
    std::unique_ptr<unsigned char[]> inverted;
    if (use_mask_tile) {
        // The starting corner is turned from a picture position into a stored mask position with
        // the mask's own origin and scale. From there on, one mask pixel is paired with one tile
        // pixel, which is why the span is cut to the rows and columns the mask has left.
        int32_t mask_row = (clipped.top - mask_tile->origin_y) / mask_tile->scale;
        int32_t mask_column = (clipped.left - mask_tile->origin_x) / mask_tile->scale;
        span.rows = std::min(span.rows, mask_tile->height - mask_row);
        span.columns = std::min(span.columns, mask_tile->width - mask_column);
        if (span.rows <= 0 || span.columns <= 0)
            return;
        source = mask_tile->pixelAt(mask_row, mask_column);
        src_pixel_step = mask_tile->pixel_step;
        src_row_step = mask_tile->row_step;
        if (invert_mask) {
            // One byte per pixel of 255 minus the coverage, laid out as the
            // region.
            inverted.reset(new (std::nothrow) unsigned char[size_t(span.rows) * size_t(span.columns)]);
            // Nothing has been painted yet, so running out of memory leaves the tile as it was.
            // The array is owned by this method and outlives the routine calls that read it
            // through source.
            if (!inverted) {
                reportOutOfMemory(where);
                return;
            }
            for (int32_t r = 0; r < span.rows; ++r)
                for (int32_t k = 0; k < span.columns; ++k)
                    inverted[size_t(r) * span.columns + k] =
                        uint8_t(255 - source[r * src_row_step + k * src_pixel_step]);
            source = inverted.get();
            // The inverted copy has no gaps: its pixels are one byte apart and its rows are
            // span.columns bytes apart, so both steps must change together with the pointer.
            src_pixel_step = 1;
            src_row_step = span.columns;
        }
    }
    unsigned char *dst = pixelAt(span.first_row, span.first_column);
    if (!blend_if) {
        runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, source, dst, opacity, c, span.rows, span.columns,
                    row_step, pixel_step, src_row_step, src_pixel_step, 0);
        return;
    }
    // Blend-if is decided for single pixels, so the block routine is not used on this path. The
    // error state is tested before each pixel, and a failure leaves the pixels already painted as
    // they are.
    for (int32_t r = 0; r < span.rows && !errorPending(); ++r) {
        for (int32_t k = 0; k < span.columns && !errorPending(); ++k) {
            unsigned char *d = dst + ptrdiff_t(r) * row_step + ptrdiff_t(k) * pixel_step;
            const unsigned char *s = source + r * src_row_step + k * src_pixel_step;
            const unsigned char *cp = c;
            // The source and colour pointers are passed by address, so the routine can replace
            // them. They are set afresh for each pixel; otherwise a replacement made for one pixel
            // would carry over to the next.
            blend_if_routine(&s, d, d, &cp, colour != nullptr, blend_if_mode, blend_mode, channel_flags,
                             blend_if_range);
            applyOne(s, d, opacity, cp);
        }
    }
}

// ---- Tile over tile without routines ----

void TILE::compositeTile(TILE *source, const BBOX &roi, const LONG_POINT offset, float opacity,
                         Boolean premultiplied)
{
    CALL_GUARD guard;
    // The check is separate from the pixel work: compositeTilePixels itself tests neither
    // editability nor pixel layout, so a direct caller must have had canCompositeTile succeed
    // first.
    if (canCompositeTile(source)) compositeTilePixels(source, roi, offset, opacity, premultiplied);
}

Boolean TILE::canCompositeTile(const TILE *source) const
{
    CALL_GUARD guard;
    const char *where = "TILE::compositeTile( TILE *, const BBOX&, const LONG_POINT, float opacity, Boolean "
                        "premultiplied )";
    if (!checkEditable(where))
        return FALSE;
    // Both tiles are read with this tile's pixel layout.
    if (source->bytes_per_pixel != bytes_per_pixel) {
        reportInvalidInvocation(where);
        return FALSE;
    }
    return TRUE;
}

// Blends with plain byte arithmetic and needs no loaded routines. Byte 0 of a source pixel is its
// coverage. Premultiplied sources already carry that coverage in their other bytes, so they are
// added, while other sources are weighted by it.
void TILE::compositeTilePixels(const TILE *source, const BBOX &roi, const LONG_POINT offset, float opacity,
                               Boolean premultiplied)
{
    TILE_PAIR_SPAN pair;
    if (!pairWithSource(*source, offset, &roi, &pair))
        return;
    float scaled = opacity * 255.0f;
    // NaN is caught first because clamp would let it through and its conversion to an integer is
    // undefined. The fraction is dropped: an opacity of 0.5 gives 127.5 and so 127, and values
    // above 1 end as 255.
    const int32_t h = std::isnan(scaled) ? 0 : int32_t(std::clamp(scaled, 0.0f, 255.0f));
    for (int32_t r = 0; r < pair.span.rows; ++r) {
        const unsigned char *s = pair.src + ptrdiff_t(r) * source->row_step;
        unsigned char *d = pair.dst + ptrdiff_t(r) * row_step;
        for (int32_t k = 0; k < pair.span.columns; ++k, s += source->pixel_step, d += pixel_step) {
            const int32_t sa = s[0];
            // At full opacity the source bytes need no scaling. With a tile byte of 100, coverage
            // 128 and a source byte of 60, the result is 100 * 127 / 255 = 49, plus 60, which is
            // 109.
            if (premultiplied && h == 255) {
                if (sa == 0)
                    continue;
                for (int32_t b = 0; b < bytes_per_pixel; ++b)
                    d[b] = uint8_t(d[b] * (255 - sa) / 255 + s[b]);
                continue;
            }
            // Coverage and opacity are joined into one weight: 128 and 127 give 63. A weight that
            // rounds down to 0 leaves the pixel untouched.
            const int32_t m = sa * h / 255;
            if (m == 0)
                continue;
            // Take a tile byte of 100 with weight 63. A premultiplied source byte of 60 at opacity
            // 127 gives 75 + 29 = 104, its own bytes being scaled by opacity alone. A source byte
            // of 200 that is not premultiplied gives (19200 + 12600) / 255 = 124.
            for (int32_t b = 0; b < bytes_per_pixel; ++b)
                d[b] = premultiplied ? uint8_t(d[b] * (255 - m) / 255 + s[b] * h / 255)
                                     : uint8_t((d[b] * (255 - m) + s[b] * m) / 255);
        }
    }
}

// The spot colour is asked for as a pixel of the tile's type, whose colour
// bytes are its components in the tile's model.
void TILE::compositeTileWithSpotColor(TILE *source, const BBOX &roi, COLOR *colour)
{
    CALL_GUARD guard;
    const char *where = "TILE::compositeTileWithSpotColor( TILE *, const BBOX&, COLOR * )";
    if (!checkEditable(where))
        return;
    // The byte work below takes byte 0 as alpha and the colour components as starting at byte 1,
    // so types outside these three are refused with an error.
    if (pixel_type != OTYPE_RGBA && pixel_type != OTYPE_CMYKA && pixel_type != OTYPE_GRAYA) {
        reportError(ERR_TILE_COLOR, "color is not supported", where);
        return;
    }
    // The source is read at this tile's stored positions.
    if (!colour || source->width != width || source->height != height) {
        reportInvalidInvocation(where);
        return;
    }
    char *pixel = nullptr;
    // The lookup can fail by raising an error or by leaving the pointer null, so both are tested
    // before the pixel is read.
    colour->viewValue(pixel_type, &pixel);
    if (errorPending() || !pixel)
        return;
    int32_t colour_bytes[MAX_PIXEL_BYTES] = {};
    const int32_t count = pixColorChannelCount[pixel_type];
    // Starts at byte 1 to pass over the alpha. The cast matters where char is signed: a component
    // of 200 would otherwise be read as -56.
    for (int32_t j = 0; j < count; ++j)
        colour_bytes[j] = static_cast<unsigned char>(pixel[1 + j]);
    compositeSpotBytes(source, roi, colour_bytes, count);
}

// Only byte 0 of each source pixel is used, as the strength of the one spot colour; the source's
// own colour bytes are ignored. The same row and column are read in both tiles, whatever their
// origins.
void TILE::compositeSpotBytes(TILE *source, const BBOX &roi, const int32_t *colour_bytes, int32_t colour_count)
{
    BBOX clipped;
    if (!source->data || !clipToTile(roi, &clipped))
        return;
    SPAN span = spanOf(clipped);
    span.rows = std::min(span.rows, source->height - span.first_row);
    span.columns = std::min(span.columns, source->width - span.first_column);
    for (int32_t r = 0; r < span.rows; ++r) {
        const unsigned char *s = source->pixelAt(span.first_row + r, span.first_column);
        unsigned char *d = pixelAt(span.first_row + r, span.first_column);
        for (int32_t k = 0; k < span.columns; ++k, s += source->pixel_step, d += pixel_step) {
            const int32_t e = s[0];
            if (e == 0)
                continue;
            // A spot component of 200 at strength 64 over a tile byte of 100 gives (12800 + 19100)
            // / 255 = 125. The tile's alpha in byte 0 is not changed.
            for (int32_t j = 0; j < colour_count; ++j)
                d[1 + j] = uint8_t((colour_bytes[j] * e + d[1 + j] * (255 - e)) / 255);
        }
    }
}

// ---- Caller buffers into the tile ----

void TILE::copyBuffer(char *buffer, Otype buffer_type, TILE *mask_tile, const BBOX &box, int32_t opacity,
                      Boolean invert_mask, Boolean colour_only, int channel)
{
    CALL_GUARD guard;
    const char *where = "TILE::copyBuffer( char *buffer, Otype buffer_type, TILE *mask_tile, const BBOX&, long "
                        "opacity, Boolean invert_mask, Boolean colour_only, int channel )";
    // Copying and compositing share writeBuffer and differ in the flag before the last argument:
    // FALSE here, TRUE in compositeBuffer. The where text is passed along so that errors name the
    // method that was called.
    if (checkEditable(where))
        writeBuffer(reinterpret_cast<unsigned char *>(buffer), buffer_type, mask_tile, box, opacity, invert_mask,
                    colour_only, channel, FALSE, where);
}

void TILE::compositeBuffer(char *buffer, Otype buffer_type, TILE *mask_tile, const BBOX &box, int32_t opacity,
                           Boolean invert_mask, Boolean colour_only, int channel)
{
    CALL_GUARD guard;
    const char *where = "TILE::compositeBuffer( char *buffer, Otype buffer_type, TILE *mask_tile, const BBOX&, "
                        "long opacity, Boolean invert_mask, Boolean colour_only, int channel )";
    if (checkEditable(where))
        writeBuffer(reinterpret_cast<unsigned char *>(buffer), buffer_type, mask_tile, box, opacity, invert_mask,
                    colour_only, channel, TRUE, where);
}

// Validates the arguments, works out the buffer's layout and chooses one of two paths. Channel 0
// means no single channel, so one channel can be picked only from byte 1 upwards. A null buffer
// ends the call quietly, while a bad mask tile, channel or type is reported.
void TILE::writeBuffer(unsigned char *buffer, Otype buffer_type, TILE *mask_tile, const BBOX &box, int32_t opacity,
                       Boolean invert_mask, Boolean colour_only, int channel, Boolean compositing, const char *where)
{
    buffer_type = storedTypeOf(buffer_type);
    // The mask tile lies exactly over this tile; a channel must lie inside
    // the tile's pixel.
    if ((mask_tile && (mask_tile->width != width || mask_tile->height != height || !mask_tile->data)) ||
        channel < 0 || channel >= std::max(bytes_per_pixel, 1) || buffer_type == OTYPE_NONE) {
        reportInvalidInvocation(where);
        return;
    }
    // For a type of four bytes this is 4, or 3 when the leading alpha is absent because of
    // colour_only. With a channel chosen the buffer holds one byte per pixel, whatever its type
    // says.
    int32_t buffer_bytes = channel != 0 ? 1 : pixBytesPerPixel[buffer_type] - (colour_only ? 1 : 0);
    BUFFER_SPAN lay;
    if (!buffer || buffer_bytes <= 0 || !layBuffer(box, box, buffer_bytes, &lay))
        return;
    // Keeping the low byte holds opacity within 0 to 255, which the weights of bufferDirectPath
    // depend on so that they do not go negative. A value of 256 becomes 0.
    BUFFER_RUN run{buffer + lay.offset, lay.row_step, buffer_bytes, lay.span, mask_tile, invert_mask,
                   opacity & 0xFF, colour_only};
    // A single channel is plain bytes with no type to convert, so it takes the direct path even
    // when the types differ.
    if (buffer_type != pixel_type && channel == 0)
        bufferRoutinePath(run, buffer_type, compositing, where);
    else
        bufferDirectPath(run, channel, compositing);
}

// Pixels of another type go through the routines of the cell [buffer
// type][tile type], one run routine call per row where there is one.
void TILE::bufferRoutinePath(const BUFFER_RUN &run, Otype buffer_type, Boolean compositing, const char *where)
{
    // Decides which role the buffer pixel plays. With a mask, or when copying, coverage is the
    // source and the buffer pixel is the colour; compositing without a mask makes the buffer pixel
    // itself the source.
    const bool colour_slot = run.mask_tile || !compositing;
    loadRoutines(buffer_type, pixel_type, colour_slot ? OP_COMPOSITE_COLOR_WITH_OPACITY : OP_COMPOSITE_WITH_OPACITY);
    std::unique_ptr<unsigned char[]> inverted;
    if (run.mask_tile && run.invert_mask) {
        // Holds a single row of inverted coverage and is refilled for each row, so its contents
        // are valid only until the next row begins.
        inverted.reset(new (std::nothrow) unsigned char[size_t(std::max(run.span.columns, 1))]);
        if (!inverted) {
            reportOutOfMemory(where);
            return;
        }
    }
    // A colour-only buffer pixel is handed to the routines as a whole pixel
    // of full alpha, so that no routine reads before the buffer.
    unsigned char whole[MAX_PIXEL_BYTES] = {255, 0, 0, 0, 0};
    for (int32_t r = 0; r < run.span.rows && !errorPending(); ++r) {
        const int32_t row = run.span.first_row + r;
        unsigned char *d = pixelAt(row, run.span.first_column);
        const unsigned char *b = run.buffer + r * run.row_step;
        const unsigned char *coverage = TILE_COMPOSITE_SOURCES_FULL_COVERAGE;
        ptrdiff_t coverage_step = 0;
        if (run.mask_tile) {
            coverage = run.mask_tile->pixelAt(row, run.span.first_column);
            coverage_step = run.mask_tile->pixel_step;
            if (inverted) {
                for (int32_t k = 0; k < run.span.columns; ++k)
                    inverted[size_t(k)] = uint8_t(255 - coverage[k * coverage_step]);
                coverage = inverted.get();
                coverage_step = 1;
            }
        }
        const unsigned char *run_source = colour_slot ? coverage : b;
        const ptrdiff_t run_source_step = colour_slot ? coverage_step : run.buffer_bytes;
        // Colour-only pixels cannot go to the block routine, which would step through the buffer
        // expecting whole pixels. They are completed one at a time in the loop below.
        if (!run.colour_only && block_routine) {
            runBlockRoutine(block_routine, run_source, d, run.opacity, b, 1, run.span.columns, 0, pixel_step, 0,
                            run_source_step, run.buffer_bytes);
            continue;
        }
        // Pixel by pixel; copies through a mask skip pixels of no coverage.
        for (int32_t k = 0; k < run.span.columns && !errorPending(); ++k) {
            const unsigned char *m = coverage + k * coverage_step;
            if (!compositing && run.mask_tile && *m == 0)
                continue;
            const unsigned char *pixel = b + ptrdiff_t(k) * run.buffer_bytes;
            if (run.colour_only) {
                // Byte 0 of the scratch pixel keeps its 255 throughout; only the colour bytes
                // after it are overwritten for each pixel.
                std::memcpy(whole + 1, pixel, size_t(run.buffer_bytes));
                pixel = whole;
            }
            const unsigned char *source = colour_slot ? m : pixel;
            unsigned char *dst = d + ptrdiff_t(k) * pixel_step;
            // When compositing without a mask, source and pixel are the same pointer, so the
            // routine receives the buffer pixel in both roles.
            applyOne(source, dst, run.opacity, pixel);
        }
    }
}

// Same type, or one channel: byte arithmetic without routines.
void TILE::bufferDirectPath(const BUFFER_RUN &run, int channel, Boolean compositing)
{
    // The sums need 64 bits: 255 * 255 * 255 * 255 is 4228250625, more than a signed 32-bit
    // integer can hold.
    const int64_t o = run.opacity;
    // The range of tile bytes to write. For a four-byte tile pixel it is 0 to 3 for whole pixels,
    // 1 to 3 for colour only, and 2 to 2 for channel 2.
    const int32_t first_byte = channel != 0 ? channel : (run.colour_only ? 1 : 0);
    const int32_t last_byte = channel != 0 ? channel : bytes_per_pixel - 1;
    const bool whole = channel == 0 && !run.colour_only;
    for (int32_t r = 0; r < run.span.rows; ++r) {
        const int32_t row = run.span.first_row + r;
        unsigned char *d = pixelAt(row, run.span.first_column);
        const unsigned char *b = run.buffer + r * run.row_step;
        // A plain copy at full opacity with no mask needs no blending, so the row is moved at
        // once, as adjoining whole pixels on both sides.
        if (!compositing && whole && !run.mask_tile && o == 255) {
            std::memcpy(d, b, size_t(run.span.columns) * size_t(bytes_per_pixel));
            continue;
        }
        const unsigned char *mask_pixel = run.mask_tile ? run.mask_tile->pixelAt(row, run.span.first_column) : nullptr;
        for (int32_t k = 0; k < run.span.columns; ++k, d += pixel_step, b += run.buffer_bytes) {
            int64_t m = 255;
            if (mask_pixel) {
                m = mask_pixel[ptrdiff_t(k) * run.mask_tile->pixel_step];
                if (run.invert_mask)
                    m = 255 - m;
                if (m == 0)
                    continue;
            }
            // Lets both sides share the index i although the buffer may lack the leading bytes:
            // for channel 2, s[2] is b[0]. Indexes below first_byte must not be read.
            const unsigned char *s = b - first_byte;  // s[i] is the buffer byte for tile byte i
            // Whole pixels are composited as premultiplied: the source byte is scaled by opacity
            // and mask only, and the tile byte is reduced by the source alpha as well. Colour-only
            // and single-channel input has no alpha to use and goes to the plain blend below.
            if (compositing && whole) {
                const int64_t sa = b[0];
                if (mask_pixel) {
                    if (sa == 0)
                        continue;
                    // The divisor is 255 * 255 * 255, one factor each for opacity, mask and alpha;
                    // the extra 255 brings the source term to the same scale. Starting at 1 leaves
                    // the tile's own alpha as it was when a mask is used.
                    for (int32_t i = 1; i <= last_byte; ++i)
                        d[i] = uint8_t((o * m * s[i] * 255 + d[i] * (16581375 - o * m * sa)) / 16581375);
                } else {
                    if (sa == 0)
                        continue;
                    // With opacity 255, source byte 60, source alpha 128 and tile byte 100, this
                    // is (3901500 + 3238500) / 65025 = 109. Here byte 0 is blended along with the
                    // colours.
                    for (int32_t i = 0; i <= last_byte; ++i)
                        d[i] = uint8_t((o * s[i] * 255 + d[i] * (65025 - sa * o)) / 65025);
                }
                continue;
            }
            for (int32_t i = first_byte; i <= last_byte; ++i) {
                if (mask_pixel) {
                    const int64_t u = compositing ? o * m : m * o;
                    // With opacity 255 and mask 128 the weight is 32640 out of 65025, so a buffer
                    // byte of 200 over a tile byte of 100 gives 150.
                    d[i] = uint8_t((u * s[i] + d[i] * (65025 - u)) / 65025);
                } else {
                    d[i] = uint8_t((s[i] * o + d[i] * (255 - o)) / 255);
                }
            }
        }
    }
}

// The buffer is laid out like the whole tile, its first pixel matching stored row 0 and column 0,
// not the corner of the region. It must therefore have this tile's width in pixels, whatever part
// is composited.
void TILE::compositePixelBuffer(Otype buffer_type, const BBOX &region, const char *buffer)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::compositePixelBuffer( Otype buffer_type, const BBOX&, const char *buffer )"))
        return;
    buffer_type = storedTypeOf(buffer_type);
    int32_t buffer_bytes = pixBytesPerPixel[buffer_type];
    BBOX clipped;
    if (!buffer || buffer_bytes <= 0 || !clipToTile(region, &clipped))
        return;
    SPAN span = spanOf(clipped);
    loadRoutines(buffer_type, pixel_type, OP_COMPOSITE);
    ptrdiff_t src_row_step = ptrdiff_t(width) * buffer_bytes;
    // In a tile 10 pixels wide with four-byte buffer pixels, a span starting at row 2 and column 3
    // begins at byte 2 * 40 + 3 * 4 = 92.
    auto *src = reinterpret_cast<const unsigned char *>(buffer) + span.first_row * src_row_step +
                ptrdiff_t(span.first_column) * buffer_bytes;
    // The buffer pixel is both source and colour, so the two pixel steps are the same and keep
    // them together along a row.
    runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, src, pixelAt(span.first_row, span.first_column), 0, src,
                span.rows, span.columns, row_step, pixel_step, src_row_step, buffer_bytes, buffer_bytes);
}

// ---- The tile into a buffer ----

void TILE::modifyPixelsToBuffer(Otype buffer_type, const BBOX &buffer_bbox, char *buffer, const BBOX &region,
                                int32_t opacity, int32_t buffer_scale)
{
    CALL_GUARD guard;
    buffer_type = storedTypeOf(buffer_type);
    const int32_t buffer_bytes = pixBytesPerPixel[buffer_type];
    const int32_t ds = buffer_scale, ts = scale;
    // The scales must be equal, or one of them must be 1; scales of 4 and 2 are refused.
    if (!(ds == ts || (ds > 1 && ts == 1) || (ds == 1 && ts > 1))) {
        reportError(ERR_TILE_POSITION, "Mode not supported",
                    "TILE::_modifyPixelsToBuffer( const BBOX&,long,char*,long,char*,long,const BBOX& )");
        return;
    }
    BBOX area;
    if (!buffer || buffer_bytes <= 0 || !clipToTile(overlapOf(region, buffer_bbox), &area))
        return;
    loadRoutines(pixel_type, OTYPE_RGBA, OP_COMPOSITE_WITH_OPACITY);
    ROUTINE_PAIR routines{pixel_routine, block_routine};
    auto *buf = reinterpret_cast<unsigned char *>(buffer);
    // The box includes its right edge, so a box from 0 to 9 at scale 4 has (9 + 4) / 4 = 3 pixels
    // per row, at 0, 4 and 8.
    const ptrdiff_t buffer_row = ptrdiff_t((buffer_bbox.right - buffer_bbox.left + ds) / ds) * buffer_bytes;
    // The buffer pixels (picture points on the buffer's grid) inside the area.
    auto first_on_grid = [ds](int32_t from, int32_t origin) {
        int64_t rel = int64_t(from) - origin;
        return int64_t(origin) + (rel + ds - 1) / ds * ds;
    };
    const int64_t x0 = first_on_grid(area.left, buffer_bbox.left), y0 = first_on_grid(area.top, buffer_bbox.top);
    // A small area can fall between two grid points of a coarse buffer, and then there is nothing
    // to write.
    if (x0 > area.right || y0 > area.bottom)
        return;
    // Both ends count. With x0 at 8, a right edge of 14 and scale 4, there are 6 / 4 + 1 = 2
    // columns, at 8 and 12.
    const int32_t columns = int32_t((area.right - x0) / ds + 1), rows = int32_t((area.bottom - y0) / ds + 1);
    unsigned char *b = buf + (y0 - buffer_bbox.top) / ds * buffer_row + (x0 - buffer_bbox.left) / ds * buffer_bytes;
    if (ts == 1 || ds == ts) {
        // One tile pixel per buffer pixel, every ds-th tile pixel when the
        // buffer is the coarser.
        const int32_t step = ds == ts ? 1 : ds;
        const unsigned char *t = pixelAt(int32_t((y0 - origin_y) / ts), int32_t((x0 - origin_x) / ts));
        runRoutines(routines, t, b, opacity, nullptr, rows, columns, buffer_row, buffer_bytes,
                    ptrdiff_t(row_step) * step, ptrdiff_t(pixel_step) * step, 0);
        return;
    }
    // The tile is the coarser here, so one stored pixel serves several buffer pixels. At tile
    // scale 4, offsets 0 to 3 from the tile's origin all divide to column 0. The position in the
    // tile must be found anew for each buffer pixel.
    for (int32_t r = 0; r < rows && !errorPending(); ++r) {
        for (int32_t k = 0; k < columns && !errorPending(); ++k) {
            const unsigned char *t = pixelAt(int32_t((y0 + r - origin_y) / ts), int32_t((x0 + k - origin_x) / ts));
            applyOne(t, b + r * buffer_row + ptrdiff_t(k) * buffer_bytes, opacity, t);
        }
    }
}

// ---- Combining stores ----

void TILE::combinePixels(int32_t routine_index, void *params, const char *other_pixel, PIX_STORE *first,
                         PIX_STORE *second, PIX_STORE *third)
{
    CALL_GUARD guard;
    const char *where = "TILE::combinePixels( long routine_index, void *params, long value, PIX_STORE *first, "
                        "PIX_STORE *second, PIX_STORE *third )";
    if (!checkEditable(where))
        return;
    ImageCalcRoutine routine = nullptr;
    // Both indexes are checked before the table lookup; a bad index and an empty table cell end
    // alike, as a null routine that is reported below.
    if (routine_index >= 0 && routine_index < IMAGE_CALC_COUNT && pixel_type > 0 && pixel_type < OTYPE_COUNT)
        routine = imageCalcTable[pixel_type][routine_index];
    if (!routine || !first) {
        reportInvalidInvocation(where);
        return;
    }
    // The routine reads the first and second pixels as pixels of this
    // tile's type and byte 1 of the mask: stores of other types, or of
    // one-byte pixels for the mask, would be read past their pixels.
    CALC_NEEDS needs = calcNeeds(routine_index);
    Otype mask_type = storeTypeOf(needs.mask && second ? third : nullptr);
    if (storeTypeOf(first) != pixel_type || (needs.second && storeTypeOf(second) != pixel_type) ||
        (needs.mask && (!second || pixBytesPerPixel[mask_type] < 2)) || (needs.params && !params) ||
        (needs.other && !other_pixel)) {
        reportInvalidInvocation(where);
        return;
    }
    combine_routine = reinterpret_cast<void *>(routine);
    // The three places match the routine's first three arguments. A third store counts only when
    // there is a second, and a store that is counted limits the result to where it has pixels,
    // even if the calculation does not need it.
    PIX_STORE *stores[3] = {first, second, third};
    int32_t store_count = !second ? 1 : (!third ? 2 : 3);
    TILE *held[3] = {nullptr, nullptr, nullptr};
    // Starts from this tile's whole box, which the levels then narrow store by store.
    combineLevel(0, store_count, stores, held, bbox, routine, params,
                 reinterpret_cast<const unsigned char *>(other_pixel));
}

// One nesting level of combinePixels: every tile of stores[level] that
// overlaps `area` is viewed, the area narrowed to it, and the next level
// run; the last level combines the pixels.  Each viewed tile is given back,
// also on error.
void TILE::combineLevel(int32_t level, int32_t store_count, PIX_STORE *const stores[3], TILE *held[3],
                        const BBOX &area, ImageCalcRoutine routine, void *params, const unsigned char *other)
{
    // The empty range set here keeps the loops from running if viewTileRange leaves its results
    // untouched.
    int32_t first_row = 0, first_column = 0, last_row = -1, last_column = -1;
    stores[level]->viewTileRange(area, &first_row, &first_column, &last_row, &last_column);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row) {
        for (int32_t column = first_column; column <= last_column && !errorPending(); ++column) {
            // A failed view returns without a release, as nothing was handed over at this level.
            // The outer levels then see the pending error and release their own tiles.
            stores[level]->viewTile(row, column, &held[level]);
            if (errorPending())
                return;
            BBOX narrowed = overlapOf(area, held[level]->bbox);
            // A tile with no overlap or no data is not combined, but it still passes through the
            // release below.
            if (!narrowed.isEmpty() && held[level]->data) {
                if (level + 1 < store_count)
                    combineLevel(level + 1, store_count, stores, held, narrowed, routine, params, other);
                else
                    combineOverlap(narrowed, store_count, held, routine, params, other);
            }
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                stores[level]->releaseTile(held[level]);
                held[level] = nullptr;
                return;
            }
            stores[level]->releaseTile(held[level]);
            held[level] = nullptr;
        }
    }
}

// Computes this tile's pixels for one set of held tiles. Positions are picture points, so the
// tiles may differ in origin and scale as long as each converts the point with its own.
void TILE::combineOverlap(const BBOX &area, int32_t store_count, TILE *const held[3], ImageCalcRoutine routine,
                          void *params, const unsigned char *other)
{
    BBOX clipped;
    if (!clipToTile(area, &clipped))
        return;
    // Steps by this tile's scale, giving one visit per stored pixel. The 64-bit counters keep the
    // last addition from overflowing when the box ends near the largest 32-bit value.
    for (int64_t py = clipped.top; py <= clipped.bottom; py += scale) {
        for (int64_t px = clipped.left; px <= clipped.right; px += scale) {
            const unsigned char *in[3] = {nullptr, nullptr, nullptr};
            bool inside = true;
            for (int32_t i = 0; i < store_count; ++i) {
                const TILE *t = held[i];
                // With equal origins, a point 6 below them is row 1 in a held tile of scale 4 and
                // row 3 in this tile at scale 2.
                int64_t r = (py - t->origin_y) / t->scale, c = (px - t->origin_x) / t->scale;
                // A point that one of the tiles does not store is skipped entirely, and this
                // tile's pixel there keeps its value.
                if (r < 0 || r >= t->height || c < 0 || c >= t->width) {
                    inside = false;
                    break;
                }
                in[i] = t->pixelAt(int32_t(r), int32_t(c));
            }
            // Places in the array beyond store_count stay null, which is why combinePixels has
            // already confirmed that the calculation does not need them.
            if (inside)
                routine(in[0], in[1], in[2], pixelAt(int32_t((py - origin_y) / scale), int32_t((px - origin_x) / scale)),
                        other, params);
        }
    }
}
