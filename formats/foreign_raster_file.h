// FOREIGN_RASTER_FILE: an image file of another format, read as square
// tiles in one of the system's pixel types, or written from a pixel store
// as rows of file pixels.
//
// The object owns its disk file (an OS_FILE on its path, opened only by
// `open`, a validation or a writer) and, when the base reads the file, the
// imaging-library reader (CFileIO).  A format subclass overrides the
// validation, the tile reading and the writer's `create`; the base supplies
// the tile geometry, the row-to-tile reading of uncompressed contiguous
// pixels, the conversions between file pixel kinds and pixel types, the
// byte-order routines and the strip writer (`convert`).
//
// Every number read from a file is outside input: sizes are checked against
// the process-wide pixel limit (imagingPixelLimit) and offsets against the
// file before anything is allocated or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/os_file.h"
#include "foundation/types.h"
#include "kernels/foreign_layouts.h"
#include "picture/picture/foreign_picture_source.h"

class CFileIO;
class EXPORT_OPTIONS;
struct LZW_STATE;
class PIX_STORE;
class TY_PATH;

constexpr int32_t ERR_FOREIGN_INVALID_TILE = -3703;  // "Attempt to view invalid tile"
constexpr int32_t ERR_FOREIGN_END_OF_FILE = -3704;   // "End of raster file reached"
constexpr int32_t ERR_FOREIGN_UNKNOWN_PIXEL_TYPE = -3705;  // "Unknown pixel type"
// A file whose header or layout cannot be read safely: sizes past the pixel
// limit, data outside the file, offsets past 2 GiB.
constexpr int32_t ERR_FOREIGN_DAMAGED = -3706;
// The pixels (sides rounded up to 64) a coded image may have beyond what
// its coded bytes could fill (FOREIGN_RASTER_FILE::checkCodedSize).
constexpr uint64_t FOREIGN_CODED_ALLOWANCE = uint64_t(1) << 20;
// The imaging library could not read a file it took for one of its own.
constexpr int32_t ERR_FOREIGN_IMAGING = -3707;

// Bytes of the colour map: 256 entries of three bytes.
constexpr int32_t FOREIGN_COLOR_MAP_BYTES = 768;

// A stored colour level (multiplied by its opacity, as the stores keep it)
// as the straight level a file keeps beside its alpha, rounded; multiplied
// by the alpha again it is the same level.  Under alpha 0 the level is 0.
inline uint8_t straightLevel(uint32_t level, uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    const uint32_t straight = (level * 255u + alpha / 2u) / alpha;
    return uint8_t(straight < 255u ? straight : 255u);
}

class FOREIGN_RASTER_FILE : public FOREIGN_PICTURE_SOURCE {
public:
    // Without a disk file: a source whose pixels come from elsewhere.
    FOREIGN_RASTER_FILE();
    // On the file at the path; the file is not opened.
    explicit FOREIGN_RASTER_FILE(const TY_PATH *path);
    virtual ~FOREIGN_RASTER_FILE();
    FOREIGN_RASTER_FILE(const FOREIGN_RASTER_FILE &) = delete;
    FOREIGN_RASTER_FILE &operator=(const FOREIGN_RASTER_FILE &) = delete;

    // ---- the tile sequence
    // Tile 1 into a buffer of the tile size; last tells whether it was the
    // final tile.
    void viewFirst(char *tile, Boolean *last) override;
    // The next tile in row-major order.
    void viewNext(char *tile, Boolean *last) override;
    // Reads tile `currentTile` into the buffer: through the imaging reader
    // when the base validated the file, else as contiguous rows of file
    // pixels from `dataOffset`.
    virtual void viewTile(char *tile);
    // The file offset of the current tile's first row, and the step to the
    // next row.
    virtual void viewTileRowOffset(uint32_t *offset);
    virtual void advanceRowOffset(uint32_t *offset);

    // ---- geometry
    void viewSize(uint32_t *w, uint32_t *h) const override { *w = width; *h = height; }
    // Sets the tile size and answers ceil(width / tile width) columns and
    // ceil(height / tile height) rows.
    void setTileSize(uint32_t tileW, uint32_t tileH, int32_t *columns, int32_t *rows) override;
    void setPixelType(Otype type) override;
    int32_t viewTileCount() const override { return tileCount; }
    void viewResolution(float *resolution) const override { *resolution = xResolution; }
    uint32_t viewFileKind() const { return fileKind; }
    // The file pixel kind is the colour mode a picture reads.
    uint32_t viewColorModeCode() const override { return fileKind; }
    Boolean hasOpacity() const override { return fileHasOpacity; }

