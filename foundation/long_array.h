// A heap array of 32-bit integers of fixed length (the weights of the
// convolution and mosaic effects).
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

class LONG_ARRAY {
public:
    // The ImplConstr argument only selects the constructor.
    // An array of `count` elements, not initialised.  When the buffer cannot
    // be allocated (a negative count included): code 1, no buffer, and the
    // count keeps the requested length.  With an error pending on entry:
    // an empty array.
    LONG_ARRAY(int32_t count, const ImplConstr &);
    // An array of the other's length holding a copy of its elements.
    LONG_ARRAY(const LONG_ARRAY *other, const ImplConstr &);
    ~LONG_ARRAY();
    LONG_ARRAY(const LONG_ARRAY &) = delete;
    LONG_ARRAY &operator=(const LONG_ARRAY &) = delete;

    // Copies the other's elements, as many as this array holds.
    void _copyFrom(const LONG_ARRAY *other);
    // The element at a 0-based index; the index is not checked.
    int32_t &elementAt(int32_t index) { return data[index]; }
    int32_t elementAt(int32_t index) const { return data[index]; }

    int32_t viewCount() const { return count; }
    const int32_t *viewData() const { return data; }

private:
    void allocate(int32_t length, const char *where);

    int32_t count = 0;
    int32_t *data = nullptr;
};
