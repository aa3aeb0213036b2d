/*
 * Gathers the areas that source transforms cover into one record per source number, lets those
 * areas be fitted or scaled, and carries the change back into the transforms. Each record holds an
 * old and a new box: gathering leaves them equal, fitting and scaling change the new one, and
 * buildRefitTable turns the difference into a scale and a move. Gathering and rewriting share one
 * walk over layers, lenses and ops, which needs an installed SOURCE_OP_ACCESS and otherwise visits
 * nothing. Failures are left in the error slots, and the walks stop once an error is pending.
 */
#include "text/search_src_op.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "picture/objects/source_info_list.h"

namespace {

// Walks the list's records in order.
template <typename VISIT>
void forEachSrcInfo(SOURCE_INFO_LIST *list, VISIT visit)
{
    if (list == nullptr)
        return;
    // The list keeps its own current position, so it is saved and restored around the walk. An
    // error in a visit only ends the loop, and the restore is still reached.
    list->pushPosition();
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found))
        visit(*static_cast<SOURCE_INFO *>(member));
    list->popPosition();
}

// Zero-sized and inverted boxes both fail, so callers may divide by the width and height of a box
// that passes.
bool hasExtent(const FLOAT_BBOX &box) { return box.right - box.left > 0.0f && box.bottom - box.top > 0.0f; }

// Marks a box not filled yet: right and bottom lie before left and top.
const FLOAT_BBOX EMPTY_SOURCE_BOX{0.0f, 0.0f, -1.0f, -1.0f};

} // namespace

// Records store top, left, right, bottom, which is also the argument order of FLOAT_BBOX.
// setSrcInfoBox must keep to the same order.
FLOAT_BBOX viewSrcInfoBox(const SOURCE_INFO &record, Boolean new_box)
{
    const float *b = new_box ? record.newBox : record.oldBox;
    return FLOAT_BBOX(b[0], b[1], b[2], b[3]);
}

void setSrcInfoBox(SOURCE_INFO &record, Boolean new_box, const FLOAT_BBOX &box)
{
    float *b = new_box ? record.newBox : record.oldBox;
    b[0] = box.top;
    b[1] = box.left;
    b[2] = box.right;
    b[3] = box.bottom;
}

// The slot mode occupies the low 16 bits of flags.
int16_t viewSrcInfoSlotMode(const SOURCE_INFO &record) { return int16_t(uint16_t(uint32_t(record.flags) & 0xFFFFu)); }

void setSrcInfoSlotMode(SOURCE_INFO &record, int16_t mode)
{
    // The cast to uint16_t keeps a negative mode out of the upper half: flags 0x00030001 with mode
    // -1 become 0x0003FFFF, not 0xFFFFFFFF.
    record.flags = int32_t((uint32_t(record.flags) & 0xFFFF0000u) | uint16_t(mode));
}

// Without a filter, numbers from 1 up pass. A filter must have SOURCE_FILTER_ENTRIES readable
// entries, and it can also admit numbers below 1 by listing them.
Boolean SEARCH_SRC_OP::passesFilter(int16_t number, const int16_t *filter)
{
    if (filter == nullptr)
        return number >= 1 ? TRUE : FALSE;
    for (int32_t i = 0; i < SOURCE_FILTER_ENTRIES; ++i) {
        if (filter[i] == number)
            return TRUE;
    }
    return FALSE;
}

