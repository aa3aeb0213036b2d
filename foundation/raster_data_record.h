// A record that reserves a contiguous data area for a raster's pixels in
// the file's pages: it has no body and no references, and its reserved size
// makes the store place the area on new, consecutive whole pages.  Its
// position is the byte position of that area within the container's pages.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

constexpr int32_t RASTER_DATA_RECORD_TYPE = 255;

class RASTER_DATA_RECORD : public PERS_OBJECT {
public:
    // Reserved size = the size of the area in bytes, tag 1.
    RASTER_DATA_RECORD(int32_t size, const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(RASTER_DATA_RECORD_TYPE, 4, 4); }

    // location: the run's data address (page number in the low 16 bits,
    // word number in the high 16).
    void noteLocation(int32_t location) override;
    int32_t viewPosition() const { return position; }

private:
    int32_t position = 0;
};
