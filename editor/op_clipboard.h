// OP_CLIPBOARD: the operations copied or cut out of one lens's operation
// list, with the top-left corner of that lens's region.  The list owns the
// copies; clearing deletes them.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"

class BRED_OP_LIST;

class OP_CLIPBOARD {
public:
    // An empty list and origin (0, 0); code 1 when the list cannot be made.
    OP_CLIPBOARD();
    ~OP_CLIPBOARD();
    OP_CLIPBOARD(const OP_CLIPBOARD &) = delete;
    OP_CLIPBOARD &operator=(const OP_CLIPBOARD &) = delete;

    BRED_OP_LIST *viewOpList() const { return opList; }
    const LONG_POINT &viewOrigin() const { return origin; }
    void setOrigin(const LONG_POINT &point) { origin = point; }
    // Deletes the operations held; the origin stays.
    void clear();

private:
    BRED_OP_LIST *opList = nullptr;
    LONG_POINT origin;
};