// Adds one box to the record of its source number, creating the list on first use. The list stays
// in ascending order with one record per number, which the search below relies on.
void SEARCH_SRC_OP::addSourceBox(SOURCE_INFO_LIST **list_ptr, int16_t number, const FLOAT_BBOX &box,
                                 int16_t slot_mode)
{
    CALL_GUARD guard;
    if (*list_ptr == nullptr) {
        *list_ptr = new (std::nothrow) SOURCE_INFO_LIST;
        if (*list_ptr == nullptr) {
            reportOutOfMemory("SEARCH_SRC_OP::getSrcInfoFromOpLayerList()");
            return;
        }
    }
    SOURCE_INFO_LIST *list = *list_ptr;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    SOURCE_INFO *record = nullptr;
    // Stops at the first number that is not smaller. With 1, 3, 5 in the list, adding 4 stops on 5
    // and inserts before it; adding 7 runs off the end, found is false and the record is appended.
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found)) {
        SOURCE_INFO *candidate = static_cast<SOURCE_INFO *>(member);
        if (candidate->sourceNumber < number)
            continue;
        if (candidate->sourceNumber == number)
            record = candidate;
        break;
    }
    if (record != nullptr) {
        FLOAT_BBOX merged = viewSrcInfoBox(*record, TRUE);
        // An unfilled box is replaced, not merged, since its zeros would pull the union to the
        // origin: a box starting at 10, 10 would become one starting at 0, 0.
        if (merged == EMPTY_SOURCE_BOX) {
            merged = box;
        } else {
            merged.top = std::min(merged.top, box.top);
            merged.left = std::min(merged.left, box.left);
            merged.right = std::max(merged.right, box.right);
            merged.bottom = std::max(merged.bottom, box.bottom);
        }
        setSrcInfoBox(*record, TRUE, merged);
    } else {
        if (found)
            list->addBefore(box.top, box.left, box.right, box.bottom, number);
        else
            list->addAtEnd(box.top, box.left, box.right, box.bottom, number);
        if (errorPending())
            return;
        // The add calls hand back no record, so the new one is looked up by its number.
        forEachSrcInfo(list, [&](SOURCE_INFO &r) {
            if (r.sourceNumber == number)
                record = &r;
        });
        if (record == nullptr)
            return;
        // The mode is set only when the record is created; later boxes of the same number leave it
        // alone. Numbers below 1 get mode 1 whatever was passed.
        setSrcInfoSlotMode(*record, number < 1 ? int16_t(1) : slot_mode);
    }
    // The old box follows the new one after each addition, so the two differ only once the record
    // has been fitted or scaled.
    setSrcInfoBox(*record, FALSE, viewSrcInfoBox(*record, TRUE));
}

// Enlarges or shrinks the box by one factor until it touches the picture on one axis, and centres
// it on the other. A box 100 wide and 50 high at the origin in a 200 by 200 picture gets s = 2, v
// = 50 and h = 0: left 0, right 200, top 50, bottom 150. On FALSE the output is not written.
Boolean SEARCH_SRC_OP::fitBox(const FLOAT_BBOX &box, float width, float height, FLOAT_BBOX *fitted)
{
    if (!hasExtent(box) || !(width > 0.0f) || !(height > 0.0f))
        return FALSE;
    float s = std::min(height / (box.bottom - box.top), width / (box.right - box.left));
    float v = (height - s * (box.top + box.bottom)) / 2.0f;
    float h = (width - s * (box.left + box.right)) / 2.0f;
    FLOAT_BBOX out(s * box.top + v, s * box.left + h, s * box.right + h, s * box.bottom + v);
    // Rounding can put an edge slightly outside the picture, so the edges are clamped.
    out.top = std::max(out.top, 0.0f);
    out.left = std::max(out.left, 0.0f);
    out.right = std::min(out.right, width);
    out.bottom = std::min(out.bottom, height);
    *fitted = out;
    return TRUE;
}

void SEARCH_SRC_OP::fitSrcInfoToPictures(SOURCE_INFO_LIST *list, Boolean force, SOURCE_SLOT_SIZES &slots)
{
    CALL_GUARD guard;
    forEachSrcInfo(list, [&](SOURCE_INFO &record) {
        int32_t n = record.sourceNumber;
        if (n < 1 || n > SOURCE_FILTER_ENTRIES)
            return;
        // Slots in mode 1 keep their boxes unless the caller forces the fit.
        if (!force && slots.slotMode(n) == 1)
            return;
        float w = 0.0f, h = 0.0f;
        // A slot that names no file, or whose size cannot be had, is fitted to the current
        // picture.
        if (!slots.namesFile(n) || !slots.pictureSize(n, FALSE, &w, &h))
            slots.currentPictureSize(&w, &h);
        if (errorPending())
            return;
        FLOAT_BBOX fitted;
        if (fitBox(viewSrcInfoBox(record, TRUE), w, h, &fitted))
            setSrcInfoBox(record, TRUE, fitted);
    });
}

