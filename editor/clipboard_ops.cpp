/*
 * Carries clipboard edits on operations inside one lens and supplies the shared routines for
 * placing whole objects in a picture. Copy and cut fill the session's operation clipboard with
 * duplicates and record the lens box's corner as its origin; paste turns that origin into a shift
 * for the next lens. Each of these edits must have its lens and lists set before performOn, and
 * performOn forgets the lens after success. Edits that change the lens gather one damage box and
 * replay the picture over it at the end, even when a step fails part way. Errors travel as a
 * pending state that is tested between steps, so the order of calls decides what a failure leaves
 * behind.
 */
#include "editor/clipboard_ops.h"

#include <new>
#include <vector>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/op_clipboard.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "geometry/geom_comp.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/libraries/image_clip.h"
#include "picture/op_masks/mask.h"
#include "pixels/pix_store.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_header.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"

namespace {

// Values compared with the selection's viewMode when findInsertionObject looks for a neighbour;
// any other mode yields no neighbour.
enum CLIP_SELECTION_MODE { CLIP_ONE_LENS = 2, CLIP_GROUPS = 3 };

ImplConstr clipOpArgs() { return newPersArgs(0, BRED_OP_BODY_END, 8); }

// A null editor gives a null picture, so callers cover both cases with one test.
PICTURE *clipPictureOf(BRED *editor) { return editor != nullptr ? editor->viewPicture() : nullptr; }

// An empty damage box is replaced outright, an empty addition ignored.
void widenDamage(BBOX &damage, const BBOX &box) { uniteBox(damage, box); }

// Replays the picture for the lens over the box and notes the damage.
void replayLensOver(PICTURE *picture, GRAPHIC *lens, BRED_OP *start, const BBOX &box)
{
    // An empty box means nothing visible changed, so callers may pass their gathered damage
    // without testing it. The replay fills in the two boxes that noteDamage needs, which is why
    // damage is noted only once the replay has succeeded.
    CALL_GUARD guard;
    if (box.isEmpty())
        return;
    BBOX roi, clip;
    picture->replayFromEdit(lens, start, box, &roi, &clip, FALSE);
    if (!errorPending())
        picture->noteDamage(roi, clip);
}

// The box an operation of the graphic affects in the picture.
BBOX opAffectedBox(PICTURE *picture, GRAPHIC *graphic, BRED_OP *op)
{
    BBOX box;
    graphic->viewOpRenderedBBox(picture, op, box);
    return box;
}

// Null when no session is current; the performOn methods refuse to run in that case.
OP_CLIPBOARD *sessionOpClipboard()
{
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewOpClipboard() : nullptr;
}

// Null without a current session, and callers hand that null on as the raster manager.
OP_RASTER_MGR *sessionScratchMgr()
{
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewScratchNames() : nullptr;
}

// Every operation of the list, in order; an operation that is not one of
// the lens's is refused before anything changes.
bool listedOpsOf(GRAPHIC *lens, PERS_LINKED_LIST *ops, std::vector<BRED_OP *> &out, const char *where)
{
    // The result is a snapshot in a vector, so callers can remove operations from the lens or from
    // the list itself while they loop over it. An empty list passes the check and gives an empty
    // vector.
    CALL_GUARD guard;
    out = listedMembers<BRED_OP>(ops, where);
    PERS_LINKED_LIST *own = lens->viewOpList();
    for (BRED_OP *op : out) {
        Boolean found = FALSE;
        // A lens without an operation list leaves found at FALSE, so the first listed operation is
        // refused below.
        if (own != nullptr && !errorPending())
            own->findMember(op, &found);
        if (errorPending())
            return false;
        if (!found) {
            reportError(ERR_LIST_NO_POSITION, "The operation is not in the lens", where);
            return false;
        }
    }
    return !errorPending();
}

} // namespace

// ---- CLIPBOARD_OP

CLIPBOARD_OP::CLIPBOARD_OP() : BRED_OP(clipOpArgs()) {}

