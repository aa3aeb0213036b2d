// BIT_ARRAY: a fixed number of bits in one heap block, least significant
// bit first in each byte.  The current pixel store keeps one bit per tile in
// it and the picture walks the set bits cyclically.
//
// It is the one class of the library that signals misuse by throwing: an
// index out of range in setBit or clearBit throws a TY_EXCEPTION carrying the
// error level that was current.  Every caller inside the library catches it
// at its own boundary and turns it into an error report, so the exception
// never leaves the library.
#pragma once

#include <cstdint>

#include "foundation/types.h"

// The exception object of the library: the error level current when it was
// raised, the code that stood in that level's slot (0 when none was
// pending), and the level's message and where texts.
struct TY_EXCEPTION {
    int32_t level;
    int32_t code;
    const char *message;
    const char *where;
};

class BIT_ARRAY {
public:
    // All bits clear; error 1 when the block cannot be allocated (the array
    // then holds no bits).  A negative size counts as 0.
    explicit BIT_ARRAY(int32_t size);
    ~BIT_ARRAY();
    BIT_ARRAY(const BIT_ARRAY &) = delete;
    BIT_ARRAY &operator=(const BIT_ARRAY &) = delete;

    // 0 <= i < size, else TY_EXCEPTION is thrown and the array is unchanged.
    void setBit(int32_t i);
    void clearBit(int32_t i);
    // Whether bit i is set; FALSE outside the array.
    Boolean testBit(int32_t i) const;
    // Every bit of the array set; bits past the size stay 0.
    void setAll();
    // The smallest set bit index greater than i, -1 when none; i = -1
    // searches from bit 0.
    int32_t nextSetBit(int32_t i) const;

    int32_t viewSize() const { return size; }
    const unsigned char *viewBytes() const { return bits; }

private:
    [[noreturn]] static void raise();

    unsigned char *bits = nullptr;
    int32_t size = 0;
};
