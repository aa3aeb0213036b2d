// TILE: the working view of one rectangular piece of a pixel store.
//
// A store keeps its pixels in fixed-size pages, one page per tile; whoever
// reads or changes pixels asks the store for a tile (read-only or editable,
// of the current or of an older level), works on it and hands it back.  A
// tile can also be laid over a caller's buffer, so that every tile
// operation runs over plain buffers too.  The tile never owns its pixels.
//
// Coordinates are picture coordinates.  The stored pixel that holds picture
// point (x, y) is column (x - origin_x) / scale, row (y - origin_y) / scale;
// with scale 1, the ordinary case, every rule is exact for any value.
//
// Pixels come in through the routine pair of the compositing matrices, cell
// [source type][destination type] and the operation's slot: one run routine
// call per run or rectangle when the cell has one, else the per-pixel
// routine per pixel.  The operations split into files by concern:
// tile.cpp (layout, cursors, vectors), tile_copy.cpp (copies and buffer
// transfers), tile_composite.cpp (pixel-vector lists) and
// tile_composite_sources.cpp (regions, tiles and buffers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "kernels/image_calc.h"
#include "kernels/routine_matrices.h"

class COLOR;
class PAGE;
class PIX_STORE;
class PIX_VEC;
class PIX_VEC_LIST;
class PIXEL;
class SCAN_PIXEL;
class SCAN_PIX_COLUMN;
class SCAN_PIX_ROW;

// Error codes of the class.
constexpr int32_t ERR_TILE_POSITION = -3900;      // "X outside tile", "Unknown Pix_Vec Type", ...
constexpr int32_t ERR_TILE_ATTACHED = -3901;      // "Already attached"
constexpr int32_t ERR_TILE_NOT_ATTACHED = -3902;  // "Not attached to this tile", "Attached indirectly ..."
constexpr int32_t ERR_TILE_NOT_EDITABLE = -3903;  // "Tile not editable"
constexpr int32_t ERR_TILE_COLOR = -3904;         // "color is not supported"

// How one pixel vector lies on a tile.
struct Proc_Data {
    unsigned char *tile_ptr = nullptr;  // first tile pixel the vector touches
    unsigned char *vec_ptr = nullptr;   // the matching vector pixel
    int32_t count = 0;                  // pixels to process; 0 when the vector misses
    int32_t tile_step = 0;              // bytes between tile pixels along the vector
    int32_t vec_step = 0;               // bytes between vector pixels
};

// The tile's layout as handed out by viewLayout.
struct TILE_LAYOUT {
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int32_t width = 0;
    int32_t height = 0;
    unsigned char *data = nullptr;
    unsigned char *last_pixel = nullptr;
    int32_t row_bytes = 0;
    int32_t bytes_per_pixel = 0;
    Otype pixel_type = 0;
    BBOX bbox;
};

class TILE {
public:
    TILE(PIX_STORE *store, int32_t row, int32_t column, const BBOX &bbox, PAGE *page, Boolean is_editable,
         int32_t scale);
    TILE(char *buffer, const BBOX &bbox, Otype type, int32_t row, int32_t column, int32_t scale);
    TILE(const TILE &other);
    TILE &operator=(const TILE &) = delete;
    virtual ~TILE();

    // ---- Queries (tile.cpp).
    void viewPixStore(PIX_STORE **store) const;
    void viewIndices(int32_t *row, int32_t *column) const;
    void viewBBox(BBOX *box) const;
    void viewValidBBox(BBOX *box) const;
    void viewOrigin(int32_t *x, int32_t *y) const;
    void viewSize(int32_t *w, int32_t *h) const;
    void viewLayout(TILE_LAYOUT *layout) const;
    int32_t viewScale() const { return scale; }
    Otype viewPixelType() const { return pixel_type; }
    Boolean isUnattached() const { return attach_count < 1; }
    Boolean isEditable() const { return is_editable; }
    PAGE *viewPage() const { return page; }

    // ---- Scan cursors (tile.cpp).  x and y are offsets from the origin.
    void attach(int32_t x, int32_t y, SCAN_PIXEL *scan_pixel_ptr);
    void attach(int32_t start_x, int32_t start_y, uint32_t row_width, SCAN_PIX_ROW *scan_pix_row_ptr);
    void attach(int32_t start_x, int32_t start_y, uint32_t column_height, SCAN_PIX_COLUMN *scan_pix_col_ptr);
    void moveTo(int32_t x, int32_t y, SCAN_PIXEL *scan_pixel_ptr);
    void moveTo(int32_t start_x, int32_t start_y, SCAN_PIX_ROW *scan_pix_row_ptr);
    void moveTo(int32_t start_x, int32_t start_y, SCAN_PIX_COLUMN *scan_pix_col_ptr);
    void detach(SCAN_PIXEL *scan_pixel_ptr);
    void detach(SCAN_PIX_ROW *scan_pix_row_ptr);
    void detach(SCAN_PIX_COLUMN *scan_pix_col_ptr);