CLIPBOARD_OP::~CLIPBOARD_OP() = default;

// Keeps a list sorted through the side table of keys, since the members do not carry one.
// Inserting keys 5, 2, 5 gives first 5, then 2 before it, and the second 5 at the end, because an
// equal key does not stop the search. Walking the list moves its current position, and the
// insertion relies on that.
void CLIPBOARD_OP::insertByPosition(PERS_OBJECT *object, int32_t key, PERS_LINKED_LIST *list)
{
    CALL_GUARD guard;
    if (object == nullptr || list == nullptr) {
        reportInvalidInvocation("CLIPBOARD_OP::insertByPosition( PERS_OBJECT *, long, PERS_LINKED_LIST * )");
        return;
    }
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found)) {
        // A member that was not placed through this method has no key here and is passed over, so
        // it never stops the search.
        const auto known = positions.find(member);
        if (known != positions.end() && known->second > key)
            break;
    }
    if (errorPending())
        return;
    // The loop broke off with the list positioned on the first member with a greater key, and
    // addBefore works at that position. When found is FALSE the walk ran off the end and the
    // object belongs last.
    if (found)
        list->addBefore(object);
    else
        list->addAtEnd(object);
    // The key is recorded only after the insertion worked, so a failed insert adds no key for an
    // object that is not in the list.
    if (!errorPending())
        positions[object] = key;
}

// Supplies the neighbour that placeDuplicate inserts next to. It reads the placement field,
// whereas placeDuplicate takes the placement as an argument, so a caller has to keep the two in
// agreement. A null result is acceptable there, as before or after nothing becomes on top.
GRAPHIC *CLIPBOARD_OP::findInsertionObject(SELECTION *selection)
{
    CALL_GUARD guard;
    if (selection == nullptr)
        return nullptr;
    if (selection->viewMode() == CLIP_ONE_LENS) {
        LENS *lens = nullptr;
        Boolean found = FALSE;
        selection->viewLensList().viewFirst(&lens, &found);
        return found ? lens : nullptr;
    }
    if (selection->viewMode() == CLIP_GROUPS) {
        GROUP *group = nullptr;
        Boolean found = FALSE;
        selection->viewGroupList().viewFirst(&group, &found);
        GRAPHIC_LIST *members = found && group != nullptr ? group->viewMemberList() : nullptr;
        if (errorPending() || members == nullptr)
            return nullptr;
        GRAPHIC *member = nullptr;
        // Pasting after a group has to clear its last member; for other placements the first
        // member is the reference.
        if (placement == PLACE_AFTER)
            members->viewLast(&member, &found);
        else
            members->viewFirst(&member, &found);
        return found ? member : nullptr;
    }
    return nullptr;
}

// The members are cast to LENS without a check, so the list must hold nothing else.
void CLIPBOARD_OP::moveLensesInto(PERS_LINKED_LIST *list, SELECTION *selection)
{
    CALL_GUARD guard;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    // The walk starts again from the front after each removal, because the member just handled is
    // gone. viewFirst also makes the front member the current one, which is the one remove takes
    // out.
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewFirst(&member, &found)) {
        selection->addLens(static_cast<LENS *>(member), TRUE);
        // A lens that the selection did not accept stays in the list, and the pending error ends
        // the loop, so it is not lost from both.
        if (!errorPending())
            list->remove();
    }
}

void CLIPBOARD_OP::moveRtopsInto(PERS_LINKED_LIST *list, SELECTION *selection)
{
    CALL_GUARD guard;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    // Works as moveLensesInto does: the front is fetched afresh each time, and an RTOP leaves the
    // list only after the selection has taken it.
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewFirst(&member, &found)) {
        selection->addRtop(static_cast<RTOP *>(member), TRUE);
        if (!errorPending())
            list->remove();
    }
}

