// Byte layout of the checkpointed entity store kept in a paged container
// sub-file: the 76-byte store header at the start of the container's
// application header, the page roles, entity entries, 40-byte entity
// headers, data runs, free runs and checkpoint records.  All fields are
// little-endian and go through byte_fields.h.
#pragma once

#include <cstdint>

#include "foundation/byte_fields.h"

namespace smfmt {

constexpr int32_t PAGE_SIZE = 16384;
constexpr int32_t PAGE_WORDS = PAGE_SIZE / 4;            // 4096
constexpr int32_t HEADER_SIZE = 76;                        // store header
constexpr int32_t NAME_SIZE = 36;                          // version names
constexpr int32_t MAX_PAGE = 32767;                        // page numbers are int16
constexpr int32_t ENTITY_LIMIT = 16777216;                 // 8192 blocks of 2048
constexpr int32_t BLOCK_ENTITIES = 2048;
constexpr int32_t ROOT_ENTRIES = 8192;
constexpr int32_t ENTRY_SIZE = 8;
constexpr int32_t SLOT_SIZE = 40;
constexpr int32_t SLOTS_PER_PAGE = 409;                    // slots 0 to 408
constexpr int32_t NEXT_HEADER_PAGE_OFFSET = 16380;         // header-page link
constexpr int32_t BUCKETS = 4096;

// Fixed pages.
constexpr int32_t FREE_RUN_PAGE = 1;
constexpr int32_t ROOT_PAGE = 2;

// Store header fields.
constexpr size_t H_MAGIC = 0;            // "SMFILE", zero padded, 8 bytes
constexpr size_t H_VERSION = 8;          // int32
constexpr size_t H_WORKING = 12;         // int16 working version number
constexpr size_t H_UNCHANGED = 14;       // byte
constexpr size_t H_NAME = 15;            // 36 chars
constexpr size_t H_NEXT_ENTITY = 52;     // int32
constexpr size_t H_FREE_ENTITY = 56;     // int32
constexpr size_t H_FREE_SLOT_PAGE = 60;  // int16
constexpr size_t H_FILL_PAGE = 62;       // int16
constexpr size_t H_FREE_SLOT_SLOT = 64;  // uint16
constexpr size_t H_FILL_COUNT = 66;      // int16
constexpr size_t H_NEWEST_HDR_PAGE = 68; // int16
constexpr size_t H_LOW_BUCKET = 70;      // uint16
constexpr size_t H_HIGH_BUCKET = 72;     // uint16
constexpr size_t H_BUCKET_COUNT = 74;    // int16

// Entity entry fields.
constexpr size_t E_HEADER = 0;           // header address, or next free entity
constexpr size_t E_TYPE = 4;             // int16

// Entity header fields.
constexpr size_t EH_VERSION = 0;         // int16
constexpr size_t EH_OLDER = 4;           // header address
constexpr size_t EH_RING = 8;            // header address
constexpr size_t EH_DATA = 12;           // data address
constexpr size_t EH_SIZE = 16;           // int32 S
constexpr size_t EH_EXTRA = 20;          // int32 R
constexpr size_t EH_NEWER = 24;          // header address, or entity number
constexpr size_t EH_RESERVED = 28;       // int32 Q
constexpr size_t EH_TAG = 32;            // int16
constexpr size_t EH_FLAGS = 36;          // int32

constexpr int32_t FLAG_SPLIT = 1;        // run split over pages with link words
constexpr int32_t FLAG_NEWEST = 2;       // offset 24 holds the entity number
constexpr int32_t FLAG_DELETED = 4;      // deleted in this version
constexpr int32_t FLAG_OFF_WORKING = 8;  // made while a checkpoint was current

// Checkpoint record (data of the checkpoint entity, after its extra word).
constexpr int32_t RECORD_SIZE = 40;
constexpr size_t R_STAMP = 0;            // int16
constexpr size_t R_VALUE = 2;            // int16
constexpr size_t R_NAME = 4;             // 36 chars

constexpr const char *OPEN_VERSION = "Open Version";

// Addresses: page number in the low 16 bits, slot or word in the high 16.
inline int32_t addrPage(uint32_t a) { return int32_t(a & 0xFFFF); }
inline int32_t addrHigh(uint32_t a) { return int32_t(a >> 16); }
inline uint32_t makeAddr(int32_t page, int32_t high)
{
    return (uint32_t(high) << 16) | (uint32_t(page) & 0xFFFF);
}

} // namespace smfmt
