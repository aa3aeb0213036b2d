// PICTURE: the order of the current op layer's graphics.  A graphic later
// in the graphic list replays later and so lies over the earlier ones; the
// lens list holds the lenses among them in the same relative order.
#include <algorithm>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/box_union.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/graphic_select_host.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/render_layers/rband_layer.h"

namespace {

constexpr int32_t SELECTION_OF_GROUPS = 3;
constexpr int32_t SELECTION_OF_SEVERAL = 4;

// The members of a list in order; false (error pending) when they cannot
// be gathered.
template <class MEMBER>
bool membersOf(PERS_LINKED_LIST *list, std::vector<MEMBER *> &members, const char *where)
{
    members = listedMembers<MEMBER>(list, where);
    return !errorPending();
}

template <class MEMBER>
ptrdiff_t indexOf(const std::vector<MEMBER *> &members, const void *member)
{
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] == member)
            return ptrdiff_t(i);
    return -1;
}

// Puts the member before (or after) the anchor, which must be in the list.
void addNextTo(PERS_LINKED_LIST *list, PERS_OBJECT *member, PERS_OBJECT *anchor, Boolean after)
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    list->findMember(anchor, &found);
    if (errorPending())
        return;
    if (!found) {
        reportInvalidInvocation("PICTURE: a graphic's place in its lists");
        return;
    }
    if (after)
        list->addAfter(member);
    else
        list->addBefore(member);
}

// Puts the member where it stood among the others: before the one that
// followed it, or at the end.
void putBack(PERS_LINKED_LIST *list, PERS_OBJECT *member, PERS_OBJECT *follower)
{
    NESTED_LEVEL cleanup;
    Boolean found = FALSE;
    list->findMember(member, &found);
    if (errorPending() || found)
        return;
    if (follower != nullptr)
        addNextTo(list, member, follower, FALSE);
    else
        list->addAtEnd(member);
}

BBOX truncatedBox(const FLOAT_BBOX &box)
{
    if (box.isEmpty())
        return BBOX();
    return BBOX(truncatedCoordinate(box.top), truncatedCoordinate(box.left), truncatedCoordinate(box.right),
                truncatedCoordinate(box.bottom));
}

// A move of the selection works on a selection of groups or of several
// graphics, over the current layer's lists; it starts from their members in
// order, and gives the layer.  Null: nothing to move, or an error is
// pending.
OP_LAYER *startSelectionMove(PICTURE *picture, SELECTION **selection, GRAPHIC_LIST **graphics, LENS_LIST **lenses,
                             std::vector<GRAPHIC *> &members, const char *where)
{
    picture->viewSelection(selection);
    if (errorPending() || *selection == nullptr)
        return nullptr;
    if ((*selection)->viewMode() != SELECTION_OF_GROUPS && (*selection)->viewMode() != SELECTION_OF_SEVERAL)
        return nullptr;
    OP_LAYER *layer = viewCurrOpLayerLists(picture, graphics, lenses, where);
    if (layer == nullptr || !membersOf(*graphics, members, where))
        return nullptr;
    return layer;
}

// The first place a graphic may move down to: just after the layer's
// freeze point, 0 when the layer is not frozen.  The graphics up to the
// freeze point live only in the frozen level, which stands for them in
// their order; a graphic that went in among them would be left out of it.
ptrdiff_t firstLivePlace(OP_LAYER *layer, const std::vector<GRAPHIC *> &members)
{
    GRAPHIC *marker = nullptr;
    layer->viewFreezeMarker(&marker);
    if (errorPending() || marker == nullptr)
        return 0;
    return indexOf(members, marker) + 1;
}

} // namespace

void PICTURE::viewSelection(SELECTION **selection_ptr) { viewRootSelection(selection_ptr, 6); }
void PICTURE::viewSecondSelection(SELECTION **selection_ptr) { viewRootSelection(selection_ptr, 9); }

