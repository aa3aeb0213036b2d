// The per-point 16-bit opacities of a freehand stroke.
//
// OPACITY_LIST grows by one value per pointer sample while a stroke is
// drawn; OPACITY_ARRAY is the fixed-size persistent form that the finished
// stroke keeps in its record and that a brush fills as its batch of point
// opacities beside its batch of points.
//
// OPACITY_ARRAY (type 236) is a variable-size record: a body of 16 + 2n
// bytes for n values and no references.  Buffer offsets (the first 4 bytes
// are the persistent-object word):
//   4        int32  used count (values appended with appendValue)
//   8        int32  capacity n
//   12       int16  x n, the values
//   12 + 2n  4 spare zero bytes
// A stored array whose capacity differs from the count its entity was
// written with, or whose used count lies outside 0 to n, is refused as
// damaged.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/pers_object.h"

struct FLOAT_POINT;

constexpr int32_t OPACITY_ARRAY_TYPE = 236;
constexpr int32_t OPACITY_ARRAY_FIXED_BODY = 16;

class OPACITY_LIST : public LINKED_LIST {
public:
    OPACITY_LIST() = default;
    ~OPACITY_LIST() override;

    // Appends the first 16 bits of the point (its tag word, which the
    // freehand stroke sets to the sample's opacity).  Nothing is appended
    // while an error is pending; out of memory reports code 1.
    void _addAtEnd(FLOAT_POINT &fpoint);
    // The value at a 0-based ordinal, null past the end.
    int16_t *viewValueAt(Ordinal ordinal);
};

class OPACITY_ARRAY : public PERS_OBJECT {
public:
    // A new array has `count` zero values; a loaded one keeps its stored
    // capacity and values (the factory passes the stored count).
    OPACITY_ARRAY(int32_t count, const ImplConstr &args);
    // The list's values in order.
    OPACITY_ARRAY(OPACITY_LIST *list, const ImplConstr &args);
    // All of the other array's values; the used count starts at 0.
    OPACITY_ARRAY(OPACITY_ARRAY *other, const ImplConstr &args);
    ~OPACITY_ARRAY() override;
    static ImplConstr newArgs() { return newPersArgs(OPACITY_ARRAY_TYPE, OPACITY_ARRAY_FIXED_BODY, 4); }

    // Index access; the caller keeps 0 <= index < capacity.
    void viewValue(int16_t &value, int32_t index) const;
    void setValue(int16_t value, int32_t index);
    void viewValueAddress(int16_t **address, int32_t index);
    // Stores the value at the used count and advances it; a full array
    // changes nothing and reports FALSE.
    void appendValue(int16_t value, Boolean &appended);
    // Back to no appended values (a brush refilling its batch).
    void empty();

    int32_t viewUsedCount() const;
    int32_t viewCapacity() const { return capacity; }

private:
    void setUp(int32_t count);
    int32_t capacity = 0;
};
