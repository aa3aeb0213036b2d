// Persistent arrays whose size is known only when the object is made: an
// array of `count` elements of `elementSize` bytes kept in the body, and the
// data array of a page.  Element size and count travel in the entity
// header's tag and reserved size, which the factory hands back on loading.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

constexpr int32_t PERSD_ARRAY_TYPE = 48;
constexpr int32_t PAGE_DATA_ARRAY_TYPE = 204;

class PERSD_ARRAY : public PERS_OBJECT {
public:
    // The array's body bytes are args.bodyBytes (8) + element size x count;
    // its tag is the element size and its reserved size the count.
    PERSD_ARRAY(int32_t element_size, int32_t count, const ImplConstr &args);
    // A new array of no file.
    static ImplConstr newArgs() { return newPersArgs(PERSD_ARRAY_TYPE, 8, 4); }

    unsigned char *viewData() { return data; }
    int32_t viewElementSize() const { return elementSize; }
    int32_t viewElementCount() const { return elementCount; }

    // A copy with the same element size, count and data and no file; with
    // the duplication pass's entity table, an array is copied once, and the
    // copy takes the array's present data each time it is asked for again.
    void duplicate(PERSD_ARRAY **pda_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr);

protected:
    // The persistent arguments of an array: the body grows by the elements,
    // and a size or count that cannot be (negative, or beyond the largest
    // body) gives a body the object refuses.
    static ImplConstr arrayArgs(int32_t element_size, int32_t count, const ImplConstr &args);

    unsigned char *data = nullptr;
    int32_t elementSize = 0;
    int32_t elementCount = 0;
};

// The data of a page: page-size elements of one byte, with a dirty flag that
// follows the change test.
class PAGE_DATA_ARRAY : public PERSD_ARRAY {
public:
    PAGE_DATA_ARRAY(int32_t element_size, int32_t count, const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(PAGE_DATA_ARRAY_TYPE, 8, 4); }

    Boolean isDirty() const { return dirty; }
    void noteChangeState(Boolean is_changed) override { dirty = is_changed; }

private:
    Boolean dirty = FALSE;
};
