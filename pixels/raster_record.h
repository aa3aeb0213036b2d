// The stored geometry shared by the raster file kept in a persistent object
// file and the native raster file: 56 little-endian bytes at a base offset
// (4 in the raster file's record, 20 in the native raster header).
//
//   +0  row_bytes        width x bytes per pixel
//   +4  height
//   +8  tiles_across
//   +12 tiles_down
//   +16 tile_row_bytes   tile width x bytes per pixel
//   +20 tile_height
//   +24 pix_type
//   +28 resolution       float
//   +32 resolution_2     float, the same value again
//   +36 effective_bbox   top, left, right, bottom
//   +52 scale_factor
//
// Page n of such a store is tile n: row n div tiles_across, column n mod
// tiles_across, tile_row_bytes x tile_height bytes, pixels row by row.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "foundation/bbox.h"

constexpr int32_t RASTER_RECORD_BYTES = 56;
// The largest page a stored geometry may ask for; more is damage.
constexpr int64_t RASTER_MAX_PAGE_BYTES = 64 * 1024 * 1024;

struct RASTER_RECORD {
    int32_t rowBytes = 0;
    int32_t height = 0;
    int32_t tilesAcross = 0;
    int32_t tilesDown = 0;
    int32_t tileRowBytes = 0;
    int32_t tileHeight = 0;
    Otype pixType = 0;
    float resolution = 0.0f;
    float resolution2 = 0.0f;
    BBOX effectiveBBox;
    int32_t scaleFactor = 1;

    void read(const unsigned char *bytes, int32_t base);
    void write(unsigned char *bytes, int32_t base) const;

    // Bytes per pixel of the pixel type, 0 for a type that is not one.
    int32_t bytesPerPixel() const;
    int32_t pageSize() const { return tileRowBytes * tileHeight; }
    int32_t pageCount() const { return tilesAcross * tilesDown; }
    // Whether the geometry can be a store's: a pixel type, whole pixels in
    // a row and a tile row, positive sizes, a scale of at least 1, the tile
    // counts that cover the store, and a page of at most
    // RASTER_MAX_PAGE_BYTES.
    Boolean isSound() const;
};

// The native raster file's 100-byte header: the magic "TYRASTERFILE" with
// no terminator, 4 zero bytes, the version 1 at 16, the record at 20, the
// store flag at 76, the opacity flag at 77, zeros to the end.  The opacity
// flag is 1 when the packed sub-files of a picture file keep every pixel
// whole, its opacity included; at 0 they keep only the colour bytes and
// the opacity reads back as 255.
constexpr int32_t NATIVE_RASTER_HEADER_BYTES = 100;
constexpr int32_t NATIVE_RASTER_RECORD_BASE = 20;
constexpr int32_t NATIVE_RASTER_STORE_FLAG = 76;
constexpr int32_t NATIVE_RASTER_OPACITY_FLAG = 77;
constexpr int32_t NATIVE_RASTER_VERSION = 1;
extern const char NATIVE_RASTER_MAGIC[12];

// Codes of the native raster file.
constexpr int32_t ERR_RASTER_NOT_OPEN = -1700;       // "The File is not open"
constexpr int32_t ERR_RASTER_OPEN = -1701;           // "The File is open"
constexpr int32_t ERR_RASTER_NOT_ACQUIRED = -1702;   // "The File is not acqauired"
constexpr int32_t ERR_RASTER_DAMAGED = -1703;        // a header whose geometry cannot be
constexpr int32_t ERR_RASTER_SOFT_ACQUIRED = -1704;  // "Thre File is soft acquired"
constexpr int32_t ERR_RASTER_NOT_RASTER = -1705;     // "This is not a Raster File"
constexpr int32_t ERR_RASTER_VERSION = -1706;        // "Improper raster file version"

void writeNativeRasterHeader(unsigned char *header, const RASTER_RECORD &record, Boolean store_flag);
// 0 for a header the store can open, else the code that refuses it: the
// magic, then the version, then the geometry.
int32_t checkNativeRasterHeader(const unsigned char *header);
