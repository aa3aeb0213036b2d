// The picture header: 272 bytes behind the object file's own 20-byte
// header in the application header of a picture file's object store.
//
//   0    8  "PICTURE", NUL-padded
//   8    4  version, 1
//   12   1  1 when this full-size picture has an offline copy, else 0
//   13   1  0
//   14   1  reduction factor of the offline copy (in both files)
//   15   1  1 when this file is itself an offline copy, else 0
//   16 256  the offline copy's file name, NUL-terminated; else zeros
//
// Bytes 12 to 271 form the offline-copy block, read and written as one.
// Everything here is read from a file: checkPictureHeader refuses a header
// that does not say what it is, and a block whose flags are not 0 or 1 or
// whose name has no terminator within its 256 bytes.
#pragma once

#include <cstdint>

#include "foundation/types.h"

constexpr int32_t PICTURE_HEADER_BYTES = 272;
constexpr int32_t PICTURE_HEADER_VERSION = 1;
constexpr int32_t PICTURE_HEADER_BLOCK = 12;
constexpr int32_t PICTURE_HEADER_BLOCK_BYTES = 260;
// Offsets inside the block.
constexpr int32_t PICTURE_BLOCK_HAS_COPY = 0;
constexpr int32_t PICTURE_BLOCK_FACTOR = 2;
constexpr int32_t PICTURE_BLOCK_IS_COPY = 3;
constexpr int32_t PICTURE_BLOCK_NAME = 4;
constexpr int32_t PICTURE_BLOCK_NAME_BYTES = 256;

constexpr int32_t ERR_NOT_PICTURE_FILE = -5520;     // "The file is not a picture file"
constexpr int32_t ERR_PICTURE_VERSION = -5521;      // "The version of the picture file is not a valid one"
constexpr int32_t ERR_PICTURE_HEADER = -5522;       // "The picture file's header is damaged"
constexpr int32_t ERR_PICTURE_NAME_TOO_LONG = -5523; // "The name of the offline copy is too long"
constexpr int32_t ERR_PICTURE_FILE_EXISTS = -5524;  // "A file is already there"
constexpr int32_t ERR_PICTURE_OPEN_ELSEWHERE = -5525; // "The picture is open elsewhere"
constexpr int32_t ERR_PICTURE_MODIFIED = -5513;     // "Picture is modified..please save or undo the changes"
// A deferred picture's image file no longer fits the picture planned for it.
constexpr int32_t ERR_PICTURE_FOREIGN_CHANGED = -5545;

// Fills a new header: magic, version 1 and a zeroed block.
void writeNewPictureHeader(unsigned char header[PICTURE_HEADER_BYTES]);
// Checks a header read from a file; reports the fault under `where` and
// answers FALSE when it is refused.
Boolean checkPictureHeader(const unsigned char header[PICTURE_HEADER_BYTES], const char *where);
// Checks a block on its own (the same rules as for the header's block).
Boolean checkPictureHeaderBlock(const unsigned char block[PICTURE_HEADER_BLOCK_BYTES], const char *where);
// Writes the offline-copy name into a block, NUL-terminated and
// zero-padded; a name that does not fit is refused and the block is left
// as it was.
Boolean putOfflineName(unsigned char block[PICTURE_HEADER_BLOCK_BYTES], const char *name, const char *where);
