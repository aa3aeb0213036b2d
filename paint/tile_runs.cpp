/*
 * Walks a list of pixel runs and lends the caller a cursor on one tile for each of them. Two
 * cursors, one for single pixels and one for rows, are attached again run after run, so what `use`
 * receives is good only during that call. An error raised while attaching or inside `use` ends the
 * walk.
 */
#include "paint/tile_runs.h"

#include "paint/point_effect.h"
#include "foundation/error_slots.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

void walkRunsOnTile(PIX_VEC_LIST *list, TILE *tile, Otype cursor_type, const char *where,
                    const std::function<void(PIX_VEC *scan, PIX_VEC *run, int32_t count)> &use)
{
    CALL_GUARD guard;
    SCAN_PIXEL one(cursor_type, nullptr);
    SCAN_PIX_ROW row(cursor_type, 0, nullptr);
    int32_t ox = 0, oy = 0;
    tile->viewOrigin(&ox, &oy);
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    for (list->viewFirstVec(&vec, &found); found && !errorPending(); list->viewNextVec(&vec, &found)) {
        const int32_t count = vec->viewCount();
        if (count <= 0)
            continue;
        PIX_VEC *scan = nullptr;
        switch (vec->viewKind()) {
        case PIX_VEC::SINGLE_PIXEL:
        case PIX_VEC::OWNED_PIXEL:
            // Run positions become relative to the tile: with the tile's origin at x 64, a run at
            // x 70 is attached at 6.
            tile->attach(vec->viewX() - ox, vec->viewY() - oy, &one);
            scan = &one;
            break;
        case PIX_VEC::ROW:
        case PIX_VEC::OWNED_ROW:
            tile->attach(vec->viewX() - ox, vec->viewY() - oy, uint32_t(count), &row);
            scan = &row;
            break;
        case PIX_VEC::COLUMN:
        case PIX_VEC::OWNED_COLUMN:
            reportError(ERR_PIX_VEC_COLUMNS, "No implementation for pixel columns", where);
            return;
        default:
            reportError(ERR_PIX_VEC_UNKNOWN, "Unknown Pix_Vec type", where);
            return;
        }
        if (errorPending())
            return;
        use(scan, vec, count);
        // Remembered once, so that opening and closing the nested level stay paired whatever
        // detach does to the error state.
        const bool failed = errorPending();
        if (failed)
            openNestedLevel();
        if (scan == &one)
            tile->detach(&one);
        else
            tile->detach(&row);
        if (failed)
            closeNestedLevel();
    }
}