// Sorts by way of a temporary list keyed on each member's ordinal in the picture. If the source
// lists C and A, at ordinals 7 and 2, the temporary list becomes A, C and the target receives them
// in that order. The source group keeps its members and its list position.
void CLIPBOARD_OP::gatherGroupMembers(GROUP *target, GROUP *source, PICTURE *in_picture)
{
    CALL_GUARD guard;
    static const char where[] = "CLIPBOARD_OP::gatherGroupMembers( GROUP *, GROUP *, PICTURE * )";
    GRAPHIC_LIST *from = source != nullptr ? source->viewMemberList() : nullptr;
    GRAPHIC_LIST *to = target != nullptr ? target->viewMemberList() : nullptr;
    GRAPHIC_LIST *graphics = nullptr;
    if (in_picture != nullptr && !errorPending())
        in_picture->_viewGraphicList(&graphics);
    if (errorPending())
        return;
    if (from == nullptr || to == nullptr || graphics == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    LENS_LIST sorted(LENS_LIST::newArgs());
    if (errorPending())
        return;
    from->pushPosition();
    for (GRAPHIC *member : listedMembers<GRAPHIC>(from, where)) {
        Ordinal ordinal = 0;
        graphics->viewOrdinal(member, &ordinal);
        if (errorPending())
            break;
        insertByPosition(member, int32_t(ordinal), &sorted);
        if (errorPending())
            break;
    }
    // Reached after a failed step too, since the loop above breaks instead of returning; the
    // pushed position would otherwise stay on the list.
    from->popPosition();
    for (GRAPHIC *member : listedMembers<GRAPHIC>(&sorted, where)) {
        if (errorPending())
            break;
        to->addAtEnd(member);
    }
    // The temporary list only lends its links.
    NESTED_LEVEL cleanup;
    sorted.removeAll();
}

void CLIPBOARD_OP::placeDuplicate(GRAPHIC *duplicate, GRAPHIC *insertion, int32_t where, BBOX &first_damage,
                                  BBOX &second_damage)
{
    CALL_GUARD guard;
    static const char here[] = "CLIPBOARD_OP::placeDuplicate( GRAPHIC *, GRAPHIC *, int, BBOX &, BBOX & )";
    REGION *region = duplicate != nullptr ? duplicate->viewRegion() : nullptr;
    if (picture == nullptr || region == nullptr) {
        reportInvalidInvocation(here);
        return;
    }
    GEOM_COMP *shape = region->viewShape();
    // With the view centre at (500, 400) and the clip centre at (120, 100) the duplicate moves by
    // (380, 300). Shape, region and operations are moved separately by this same offset, so
    // leaving one out would pull the outline and the contents apart.
    const LONG_POINT offset(viewCentreX - clipCentreX, viewCentreY - clipCentreY);
    if (shape != nullptr)
        shape->moveBy(offset);
    if (!errorPending())
        region->moveBy(offset);
    if (!errorPending())
        duplicate->moveOpsBy(FLOAT_POINT(float(offset.x), float(offset.y)));
    if (errorPending())
        return;
    // Both layers are optional and are filled after the move, so they receive the final position.
    // A gray-masked region adds its mask shape as a second outline.
    if (rbandLayer != nullptr && shape != nullptr) {
        rbandLayer->addShape(shape, 1);
        GEOM_COMP *mask_shape = !errorPending() && region->hasGrayMask() ? region->viewLensMaskShape() : nullptr;
        if (!errorPending() && mask_shape != nullptr)
            rbandLayer->addShape(mask_shape, 1);
    }
    if (!errorPending() && regionLayer != nullptr)
        regionLayer->addRegion(region, TRUE);
    if (errorPending())
        return;
    // Before or after nothing is read as on top.
    if ((where == PLACE_BEFORE || where == PLACE_AFTER) && insertion == nullptr)
        where = PLACE_AT_TOP;
    switch (where) {
    case PLACE_AT_BOTTOM:
        picture->prependGraphic(duplicate);
        break;
    case PLACE_AT_TOP:
        picture->appendGraphic(duplicate);
        break;
    case PLACE_BEFORE:
        picture->insertGraphicBefore(duplicate, insertion);
        break;
    case PLACE_AFTER:
        picture->insertGraphicAfter(duplicate, insertion);
        break;
    default:
        return;
    }
    // A skipped object is in the picture by now but adds no damage, so it causes no replay.
    if (errorPending() || isSkippedObject(duplicate))
        return;
    BBOX affected;
    duplicate->viewDamageBBox(picture, affected);
    if (errorPending() || affected.isEmpty())
        return;
    // Two boxes are kept because the caller decides what each is used for; both grow by the same
    // area here.
    widenDamage(first_damage, affected);
    widenDamage(second_damage, affected);
}

void CLIPBOARD_OP::scaleToFullResolution(SELECTION *clip, PICTURE *full)
{
    CALL_GUARD guard;
    static const char where[] = "CLIPBOARD_OP::scaleToFullResolution( SELECTION *, PICTURE * )";
    if (clip == nullptr || full == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES] = {};
    full->readHeaderBlock(block);
    const int32_t factor = block[PICTURE_BLOCK_FACTOR];
    // A factor of 0 or 1 means there is nothing to enlarge, so the selection is left untouched.
    if (errorPending() || factor <= 1)
        return;
    const float f = float(factor);
    const int32_t mode = clip->viewMode();
    if (mode == 1) {
        REGION *region = clip->viewRegion();
        if (region == nullptr)
            return;
        // The region and its shape are scaled one after the other by the same factor. With factor
        // 4 a point at (10, 20) goes to (40, 80), as the origin is the fixed point.
        if (region->viewShape() != nullptr)
            region->viewShape()->scale(f, f, FLOAT_POINT(0.0f, 0.0f));
        if (!errorPending())
            region->scale(f, f, FLOAT_POINT(0.0f, 0.0f));
        return;
    }
    // The graphics are collected first, so that lenses, group members and RTOPs go through one
    // resize loop. Groups themselves are not resized, only their members.
    std::vector<GRAPHIC *> graphics;
    if (mode >= 2 && mode <= 4) {
        for (LENS *lens : listedMembers<LENS>(&clip->viewLensList(), where))
            graphics.push_back(lens);
        for (GROUP *group : listedMembers<GROUP>(&clip->viewGroupList(), where))
            for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList(), where))
                graphics.push_back(member);
    } else if (mode == 5) {
        for (RTOP *rtop : listedMembers<RTOP>(&clip->viewRtopList(), where))
            graphics.push_back(rtop);
    }
    const LONG_POINT origin(0, 0);
    OP_RASTER_MGR *mgr = sessionScratchMgr();
    for (GRAPHIC *graphic : graphics) {
        if (errorPending())
            return;
        // The box is measured for each graphic before its operations are resized, and resizeOps
        // receives it in that state.
        BBOX box;
        graphic->viewDamageBBox(full, box);
        if (!errorPending())
            graphic->resizeOps(f, full, mgr, box, &origin);
    }
}

