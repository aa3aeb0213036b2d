// Packed device-independent bitmaps: a 40-byte header (or the old 12-byte
// core header), an optional colour table and the pixel rows, bottom row
// first, each padded to four bytes.  The engine hands its pixels to other
// programs in this form and takes theirs back from it.
//
// Everything read here may come from another program, so every read is
// bounded by the block's size: a header, table or row that does not fit is
// refused before a byte is written, and sizes are reckoned in 64 bits so
// that a huge width or height cannot wrap into a small block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t PACKED_DIB_HEADER = 40;
constexpr uint32_t PACKED_DIB_CORE_HEADER = 12;

// The depth a new block gets for the one asked: 1 or less 1, up to 4 4, up
// to 8 8, up to 24 24, anything larger 4.
int32_t packedDibBits(int32_t bits);

// A zero-filled block of width x height at the normalised depth with its
// header written (colours used 0) and room for the full colour table of
// depths up to 8.  False, and the block empty, for a negative size or a
// block past 2 GiB.
bool createPackedDib(int32_t width, int32_t height, int32_t bits, std::vector<uint8_t> *dib);

// The colour count (colours used when non-zero, else 2, 16 or 256 by the
// depth, 0 above 8 bits) and the table's size in bytes (4 an entry, 3 with
// a core header); 0 for a block whose header does not fit.
uint32_t dibColorCount(const uint8_t *dib, size_t size);
uint32_t dibPaletteSize(const uint8_t *dib, size_t size);
// Where the pixel rows begin, or null when header and table do not fit.
const uint8_t *dibBitsPointer(const uint8_t *dib, size_t size);

enum DIB_READ_RESULT {
    DIB_READ_OK = 0,
    DIB_READ_EMPTY = 1,       // a width or height of 0 (or a negative width)
    DIB_READ_DAMAGED = 2,     // a header, table or rows past the block, or an output too small
    DIB_READ_UNSUPPORTED = 3, // a depth or compression not read: the output is untouched
};

// The block's pixels as the engine's: alpha 255, red, green, blue, rows top
// first, width x height x 4 bytes into `out` (which holds `outSize`).
// Depths 1, 4 and 8 take their table from colours used (an index past it
// reads black); 16 is 5-5-5 uncompressed or by the bit-field masks; 24 is
// blue, green, red; 32 is blue, green, red and an unused byte uncompressed,
// or by the masks.  Masks are read only with compression 3 (bit fields);
// every other compression is refused.  A negative height is a top-down
// block.
DIB_READ_RESULT dibToArgbPixels(const uint8_t *dib, size_t size, uint8_t *out, size_t outSize);