    // ---- Laying vectors onto the tile (tile.cpp).
    void initForPixVec(const PIX_VEC *pix_vec_ptr, int32_t origin_x_offset, int32_t origin_y_offset,
                       Proc_Data *proc_data_ptr, int32_t dst_to_src_scale);
    void initForPixVecList(PIX_VEC_LIST *pix_vec_list_ptr, Boolean *found_ptr, PIX_VEC **pix_vec_ptr_ptr);

    // ---- Copies (tile_copy.cpp).  A source pixel at p lands at p - offset.
    void copyFrom(TILE *source, const LONG_POINT &offset, const BBOX *limit_bbox_ptr);
    void copyOneChanFrom(TILE *source, const LONG_POINT &offset, const int src_chan, const int dest_chan,
                         const BBOX *limit_bbox_ptr);
    void refreshPixels();
    void refreshPixels(Otype type, const BBOX &region);
    void refreshAlphas(const BBOX &region);
    void setAlphas(BBOX box, const LONG_POINT &offset, int32_t value);

    // ---- Caller buffers (tile_copy.cpp).  A buffer covers its box in rows
    // of (right - left + scale) / scale pixels, top row first.
    void readPixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean xor_mode);
    // Whole pixels of the tile's own type between the tile and a packed
    // buffer over `box` (the part within the tile).  It touches nothing but
    // those bytes and reports nothing, so a worker thread may run it on a
    // tile the calling thread holds (edited, for a copy into the tile).
    void copyOwnPixels(const BBOX &box, unsigned char *buffer, Boolean tile_to_buffer);
    void writePixelBuffer(Otype type, const BBOX &box, char *buffer, Boolean xor_mode);
    // readPixelBuffer and writePixelBuffer (without xor) for a worker
    // thread: they touch only the tile's pixels under the box and the
    // buffer, and report nothing.  The calling thread holds the tile, edited
    // for a write, and no other thread uses the tile meanwhile.
    void convertToBuffer(Otype type, const BBOX &box, unsigned char *buffer);
    void convertFromBuffer(Otype type, const BBOX &box, unsigned char *buffer);
    void readColorBuffer(Otype type, const BBOX &box, char *buffer);
    void writeColorBuffer(Otype type, const BBOX &box, char *buffer);
    void readAlphaAsGreyBuffer(Otype type, const BBOX &box, char *buffer);
    void writeFirstChannel(Otype type, const BBOX &box, const char *buffer);
    void writeReducedBuffer(const char *buffer, const BBOX &buffer_bbox, int32_t factor);
    void readChannel(char *buffer, const BBOX &box, int32_t tile_byte, int32_t buffer_byte, int32_t buffer_step);
    void readChannelInto(char *buffer, const BBOX &buffer_bbox, const BBOX &region, int32_t tile_byte,
                         int32_t buffer_byte, int32_t buffer_step);

    // ---- The tile as the source of pixel vectors (tile_copy.cpp).
    void fillPixVec(PIX_VEC *vec, int32_t x, int32_t y);
    void fillPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y);
    void convertIntoPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean inside, Boolean raw);
    void loadColorIntoPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y);
    void maskPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean out);
    void applyMaskToPixVecList(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean invert, Boolean limit_to_store);

    // ---- Byte-level masks (tile_copy.cpp).
    void applyMaskToTile(TILE *target, const BBOX &region, const LONG_POINT &offset, Boolean invert,
                         Boolean variant);
    void applyMaskBuffer(const char *mask, const BBOX &box, uint16_t mask_step, char fill);

    // ---- Compositing pixel-vector lists (tile_composite.cpp).
    void replacePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean use_alpha, Boolean invert_alpha);
    void replacePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, char *colour, Boolean use_alpha,
                       Boolean invert_alpha);
    void replacePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t opacity, Boolean use_alpha,
                       Boolean invert_alpha);
    void replacePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, char *colour, int32_t opacity, Boolean use_alpha,
                       Boolean invert_alpha);
    void lightenPixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t value);
    void brightenPixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t value);

    // The list composited in two steps, so that the pixel work can go to a
    // worker thread: planComposite (calling thread) does what
    // compositePixels(list, x, y) does without alpha, colour or blend-if
    // up to the writing (the checks, their reports, laying every vector
    // onto the tile) and keeps the runs; writePlan (any one thread) then
    // writes them, touching only the tile's pixels and the list's, and
    // reports nothing.  The list and the tile stay as they are in between.
    struct LIST_PLAN {
        PixelRoutine pixel = nullptr;
        BlockRoutine block = nullptr;
        std::vector<Proc_Data> runs;
    };
    void planComposite(PIX_VEC_LIST *list, int32_t x, int32_t y, LIST_PLAN *plan);
    static void writePlan(const LIST_PLAN &plan);

    void compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean use_alpha, Boolean invert_alpha,
                         Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode, uint8_t channel_flags,
                         uint32_t blend_if_range, char *second_colour, Boolean color_variant, Boolean keep_inside);
    void compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t first, int32_t last, Boolean use_alpha,
                         Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                         uint8_t channel_flags, uint32_t blend_if_range, char *second_colour);
    void compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, char *colour, Boolean use_alpha,
                         Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                         uint8_t channel_flags, uint32_t blend_if_range, char *second_colour, Boolean keep_inside);
    void compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t opacity, Boolean use_alpha,
                         Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                         uint8_t channel_flags, uint32_t blend_if_range, char *second_colour);
    void compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, char *colour, int32_t opacity, Boolean use_alpha,
                         Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                         uint8_t channel_flags, uint32_t blend_if_range, char *second_colour);
    void compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t opacity, char *mask_buffer,
                         const BBOX &mask_bbox, Otype mask_type, Boolean no_mask_alpha, Boolean use_alpha,
                         Boolean invert_alpha);
    void compositePixels(PIX_VEC_LIST *list, PIX_VEC_LIST *mask_list, int32_t origin_x_offset,
                         int32_t origin_y_offset, int32_t opacity, Boolean use_alpha);
    void fastCompositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t opacity, Boolean use_alpha,
                             Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                             uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                             int replace_mode);
    void compositePixelForConstOpacity(PIX_VEC_LIST *list, TILE *before_tile, int32_t opacity, char *colour,
                                       Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                                       uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                                       Boolean keep_inside);
    void compositePixelWithConstOpacity(PIX_VEC_LIST *list, TILE *before_tile, int32_t opacity, char *colour,
                                        Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                                        uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                                        Boolean keep_inside);
    void compositeChannelFromBuffer(PIX_VEC_LIST *list, int32_t channel, int32_t x, int32_t y, uint32_t opacity,
                                    const char *buffer, const BBOX &buffer_bbox, int32_t buffer_byte,
                                    int32_t buffer_step);

    // ---- Compositing regions, tiles and buffers
    // (tile_composite_sources.cpp).
    void replacePixels(const BBOX &region, char *colour, Boolean use_alpha, Boolean invert_alpha);
    void replacePixels(const BBOX &region, char *colour, int32_t opacity, Boolean use_alpha, Boolean invert_alpha);
    void replacePixels(const PIXEL &src_pixel);
    void replacePixels(TILE *source, const BBOX &region);
    void replaceColor(TILE *source, const BBOX &region);
    void _compositeTile(TILE *src_tile_ptr, const BBOX &roi_bbox);
    void compositePixels(const BBOX &region, TILE *mask_tile, Otype type, char *colour, int32_t opacity,
                         Boolean use_mask_tile, Boolean invert_mask, Boolean skip_blend_if, uint8_t blend_if_mode,
                         uint8_t blend_mode, uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                         Boolean keep_inside);
    void compositeTile(TILE *source, const BBOX &roi, const LONG_POINT offset, float opacity, Boolean premultiplied);
    // compositeTile in two halves: the checks, which report, and the
    // pixels, which touch only this tile's bytes within the pair and report
    // nothing, so that a worker thread may run them on tiles the calling
    // thread holds.
    Boolean canCompositeTile(const TILE *source) const;
    void compositeTilePixels(const TILE *source, const BBOX &roi, const LONG_POINT offset, float opacity,
                             Boolean premultiplied);
    void compositeTileWithSpotColor(TILE *source, const BBOX &roi, COLOR *colour);
    void copyBuffer(char *buffer, Otype buffer_type, TILE *mask_tile, const BBOX &box, int32_t opacity,
                    Boolean invert_mask, Boolean colour_only, int channel);
    void compositeBuffer(char *buffer, Otype buffer_type, TILE *mask_tile, const BBOX &box, int32_t opacity,
                         Boolean invert_mask, Boolean colour_only, int channel);
    void compositePixelBuffer(Otype buffer_type, const BBOX &region, const char *buffer);
    void modifyPixelsToBuffer(Otype buffer_type, const BBOX &buffer_bbox, char *buffer, const BBOX &region,
                              int32_t opacity, int32_t buffer_scale);
    // Combines the pixels of up to three stores into this tile through the
    // image-calculation routine of the tile's type; other_pixel is the
    // routine's "other" pixel (used by Extract), or null.  A calculation
    // missing a store, its parameters or its other pixel, first and second
    // stores not of the tile's type, or a mask store of one-byte pixels, is
    // refused (-3).
    void combinePixels(int32_t routine_index, void *params, const char *other_pixel, PIX_STORE *first,
                       PIX_STORE *second, PIX_STORE *third);