// ---- COPY_LIST_OP and CUT_LIST_OP

COPY_LIST_OP::COPY_LIST_OP() : BRED_OP(clipOpArgs()) {}

// Stores the pointers without copying the list, so lens and list must stay alive until performOn
// has run.
void COPY_LIST_OP::setOpList(GRAPHIC *the_lens, PERS_LINKED_LIST *ops)
{
    lens = the_lens;
    opList = ops;
}

void COPY_LIST_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "COPY_LIST_OP::performOn( BRED * )";
    OP_CLIPBOARD *clipboard = sessionOpClipboard();
    if (clipPictureOf(editor) == nullptr || lens == nullptr || opList == nullptr || clipboard == nullptr ||
        clipboard->viewOpList() == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    std::vector<BRED_OP *> ops;
    if (!listedOpsOf(lens, opList, ops, where))
        return;
    BBOX box;
    lens->viewRegionBBox(box);
    // The lens's area goes on the system clipboard: a Paste sees the
    // program's own data there and takes the operations copied here.
    copyPictureAreaToClipboard(clipPictureOf(editor), box);
    if (errorPending())
        return;
    // Clearing waits until the list has been checked and the area copied, so a refusal or failure
    // up to here leaves the earlier operations on the clipboard.
    clipboard->clear();
    OP_RASTER_MGR *mgr = sessionScratchMgr();
    for (BRED_OP *op : ops) {
        BRED_OP *copy = nullptr;
        op->duplicate(mgr, &copy);
        if (errorPending())
            return;
        clipboard->viewOpList()->addAtEnd(copy);
        // The list takes the copy over only when addAtEnd succeeds; until then the copy belongs to
        // this method and has to be deleted here.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            return;
        }
    }
    // PASTE_OP_OP subtracts this corner from the target lens's corner to find its shift, so it
    // must come from the same box as the copied operations. The pointers are dropped only on
    // success, and a second run without setOpList is then refused.
    clipboard->setOrigin(LONG_POINT(box.left, box.top));
    lens = nullptr;
    opList = nullptr;
}

