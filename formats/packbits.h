// PACKBITS: the run-length scheme of MacPaint and Photoshop files,
// expanded from a memory buffer.
//
// A group header n of 0 to 127 copies the next n + 1 bytes; 129 to 255
// repeats the next byte 257 - n times; 128 is skipped.  The expansion never
// writes past the bytes asked for (a longer run is cut at the end) and
// never reads past the source it is given.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class PACKBITS {
public:
    virtual ~PACKBITS() = default;

    // Expands exactly `unpack_count` bytes into the destination from the
    // `check_count` bytes of the source, and requires that all of them were
    // used (no-op 128s after the last group count as used).  Otherwise
    // message 4044 is shown and the call aborts silently.
    void packBitsDecode(const char *unpack_source_ptr, char *destination_ptr, uint32_t unpack_count,
                        uint32_t check_count);
    // Expands `unpack_count` bytes from at most `source_bytes` bytes of the
    // source; answers the source bytes used, or -1 when the source ends
    // first.
    int64_t expand(const uint8_t *source, uint32_t source_bytes, uint8_t *destination, uint32_t unpack_count);

private:
    // Reads the next group header; FALSE when the source is used up.
    Boolean readGroupHeader();

    const uint8_t *source = nullptr;
    const uint8_t *sourceEnd = nullptr;
    int32_t remaining = 0;
    Boolean inRun = FALSE;
    uint8_t runByte = 0;
};
