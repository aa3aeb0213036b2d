/*
 * Builds, edits and measures one picture object whose boxes and flags live as raw bytes in its
 * stored record and whose ops hang in a linked list in a reference slot. Recording or inserting
 * duplicates an op, makes the copy point back here and passes it to noteRecorded, which updates
 * the flags and the cache. Edits clear the boxes-valid byte, and the next box query runs
 * computeBoxes, which folds the result of renderedBoxOf over the region's shadow op and the list.
 * Most passes over the ops go through forEachOp, which keeps the list's position intact. Steps
 * that can fail test the shared error slot before the next one starts.
 */
#include "picture/objects/graphic.h"

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_types.h"
#include "picture/objects/box_union.h"
#include "geometry/geom_comp.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/graphic_cache.h"
#include "picture/objects/graphic_op_roles.h"
#include "picture/objects/group.h"
#include "picture/objects/region.h"
#include "picture/objects/replay_picture.h"
#include "foundation/session_services.h"
#include "pixels/pix_store.h"

namespace {

// Byte offsets into the record. A box takes four 4-byte values, so the damage box at 56 ends where
// the op box at 72 begins, and that one ends at the flag byte 88.
constexpr int32_t DAMAGE_BOX = 56;
constexpr int32_t OP_BOX = 72;
constexpr int32_t MARKED_STORE = 88;
constexpr int32_t BOXES_VALID = 89;

constexpr int32_t SLOT_REGION = 2;
constexpr int32_t SLOT_OP_LIST = 3;
constexpr int32_t SLOT_GROUP = 5;

const char WHERE_REGION_CONSTRUCTOR[] = "GRAPHIC::GRAPHIC( REGION *start_region_ptr )";
const char WHERE_LOAD_CONSTRUCTOR[] = "GRAPHIC::GRAPHIC( )";


// The box of the picture's current pixel store; empty without a picture.
BBOX wholePictureBox(PICTURE *picture)
{
    BBOX box;
    // The box has to be emptied first: with no replay picture, or one without a current store,
    // nothing below writes it.
    box.makeEmpty();
    PIX_STORE *store = nullptr;
    if (REPLAY_PICTURE *replay = replayPictureOf(picture))
        replay->viewCurrPixStore(&store);
    if (store != nullptr)
        store->viewBBox(box);
    return box;
}

} // namespace

GRAPHIC::GRAPHIC(REGION *start_region_ptr, const ImplConstr &args) : INT_OBJECT(args)
{
    CALL_GUARD guard;
    // When the graphic's part is refused, the object is left with neither region nor list;
    // viewOpList then answers null and the methods built on it stop there.
    if (!takeGraphicPart(WHERE_REGION_CONSTRUCTOR))
        return;
    setRef(SLOT_REGION, start_region_ptr);
    makeOpList(WHERE_REGION_CONSTRUCTOR);
}

GRAPHIC::GRAPHIC(const ImplConstr &args) : INT_OBJECT(args)
{
    CALL_GUARD guard;
    // A graphic read from a file brings its list as a stored reference, so a new list here would
    // displace the loaded one. Only a graphic without a file gets a fresh list.
    if (!takeGraphicPart(WHERE_LOAD_CONSTRUCTOR) || file != nullptr)
        return;
    makeOpList(WHERE_LOAD_CONSTRUCTOR);
}