void CUT_LIST_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "CUT_LIST_OP::performOn( BRED * )";
    PICTURE *target_picture = clipPictureOf(editor);
    OP_CLIPBOARD *clipboard = sessionOpClipboard();
    if (target_picture == nullptr || lens == nullptr || opList == nullptr || clipboard == nullptr ||
        clipboard->viewOpList() == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    std::vector<BRED_OP *> ops;
    if (!listedOpsOf(lens, opList, ops, where))
        return;
    // Comes after the membership check, so a cut refused for a foreign operation leaves the
    // clipboard's operations alone.
    clipboard->clear();
    BBOX box;
    lens->viewRegionBBox(box);
    copyPictureAreaToClipboard(target_picture, box);
    // Nothing has left the lens yet, so a failure this early needs no replay.
    if (errorPending())
        return;
    OP_RASTER_MGR *mgr = sessionScratchMgr();
    BBOX damage;
    for (BRED_OP *op : ops) {
        // Measured while the operation is still in the lens, because the area it covered has to be
        // known after it is gone.
        const BBOX affected = opAffectedBox(target_picture, lens, op);
        BRED_OP *copy = nullptr;
        if (!errorPending())
            op->duplicate(mgr, &copy);
        if (errorPending())
            break;
        clipboard->viewOpList()->addAtEnd(copy);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            break;
        }
        if (!isSkippedObject(copy))
            widenDamage(damage, affected);
        // The operation leaves the lens only once its duplicate is on the clipboard, so a failed
        // copy cannot lose it.
        lens->removeOp(op);
        if (errorPending())
            break;
    }
    // What was taken out before a failure is replayed all the same.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        replayLensOver(target_picture, lens, nullptr, damage);
        return;
    }
    // An empty cut stores no operations that an origin could apply to, so the old one is kept.
    if (!ops.empty())
        clipboard->setOrigin(LONG_POINT(box.left, box.top));
    replayLensOver(target_picture, lens, nullptr, damage);
    if (errorPending())
        return;
    lens = nullptr;
    opList = nullptr;
}

// ---- PASTE_OP_OP

namespace {

PASTE_OP_PALETTES *installedPastePalettes = nullptr;

// The kind of the operation's own attenuator; base kind when it has none
// or takes none.
int16_t ownAttenuatorKind(BRED_OP *op)
{
    if (!op->usesAttenuator())
        return ATTENUATOR_KIND_BASE;
    ATTENUATOR *attenuator = op->attenuatorPtr();
    return attenuator != nullptr ? attenuator->viewAttenuatorKind() : ATTENUATOR_KIND_BASE;
}

Boolean askPasteQuestion(int32_t id)
{
    // Without a session there is nobody to ask and the answer counts as a refusal.
    SESSION *session = SESSION::current();
    return session != nullptr ? session->askMessage(id) : FALSE;
}

} // namespace