    // ---- opening and validation
    // open with feedback on.
    virtual void open(Boolean *is_frgn_file);
    // Opens the disk file and validates it; a valid file stays open.  An
    // invalid one is closed and, with feedback, message 4044 is shown.
    virtual void open(Boolean feedBack, Boolean *is_frgn_file);
    // Closes the disk file when it is open.
    void close() override;
    Boolean isDiskFileOpen() const override;
    // Opens, validates and closes.
    virtual void checkFormat(Boolean *is_frgn_file);
    // Called after a successful validation in open.
    virtual void afterOpen() {}
    // validateWithOrWithoutFeedBack with feedback on.
    void validate(Boolean *valid) override;
    // The base validates through the imaging library; a file without a
    // disk file is valid with both sides set.  *is_frgn_file is written
    // only when given.
    virtual void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file);
    // Hands over the regions made from the file's paths, with their names.
    void takeRegions(std::vector<FOREIGN_REGION> *regions) override;

    // ---- writing
    // Takes size, tiles, pixel type and resolution from the store, opened
    // for reading, and chooses the file kind from the pixel type.  A format
    // writer calls this, writes its header and calls convert.
    virtual void create(PIX_STORE *store, EXPORT_OPTIONS *options);
    virtual void endWrite() {}
    virtual void beforeEndWrite() {}
    // Writes every pixel row at `writeOffset`, bottom row first when asked,
    // each row padded to `fileRowStride` bytes; the store is closed on the
    // way out.  A layout that holds an alpha byte gets straight colours
    // beside it.
    virtual void convert(PIX_STORE *store, Boolean bottom_up);
    // Writes at an offset and answers the offset after the bytes.
    virtual uint32_t writeBytes(const char *data, uint32_t count, uint32_t offset);

    // ---- byte order and colour maps
    // 1 to 4 bytes as an unsigned value in the file's byte order.
    uint32_t readInteger(const uint8_t *bytes, int32_t count) const;
    void writeInteger(uint32_t value, uint8_t *bytes, int32_t count) const;
    static void writeInteger(uint32_t value, uint8_t *bytes, int32_t count, Boolean little_endian);
    static void swapBytes2(uint8_t *bytes);
    static void swapBytes4(uint8_t *bytes);
    // A planar map (256 red entries, then green, then blue, each
    // `index_increment` bytes) into 256 interleaved triplets, from the file
    // at the offset or from the buffer when one is given.
    void readRgbPlanarMap(uint32_t index_offset, uint8_t *table, int32_t index_increment,
                          const uint8_t *buf = nullptr);
    // count 3-byte entries, one every step bytes, into consecutive slots.
    void readColorTriplets(uint32_t offset, uint8_t *table, int32_t step, int32_t count);
    // The file's size on disk; -1 when it cannot be read.
    int64_t viewFileSize() const;
    // '0'-'9' 0-9, 'A'-'F' and 'a'-'f' 10-15, anything else 16.
    static int32_t hexDigitValue(char c);

    // ---- the TIFF LZW codec (foreign_raster_file_lzw.cpp)
    // Prepares the decoder; the input comes from readLZWData.
    void initLZWDecode();
    // Delivers `count` decoded bytes, fewer when the input ends; answers
    // how many.  A code before the first clear or past the table is
    // refused (ERR_FOREIGN_DAMAGED).  Successive calls continue one stream.
    uint32_t LZWDecode(uint8_t *out, uint32_t count);
    void endLZWDecode();
    // One whole stream (a strip's codes) decoded into exactly `count`
    // bytes, without the state: TRUE when the stream gives what
    // LZWDecode would give for those bytes and then ends (an end code or
    // no further whole code) with nothing it would refuse.  FALSE for
    // anything else, with `out` partly written; LZWDecode then reads the
    // stream again and says what is wrong.
    static Boolean decodeLZWStrip(const uint8_t *in, size_t in_bytes, uint8_t *out, uint32_t count);
    // The next code of the current width; LZW_END_CODE once the input ends.
    virtual int32_t getLZWCode();
    // Prepares the encoder; the output goes to writeLZWData.
    void initLZWEncode();
    void LZWEncode(const uint8_t *data, uint32_t count);
    // Writes the pending code and the end code, flushes the output.
    void endLZWEncode();
    // Moves to the next compressed segment; FALSE when there is none.
    virtual Boolean nextLZWSegment() { return FALSE; }
    // Fills the input buffer; answers the bytes given, 0 at the end.
    virtual uint32_t readLZWData(uint8_t *, uint32_t) { return 0; }
    // Takes the output buffer's bytes; answers how many were kept.
    virtual uint32_t writeLZWData(const uint8_t *, uint32_t) { return 0; }

    OS_FILE *viewDiskFile() { return disk.get(); }
    // The store's resolution in dots per inch; 72 for a store that has none
    // (or answers 0).
    static float viewStoreResolution(PIX_STORE *store);

