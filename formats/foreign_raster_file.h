// FOREIGN_RASTER_FILE: an image file of another format, read as square
// tiles in one of the system's pixel types.
//
// So far the tile geometry and the tile sequence that the pixel stores
// read, and what a picture made from the file asks of it (validation, the
// file's pixel kind as its colour mode, the regions made from the file's
// paths, closing); the format readers derive from it and supply `viewTile`
// and their own validation.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "picture/picture/foreign_picture_source.h"

constexpr int32_t ERR_FOREIGN_INVALID_TILE = -3703;  // "Attempt to view invalid tile"
constexpr int32_t ERR_FOREIGN_END_OF_FILE = -3704;   // "End of raster file reached"

class FOREIGN_RASTER_FILE : public FOREIGN_PICTURE_SOURCE {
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

    // The base knows a file only by its size: one with both sides set is
    // valid, of pixel kind 1.  Readers check their own format.
    void validate(Boolean *valid) override;
    // The file pixel kind is the colour mode a picture reads.
    uint32_t viewColorModeCode() const override { return fileKind; }
    // The base holds no disk file open; readers that open one close it.
    void close() override {}
    Boolean isDiskFileOpen() const override { return FALSE; }
    // Hands over the regions made from the file's paths, with their names.
    void takeRegions(std::vector<FOREIGN_REGION> *regions) override;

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
    // The layout of one pixel in the file (1 to 10).
    uint32_t fileKind = 4;
    // Regions made from the paths found in the file, each with its path's
    // name, in the file's order.
    std::vector<FOREIGN_REGION> pathRegions;
    // 1-based number of the tile that the next viewTile reads; 0 before a
    // tile sequence has started.
    int32_t currentTile = 0;
};
