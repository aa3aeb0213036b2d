// FOREIGN_TILE_SOURCE: an image file of another format as a pixel store
// reads it: its size and resolution, then its tiles in row-major order on
// the store's tile grid, in the store's pixel type.  The format readers
// live above the pixel layer and implement it.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class FOREIGN_TILE_SOURCE {
public:
    virtual void viewSize(uint32_t *w, uint32_t *h) const = 0;
    virtual void viewResolution(float *resolution) const = 0;
    virtual void setPixelType(Otype type) = 0;
    // Sets the tile size and answers the grid's columns and rows.
    virtual void setTileSize(uint32_t tileW, uint32_t tileH, int32_t *columns, int32_t *rows) = 0;
    virtual int32_t viewTileCount() const = 0;
    // Tile 1 into a buffer of the tile size; last tells whether it was the
    // final tile.
    virtual void viewFirst(char *tile, Boolean *last) = 0;
    // The next tile in row-major order.
    virtual void viewNext(char *tile, Boolean *last) = 0;

protected:
    FOREIGN_TILE_SOURCE() = default;
    ~FOREIGN_TILE_SOURCE() = default;
};
