// NEIGHBOR_EFFECT: the base of the effects whose output pixel is a function
// of a square window of source pixels that is not a weighted sum (average,
// median, minimum, maximum, ...).  It owns both drivers; a subclass
// supplies only the per-pixel arithmetic:
// - the block road (`_perform`) walks the area tile by tile over a tile's
//   neighbourhood, down each output column: `_startColumn` for a fresh
//   window, `_advanceWindow` for each row the window moves down (or, with
//   `blockAtOnce`, `_applyToBlock` for the whole tile).  Before each call
//   the output pixel already holds the source pixel, so a subclass that
//   writes nothing leaves it unchanged.
// - the vector road (`loadPixelData`) fills `window` (column after column,
//   each column top to bottom, each pixel's values alpha first) for every
//   pixel of a run and asks `_computePixel` for `pixelOut`.
// With `overlayMode` (on for a new effect) both roads work on straight
// colours; the block road multiplies its results by alpha again, an alpha
// of 0 giving all zero.
//
// Stored body (8 bytes, no references): the effect word, then
//   4  int32  windowSize  side of the window in full-resolution pixels
// A window size outside 0 to NEIGHBOR_WINDOW_LIMIT is damage.  With
// `scaleWindow` (the default) the side on a reduced store is
// trunc(windowSize / scale + 0.5), at least 2.
#pragma once

#include <cstdint>
#include <vector>

#include "transforms/area_effect.h"

constexpr int32_t NEIGHBOR_EFFECT_LEVEL_TYPE = 102;
constexpr int32_t NEIGHBOR_EFFECT_BODY_END = 8;
constexpr int32_t NEIGHBOR_WINDOW_SIZE = 4;
constexpr int32_t NEIGHBOR_WINDOW_LIMIT = 1023;

class NEIGHBOR_EFFECT : public AREA_EFFECT {
public:
    explicit NEIGHBOR_EFFECT(const ImplConstr &args);
    ~NEIGHBOR_EFFECT() override;

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    void loadPixelData(PIX_VEC_LIST *list) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return FALSE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    int32_t viewWindowSize() const;
    void setWindowSize(int32_t size);

protected:
    // Vector road: `pixelOut` from `window`.
    virtual void _computePixel() {}
    // Block road: the window moved down one row; `entering_row` is the
    // leftmost pixel of its new bottom row.
    virtual void _advanceWindow(const unsigned char *entering_row, unsigned char *out_pixel);
    // Block road: a fresh window whose top-left pixel is `column_top`.
    virtual void _startColumn(const unsigned char *column_top, unsigned char *out_pixel);
    // Block road with `blockAtOnce`: the whole output box of a tile; the
    // neighbourhood's rows are (output width + window width - 1) pixels
    // long.
    virtual void _applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box);
    // Whether a record read from a file is sound; reports -4304 under
    // `where` otherwise.
    bool checkNeighborRecord(const char *where);

    std::vector<int32_t> pixelOut;
    std::vector<int32_t> window;
    std::vector<int32_t> enteringColumn;
    int32_t hotspotOffset = 0;
    int32_t bandBytes = 0;
    // Row length of the neighbourhood and of the output of the tile
    // being walked on this thread, set before each tile's calls.
    static thread_local int32_t extendedStepBytes;
    static thread_local int32_t outputRowBytes;
    Boolean scaleWindow = TRUE;
    Boolean blockAtOnce = FALSE;
    // Whether the subclass's calls read and write only their arguments and
    // the row lengths (no running state in the effect), so that tiles may
    // be computed on several threads at once.
    Boolean separateTiles = FALSE;

private:
    bool walkTile(unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box);
    void gatherWindow(const unsigned char *top_left, int32_t ext_row_bytes);
};