void PICTURE::viewGraphicAfter(GRAPHIC *graphic, GRAPHIC **after_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::viewGraphicAfter( GRAPHIC *, GRAPHIC ** )";
    *after_ptr = nullptr;
    GRAPHIC_LIST *graphics = nullptr;
    _viewGraphicList(&graphics);
    std::vector<GRAPHIC *> members;
    if (errorPending() || !membersOf(graphics, members, where))
        return;
    const ptrdiff_t at = indexOf(members, graphic);
    if (at >= 0 && size_t(at) + 1 < members.size())
        *after_ptr = members[size_t(at) + 1];
}

void PICTURE::viewOverlapBBox(GRAPHIC *graphic, Boolean last_op_box, int32_t count, BBOX &box)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::viewOverlapBBox( GRAPHIC *, Boolean, long, BBOX * )";
    box.makeEmpty();
    GRAPHIC_LIST *graphics = nullptr;
    _viewGraphicList(&graphics);
    std::vector<GRAPHIC *> members;
    if (errorPending() || graphic == nullptr || !membersOf(graphics, members, where))
        return;
    const ptrdiff_t at = indexOf(members, graphic);
    if (at < 0)
        return;
    BBOX own;
    if (last_op_box)
        graphic->viewLastOpBBox(this, own);
    else
        graphic->viewDamageBBox(this, own);
    int32_t seen = 0;
    for (size_t i = size_t(at) + 1; i < members.size() && !errorPending(); ++i) {
        if (count > 0 && seen++ >= count)
            break;
        BBOX later;
        members[i]->viewDamageBBox(this, later);
        const BBOX shared = sharedBox(own, later);
        if (box.isEmpty())
            box = shared;
        else
            uniteBox(box, shared);
    }
}

void PICTURE::moveGraphicDownward(GRAPHIC *graphic, int32_t count)
{
    moveGraphic(graphic, count, FALSE, "PICTURE::moveGraphicDownward( GRAPHIC *, long )");
}

void PICTURE::moveGraphicUpward(GRAPHIC *graphic, int32_t count)
{
    moveGraphic(graphic, count, TRUE, "PICTURE::moveGraphicUpward( GRAPHIC *, long )");
}

// Downward the graphic steps back over up to count graphics and goes in
// before the one reached; upward the mirror image.  The farthest lens
// passed anchors it in the lens list.
void PICTURE::moveGraphic(GRAPHIC *graphic, int32_t count, Boolean upward, const char *where)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    OP_LAYER *layer = graphic != nullptr ? viewCurrOpLayerLists(this, &graphics, &lenses, where) : nullptr;
    if (layer == nullptr)
        return;
    std::vector<GRAPHIC *> members;
    std::vector<LENS *> lens_members;
    if (!membersOf(graphics, members, where) || !membersOf(lenses, lens_members, where))
        return;
    const ptrdiff_t at = indexOf(members, graphic);
    const ptrdiff_t last = ptrdiff_t(members.size()) - 1;
    const ptrdiff_t first = firstLivePlace(layer, members);
    if (errorPending() || at < 0 || (!upward && at <= first) || (upward && at == last))
        return;
    // In a frozen layer all the way down stops at the first live place.
    if (count <= 0 && !upward && first > 0)
        count = int32_t(at - first);
    GRAPHIC *const follower = at < last ? members[size_t(at) + 1] : nullptr;
    const ptrdiff_t lens_at = indexOf(lens_members, graphic);
    LENS *const lens_follower =
        lens_at >= 0 && size_t(lens_at) + 1 < lens_members.size() ? lens_members[size_t(lens_at) + 1] : nullptr;

    graphics->removeMember(graphic);
    GRAPHIC *anchor = nullptr;
    if (!errorPending()) {
        if (count <= 0) {
            if (upward)
                graphics->addAtEnd(graphic);
            else
                graphics->addAtBeginning(graphic);
            if (!lens_members.empty())
                anchor = upward ? lens_members.back() : lens_members.front();
        } else {
            ptrdiff_t reached = at;
            for (int32_t step = 0; step < count; ++step) {
                const ptrdiff_t next = upward ? reached + 1 : reached - 1;
                if (next < (upward ? 0 : first) || next > last)
                    break;
                reached = next;
                if (members[size_t(reached)]->isLens())
                    anchor = members[size_t(reached)];
            }
            addNextTo(graphics, graphic, members[size_t(reached)], upward);
        }
    }
    // Only a lens has a place in the lens list to move.
    if (!errorPending() && anchor != nullptr && anchor != graphic && lens_at >= 0) {
        lenses->removeMember(graphic);
        if (!errorPending())
            addNextTo(lenses, graphic, anchor, upward);
    }
    if (errorPending()) {
        putBack(graphics, graphic, follower);
        if (lens_at >= 0)
            putBack(lenses, graphic, lens_follower);
    }
}

