// The imaging library: image files of the formats the library has no
// reader of its own for, read whole into memory and written from memory.
// It reads and writes JPEG (over libjpeg); any other file is answered as
// one it does not read.
//
// Everything read is outside input: the image size is checked against the
// process-wide pixel limit before a byte of pixels is allocated, and a
// damaged, truncated or foreign stream gives a negative answer with a
// reason, never a crash.  The codec's fatal errors return to this layer in
// C frames only, so no C++ object lives across them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Answers of the calls below.
constexpr int32_t IMAGING_OK = 1;
constexpr int32_t IMAGING_NOT_READ = 0;      // not a file of a format the library reads
constexpr int32_t IMAGING_DAMAGED = -1;      // a file of its format, but damaged or truncated
constexpr int32_t IMAGING_TOO_LARGE = -2;    // larger than the pixel limit
constexpr int32_t IMAGING_NO_FILE = -3;      // cannot be opened, read or written
constexpr int32_t IMAGING_BAD_REQUEST = -4;  // the caller asked for something the library cannot do

// The format codes the library knows.
constexpr int32_t IMAGING_FORMAT_NONE = 0;
constexpr int32_t IMAGING_FORMAT_JPEG = 10;

// What a file holds, from its header alone.
struct IMAGING_FILE_INFO {
    int32_t format = IMAGING_FORMAT_NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    // Colour channels of the decoded pixels: 1 (grey) or 3 (red, green,
    // blue).
    int32_t components = 0;
    // Dots per inch from the file, 0 when it gives none.
    float resolution = 0.0f;
};

// A decoded image, or one to be written: rows top first, no padding,
// `components` bytes a pixel (grey; red, green, blue; or opacity, red,
// green, blue with the opacity 255 when decoded and ignored when written).
struct IMAGING_BITMAP {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t components = 0;
    std::vector<uint8_t> pixels;
};

// The largest image, in pixels, that any reader of outside files decodes;
// shared by every reader of the library.  Default 1 << 28 (a 16384-pixel
// square); fuzz targets lower it.
uint64_t imagingPixelLimit();
void setImagingPixelLimit(uint64_t pixels);
// Whether width × height (computed without overflow) stays within the
// limit; 0 × anything is within it.
bool imagingWithinLimit(uint64_t width, uint64_t height);

// The rows of an image being written, asked for top first: fillRow puts
// width × components bytes of row y into `row`.  False stops the save.
class IMAGING_ROW_SOURCE {
public:
    virtual ~IMAGING_ROW_SOURCE() = default;
    virtual bool fillRow(uint32_t y, uint8_t *row) = 0;
    // Row y as the source already holds it in the written layout, valid
    // until the next call; null to have it copied through fillRow.  A
    // source that answers null once may answer the next row either way.
    virtual const uint8_t *heldRow(uint32_t) { return nullptr; }
};

// A JPEG file decoded a few rows at a time, top first, as opacity-first
// pixels (opacity 255, red, green, blue), so that no copy of the whole
// image is held.  A damaged stream may show its damage only at the row
// where it lies: rows handed out before it are the file's.
class IMAGING_ROW_READER {
public:
    IMAGING_ROW_READER() = default;
    ~IMAGING_ROW_READER();
    IMAGING_ROW_READER(const IMAGING_ROW_READER &) = delete;
    IMAGING_ROW_READER &operator=(const IMAGING_ROW_READER &) = delete;

    // Opens the file (closing what was open) and reads its header into
    // *info; the answers are loadBitmap's.
    int32_t open(const char *path, IMAGING_FILE_INFO *info, std::string *message);
    // The next `count` rows into out, info.width × 4 bytes a row.  Any
    // answer but IMAGING_OK closes the reader.
    int32_t readRows(uint8_t *out, uint32_t count, std::string *message);
    // The row the next readRows starts at.
    uint32_t nextRow() const;
    bool isOpen() const { return stream != nullptr; }
    void close();

private:
    struct STREAM;
    STREAM *stream = nullptr;
};

class IMAGING_LIBRARY {
public:
    // Reads the file's header into *info.  IMAGING_NOT_READ for a file of
    // another format (info stays empty); a negative answer with the reason
    // in *message for a damaged, oversized or unreadable file.
    static int32_t fileInfo(const char *path, IMAGING_FILE_INFO *info, std::string *message);
    // Decodes the whole file into *bitmap (left empty on any failure): grey
    // or red, green, blue as the file holds them, or with `opacity_first`
    // every image as 4 bytes a pixel (opacity 255, red, green, blue), the
    // colours the same bytes.
    static int32_t loadBitmap(const char *path, IMAGING_BITMAP *bitmap, std::string *message,
                              bool opacity_first = false);
    // As fileInfo and loadBitmap on bytes in memory (the fuzz targets).
    static int32_t memoryInfo(const uint8_t *data, size_t size, IMAGING_FILE_INFO *info, std::string *message);
    static int32_t loadMemory(const uint8_t *data, size_t size, IMAGING_BITMAP *bitmap, std::string *message);
    // Writes the bitmap in the format (only IMAGING_FORMAT_JPEG is
    // written) with a quality factor from 2 (best) to 255 (smallest file);
    // outside that range the factor is clamped.  An empty bitmap is
    // refused.
    static int32_t saveBitmap(const char *path, const IMAGING_BITMAP &bitmap, int32_t format,
                              int32_t quality_factor, float resolution, std::string *message);
    // As saveBitmap, the rows coming from a source one at a time, so that
    // no copy of the whole image is made; `components` 4 takes rows of
    // opacity, red, green, blue and writes the same file as their colours
    // alone would.
    static int32_t saveRows(const char *path, uint32_t width, uint32_t height, int32_t components,
                            IMAGING_ROW_SOURCE *rows, int32_t format, int32_t quality_factor, float resolution,
                            std::string *message);
    // A JPEG stream of the bitmap in memory, as saveBitmap would write it
    // (without a resolution); *out is empty on any failure.
    static int32_t encodeMemory(const IMAGING_BITMAP &bitmap, int32_t quality_factor, std::vector<uint8_t> *out,
                                std::string *message);
    // A JPEG stream of rows from a source (1 or 3 components), at a libjpeg
    // quality from 1 to 100 (clamped), appended to *out, whose earlier bytes
    // stay; on any failure *out is cut back to them.
    static int32_t encodeRows(uint32_t width, uint32_t height, int32_t components, IMAGING_ROW_SOURCE *rows,
                              int32_t jpeg_quality, std::vector<uint8_t> *out, std::string *message);
    // The libjpeg quality (10 to 100) of a quality factor.
    static int32_t jpegQualityOf(int32_t quality_factor);
};