namespace {

// Shrinks the box about its centre to fit the size, then moves it inside.
FLOAT_BBOX placeInsidePicture(FLOAT_BBOX box, float w, float h)
{
    float bw = box.right - box.left;
    float bh = box.bottom - box.top;
    if (bw > w || bh > h) {
        // Both ratios count towards d, but an axis shrinks only if it is itself too long. A 200 by
        // 400 box in a 100 by 100 picture gets d = 0.25 and becomes 50 by 100.
        float d = std::min(w / bw, h / bh);
        if (bw > w) {
            float in = bw * (1.0f - d) / 2.0f;
            box.left += in;
            box.right -= in;
        }
        if (bh > h) {
            float in = bh * (1.0f - d) / 2.0f;
            box.top += in;
            box.bottom -= in;
        }
    }
    // Both edges move together, so the size is kept: top -20 and bottom 60 become 0 and 80. The
    // box is no larger than the picture by now, so correcting one side is enough.
    if (box.top < 0.0f) {
        box.bottom -= box.top;
        box.top = 0.0f;
    } else if (box.bottom > h) {
        box.top += h - box.bottom;
        box.bottom = h;
    }
    if (box.left < 0.0f) {
        box.right -= box.left;
        box.left = 0.0f;
    } else if (box.right > w) {
        box.left += w - box.right;
        box.right = w;
    }
    return box;
}

float extentOf(float low, float high) { return high < low ? 0.0f : high - low; }

} // namespace

// Grows or shrinks each new box about its own centre by the ratio of the second box to the first,
// separately for each axis.
void SEARCH_SRC_OP::scaleSrcInfo(SOURCE_INFO_LIST *list, FLOAT_BBOX first, FLOAT_BBOX second,
                                 SOURCE_SLOT_SIZES &slots)
{
    CALL_GUARD guard;
    // The first box is the divisor below, so it must have an extent. The second may be empty or
    // inverted; its ratio is then 0 and boxes collapse to their centre on that axis.
    if (!hasExtent(first)) {
        reportError(ERR_SOURCE_BOX_EMPTY, "A source box has no width or height", "SEARCH_SRC_OP::scaleSrcInfo()");
        return;
    }
    float px = extentOf(second.left, second.right) / (first.right - first.left);
    float py = extentOf(second.top, second.bottom) / (first.bottom - first.top);
    forEachSrcInfo(list, [&](SOURCE_INFO &record) {
        setSrcInfoSlotMode(record, 1);
        FLOAT_BBOX box = viewSrcInfoBox(record, TRUE);
        if (px != 1.0f) {
            // Half the growth goes to each side. With px = 1.5, a box from 10 to 50 has grow = 10
            // and becomes 0 to 60.
            float grow = (box.right - box.left) * (px - 1.0f) / 2.0f;
            box.left -= grow;
            box.right += grow;
        }
        if (py != 1.0f) {
            float grow = (box.bottom - box.top) * (py - 1.0f) / 2.0f;
            box.top -= grow;
            box.bottom += grow;
        }
        int32_t n = record.sourceNumber;
        float w = 0.0f, h = 0.0f;
        // The range test comes first so that slots are asked only about valid numbers. Records
        // without a usable file size are still scaled but not moved inside a picture.
        if (n >= 1 && n <= SOURCE_FILTER_ENTRIES && slots.namesFile(n) && slots.pictureSize(n, TRUE, &w, &h) &&
            w > 0.0f && h > 0.0f && hasExtent(box))
            box = placeInsidePicture(box, w, h);
        setSrcInfoBox(record, TRUE, box);
    });
}

// The table is indexed by source number, and records outside its range are left out. An entry
// counts only when its number equals its index, which is how refitSourceOp tells filled entries
// from reset ones.
void SEARCH_SRC_OP::buildRefitTable(SOURCE_INFO_LIST *list, SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT])
{
    for (int32_t i = 0; i < SOURCE_NUMBER_COUNT; ++i)
        table[i] = SRC_INFO_TRANSFORM{};
    forEachSrcInfo(list, [&](SOURCE_INFO &record) {
        int32_t n = record.sourceNumber;
        if (n < 0 || n >= SOURCE_NUMBER_COUNT)
            return;
        SRC_INFO_TRANSFORM &e = table[n];
        FLOAT_BBOX old_box = viewSrcInfoBox(record, FALSE);
        FLOAT_BBOX new_box = viewSrcInfoBox(record, TRUE);
        e.scaleX = record.xScale;
        e.scaleY = record.yScale;
        e.offsetX = record.xOffset;
        e.offsetY = record.yOffset;
        e.oldLeft = old_box.left;
        e.oldTop = old_box.top;
        e.dx = new_box.left - old_box.left;
        e.dy = new_box.top - old_box.top;
        float old_w = old_box.right - old_box.left;
        float old_h = old_box.bottom - old_box.top;
        // An old box without width or height only moves along that axis.
        e.rx = old_w > 0.0f ? (new_box.right - new_box.left) / old_w : 1.0f;
        e.ry = old_h > 0.0f ? (new_box.bottom - new_box.top) / old_h : 1.0f;
        e.number = record.sourceNumber;
        // -1 means that the number stays; a value from 0 up makes the entry a renumbering, tied to
        // the op in opId.
        e.newNumber = record.newSourceNumber != record.sourceNumber ? record.newSourceNumber : int16_t(-1);
        e.opId = record.opId;
    });
}