void PICTURE::moveSelectionDownward(int32_t)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::moveSelectionDownward( long )";
    SELECTION *selection = nullptr;
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    std::vector<GRAPHIC *> members;
    OP_LAYER *layer = startSelectionMove(this, &selection, &graphics, &lenses, members, where);
    if (layer == nullptr)
        return;
    // In a frozen layer the bottom is the first live place: the lenses go
    // in after the freeze point, and after the last frozen lens in the lens
    // list.  A frozen lens stays where it is.
    const ptrdiff_t first = firstLivePlace(layer, members);
    GRAPHIC *const frozen_end = first > 0 ? members[size_t(first) - 1] : nullptr;
    GRAPHIC *last_frozen_lens = nullptr;
    std::vector<GRAPHIC *> chosen;
    ptrdiff_t last_at = -1;
    for (size_t i = 0; i < members.size() && !errorPending(); ++i) {
        if (!members[i]->isLens())
            continue;
        if (ptrdiff_t(i) < first) {
            last_frozen_lens = members[i];
            continue;
        }
        Boolean selected = FALSE;
        selection->isSelected(members[i], &selected);
        if (selected) {
            chosen.push_back(members[i]);
            last_at = ptrdiff_t(i);
        }
    }
    // No lens, or the lenses are already the bottom ones.
    if (errorPending() || chosen.empty() || last_at == first + ptrdiff_t(chosen.size()) - 1)
        return;
    for (auto it = chosen.rbegin(); it != chosen.rend() && !errorPending(); ++it) {
        graphics->removeMember(*it);
        if (!errorPending())
            lenses->removeMember(*it);
        if (errorPending())
            break;
        if (frozen_end != nullptr)
            addNextTo(graphics, *it, frozen_end, TRUE);
        else
            graphics->addAtBeginning(*it);
        if (errorPending())
            break;
        if (last_frozen_lens != nullptr)
            addNextTo(lenses, *it, last_frozen_lens, TRUE);
        else
            lenses->addAtBeginning(static_cast<LENS *>(*it));
    }
    const BBOX box = truncatedBox(selection->viewBBox());
    if (errorPending() || box.isEmpty())
        return;
    BBOX roi, clip;
    replayFromEdit(chosen.front(), nullptr, box, &roi, &clip, FALSE);
    if (!errorPending())
        noteDamage(roi, clip);
}

void PICTURE::moveSelectionUpward(int32_t count)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::moveSelectionUpward( long )";
    SELECTION *selection = nullptr;
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    std::vector<GRAPHIC *> members;
    if (startSelectionMove(this, &selection, &graphics, &lenses, members, where) == nullptr)
        return;
    std::vector<GRAPHIC *> chosen;
    GRAPHIC *restart = nullptr;
    BBOX collected;
    for (GRAPHIC *member : members) {
        if (errorPending())
            return;
        if (!member->isLens())
            continue;
        Boolean selected = FALSE;
        selection->isSelected(member, &selected);
        if (errorPending())
            return;
        if (!selected) {
            if (!chosen.empty() && restart == nullptr)
                restart = member;
            continue;
        }
        chosen.push_back(member);
        BBOX overlap;
        viewOverlapBBox(member, FALSE, count, overlap);
        uniteBox(collected, overlap);
    }
    if (errorPending() || restart == nullptr)
        return;
    for (GRAPHIC *lens : chosen) {
        graphics->removeMember(lens);
        if (!errorPending())
            lenses->removeMember(lens);
        if (!errorPending())
            graphics->addAtEnd(lens);
        if (!errorPending())
            lenses->addAtEnd(static_cast<LENS *>(lens));
        if (errorPending())
            return;
    }
    if (collected.isEmpty())
        return;
    BBOX roi, clip;
    replayFromEdit(restart, nullptr, collected, &roi, &clip, FALSE);
    if (!errorPending())
        noteDamage(roi, clip);
}

