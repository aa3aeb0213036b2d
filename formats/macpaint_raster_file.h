// MACPAINT_RASTER_FILE: MacPaint documents, a 512-byte header (not
// interpreted) and PackBits data that expands to 720 rows of 72 bytes:
// 576 pixels a row, most significant bit first, a set bit black.
//
// The whole bitmap is expanded when the file is opened and delivered as
// grey tiles (file kind 9, 0 is white).  Data that ends before the 720 rows
// are complete is refused; bytes after them (padding that many writers
// add) are ignored.  There is no writer: `create` is the base class's.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/foreign_raster_file.h"
#include "formats/packbits.h"

constexpr uint32_t MACPAINT_WIDTH = 576;
constexpr uint32_t MACPAINT_HEIGHT = 720;
constexpr uint32_t MACPAINT_HEADER_BYTES = 512;
constexpr uint32_t MACPAINT_ROW_BYTES = MACPAINT_WIDTH / 8;
constexpr uint32_t MACPAINT_BITMAP_BYTES = MACPAINT_ROW_BYTES * MACPAINT_HEIGHT;

class MACPAINT_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit MACPAINT_RASTER_FILE(const TY_PATH *path);
    ~MACPAINT_RASTER_FILE() override;

    // Expands the bitmap: the file is valid when its data fill the rows.
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void validate(Boolean *valid) override;
    void viewTile(char *tile) override;

private:
    // Reads and expands the compressed data after the header.
    Boolean expandBitmap(Boolean feedBack);

    std::vector<uint8_t> bitmap;
    PACKBITS packbits;
};