// Rebuilds one op's shape matrix from its table entry. TRUE means that the entry applied to the
// op, even if no move or scale was large enough to carry out.
Boolean SEARCH_SRC_OP::refitSourceOp(const SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT], SOURCE_OP_VIEW &op)
{
    int16_t n = op.sourceNumber();
    if (n < 0 || n >= SOURCE_NUMBER_COUNT)
        return FALSE;
    const SRC_INFO_TRANSFORM &e = table[n];
    if (e.number != n)
        return FALSE;
    // A renumbering applies only to the op with the recorded id. Without one, the entry applies to
    // all ops with that number, but not to number 0.
    if (e.newNumber >= 0 ? op.persistentId() != e.opId : n <= 0)
        return FALSE;
    if (e.newNumber >= 0)
        op.setSourceNumber(e.newNumber);
    // The moves and scales below add up on the op, so they must start from a reset matrix.
    op.resetShapeMatrix();
    // Scaling about the origin also shifts the box, and this term makes up for it. With old left
    // 10, width 20 and new left 30, width 40, rx = 2, dx = 20 and tx = 10; the old edges 10 and 30
    // then land on 30 and 70.
    float tx = e.oldLeft * (1.0f - e.rx) + e.dx;
    float ty = e.oldTop * (1.0f - e.ry) + e.dy;
    bool moved = false;
    // The order matters: the record's own offset comes before the scale and is scaled with the
    // shape, while tx and ty come after it and are not. Differences within the tolerances are
    // skipped, leaving the op unmoved.
    if (std::fabs(e.offsetX) > 0.001f || std::fabs(e.offsetY) > 0.001f) {
        op.moveShapeBy(e.offsetX, e.offsetY);
        moved = true;
    }
    float sx = e.scaleX * e.rx;
    float sy = e.scaleY * e.ry;
    if (std::fabs(sx - 1.0f) > 0.00001f || std::fabs(sy - 1.0f) > 0.00001f) {
        op.scaleShapeAbout(sx, sy, 0.0f, 0.0f);
        moved = true;
    }
    if (std::fabs(tx) > 0.001f || std::fabs(ty) > 0.001f) {
        op.moveShapeBy(tx, ty);
        moved = true;
    }
    if (moved) {
        op.composeShapeMatrix();
        op.markLensChanged();
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Walking the lens transforms of op layers

#include "foundation/listed_members.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "text/search_text_op.h"

namespace {

SOURCE_OP_ACCESS *installedSourceOpAccess = nullptr;
const char W_SRC_WALK[] = "SEARCH_SRC_OP::getSrcInfoFromOpLayerList()";

// Every lens transform of the layers in order (the last layer only when
// asked), with its lens and layer.
template <typename VISIT>
void forEachSourceOp(OP_LAYER_LIST *layers, Boolean last_only, VISIT visit)
{
    SOURCE_OP_ACCESS *access = SOURCE_OP_ACCESS::installed();
    if (layers == nullptr || access == nullptr)
        return;
    std::vector<OP_LAYER *> all = listedMembers<OP_LAYER>(layers, W_SRC_WALK);
    // Keeps just the last layer, as overlays need.
    if (last_only && !all.empty())
        all.erase(all.begin(), all.end() - 1);
    for (OP_LAYER *layer : all) {
        LENS_LIST *lenses = nullptr;
        layer->viewLensList(&lenses);
        if (errorPending())
            return;
        for (LENS *lens : listedMembers<LENS>(lenses, W_SRC_WALK)) {
            for (BRED_OP *op : listedMembers<BRED_OP>(lens->viewOpList(), W_SRC_WALK)) {
                // The view is owned here and freed after each op, so a visitor must not keep a
                // reference to it. Ops for which no view is given are passed over.
                std::unique_ptr<SOURCE_OP_VIEW> view(access->viewSourceOp(lens, op));
                if (view)
                    visit(layer, lens, *view);
                if (errorPending())
                    return;
            }
        }
    }
}

} // namespace

SOURCE_OP_ACCESS *SOURCE_OP_ACCESS::installed() { return installedSourceOpAccess; }

// Ownership stays with the installer; the previous access is returned so that it can be restored.
SOURCE_OP_ACCESS *SOURCE_OP_ACCESS::install(SOURCE_OP_ACCESS *access)
{
    SOURCE_OP_ACCESS *previous = installedSourceOpAccess;
    installedSourceOpAccess = access;
    return previous;
}

// Adds to whatever the list already holds, so repeated calls over several versions build one union
// per source. For an overlay file only the last layer is read.
void SEARCH_SRC_OP::getSrcInfoFromOpLayerList(PERS_OBJECT_FILE *file, OP_LAYER_LIST *layers, const int16_t *filter,
                                              SOURCE_INFO_LIST **list, SOURCE_SLOT_SIZES *slots)
{
    CALL_GUARD guard;
    Boolean overlay = file != nullptr ? file->isOverlay() : FALSE;
    forEachSourceOp(layers, overlay, [&](OP_LAYER *, LENS *, SOURCE_OP_VIEW &op) {
        int16_t n = op.sourceNumber();
        if (!passesFilter(n, filter))
            return;
        // Mode 0 is recorded when there are no slots to ask or the number is below 1.
        int16_t slot_mode = slots != nullptr && n >= 1 ? slots->slotMode(n) : int16_t(0);
        addSourceBox(list, n, op.sourceBox(), slot_mode);
    });
}

// Applies the list's changes to the ops and, with redraw, replays each changed layer once instead
// of once per op. Without redraw the ops are still changed.
void SEARCH_SRC_OP::replaceSrcInfoInOpList(OP_LAYER_LIST *layers, Boolean last_only, SOURCE_INFO_LIST *list,
                                           Boolean redraw, PICTURE *picture)
{
    CALL_GUARD guard;
    if (list == nullptr || layers == nullptr || layers->viewCount() == 0)
        return;
    SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT];
    buildRefitTable(list, table);
    OP_LAYER *current_layer = nullptr;
    LENS *first_changed = nullptr;
    BBOX damage(0, 0, -1, -1);
    // Replays the layer just finished from its first changed lens over the gathered damage, then
    // resets both for the next one. With no changed lens it only resets, as on the first layer.
    auto replayLayer = [&]() {
        if (redraw && picture != nullptr && first_changed != nullptr && !errorPending()) {
            BBOX roi, clip;
            picture->replayFromEdit(first_changed, nullptr, damage, &roi, &clip, FALSE);
        }
        first_changed = nullptr;
        damage = BBOX(0, 0, -1, -1);
    };
    forEachSourceOp(layers, last_only, [&](OP_LAYER *layer, LENS *lens, SOURCE_OP_VIEW &op) {
        if (layer != current_layer) {
            replayLayer();
            current_layer = layer;
        }
        if (!refitSourceOp(table, op) || !redraw)
            return;
        // Marked here as well because refitSourceOp does not mark a lens whose op was only
        // renumbered.
        op.markLensChanged();
        if (first_changed == nullptr)
            first_changed = lens;
        BBOX covered;
        Boolean whole = FALSE;
        lens->viewTotalBBox(covered, &whole);
        // The empty start box is replaced, not merged, or its zero corner would stretch the damage
        // to the origin.
        if (!covered.isEmpty())
            damage = damage.isEmpty() ? covered
                                      : BBOX(std::min(damage.top, covered.top), std::min(damage.left, covered.left),
                                             std::max(damage.right, covered.right),
                                             std::max(damage.bottom, covered.bottom));
    });
    // No change of layer follows the last one, so its replay has to be started here.
    replayLayer();
    if (redraw && picture != nullptr && !errorPending())
        refreshRewrittenPicture(picture);
}
