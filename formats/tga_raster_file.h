// TGA_RASTER_FILE: uncompressed Targa files.
//
// Reads true-colour (image type 2) files of 1, 2, 3 or 4 bytes a pixel (2
// bytes: 5 bits a colour, at a depth of 15 or 16; a 4-byte pixel is read
// as its blue, green and red) and grey (type 3) files of one byte a pixel,
// stored bottom row first unless bit 5 of the descriptor byte is set.  The
// pixels follow the 18-byte header, the image's identification field and
// any colour map the header announces.  Colour-mapped and run-length
// files (types 1, 9, 10, 11) and grey files of other depths (16-bit grey
// with alpha) are refused with message 4044.
//
// Writes type 2 files of 16, 24 or 32 bits (type 3 for 8-bit grey),
// bottom row first, from the options' Targa settings (or the save
// request's Targa dialog).
#pragma once

#include <cstdint>

#include "formats/foreign_raster_file.h"

constexpr uint32_t TGA_HEADER_BYTES = 18;

class TGA_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit TGA_RASTER_FILE(const TY_PATH *path);
    ~TGA_RASTER_FILE() override;

    void validate(Boolean *valid) override;
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    // The first row of the current tile, counted in the file's row order.
    void viewTileRowOffset(uint32_t *offset) override;
    void advanceRowOffset(uint32_t *offset) override;
    // Writes the whole file from the store.
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;

    Boolean isBottomUp() const { return bottomUp; }

private:
    Boolean readHeader(Boolean feedBack);
    Boolean bottomUp = FALSE;
};