void PICTURE::insertGraphicBefore(GRAPHIC *graphic, GRAPHIC *anchor)
{
    insertGraphicNextTo(graphic, anchor, FALSE, "PICTURE::insertGraphicBefore( GRAPHIC *, GRAPHIC * )");
}

void PICTURE::insertGraphicAfter(GRAPHIC *graphic, GRAPHIC *anchor)
{
    insertGraphicNextTo(graphic, anchor, TRUE, "PICTURE::insertGraphicAfter( GRAPHIC *, GRAPHIC * )");
}

// The new graphic joins the anchor's op layer.  A new lens goes next to
// the anchor in the lens list too; when the anchor is no lens, next to the
// nearest lens on the far side, so the lens order follows the graphics.
void PICTURE::insertGraphicNextTo(GRAPHIC *graphic, GRAPHIC *anchor, Boolean after, const char *where)
{
    CALL_GUARD guard;
    if (graphic == nullptr || anchor == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    OP_LAYER *layer = dynamic_cast<OP_LAYER *>(anchor->viewRef1());
    if (layer == nullptr)
        viewCurrOpLayer(this, &layer);
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    if (!errorPending() && layer != nullptr)
        layer->viewGraphicList(&graphics);
    if (!errorPending() && layer != nullptr)
        layer->viewLensList(&lenses);
    if (!errorPending() && (graphics == nullptr || lenses == nullptr))
        reportInvalidInvocation(where);
    std::vector<GRAPHIC *> members;
    if (errorPending() || !membersOf(graphics, members, where))
        return;
    const ptrdiff_t at = indexOf(members, anchor);
    if (at < 0) {
        reportInvalidInvocation(where);
        return;
    }
    graphic->setRef1(layer);
    addNextTo(graphics, graphic, anchor, after);
    if (errorPending() || !graphic->isLens())
        return;
    GRAPHIC *lens_anchor = anchor->isLens() ? anchor : nullptr;
    if (lens_anchor == nullptr) {
        if (after) {
            for (ptrdiff_t i = at - 1; i >= 0 && lens_anchor == nullptr; --i)
                lens_anchor = members[size_t(i)]->isLens() ? members[size_t(i)] : nullptr;
        } else {
            for (size_t i = size_t(at) + 1; i < members.size() && lens_anchor == nullptr; ++i)
                lens_anchor = members[i]->isLens() ? members[i] : nullptr;
        }
    }
    if (lens_anchor != nullptr)
        addNextTo(lenses, graphic, lens_anchor, after);
    else if (after)
        lenses->addAtBeginning(static_cast<LENS *>(graphic));
    else
        lenses->addAtEnd(static_cast<LENS *>(graphic));
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        graphics->removeMember(graphic);
    }
}

void PICTURE::appendGraphic(GRAPHIC *graphic) { addGraphicAtEnd(graphic, TRUE, "PICTURE::appendGraphic( GRAPHIC * )"); }

void PICTURE::prependGraphic(GRAPHIC *graphic)
{
    addGraphicAtEnd(graphic, FALSE, "PICTURE::prependGraphic( GRAPHIC * )");
}

