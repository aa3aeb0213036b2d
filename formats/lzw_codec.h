// The state of the TIFF LZW codec that FOREIGN_RASTER_FILE offers its
// subclasses: codes of 9 to 12 bits packed most significant bit first, 256
// clears the table, 257 ends the stream, and the code width grows one code
// early (the decoder reads 10 bits once entry 510 exists).  One structure
// serves the decoder and the encoder; a file holds at most one at a time.
#pragma once

#include <cstdint>

constexpr int32_t LZW_CLEAR_CODE = 256;
constexpr int32_t LZW_END_CODE = 257;
constexpr int32_t LZW_FIRST_CODE = 258;
constexpr int32_t LZW_MIN_WIDTH = 9;
constexpr int32_t LZW_MAX_WIDTH = 12;
// The encoder clears its table when this entry would be assigned.
constexpr int32_t LZW_TABLE_FULL = 4094;
constexpr int32_t LZW_TABLE_SIZE = 4096;
// Slots of the encoder's hash table (a prime above the 4096 codes).
constexpr int32_t LZW_HASH_SIZE = 5003;
// Bytes of input between two tests of the encoder's compression ratio.
constexpr int32_t LZW_CHECK_GAP = 10000;
// The input and output buffer of the codec.
constexpr uint32_t LZW_BUFFER_BYTES = 8192;

struct LZW_STATE {
    // ---- both directions
    int32_t previousCode = -1;
    int32_t codeWidth = LZW_MIN_WIDTH;
    // The width grows when nextFree exceeds it.
    int32_t widthLimit = 0;
    int32_t nextFree = LZW_FIRST_CODE;
    // Bits waiting in the accumulator (decoder: read, encoder: not yet
    // written), most significant first; the decoder takes in up to 7 bytes
    // at a time.
    uint64_t bitAccumulator = 0;
    int32_t bitCount = 0;

    // ---- decoder
    // Bytes of the current string not yet delivered, on `stack`.
    int32_t stackTop = 0;
    int32_t firstByte = -1;
    // Read position in the input buffer.
    uint32_t bufferPosition = 0;
    int16_t prefix[LZW_TABLE_SIZE] = {};
    uint8_t suffix[LZW_TABLE_SIZE] = {};
    // Bytes of each entry's string (1 for the byte codes), kept for the
    // entries below nextFree.
    uint16_t length[LZW_TABLE_SIZE] = {};
    // Bytes the decoder has delivered over the state's life, and where in
    // them each entry's string was last delivered whole (-1: nowhere).
    int64_t delivered = 0;
    int64_t position[LZW_TABLE_SIZE] = {};
    uint8_t stack[LZW_TABLE_SIZE] = {};

    // ---- encoder
    int32_t checkpoint = LZW_CHECK_GAP;
    int32_t bestRatio = 0;
    // 64 bits: a stream whose ratio keeps improving is never reset.
    int64_t inputCount = 0;
    int64_t outputBits = 0;
    int32_t hashKeys[LZW_HASH_SIZE] = {};
    int16_t hashCodes[LZW_HASH_SIZE] = {};
};
