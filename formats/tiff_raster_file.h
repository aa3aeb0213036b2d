// TIFF_RASTER_FILE: the first image of a TIFF file, read band by band into
// tiles; pictures written as single-image TIFF files.
//
// Read: uncompressed or LZW (with or without horizontal differencing),
// chunky, 1 or 8 bits per sample, grey (either sense), RGB (extra samples
// such as alpha skipped), palette, and CMYK.  The band of tile-height rows
// across the whole width is read, decoded and expanded once, at the first
// tile of each tile row; the other tiles of that row are cut from it.
// Photoshop image resources (tag 34377) are walked for paths.
//
// Refused before anything large is allocated: sizes past the pixel limit,
// other compressions (PackBits included), planar files, colour maps of
// another size, other photometrics and depths, fewer samples than the
// photometric needs, rows per strip of 0, strip tables that do not cover
// the image, uncompressed strips that lie outside the file.  Offsets are
// unsigned 32-bit values, compared with the file's size as such.  A
// RATIONAL with denominator 0 leaves the resolution at 72; entry types
// above 5 are sized by the TIFF 6.0 table; strip tables short enough to
// lie inside their entry are read from it.
//
// Written: uncompressed or LZW with horizontal differencing, in either
// byte order, strips of about 8192 bytes, one directory of 18 entries with
// the picture's lenses as Photoshop paths (17 when there is no path: an
// empty resource entry would make libtiff refuse the file).
#pragma once

#include <cstdint>
#include <vector>

#include "formats/foreign_raster_file.h"

class TIFF_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit TIFF_RASTER_FILE(const TY_PATH *path);
    ~TIFF_RASTER_FILE() override;

    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;
    // Top down, rows packed: each row converted straight from the store's
    // tiles into a buffer of whole rows, written (or differenced and coded)
    // a few hundred kilobytes at a time.  Anything else goes to the base.
    void convert(PIX_STORE *store, Boolean bottom_up) override;
    uint32_t writeBytes(const char *data, uint32_t count, uint32_t offset) override;
    Boolean nextLZWSegment() override;
    uint32_t readLZWData(uint8_t *buffer, uint32_t size) override;
    uint32_t writeLZWData(const uint8_t *buffer, uint32_t count) override;

    int32_t viewCompression() const { return compression; }
    int32_t viewBitsPerSample() const { return bitsPerSample; }
    int32_t viewRowsPerStrip() const { return rowsPerStrip; }
    int32_t viewStripCount() const { return int32_t(stripOffsets.size()); }
    int32_t viewPredictor() const { return predictor; }

    // Rows per written strip: about 8192 bytes each, at least one row.
    static uint32_t rowsPerWrittenStrip(uint32_t width, uint32_t pixel_bytes);

private:
    struct ENTRY;
    // The directory's entries into the fields; FALSE for a file this reader
    // does not read.
    Boolean readDirectory(uint32_t at, int64_t file_size);
    Boolean takeEntry(const ENTRY &entry, int64_t file_size);
    // The entry's values as unsigned numbers (BYTE, SHORT, LONG and their
    // signed twins), at most `most` of them; FALSE when they lie outside
    // the file or the type holds no integers.
    Boolean readValues(const ENTRY &entry, int64_t file_size, std::vector<uint32_t> *values, uint32_t most);
    float readRational(const ENTRY &entry, int64_t file_size, float otherwise);
    // Kind, samples and strip layout checked against each other and the
    // file.
    Boolean settleLayout(int64_t file_size);
    Boolean readPaletteMap(int64_t file_size);

    void viewRowOfTiles(uint32_t top, uint32_t rows);
    void readRawRows(uint32_t top, uint32_t rows, uint8_t *packed);
    void decodeRows(uint32_t top, uint32_t rows, uint8_t *packed);
    void startLZWStrip(uint32_t strip);
    // Strip `strip` decoded whole into `out` (its rows' bytes): FALSE when
    // the strip is not one the stream reads as exactly those bytes.
    Boolean decodeWholeStrip(uint32_t strip, uint8_t *out, uint32_t bytes);
    // One file row of packed samples into band bytes (in place when both
    // are the same row of whole bytes).
    void expandRow(const uint8_t *packed, uint8_t *out) const;

    void writeStrips(const uint8_t *data, uint32_t count);
    void endWriteStrip();
    void writeDirectory(PIX_STORE *store, EXPORT_OPTIONS *options);

    uint32_t imageWidth = 0;
    uint32_t imageLength = 0;
    int32_t compression = 1;
    int32_t bitsPerSample = 1;
    int32_t samplesPerPixel = 1;
    int32_t rowsPerStrip = 0;
    int32_t resolutionUnit = 2;
    int32_t photometric = -1;
    uint32_t colorMapOffset = 0;
    uint32_t colorMapCount = 0;
    int32_t predictor = 1;
    int32_t fillOrder = 1;
    std::vector<uint32_t> stripOffsets;
    std::vector<uint32_t> stripByteCounts;
    uint32_t streamOffset = 0;
    uint32_t stripBytes = 0;
    uint32_t stripIndex = 0;
    // Bytes of one packed file row, and of one band pixel.
    uint32_t fileRowBytes = 0;
    uint32_t bandPixelBytes = 0;
    std::vector<uint8_t> band;
    std::vector<uint8_t> packedRows;
    // The image row whose band `band` holds (-1: none), and the rows the
    // LZW stream has delivered so far.
    int64_t bandTop = -1;
    uint32_t decodedRows = 0;
    // How the LZW strips are read: not yet, each strip whole while every
    // strip so far was exactly its rows, else as one stream from the
    // first strip that was not.
    enum class LZW_READING : uint8_t { NONE, WHOLE_STRIPS, STREAM };
    LZW_READING lzwReading = LZW_READING::NONE;
    // A strip's codes, and a strip decoded whole whose rows straddle two
    // bands (`heldStrip`, -1 for none).
    std::vector<uint8_t> stripCodes;
    std::vector<uint8_t> stripRows;
    int64_t heldStrip = -1;
    // Writing: the rows of the last band, differenced.
    std::vector<uint8_t> differenced;
    std::vector<uint8_t> pathResources;
    Boolean useLZW = FALSE;
};
