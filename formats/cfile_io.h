// CFileIO: the imaging-library reader of one foreign file, and the save of
// a pixel store through the imaging library.
//
// A foreign file that no format reader of ours claims is read through the
// imaging library (platform/imaging_library.h): construction reads the
// file's header and answers its size; the pixels are decoded as the
// blocks ask for them, top first, and only the rows of the last block are
// kept (a block above them decodes the file again from its start).
// ReadPixels hands out 4-byte pixels in the layout of pixel type 1
// (opacity 255, red, green, blue), a block at a time.
//
// A file the library does not read answers a size of 0 × 0 without an
// error (the caller then finds the file invalid); a file the library reads
// but finds damaged, oversized or unreadable reports ERR_FOREIGN_IMAGING
// with the library's reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "platform/imaging_library.h"

class EXPORT_OPTIONS;
class PIX_STORE;

class CFileIO {
public:
    CFileIO(const char *file_name, uint32_t *width, uint32_t *height);
    ~CFileIO() = default;
    CFileIO(const CFileIO &) = delete;
    CFileIO &operator=(const CFileIO &) = delete;

    // Fills the buffer with the block's pixels (columns and rows inclusive),
    // each row followed by `filler` pixels of bytes 0x0F.  The buffer holds
    // (rows) × (columns + filler) × 4 bytes.  A block outside the image, or
    // pixels that cannot be decoded, are an error and leave the buffer as
    // it was.
    void ReadPixels(char *buffer, int32_t first_col, int32_t last_col, int32_t first_row, int32_t last_row,
                    int32_t filler);
    // The file's resolution in dots per inch, 0 when it gives none.
    float viewResolution() const { return info.resolution; }

private:
    // Decodes rows first_row to last_row into the band; false with the
    // error reported.
    bool decodeBand(int32_t first_row, int32_t last_row);

    std::string fileName;
    IMAGING_FILE_INFO info;
    IMAGING_ROW_READER reader;
    // Decoded rows bandTop to bandTop + bandRows - 1, 4 bytes a pixel.
    std::vector<uint8_t> band;
    uint32_t bandTop = 0;
    uint32_t bandRows = 0;
};

// Writes the store in the imaging library's format (only JPEG, code 10)
// with `bits` bits per pixel (8 for grey stores whatever is asked, else 24)
// and the quality factor.  Format code 59 writes the options' movie frames
// as an AVI movie (formats/frame_list_avi.h); a movie the user cancelled
// reports the silent abort.  Failures are reported through the error slots.
void SaveWithImagingLibrary(PIX_STORE *store, const char *file_name, int32_t format, int32_t bits,
                            int32_t quality, Boolean whole_picture, EXPORT_OPTIONS *options);
// The store's pixels as a library bitmap of `bits` bits per pixel (8: grey,
// 24: red, green, blue).
void FillLibraryBitmap(PIX_STORE *store, IMAGING_BITMAP *bitmap, int32_t bits, Boolean whole_picture);
