// IMPORT_IMG_RASTER_FILE: a pixel buffer in memory (rows of width x
// channels bytes, not owned) presented as a foreign file, for the
// automation object's image import.  Three channels fill the first three
// bytes of each four-byte pixel, four are copied as they are; with the
// reverse flag every pixel's four bytes are then reversed (blue, green,
// red, alpha becomes alpha, red, green, blue); opacity is always 255.
#pragma once

#include <cstdint>

#include "formats/foreign_raster_file.h"

// A channel count other than 3 or 4.
constexpr int32_t ERR_IMPORT_CHANNELS = -6802;  // "Invalid channel counts."

class IMPORT_IMG_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    IMPORT_IMG_RASTER_FILE(const uint8_t *pixels, int32_t channels, uint32_t w, uint32_t h, Boolean reverse_bytes);
    // Forgets the buffer without freeing it.
    ~IMPORT_IMG_RASTER_FILE() override = default;

    // The size is the constructor's: nothing to open or close.
    void open(Boolean *) override {}
    void close() override {}
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;

private:
    const uint8_t *buffer;
    Boolean reverseBytes;
};