// Upgrades the graphic's part of a loaded record and checks its size; a new
// graphic starts with empty boxes and clear flags.  False when the object
// cannot be a graphic.
bool GRAPHIC::takeGraphicPart(const char *where)
{
    if (errorPending() || body == nullptr)
        return false;
    // The upgrade has to precede the size check, which measures against the present layout: a
    // record of an older, shorter level would otherwise be refused as damaged.
    if (file != nullptr)
        upgradeLevel(GRAPHIC_LEVEL_TYPE, GRAPHIC_BODY_END, GRAPHIC_REF_END);
    // The stored length counts four bytes less than the body offsets do: with an end of 92, a
    // stored length of 88 passes and 87 fails.
    if (storedBodyLength + 4 < GRAPHIC_BODY_END || refCount < GRAPHIC_REF_END) {
        reportError(ERR_DAMAGED_OBJECT, "A graphic is too small for its kind", where);
        markBroken();
        return false;
    }
    // Only a new graphic is initialised; a loaded one keeps its stored boxes and flags. The clear
    // boxes-valid byte makes the first box query compute them.
    if (file == nullptr) {
        BBOX empty;
        empty.makeEmpty();
        putBox(DAMAGE_BOX, empty);
        putBox(OP_BOX, empty);
        body[MARKED_STORE] = 0;
        body[BOXES_VALID] = 0;
    }
    return true;
}

GRAPHIC::~GRAPHIC()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // The pixel cache exists only in memory and goes in every case. The list and the hard copy are
    // left alone while unloading, or when the record has too few reference slots to hold them.
    delete cache;
    cache = nullptr;
    if (isUnloading() || refCount < GRAPHIC_REF_END)
        return;
    // The pointer is fetched before the slot is cleared, because viewOpList reads that slot.
    // Clearing first also means that the graphic no longer refers to the list while it is being
    // deleted.
    PERS_LINKED_LIST *list = viewOpList();
    setRef(SLOT_OP_LIST, nullptr);
    if (list != nullptr)
        deleteOwnedList(list, this);
    PERS_OBJECT *hard_copy = viewRef(GRAPHIC_HARD_COPY_SLOT);
    setRef(GRAPHIC_HARD_COPY_SLOT, nullptr);
    if (isPersObjectRef(hard_copy))
        delete hard_copy;
}

// The operation list's class is the editor's; the registry builds a new one.
void GRAPHIC::makeOpList(const char *where)
{
    PERS_BUILDER builder = viewPersBuilder(BRED_OP_LIST_TYPE);
    if (builder == nullptr) {
        reportError(-5200, "Object type not known", where);
        markBroken();
        return;
    }
    PERS_OBJECT *list = builder(newPersArgs(BRED_OP_LIST_TYPE, 8, 12));
    if (list == nullptr) {
        reportOutOfMemory(where);
        markBroken();
        return;
    }
    // The builder's result is checked before it is stored, since the rest of the class reaches the
    // list through a cast to PERS_LINKED_LIST. A result that fails is deleted here, as nothing
    // else holds it.
    if (errorPending() || dynamic_cast<PERS_LINKED_LIST *>(list) == nullptr) {
        NESTED_LEVEL cleanup;
        delete list;
        markBroken();
        return;
    }
    setRef(SLOT_OP_LIST, list);
}

// Writes the values in the order top, left, right, bottom at steps of four bytes. getBox reads the
// same order, so the two must change together, and a change would break stored records.
void GRAPHIC::putBox(int32_t offset, const BBOX &box)
{
    putInt32(body, size_t(offset), box.top);
    putInt32(body, size_t(offset) + 4, box.left);
    putInt32(body, size_t(offset) + 8, box.right);
    putInt32(body, size_t(offset) + 12, box.bottom);
}

void GRAPHIC::getBox(int32_t offset, BBOX &box) const
{
    box = BBOX(getInt32(body, size_t(offset)), getInt32(body, size_t(offset) + 4), getInt32(body, size_t(offset) + 8),
               getInt32(body, size_t(offset) + 12));
}

REGION *GRAPHIC::viewRegion() const
{
    PERS_OBJECT *object = viewRef(SLOT_REGION);
    return isPersObjectRef(object) ? dynamic_cast<REGION *>(object) : nullptr;
}

// Null covers an absent slot, an empty one and an object of another class, so callers need a
// single test. The slot count is checked because a damaged record may have fewer slots.
PERS_LINKED_LIST *GRAPHIC::viewOpList() const
{
    PERS_OBJECT *object = refCount >= SLOT_OP_LIST ? viewRef(SLOT_OP_LIST) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<PERS_LINKED_LIST *>(object) : nullptr;
}