private:
    // The stored rectangle that a picture box covers, clipped to the tile.
    struct SPAN {
        int32_t first_row = 0;
        int32_t first_column = 0;
        int32_t rows = 0;
        int32_t columns = 0;
    };
    Boolean clipToTile(const BBOX &box, BBOX *clipped) const;
    SPAN spanOf(const BBOX &clipped) const;
    unsigned char *pixelAt(int32_t row, int32_t column) const
    {
        return data + ptrdiff_t(row) * row_step + ptrdiff_t(column) * pixel_step;
    }
    // Reports "Tile not editable" with the where-text and answers FALSE when
    // the tile may not be changed.
    Boolean checkEditable(const char *where) const;
    void loadRoutines(Otype src_type, Otype dst_type, int operation);
    // One pixel through the loaded pair: the run routine over a run of one
    // when there is one (its integer arithmetic rounds where the per-pixel
    // routine truncates an opaque result one level low), else the per-pixel
    // routine.
    void applyOne(const unsigned char *src, unsigned char *dst, int32_t value, const unsigned char *colour) const
    {
        if (block_routine)
            block_routine(src, dst, value, colour, 1, 1, 0, 0, 0, 0, 0, 0);
        else if (pixel_routine)
            pixel_routine(src, dst, value, colour);
    }

    // Cursor checks shared by attach, moveTo and detach.
    Boolean checkOwnCursor(const PIX_VEC *cursor, const char *where) const;
    Boolean checkPixelPosition(int32_t x, int32_t y, const char *where) const;
    Boolean checkRowPosition(int32_t start_x, int32_t start_y, int64_t row_width, const char *where) const;
    Boolean checkColumnPosition(int32_t start_x, int32_t start_y, int64_t column_height, const char *where) const;
    void placeCursor(PIX_VEC *cursor, int32_t x, int32_t y) const;

    // A source tile laid onto this one (copyFrom and copyOneChanFrom).
    struct TILE_PAIR_SPAN {
        SPAN span;
        unsigned char *dst = nullptr;
        const unsigned char *src = nullptr;
    };
    Boolean pairWithSource(const TILE &source, const LONG_POINT &offset, const BBOX *limit,
                           TILE_PAIR_SPAN *pair) const;
    // A caller buffer over buffer_bbox laid onto the region's part of the
    // tile: the stored span and the buffer's offset and row step in bytes.
    struct BUFFER_SPAN {
        SPAN span;
        ptrdiff_t offset = 0;
        ptrdiff_t row_step = 0;
    };
    Boolean layBuffer(const BBOX &buffer_bbox, const BBOX &region, int32_t buffer_pixel_bytes,
                      BUFFER_SPAN *lay) const;
    static Otype storedTypeOf(Otype type) { return (type >= 0 && type < OTYPE_COUNT) ? type : OTYPE_NONE; }
    int32_t samplingStep(const PIX_VEC_LIST *list) const;
    void setByteZero(const BBOX &region, uint8_t value);

    // Buffer transfers (tile_copy.cpp).
    void transferBuffer(Otype buffer_type, const BBOX &box, unsigned char *buffer, Boolean tile_to_buffer,
                        int operation, int32_t buffer_pixel_bytes, int32_t buffer_offset);
    void copyWholePixels(unsigned char *tile, unsigned char *buffer, Boolean tile_to_buffer, const BUFFER_SPAN &lay,
                         int32_t pixel_bytes);
    void readChannelRegion(char *buffer, const BBOX &buffer_bbox, const BBOX &region, int32_t tile_byte,
                           int32_t buffer_byte, int32_t buffer_step);
    void runListIntoVectors(PIX_VEC_LIST *list, int32_t x, int32_t y, int operation, int32_t step);

    // List walks (tile_composite.cpp).
    void walkList(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t value, const unsigned char *colour,
                  Boolean no_colour, int32_t first, int32_t last);
    void walkListBlendIf(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t value, unsigned char *colour,
                         Boolean colour_given, int32_t first, int32_t last, uint8_t blend_if_mode,
                         uint8_t blend_mode, uint8_t channel_flags, uint32_t blend_if_range);
    void compositeList(PIX_VEC_LIST *list, int32_t x, int32_t y, int slot, int32_t value, char *colour,
                       char *second_colour, Boolean no_colour, int32_t first, int32_t last, Boolean skip_blend_if,
                       uint8_t blend_if_mode, uint8_t blend_mode, uint8_t channel_flags, uint32_t blend_if_range);
    void loadBlendIf(Otype src_type);
    struct BUFFER_PLACE {
        int64_t row = 0;
        int64_t column = 0;
        int32_t count = 0;
        bool along_column = false;
    };
    BUFFER_PLACE placeInBuffer(const PIX_VEC *vec, const Proc_Data &pd, int32_t x, int32_t y,
                               const BBOX &buffer_bbox, int32_t divisor, int64_t columns, int64_t rows) const;
    void fastWriteVector(const Proc_Data &pd, int32_t src_bytes, Otype src_type, int32_t opacity,
                         Boolean use_alpha, int replace_mode);
    void paintWithConstOpacity(PIX_VEC_LIST *list, TILE *before_tile, int32_t opacity, char *colour,
                               Boolean for_form, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                               uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                               Boolean keep_inside, const char *where);
    void compositePaintOntoScratch(const Proc_Data &pd, int32_t n, unsigned char *scratch,
                                   const unsigned char *before, unsigned char *paint, int32_t channels,
                                   int32_t opacity, Boolean for_form, bool blend_if, unsigned char *colour,
                                   unsigned char *second_colour, uint8_t blend_if_mode, uint8_t blend_mode,
                                   uint8_t channel_flags, uint32_t blend_if_range);
    void blendScratchIntoTile(const Proc_Data &pd, int32_t n, const unsigned char *scratch, Boolean for_form,
                              Boolean keep_inside);

    // Regions, tiles and buffers (tile_composite_sources.cpp).
    void fillRegion(const BBOX &region, const unsigned char *source, int32_t value, const unsigned char *colour);
    void compositeSpotBytes(TILE *source, const BBOX &roi, const int32_t *colour_bytes, int32_t colour_count);
    // A caller buffer laid onto the tile for copyBuffer and compositeBuffer.
    struct BUFFER_RUN {
        const unsigned char *buffer;  // the buffer pixel of the span's first stored pixel
        ptrdiff_t row_step;
        int32_t buffer_bytes;
        SPAN span;
        TILE *mask_tile;
        Boolean invert_mask;
        int32_t opacity;
        Boolean colour_only;
    };
    void writeBuffer(unsigned char *buffer, Otype buffer_type, TILE *mask_tile, const BBOX &box, int32_t opacity,
                     Boolean invert_mask, Boolean colour_only, int channel, Boolean compositing, const char *where);
    void bufferRoutinePath(const BUFFER_RUN &run, Otype buffer_type, Boolean compositing, const char *where);
    void bufferDirectPath(const BUFFER_RUN &run, int channel, Boolean compositing);
    void combineLevel(int32_t level, int32_t store_count, PIX_STORE *const stores[3], TILE *held[3],
                      const BBOX &area, ImageCalcRoutine routine, void *params, const unsigned char *other);
    void combineOverlap(const BBOX &area, int32_t store_count, TILE *const held[3], ImageCalcRoutine routine,
                        void *params, const unsigned char *other);

    PIX_STORE *pix_store = nullptr;
    int32_t tile_row = 0;
    int32_t tile_column = 0;
    BBOX bbox;
    PAGE *page = nullptr;
    Boolean is_editable = FALSE;
    int32_t attach_count = 0;
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int32_t width = 0;
    int32_t height = 0;
    unsigned char *data = nullptr;
    unsigned char *last_pixel = nullptr;
    int32_t row_bytes = 0;
    int32_t bytes_per_pixel = 0;
    Otype pixel_type = 0;
    int32_t pixel_step = 0;
    int32_t row_step = 0;
    int32_t scale = 1;
    PixelRoutine pixel_routine = nullptr;
    BlockRoutine block_routine = nullptr;
    BlendIfRoutine blend_if_routine = nullptr;
    void *combine_routine = nullptr;
};
