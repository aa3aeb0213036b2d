// The body layout that POINT_ARRAY and FLOAT_POINT_ARRAY share, and the
// checks both make of it.
//
// Buffer offsets (the first 4 bytes are the persistent-object word, not
// stored):
//   4    int32   used count
//   8    int32   member count (the number of slots)
//   12   12 per slot: int16 tag, 2 zero bytes, x and y (int32 or float)
//   12 + 12 x member count: 12 spare zero bytes
// The body of n slots is 24 + 12 x n bytes; there are no reference slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/pers_object.h"

constexpr int32_t POINT_SLOTS_FIXED_BODY = 24;
constexpr int32_t POINT_SLOT_BYTES = 12;
constexpr int32_t POINT_SLOTS_USED_OFFSET = 4;
constexpr int32_t POINT_SLOTS_COUNT_OFFSET = 8;
constexpr int32_t POINT_SLOTS_FIRST_OFFSET = 12;

// Buffer offset of slot `index`.
inline size_t pointSlotOffset(int32_t index)
{
    return size_t(POINT_SLOTS_FIRST_OFFSET) + size_t(POINT_SLOT_BYTES) * size_t(index);
}

// The persistent arguments of an array of `count` slots: the body grows by
// the slots, the reserved size carries the count and the tag the slot size.
// A count that cannot be (negative, or beyond the largest body) keeps the
// fixed body alone; the constructor then refuses the count.
ImplConstr pointSlotsArgs(int32_t count, const ImplConstr &args);

// Whether a count fits the largest body.
bool isPointSlotCount(int32_t count);

// The checks of an array read from its file, after its upgrade: the stored
// member count must be the one the entity header gave and the used count
// within it.  Reports a damaged object under `where` and returns false.
bool checkStoredPointSlots(const unsigned char *body, int32_t count, const char *where);