GROUP *GRAPHIC::viewGroup() const
{
    PERS_OBJECT *object = viewRef(SLOT_GROUP);
    return isPersObjectRef(object) ? dynamic_cast<GROUP *>(object) : nullptr;
}

void GRAPHIC::setGroup(GROUP *group) { setRef(SLOT_GROUP, group); }

void GRAPHIC::viewShape(GEOM_COMP **shape_ptr)
{
    *shape_ptr = nullptr;
    reportInvalidInvocation("GRAPHIC::viewShape( GEOM_COMP ** )");
}

void GRAPHIC::duplicate(OP_RASTER_MGR *, GRAPHIC **copy_ptr, Boolean *)
{
    *copy_ptr = nullptr;
    reportInvalidInvocation("GRAPHIC::duplicate( OP_RASTER_MGR *, GRAPHIC ** )");
}

// In a forward walk fn runs while the list stands on the current op, so fn must leave the position
// as it found it. A backward walk works from collected pointers, so fn must not delete an op still
// to be visited.
void GRAPHIC::forEachOp(const std::function<bool(BRED_OP *)> &fn, Boolean backward)
{
    CALL_GUARD guard;
    PERS_LINKED_LIST *list = viewOpList();
    if (list == nullptr)
        return;
    list->pushPosition();
    // A stored list links forward only: a backward walk takes the ops in
    // order first rather than seeking each predecessor.
    std::vector<BRED_OP *> ops;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found)) {
        BRED_OP *op = dynamic_cast<BRED_OP *>(member);
        // The walk ends at a foreign member. In a backward walk the pending error also keeps the
        // ops collected so far from being visited.
        if (op == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The operation list of a graphic holds something else",
                        "GRAPHIC::forEachOp( )");
            break;
        }
        if (backward)
            ops.push_back(op);
        else if (!fn(op))
            break;
    }
    if (backward)
        for (auto op = ops.rbegin(); op != ops.rend() && !errorPending(); ++op)
            if (!fn(*op))
                break;
    // The position pushed above has to be popped on the error path too, or the list's saved
    // positions would no longer pair up with the walks that made them.
    if (errorPending()) {
        NESTED_LEVEL restore;
        list->popPosition();
        return;
    }
    list->popPosition();
}

int32_t GRAPHIC::viewOpCount()
{
    PERS_LINKED_LIST *list = viewOpList();
    return list != nullptr ? list->viewCount() : 0;
}

// The marked-store flag is only raised here, since adding an op cannot end the need for it;
// removal counts again. A lens stays cacheable once one of its ops is, while another graphic loses
// the flag and its cache with each op recorded.
void GRAPHIC::noteRecorded(BRED_OP *copy)
{
    if (copy->needsMarkedStore())
        body[MARKED_STORE] = 1;
    body[BOXES_VALID] = 0;
    if (isLens()) {
        cacheable = (cacheable || copy->isCacheable()) ? TRUE : FALSE;
    } else {
        cacheable = FALSE;
        dropCache();
    }
}

