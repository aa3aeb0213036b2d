// COMPVARS: the 64-byte compressor block the AVI export keeps, hands to
// the add-in (the automation property AviOption) and takes back from it.
// On the wire it is sixteen little-endian 32-bit fields at fixed offsets;
// the six pointer fields of the block's original form (hic, lpbiIn,
// lpbiOut, lpBitsOut, lpBitsPrev, lpState) are written as zero and never
// followed.
#pragma once

#include <cstddef>
#include <cstdint>

struct COMPVARS {
    static constexpr size_t BYTES = 64;

    int32_t cbSize = 0;
    uint32_t dwFlags = 0;
    uint32_t fccType = 0;
    uint32_t fccHandler = 0;
    int32_t lFrame = 0;
    int32_t lKey = 0;
    int32_t lDataRate = 0;
    int32_t lQ = 0;
    int32_t lKeyCount = 0;
    int32_t cbState = 0;

    // The block a first export starts from: size 64, full frames, the
    // default quality, a state of 4 bytes.
    static COMPVARS Defaults();
    // The fields of 64 bytes (the pointer fields dropped).
    static COMPVARS FromBytes(const uint8_t *bytes);
    void ToBytes(uint8_t *bytes) const;
};
