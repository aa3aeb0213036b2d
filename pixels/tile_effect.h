// TILE_EFFECT: an effect as a pixel store applies it.  The effects live
// above the pixel layer; their base implements this interface.
//
// A store binds the effect (`initEffect`) and then takes one of two roads:
// - the block road (`canPerformOnBlock`): the effect computes whole
//   rectangles itself and writes them into the store (`applyToStore`);
// - the vector road: the effect turns the box into pixel runs tile by tile
//   (`beginRuns`, `setRunRegion`, `interpretRuns`, `endRuns`) and fills each
//   run's pixels from the tile as it was before the step (`setSourceTile`,
//   `loadPixelData`); the store composites the runs onto the tile.
// `endEffect` frees what `initEffect` made, also after a failure.
#pragma once

#include "foundation/bbox.h"
#include "foundation/types.h"

class PIX_STORE;
class PIX_VEC_LIST;
class TILE;

class TILE_EFFECT {
public:
    virtual void initEffect(PIX_STORE *store, Otype type) = 0;
    virtual void endEffect() = 0;
    virtual Boolean canPerformOnBlock() = 0;
    virtual void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) = 0;
    virtual void applyToStore(PIX_STORE *store) = 0;

    // The runs covering the box, made ready for interpreting.
    virtual void beginRuns(const BBOX &box) = 0;
    // Limits the next runs to a region (one tile's part of the box).
    virtual void setRunRegion(const BBOX &region) = 0;
    // Adds the next runs of the region to the list; complete once the
    // region has no more.
    virtual void interpretRuns(PIX_VEC_LIST *list, Boolean *complete) = 0;
    // Ends what beginRuns started; harmless when it did not start.
    virtual void endRuns() = 0;
    virtual void setSourceTile(TILE *tile) = 0;
    virtual void loadPixelData(PIX_VEC_LIST *list) = 0;

protected:
    TILE_EFFECT() = default;
    ~TILE_EFFECT() = default;
};
