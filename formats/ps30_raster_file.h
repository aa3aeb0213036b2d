// PS30_RASTER_FILE: Photoshop 3.0 files ("8BPS", version 1), read as their
// composite image (not the layers) and written as raw planes.
//
// Read: raw or PackBits, 8 bits per channel in grey, indexed, RGB and CMYK
// modes, and 1-bit bitmaps (a set bit black, PackBits rows expanded to
// bits like raw ones); channels beyond the mode's (alpha) are ignored.  The
// resolution comes from image resource 1005; resource names are Pascal
// strings padded to an even size.  Paths anywhere in the file become
// named regions.  A band of tile-height rows of every channel is read once
// per tile row; PackBits rows are found through prefix sums of the RLE
// table, worked out once.
//
// Refused before anything is allocated: sizes past the pixel limit, fewer
// channels than the mode needs, colour data, resources, the RLE table or
// raw planes that lie outside the file.  Depths other than 8 and 1 and
// compressions other than raw and PackBits are errors (-3915, -3916);
// modes above CMYK show message 4089.
//
// Written: "8BPS" with a 68-byte header (resolution resource 1005), raw
// planes top row first: grey, RGB, or CMYK stored as 255 - value.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/foreign_raster_file.h"
#include "formats/packbits.h"

constexpr int32_t ERR_PSD_MODE = -3914;         // "Image mode not supported."
constexpr int32_t ERR_PSD_DEPTH = -3915;        // "Unsupported number of bits per channel"
constexpr int32_t ERR_PSD_COMPRESSION = -3916;  // "Unsupported compression method"
constexpr uint32_t PSD_WRITTEN_HEADER_BYTES = 68;

class PS30_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit PS30_RASTER_FILE(const TY_PATH *path);
    ~PS30_RASTER_FILE() override;

    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;
    void convert(PIX_STORE *store, Boolean bottom_up) override;

    int32_t viewChannelCount() const { return channelCount; }
    int32_t viewDepth() const { return depth; }
    int32_t viewCompression() const { return compression; }

protected:
    // The header, colour data, resources and the image data's start.
    Boolean readHeader(Boolean feedBack);

private:
    Boolean readResources(uint64_t at, uint32_t length);
    Boolean readRunTable(uint64_t file_size, uint32_t entries);
    void viewRowOfTiles(uint32_t top, uint32_t rows);
    // One row of channel g into `row` (width bytes).
    void readChannelRow(uint32_t g, uint32_t image_row, uint8_t *row);
    // Channels read per pixel: 1 for indexed files, else the kind's.
    uint32_t viewBandChannels() const { return isIndexed ? 1u : uint32_t(filePixelBytes); }

    int32_t channelCount = 0;
    int32_t depth = 0;
    int32_t compression = 0;
    std::vector<uint8_t> band;
    int64_t bandTop = -1;
    // PackBits: each row's compressed length and its offset from the data's
    // start, one per row and channel.
    std::vector<uint16_t> rowByteCounts;
    std::vector<uint64_t> rowOffsets;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> unpacked;
    PACKBITS packbits;
};

// PS20_RASTER_FILE: Photoshop 2.0 files (".PDD", type "8BIM").  They share
// the 3.0 header, so they are parsed as one, and a file that is not is
// refused like any other; there is no writer.
class PS20_RASTER_FILE : public PS30_RASTER_FILE {
public:
    explicit PS20_RASTER_FILE(const TY_PATH *path) : PS30_RASTER_FILE(path) {}
    ~PS20_RASTER_FILE() override = default;
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override { FOREIGN_RASTER_FILE::create(store, options); }
};
