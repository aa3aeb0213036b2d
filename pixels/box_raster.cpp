/*
 * Cuts the part of a pixel store that lies within a box out into a new raster file, by clipping
 * the box to the source's extent, creating a store of that size and copying the pixels across.
 */
#include "pixels/box_raster.h"

#include <new>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/raster_file.h"

void makeBoxRaster(PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, Otype type, const char *where,
                   RASTER_FILE **store_ptr)
{
    CALL_GUARD guard;
    *store_ptr = nullptr;
    RASTER_FILE *store =
        new (std::nothrow) RASTER_FILE(Boolean(TRUE), mgr != nullptr ? mgr->viewFile() : nullptr, RASTER_FILE::newArgs());
    if (store == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    *store_ptr = store;
    if (errorPending())
        return;
    BBOX whole;
    source->viewBBox(whole);
    BBOX clipped(box.top > whole.top ? box.top : whole.top, box.left > whole.left ? box.left : whole.left,
                 box.right < whole.right ? box.right : whole.right,
                 box.bottom < whole.bottom ? box.bottom : whole.bottom);
    // Box edges are inclusive, hence the + 1: left 10 and right 19 make a width of 10. A box that
    // misses the source gives a store of 0 by 0.
    uint32_t width = clipped.isEmpty() ? 0 : uint32_t(clipped.right - clipped.left + 1);
    uint32_t height = clipped.isEmpty() ? 0 : uint32_t(clipped.bottom - clipped.top + 1);
    store->createDefault(width, height, type, 0, 0);
    if (errorPending())
        return;
    // The store holds exactly the overlap of the box and the source.
    LONG_POINT offset(clipped.left, clipped.top);
    store->copyFrom(source, clipped, offset, 1.0f, -1, -1, 0);
}