void PICTURE::addGraphicAtEnd(GRAPHIC *graphic, Boolean at_end, const char *where)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    OP_LAYER *layer = graphic != nullptr ? viewCurrOpLayerLists(this, &graphics, &lenses, where) : nullptr;
    if (layer == nullptr) {
        if (!errorPending())
            reportInvalidInvocation(where);
        return;
    }
    graphic->setRef1(layer);
    if (at_end)
        graphics->addAtEnd(graphic);
    else
        graphics->addAtBeginning(graphic);
    if (errorPending() || !graphic->isLens())
        return;
    if (at_end)
        lenses->addAtEnd(static_cast<LENS *>(graphic));
    else
        lenses->addAtBeginning(static_cast<LENS *>(graphic));
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        graphics->removeMember(graphic);
    }
}

void PICTURE::viewBaseGraphicCount(int32_t *count_ptr)
{
    CALL_GUARD guard;
    *count_ptr = 0;
    GRAPHIC_LIST *graphics = nullptr;
    viewBaseGraphicList(&graphics);
    if (!errorPending() && graphics != nullptr)
        *count_ptr = graphics->viewCount();
}

void PICTURE::viewLensCount(int32_t *count_ptr)
{
    CALL_GUARD guard;
    *count_ptr = 0;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    LENS_LIST *lenses = nullptr;
    if (!errorPending() && layer != nullptr)
        layer->viewLensList(&lenses);
    if (!errorPending() && lenses != nullptr)
        *count_ptr = lenses->viewCount();
}

namespace {

OP_LAYER *layerOrCurrent(PICTURE *picture, OP_LAYER *layer)
{
    if (layer == nullptr)
        viewCurrOpLayer(picture, &layer);
    return layer;
}

} // namespace

void PICTURE::removeGraphic(GRAPHIC *graphic, OP_LAYER *layer)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    if (graphic == nullptr)
        return;
    viewPictureRoot(&root);
    if (errorPending() || root == nullptr)
        return;
    layer = layerOrCurrent(this, layer);
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    if (!errorPending() && layer != nullptr) {
        layer->viewGraphicList(&graphics);
        if (!errorPending())
            layer->viewLensList(&lenses);
    }
    // A frozen graphic's effect lies in the layer's frozen level, which
    // stands for the graphics up to the freeze point: once one of them goes
    // that level no longer holds, and the layer is unfrozen before it does,
    // so that its freeze point never names a graphic it lost.
    if (!errorPending() && layer != nullptr && graphic->isFrozen())
        unfreezeLayer(layer);
    if (!errorPending() && graphics != nullptr && lenses != nullptr) {
        graphics->removeMember(graphic);
        if (!errorPending() && graphic->isLens())
            lenses->removeMember(static_cast<LENS *>(graphic));
        layer->markReplayNeeded();
    }
    if (!errorPending() && is_suspended)
        forgetPendingGraphic(graphic);
    if (!errorPending())
        deselectAllOps(TRUE);
}

void PICTURE::unfreezeLayer(OP_LAYER *layer)
{
    CALL_GUARD guard;
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(this, &current);
    if (errorPending())
        return;
    if (layer == current)
        unfreeze();
    else
        layer->clearFreezeMarker();
}

// A graphic that leaves the picture while redraw is suspended is no longer
// pending, and its outline goes from the display.
void PICTURE::forgetPendingGraphic(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *pending = nullptr;
    viewPendingGraphicList(&pending, FALSE);
    Boolean listed = FALSE;
    if (!errorPending() && pending != nullptr)
        pending->findMember(graphic, &listed);
    if (errorPending() || !listed)
        return;
    pending->removeMember(graphic);
    GEOM_COMP *shape = nullptr;
    if (!errorPending())
        graphic->viewShape(&shape);
    if (errorPending() || shape == nullptr || rband_layer == nullptr)
        return;
    for (int32_t ordinal : {1, 2})
        if (rband_layer->isInOrdinal(shape, ordinal) && !errorPending())
            rband_layer->removeShape(shape, ordinal);
}

