// FOREIGN_RASTER_FILE: an image file of another format, read as square
// tiles in one of the system's pixel types.
//
// Only the tile geometry and the tile sequence that the pixel stores read
// exist so far; the format readers derive from it and supply `viewTile`.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "pixels/foreign_tile_source.h"

constexpr int32_t ERR_FOREIGN_INVALID_TILE = -3703;  // "Attempt to view invalid tile"
constexpr int32_t ERR_FOREIGN_END_OF_FILE = -3704;   // "End of raster file reached"

class FOREIGN_RASTER_FILE : public FOREIGN_TILE_SOURCE {
public:
    FOREIGN_RASTER_FILE();
    virtual ~FOREIGN_RASTER_FILE();
    FOREIGN_RASTER_FILE(const FOREIGN_RASTER_FILE &) = delete;
    FOREIGN_RASTER_FILE &operator=(const FOREIGN_RASTER_FILE &) = delete;

    // Tile 1 into a buffer of the tile size; last tells whether it was the
    // final tile.
    void viewFirst(char *tile, Boolean *last) override;
    // The next tile in row-major order.
    void viewNext(char *tile, Boolean *last) override;
    // Reads tile `currentTile` into the buffer.
    virtual void viewTile(char *tile);

    void viewSize(uint32_t *w, uint32_t *h) const override { *w = width; *h = height; }
    // Sets the tile size and answers ceil(width / tile width) columns and
    // ceil(height / tile height) rows.
    void setTileSize(uint32_t tileW, uint32_t tileH, int32_t *columns, int32_t *rows) override;
    void setPixelType(Otype type) override;
    int32_t viewTileCount() const override { return tileCount; }
    void viewResolution(float *resolution) const override { *resolution = xResolution; }

protected:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    Otype pixelType = 0;
    uint32_t pixelBytes = 0;
    int32_t tileColumns = 0;
    int32_t tileRows = 0;
    int32_t padX = 0;
    int32_t padY = 0;
    int32_t tileCount = 0;
    int32_t rowBytes = 0;
    int32_t tileRowBytes = 0;
    float xResolution = 72.0f;
    float yResolution = 72.0f;
    // 1-based number of the tile that the next viewTile reads; 0 before a
    // tile sequence has started.
    int32_t currentTile = 0;
};
