/*
 * Marks objects of a picture as skipped or shown, steps its stored state backwards, and replays
 * the area touched by an edit or a drop shadow. The replaying operations share one path: work out
 * a box, refresh the graphic's cached boxes, ask the picture to replay from a graphic and
 * operation, then note the resulting region and clip as damage. For edits made in place, a setter
 * must run before the change, because it captures the box that performOn later unites with the new
 * one. Failures travel through the error slots, so steps that depend on earlier ones test
 * errorPending first. A failed run keeps its pointers, while a completed one clears them.
 */
#include "editor/picture_state_ops.h"

#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_file.h"
#include "foundation/sm_file.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/selection.h"

namespace {

// A bucket fill reads the picture beyond its own box: a change to it
// redoes the picture's whole replay box.
constexpr int32_t BUCKET_FILL_KIND = 55;
// "Redrawing Image..."
constexpr int32_t REDRAWING_TITLE = 10025;

// Every operation constructed in these sources passes these same arguments to BRED_OP.
ImplConstr transientArgs() { return newPersArgs(0, BRED_OP_BODY_END, 8); }

// A null editor gives a null picture, so callers need only one null test to cover both cases.
PICTURE *pictureOf(BRED *editor) { return editor != nullptr ? editor->viewPicture() : nullptr; }

Boolean isBucketFill(BRED_OP *op) { return op != nullptr && op->viewKind() == BUCKET_FILL_KIND ? TRUE : FALSE; }

// The box a change of the operation (or of the whole graphic) touches:
// within a lens the operation's own box, a bucket fill elsewhere the
// picture's replay box, else the graphic's damage box.
BBOX changedBox(PICTURE *picture, GRAPHIC *graphic, BRED_OP *op)
{
    // The order of the tests matters: a bucket fill inside a lens takes the first branch and gets
    // its own rendered box, not the picture's replay box. With a null op, both special cases fall
    // through to the graphic's damage box.
    BBOX box;
    if (graphic->isLens() && op != nullptr)
        graphic->viewOpRenderedBBox(picture, op, box);
    else if (isBucketFill(op))
        picture->viewReplayBBox(&box);
    else
        graphic->viewDamageBBox(picture, box);
    return box;
}

// Must follow any change to a skipped mark or to an operation, since the boxes are cached in the
// graphic. Dropping them first makes the second call work from the present state.
void refreshBoxes(PICTURE *picture, GRAPHIC *graphic)
{
    graphic->invalidateBoxes();
    graphic->computeBoxes(picture);
}

// A null op stands for the graphic as a whole. The roi and clip are outputs of the replay, so
// damage is noted only when it succeeded; otherwise they would not describe anything replayed.
void replayAndNote(PICTURE *picture, GRAPHIC *from, BRED_OP *op, const BBOX &box)
{
    CALL_GUARD guard;
    BBOX roi, clip;
    picture->replayFromEdit(from, op, box, &roi, &clip, FALSE);
    if (!errorPending())
        picture->noteDamage(roi, clip);
}

} // namespace

Boolean isSkippedObject(const INT_OBJECT *object)
{
    return object != nullptr && (object->viewStateWord() & SKIPPED_STATE_BIT) != 0 ? TRUE : FALSE;
}

// Changes the one bit and keeps the others: state 5 becomes 7 when skipped, and 7 goes back to 5
// when shown. It neither refreshes boxes nor replays, so both are left to the caller.
void setSkippedObject(INT_OBJECT *object, Boolean skipped)
{
    const uint32_t state = object->viewStateWord();
    object->setStateWord(skipped ? state | SKIPPED_STATE_BIT : state & ~SKIPPED_STATE_BIT);
}

SKIP_OP::SKIP_OP() : BRED_OP(transientArgs()) {}

void SKIP_OP::setTarget(GRAPHIC *graphic, BRED_OP *target_op, Boolean skip_it)
{
    target = graphic;
    op = target_op;
    skip = skip_it;
}

// Does not touch the target. If one is still set, performOn acts on that and not on this list.
void SKIP_OP::setOpList(PERS_LINKED_LIST *ops, Boolean skip_it)
{
    opList = ops;
    skip = skip_it;
}

