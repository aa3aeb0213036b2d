// SOURCE_RASTER: a pixel store as the source of an operation's values.
//
// The store is placed on the picture so that the top-left corner of its
// valid box (its whole box when the valid box was never set) lies at the
// offset: picture pixel (x, y) takes store pixel (x - offset x + vx,
// y - offset y + vy).  Runs outside the store keep what they held.  The
// store is read tile by tile in the version the tile kind names (0
// unmodified, 1 previous level, 2 current, 3 marked level, 4 built level).
//
// Loading a tile into the runs takes two passes when the converting-load
// flag is set: the colour pass converts the tile's colours into the runs,
// weighted by the coverage the runs carry in their alpha bytes, and the
// alpha pass multiplies that coverage by the tile's alpha.  An operation
// that has already filled the colours sets the colour-pass skip flag for
// one render.  With the converting-load flag clear the kernels' plain copy
// routine of the pair replaces the run pixels.
//
// With the point-sample flag set the whole list takes one pixel, read from
// the previous level at the centre of the list's box; the centre moves on
// every second call (the sample step of 1.0 against the threshold 1.001).
//
// TILED_SOURCE_RASTER repeats the store's whole box without gaps over the
// plane, negative coordinates included; each repetition is loaded only
// within the store's box, so that the padding of edge tiles never shows.
// A store with an empty box loads nothing.
//
// Both are working objects: never stored, and the store is not theirs
// (they open and close it around a load, nothing more).
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "pixels/source.h"

class PIX_STORE;
class TILE;

constexpr int32_t ERR_UNKNOWN_TILE_TYPE = -7501; // "unknow tile type"

// Which version of each tile a raster source reads.
constexpr uint8_t SOURCE_TILE_UNMODIFIED = 0;
constexpr uint8_t SOURCE_TILE_PREVIOUS = 1;
constexpr uint8_t SOURCE_TILE_CURRENT = 2;
constexpr uint8_t SOURCE_TILE_MARKED = 3;
constexpr uint8_t SOURCE_TILE_BUILT = 4;

class SOURCE_RASTER : public SOURCE {
public:
    SOURCE_RASTER();
    ~SOURCE_RASTER() override;

    int32_t sourceType() override { return SOURCE_TYPE_RASTER; }
    void loadPixelData(PIX_VEC_LIST *list) override;
    // Cuts the box to the store's valid box (or whole box) placed at the
    // offset; with no store or an empty placed box the box stays.  The
    // picture's renderer cuts its area with it, so that no run is laid
    // where the store has no pixels.
    virtual void limitBBox(BBOX &box);
    // The tile-by-tile load.
    virtual void _loadPixelData(PIX_VEC_LIST *list);
    // The source weighted by each run's coverage and composited plainly
    // OVER the tile, which is held for editing: the bytes that loading the
    // runs and then compositing them onto the tile would give, without
    // going through the runs' own bytes (left as they are).  Only for an
    // RGBA store, RGBA runs and an RGBA tile at full size, every run within
    // the placed store and no store tile sharing the tile's bytes; anything
    // else answers FALSE having done nothing.  TRUE also when an error
    // stopped it (the error stays pending).
    Boolean compositeOverTile(PIX_VEC_LIST *list, TILE *tile);
    // While holding, the store tiles that road fetched stay fetched (and the
    // store open) from one call to the next, so that the chunks of runs of
    // one stroke do not fetch the same tiles again; they are given back when
    // the store, the tile kind or the road changes, when more would be held
    // than one call may use, and when holding ends.  Only for a caller that
    // leaves the store's levels alone until it ends the holding.
    void holdTiles(Boolean hold);
    Boolean isHoldingTiles() const { return holding; }

    // Another store gives back the tiles held from the one before.
    void setPixStore(PIX_STORE *store);
    PIX_STORE *viewPixStore() const { return pixStore; }

    // Set directly by the operations that use the source.
    LONG_POINT offset;
    Boolean pointSample = FALSE;
    Boolean skipColourPass = FALSE;
    float sampleStep = 1.0f;
    float sampleCounter = 1.001f;
    LONG_POINT samplePoint;
    uint8_t tileKind = SOURCE_TILE_UNMODIFIED;

protected:
    // The tile of the chosen kind; -7501 with the where-text for a kind
    // outside 0..4.
    void fetchTile(int32_t row, int32_t column, TILE **tile, const char *where);
    // The valid box, or the whole box when the valid box is all zero.
    BBOX placedStoreBox() const;

private:
    void loadSampledPixel(PIX_VEC_LIST *list);
    Boolean compositeStraight(PIX_VEC_LIST *list, TILE *tile);
    // The held tiles back to their store, which is closed.
    void releaseHeldTiles();

    static constexpr int32_t MOST_HELD_TILES = 16;
    struct HELD_TILE {
        int32_t row = 0;
        int32_t column = 0;
        TILE *tile = nullptr;
    };

    PIX_STORE *pixStore = nullptr;
    Boolean holding = FALSE;
    // The store the held tiles came from (open while any is held), and
    // their kind.
    PIX_STORE *heldStore = nullptr;
    uint8_t heldKind = SOURCE_TILE_UNMODIFIED;
    HELD_TILE heldTiles[MOST_HELD_TILES];
    int32_t heldCount = 0;
};

class TILED_SOURCE_RASTER : public SOURCE_RASTER {
public:
    TILED_SOURCE_RASTER();
    ~TILED_SOURCE_RASTER() override;

    int32_t sourceType() override { return SOURCE_TYPE_TILED_RASTER; }
    void _loadPixelData(PIX_VEC_LIST *list) override;
};
