// STORE_PICTURE: what a pixel store asks of the picture it belongs to.
// The picture lives above the pixel layer; it implements this interface,
// and a store keeps only this view of it.
//
// - `updateDisplay`: the picture brings its display up to date from the
//   pixels of one tile (after a tile is read in, or a step undone or redone).
// - `viewCopySourceStore`: the store a raster file bound to the picture
//   copies its missing pages from.
#pragma once

class PIX_STORE;
class TILE;

class STORE_PICTURE {
public:
    virtual void updateDisplay(TILE *tile) = 0;
    virtual void viewCopySourceStore(PIX_STORE **store_ptr) = 0;

protected:
    STORE_PICTURE() = default;
    ~STORE_PICTURE() = default;
};