void SKIP_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    PICTURE *picture = pictureOf(editor);
    if (picture == nullptr) {
        reportInvalidInvocation("SKIP_OP::performOn( BRED * )");
        return;
    }
    // A target wins over a list. Since skipTarget clears it on success, a later run of the same
    // object can reach the list or the selection.
    if (target != nullptr)
        skipTarget(picture);
    else
        skipSelected(picture);
}

void SKIP_OP::skipTarget(PICTURE *picture)
{
    CALL_GUARD guard;
    if (target->isOpLayer()) {
        // A layer is not replayed: its composite level is redone where its
        // boxes say.
        OP_LAYER *layer = static_cast<OP_LAYER *>(target);
        // The boxes are recomputed and read before the mark changes, so an error here returns with
        // the layer's mark as it was.
        layer->resetReplayBoxes(picture);
        BBOX roi, clip;
        layer->viewReplayRoiBBox(roi);
        layer->viewReplayClipBBox(clip);
        if (errorPending())
            return;
        setSkippedObject(layer, skip);
        picture->noteDamage(roi, clip);
    } else {
        // Shown first, so that the boxes count what the object draws.
        setSkippedObject(target->isLens() && op != nullptr ? static_cast<INT_OBJECT *>(op) : target, FALSE);
        refreshBoxes(picture, target);
        if (errorPending())
            return;
        const BBOX box = changedBox(picture, target, op);
        BBOX roi, clip;
        // Runs while the object still counts as shown, so the roi and clip cover its pixels even
        // when it is about to be hidden. The wanted mark is set only after this succeeds.
        picture->replayFromEdit(target, op, box, &roi, &clip, FALSE);
        if (errorPending())
            return;
        setSkippedObject(target->isLens() && op != nullptr ? static_cast<INT_OBJECT *>(op) : target, skip);
        // The mark has just changed what the graphic draws, so the boxes computed for the shown
        // state are replaced before damage is noted.
        refreshBoxes(picture, target);
        if (!errorPending())
            picture->noteDamage(roi, clip);
    }
    if (errorPending())
        return;
    target = nullptr;
    op = nullptr;
}