PASTE_OP_PALETTES *PASTE_OP_PALETTES::installed() { return installedPastePalettes; }

// Only the pointer is kept: the palettes given here are not deleted, and the returned ones let a
// caller put the former state back.
PASTE_OP_PALETTES *PASTE_OP_PALETTES::install(PASTE_OP_PALETTES *palettes)
{
    PASTE_OP_PALETTES *previous = installedPastePalettes;
    installedPastePalettes = palettes;
    return previous;
}

PASTE_OP_OP::PASTE_OP_OP() : BRED_OP(clipOpArgs()) {}

Boolean PASTE_OP_OP::choosePaletteParts(const std::vector<BRED_OP *> &ops, IMAGE_CLIP **mask_ptr,
                                        ATTENUATOR **texture_ptr)
{
    // Both results start as null, so a refusal or an absent palette hands out nothing. A selected
    // mask wins over a texture, and the texture is then not looked at.
    CALL_GUARD guard;
    *mask_ptr = nullptr;
    *texture_ptr = nullptr;
    PASTE_OP_PALETTES *palettes = PASTE_OP_PALETTES::installed();
    if (palettes == nullptr)
        return TRUE;
    if (IMAGE_CLIP *mask = palettes->viewSelectedMask()) {
        Boolean masked = FALSE;
        for (BRED_OP *op : ops)
            if (ownAttenuatorKind(op) == ATTENUATOR_KIND_MASK)
                masked = TRUE;
        if (errorPending())
            return FALSE;
        // One question covers all the masked operations, and it is asked only if there is at least
        // one. Refusing cancels the whole paste, unlike refusing a texture, which lets the paste
        // go on untextured.
        if (masked && !askPasteQuestion(PASTE_MASK_QUESTION)) {
            palettes->resetMaskButtons();
            return FALSE;
        }
        *mask_ptr = mask;
        return TRUE;
    }
    ATTENUATOR *texture = palettes->isTextureOn() ? palettes->viewCurrentTexture() : nullptr;
    if (texture == nullptr)
        return TRUE;
    // Cancel keeps the operations' own textures: none of the copies gets
    // the palette's, which is switched off.
    Boolean refused = FALSE;
    for (BRED_OP *op : ops) {
        if (ownAttenuatorKind(op) != ATTENUATOR_KIND_TEXTURE)
            continue;
        if (errorPending())
            return FALSE;
        if (askPasteQuestion(PASTE_TEXTURE_QUESTION))
            break;
        palettes->releaseTexture();
        refused = TRUE;
    }
    if (errorPending())
        return FALSE;
    *texture_ptr = refused ? nullptr : texture;
    return TRUE;
}

// Relies on target for the area the mask covers, so setOperation must have been called first.
void PASTE_OP_OP::addMaskToOperation(IMAGE_CLIP *clip, BRED_OP *op, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    static const char where[] = "PASTE_OP_OP::addMaskToOperation( IMAGE_CLIP *, BRED_OP *, OP_RASTER_MGR * )";
    if (clip == nullptr || op == nullptr)
        return;
    PIX_STORE *store = clip->viewStore();
    if (store == nullptr || target == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    BBOX box;
    target->viewRegionBBox(box);
    MASK *mask = new (std::nothrow) MASK(MASK::newArgs());
    if (mask == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (!errorPending())
        store->open(FALSE);
    // The store is closed again whether or not the mask could be created, but not when opening it
    // failed. The nested level lets the close run while an error from create is pending.
    if (!errorPending()) {
        mask->create(store, box, LONG_POINT(0, 0), mgr);
        NESTED_LEVEL cleanup;
        store->close(FALSE);
    }
    if (!errorPending())
        op->setAttenuator(mask);
    // After a successful setAttenuator the operation holds the mask; after any failure it is still
    // this method's to delete.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete mask;
    }
}

// The copy gets a texture of its own: the palette's stays the palette's.
void PASTE_OP_OP::giveTexture(BRED_OP *copy, ATTENUATOR *texture, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    ATTENUATOR *own = nullptr;
    texture->duplicate(mgr, &own, nullptr);
    if (errorPending() || own == nullptr)
        return;
    copy->setAttenuator(own);
    // A texture that the copy did not take has no other holder and is deleted here.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete own;
    }
}

