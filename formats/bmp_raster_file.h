// BMP_RASTER_FILE: Windows and OS/2 bitmaps.
//
// Reads 1-, 4-, 8- and 24-bit bitmaps, uncompressed or run-length encoded
// (RLE8, RLE4), stored bottom row first or, with a negative height, top row
// first, into tiles of pixel type 1 (or 12).  A band of tile-height rows
// across the whole width is read and converted once, at the first tile of
// each tile row, and the other tiles of that row are copied from it; a
// run-length encoded bitmap is decoded whole on its first band, since its
// rows can only be found in order.
//
// Refused: other bit counts (16, 32) and compressions, sizes past the
// reader's pixel limit, pixel data that lies outside the file, a pixel
// index beyond the colour map the file holds, and a run-length bitmap
// larger than its stream could fill (checkCodedSize: beyond an allowance,
// 1024 pixels a byte of the stream), so that a few bytes never make the
// reader allocate and walk a huge image of index 0.
//
// Writes 24-bit bitmaps from colour pictures (types 1 and 12) and 8-bit
// grey-palette bitmaps from grey pictures (type 13), uncompressed, bottom
// row first, rows padded to four bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/foreign_raster_file.h"

// A store of a pixel type the writer has no layout for.
constexpr int32_t ERR_BMP_UNKNOWN_PIXEL_TYPE = -5801;

// The 14-byte file header and the 40-byte Windows information header.
constexpr uint32_t BMP_HEADER_BYTES = 54;
// The header and a grey map of 256 four-byte entries.
constexpr uint32_t BMP_GREY_DATA_OFFSET = 1078;

class BMP_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit BMP_RASTER_FILE(const TY_PATH *path);
    ~BMP_RASTER_FILE() override;

    // The header check; the file's size, kind and colour map.
    void validate(Boolean *valid) override;
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;
    // Writes the whole file from the store.
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;
    void convert(PIX_STORE *store, Boolean bottom_up) override;

    int32_t viewBitCount() const { return bitCount; }
    Boolean isCompressed() const { return compressed; }
    Boolean isTopDown() const { return topDown; }

    // The row stride of a bitmap: bits × width rounded up to whole bytes,
    // then to a multiple of four.
    static uint64_t strideOf(uint64_t bits, uint64_t width) { return ((bits * width + 7) / 8 + 3) / 4 * 4; }

private:
    // Reads and converts the band of `rows` image rows from `top` down.
    void viewRowOfTiles(uint32_t top, uint32_t rows);
    void readPixelRow(uint32_t image_row, char *out);
    void readColorMappedRow(uint32_t image_row, char *out);
    // The index of pixel x of a row of 1, 4 or 8 bits.
    static uint8_t indexAt(const uint8_t *row, uint32_t x, int32_t bits);
    // A row of indices of that many bits into pixels of the pixel type.
    void convertIndices(const uint8_t *row, int32_t bits, char *out);
    // Decodes a run-length encoded bitmap into `indices` (one byte a pixel,
    // top row first).
    void decodeRunLengths();
    // The header fields; FALSE (and the flag unset) for a file that is not
    // a bitmap this reader reads.
    Boolean readHeader();
    Boolean readColorMap(uint32_t header_size, Boolean core);

    std::vector<char> band;
    std::vector<uint8_t> rowBuffer;
    // Decoded indices of a run-length encoded bitmap.
    std::vector<uint8_t> indices;
    Boolean compressed = FALSE;
    Boolean coreHeader = FALSE;
    Boolean topDown = FALSE;
    int32_t bitCount = 0;
    // 1 RLE8, 2 RLE4, 0 none.
    uint32_t compression = 0;
    uint32_t colorCount = 0;
    uint32_t stride = 0;
    // The image row whose band `band` holds, or -1.
    int64_t bandTop = -1;
};