void SKIP_OP::skipSelected(PICTURE *picture)
{
    CALL_GUARD guard;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    GRAPHIC_LIST *graphics = nullptr;
    if (!errorPending())
        picture->_viewGraphicList(&graphics);
    if (errorPending() || selection == nullptr || graphics == nullptr)
        return;
    // Members come in the picture's list order, so the search below finds the earliest selected
    // graphic. It is the replay start for the selection case and null when nothing is selected.
    const std::vector<GRAPHIC *> members = listedMembers<GRAPHIC>(graphics);
    GRAPHIC *first = nullptr;
    for (GRAPHIC *graphic : members) {
        Boolean selected = FALSE;
        selection->isSelected(graphic, &selected);
        if (errorPending())
            return;
        if (selected) {
            first = graphic;
            break;
        }
    }
    // Stays null when whole graphics are marked, which makes the replay start at the graphic and
    // not at one of its operations.
    BRED_OP *start_op = nullptr;
    BBOX damage;
    // Marks one object whose mark differs and widens the damage by the box
    // it changes, taken with the object shown.
    auto mark = [&](GRAPHIC *graphic, BRED_OP *each) {
        INT_OBJECT *object = each != nullptr ? static_cast<INT_OBJECT *>(each) : graphic;
        // Objects that already have the wanted mark add no damage. If that holds for all of them,
        // damage stays empty and nothing is replayed. It also means an object met twice is handled
        // once.
        if (isSkippedObject(object) == skip)
            return;
        BBOX box = changedBox(picture, graphic, each);
        setSkippedObject(object, skip);
        refreshBoxes(picture, graphic);
        // When a mark is being cleared, the first box was taken while the object was still skipped
        // and can be empty. It is then taken again after the refresh, with the object shown.
        if (box.isEmpty())
            box = changedBox(picture, graphic, each);
        uniteBox(damage, box);
    };
    // An empty list counts as no list and falls through to the selected graphics.
    if (opList != nullptr && opList->viewCount() > 0) {
        // The listed operations are the picture's selected operations,
        // which need not lie in a selected graphic nor all in one: each is
        // marked in the graphic that records it, and the replay starts at
        // the earliest of those graphics.
        const std::vector<BRED_OP *> listed_ops = listedMembers<BRED_OP>(opList);
        // The lambda captures first by reference, so an operation whose first reference is not a
        // graphic falls back to the graphic found by the loop below, not to the selected one found
        // above.
        auto ownerOf = [&](BRED_OP *each) {
            auto *owner = dynamic_cast<GRAPHIC *>(each->viewRef1());
            return owner != nullptr ? owner : first;
        };
        first = nullptr;
        // Finds the replay start in list order, whatever the order of the listed operations. If
        // the list names operation 4 of the second graphic and then operation 2 of the first, the
        // start is the first graphic at its operation 2.
        for (GRAPHIC *graphic : members) {
            for (BRED_OP *each : listedMembers<BRED_OP>(graphic->viewOpList()))
                for (BRED_OP *candidate : listed_ops)
                    if (candidate == each && start_op == nullptr)
                        start_op = each;
            if (start_op != nullptr) {
                first = graphic;
                break;
            }
        }
        for (BRED_OP *each : listed_ops) {
            GRAPHIC *owner = ownerOf(each);
            if (errorPending())
                return;
            if (owner != nullptr)
                mark(owner, each);
        }
    } else {
        if (first == nullptr)
            return;
        // A group is replaced by its members, because the marks go on the graphics and not on the
        // group.
        std::vector<GRAPHIC *> chosen;
        for (RTOP *rtop : listedMembers<RTOP>(&selection->viewRtopList()))
            chosen.push_back(static_cast<GRAPHIC *>(rtop));
        for (LENS *lens : listedMembers<LENS>(&selection->viewLensList()))
            chosen.push_back(static_cast<GRAPHIC *>(lens));
        for (GROUP *group : listedMembers<GROUP>(&selection->viewGroupList()))
            for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList()))
                chosen.push_back(member);
        for (GRAPHIC *graphic : chosen) {
            if (errorPending())
                return;
            mark(graphic, nullptr);
        }
    }
    if (errorPending())
        return;
    // One replay covers all the marked objects: it starts at the earliest graphic and spans the
    // union of their boxes.
    if (!damage.isEmpty() && first != nullptr)
        replayAndNote(picture, first, start_op, damage);
    if (errorPending())
        return;
    target = nullptr;
    op = nullptr;
    opList = nullptr;
}

void SKIP_OP::redrawAll(BRED *editor)
{
    CALL_GUARD guard;
    PICTURE *picture = pictureOf(editor);
    SESSION *session = SESSION::current();
    if (picture == nullptr) {
        reportInvalidInvocation("SKIP_OP::redrawAll( BRED * )");
        return;
    }
    if (session != nullptr)
        session->beginProgress(REDRAWING_TITLE, nullptr);
    // Comes before any mark is cleared. From here to the end there is no early return, so the
    // progress level opened above is closed on every path; later steps test errorPending instead.
    picture->softCommit();
    OP_LAYER *layer = nullptr;
    if (!errorPending())
        viewCurrOpLayer(picture, &layer);
    GRAPHIC_LIST *graphics = nullptr;
    if (!errorPending() && layer != nullptr)
        layer->viewGraphicList(&graphics);
    GRAPHIC *frozen = nullptr;
    if (!errorPending() && layer != nullptr)
        layer->viewFreezeMarker(&frozen);
    std::vector<GRAPHIC *> members = errorPending() ? std::vector<GRAPHIC *>() : listedMembers<GRAPHIC>(graphics);
    size_t from = 0;
    // Members up to and including the freeze marker are left alone. With five members and the
    // marker at index 1, the walk starts at index 2. With no marker, or one that is not in the
    // list, it starts at 0.
    for (size_t i = 0; frozen != nullptr && i < members.size(); ++i)
        if (members[i] == frozen)
            from = i + 1;
    BBOX damage;
    GRAPHIC *start = nullptr;
    BRED_OP *start_op = nullptr;
    for (size_t i = from; i < members.size() && !errorPending(); ++i) {
        GRAPHIC *graphic = members[i];
        bool changed = false;
        // A skipped graphic is shown before its box is read, so that the box counts what it will
        // draw.
        if (isSkippedObject(graphic)) {
            setSkippedObject(graphic, FALSE);
            refreshBoxes(picture, graphic);
            BBOX box;
            graphic->viewDamageBBox(picture, box);
            uniteBox(damage, box);
            changed = true;
        }
        BRED_OP *first_shown = nullptr;
        bool op_changed = false;
        for (BRED_OP *each : listedMembers<BRED_OP>(graphic->viewOpList())) {
            if (isSkippedObject(each)) {
                setSkippedObject(each, FALSE);
                BBOX box;
                graphic->viewOpRenderedBBox(picture, each, box);
                uniteBox(damage, box);
                // Remembers only the first operation shown again, and only if the graphic itself
                // was not skipped. With operations 2 and 4 skipped, the replay can start at 2; a
                // graphic that was itself skipped must be replayed whole, so its start operation
                // is null.
                if (!changed && !op_changed)
                    first_shown = each;
                op_changed = true;
            }
        }
        if (op_changed)
            refreshBoxes(picture, graphic);
        // Only the first changed graphic sets the start; later ones just widen the damage.
        if (start == nullptr && (changed || op_changed)) {
            start = graphic;
            start_op = changed ? nullptr : first_shown;
        }
    }
    if (!errorPending() && start != nullptr && !damage.isEmpty())
        replayAndNote(picture, start, start_op, damage);
    // Reached with an error pending as well, so the progress display does not stay open after a
    // failure.
    if (session != nullptr) {
        NESTED_LEVEL cleanup;
        session->closeProgress();
    }
}

