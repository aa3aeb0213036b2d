// Where the lens transforms of an operation list take their source pixels,
// one record per source number: the scale and offset to apply, the old and
// new source boxes and the old and new source numbers.  The record layout
// (60 bytes) is also that of the caller arrays the automation interface and
// the operation-list import exchange, so a list can run over such an array
// and be let go of with forgetAll.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/linked_list.h"

struct SOURCE_INFO {
    float xScale;
    float yScale;
    float xOffset;
    float yOffset;
    float oldBox[4];   // top, left, right, bottom
    float newBox[4];   // top, left, right, bottom
    int16_t sourceNumber;
    int16_t newSourceNumber;
    int32_t flags;     // -1, or a source slot's check flag in the low 16 bits
    int32_t opId;      // object id of the lens transform it is tied to, -1 for any
};
static_assert(sizeof(SOURCE_INFO) == 60, "the record is exchanged with callers as 60 bytes");
static_assert(offsetof(SOURCE_INFO, sourceNumber) == 48 && offsetof(SOURCE_INFO, opId) == 56,
              "the record is exchanged with callers as 60 bytes");

class SOURCE_INFO_LIST : public LINKED_LIST {
public:
    SOURCE_INFO_LIST() = default;
    // Frees every record still listed.
    ~SOURCE_INFO_LIST() override;

    // A new record for the box and source number (unit scales, no offset,
    // the box as old and new box, the number as old and new number, -1 in
    // the flag word and the operation id), inserted before the current
    // member, or appended.
    void addBefore(float top, float left, float right, float bottom, int16_t source_number);
    void addAtEnd(float top, float left, float right, float bottom, int16_t source_number);
    // Takes every record off the list without freeing it (the caller's).
    void forgetAll();

private:
    SOURCE_INFO *makeRecord(float top, float left, float right, float bottom, int16_t source_number);
};
