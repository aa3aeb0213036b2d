// AREA_EFFECT: the base of the effects that compute each output pixel from
// a window of source pixels around it (the convolutions, the neighbourhood
// filters, the twirl).  It keeps the window (width x height with a hotspot,
// the window pixel that lies on the output pixel), the area box an
// application covers, and the tile walk over that box; and it supplies the
// neighbourhood itself: a box of source pixels of the store's previous
// level, in the effect's pixel type, with the store's edge pixels repeated
// wherever the box reaches beyond the store.
//
// Stored body: the effect word only (persistent level type 285, 4 bytes,
// no references); the window is rebuilt by the subclasses from their own
// settings.
//
// The block road's tile walk (`walkAreaTiles`, or `walkAreaBoxes` over
// boxes of the caller's choosing) keeps every store access on the calling
// thread.  When the results replace whole pixels of the bound store in its
// own type at full scale (a store effect at full opacity), the calling
// thread only holds each box's tiles (the previous level's under its
// neighbourhood, the current level's under its output, those wholly inside
// the output handed out without their earlier bytes unless a step may
// write nothing) and the worker pool
// copies the neighbourhood out, computes and copies the result in, box
// after box through the band pipeline; otherwise each box's neighbourhood
// is read and its result written on the calling thread, the computation
// alone on the pool.  Every box reads only the previous level and writes
// only its own output, so every thread count gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "paint/effect.h"

constexpr int32_t AREA_EFFECT_LEVEL_TYPE = 285;
constexpr int32_t AREA_EFFECT_BODY_END = 4;
constexpr int32_t ERR_UNKNOWN_PIX_VEC = -12003;

class PIX_VEC_LIST;

class AREA_EFFECT : public EFFECT {
public:
    explicit AREA_EFFECT(const ImplConstr &args);
    ~AREA_EFFECT() override;

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    // The window's reach: max(hotspot x + 1, width - hotspot x - 1,
    // hotspot y + 1, height - hotspot y - 1).
    void viewMargin(int16_t *margin_ptr) override;
    // Takes the area box: clipped to the store, in stored pixels.
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    // Any two area effects are alike here; the subclasses compare their
    // own settings.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Copies the window into another area effect.
    void _copyTo(EFFECT *other_effect_ptr) override;

    void setPixelMatrix(const LONG_POINT &hotspot, int32_t width, int32_t height);
    const LONG_POINT &viewHotspot() const { return hotspot; }
    int32_t viewWindowWidth() const { return windowWidth; }
    int32_t viewWindowHeight() const { return windowHeight; }
    int32_t viewWindowCount() const { return windowCount; }
    const BBOX &viewAreaBox() const { return areaBox; }
    int16_t viewTileRowsCovered() const { return tileRowsCovered; }
    int16_t viewTileColsCovered() const { return tileColsCovered; }

protected:
    // The store's box in stored pixels.
    BBOX storedStoreBox() const;
    // A box of stored pixels in full-resolution pixels.
    BBOX fullResolutionBox(const BBOX &stored) const;
    // The box of source pixels the windows of the output box read.
    BBOX extendedBoxOf(const BBOX &out) const;
    // Fills `buffer` (the extended box's pixels of the effect's type, row
    // after row) from the store's previous level, repeating the store's
    // first and last rows and columns beyond its edges.  False, with the
    // buffer untouched, when the box misses the store.
    bool fillExtended(const BBOX &extended, unsigned char *buffer);

    // One tile of the block road: the extended pixels (row length
    // `ext_row_bytes`) and the output box; the output buffer is dense.
    // Answers whether it wrote the output.
    using TILE_STEP = std::function<bool(unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                         const BBOX &out_box)>;
    // Walks the area box in tiles from its top-left; each step's output
    // goes to `_writePixels` (level -2) in tile order.  `parallel` lets
    // the steps run on the worker pool; with more than one thread the
    // boxes are then runs of up to POOL_RUN_TILES tiles down a tile
    // column (a step may get such a box, or each tile of it in turn).
    void walkAreaTiles(bool parallel, const TILE_STEP &step, const char *where);
    static constexpr int32_t POOL_RUN_TILES = 4;
    // Boxes whose tiles the calling thread holds ahead, per computing
    // thread, when the pool walks small boxes (see walkBoxesOnPool).
    static constexpr int32_t HELD_BOXES_PER_THREAD = 4;
    // The same over a list of output boxes (stored pixels, inside the
    // area box, none overlapping another), written in list order.
    void walkAreaBoxes(const std::vector<BBOX> &boxes, bool parallel, const TILE_STEP &step, const char *where);
    // Set by a subclass whose steps may answer that they wrote nothing:
    // its output pages are then edited (their bytes kept), so that such a
    // box keeps the current level's pixels; otherwise the pages wholly
    // inside a box are handed out without their earlier bytes.
    Boolean stepsMayWriteNothing = FALSE;

    // One pixel of the vector road: the window's top-left in the
    // neighbourhood of its run (rows `ext_row_bytes` apart), the pixel's
    // stored place; writes `bytesPerPixel` bytes of the effect's type.
    using RUN_PIXEL = std::function<void(const unsigned char *window, int32_t ext_row_bytes, unsigned char *out)>;
    // The vector road: every single pixel, row and column of the list gets
    // its neighbourhood and each pixel its result.  Without
    // `kernelOption2` a pixel whose window reaches beyond the store keeps
    // its source value.  A kind the road does not know stops the walk
    // with -12003 "Unknown pix_vec type" under `where`.
    void walkRuns(PIX_VEC_LIST *list, const RUN_PIXEL &pixel, const char *where);

    LONG_POINT hotspot;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t windowCount = 0;
    BBOX areaBox;
    // The tile walk.
    BBOX tileBox;
    BBOX extendedTileBox;
    int32_t walkTop = 0;
    int32_t walkLeft = 0;
    int16_t tileRowsCovered = 0;
    int16_t tileColsCovered = 0;
    int16_t extendedRowBytes = 0;
    int16_t tileRowBytes = 0;
    std::vector<unsigned char> wholeTileBuffer;

private:
    // Whether the boxes may go through the band pipeline with the copies
    // on the pool (see the head of this file).
    bool boxesOnPool(const std::vector<BBOX> &boxes);
    void walkBoxesOnPool(const std::vector<BBOX> &boxes, const TILE_STEP &step);
    void walkBoxesInGroups(const std::vector<BBOX> &boxes, bool parallel, const TILE_STEP &step, const char *where);
};

// Straight colours for every pixel of a buffer whose alpha is neither 0
// nor 255: c becomes trunc(c x (255 / a) + 0.5), the factor in single
// precision.  Alpha first, `bpp` bytes a pixel.
void straightenPixels(unsigned char *pixels, size_t count, int32_t bpp);
// Colours multiplied by alpha again for every pixel whose alpha is not
// 255: min(a, trunc(c x a x (1/255) + 0.5)); alpha 0 gives all zero.
void premultiplyPixels(unsigned char *pixels, size_t count, int32_t bpp);

// A new effect of class FX with the settings of `self` (its `_copyTo`);
// out of memory reports 1 under `where` and leaves the out-pointer alone.
template <class FX>
void duplicateInto(EFFECT *self, EFFECT **dup_effect_ptr_ptr, const char *where)
{
    CALL_GUARD guard;
    auto *copy = new (std::nothrow) FX(FX::newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    self->_copyTo(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    *dup_effect_ptr_ptr = copy;
}

// The one factor by which a rescale of (x, y) scales a window's size:
// their geometric mean, so that a uniform scale passes unchanged.
float windowScaleFactor(float x_factor, float y_factor);
