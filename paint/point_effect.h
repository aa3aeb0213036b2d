// POINT_EFFECT: the base of the effects that compute each output pixel
// from the same pixel of the source alone (brightness, contrast, negative,
// posterise, the colour corrections, the conversions to grey).  A concrete
// effect supplies its mapping twice: `_applyEffect` for a run of pixels
// held in pixel vectors (the vector road) and `_updatePixels` for a
// rectangle of raw pixels (the block road, where it also answers true to
// `canPerformOnBlock`).
//
// Stored body: the effect header (to byte 4), then
//   4  float   pointWeight   the one real parameter (the contrast amount)
//   8  int32   pointMode     the one integer parameter (the noise amount)
// A new effect stores 1.0 and 0; a shorter record is widened with zeros.
// A weight that is not a finite number is damage.
//
// The block road runs tile by tile over the previous level of the store,
// so the effect reads the picture as it was before the operation.  The
// calling thread fetches a group of tiles, the worker pool maps them (each
// tile into a buffer of its own), and the calling thread hands the buffers
// to the target in tile order: results are the same at every thread count.
// `_updatePixels` therefore runs on several threads at once and must keep
// its working state in locals; an effect that cannot answers false to
// `mapsTilesInParallel` and its tiles run in order on the calling thread.
#pragma once

#include <cstdint>
#include <vector>

#include "paint/effect.h"

class PIX_VEC;

constexpr int32_t POINT_EFFECT_LEVEL_TYPE = 304;
constexpr int32_t POINT_EFFECT_BODY_END = 12;
// The scratch space of one run of pixels in the effect's type.
constexpr int32_t POINT_EFFECT_WORK_BYTES = 1500;

// Errors of the vector road.
constexpr int32_t ERR_PIX_VEC_COLUMNS = -22600;   // "No implementation for pixel columns"
constexpr int32_t ERR_PIX_VEC_UNKNOWN = -22601;   // "Unknown Pix_Vec type"

namespace point_effect_offsets {
constexpr int32_t POINT_WEIGHT = 4;
constexpr int32_t POINT_MODE = 8;
} // namespace point_effect_offsets

class POINT_EFFECT : public EFFECT {
public:
    explicit POINT_EFFECT(const ImplConstr &args);
    ~POINT_EFFECT() override;

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    void loadPixelData(PIX_VEC_LIST *list) override;
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    // True when the stored parameters are equal; the concrete effects add
    // their own test.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Copies the parameters into another point effect.
    void _copyTo(EFFECT *other_effect_ptr) override;
    void _perform() override;

    // A run of `count` pixels: reads the source through the scan vector and
    // writes the results into the edit vector.
    virtual void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count);
    // A rectangle: `box` (stored pixels) gives the rows and columns; the
    // source advances by `src_row_bytes` a row, the destination is dense,
    // both in the bound store's pixel type.  Nothing in the base.
    virtual void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box);
    // Whether `_updatePixels` may run on several tiles at once.
    virtual Boolean mapsTilesInParallel() { return TRUE; }
    // Whether, when the effect writes only whole pixels of its own store,
    // the workers may write each tile's result straight into the store
    // instead of handing it to `_writePixels`; an effect that overrides
    // `_writePixels` answers false.
    virtual Boolean writesTilesStraight() { return TRUE; }
    // Whether `_updatePixels` writes every byte of every pixel of its box
    // and reads each pixel before writing it, so that it may map straight
    // from the source rows into the tile's rows, also when the two are one
    // page.  Such an effect is handed whole tiles without their earlier
    // bytes (nothing of them survives).  False in the base.
    virtual Boolean mapsInPlace() { return FALSE; }

    float viewPointWeight() const;
    void setPointWeight(float weight);
    int32_t viewPointMode() const;
    void setPointMode(int32_t mode);
    const BBOX &viewRegion() const { return region; }
    Otype viewPointType() const { return pointType; }

protected:
    // Run on the calling thread before the tiles of a block run are
    // mapped: an effect builds its tables here.
    virtual void prepareBlockRun() {}
    // The work buffer, grown when a run holds more pixels than it does,
    // so that every run is mapped whole.
    unsigned char *viewWorkBuffer(int32_t pixels, int32_t bytes_per_pixel);
    // Whether a record read from a file is sound; reports -4304 (under
    // `where`) and answers false otherwise.
    bool checkPointRecord(const char *where);

    BBOX region;
    Otype pointType = 0;

private:
    // The tiles of a region: its first tile's row and column, and how many
    // tiles each row of it holds.
    struct TILE_SPAN {
        int32_t first_row = 0, first_col = 0, cols = 1;
    };
    bool writesGroupsStraight();
    void mapTileGroup(const TILE_SPAN &span, int32_t first, int32_t n, int32_t *done, int32_t total);

    std::vector<unsigned char> workBuffer;
};