UNDO_OP::UNDO_OP() : BRED_OP(transientArgs()) {}

void UNDO_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    undoPicture(pictureOf(editor));
}

// Does nothing, and reports no error, for a null picture, a picture without a store, or a store
// with no level to undo. Otherwise the selections are stored before the flush so that it can
// include them, and the undo runs only if both steps succeeded.
void UNDO_OP::undoPicture(PICTURE *picture)
{
    CALL_GUARD guard;
    SM_FILE *store = picture != nullptr ? picture->viewStore() : nullptr;
    if (store == nullptr || !store->canUndo())
        return;
    picture->storeSelections();
    if (!errorPending())
        picture->flush();
    if (!errorPending())
        picture->undo();
}

REVERT_OP::REVERT_OP() : BRED_OP(transientArgs()) {}

void REVERT_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    PICTURE *picture = pictureOf(editor);
    SM_FILE *store = picture != nullptr ? picture->viewStore() : nullptr;
    if (store == nullptr)
        return;
    // At the base level the flush below is not needed, so the picture goes straight back.
    if (store->isAtBaseLevel()) {
        picture->undoRedoAll(TRUE);
        return;
    }
    // One step held or many, the way back is the same: objects made since
    // they were last written hang only from loaded ones and are written
    // first, so that going back to the saved state drops them with the
    // rest.  Left alone with one step held, a single edit would outlive
    // the revert.
    picture->flush();
    if (!errorPending())
        picture->undoRedoAll(TRUE);
}

MODIFY_OP_OP::MODIFY_OP_OP() : BRED_OP(transientArgs()) {}

void MODIFY_OP_OP::setTarget(PICTURE *picture, GRAPHIC *target, BRED_OP *target_op)
{
    CALL_GUARD guard;
    graphic = target;
    op = target_op;
    // Emptied first, so a reused object cannot carry the box of an earlier target into the next
    // replay.
    oldBox.makeEmpty();
    if (picture == nullptr || graphic == nullptr)
        return;
    if (graphic->isLens() && op != nullptr)
        graphic->viewOpRenderedBBox(picture, op, oldBox);
    else
        graphic->viewDamageBBox(picture, oldBox);
}

