// Scitex files: continuous-tone (SCITEX_CT_RASTER_FILE, ".SCT") and
// line-work (SCITEX_LW_RASTER_FILE, ".SCW").
//
// A CT file has two 1024-byte header blocks: the name and "CT" at 80, then
// the units, the separation count (1 grey, 3 RGB), the channel mask, the
// size in inches and in pixels as text, and the flags byte (bit 0 rows
// stored bottom to top, bit 1 right to left).  The pixels follow at 2048,
// each row as one run per separation of the width rounded up to even.
// 4-separation (CMYK) files are refused with a clear reason.  Written from
// grey, RGB and CMYK stores, top row first, left to right.
//
// A line-work file is recognised by its "LW" and refused with a clear
// reason: its run-length rows are not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/foreign_raster_file.h"

constexpr int32_t ERR_SCITEX_SEPARATIONS = -5801;  // "Unsupported number of separations"
// A line-work file, or a 4-separation CT file.
constexpr int32_t ERR_SCITEX_NOT_READ = -5803;

constexpr uint32_t SCITEX_DATA_OFFSET = 2048;

class SCITEX_CT_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit SCITEX_CT_RASTER_FILE(const TY_PATH *path);
    ~SCITEX_CT_RASTER_FILE() override;

    void validate(Boolean *valid) override;
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;
    void convert(PIX_STORE *store, Boolean bottom_up) override;

    Boolean isBottomUp() const { return bottomUp; }
    Boolean isMirrored() const { return mirrored; }
    uint32_t viewPaddedWidth() const { return paddedWidth; }
    uint32_t viewChannelMask() const { return channelMask; }

    // A length in pixels as the header's 14-character inch field: the
    // inches (pixels / 72) as "+.DDDDDDDDE+XX", eight digits after the point.
    static std::string inchField(uint32_t pixels);

private:
    Boolean readHeader();
    // Reads the image rows [top, top + rows) into the band, each row as
    // the file holds it.
    void viewRowOfTiles(uint32_t top, uint32_t rows);
    Boolean bottomUp = FALSE;
    Boolean mirrored = FALSE;
    uint32_t paddedWidth = 0;
    uint32_t channelMask = 0;
    uint32_t separations = 0;
    std::vector<uint8_t> band;
    int64_t bandTop = -1;
};

class SCITEX_LW_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit SCITEX_LW_RASTER_FILE(const TY_PATH *path);
    ~SCITEX_LW_RASTER_FILE() override;

    // Whether the file carries the "LW" mark; nothing more is read.
    Boolean isLineWork();
    // Never valid: a line-work file is refused with ERR_SCITEX_NOT_READ,
    // any other file is simply not of the format.
    void validate(Boolean *valid) override;
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
};