void GRAPHIC::recordOp(BRED_OP *op, OP_RASTER_MGR *mgr, BRED_OP **copy_ptr)
{
    CALL_GUARD guard;
    const char where[] = "GRAPHIC::recordOp( BRED_OP *, OP_RASTER_MGR *, BRED_OP ** )";
    *copy_ptr = nullptr;
    PERS_LINKED_LIST *list = viewOpList();
    if (list == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // A lens-transform op is duplicated with a source shape computed for
    // this graphic; the shape is freed again on every exit.
    LENS_TRANSFORM_SOURCE *source = dynamic_cast<LENS_TRANSFORM_SOURCE *>(op);
    // Only a shape bound here is freed below. An op that arrives with a source shape keeps it,
    // because that shape belongs to whoever bound it.
    const bool bound = source != nullptr && !source->hasSourceShape();
    if (bound)
        source->bindSourceTo(this);
    BRED_OP *copy = nullptr;
    // Starts as TRUE so that an op which leaves the flag untouched has its copy treated as new and
    // appended.
    Boolean is_new = TRUE;
    if (!errorPending())
        op->duplicate(mgr, &copy, &is_new);
    if (bound) {
        NESTED_LEVEL release;
        source->freeSourceShape();
    }
    if (errorPending() || copy == nullptr)
        return;
    // A copy the duplication pass made earlier is recorded already (an op
    // listed twice): appended again, the list would hold it twice and
    // delete it twice.
    if (!is_new) {
        *copy_ptr = copy;
        return;
    }
    copy->setRef1(this);
    list->addAtEnd(copy);
    // A copy that could not be appended is in no list, so it is deleted here; later it could not
    // be found.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    noteRecorded(copy);
    if (PENDING_CLIP *clip = dynamic_cast<PENDING_CLIP *>(copy); clip != nullptr && clip->isClipPending())
        replayPendingClip(copy, clip);
    // The copy is already listed and counted by now, so it goes out through removeOp, which
    // unlinks it, deletes it and counts the marked-store flag again. The caller's pointer is still
    // null at this point.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        removeOp(copy);
        return;
    }
    *copy_ptr = copy;
}

// Replays from this graphic over the clip shape's box and passes the two boxes that come back to
// noteDamage. Without a shape or a current picture there is nothing to replay and the flag is
// still cleared; after an error it stays set.
void GRAPHIC::replayPendingClip(BRED_OP *copy, PENDING_CLIP *clip)
{
    GEOM_COMP *shape = nullptr;
    copy->viewShape(&shape);
    REPLAY_PICTURE *current = currentReplayPicture();
    if (shape != nullptr && current != nullptr) {
        BBOX box;
        shape->viewBBox(box);
        BBOX roi, area;
        if (!errorPending())
            current->replayFromEdit(this, nullptr, box, &roi, &area, FALSE);
        if (!errorPending())
            current->noteDamage(roi, area);
    }
    if (!errorPending())
        clip->clearPendingClip();
}