void PASTE_OP_OP::setOperation(GRAPHIC *lens, Boolean after_reference, BRED_OP *reference_op)
{
    target = lens;
    after = after_reference;
    reference = reference_op;
}

void PASTE_OP_OP::clearWords()
{
    target = nullptr;
    reference = nullptr;
    after = TRUE;
}

// Runs in three stages: find the shift and the replay start, settle mask or texture with the user,
// then insert the copies one by one. Questions come before the first insertion, so a cancelled
// paste leaves the lens unchanged. After a failure the lens and reference stay set; after success
// clearWords resets them.
void PASTE_OP_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "PASTE_OP_OP::performOn( BRED * )";
    OP_CLIPBOARD *clipboard = sessionOpClipboard();
    BRED_OP_LIST *held = clipboard != nullptr ? clipboard->viewOpList() : nullptr;
    if (held == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    const std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(held, where);
    if (errorPending())
        return;
    // Pasting nothing counts as done, so the target is forgotten here as it is after a full paste.
    if (ops.empty()) {
        clearWords();
        return;
    }
    PICTURE *target_picture = clipPictureOf(editor);
    if (target_picture == nullptr || target == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    OP_RASTER_MGR *mgr = nullptr;
    target_picture->viewOpRasterMgr(&mgr);
    BBOX box;
    target->viewRegionBBox(box);
    const LONG_POINT origin = clipboard->viewOrigin();
    // A lens box at (300, 200) and an origin of (100, 250) give a shift of (200, -50). The
    // subtraction is done unsigned because it wraps on extreme coordinates, where signed overflow
    // would be undefined.
    const int32_t dx = int32_t(uint32_t(box.left) - uint32_t(origin.x));
    const int32_t dy = int32_t(uint32_t(box.top) - uint32_t(origin.y));

    // Where the replay starts: the operation the block follows.
    BRED_OP *start = nullptr;
    PERS_LINKED_LIST *lens_ops = target->viewOpList();
    if (lens_ops == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // The start has to be found before anything is inserted, as the last operation of the lens
    // would afterwards be one of the copies.
    if (after) {
        if (reference != nullptr) {
            start = reference;
        } else {
            PERS_OBJECT *last = nullptr;
            Boolean found = FALSE;
            lens_ops->viewLast(&last, &found);
            start = found ? static_cast<BRED_OP *>(last) : nullptr;
        }
    } else if (reference != nullptr) {
        // Looks for the operation just ahead of the reference. The search begins at index 1
        // because the first operation has no predecessor; if the reference is first, start stays
        // null.
        const std::vector<BRED_OP *> own = listedMembers<BRED_OP>(lens_ops, where);
        for (size_t i = 1; i < own.size(); ++i)
            if (own[i] == reference)
                start = own[i - 1];
    }
    if (errorPending())
        return;

    IMAGE_CLIP *mask = nullptr;
    ATTENUATOR *texture = nullptr;
    if (!choosePaletteParts(ops, &mask, &texture))
        return;
    // Non-null whenever a mask or texture was chosen, since choosePaletteParts gives neither
    // without installed palettes; the loop below uses it without a test on that ground.
    PASTE_OP_PALETTES *palettes = PASTE_OP_PALETTES::installed();
    int32_t copies_made = 0;

    BBOX damage;
    BRED_OP *anchor = reference;
    Boolean place_after = after;
    // Without a reference the block goes at the end when pasting after and
    // at the start when pasting before.
    if (anchor == nullptr && !after) {
        PERS_OBJECT *first = nullptr;
        Boolean found = FALSE;
        lens_ops->viewFirst(&first, &found);
        anchor = found ? static_cast<BRED_OP *>(first) : nullptr;
    }
    for (BRED_OP *op : ops) {
        // The clipboard's operation goes back however the copy fares.
        op->moveBy(dx, dy);
        BRED_OP *copy = nullptr;
        if (!errorPending())
            target->insertOp(op, mgr, anchor, place_after, &copy);
        {
            // Moves back by the exact negation, formed unsigned so that even the lowest 32-bit
            // value wraps cleanly. The nested level ends with this block, so the test that follows
            // sees an error from the insertion.
            NESTED_LEVEL restore;
            op->moveBy(int32_t(0u - uint32_t(dx)), int32_t(0u - uint32_t(dy)));
        }
        if (errorPending() || copy == nullptr)
            break;
        // The palette is switched off once, after the first copy has been dealt with. The mask or
        // texture pointer fetched earlier still serves the remaining copies.
        const Boolean first_copy = copies_made++ == 0 ? TRUE : FALSE;
        // From the second copy on, each goes after the one before, whatever the original
        // direction. Pasting X, Y, Z before R places X before R, then Y after X and Z after Y,
        // giving X, Y, Z, R.
        anchor = copy;
        place_after = TRUE;
        // An operation that takes no attenuator would refuse one.
        if (mask != nullptr) {
            if (copy->usesAttenuator())
                addMaskToOperation(mask, copy, mgr);
            if (!errorPending() && first_copy)
                palettes->resetMaskButtons();
        } else if (texture != nullptr) {
            if (copy->usesAttenuator())
                giveTexture(copy, texture, mgr);
            if (!errorPending() && first_copy)
                palettes->releaseTexture();
        }
        if (errorPending())
            break;
        // Measured after the mask or texture is in place, so the box is that of the finished copy.
        if (!isSkippedObject(copy))
            widenDamage(damage, opAffectedBox(target_picture, target, copy));
    }
    // Copies inserted before the failure remain in the lens, so their area is replayed before
    // returning.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        replayLensOver(target_picture, target, start, damage);
        return;
    }
    replayLensOver(target_picture, target, start, damage);
    if (errorPending())
        return;
    SESSION *session = SESSION::current();
    if (session != nullptr)
        session->notePictureOpsChanged(target_picture);
    if (!errorPending())
        clearWords();
}

// ---- DELETE_SUB_OBJECTS_OP

DELETE_SUB_OBJECTS_OP::DELETE_SUB_OBJECTS_OP() : BRED_OP(clipOpArgs()) {}

void DELETE_SUB_OBJECTS_OP::setTarget(GRAPHIC *lens, PERS_LINKED_LIST *ops)
{
    target = lens;
    opList = ops;
}

// Loops over the snapshot from listedOpsOf, because opList itself shrinks with each step.
void DELETE_SUB_OBJECTS_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "DELETE_SUB_OBJECTS_OP::performOn( BRED * )";
    PICTURE *target_picture = clipPictureOf(editor);
    if (target_picture == nullptr || target == nullptr || opList == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    std::vector<BRED_OP *> ops;
    if (!listedOpsOf(target, opList, ops, where))
        return;
    BBOX damage;
    for (BRED_OP *op : ops) {
        currentOp = op;
        // The area is taken before removal, while the lens still holds the operation.
        widenDamage(damage, opAffectedBox(target_picture, target, op));
        if (!errorPending())
            opList->removeMember(op);
        // Runs only after the operation has left opList, so the caller's list does not go on
        // naming an operation that the lens has given up.
        if (!errorPending())
            target->removeOp(op);
        if (errorPending())
            break;
    }
    currentOp = nullptr;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        replayLensOver(target_picture, target, nullptr, damage);
        return;
    }
    replayLensOver(target_picture, target, nullptr, damage);
    if (errorPending())
        return;
    // Dropped only after success, so another run needs a new setTarget.
    target = nullptr;
}