protected:
    // Reads `length` bytes at the offset of the disk file, refusing offsets
    // past 2 GiB (opening the file for reading when it is not open).
    void readAt(uint64_t offset, uint32_t length, char *buffer, const char *where);
    // Opens the disk file for reading unless it is open.
    void openForReading();
    // Finds the Photoshop path resources anywhere in the file and appends
    // their regions to pathRegions (ps_paths.cpp).
    void scanForPSPaths();
    // Refuses (ERR_FOREIGN_DAMAGED) sizes of 0 or past the pixel limit.
    Boolean checkImageSize(uint64_t w, uint64_t h, const char *where);
    // Refuses (ERR_FOREIGN_DAMAGED) a run-length or dictionary-coded image
    // larger than `coded_bytes` of its coding could fill: more than
    // FOREIGN_CODED_ALLOWANCE pixels plus `pixels_per_byte` a coded byte,
    // each side counted rounded up to 64 pixels (the tiles it is read in).
    // Such a file's stream must end early and leave the rest blank, so a
    // few bytes would make the reader allocate and walk an image they
    // cannot hold; the allowance keeps small blank images.
    Boolean checkCodedSize(uint64_t w, uint64_t h, uint64_t coded_bytes, uint64_t pixels_per_byte,
                           const char *where);
    // Zeroes the overhang of a tile whose `rows` rows of `columns` pixels
    // were filled, then sets every opacity byte to 255 (only the
    // overhang's when the filled pixels are opaque already).
    void finishTile(char *tile, uint32_t columns, uint32_t rows, Boolean filled_opaque = FALSE) const;
    // The read converter from `layout` to the pixel type; null, with the
    // error reported, when there is none or no tile is due.
    ForeignPixelRoutine bandConverter(int layout, const char *where) const;
    // The run of the pixel routine that reads the layout whose pixels are
    // `band_pixel_bytes` long into the pixel type; null when there is none.
    ForeignRunRoutine runOf(ForeignPixelRoutine convert, uint32_t band_pixel_bytes) const;
    // The current tile cut from a band of image rows that starts at the
    // tile's top row, `band_pixel_bytes` a pixel (an index into colorMap
    // when isIndexed), converted; the overhang zeroed, opacity 255.
    void tileFromBand(char *tile, const uint8_t *band, uint32_t band_pixel_bytes, ForeignPixelRoutine convert) const;
    // The tile's columns and rows inside the image.
    void viewTileExtent(uint32_t *columns, uint32_t *rows) const;
    // The image's left and top of the current tile.
    void viewTileOrigin(uint32_t *x, uint32_t *y) const;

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
    uint32_t dataOffset = 0;
    int32_t tileCount = 0;
    int32_t rowBytes = 0;
    int32_t tileRowBytes = 0;
    uint32_t writeOffset = 0;
    float xResolution = 72.0f;
    float yResolution = 72.0f;
    // The layout of one pixel in the file (1 to 10).
    uint32_t fileKind = 4;
    // Set by a reader whose file's pixels carry an opacity of their own.
    Boolean fileHasOpacity = FALSE;
    int32_t filePixelBytes = 3;
    // Bytes of one written file row; 0 for width × filePixelBytes.
    uint32_t fileRowStride = 0;
    // Pixels are one-byte indices into colorMap (entries in the file kind's
    // layout).
    Boolean isIndexed = FALSE;
    std::vector<uint8_t> colorMap;
    Boolean isLittleEndian = FALSE;
    // Regions made from the paths found in the file, each with its path's
    // name, in the file's order.
    std::vector<FOREIGN_REGION> pathRegions;
    // The imaging-library reader, present when the base reads the file.
    std::unique_ptr<CFileIO> imagingReader;
    // 1-based number of the tile that the next viewTile reads; 0 before a
    // tile sequence has started.
    int32_t currentTile = 0;
    // The LZW codec's state and its buffer (input when decoding, output
    // when encoding) with the bytes it holds.
    std::unique_ptr<LZW_STATE> lzwState;
    std::vector<uint8_t> lzwBuffer;
    uint32_t lzwBufferFill = 0;
    Boolean lzwInputEnded = FALSE;

private:
    Boolean allocateLZW(const char *where);
    void putLZWCode(int32_t code);
    void flushLZWBuffer();
    void clearLZWHash();
    void advanceLZWTable(Boolean test_ratio);
    // The decoder's code with end-of-segment handling.
    int32_t nextDecodedCode();
    void pushLZWString(int32_t code);
    void viewTileThroughImaging(char *tile);
    void viewTileFromRows(char *tile);
    std::unique_ptr<OS_FILE> disk;
};