void GRAPHIC::insertOp(BRED_OP *op, OP_RASTER_MGR *mgr, BRED_OP *anchor, Boolean after, BRED_OP **copy_ptr)
{
    CALL_GUARD guard;
    const char where[] = "GRAPHIC::insertOp( BRED_OP *, OP_RASTER_MGR *, BRED_OP *, Boolean, BRED_OP ** )";
    *copy_ptr = nullptr;
    PERS_LINKED_LIST *list = viewOpList();
    if (list == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    if (anchor != nullptr) {
        Boolean found = FALSE;
        // The search does more than check membership: addAfter and addBefore take no anchor and
        // work from the position it leaves. Nothing between here and the insertion may move that
        // position.
        list->findMember(anchor, &found);
        if (errorPending())
            return;
        if (!found) {
            reportError(ERR_LIST_NO_POSITION, "The operation is not in the graphic", where);
            return;
        }
    }
    BRED_OP *copy = nullptr;
    Boolean is_new = TRUE;
    op->duplicate(mgr, &copy, &is_new);
    if (errorPending() || copy == nullptr)
        return;
    // As in recordOp, a copy made earlier in a duplication pass is handed back without being
    // linked, so it keeps its present place.
    if (!is_new) {
        *copy_ptr = copy;
        return;
    }
    copy->setRef1(this);
    if (anchor == nullptr)
        list->addAtEnd(copy);
    else if (after)
        list->addAfter(copy);
    else
        list->addBefore(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    noteRecorded(copy);
    *copy_ptr = copy;
}

void GRAPHIC::removeOp(BRED_OP *op)
{
    CALL_GUARD guard;
    PERS_LINKED_LIST *list = viewOpList();
    if (list == nullptr)
        return;
    // The op is unlinked before it is deleted, and a failed unlinking leaves it alive, so the list
    // does not keep a pointer to a deleted op.
    list->removeMember(op);
    if (errorPending())
        return;
    delete op;
    // Counting comes after the removal, so the departed op no longer has a say. A remaining cache
    // is only marked out of date, to be redrawn; with the last op gone it is dropped.
    recountMarkedStore();
    body[BOXES_VALID] = 0;
    cacheValid = FALSE;
    if (list->viewCount() == 0)
        dropCache();
}

void GRAPHIC::recountMarkedStore()
{
    Boolean marked = FALSE;
    forEachOp([&marked](BRED_OP *op) {
        if (op->needsMarkedStore())
            marked = TRUE;
        // One op that needs the marked store settles the answer, so the walk stops there.
        return !marked;
    });
    body[MARKED_STORE] = marked ? 1 : 0;
}

void GRAPHIC::copyOpsTo(OP_RASTER_MGR *mgr, GRAPHIC *other)
{
    CALL_GUARD guard;
    PERS_LINKED_LIST *target = other->viewOpList();
    if (target == nullptr) {
        reportInvalidInvocation("GRAPHIC::copyOpsTo( OP_RASTER_MGR *, GRAPHIC * )");
        return;
    }
    // The target's own ops are its own: they go with their links.  In a
    // pass they are copies the pass hands out again (and the snapshots of
    // earlier states hold): only their links go.
    const Boolean in_pass = entityTableExists();
    // Each round takes the first member, because remove acts on the position viewFirst has just
    // set.
    while (target->viewCount() > 0 && !errorPending()) {
        PERS_OBJECT *member = nullptr;
        Boolean found = FALSE;
        target->viewFirst(&member, &found);
        if (!found || errorPending())
            break;
        target->remove();
        if (!in_pass)
            delete member;
    }
    if (errorPending())
        return;
    forEachOp([&](BRED_OP *op) {
        BRED_OP *copy = nullptr;
        other->recordOp(op, mgr, &copy);
        // recordOp leaves out a copy the pass made earlier; one the target
        // held in an earlier state goes back in, one listed already does
        // not go in twice.
        Boolean listed = TRUE;
        // listed starts as TRUE, so outside a pass nothing is added twice. In a pass, take an op
        // listed twice whose copy exists already: recordOp returns the copy unlisted, the search
        // misses it and it is appended; the second time the search finds it and it is left alone.
        if (!errorPending() && in_pass && copy != nullptr)
            target->findMember(copy, &listed);
        if (!errorPending() && !listed) {
            copy->setRef1(other);
            target->addAtEnd(copy);
            if (!errorPending())
                other->noteRecorded(copy);
        }
        return !errorPending();
    });
    if (errorPending())
        return;
    // These copies come after the ops, because noteRecorded has changed the target's flags on the
    // way and would undo them.
    other->body[MARKED_STORE] = body[MARKED_STORE];
    BBOX box;
    getBox(DAMAGE_BOX, box);
    other->putBox(DAMAGE_BOX, box);
    getBox(OP_BOX, box);
    other->putBox(OP_BOX, box);
    // A box that came from the size of this picture's store may not fit the picture the other
    // graphic belongs to, so such boxes are marked for computing again there.
    other->body[BOXES_VALID] = needsWholePicture() ? 0 : body[BOXES_VALID];
    INT_OBJECT::_copyTo(other);
}

// The raster manager is set first, then the region is duplicated, then the ops. The region is
// duplicated even when the copy already has one, since that call is what brings the region's copy
// to the present state.
void GRAPHIC::refillEarlierCopy(OP_RASTER_MGR *mgr, GRAPHIC *copy)
{
    CALL_GUARD guard;
    copy->setOwnOpRasterMgr(mgr);
    if (REGION *region = viewRegion()) {
        REGION *region_copy = nullptr;
        region->duplicate(mgr, &region_copy);
        if (errorPending())
            return;
        // A region this state took in place of the earlier one replaces
        // the copy's; the copy's old region stays with the snapshots that
        // show it.
        if (region_copy != copy->viewRegion())
            copy->setRef(SLOT_REGION, region_copy);
    }
    if (!errorPending())
        copyOpsTo(mgr, copy);
}

void GRAPHIC::viewRegionBBox(BBOX &box) const
{
    box.makeEmpty();
    REGION *region = viewRegion();
    if (region == nullptr)
        return;
    FLOAT_BBOX float_box;
    region->viewBBox(float_box);
    // Emptiness is tested on the float box, before truncation can alter the corners. For a filled
    // box, a left of 10.7 becomes 10 and a right of 20.9 becomes 20.
    if (float_box.isEmpty())
        return;
    box = BBOX(truncatedCoordinate(float_box.top), truncatedCoordinate(float_box.left), truncatedCoordinate(float_box.right),
               truncatedCoordinate(float_box.bottom));
}

// Answers in one of three ways: a box, an empty box for an op that adds nothing, or is_whole with
// an empty box, for which the caller must supply the picture's box. Both out-values are reset on
// each call, so a caller that goes on to another op must save them.
void GRAPHIC::renderedBoxOf(BRED_OP *op, const BBOX &region_box, Boolean has_region, BBOX &box, int16_t *margin,
                            Boolean *is_whole)
{
    box.makeEmpty();
    *margin = 0;
    *is_whole = FALSE;
    if (op->isReplayed())
        return;
    int32_t brush_margin = 0;
    int32_t spare = 0;
    op->viewRenderedBBox(box, margin, &brush_margin, &spare);
    if (errorPending())
        return;
    // The region is added before the emptiness test below, so a suspended lens-transform op with a
    // filled region does not fall through to the substitutes.
    if (has_region && op->viewType() == LENS_TRANSFORM_OP_TYPE) {
        REPLAY_PICTURE *current = currentReplayPicture();
        if (current != nullptr && current->isSuspended())
            uniteBox(box, region_box);
    }
    if (!box.isEmpty())
        return;
    // The substitutes for an op without a box of its own are tried in order: a brush margin beats
    // the whole-picture test. With a margin of 5, a region from 10 to 20 gives 5 to 25.
    if (brush_margin > 0)
        box = grownBox(region_box, brush_margin);
    else if (!has_region || op->isWholePictureOp())
        *is_whole = TRUE;
    else
        box = region_box;
}

// A graphic that reports itself as replayed gets empty boxes that still count as valid. On an
// error the method leaves before writing, so the stored boxes and the flag stay as they were.
void GRAPHIC::computeBoxes(PICTURE *picture)
{
    CALL_GUARD guard;
    BBOX op_box, damage_box;
    op_box.makeEmpty();
    damage_box.makeEmpty();
    if (!isReplayed()) {
        BBOX region_box;
        viewRegionBBox(region_box);
        const Boolean has_region = viewRegion() != nullptr ? TRUE : FALSE;
        Boolean whole = FALSE;
        auto take = [&](BRED_OP *op) {
            BBOX box;
            int16_t margin = 0;
            renderedBoxOf(op, region_box, has_region, box, &margin, &whole);
            if (errorPending())
                return false;
            // The walk must end here: renderedBoxOf resets whole on each call, so one more op
            // would wipe out the answer.
            if (whole)
                return false;
            uniteBox(op_box, box);
            // The margin goes into the damage box alone. A box from 10 to 20 with a margin of 3
            // adds 10 to 20 to the op box and 7 to 23 to the damage box.
            uniteBox(damage_box, margin > 0 ? grownBox(box, margin) : box);
            return true;
        };
        // The shadow op belongs to the region and is not reached by walking the list, so it is
        // taken separately. If it covers the whole picture, the list is skipped.
        BRED_OP *shadow = has_region ? viewRegion()->viewShadowOp() : nullptr;
        if (shadow != nullptr)
            take(shadow);
        if (!whole && !errorPending())
            forEachOp(take);
        if (errorPending())
            return;
        if (whole) {
            // The picture's box replaces whatever was summed so far, in both boxes and without a
            // margin.
            op_box = wholePictureBox(picture);
            damage_box = op_box;
        }
    }
    putBox(OP_BOX, op_box);
    putBox(DAMAGE_BOX, damage_box);
    body[BOXES_VALID] = 1;
}

// The picture matters only when the boxes are out of date; otherwise the stored box is returned,
// whichever picture is passed.
void GRAPHIC::viewOpBBox(PICTURE *picture, BBOX &box)
{
    CALL_GUARD guard;
    if (body[BOXES_VALID] == 0)
        computeBoxes(picture);
    getBox(OP_BOX, box);
}

void GRAPHIC::viewDamageBBox(PICTURE *picture, BBOX &box)
{
    CALL_GUARD guard;
    if (body[BOXES_VALID] == 0)
        computeBoxes(picture);
    getBox(DAMAGE_BOX, box);
}

void GRAPHIC::viewOpRenderedBBox(PICTURE *picture, BRED_OP *op, BBOX &box)
{
    CALL_GUARD guard;
    BBOX region_box;
    viewRegionBBox(region_box);
    int16_t margin = 0;
    Boolean whole = FALSE;
    renderedBoxOf(op, region_box, viewRegion() != nullptr ? TRUE : FALSE, box, &margin, &whole);
    if (whole)
        box = wholePictureBox(picture);
}

// Sums the region and the ops afresh on each call, without reading or writing the stored boxes.
// Whole-picture ops add no box; they are reported through the flag, and the caller has to deal
// with them.
void GRAPHIC::viewTotalBBox(BBOX &box, Boolean *is_whole_ptr)
{
    CALL_GUARD guard;
    viewRegionBBox(box);
    // A copy is needed because box grows during the walk, while ops without a box must fall back
    // on the region alone.
    const BBOX region_box = box;
    const Boolean has_region = viewRegion() != nullptr ? TRUE : FALSE;
    Boolean any_whole = FALSE;
    auto take = [&](BRED_OP *op) {
        BBOX op_box;
        int16_t margin = 0;
        // Unlike in computeBoxes the walk goes on after a whole-picture op, so the flag is local
        // to each op and gathered in any_whole.
        Boolean whole = FALSE;
        renderedBoxOf(op, region_box, has_region, op_box, &margin, &whole);
        if (whole)
            any_whole = TRUE;
        uniteBox(box, op_box);
        return !errorPending();
    };
    BRED_OP *shadow = has_region ? viewRegion()->viewShadowOp() : nullptr;
    if (shadow != nullptr)
        take(shadow);
    forEachOp(take);
    *is_whole_ptr = any_whole;
}

Boolean GRAPHIC::needsWholePicture()
{
    REGION *region = viewRegion();
    BRED_OP *shadow = region != nullptr ? region->viewShadowOp() : nullptr;
    if (shadow != nullptr && shadow->isWholePictureOp())
        return TRUE;
    Boolean needs = FALSE;
    forEachOp([&](BRED_OP *op) {
        GEOM_COMP *shape = nullptr;
        op->viewShape(&shape);
        // An op with neither a shape nor a region to limit it counts as covering everything, just
        // like one that says so itself.
        if (op->isWholePictureOp() || (shape == nullptr && region == nullptr))
            needs = TRUE;
        return !needs;
    });
    return needs;
}

// Moves the ops but not the region. Both parts of the delta are truncated, so 2.9 moves the ops by
// 2, and the fractions of repeated small moves do not add up.
void GRAPHIC::moveOpsBy(const FLOAT_POINT &delta)
{
    CALL_GUARD guard;
    forEachOp([&](BRED_OP *op) {
        op->moveBy(truncatedCoordinate(delta.x), truncatedCoordinate(delta.y));
        return !errorPending();
    });
    body[BOXES_VALID] = 0;
}

void GRAPHIC::viewCacheBBox(BBOX &box) const { getBox(GRAPHIC_CACHE_BOX_OFFSET, box); }

Boolean GRAPHIC::isMarkedStore() const { return body[MARKED_STORE] != 0 ? TRUE : FALSE; }

Boolean GRAPHIC::areBoxesValid() const { return body[BOXES_VALID] != 0 ? TRUE : FALSE; }

void GRAPHIC::invalidateBoxes() { body[BOXES_VALID] = 0; }

void GRAPHIC::dropCache()
{
    delete cache;
    cache = nullptr;
    cacheValid = FALSE;
}

void GRAPHIC::scaleOps(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    const int32_t total = viewOpCount();
    int32_t done = 0;
    if (session != nullptr)
        session->beginProgressStep();
    forEachOp([&](BRED_OP *op) {
        // The count is reported before the op is scaled, so three ops report 0, 1 and 2 of 3.
        if (session != nullptr)
            session->reportProgressCount(done++, total);
        if (!errorPending())
            op->scale(x_factor, y_factor, anchor);
        return !errorPending();
    });
    // Cleared after an error as well, since some ops may have been scaled before the walk stopped.
    // The progress step is closed on that path too, to match its beginning.
    body[BOXES_VALID] = 0;
    if (session != nullptr) {
        NESTED_LEVEL end;
        session->endProgressStep();
    }
}

void GRAPHIC::transform(PICTURE *, const GRAPHIC_TRANSFORM &record, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    constexpr double PI = 3.14159265358979323846;
    // Whole turns drop out and the sign stays: 450 becomes 90, -90 stays, and 360 becomes 0, which
    // skips the rotation. Ninety degrees gives an angle of about 1.571.
    const int32_t degrees = record.degrees % 360;
    const float angle = float(double(degrees) * PI / 180.0);
    const FLOAT_POINT offset(float(record.xOffset), float(record.yOffset));
    if (REGION *region = viewRegion()) {
        region->scaleWithOutline(record.xScale, record.yScale, anchor, nullptr);
        if (!errorPending() && record.flipHorizontal)
            region->flipWithOutline(0.0f, anchor);
        if (!errorPending() && record.flipVertical)
            region->flipWithOutline(float(-PI / 2), anchor);
        if (!errorPending() && degrees != 0)
            region->rotateWithOutline(-angle, anchor, nullptr);
        if (!errorPending())
            region->moveWithOutline(offset);
        // A failure in the region stops here, before any op has been changed.
        if (errorPending())
            return;
    }
    const FLOAT_POINT no_offset(0.0f, 0.0f);
    forEachOp([&](BRED_OP *op) {
        // Scaling is done with a zero offset and the move comes last with factors of 1, so the
        // offset is neither scaled, mirrored nor turned. The region above follows the same order,
        // which keeps it and its ops together.
        op->transformAt(record.xScale, record.yScale, anchor, no_offset);
        if (!errorPending() && record.flipHorizontal)
            op->flip(0.0f, anchor);
        if (!errorPending() && record.flipVertical)
            op->flip(float(PI / 2), anchor);
        if (!errorPending() && degrees != 0)
            op->rotate(angle, anchor);
        if (!errorPending())
            op->transformAt(1.0f, 1.0f, anchor, offset);
        return !errorPending();
    });
    body[BOXES_VALID] = 0;
}

// Works through the virtual viewShape, so a derived class only has to supply the shape. The box is
// reset first and stays that way when no shape comes back.
void GRAPHIC::viewShapeFloatBBox(FLOAT_BBOX &box)
{
    box = FLOAT_BBOX();
    GEOM_COMP *shape = nullptr;
    viewShape(&shape);
    if (shape != nullptr)
        shape->viewBBox(box);
}

void GRAPHIC::viewShapeBBox(BBOX &box)
{
    FLOAT_BBOX float_box;
    viewShapeFloatBBox(float_box);
    // An empty box is passed on as the integer form's own empty value instead of being truncated
    // corner by corner.
    if (float_box.isEmpty()) {
        box.makeEmpty();
        return;
    }
    box = BBOX(truncatedCoordinate(float_box.top), truncatedCoordinate(float_box.left),
               truncatedCoordinate(float_box.right), truncatedCoordinate(float_box.bottom));
}