void MODIFY_OP_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    PICTURE *picture = pictureOf(editor);
    if (picture == nullptr || graphic == nullptr || op == nullptr) {
        reportInvalidInvocation("MODIFY_OP_OP::performOn( BRED * )");
        return;
    }
    SESSION *session = SESSION::current();
    if (session != nullptr)
        session->setProgressText(op->viewName());
    // A skipped graphic or operation draws nothing, so its change needs no replay. The pointers
    // are still cleared below, as the work counts as done.
    if (!isSkippedObject(graphic) && !isSkippedObject(op)) {
        refreshBoxes(picture, graphic);
        BBOX box = errorPending() ? BBOX() : changedBox(picture, graphic, op);
        // A change that shrinks the operation still redraws what it covered.
        uniteBox(box, oldBox);
        if (!errorPending())
            replayAndNote(picture, graphic, op, box);
        // After a bucket fill is replayed, the selection's bounding box is brought up to date and
        // the session is told that the selection changed.
        if (!errorPending() && isBucketFill(op)) {
            SELECTION *selection = nullptr;
            picture->viewSelection(&selection);
            if (!errorPending() && selection != nullptr)
                selection->updateBBox();
            if (!errorPending() && session != nullptr)
                session->noteSelectionChanged(TRUE);
        }
        if (errorPending())
            return;
    }
    graphic = nullptr;
    op = nullptr;
}

namespace {

// The box a drop shadow covers: the box it renders; empty without one.
BBOX shadowBoxOf(BRED_OP *shadow)
{
    BBOX box;
    if (shadow == nullptr)
        return box;
    // The call requires these three outputs, but only the box is used here.
    int16_t extra = 0;
    int32_t brush = 0, spare = 0;
    shadow->viewRenderedBBox(box, &extra, &brush, &spare);
    return box;
}

// The lens's cache no longer holds its region's look: it is replayed over
// the box.
void replayLensRegion(PICTURE *picture, GRAPHIC *lens, REGION *region, const BBOX &box)
{
    CALL_GUARD guard;
    // The cache is invalidated even when the box is empty and no replay follows, because the
    // region's look has changed either way.
    if (lens->isLens())
        static_cast<LENS *>(lens)->invalidateCacheFor(region);
    if (!errorPending() && !box.isEmpty())
        replayAndNote(picture, lens, nullptr, box);
}

} // namespace

SHADOW_REDRAW_OP::SHADOW_REDRAW_OP() : BRED_OP(transientArgs()) {}

void SHADOW_REDRAW_OP::setLens(GRAPHIC *target)
{
    // Call this while the old settings still hold: the shadow's box is measured here and kept by
    // value. A lens without a region or a shadow gives an empty old box.
    lens = target;
    region = lens != nullptr ? lens->viewRegion() : nullptr;
    shadow = region != nullptr ? region->viewShadowOp() : nullptr;
    oldBox = shadowBoxOf(shadow);
}

void SHADOW_REDRAW_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    PICTURE *picture = pictureOf(editor);
    if (picture == nullptr || lens == nullptr || region == nullptr) {
        reportInvalidInvocation("SHADOW_REDRAW_OP::performOn( BRED * )");
        return;
    }
    // The shadow may have shrunk or gone: what it covered is redrawn too.
    BBOX box = shadowBoxOf(region->viewShadowOp());
    uniteBox(box, oldBox);
    replayLensRegion(picture, lens, region, box);
    if (errorPending())
        return;
    lens = nullptr;
    region = nullptr;
    shadow = nullptr;
}

SET_SHADOW_OP::SET_SHADOW_OP() : BRED_OP(transientArgs()) {}

void SET_SHADOW_OP::setShadow(GRAPHIC *target, BRED_OP *drop_shadow)
{
    lens = target;
    region = lens != nullptr ? lens->viewRegion() : nullptr;
    shadow = drop_shadow;
}

void SET_SHADOW_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    PICTURE *picture = pictureOf(editor);
    if (picture == nullptr || lens == nullptr || region == nullptr || shadow == nullptr) {
        reportInvalidInvocation("SET_SHADOW_OP::performOn( BRED * )");
        return;
    }
    // The order is fixed: the shadow is performed on the editor first, then handed to the region,
    // and only then is the lens replayed. A failure in performing it leaves the region's shadow
    // unchanged.
    shadow->performOn(editor);
    if (!errorPending())
        region->setShadowOp(shadow);
    // The box is taken from the shadow the region now holds, not from the one passed in.
    if (!errorPending())
        replayLensRegion(picture, lens, region, shadowBoxOf(region->viewShadowOp()));
    if (errorPending())
        return;
    lens = nullptr;
    region = nullptr;
    shadow = nullptr;
}