void PICTURE::removeFromGraphicList(GRAPHIC *graphic, OP_LAYER *layer)
{
    CALL_GUARD guard;
    layer = layerOrCurrent(this, layer);
    GRAPHIC_LIST *graphics = nullptr;
    if (!errorPending() && layer != nullptr)
        layer->viewGraphicList(&graphics);
    if (errorPending() || graphics == nullptr || graphic == nullptr)
        return;
    graphics->removeMember(graphic);
    layer->markReplayNeeded();
}

void PICTURE::selectGraphic(INT_OBJECT *object, Boolean add)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::selectGraphic( INT_OBJECT *, Boolean )";
    if (object == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    if (BRED_OP *op = dynamic_cast<BRED_OP *>(object)) {
        if (add)
            selectOp(op);
        else
            deselectOp(op);
        return;
    }
    GRAPHIC_SELECT_HOST *host = GRAPHIC_SELECT_HOST::current();
    if (host == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    GRAPHIC *graphic = dynamic_cast<GRAPHIC *>(object);
    GROUP *group = graphic != nullptr && graphic->isLens() ? graphic->viewGroup() : nullptr;
    host->selectThroughTool(this, group != nullptr ? static_cast<INT_OBJECT *>(group) : object, add);
}

namespace {

// The op layer a drop target stands for: itself, a graphic's owner, or the
// owner of an operation's graphic.
OP_LAYER *dropLayerOf(INT_OBJECT *target)
{
    if (auto *layer = dynamic_cast<OP_LAYER *>(target))
        return layer;
    INT_OBJECT *owner = target->viewRef1();
    if (dynamic_cast<BRED_OP *>(target) != nullptr && owner != nullptr)
        owner = owner->viewRef1();
    return dynamic_cast<OP_LAYER *>(owner);
}

// Puts the lenses among the graphics into the lens list where the graphic
// list has them: each before the first lens that follows it there.
void placeLenses(LENS_LIST *lenses, const std::vector<GRAPHIC *> &order, const std::vector<GRAPHIC *> &moved)
{
    for (auto it = order.rbegin(); it != order.rend() && !errorPending(); ++it) {
        GRAPHIC *graphic = *it;
        if (!graphic->isLens() || std::find(moved.begin(), moved.end(), graphic) == moved.end())
            continue;
        GRAPHIC *follower = nullptr;
        for (auto later = it.base(); later != order.end() && follower == nullptr; ++later)
            if ((*later)->isLens())
                follower = *later;
        if (follower != nullptr)
            addNextTo(lenses, graphic, follower, FALSE);
        else
            lenses->addAtEnd(static_cast<LENS *>(graphic));
    }
}

// After a failed move: every moved graphic that is in neither place goes
// back where it was in the former order, in both lists.
void restoreOrder(GRAPHIC_LIST *graphics, LENS_LIST *lenses, const std::vector<GRAPHIC *> &recorded,
                  const std::vector<GRAPHIC *> &moving)
{
    NESTED_LEVEL cleanup;
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
        GRAPHIC *graphic = *it;
        const auto was = std::find(recorded.begin(), recorded.end(), graphic);
        GRAPHIC *follower = nullptr;
        GRAPHIC *lens_follower = nullptr;
        for (auto later = was + 1; later != recorded.end(); ++later) {
            if (follower == nullptr)
                follower = *later;
            if (lens_follower == nullptr && (*later)->isLens())
                lens_follower = *later;
        }
        putBack(graphics, graphic, follower);
        if (graphic->isLens())
            putBack(lenses, graphic, lens_follower);
    }
}

} // namespace

