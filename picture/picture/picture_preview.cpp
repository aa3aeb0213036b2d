// Preview stores: a small scratch picture of the area an operation is about
// to change, as it looks before the selected lenses.  The area is the
// selection's box grown by a margin on each side and cut to the picture; a
// selection that misses the picture shows the whole of it.  Without a
// selected lens (or with a lens that has rendered nothing) the preview is
// resampled from what the picture renders; with lenses it is the current
// layer's base replayed up to the topmost selected lens, taken and then
// dropped again.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/region_shadow.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"

namespace {
const char W_PREVIEW[] =
    "PICTURE::genPreviewPixStore( PIX_STORE **, int, int, float, BBOX *, BBOX *, Boolean )";

int32_t clampedCoordinate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

BBOX unitedBox(const BBOX &a, const BBOX &b)
{
    return BBOX(std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}

// Where x of [from_low, from_high] lands in [to_low, to_high], truncated.
// A one-pixel source span has no scale: everything lands on to_low.
int32_t mapCoordinate(int32_t x, int32_t from_low, int32_t from_high, int32_t to_low, int32_t to_high)
{
    const double span = double(from_high) - double(from_low);
    if (span == 0.0)
        return to_low;
    const double factor = (double(to_high) - double(to_low)) / span;
    return clampedCoordinate(int64_t(std::trunc(double(to_low) + factor * (double(x) - double(from_low)))));
}

// The selected lenses of kinds 3 and 4 (the first group's members, or the
// selection's lenses).
void collectSelectedLenses(SELECTION *selection, std::vector<LENS *> *lenses)
{
    selection->pushPositions();
    Boolean found = FALSE;
    if (selection->viewMode() == SELECTION_GROUP) {
        GROUP *group = nullptr;
        selection->viewGroupList().viewFirst(&group, &found);
        GRAPHIC_LIST *members = found && group != nullptr ? group->viewMemberList() : nullptr;
        GRAPHIC *member = nullptr;
        if (members != nullptr) {
            members->pushPosition();
            for (members->viewFirst(&member, &found); found && !errorPending(); members->viewNext(&member, &found))
                if (LENS *lens = dynamic_cast<LENS *>(member))
                    lenses->push_back(lens);
            NESTED_LEVEL keep;
            members->popPosition();
        }
    } else {
        LENS *lens = nullptr;
        LENS_LIST &list = selection->viewLensList();
        for (list.viewFirst(&lens, &found); found && !errorPending(); list.viewNext(&lens, &found))
            lenses->push_back(lens);
    }
    NESTED_LEVEL keep;
    selection->popPositions();
}

// The graphic just before the lens in the list, null when it is the first.
GRAPHIC *graphicBefore(GRAPHIC_LIST *list, LENS *lens)
{
    Ordinal ordinal = 0;
    list->pushPosition();
    list->PERS_LINKED_LIST::viewOrdinal(lens, &ordinal);
    GRAPHIC *before = nullptr;
    if (!errorPending() && int32_t(ordinal) > 0)
        list->viewAt(Ordinal(int32_t(ordinal) - 1), &before);
    NESTED_LEVEL keep;
    list->popPosition();
    return before;
}
} // namespace

LENS *PICTURE::viewTopmostSelectedLens(SELECTION *selection)
{
    CALL_GUARD guard;
    const int32_t mode = selection->viewMode();
    if (mode == SELECTION_LENS)
        return selection->viewFirstLens();
    if (mode != SELECTION_GROUP && mode != SELECTION_SEVERAL)
        return nullptr;
    std::vector<LENS *> lenses;
    try {
        lenses.reserve(8);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_PREVIEW);
        return nullptr;
    }
    collectSelectedLenses(selection, &lenses);
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    LENS_LIST *list = nullptr;
    if (!errorPending() && layer != nullptr)
        layer->viewLensList(&list);
    if (errorPending() || list == nullptr)
        return nullptr;
    // The topmost is the one latest in the layer's lens list.
    LENS *topmost = nullptr;
    Ordinal highest = 0;
    list->pushPosition();
    for (LENS *lens : lenses) {
        Boolean member = FALSE;
        list->findMember(lens, &member);
        if (errorPending() || !member)
            continue;
        Ordinal ordinal = 0;
        list->viewOrdinal(lens, &ordinal);
        if (topmost == nullptr || ordinal > highest) {
            topmost = lens;
            highest = ordinal;
        }
    }
    NESTED_LEVEL keep;
    list->popPosition();
    return topmost;
}

