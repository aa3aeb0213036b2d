// Resizing a graphic's ops to the resolution of the picture they were
// pasted or imported into.
#include <cmath>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "foundation/pers_linked_list.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/graphic.h"
#include "picture/objects/region.h"
#include "picture/objects/replay_picture.h"

// The two overloads differ only in the scaling call they pass on; resizeOpsWith() does the
// checking, the region and the replacing of ops.
void GRAPHIC::resizeOps(float factor, PICTURE *picture, OP_RASTER_MGR *mgr, const LONG_POINT *anchor)
{
    resizeOpsWith(factor, picture, mgr, anchor,
                  "GRAPHIC::resizeOps( float , PICTURE *, OP_RASTER_MGR *, const LONG_POINT * )",
                  [&](BRED_OP *op, const LONG_POINT &at, BRED_OP **replacement) {
                      op->scaleUniform(picture, mgr, factor, factor, at, replacement);
                  });
}

void GRAPHIC::resizeOps(float factor, PICTURE *picture, OP_RASTER_MGR *mgr, const BBOX &box,
                        const LONG_POINT *anchor)
{
    // The box reaches the ops alone; the region is scaled without it, as in the other overload.
    resizeOpsWith(factor, picture, mgr, anchor,
                  "GRAPHIC::resizeOps( float , PICTURE *, OP_RASTER_MGR *, const BBOX &, const LONG_POINT * )",
                  [&](BRED_OP *op, const LONG_POINT &at, BRED_OP **replacement) {
                      op->scaleAt(picture, mgr, box, factor, factor, at, replacement);
                  });
}

void GRAPHIC::resizeOpsWith(float factor, PICTURE *picture, OP_RASTER_MGR *mgr, const LONG_POINT *anchor,
                            const char *where,
                            const std::function<void(BRED_OP *, const LONG_POINT &, BRED_OP **)> &resize)
{
    CALL_GUARD guard;
    // The finite test turns away NaN and infinity, the comparison zero and negative factors,
    // before anything has been changed.
    if (!(std::isfinite(factor) && factor > 0.0f)) {
        reportInvalidInvocation(where);
        return;
    }
    // The anchor is the caller's if given, else the top left corner of the picture's box, else (0,
    // 0) when there is no replay picture or its box is empty.
    LONG_POINT at(0, 0);
    if (anchor != nullptr) {
        at = *anchor;
    } else if (REPLAY_PICTURE *replay = replayPictureOf(picture)) {
        BBOX box;
        replay->viewBBox(&box);
        if (!box.isEmpty())
            at = LONG_POINT(box.left, box.top);
    }
    if (REGION *region = viewRegion()) {
        // The region goes first, around the same anchor as the ops; if it fails, no op has been
        // touched yet.
        region->scaleWithOutline(factor, factor, FLOAT_POINT(float(at.x), float(at.y)), mgr);
        if (errorPending())
            return;
    }
    // The list changes under a replacement, so the ops are taken first.
    std::vector<BRED_OP *> ops;
    forEachOp([&ops](BRED_OP *op) {
        ops.push_back(op);
        return true;
    });
    PERS_LINKED_LIST *list = viewOpList();
    for (BRED_OP *op : ops) {
        if (errorPending())
            break;
        BRED_OP *replacement = nullptr;
        resize(op, at, &replacement);
        if (errorPending()) {
            // A replacement made before the failure is not in the list yet, so it is deleted here.
            // If it is the op itself, the list still holds it and it must stay.
            if (replacement != nullptr && replacement != op) {
                NESTED_LEVEL cleanup;
                delete replacement;
            }
            break;
        }
        // Without a separate replacement the op keeps its place in the list.
        if (replacement == nullptr || replacement == op)
            continue;
        Boolean found = FALSE;
        list->replaceMember(op, replacement, &found);
        if (errorPending() || !found) {
            NESTED_LEVEL cleanup;
            delete replacement;
            // After an error the check at the top of the loop ends the walk; if the op was merely
            // not found, the remaining ops are still resized.
            continue;
        }
        replacement->setRef1(this);
        // The old op is deleted only once the list holds its replacement, so a failed exchange
        // leaves the original in use.
        delete op;
    }
    // This runs after an interrupted loop too, since some ops may already have changed; the nested
    // level keeps it apart from a pending error.
    NESTED_LEVEL recount;
    recountMarkedStore();
    invalidateBoxes();
}