void PICTURE::moveSelectionTo(INT_OBJECT *target, GRAPHIC *dragged, Boolean before)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::moveSelectionTo( INT_OBJECT *, GRAPHIC *, Boolean )";
    if (target == nullptr || dragged == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    SELECTION *selection = nullptr;
    viewSelection(&selection);
    if (errorPending() || selection == nullptr)
        return;
    Boolean dragged_selected = FALSE;
    selection->isSelected(dragged, &dragged_selected);
    if (!errorPending() && !dragged_selected) {
        clearSelection(FALSE);
        if (!errorPending())
            selectGraphic(dragged, TRUE);
    }
    if (errorPending() || selection->viewMode() < SELECTION_LENS || selection->viewMode() > SELECTION_RTOPS)
        return;
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    OP_LAYER *source_layer = viewCurrOpLayerLists(this, &graphics, &lenses, where);
    std::vector<GRAPHIC *> recorded;
    if (source_layer == nullptr || !membersOf(graphics, recorded, where))
        return;
    GRAPHIC_LIST *const source_graphics = graphics;
    LENS_LIST *const source_lenses = lenses;
    OP_LAYER *target_layer = dropLayerOf(target);
    if (target_layer == nullptr) {
        reportInvalidInvocation(where);
        return;
    }

    // The moving graphics in their former order; the caches of what lies
    // from the first of the target and the dragged graphic on go stale.
    std::vector<GRAPHIC *> moving;
    bool dropping = false;
    for (GRAPHIC *graphic : recorded) {
        if (graphic == target || graphic == dragged)
            dropping = true;
        if (dropping && (graphic == target || graphic == dragged || graphic->isLens()))
            graphic->dropCache();
        Boolean selected = FALSE;
        selection->isSelected(graphic, &selected);
        if (errorPending())
            return;
        if (selected && graphic != target)
            moving.push_back(graphic);
    }
    if (moving.empty())
        return;
    for (GRAPHIC *graphic : moving) {
        graphics->removeMember(graphic);
        if (!errorPending() && graphic->isLens())
            lenses->removeMember(graphic);
        if (errorPending())
            break;
    }

    const Boolean changes_layer = target_layer != source_layer ? TRUE : FALSE;
    if (!errorPending() && changes_layer) {
        refreshAll(target_layer, TRUE);
        if (!errorPending() && viewCurrOpLayerLists(this, &graphics, &lenses, where) != target_layer)
            reportInvalidInvocation(where);
    }
    // Into the target layer's graphic list: next to the target, or at the
    // top when the target is the layer itself.
    std::vector<GRAPHIC *> order;
    if (!errorPending() && membersOf(graphics, order, where)) {
        auto at = std::find(order.begin(), order.end(), target);
        if (at == order.end() && target != target_layer) {
            reportInvalidInvocation(where);
        } else {
            auto place = at == order.end() ? order.end() : (before ? at : at + 1);
            order.insert(place, moving.begin(), moving.end());
            // The last first, so that each goes before one already in place.
            for (auto moved = moving.rbegin(); moved != moving.rend(); ++moved) {
                GRAPHIC *graphic = *moved;
                graphic->setRef1(target_layer);
                auto it = std::find(order.begin(), order.end(), graphic);
                if (it + 1 != order.end())
                    addNextTo(graphics, graphic, *(it + 1), FALSE);
                else
                    graphics->addAtEnd(graphic);
                if (errorPending())
                    break;
            }
            if (!errorPending())
                placeLenses(lenses, order, moving);
        }
    }
    if (errorPending()) {
        for (GRAPHIC *graphic : moving)
            graphic->setRef1(source_layer);
        restoreOrder(source_graphics, source_lenses, recorded, moving);
        return;
    }
    if (changes_layer) {
        for (GRAPHIC *graphic : moving) {
            if (graphic->isLens())
                selection->addLens(static_cast<LENS *>(graphic), FALSE);
            else if (graphic->isRtop())
                selection->addRtop(static_cast<RTOP *>(graphic), FALSE);
            if (errorPending())
                return;
        }
        selection->updateBBox();
        return;
    }
    // Within one layer: replay from the first place whose graphic changed.
    const BBOX box = truncatedBox(selection->viewBBox());
    size_t first_changed = 0;
    while (first_changed < recorded.size() && first_changed < order.size() &&
           recorded[first_changed] == order[first_changed])
        ++first_changed;
    if (box.isEmpty() || first_changed == order.size())
        return;
    BBOX roi, clip;
    replayFromEdit(order[first_changed], nullptr, box, &roi, &clip, FALSE);
    if (!errorPending())
        noteDamage(roi, clip);
}