void PICTURE::genPreviewPixStore(PIX_STORE **store_ptr, int32_t width, int32_t height, float enlargement,
                                 BBOX *sel_box_ptr, BBOX *area_box_ptr, Boolean include_shadow)
{
    CALL_GUARD guard;
    *store_ptr = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    SELECTION *selection = nullptr;
    if (!errorPending() && root != nullptr)
        root->viewSelection(&selection);
    if (errorPending())
        return;
    if (selection == nullptr || scratch_manager == nullptr || width < 1 || height < 1) {
        reportInvalidInvocation(W_PREVIEW);
        return;
    }
    const int32_t mode = selection->viewMode();
    const FLOAT_BBOX &stored = selection->viewBBox();
    BBOX sel_box(truncatedCoordinate(stored.top), truncatedCoordinate(stored.left),
                 truncatedCoordinate(stored.right), truncatedCoordinate(stored.bottom));
    if (include_shadow && mode == SELECTION_LENS) {
        LENS *lens = viewTopmostSelectedLens(selection);
        REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
        REGION_SHADOW *shadow = region != nullptr ? dynamic_cast<REGION_SHADOW *>(region->viewShadowOp()) : nullptr;
        if (shadow != nullptr) {
            BBOX shadow_box;
            shadow->viewShadowBBox(region, shadow_box);
            if (!shadow_box.isEmpty())
                sel_box = sel_box.isEmpty() ? shadow_box : unitedBox(sel_box, shadow_box);
        }
    }
    if (errorPending())
        return;

    // The margin on each side is the share of the selection's own extent.
    const double grow = std::isfinite(enlargement) ? double(enlargement) - 1.0 : 0.0;
    const int64_t sel_h = sel_box.isEmpty() ? 0 : int64_t(sel_box.bottom) - sel_box.top + 1;
    const int64_t sel_w = sel_box.isEmpty() ? 0 : int64_t(sel_box.right) - sel_box.left + 1;
    const int64_t dy = int64_t(std::trunc(std::clamp(double(sel_h) * grow, -4.0e9, 4.0e9)));
    const int64_t dx = int64_t(std::trunc(std::clamp(double(sel_w) * grow, -4.0e9, 4.0e9)));
    BBOX area(clampedCoordinate(sel_box.top - dy), clampedCoordinate(sel_box.left - dx),
              clampedCoordinate(sel_box.right + dx), clampedCoordinate(sel_box.bottom + dy));
    BBOX picture_box;
    viewBBox(&picture_box);
    sel_box = overlapOf(sel_box, picture_box);
    area = overlapOf(area, picture_box);
    if (sel_box.isEmpty() || area.isEmpty()) {
        sel_box = picture_box;
        area = picture_box;
    }

    PIX_STORE *preview = nullptr;
    scratch_manager->viewTmpStore(&preview, FALSE);
    if (errorPending())
        return;
    LENS *lens = viewTopmostSelectedLens(selection);
    BBOX lens_box;
    if (lens != nullptr)
        lens->viewOpBBox(this, lens_box);
    if (errorPending())
        return;
    if (lens == nullptr || lens_box.isEmpty()) {
        // Rendering is shown from the render target whenever the plain
        // display store would not show it as it is.
        PIX_STORE *source = nullptr;
        if (curr_layer_index > 0 || sel_box_ptr != nullptr || isInFastMode())
            viewRenderPixStore(&source);
        else
            viewDisplayPixStore(&source);
        if (!errorPending() && source == nullptr)
            reportInvalidInvocation(W_PREVIEW);
        if (errorPending())
            return;
        source->viewBBox(area);
        preview->createFromBBox(source, area.top, area.left, area.right, area.bottom, width, height, FALSE);
    } else {
        GRAPHIC_LIST *graphics = nullptr;
        PIX_STORE *base = nullptr;
        _viewGraphicList(&graphics);
        viewLayerBasePixStore(&base);
        if (!errorPending() && (graphics == nullptr || base == nullptr))
            reportInvalidInvocation(W_PREVIEW);
        BBOX roi, clip;
        if (!errorPending())
            replayFromEdit(lens, nullptr, area, &roi, &clip, FALSE);
        GRAPHIC *before = errorPending() ? nullptr : graphicBefore(graphics, lens);
        if (!errorPending() && before != nullptr)
            replayUntil(before, area, nullptr);
        if (!errorPending())
            preview->createFromBBox(base, area.top, area.left, area.right, area.bottom, width, height, FALSE);
        // The replay beneath the lens was only for the preview.
        if (base != nullptr) {
            NESTED_LEVEL rollback;
            base->shallowRollback();
        }
    }
    if (errorPending())
        return;
    if (area_box_ptr != nullptr)
        *area_box_ptr = area;

    BBOX preview_box;
    preview->viewBBox(preview_box);
    if (curr_layer_index > 0) {
        // Above the base the layer's own pixels carry its transparency;
        // the preview shows them opaque.
        int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
        preview->viewTileRange(preview_box, &first_row, &first_col, &last_row, &last_col);
        for (int32_t row = first_row; row <= last_row && !errorPending(); ++row)
            for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
                TILE *tile = nullptr;
                preview->editTile(row, col, &tile);
                if (tile == nullptr)
                    continue;
                BBOX tile_box;
                tile->viewBBox(&tile_box);
                tile->setAlphas(tile_box, LONG_POINT(0, 0), 255);
                preview->releaseTile(tile);
            }
    }
    if (!errorPending())
        preview->commit();
    if (errorPending())
        return;
    *store_ptr = preview;
    if (sel_box_ptr != nullptr) {
        sel_box_ptr->left = mapCoordinate(sel_box.left, area.left, area.right, preview_box.left, preview_box.right);
        sel_box_ptr->right = mapCoordinate(sel_box.right, area.left, area.right, preview_box.left, preview_box.right);
        sel_box_ptr->top = mapCoordinate(sel_box.top, area.top, area.bottom, preview_box.top, preview_box.bottom);
        sel_box_ptr->bottom =
            mapCoordinate(sel_box.bottom, area.top, area.bottom, preview_box.top, preview_box.bottom);
    }
}
