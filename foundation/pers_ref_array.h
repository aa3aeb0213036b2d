// An array of n references, held in the reference slots 1 to n; the count
// travels in the entity header's reserved size.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

constexpr int32_t PERS_REF_ARRAY_TYPE = 49;

class PERS_REF_ARRAY : public PERS_OBJECT {
public:
    // The reference bytes are args.refBytes (8) + 4 x n - 4; reserved size
    // n, tag -1.
    PERS_REF_ARRAY(int32_t n, const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(PERS_REF_ARRAY_TYPE, 4, 8); }

    int32_t viewLength() const { return length; }
    // Element i (0-based) is slot i + 1.
    PERS_OBJECT *viewAt(int32_t i) const { return viewRef(i + 1); }
    void setAt(int32_t i, PERS_OBJECT *object) { setRef(i + 1, object); }

private:
    static ImplConstr refArrayArgs(int32_t n, const ImplConstr &args);

    int32_t length = 0;
};
